// Fixture of the world-map tests: the game in-process on the generated assets with a returning
// player of the first mall, the screens of the start-up cleared away, and the map entered as
// every caller enters it.
#pragma once

#include "game/GameTestSupport.h"

#include "base/MRK3Save.h"
#include "core/KZMath.h"
#include "files/PLProfileSystem.h"
#include "files/PLStringTable.h"
#include "map/COMap.h"
#include "map/COMapPrivate.h"
#include "map/WorldMap.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DRenderable.h"
#include "support/ImageFiles.h"
#include "support/LogCapture.h"
#include "ui/CO2DButton.h"
#include "ui/CO2DPLText.h"
#include "ui/COTimer.h"

#include <string>
#include <vector>

class MapTest : public GeneratedAssetsTest {
protected:
    void SetUp() override {
        GeneratedAssetsTest::SetUp();
        currentMapEntity = nullptr;
        currentMapEvents = nullptr;
    }
    void TearDown() override {
        if (started) {
            clearRoot();
        }
        GeneratedAssetsTest::TearDown();
    }

    // The game started with a player of mall 1 who has played `numPlay` days, owns the fruit
    // department and holds `stars`; nothing on the screen.
    void startWithPlayer(int numPlay, int stars) {
        start();
        steadyDraws();
        clearRoot();
        PLProfileSystem* profiles = PLProfileSystem::instance();
        ASSERT_TRUE(profiles->addUser("anna"));
        ASSERT_TRUE(profiles->switchUser("anna"));
        MRK3Save::setMode(true);
        MRK3Save::setReachedMall(1);
        MRK3Save::setMall(1);
        MRK3Save::setNumPlay(numPlay);
        MRK3Save::setDepartmentUpgrade(1);
        MRK3Save::setDepartmentOpen("Rio_Fruit", true);
        MRK3Save::setUpgradeStar(stars);
        MRK3Save::setUpgradeHeart(0);
        MRK3Save::setStationUpgrade("magicalBox", "Slot", 1);
        MRK3Save::setHint(3);
        // Every player has the first customers from the start: a day nobody may come to is
        // refused.
        for (const char* customer : {"girl", "grandma", "housewife"}) {
            MRK3Save::setCustomerUnlocked(customer);
        }
        // Tutorials that would cover the map, unless a test wants them.
        for (int n = 1; n <= 9; ++n) {
            MRK3Save::setMapTutorialDone(n);
        }
        profiles->save();
    }

    // The map's clouds take their heights and a purchase's sparks their paths from the random
    // numbers, which start-up seeds from the clock: seeded here, pictures are the same each run.
    static void steadyDraws() { gRandomGenerator.seed(1); }

    void clearRoot() {
        for (int i = root()->getNumChildren() - 1; i >= 0; --i) {
            root()->removeChildAt(i);
        }
        frame(1.0 / 60.0);
    }

    // The map entered and built by its first frame.
    COMap* openMap() {
        EXPECT_TRUE(enterWorldMap());
        frame(1.0 / 60.0);
        KZEntity* stage = childOfType(root(), "Rio_Map");
        EXPECT_NE(stage, nullptr);
        return stage ? stage->getComponent<COMap>() : nullptr;
    }

    static COMapPrivate* state(COMap* map) { return map->getPrivate(); }
    static KZEntity* stageOf(COMap* map) { return map->owner(); }

    static bool shown(KZEntity* entity) {
        auto* renderable = entity ? entity->getComponent<CO2DRenderable>() : nullptr;
        return renderable && renderable->getVisible();
    }
    static std::string pictureOf(KZEntity* entity) {
        auto* anim = entity ? entity->getComponent<CO2DAnim>() : nullptr;
        return anim ? anim->getResourceName() : "<none>";
    }
    static std::string textOf(KZEntity* entity) {
        auto* text = entity ? entity->getComponent<CO2DPLText>() : nullptr;
        return text ? text->getText() : "<none>";
    }
    static CO2DButton* buttonOf(KZEntity* entity) {
        return entity ? entity->getComponent<CO2DButton>() : nullptr;
    }
    static std::string stringOf(const std::string& id) {
        return PLStringTable::instance()->getString(id);
    }

    // Moves the pointer onto an entity's middle, a frame.
    void hoverOn(KZEntity* entity) {
        const KZ2DVec centre = centreOf(entity);
        pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, int(centre.x), int(centre.y), 0);
        frame(1.0 / 60.0);
    }
    void hoverAt(int x, int y) {
        pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, x, y, 0);
        frame(1.0 / 60.0);
    }

    // The maps' clouds drift over their lots and buttons at drawn heights: pictures checked by
    // their pixels are drawn without them.
    void drawTree(int scale) {
        for (int i = 0; i < root()->getNumChildren(); ++i) {
            KZEntity* stage = root()->getChildAt(i);
            KZEntity* clouds = stage->getComponent<COMap>() ? stage->getByKey("clouds") : nullptr;
            for (int c = 0; clouds && c < clouds->getNumChildren(); ++c) {
                if (auto* cloud = clouds->getChildAt(c)->getComponent<CO2DRenderable>()) {
                    cloud->setVisible(false);
                }
            }
        }
        GeneratedAssetsTest::drawTree(scale);
    }

    void shoot(const std::string& name, int scale = 2) {
        drawTree(scale);
        EXPECT_TRUE(testimg::saveTestPicture("map-" + name + ".png", kLayoutWidth / scale,
                                             kLayoutHeight / scale, pixels));
    }
};
