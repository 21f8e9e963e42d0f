// Fixture of the game's screen components: a mounted asset folder the test fills (pictures,
// entity types, cinematic files), a holder entity under the root, fixed steps of 1/60 s, and a
// software-rendered picture of the tree kept under the build folder.
#pragma once

#include "app/Game.h"
#include "app/KZRegistration.h"

#include "entity/KZEntitySystem.h"
#include "entity/KZEntityTypeMgr.h"
#include "files/PLProfileSystem.h"
#include "os/RenderDevice.h"
#include "platform/PLGraphics.h"
#include "scene/AnimDataTestSupport.h"
#include "scene/KZCO2DRenderSystem.h"
#include "support/ImageFiles.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class ScreenTest : public AnimDataTest {
protected:
    static constexpr float kStep = 1.0f / 60.0f;

    void SetUp() override {
        AnimDataTest::SetUp();
        // Entity types name their components; the program registers every class first.
        registerEngineClasses(&registerGameClasses);
        PLProfileSystem::destroy();
        KZEntityTypeMgr::destroy();
        root = KZEntitySystem::instance()->getRoot();
        holder = root->appendNewChild("");
    }
    void TearDown() override {
        for (int i = root->getNumChildren() - 1; i >= 0; --i) {
            root->removeChildAt(i);
        }
        root->update(0);
        KZEntityTypeMgr::destroy();
        PLProfileSystem::destroy();
        AnimDataTest::TearDown();
    }

    // An entity type file; the manager scans when first used, so types come before.
    void writeType(const std::string& name, const std::string& json) {
        writeAsset("entityTypes/" + name + ".kze", json);
    }
    // A picture of one colour.
    void writeColour(const std::string& relative, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
        std::vector<uint8_t> rgba(size_t(w) * h * 4);
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = r;
            rgba[i + 1] = g;
            rgba[i + 2] = b;
            rgba[i + 3] = 255;
        }
        writeAsset(relative, testimg::encodeRgbaPng(w, h, rgba));
    }

    // n fixed steps of the whole tree.
    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            root->update(kStep);
        }
    }

    // Draws the whole tree on an offscreen software canvas of width x height, keeps the
    // picture as test-pictures/<name>.png and returns its RGBA bytes.
    std::vector<uint8_t> render(const std::string& name, int width, int height) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        PLGraphics::setGameArea(width, height);
        std::vector<uint8_t> pixels;
        {
            std::unique_ptr<os::OffscreenCanvas> canvas = os::createOffscreenCanvas(width, height);
            EXPECT_TRUE(canvas);
            if (!canvas) {
                return pixels;
            }
            canvas->clear(0, 0, 0, 255);
            {
                PLGraphics graphics(*canvas);
                KZCO2DRenderSystem::instance()->drawTree(graphics);
            }
            EXPECT_TRUE(canvas->readPixels(pixels));
        }
        PLGraphics::setGameArea(1280, 768);
        EXPECT_TRUE(testimg::saveTestPicture(name + ".png", width, height, pixels));
        return pixels;
    }

    KZEntity* root = nullptr;
    KZEntity* holder = nullptr;
};

// Colour at (x, y) of an RGBA picture width pixels wide, within a small tolerance.
inline void expectPixel(const std::vector<uint8_t>& pixels, int width, int x, int y, int r, int g,
                        int b) {
    ASSERT_GE(pixels.size(), (size_t(y) * width + x + 1) * 4);
    const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
    EXPECT_NEAR(p[0], r, 3) << x << "," << y;
    EXPECT_NEAR(p[1], g, 3) << x << "," << y;
    EXPECT_NEAR(p[2], b, 3) << x << "," << y;
}
