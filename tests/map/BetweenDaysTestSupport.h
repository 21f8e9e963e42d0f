// Fixture of the between-days screens' tests: the front-end pieces (window, input, steps) over
// the asset tree the build generated, copied into the test's own asset folder so a test can put
// a small type of its own beside it; a new player in mall 1 as the main menu makes one; the
// globals and hooks put back between tests; and whole-screen pictures.
#pragma once

#include "game/FrontEndTestSupport.h"

#include "base/FrontEnd.h"
#include "base/MRK3Save.h"
#include "base/ScreenChanges.h"
#include "entity/KZEntitySystem.h"
#include "files/PLProfileSystem.h"
#include "files/PLStringTable.h"
#include "play/COPlayStage.h"
#include "scene/COAnimate.h"
#include "support/ImageFiles.h"
#include "ui/COTimer.h"

#include <filesystem>
#include <string>
#include <vector>

namespace maptest {

class GeneratedContentTest : public frontend::FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        std::filesystem::copy(std::filesystem::path(MERCANTO_BINARY_DIR) / "bin" / "assets",
                              assets,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        // The front end's own cursor type stands in the generated tree too.
        deleteAsset("textboxCursor.kze");
        resetGlobals();
        ASSERT_TRUE(PLProfileSystem::instance()->addUser("Tester"));
        PLProfileSystem::instance()->switchUser("Tester");
        // What the main menu writes for a new player.
        MRK3Save::setReachedMall(1);
        MRK3Save::setMall(1);
        MRK3Save::setNumPlay(1);
        MRK3Save::setUpgradeStar(0);
        MRK3Save::setUpgradeHeart(0);
        for (const char* station : {"assemblyStation", "giftStation", "restock", "treat"}) {
            MRK3Save::setStationUpgrade(station, "Speed", 1);
            MRK3Save::setStationUpgrade(station, "Slot", 1);
        }
        MRK3Save::setStationUpgrade("magicalBox", "Slot", 1);
        MRK3Save::setMode(true);
        PLProfileSystem::instance()->save();
    }
    void TearDown() override {
        while (root->getNumChildren() > 0) {
            root->removeChildAt(0);
        }
        root->update(0.0f);
        // Fonts a summary held for the map it did not open: let go while their manager is here,
        // not by the next test's screen.
        releaseFontsHeldAhead();
        resetGlobals();
        FrontEndTest::TearDown();
    }

    static void resetGlobals() {
        g_playStageEntity = nullptr;
        globalPause = false;
        PLStringTable::destroy();
        GameDataTables::destroy();
    }

    // The profile as a later run reads it from its file.
    static void reloadProfile() {
        PLProfileSystem::destroy();
        PLProfileSystem::instance()->switchUser("Tester");
    }

    static int countChildrenOfType(KZEntity* parent, const std::string& type) {
        int count = 0;
        for (int i = 0; i < parent->getNumChildren(); ++i) {
            count += parent->getChildAt(i)->entityTypeName() == type;
        }
        return count;
    }
    static KZEntity* childOfType(KZEntity* parent, const std::string& type) {
        for (int i = parent ? parent->getNumChildren() - 1 : -1; i >= 0; --i) {
            if (parent->getChildAt(i)->entityTypeName() == type) {
                return parent->getChildAt(i);
            }
        }
        return nullptr;
    }
    static float opacityOf(KZEntity* entity) {
        CO2DRenderable* renderable = entity ? entity->getComponent<CO2DRenderable>() : nullptr;
        return renderable ? renderable->getOpacity() : -1.0f;
    }
    void seconds(float s) { steps(static_cast<int>(s * 60.0f + 0.5f)); }

    // The whole 1280 x 768 layout drawn at half size and kept as a picture; shot() reads it in
    // layout coordinates.
    void renderScreen(const std::string& pictureName) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        PLGraphics::setGameArea(kWidth, kHeight);
        std::unique_ptr<os::OffscreenCanvas> canvas =
            os::createOffscreenCanvas(kWidth / 2, kHeight / 2);
        ASSERT_TRUE(canvas);
        canvas->clear(0, 0, 0, 255);
        {
            PLGraphics graphics(*canvas);
            KZCO2DRenderSystem::instance()->drawTree(graphics);
        }
        ASSERT_TRUE(canvas->readPixels(screen));
        EXPECT_TRUE(testimg::saveTestPicture(pictureName + ".png", kWidth / 2, kHeight / 2, screen));
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    }
    struct Rgb {
        int r, g, b;
    };
    Rgb shot(int x, int y) const {
        const uint8_t* p = &screen[(size_t(y / 2) * (kWidth / 2) + x / 2) * 4];
        return Rgb{p[0], p[1], p[2]};
    }
    void expectShot(int x, int y, Rgb want, const std::string& what, int tolerance = 12) {
        const Rgb got = shot(x, y);
        EXPECT_NEAR(got.r, want.r, tolerance) << what << " at " << x << "," << y;
        EXPECT_NEAR(got.g, want.g, tolerance) << what << " at " << x << "," << y;
        EXPECT_NEAR(got.b, want.b, tolerance) << what << " at " << x << "," << y;
    }

    static constexpr int kWidth = 1280, kHeight = 768;
    std::vector<uint8_t> screen;
};

} // namespace maptest
