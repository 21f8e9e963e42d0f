// The first chapter: a first start with no player, the opening cinematic, the name pad, the
// timed mode, the intro cinematic, the fruit department's first day with its tutorial followed
// step by step, customers served from the shelves, a restock by a label, closing time, the
// summary with its tutorial pads, and the world map with its second-day tutorials.
#include "WholeGameSupport.h"

#include "base/MRK3Save.h"
#include "files/PLProfileSystem.h"
#include "items/COItemStationWithShowPoint.h"
#include "map/COMap.h"
#include "map/COMapPrivate.h"
#include "map/COSummary.h"
#include "scene/CO2DRenderable.h"
#include "tutorial/COTutorial.h"
#include "ui/CO2DPLText.h"
#include "ui/COTimer.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// The first descendant keyed `key`, depth first.
KZEntity* findKeyed(KZEntity* entity, const std::string& key) {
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

bool shown(KZEntity* entity) {
    CO2DRenderable* renderable = entity ? entity->getComponent<CO2DRenderable>() : nullptr;
    return renderable && renderable->getVisible();
}

// The menu's pads stand under the menu, not on the root.
KZEntity* underMenu(KZEntity* menu, const std::string& type) {
    for (int i = 0; menu && i < menu->getNumChildren(); ++i) {
        if (menu->getChildAt(i)->entityTypeName() == type) {
            return menu->getChildAt(i);
        }
    }
    return nullptr;
}

} // namespace

void WholeGameTest::firstDay() {
    start();
    // The start-up seeds from the time of day; the run seeds after it to play the same each time.
    gRandomGenerator.seed(101);

    // The splash: the first logo skipped by a click, the second by another.
    ASSERT_NE(screenWith("COSplash"), nullptr);
    run(3.0);
    checkScreen("splash", {"splash"});
    expectNear(640, 130, Rgb{13, 33, 51}, 12, "the first logo's night sky");
    click(640, 300);
    click(640, 300);
    run(0.5);

    // The opening cinematic, clicked through scene by scene.
    KZEntity* opening = screenWith("COCinematic");
    ASSERT_NE(opening, nullptr) << "the opening cinematic after the logos";
    run(2.5);
    checkScreen("opening-cinematic", {"txtOpening1"});
    expectNear(20, 20, Rgb{72, 125, 159}, 25, "the morning sky");
    for (int i = 0; i < 10 && screenWith("COCinematic"); ++i) {
        click(640, 600);
        run(1.0);
    }
    ASSERT_EQ(screenWith("COCinematic"), nullptr);

    // No player yet: the main menu opens with the name pad.
    KZEntity* menu = screenOfType("mainMenu");
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(underMenu(menu, "createUsernamePad"), nullptr);
    checkScreen("name-pad", {"mainMenu", "createUsernamePad"});
    expectNear(640, 250, Rgb{254, 248, 236}, 12, "the name card");
    type("Ada");
    click(640, 462); // OK
    run(1.0);
    EXPECT_EQ(underMenu(menu, "createUsernamePad"), nullptr);
    ASSERT_EQ(PLProfileSystem::instance()->getCurrentUser(), "Ada");
    // A new player's starting save.
    EXPECT_EQ(MRK3Save::getReachedMall(), 1);
    EXPECT_EQ(MRK3Save::getMall(), 1);
    EXPECT_EQ(MRK3Save::getNumPlay(), 1);
    EXPECT_EQ(MRK3Save::getHint(), 10);
    EXPECT_TRUE(MRK3Save::isDepartmentOpen("Rio_Fruit"));
    EXPECT_FALSE(MRK3Save::isDepartmentOpen("Rio_Sport"));

    // Play: the mode choice; timed.
    click(640, 330);
    run(0.3);
    ASSERT_NE(underMenu(menu, "chooseModePad"), nullptr);
    checkScreen("mode-choice", {"mainMenu", "chooseModePad"});
    expectNear(20, 20, Rgb{82, 111, 119}, 20, "the menu's sky under the veil");
    expectNear(330, 300, Rgb{234, 122, 85}, 20, "the timed button");
    expectNear(700, 300, Rgb{234, 122, 85}, 20, "the relaxed button");
    click(460, 284); // Timed
    run(0.5);
    EXPECT_EQ(screenOfType("mainMenu"), nullptr);
    EXPECT_EQ(PLProfileSystem::instance()->getUserSet()->getString("mode"), "timed");

    // The intro cinematic, held in its wait interval until a click.
    KZEntity* intro = screenWith("COCinematic");
    ASSERT_NE(intro, nullptr) << "the intro cinematic after the mode";
    run(4.0);
    checkScreen("intro-cinematic", {"txtIntro1", "cinematicSkipButton"});
    expectNear(20, 20, Rgb{33, 57, 91}, 25, "the dusk sky");
    for (int i = 0; i < 12 && !screenOfType("Rio_Fruit"); ++i) {
        click(640, 600);
        run(2.5);
    }
    KZEntity* stageEntity = screenOfType("Rio_Fruit");
    ASSERT_NE(stageEntity, nullptr) << "the first day after the intro";
    EXPECT_EQ(screenWith("COCinematic"), nullptr);
    run(0.5);

    // The day's intro pad: the department, its targets and today's new customer.
    COPlayStage* stage = stageEntity->getComponent<COPlayStage>();
    COPlayStagePrivate* d = shop(stageEntity);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->dayBuilt);
    ASSERT_NE(d->introPad, nullptr);
    EXPECT_TRUE(globalPause);
    checkScreen("day-intro", {"Rio_Fruit", "beforePlayIntroNewCustomer"});
    expectNear(640, 250, Rgb{253, 248, 236}, 12, "the intro card");
    expectNear(850, 270, Rgb{246, 205, 166}, 20, "the new customer's face");
    expectNear(560, 630, Rgb{82, 177, 166}, 20, "the open-shop button");

    // The tutorial, followed step by step.
    clickOn(d->introPad, "pad.ok");
    run(0.3);
    ASSERT_NE(d->tutorial, nullptr) << "a new player's first day teaches";
    COTutorial* tutorial = d->tutorial->getComponent<COTutorial>();
    ASSERT_NE(tutorial, nullptr);
    ASSERT_EQ(tutorial->stepNumber(), 1);
    checkScreen("tutorial-greeting", {"tutorial"});
    expectNear(640, 260, Rgb{252, 248, 236}, 14, "the big balloon");
    // Step 1 brought a girl who wants a red apple.
    COCustomerBalloon* girl = d->customerBalloons.at(1)->getComponent<COCustomerBalloon>();
    ASSERT_TRUE(girl->hasCustomer());
    ASSERT_EQ(girl->priv()->requests.size(), 1u);
    const CustomerRequest wish = girl->priv()->requests[0];
    EXPECT_EQ(wish.goodsName + " " + wish.color, "apple red");
    clickOn(tutorial->balloon(), "ok");
    run(0.2);
    ASSERT_EQ(tutorial->stepNumber(), 2);

    // Step 2: take a red apple through the veil's window.
    checkScreen("tutorial-pick-up", {"tutorial"});
    const Rgb veiled = at(1000, 120);
    EXPECT_LT(veiled.r + veiled.g + veiled.b, 400) << "the veil darkens the floor";
    KZEntity* red = goodsOnFloor(d, wish);
    ASSERT_NE(red, nullptr);
    const KZ2DVec redAt = centreOf(red);
    EXPECT_GT(at(static_cast<int>(redAt.x), static_cast<int>(redAt.y)).r, 150)
        << "the red apples show through the window";
    clickItem(red);
    run(0.2);
    ASSERT_EQ(d->carriedItems.size(), 1u);
    ASSERT_EQ(tutorial->stepNumber(), 3);

    // Step 3: serve her.
    clickOn(d->customerBalloons.at(1));
    run(0.2);
    EXPECT_TRUE(d->carriedItems.empty());
    EXPECT_TRUE(girl->priv()->requests[0].fulfilled);
    ASSERT_EQ(tutorial->stepNumber(), 4);

    // Step 4: the red apples' label taken to the restock station.
    KZEntity* label = d->labelEntries["apple"]["red"].label;
    ASSERT_NE(label, nullptr);
    int redBefore = stage->countGoodsOnFloor("apple", "red");
    checkScreen("tutorial-restock", {"tutorial"});
    {
        const KZ2DVec where = centreOf(label);
        expectNear(static_cast<int>(where.x) + 8, static_cast<int>(where.y) - 40, Rgb{230, 57, 70},
                   25, "the arrow down to the label");
    }
    expectNear(400, 520, Rgb{249, 241, 222}, 12, "the step's balloon");
    expectNear(1030, 12, Rgb{248, 240, 219}, 12, "the skip button");

    // Escape, Restart day, Yes: the tutorial plays again from its greeting and its steps take
    // the same clicks as the first time, the label's way to the restock station too.
    pushInput(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_DOWN, 0, 0, 128);
    pushInput(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_UP, 0, 0, 128);
    run(0.2);
    ASSERT_TRUE(shown(d->subMenu));
    clickOn(d->subMenu, "pad.restart");
    run(0.2);
    clickOn(childOfType(stageEntity, "subMenuConfirmRestart"), "pad.ok");
    run(0.3);
    clickOn(d->introPad, "pad.ok");
    run(0.3);
    ASSERT_NE(d->tutorial, nullptr) << "the restarted day teaches again";
    tutorial = d->tutorial->getComponent<COTutorial>();
    ASSERT_EQ(tutorial->stepNumber(), 1);
    clickOn(tutorial->balloon(), "ok");
    run(0.2);
    ASSERT_EQ(tutorial->stepNumber(), 2);
    clickItem(goodsOnFloor(d, wish));
    run(0.2);
    ASSERT_EQ(tutorial->stepNumber(), 3);
    clickOn(d->customerBalloons.at(1));
    run(0.2);
    ASSERT_EQ(tutorial->stepNumber(), 4);
    redBefore = stage->countGoodsOnFloor("apple", "red");
    clickOn(label);
    run(0.2);
    ASSERT_FALSE(d->stations["restock"].empty());
    clickOn(d->stations["restock"].begin()->second);
    run(0.2);
    ASSERT_EQ(tutorial->stepNumber(), 5);
    checkScreen("tutorial-well-done", {"tutorial"});
    clickOn(tutorial->balloon(), "ok");
    run(0.2);
    EXPECT_EQ(d->tutorial, nullptr);

    // The opening banner, then the shop opens.
    run(3.5);
    ASSERT_FALSE(globalPause);
    ASSERT_NE(d->dayTimer.get(), nullptr);
    EXPECT_EQ(d->dayTimer->state, TIMER_RUNNING);
    // The label's restock lands once the shop runs.
    for (int i = 0; i < 20 && stage->countGoodsOnFloor("apple", "red") <= redBefore; ++i) {
        run(0.5);
    }
    EXPECT_GT(stage->countGoodsOnFloor("apple", "red"), redBefore) << "the red apples restocked";

    // One more label restocked once its goods run low. Right clicks stay blocked all through
    // the first day, so it is carried to the restock station; true once one was taken there.
    const auto restockByHand = [&](std::string& name, std::string& color, int& before) {
        KZEntity* station = nullptr;
        for (const auto& level : d->stations["restock"]) {
            station = station ? station : level.second;
        }
        COItemStationWithShowPoint* working =
            station ? station->getComponent<COItemStationWithShowPoint>() : nullptr;
        if (!working) {
            ADD_FAILURE() << "no restock station";
            return true;
        }
        // One label at a time: a serve may have put one there already.
        if (working->isBusy()) {
            return false;
        }
        for (auto& byName : d->labelEntries) {
            for (auto& byColor : byName.second) {
                KZEntity* candidate = byColor.second.label;
                if (!candidate || stage->countRemovedGoods(byName.first, byColor.first) == 0 ||
                    working->showsGoods(byName.first, byColor.first)) {
                    continue;
                }
                name = byName.first;
                color = byColor.first;
                before = stage->countGoodsOnFloor(name, color);
                clickOn(candidate);
                run(0.1);
                EXPECT_EQ(d->carriedItems, std::vector<KZEntity*>{candidate})
                    << "the " << color << " " << name << " label in the hand";
                clickOn(station);
                run(0.2);
                EXPECT_TRUE(d->carriedItems.empty());
                EXPECT_TRUE(working->showsGoods(name, color))
                    << "the " << color << " " << name << " label on the restock station";
                checkScreen("restock", {"Rio_Fruit", "restockTimer"});
                // The label's card lies on the station's slot now.
                const KZ2DVec card = centreOf(candidate);
                expectNear(static_cast<int>(card.x), static_cast<int>(card.y), Rgb{253, 247, 230},
                           12, "the label's card on the station");
                return true;
            }
        }
        return false;
    };
    // Customers served from the shelves until the goal is reached by four of them at least.
    int served = 0;
    bool restocked = false;
    int onFloorBefore = 0;
    std::string restockName, restockColor;
    bool shotServing = false;
    for (int tries = 0; tries < 400 && !d->departmentClosed; ++tries) {
        KZEntity* balloon = servableCustomer(d);
        if (!balloon) {
            run(0.5);
        } else {
            if (!shotServing) {
                checkScreen("serving", {"Rio_Fruit"});
                // The waiting customer's balloon: its paper and its red hearts of patience.
                CO2DNode* node = balloon->getComponent<CO2DNode>();
                const KZ2DVec corner = node->localToScreen(KZ2DVec(0.0f, 0.0f));
                int hearts = 0, paper = 0;
                for (int y = std::max(0, static_cast<int>(corner.y));
                     y < std::min(kLayoutHeight, static_cast<int>(corner.y + node->getHeight()));
                     ++y) {
                    for (int x = std::max(0, static_cast<int>(corner.x));
                         x < std::min(kLayoutWidth, static_cast<int>(corner.x + node->getWidth()));
                         ++x) {
                        const Rgb c = at(x, y);
                        hearts +=
                            std::abs(c.r - 230) + std::abs(c.g - 57) + std::abs(c.b - 70) < 30;
                        paper += c.r > 240 && c.g > 240 && c.b > 230;
                    }
                }
                EXPECT_GT(hearts, 100) << "the balloon's hearts";
                EXPECT_GT(paper, 2000) << "the balloon's paper";
                shotServing = true;
            }
            if (serve(d, balloon, Pace{})) {
                ++served;
            }
            run(0.5);
        }
        if (!restocked && served >= 1) {
            restocked = restockByHand(restockName, restockColor, onFloorBefore);
            // Waited for at once: the serving that follows may take labels off the station.
            for (int i = 0; restocked && i < 40 &&
                            stage->countGoodsOnFloor(restockName, restockColor) <= onFloorBefore;
                 ++i) {
                run(0.5);
            }
        }
        if (served >= 4 && d->takings >= d->goal) {
            break;
        }
    }
    EXPECT_GE(served, 4) << "customers served from the shelves";
    EXPECT_GE(d->takings, d->goal) << "the day's goal";
    ASSERT_TRUE(restocked) << "no label ran low";
    ASSERT_FALSE(HasFatalFailure());
    // The restock lands within the station's working time.
    for (int i = 0; i < 40 && stage->countGoodsOnFloor(restockName, restockColor) <= onFloorBefore;
         ++i) {
        run(0.5);
    }
    EXPECT_GT(stage->countGoodsOnFloor(restockName, restockColor), onFloorBefore)
        << "the " << restockColor << " " << restockName << " back on the shelf";

    // Read before the day can end: a passed day's stars are saved as its summary shows.
    const int starsBefore = MRK3Save::getUpgradeStar();
    // Closing time: the rest of the day runs, in big steps while nothing needs input and small
    // ones near the end, so the closing is caught at its frame and its banner drawn at rest. The
    // close-shop button then ends the day unless the last customers have left by themselves.
    for (int i = 0; i < 1000 && !d->departmentClosed; ++i) {
        const bool nearEnd = d->dayTimer->interval - d->dayTimer->elapsed < 1.0f;
        frame(nearEnd ? 1.0 / 60.0 : 0.5);
    }
    ASSERT_TRUE(d->departmentClosed) << "the clock ran out";
    run(2.0);
    if (!d->summary) {
        KZEntity* closeShop = findKeyed(stageEntity, "closeShop");
        ASSERT_TRUE(shown(closeShop));
        checkScreen("closing", {"Rio_Fruit", "closedDepartmentAnnouncement"});
        expectNear(640, 330, Rgb{206, 90, 65}, 25, "the closed shop's banner");
        const KZ2DVec button = centreOf(closeShop);
        expectNear(static_cast<int>(button.x), static_cast<int>(button.y), Rgb{238, 137, 89}, 30,
                   "the close-shop button");
        clickOn(closeShop);
    }
    // A running combo drains before the day is rated.
    for (int i = 0; i < 600 && !screenOfType("summaryScreenNoItem"); ++i) {
        frame(1.0 / 60.0);
    }

    // The summary of a passed day, its tutorial pads clicked through.
    KZEntity* summary = screenOfType("summaryScreenNoItem");
    ASSERT_NE(summary, nullptr) << "a passed first day's summary";
    // Held, to look at it once Next has taken it away.
    const KZEntityPtr holdSummary = summary->selfRef();
    COSummary* summaryComponent = summary->getComponent<COSummary>();
    KZEntity* summaryTutorial = summaryComponent->getTutorial();
    ASSERT_NE(summaryTutorial, nullptr);
    EXPECT_EQ(summaryTutorial->entityTypeName(), "summaryTutorial1");
    run(2.2);
    EXPECT_EQ(g_playStageEntity, nullptr) << "the day's stage left with the pad";
    checkScreen("summary-tutorial", {"summaryScreenNoItem", "summaryTutorial1"});
    clickOn(summaryTutorial, "pad1.ok");
    run(1.1);
    clickOn(summaryTutorial, "pad2.ok");
    run(0.7);
    EXPECT_EQ(summaryComponent->getTutorial(), nullptr);
    KZEntity* next = summary->getByKey("pad.nextButton");
    ASSERT_TRUE(shown(next));
    checkScreen("summary", {"summaryScreenNoItem"});
    expectNear(640, 250, Rgb{250, 240, 218}, 15, "the summary pad");
    // The stars won: their icon and a number beside it.
    const int reward = summaryComponent->getStarReward();
    EXPECT_GT(reward, 0);
    {
        KZEntity* star = summary->getByKey("pad.starImg");
        ASSERT_NE(star, nullptr);
        const KZ2DVec c = centreOf(star);
        expectNear(static_cast<int>(c.x), static_cast<int>(c.y), Rgb{247, 197, 49}, 25, "the star");
        KZEntity* value = summary->getByKey("pad.starValue");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->getComponent<CO2DPLText>()->getText(), "+ " + std::to_string(reward));
    }
    // The won day is the player's while its summary shows: a game closed here keeps it.
    EXPECT_EQ(MRK3Save::getNumPlay(), 2);
    EXPECT_EQ(MRK3Save::getUpgradeStar(), starsBefore + reward);

    // Next: the first day's summary opens the map (a minigame comes after later days).
    clickOn(next);
    run(0.5);
    EXPECT_EQ(summary->getParent(), nullptr);
    EXPECT_EQ(summaryComponent->getMinigame(), nullptr);
    KZEntity* mapEntity = screenOfType("Rio_Map");
    ASSERT_NE(mapEntity, nullptr);
    EXPECT_EQ(MRK3Save::getNumPlay(), 2);
    EXPECT_EQ(MRK3Save::getNumPlayOf("Rio_Fruit"), 1);
    EXPECT_EQ(MRK3Save::getUpgradeStar(), starsBefore + reward);
    COMapPrivate* map = mapEntity->getComponent<COMap>()->getPrivate();
    ASSERT_NE(map->tutorialEntity, nullptr);
    run(0.2);
    checkScreen("map-tutorial", {"Rio_Map", "tutorial"});
    expectNear(640, 560, Rgb{250, 244, 222}, 20, "the tutorial's balloon");
    for (int i = 0; i < 6 && map->tutorialEntity; ++i) {
        click(640, 720);
        run(0.2);
    }
    EXPECT_EQ(map->tutorialEntity, nullptr);
    EXPECT_TRUE(MRK3Save::isMapTutorialDone(1));
    EXPECT_TRUE(MRK3Save::isMapTutorialDone(8));
    ASSERT_EQ(mapEntity->getParent(), root()) << "the tutorials' clicks stayed with them";
    EXPECT_FALSE(shown(map->bonusTaskButton)) << "the airship waits for later days";
    checkScreen("map", {"Rio_Map"});
    expectNear(180, 50, Rgb{255, 209, 102}, 20, "the star of the map's star counter");
    // The fruit lot built, the fashion lot not; points under a drifting cloud are skipped.
    KZEntity* clouds = mapEntity->getByKey("clouds");
    const auto clear = [&](int x, int y) {
        for (int i = 0; clouds && i < clouds->getNumChildren(); ++i) {
            CO2DNode* node = clouds->getChildAt(i)->getComponent<CO2DNode>();
            const KZ2DVec from = node ? node->localToScreen(KZ2DVec(0.0f, 0.0f)) : KZ2DVec();
            if (node && x >= from.x && x < from.x + node->getWidth() && y >= from.y &&
                y < from.y + node->getHeight()) {
                return false;
            }
        }
        return true;
    };
    const struct {
        int x, y;
        Rgb colour;
        const char* what;
    } lots[] = {{220, 450, {244, 162, 97}, "the fruit lot, built"},
                {300, 450, {244, 162, 97}, "the fruit lot, built"},
                {380, 450, {244, 162, 97}, "the fruit lot, built"},
                {780, 450, {173, 181, 189}, "the fashion lot, not built"},
                {860, 450, {173, 181, 189}, "the fashion lot, not built"},
                {940, 450, {173, 181, 189}, "the fashion lot, not built"}};
    int checked = 0;
    for (const auto& lot : lots) {
        if (clear(lot.x, lot.y)) {
            expectNear(lot.x, lot.y, lot.colour, 14, lot.what);
            ++checked;
        }
    }
    EXPECT_GE(checked, 2) << "the clouds hide the lots";
}

namespace {

// The chapter alone, from nothing: its development entry.
TEST_F(WholeGameTest, DISABLED_FirstDayAlone) {
    firstDay();
}

} // namespace
