// The fifth chapter, from the second mall's map after its minigames to the end of the game: days
// at the second mall until the decor department is bought, both floors have their goal and the
// stars reach the price of the finale. The next-mall button then tells of the end, its
// confirmation opens it, the last quest's mark flies in, the end's cinematic and the credits
// follow, and the finished world opens by itself with its tip and fireworks. The player goes on
// to a day at the second mall and back to its map.
#include "WholeGameSupport.h"

#include "base/MRK3Save.h"
#include "files/PLProfileSystem.h"
#include "files/PLStringTable.h"
#include "frontend/COCinematic.h"
#include "map/COMap.h"
#include "map/COMapPrivate.h"
#include "map/WorldMap.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "ui/CO2DButton.h"
#include "ui/CO2DPLText.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

const char* const kSecondMall[] = {"China_Souvenir", "China_Decor"};

bool usableNow(KZEntity* entity) {
    auto* button = entity ? entity->getComponent<CO2DButton>() : nullptr;
    return button && button->enabled && button->state != CO2DButton::STATE_DISABLED;
}

std::string shownText(KZEntity* entity) {
    auto* text = entity ? entity->getComponent<CO2DPLText>() : nullptr;
    return text ? text->getText() : "<none>";
}

// A department of the second mall to play now: bought, not restocking; one without its goal
// first.
std::string secondMallDay() {
    std::string any;
    for (const char* department : kSecondMall) {
        if (!MRK3Save::isDepartmentOpen(department) || MRK3Save::getLastStage() == department) {
            continue;
        }
        if (MRK3Save::getRank(department) < 1) {
            return department;
        }
        if (any.empty()) {
            any = department;
        }
    }
    return any;
}

bool secondMallGoalsReached() {
    return std::all_of(std::begin(kSecondMall), std::end(kSecondMall), [](const char* department) {
        return MRK3Save::isDepartmentOpen(department) && MRK3Save::getRank(department) >= 1;
    });
}

// Every child of a container hidden or shown again.
void showChildren(KZEntity* container, bool shown) {
    for (int i = 0; container && i < container->getNumChildren(); ++i) {
        if (auto* renderable = container->getChildAt(i)->getComponent<CO2DRenderable>()) {
            renderable->setVisible(shown);
        }
    }
}

} // namespace

void WholeGameTest::endOfTheGame() {
    gRandomGenerator.seed(6606);
    KZEntity* stage = settleOnMap();
    ASSERT_NE(stage, nullptr);
    ASSERT_EQ(stage->entityTypeName(), "China_Map");
    COMapPrivate* m = mapState(stage);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->lastMall, 2) << "the second mall is the last this build carries";

    // Souvenir days until the stars buy the decor department, then the purchase.
    const bool decorWasOpen = MRK3Save::isDepartmentOpen("China_Decor");
    int decorDays = 0;
    buyDepartment("China_Decor", [this]() { return secondMallDay(); }, "", decorDays);
    ASSERT_FALSE(HasFatalFailure());
    if (!decorWasOpen) {
        stage = settleOnMap();
        ASSERT_NE(stage, nullptr);
    }

    // Days until both floors have their goal and the stars reach the finale's price.
    for (int day = 0; day < 12; ++day) {
        m = mapState(mapStage());
        ASSERT_NE(m, nullptr);
        if (secondMallGoalsReached() && m->mallCost > 0 &&
            MRK3Save::getUpgradeStar() >= m->mallCost) {
            break;
        }
        playDayFromMap(secondMallDay());
        ASSERT_FALSE(HasFatalFailure());
    }
    ASSERT_TRUE(secondMallGoalsReached());
    stage = settleOnMap();
    ASSERT_NE(stage, nullptr);
    m = mapState(stage);
    ASSERT_TRUE(m->allDepartmentsBought);
    ASSERT_TRUE(m->allQuestsDone);
    ASSERT_GE(MRK3Save::getUpgradeStar(), m->mallCost);

    // The next step is the end: the button, its last quest and the pad under the pointer say so.
    PLStringTable* strings = PLStringTable::instance();
    ASSERT_TRUE(usableNow(m->buyMallButton));
    EXPECT_EQ(shownText(m->buyMallButton->getByKey("pad")->getChildAt(0)),
              strings->getString("map.nextMall.end"));
    const std::string quest = shownText(m->questListPad->getByKey("pad3.text2"));
    EXPECT_NE(quest.find("grand finale"), std::string::npos) << quest;
    const KZ2DVec buy = centreOf(m->buyMallButton);
    pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, int(buy.x), int(buy.y), 0);
    frame(1.0 / 60.0);
    KZEntity* info = stage->getByKey("infoNextMall");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(shownText(info->getByKey("title")), strings->getString("mall.end"));
    const std::string description = shownText(info->getByKey("image.description"));
    EXPECT_EQ(description, strings->getString("mall.description.end"));
    checkScreen("finale-info", {"China_Map", "mapPadNextMall2"});
    // The end's own picture: fireworks over a purple night, not a mall to come.
    const KZ2DVec image = centreOf(info->getByKey("image"));
    const Rgb night = at(int(image.x), int(image.y));
    EXPECT_GT(night.b, night.g + 50) << "the finale's night";
    EXPECT_LT(night.r, 100) << "the finale's night";

    clickOn(m->buyMallButton);
    run(0.2);
    KZEntity* confirm = childOfType(stage, "mapConfirmEndGamePad");
    ASSERT_NE(confirm, nullptr);
    checkScreen("finale-confirm", {"China_Map", "mapConfirmEndGamePad"});
    const Rgb paper = at(640, 330);
    EXPECT_GT(std::min({paper.r, paper.g, paper.b}), 200) << "the confirmation's paper";
    clickOn(confirm, "pad.ok");
    run(0.1);
    EXPECT_EQ(MRK3Save::getReachedMall(), 3);
    EXPECT_EQ(MRK3Save::getMall(), 2) << "the last mall stays current";
    EXPECT_TRUE(gameFinished());

    // The last quest's mark, then the end's cinematic, skipped, and the credits.
    COCinematic* film = nullptr;
    for (int i = 0; i < 40 && !film; ++i) {
        run(0.25);
        if (KZEntity* screen = screenWith("COCinematic")) {
            film = screen->getComponent<COCinematic>();
        }
    }
    ASSERT_NE(film, nullptr);
    EXPECT_EQ(screenOfType("China_Map"), nullptr) << "the map goes with the cinematic";
    // Owed in the save until each has been shown.
    EXPECT_TRUE(MRK3Save::isEndGameCinematicDue());
    EXPECT_TRUE(MRK3Save::isEndGameCreditDue());
    EXPECT_NE(film->entityByName("c6Mall"), nullptr) << "the end's own cinematic";
    run(1.0);
    checkScreen("cinematic-end", {});
    // The dusk sky over the mall's orange front.
    const Rgb dusk = at(20, 20);
    EXPECT_GT(dusk.b, dusk.r + 20) << "the dusk sky";
    const Rgb front = at(450, 540);
    EXPECT_GT(front.r, front.b + 60) << "the mall's front";
    clickOn(film->skipButton());
    KZEntity* credits = waitForScreen("creditsPad", 2.0);
    ASSERT_NE(credits, nullptr);
    run(1.0);
    checkScreen("credits", {"creditsPad"});
    EXPECT_FALSE(MRK3Save::isEndGameCinematicDue());
    EXPECT_TRUE(MRK3Save::isEndGameCreditDue());
    clickOn(credits, "ok");
    EXPECT_FALSE(MRK3Save::isEndGameCreditDue());

    // The finished world, opened by itself: the tip fades in and the fireworks start.
    KZEntity* china = waitForScreen("China_Map", 2.0);
    ASSERT_NE(china, nullptr);
    EXPECT_EQ(screenOfType("creditsPad"), nullptr);
    run(2.3);
    m = mapState(china);
    ASSERT_NE(m, nullptr);
    KZEntity* view = m->zoomOutView;
    ASSERT_NE(view, nullptr);
    KZEntity* tip = screenOfType("tipEndGame");
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(m->fireworksOn);
    EXPECT_FALSE(m->fireworks.empty()) << "a firework a second";
    checkScreen("end-of-the-game", {"China_Map", "mapZoomOut", "tipEndGame"});
    // Read without the clouds and sparks that drift over it: the tip's card, the gold frame of
    // the finished world, the game's two malls green and open sea where no mall is, all dimmed.
    showChildren(view->getByKey("clouds"), false);
    showChildren(view->getByKey("fireworkContainer"), false);
    drawTree(1);
    showChildren(view->getByKey("clouds"), true);
    showChildren(view->getByKey("fireworkContainer"), true);
    const Rgb card = at(400, 440);
    EXPECT_GT(std::min({card.r, card.g, card.b}), 200) << "the tip's card";
    expectNear(8, 384, Rgb{122, 108, 68}, 30, "the gold frame, dimmed");
    const Rgb second = at(425, 206);
    EXPECT_GT(second.g, second.r + 20) << "the second mall, green";
    // Where the third and fourth malls' islands would lie, beside the tip.
    for (const auto& [x, y] : {std::pair<int, int>{990, 174}, {965, 530}}) {
        const Rgb sea = at(x, y);
        EXPECT_GT(sea.b, sea.r + 40) << "open sea at " << x << "," << y;
    }

    clickOn(tip, "pad.ok");
    run(0.6);
    EXPECT_EQ(screenOfType("tipEndGame"), nullptr);
    EXPECT_TRUE(MRK3Save::isEndGameAnimShown());
    // The second mall, where the player is, offers no flight there; the first offers its visit.
    for (int mall : {2, 1}) {
        KZEntity* group = view->getByKey(std::to_string(mall));
        const KZ2DVec point = centreOf(group);
        pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, int(point.x), int(point.y), 0);
        frame(1.0 / 60.0);
        EXPECT_EQ(shownNow(group->getByKey("play")), mall == 1) << "mall " << mall;
    }
    EXPECT_EQ(m->worldViewState.size(), 1u) << "only the first mall to fly to";
    clickOn(view, "back");
    run(0.3);

    // The finished mall: nothing left to open, its quests done; its days go on.
    EXPECT_FALSE(shownNow(m->buyMallButton));
    ASSERT_NE(m->questListPad, nullptr);
    EXPECT_EQ(m->questListPad->entityTypeName(), "mapCompletedQuestList");
    checkScreen("finished-mall", {"China_Map", "mapCompletedQuestList"});
    // The finished list's green paper where the steps stood.
    const Rgb done = at(620, 580);
    EXPECT_GT(std::min({done.r, done.g, done.b}), 170) << "the finished list's paper";
    EXPECT_GT(done.g, done.b + 10) << "the finished list's paper";
    playDayFromMap(secondMallDay());
    ASSERT_FALSE(HasFatalFailure());
    stage = settleOnMap();
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->entityTypeName(), "China_Map");
    EXPECT_EQ(MRK3Save::getReachedMall(), 3);
    EXPECT_EQ(screenOfType("tipEndGame"), nullptr) << "the tip came once";
    EXPECT_FALSE(shownNow(mapState(stage)->zoomOutView)) << "the world opens by itself once";
}

void WholeGameTest::startAfterSecondMall() {
    // The second mall's minigames: two won from the airship for hints, souvenir days played
    // until a summary opened one, the souvenir floor's goal reached.
    startAfterFirstMall();
    ASSERT_FALSE(HasFatalFailure());
    MRK3Save::setNumPlay(5);
    MRK3Save::setNumPlayOf("China_Souvenir", 3);
    MRK3Save::setRank("China_Souvenir", 1);
    MRK3Save::setScore("China_Souvenir", 720);
    MRK3Save::setLastStage("China_Souvenir");
    MRK3Save::setUpgradeStar(9);
    MRK3Save::setHint(6);
    PLProfileSystem::instance()->save();
    // Back through the menu, so the map reads them.
    clickOn(mapState(mapStage())->mainMenuButton);
    KZEntity* menu = waitForScreen("mainMenu", 2.0);
    ASSERT_NE(menu, nullptr);
    run(0.5);
    clickOn(menu, "play");
    ASSERT_NE(waitForScreen("China_Map", 2.0), nullptr);
    run(0.5);
}

namespace {

TEST_F(WholeGameTest, DISABLED_EndOfTheGameAlone) {
    startAfterSecondMall();
    ASSERT_FALSE(HasFatalFailure());
    endOfTheGame();
}

} // namespace
