// The between-days screens in the running game on the generated assets, driven through the
// input queue: a new player's first day ended by the clock and closed by its button, the
// summary with its pad tutorial clicked through and "Next" to the map; then on the fifth day
// the map opens the upgrade screen, its first-visit tutorial is clicked through, the restock
// station is bought by pointer and clicks, and the exit opens the day. Won days left by Next,
// by the window closed and by the program killed meet what they left due once.
#include "game/GameTestSupport.h"

#include "base/MRK3Save.h"
#include "entity/KZEntity.h"
#include "files/PLProfileSystem.h"
#include "map/COMapPrivate.h"
#include "map/COSummary.h"
#include "map/COUpgradeStage.h"
#include "map/COUpgradeStagePrivate.h"
#include "map/WorldMap.h"
#include "minigames/COMinigames.h"
#include "os/WindowBackend.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DRenderable.h"
#include "support/ImageFiles.h"
#include "support/LogCapture.h"
#include "tutorial/COTutorial.h"
#include "ui/CO2DPLText.h"
#include "ui/COTimer.h"

#include <string>

namespace {

class BetweenDaysPlayThroughTest : public GeneratedAssetsTest {
protected:
    // The first descendant keyed `key`, depth first.
    static KZEntity* findKeyed(KZEntity* entity, const std::string& key) {
        for (int i = 0; entity && i < entity->getNumChildren(); ++i) {
            KZEntity* child = entity->getChildAt(i);
            if (entity->getChildKey(child) == key) {
                return child;
            }
            if (KZEntity* found = findKeyed(child, key)) {
                return found;
            }
        }
        return nullptr;
    }
    void moveTo(KZEntity* entity) {
        ASSERT_NE(entity, nullptr);
        const KZ2DVec centre = centreOf(entity);
        pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, static_cast<int>(centre.x),
                  static_cast<int>(centre.y), 0);
        frame(1.0 / 60.0);
    }
    static bool shown(KZEntity* entity) {
        CO2DRenderable* renderable = entity ? entity->getComponent<CO2DRenderable>() : nullptr;
        return renderable && renderable->getVisible();
    }
    void shoot(const std::string& name) {
        drawTree(2);
        EXPECT_TRUE(testimg::saveTestPicture("betweendays-" + name + ".png", kLayoutWidth / 2,
                                             kLayoutHeight / 2, pixels));
    }
    int lightPixels(int x0, int y0, int x1, int y1) const {
        int count = 0;
        for (int y = y0; y < y1; y += 2) {
            for (int x = x0; x < x1; x += 2) {
                const Rgb c = at(x, y);
                count += c.r + c.g + c.b > 650;
            }
        }
        return count;
    }
};

TEST_F(BetweenDaysPlayThroughTest, AFirstDaysSummaryThenAFifthDaysUpgrade) {
    LogCapture log;
    newPlayer("Dee");
    MRK3Save::setMode(true);
    KZEntity* stageEntity = root()->appendNewChild("Rio_Fruit");
    run(0.5);
    COPlayStage* stage = stageEntity->getComponent<COPlayStage>();
    COPlayStagePrivate* d = stage->priv();
    ASSERT_TRUE(d->dayBuilt);
    click(640, 612); // open the shop
    run(3.5);
    stage->addTakings(d->goal);
    // The clock runs out; the close-shop button ends the day.
    COTimer* clock = d->dayTimer.get();
    ASSERT_NE(clock, nullptr);
    clock->elapsed = clock->interval - 1.0f;
    run(3.0);
    EXPECT_TRUE(d->departmentClosed);
    KZEntity* closeShop = findKeyed(stageEntity, "closeShop");
    ASSERT_TRUE(shown(closeShop));
    clickOn(closeShop);
    run(0.1);
    KZEntity* summary = childOfType(root(), "summaryScreenNoItem");
    ASSERT_NE(summary, nullptr);
    const KZEntityPtr holdSummary = summary->selfRef();
    KZEntity* tutorial = summary->getComponent<COSummary>()->getTutorial();
    ASSERT_NE(tutorial, nullptr);
    const KZEntityPtr holdTutorial = tutorial->selfRef();
    EXPECT_EQ(tutorial->entityTypeName(), "summaryTutorial1");
    run(2.2);
    EXPECT_EQ(g_playStageEntity, nullptr) << "the day's stage left with the pad";
    shoot("summary-tutorial");
    expectNear(640, 250, Rgb{250, 240, 218}, 15, "the summary pad");
    expectNear(440, 466, Rgb{230, 57, 70}, 30, "the heart");
    clickOn(tutorial, "pad1.ok");
    run(1.1);
    clickOn(tutorial, "pad2.ok");
    run(0.7);
    EXPECT_EQ(tutorial->getParent(), nullptr);
    KZEntity* next = summary->getByKey("pad.nextButton");
    ASSERT_TRUE(shown(next));
    shoot("summary-ready");
    clickOn(next);
    run(0.5);
    EXPECT_EQ(summary->getParent(), nullptr);
    ASSERT_NE(childOfType(root(), "Rio_Map"), nullptr);
    EXPECT_EQ(MRK3Save::getNumPlay(), 2);
    EXPECT_EQ(MRK3Save::getLastStage(), "NONE");
    EXPECT_EQ(MRK3Save::getNumPlayOf("Rio_Fruit"), 1);

    // A fifth day with ten hearts: the map's fruit department opens the upgrade screen, whose
    // first visit plays its tutorial before the exit shows.
    while (root()->getNumChildren() > 0) {
        root()->removeChildAt(0);
    }
    run(0.1);
    MRK3Save::setNumPlay(5);
    MRK3Save::setUpgradeHeart(10);
    for (int n = 1; n <= 9; ++n) {
        if (n != 5) {
            MRK3Save::setMapTutorialDone(n);
        }
    }
    PLProfileSystem::instance()->save();
    ASSERT_TRUE(enterWorldMap());
    run(0.5);
    KZEntity* map = childOfType(root(), "Rio_Map");
    ASSERT_NE(map, nullptr);
    clickOn(map, "Rio_Fruit");
    run(0.2);
    KZEntity* upgradeEntity = childOfType(root(), "upgradeStage");
    ASSERT_NE(upgradeEntity, nullptr);
    EXPECT_EQ(childOfType(root(), "Rio_Fruit"), nullptr);
    const KZEntityPtr holdUpgrade = upgradeEntity->selfRef();
    COUpgradeStage* upgrade = upgradeEntity->getComponent<COUpgradeStage>();
    COUpgradeStagePrivate* u = upgrade->priv();
    ASSERT_NE(u->tutorial, nullptr);
    EXPECT_EQ(u->tutorial->getComponent<COTutorial>()->priv()->name, "mapTutorial5");
    EXPECT_FALSE(shown(u->exitButton));
    shoot("upgrade-tutorial");
    for (int step = 0; step < 3 && u->tutorial; ++step) {
        click(640, 700);
        run(0.3);
    }
    EXPECT_EQ(u->tutorial, nullptr);
    EXPECT_TRUE(shown(u->exitButton));
    EXPECT_TRUE(MRK3Save::isMapTutorialDone(5));
    moveTo(u->view->getByKey("z_station_restock_x_area_0"));
    EXPECT_TRUE(shown(u->pad));
    EXPECT_TRUE(shown(u->upgradeButton));
    shoot("upgrade-balloon");
    moveTo(u->upgradeButton);
    frame(1.0 / 60.0);
    EXPECT_TRUE(shown(u->pad)) << "zone to button keeps the balloon";
    clickOn(u->upgradeButton);
    ASSERT_NE(u->confirmPad, nullptr);
    run(0.2);
    clickOn(u->confirmPad, "pad.ok");
    run(0.2);
    EXPECT_EQ(u->confirmPad, nullptr);
    EXPECT_EQ(MRK3Save::getUpgradeHeart(), 6);
    EXPECT_EQ(MRK3Save::getStationUpgrade("restock", "Slot"), 2);
    pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, 640, 740, 0);
    run(0.2);
    shoot("upgrade-bought");
    EXPECT_EQ(u->starsText->getComponent<CO2DPLText>()->getText(), "x6");
    EXPECT_GT(lightPixels(210, 20, 310, 52), 30) << "the hearts held";
    expectNear(250, 246, Rgb{244, 162, 97}, 20, "the restock station at level 2");
    // The lower row's names stand on the floor, not under a dark band.
    expectNear(140, 712, Rgb{0xd9, 0xc7, 0xa3}, 12, "the floor beside \"Magical box\"");
    clickOn(u->exitButton);
    run(0.5);
    EXPECT_EQ(upgradeEntity->getParent(), nullptr);
    ASSERT_NE(childOfType(root(), "Rio_Fruit"), nullptr);
}

// Every way off a won day's summary: its one button, the window closed, the program killed
// (its files as they stood while the summary showed) and started again. What the day left due
// comes once, whichever: the minigame after the mall's third day, the map's tutorial after its
// first and sixth; and the day's rewards count once.
TEST_F(BetweenDaysPlayThroughTest, EveryWayOffAWonSummaryMeetsWhatTheDayLeftDueOnce) {
    LogCapture log;
    newPlayer("Eve");
    MRK3Save::setMode(true);
    const struct {
        int plays;
        bool minigame;
        const char* tutorial; // on the map that follows; "" none
    } days[] = {{1, false, "mapTutorial1"}, {3, true, ""}, {6, false, "mapTutorial2"}};
    const char* const ways[] = {"next", "close", "kill"};
    for (const auto& day : days) {
        for (const char* way : ways) {
            SCOPED_TRACE(std::string(way) + " after day " + std::to_string(day.plays));
            while (root()->getNumChildren() > 0) {
                root()->removeChildAt(0);
            }
            run(0.1);
            MRK3Save::setMall(1);
            MRK3Save::setNumPlay(day.plays);
            MRK3Save::setLastMinigame(0);
            MRK3Save::setDueMinigame("");
            // Seen on the maps before this day: all but the one this day leads to.
            for (int n = 1; n <= 9; ++n) {
                const std::string name = "mapTutorial" + std::to_string(n);
                MRK3Save::setFlag(name, name != day.tutorial && !(day.plays == 1 && n == 8));
            }
            ASSERT_EQ(PLProfileSystem::instance()->save(), PLProfileSystem::SAVE_DONE);

            // The day, won.
            KZEntity* stageEntity = root()->appendNewChild("Rio_Fruit");
            run(0.5);
            COPlayStagePrivate* d = stageEntity->getComponent<COPlayStage>()->priv();
            ASSERT_TRUE(d->dayBuilt);
            click(640, 612); // open the shop
            run(0.5);
            if (d->tutorialSkip) {
                clickOn(d->tutorialSkip);
            }
            run(3.0);
            stageEntity->getComponent<COPlayStage>()->addTakings(d->goal);
            d->dayTimer->elapsed = d->dayTimer->interval - 1.0f;
            run(3.0);
            ASSERT_TRUE(d->departmentClosed);
            clickOn(findKeyed(stageEntity, "closeShop"));
            run(0.1);
            KZEntity* summary = d->summary;
            ASSERT_NE(summary, nullptr);
            KZEntityPtr holdSummary = summary->selfRef();
            ASSERT_NE(summary->entityTypeName(), "summaryScreenFail");
            run(2.2);
            COSummary* pads = summary->getComponent<COSummary>();
            for (int i = 1; i <= 4 && pads->getTutorial(); ++i) {
                clickOn(pads->getTutorial(), "pad" + std::to_string(i) + ".ok");
                run(1.5);
            }
            KZEntity* next = summary->getByKey("pad.nextButton");
            ASSERT_TRUE(shown(next));
            EXPECT_FALSE(shown(summary->getByKey("pad.restartButton"))) << "Next is the one way";
            const int stars = MRK3Save::getUpgradeStar();
            const int hearts = MRK3Save::getUpgradeHeart();
            EXPECT_EQ(MRK3Save::getNumPlay(), day.plays + 1);

            const std::string way_ = way;
            if (way_ == "next") {
                clickOn(next);
                run(0.5);
            } else {
                holdSummary.reset();
                playAgainAfter(way_);
                ASSERT_FALSE(HasFatalFailure());
            }

            // The minigame the day earned, once, then the map.
            ASSERT_EQ(minigamesOpen(), day.minigame ? 1 : 0);
            EXPECT_EQ(childOfType(root(), "Rio_Map") != nullptr, !day.minigame);
            if (day.minigame) {
                KZEntity* intro = childOfType(root(), "minigameConfirm");
                ASSERT_NE(intro, nullptr);
                clickOn(intro, "pad.skip");
                run(0.5);
                EXPECT_EQ(minigamesOpen(), 0);
            }
            KZEntity* map = childOfType(root(), "Rio_Map");
            ASSERT_NE(map, nullptr);
            run(0.2);
            COMapPrivate* m = map->getComponent<COMap>()->getPrivate();
            EXPECT_EQ(m->tutorialName, day.tutorial);
            if (*day.tutorial) {
                pressEscape(); // leaves the map tutorial, which counts as seen
                run(0.2);
                EXPECT_TRUE(MRK3Save::isMapTutorialDone(day.plays == 1 ? 1 : 2));
            }

            // Nothing comes twice: the map again, with no minigame and no such tutorial.
            root()->removeChild(map);
            run(0.1);
            ASSERT_TRUE(enterWorldMap());
            run(0.2);
            EXPECT_EQ(minigamesOpen(), 0);
            map = childOfType(root(), "Rio_Map");
            ASSERT_NE(map, nullptr);
            if (*day.tutorial) {
                EXPECT_NE(map->getComponent<COMap>()->getPrivate()->tutorialName, day.tutorial);
            }
            EXPECT_EQ(MRK3Save::getNumPlay(), day.plays + 1);
            EXPECT_EQ(MRK3Save::getUpgradeStar(), stars);
            EXPECT_EQ(MRK3Save::getUpgradeHeart(), hearts);
            EXPECT_EQ(MRK3Save::getLastMinigame(), day.minigame ? 1 : 0);
            EXPECT_EQ(MRK3Save::getDueMinigame(), "");
        }
    }
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

} // namespace
