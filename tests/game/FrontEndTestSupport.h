// The front-end tests' pieces: a mounted asset folder with coloured pictures and a font, entity
// types written as small JSON fixtures, a window on the test back end, input pushed onto the
// platform queue and routed, fixed steps of the tree, and frames drawn through SDL's software
// renderer into pictures kept under the build folder.
#pragma once

#include "app/Game.h"
#include "app/KZRegistration.h"
#include "entity/KZEntity.h"
#include "entity/KZEntitySystem.h"
#include "entity/KZEntityTypeMgr.h"
#include "files/PLProfileSystem.h"
#include "frontend/COMainMenu.h"
#include "os/RenderDevice.h"
#include "os/test/TestWindowBackend.h"
#include "platform/KZMusic.h"
#include "platform/KZSoundMgr.h"
#include "platform/PLGraphics.h"
#include "platform/PLInputSystem.h"
#include "platform/PLSoundSystem.h"
#include "platform/PLWindow.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/KZAnimDataMgr.h"
#include "scene/KZCO2DRenderSystem.h"
#include "scene/KZCOInputSystem.h"
#include "support/ImageFiles.h"
#include "support/InputRecords.h"
#include "support/MountedFilesTest.h"
#include "ui/CO2DButton.h"
#include "ui/CO2DPLText.h"
#include "ui/PLFontMgr.h"
#include "ui/PLKZTTFCache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace frontend {

// A JSON position.
inline std::string at(float x, float y) {
    return "{\"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) + "}";
}

// A keyed child: a clickable button showing the picture at (x, y).
inline std::string button(const std::string& key, const std::string& picture, float x, float y) {
    return "{\"key\": \"" + key + "\", \"CO2DNode\": {\"pos\": " + at(x, y) +
           "}, \"CO2DAnim\": {\"resourceName\": \"" + picture +
           "\"}, \"COMouse\": {}, \"CO2DButton\": {\"normalImage\": \"" + picture + "\"}}";
}

// A keyed child: a filled box of w x h at (x, y); extra is more members, children included.
inline std::string box(const std::string& key, float x, float y, float w, float h,
                       const std::string& rgb, const std::string& extra = "") {
    std::string json = "{";
    if (!key.empty()) {
        json += "\"key\": \"" + key + "\", ";
    }
    json += "\"CO2DNode\": {\"pos\": " + at(x, y) + ", \"width\": " + std::to_string(w) +
            ", \"height\": " + std::to_string(h) +
            "}, \"CO2DRenderable\": {\"drawBG\": true, \"bgColor\": " + rgb + "}";
    if (!extra.empty()) {
        json += ", " + extra;
    }
    return json + "}";
}

// A keyed child: a text at (x, y).
inline std::string text(const std::string& key, float x, float y, const std::string& shown = "") {
    return "{\"key\": \"" + key + "\", \"CO2DNode\": {\"pos\": " + at(x, y) +
           "}, \"CO2DPLText\": {\"font\": \"default\", \"text\": \"" + shown + "\"}}";
}

inline std::string rgb(float r, float g, float b) {
    return "{\"r\": " + std::to_string(r) + ", \"g\": " + std::to_string(g) +
           ", \"b\": " + std::to_string(b) + "}";
}

class FrontEndTest : public MountedFilesTest {
public:
    static constexpr int kCanvasWidth = 640;
    static constexpr int kCanvasHeight = 400;

    void SetUp() override {
        MountedFilesTest::SetUp();
        destroyServices();
        registerEngineClasses(&registerGameClasses);
        COMainMenuRunChecks::profileCheckDone = false;
        COMainMenuRunChecks::soundCheckDone = false;
        // The fixtures make only the pads their tests open.
        COMainMenuRunChecks::padCheckDone = true;
        writeFont();
        writeType("textboxCursor", box("", 0, 0, 2, 16, rgb(1, 1, 1), "\"COAnimate\": {}"));
        PLWindow::useBackend(std::make_unique<os::TestWindowBackend>(windowState));
        root = KZEntitySystem::instance()->getRoot();
        input = KZCOInputSystem::instance();
        queue = PLInputSystem::instance();
        while (queue->popEvent()) {
        }
    }
    void TearDown() override {
        // The pointer leaves whatever it was over, so no hover reaches the next test.
        move(-1000, -1000);
        input->update();
        while (root->getNumChildren() > 0) {
            root->removeChildAt(0);
        }
        root->update(0.0f);
        destroyServices();
        MountedFilesTest::TearDown();
    }
    // Made by a first use; a test starts without them, as when run alone, whichever fixture
    // ran before it in the process.
    static void destroyServices() {
        KZCO2DRenderSystem::destroy();
        KZEntityTypeMgr::destroy();
        KZAnimDataMgr::destroy();
        PLFontMgr::destroy();
        PLKZTTFCache::destroy();
        KZMusic::destroy();
        KZSoundMgr::destroy();
        PLSoundSystem::destroy();
        PLProfileSystem::destroy();
        PLWindow::destroy();
        PLInputSystem::destroy();
        PLGraphics::setGameArea(1280, 768);
    }

    // The window on the test back end, over the desktop the test gave windowState.
    PLWindow* openWindow(bool windowed) {
        PLWindow* window = PLWindow::instance();
        window->initSettings(PLWindowSettings());
        window->setWindowed(windowed);
        return window;
    }

    void writeFont() {
        std::filesystem::create_directories(assets + "fonts");
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                   assets + "fonts/sans.ttf",
                                   std::filesystem::copy_options::overwrite_existing);
        writeAsset("fonts/default.kfn",
                   "fontFile=sans.ttf;\nfontSize=16;\ncolorR=255;\ncolorG=255;\ncolorB=255;\n");
    }

    // An opaque picture of one colour; written before the animation manager's first use.
    void writePicture(const std::string& name, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
        std::vector<uint8_t> rgba(size_t(w) * h * 4);
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = r;
            rgba[i + 1] = g;
            rgba[i + 2] = b;
            rgba[i + 3] = 255;
        }
        writeAsset(name + ".png", testimg::encodeRgbaPng(w, h, rgba));
    }

    // An entity type; written before the entity-type manager's first use.
    void writeType(const std::string& name, const std::string& json) {
        writeAsset(name + ".kze", json);
    }

    KZEntity* make(const std::string& typeName) { return root->appendNewChild(typeName); }

    void push(int device, int action, int x, int y, uint32_t code) {
        testinput::push(device, action, x, y, code);
    }
    void move(int x, int y) { push(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, x, y, 0); }
    // A left click at a point of the root's space, routed at once.
    void click(int x, int y) {
        move(x, y);
        push(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_DOWN, x, y, 0);
        push(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_UP, x, y, 0);
        input->update();
    }
    void hover(int x, int y) {
        move(x, y);
        input->update();
    }
    // The left button's press, pointer moves and release, each routed at once.
    void press(int x, int y) {
        move(x, y);
        push(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_DOWN, x, y, 0);
        input->update();
    }
    void moveTo(int x, int y) { hover(x, y); }
    void release(int x, int y) {
        push(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_UP, x, y, 0);
        input->update();
    }
    void rightClick(int x, int y) {
        move(x, y);
        push(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_DOWN, x, y, 1);
        push(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_UP, x, y, 1);
        input->update();
    }
    // Key down and up of an engine key code, routed at once.
    void pressKey(uint32_t code) {
        push(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_DOWN, 0, 0, code);
        push(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_UP, 0, 0, code);
        input->update();
    }
    void type(const std::string& characters) {
        for (char c : characters) {
            push(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_CHAR, 0, 0, uint8_t(c));
        }
        input->update();
    }
    // Fixed steps of 1/60 s over the whole tree.
    void steps(int count) {
        for (int i = 0; i < count; ++i) {
            root->update(1.0f / 60.0f);
        }
    }

    // Draws the tree through SDL's software renderer and keeps the picture; pixel() reads it.
    void render(const std::string& pictureName) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        PLGraphics::setGameArea(kCanvasWidth, kCanvasHeight);
        std::unique_ptr<os::OffscreenCanvas> canvas =
            os::createOffscreenCanvas(kCanvasWidth, kCanvasHeight);
        ASSERT_TRUE(canvas);
        canvas->clear(0, 0, 0, 255);
        {
            PLGraphics graphics(*canvas);
            KZCO2DRenderSystem::instance()->drawTree(graphics);
        }
        ASSERT_TRUE(canvas->readPixels(pixels));
        EXPECT_TRUE(
            testimg::saveTestPicture(pictureName + ".png", kCanvasWidth, kCanvasHeight, pixels));
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    }
    void expectPixel(int x, int y, int r, int g, int b) {
        ASSERT_EQ(pixels.size(), size_t(kCanvasWidth) * kCanvasHeight * 4);
        const uint8_t* p = &pixels[(size_t(y) * kCanvasWidth + x) * 4];
        EXPECT_NEAR(p[0], r, 3) << "at " << x << "," << y;
        EXPECT_NEAR(p[1], g, 3) << "at " << x << "," << y;
        EXPECT_NEAR(p[2], b, 3) << "at " << x << "," << y;
    }
    // Whether any pixel of the box differs from the colour (text drawn over a plain ground).
    bool boxHasOtherThan(int x0, int y0, int x1, int y1, int r, int g, int b) {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = &pixels[(size_t(y) * kCanvasWidth + x) * 4];
                if (std::abs(p[0] - r) > 40 || std::abs(p[1] - g) > 40 || std::abs(p[2] - b) > 40) {
                    return true;
                }
            }
        }
        return false;
    }

    static bool isVisible(KZEntity* entity) {
        CO2DRenderable* renderable = entity ? entity->getComponent<CO2DRenderable>() : nullptr;
        return renderable && renderable->getOwnVisible();
    }
    static std::string shownText(KZEntity* entity) {
        CO2DPLText* label = entity ? entity->getComponent<CO2DPLText>() : nullptr;
        return label ? label->getText() : "<no text>";
    }
    static bool isEnabled(KZEntity* entity) {
        CO2DButton* button = entity ? entity->getComponent<CO2DButton>() : nullptr;
        return button && button->getEnabled();
    }

    os::TestWindowState windowState;
    KZEntity* root = nullptr;
    KZCOInputSystem* input = nullptr;
    PLInputSystem* queue = nullptr;
    std::vector<uint8_t> pixels;
};

} // namespace frontend
