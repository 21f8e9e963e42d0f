// The world map in the running game on the generated assets, driven through the input queue as
// a player drives it: a returning player's main menu opens the map, the second day's map
// tutorials play, a department is bought and the fruit department's day opens; on the third
// day the purchase tutorial guides the purchase. Screens reached are drawn and kept.
#include "MapTestSupport.h"

#include "tutorial/COTutorial.h"

#include <cmath>
#include <utility>

namespace {

class MapPlayThroughTest : public MapTest {
protected:
    // A returning player of the first mall at the main menu, who then presses Play.
    COMap* playFromTheMenu(int numPlay, std::initializer_list<int> tutorialsDone) {
        MRK3Save::setMode(true);
        MRK3Save::setNumPlay(numPlay);
        MRK3Save::setUpgradeStar(3);
        for (int n : tutorialsDone) {
            MRK3Save::setMapTutorialDone(n);
        }
        PLProfileSystem::instance()->save();
        steadyDraws();
        KZEntity* menu = root()->appendNewChild("mainMenu");
        run(0.5);
        clickOn(menu, "play");
        run(0.3);
        EXPECT_EQ(childOfType(root(), "mainMenu"), nullptr);
        KZEntity* stage = childOfType(root(), "Rio_Map");
        EXPECT_NE(stage, nullptr);
        return stage ? stage->getComponent<COMap>() : nullptr;
    }
    static bool balloonUp(COMap* map) {
        KZEntity* tutorial = state(map)->tutorialEntity;
        COTutorial* component = tutorial ? tutorial->getComponent<COTutorial>() : nullptr;
        return component && shown(component->balloon());
    }
    // The balloon's paper, below its text.
    void expectBalloon(int x, int y, const std::string& what) {
        expectNear(x, y, Rgb{250, 244, 222}, 20, what);
    }
};

TEST_F(MapPlayThroughTest, TheSecondDaysMapTeachesThenBuysAndPlays) {
    newPlayer("anna");
    COMap* map = playFromTheMenu(2, {});
    ASSERT_NE(map, nullptr);
    KZEntity* stage = stageOf(map);
    EXPECT_EQ(state(map)->tutorialName, "mapTutorial1");
    EXPECT_TRUE(balloonUp(map));
    shoot("play-tutorial1");
    expectBalloon(640, 560, "the first tutorial's balloon");
    // The veil lies over the map: the sky is darker than the background's own.
    const Rgb sky = at(400, 40);
    EXPECT_LT(sky.b, 0xe6 - 10) << "veiled sky";

    for (const char* next : {"mapTutorial1", "mapTutorial1", "mapTutorial8"}) {
        EXPECT_EQ(state(map)->tutorialName, next);
        click(640, 720);
        run(0.2);
    }
    EXPECT_TRUE(MRK3Save::isMapTutorialDone(1));
    EXPECT_TRUE(MRK3Save::isMapTutorialDone(8));
    EXPECT_EQ(state(map)->tutorialEntity, nullptr);
    EXPECT_EQ(stage->getParent(), root()) << "the tutorials' clicks stayed with them";
    shoot("play-map");
    expectNear(560, 372, Rgb{0xad, 0xb5, 0xbd}, 14, "the sports lot, not built");
    // The lots under the departments are flat ground: no dark outline like a button's.
    for (const auto& lot : {std::make_pair(640, 370), std::make_pair(860, 450)}) {
        for (int degrees = 0; degrees < 360; degrees += 20) {
            for (float reach : {1.0f, 1.06f}) {
                const float a = static_cast<float>(degrees) * 3.14159265f / 180.0f;
                const int x = lot.first + static_cast<int>(122.0f * reach * std::cos(a));
                const int y = lot.second + static_cast<int>(26.0f * reach * std::sin(a));
                const Rgb c = at(x, y);
                EXPECT_GT(c.r + c.g + c.b, 300) << "an outline at " << x << "," << y;
            }
        }
    }
    expectNear(300, 300, Rgb{0xf4, 0x90, 0x50}, 60, "the fruit thumbnail in its frame");

    // The sports department bought by clicks.
    clickOn(stage, "Rio_Sport");
    KZEntity* pad = stage->getByKey("buyDeptPad");
    ASSERT_NE(pad, nullptr);
    run(0.2);
    shoot("play-buy-pad");
    expectNear(640, 300, Rgb{253, 248, 236}, 14, "the purchase card");
    clickOn(pad, "pad.ok");
    run(2.0);
    EXPECT_TRUE(MRK3Save::isDepartmentOpen("Rio_Sport"));
    EXPECT_EQ(MRK3Save::getUpgradeStar(), 0);
    EXPECT_TRUE(MRK3Save::isMapTutorialDone(3)) << "bought unguided: no purchase guide later";
    shoot("play-bought");
    expectNear(560, 372, Rgb{0xf4, 0xa2, 0x61}, 14, "the sports lot, built");

    // The fruit department's day opens; the map leaves.
    clickOn(stage, "Rio_Fruit");
    run(0.5);
    EXPECT_EQ(childOfType(root(), "Rio_Map"), nullptr);
    EXPECT_NE(childOfType(root(), "Rio_Fruit"), nullptr);
    EXPECT_EQ(currentMapEntity, nullptr);
    EXPECT_EQ(childOfType(root(), "mapZoomOut"), nullptr);

    // Stars enough for the next department later: the map opens without a guide whose window
    // would let only the bought department's frame through.
    clearRoot();
    MRK3Save::setUpgradeStar(6);
    COMap* later = openMap();
    ASSERT_NE(later, nullptr);
    run(0.3);
    EXPECT_EQ(state(later)->tutorialEntity, nullptr);
}

TEST_F(MapPlayThroughTest, TheThirdDaysMapGuidesThePurchase) {
    newPlayer("anna");
    MRK3Save::setDepartmentOpen("Rio_Sport", false);
    COMap* map = playFromTheMenu(3, {1, 7, 8});
    ASSERT_NE(map, nullptr);
    KZEntity* stage = stageOf(map);
    EXPECT_EQ(state(map)->tutorialName, "mapTutorial3");
    run(0.3);
    shoot("guide-light");
    expectBalloon(900, 200, "the guiding balloon");
    // Outside the window over the sports department the veil takes the click.
    click(300, 300);
    run(0.2);
    EXPECT_EQ(stage->getParent(), root());
    EXPECT_EQ(stage->getByKey("buyDeptPad"), nullptr);
    // Through the window: the purchase pad, above the veil.
    click(640, 220);
    run(0.2);
    KZEntity* pad = stage->getByKey("buyDeptPad");
    ASSERT_NE(pad, nullptr);
    clickOn(pad, "pad.ok");
    run(0.3);
    COTutorial* tutorial = state(map)->tutorialEntity->getComponent<COTutorial>();
    EXPECT_EQ(tutorial->stepNumber(), 2);
    run(2.0);
    EXPECT_TRUE(MRK3Save::isDepartmentOpen("Rio_Sport"));
    EXPECT_EQ(tutorial->stepNumber(), 3);
    EXPECT_TRUE(balloonUp(map));
    shoot("guide-done");
    expectBalloon(640, 560, "the closing balloon");
    click(640, 720);
    run(0.2);
    EXPECT_TRUE(MRK3Save::isMapTutorialDone(3));
    EXPECT_EQ(state(map)->tutorialEntity, nullptr);
}

// The map's clouds keep to the sky above the departments: wherever the seeded drift puts them,
// none reaches a department's picture or name, and no cloud white shows on the names.
TEST_F(MapPlayThroughTest, CloudsKeepToTheSkyAboveTheDepartments) {
    newPlayer("anna");
    COMap* map = playFromTheMenu(4, {1, 3, 7, 8});
    ASSERT_NE(map, nullptr);
    run(0.3);
    KZEntity* stage = stageOf(map);
    KZEntity* clouds = stage->getByKey("clouds");
    ASSERT_NE(clouds, nullptr);
    ASSERT_EQ(clouds->getNumChildren(), 3);
    std::vector<KZEntity*> names;
    float highest = 768.0f;
    for (const char* department : {"Rio_Fruit", "Rio_Sport", "Rio_Fashion"}) {
        KZEntity* button = stage->getByKey(department);
        ASSERT_NE(button, nullptr) << department;
        names.push_back(childOfType(button, "textUnderMapButton"));
        ASSERT_NE(names.back(), nullptr) << department;
        highest =
            std::min(highest, button->getComponent<CO2DNode>()->localToScreen(KZ2DVec(0, 0)).y);
    }
    for (int seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        gRandomGenerator.seed(seed);
        map->startClouds(clouds);
        for (int c = 0; c < clouds->getNumChildren(); ++c) {
            CO2DNode* cloud = clouds->getChildAt(c)->getComponent<CO2DNode>();
            EXPECT_LE(cloud->localToScreen(KZ2DVec(0, cloud->getHeight())).y, highest) << c;
        }
        GeneratedAssetsTest::drawTree(1);
        for (KZEntity* name : names) {
            const KZ2DVec middle = centreOf(name);
            int white = 0;
            for (int y = int(middle.y) - 14; y < int(middle.y) + 14; ++y) {
                for (int x = int(middle.x) - 110; x < int(middle.x) + 110; ++x) {
                    const Rgb p = at(x, y);
                    white += p.r > 235 && p.g > 235 && p.b > 235;
                }
            }
            EXPECT_EQ(white, 0) << textOf(name);
        }
    }
}

} // namespace
