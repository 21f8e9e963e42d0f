// The pause pad and the pads it opens, driven by clicks, Escape and the window's focus: options,
// and the confirmations before restarting, leaving for the map or for the main menu.
#include "DayTestSupport.h"

#include "base/FrontEnd.h"

using play::DayTest;

class PadsTest : public DayTest {
protected:
    void SetUp() override {
        DayTest::SetUp();
        // The first mall's map as one plain screen.
        writeType("Rio_Map", "{\"CO2DNode\": {}}");
        stage = makeStage();
        d = buildDay();
        clickButton(d->introPad, "pad.ok");
        steps(200); // the opening banner
        ASSERT_TRUE(d->dayStarted);
        ASSERT_EQ(d->pauseCount, 0);
    }
    COPlayStagePrivate* d = nullptr;
};

TEST_F(PadsTest, EscapeAndTheFocusOpenThePausePad) {
    pressKey(128);
    EXPECT_TRUE(isVisible(d->subMenu));
    EXPECT_EQ(d->pauseCount, 1);
    EXPECT_EQ(d->animationPauseCount, 1);
    pressKey(128);
    EXPECT_FALSE(isVisible(d->subMenu));
    EXPECT_FALSE(globalPause);

    PLWindow* window = openWindow(true);
    // The build connected the stage to the window's focus; this window is the test's own, so
    // connect it to the one made here.
    stage->connectFocusHandlers();
    window->eventDeactivated.raise();
    EXPECT_TRUE(isVisible(d->subMenu));
    window->eventActivated.raise();
    EXPECT_TRUE(isVisible(d->subMenu)) << "the pad waits for the player";
    EXPECT_TRUE(globalPause);
    clickButton(d->subMenu, "pad.resume");
    EXPECT_FALSE(isVisible(d->subMenu));
    EXPECT_EQ(d->pauseCount, 0);
    EXPECT_FALSE(globalPause);
}

TEST_F(PadsTest, TheOptionPadClosesWithItsOwnOkAndEscapeWaitsForIt) {
    captureLog();
    pressKey(128);
    clickButton(d->subMenu, "pad.option");
    KZEntity* options = childOfType("optionPad");
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(d->optionPadShown);
    EXPECT_FALSE(isVisible(options->getByKey("pad.credit")));
    EXPECT_GT(options->zOrder(), d->subMenu->zOrder());
    pressKey(128);
    EXPECT_TRUE(isVisible(d->subMenu)) << "Escape does nothing under the option pad";
    clickButton(options, "pad.help");
    EXPECT_EQ(countChildrenOfType(root, "helpPad"), 1);
    // OK: the option pad removes itself, the stage only notes that it is gone.
    clickButton(options, "pad.ok");
    EXPECT_EQ(childOfType("optionPad"), nullptr);
    EXPECT_FALSE(d->optionPadShown);
    steps(2);
    EXPECT_EQ(d->pauseCount, 1);
    pressKey(128);
    EXPECT_FALSE(isVisible(d->subMenu)) << "a second Escape closes the pause pad";
    EXPECT_EQ(unexpectedErrors(capturedLog()), "");
}

// Cancel and Escape both answer No.
TEST_F(PadsTest, CancellingAConfirmationLeavesThePausePadOpen) {
    pressKey(128);
    for (const bool escape : {false, true}) {
        for (const char* button : {"pad.restart", "pad.map", "pad.mainmenu"}) {
            SCOPED_TRACE(std::string(button) + (escape ? " Escape" : " cancel"));
            clickButton(d->subMenu, button);
            EXPECT_TRUE(d->optionPadShown);
            KZEntity* pad = stageEntity->getChildAt(stageEntity->getNumChildren() - 1);
            if (escape) {
                pressKey(128);
            } else {
                clickButton(pad, "pad.cancel");
            }
            EXPECT_EQ(pad->getParent(), nullptr);
            EXPECT_FALSE(d->optionPadShown);
            EXPECT_TRUE(isVisible(d->subMenu));
            EXPECT_EQ(d->pauseCount, 1);
            EXPECT_TRUE(globalPause);
        }
    }
}

TEST_F(PadsTest, RestartingFromThePadResumesAndRestarts) {
    pressKey(128);
    clickButton(d->subMenu, "pad.restart");
    KZEntity* pad = childOfType("subMenuConfirmRestart");
    ASSERT_NE(pad, nullptr);
    captureLog();
    clickButton(pad, "pad.ok");
    EXPECT_EQ(unexpectedErrors(capturedLog()), "");
    EXPECT_EQ(childOfType("subMenuConfirmRestart"), nullptr);
    EXPECT_FALSE(isVisible(d->subMenu));
    EXPECT_FALSE(d->optionPadShown);
    // The pause pad's pause is lifted; the restart's own holds the day behind its intro pad.
    EXPECT_EQ(d->pauseCount, 1);
    EXPECT_EQ(d->animationPauseCount, 0);
    EXPECT_TRUE(isVisible(d->introPad));
    EXPECT_FALSE(d->dayStarted);
    clickButton(d->introPad, "pad.ok");
    steps(200);
    EXPECT_EQ(d->pauseCount, 0);
    EXPECT_FALSE(globalPause);
}

TEST_F(PadsTest, LeavingForTheMainMenuEndsTheDayAndDropsTodaysUnlock) {
    d->unlockedStation = "giftStation";
    MRK3Save::setMallFlag("giftStation", true);
    // The day's opening bonus taken: leaving takes it back.
    d->hintsAtStart = 3;
    MRK3Save::restoreHint(5);
    pressKey(128);
    clickButton(d->subMenu, "pad.mainmenu");
    clickButton(childOfType("subMenuConfirmMainMenu"), "pad.ok");
    EXPECT_EQ(stageEntity->getParent(), nullptr);
    EXPECT_EQ(countChildrenOfType(root, "mainMenu"), 1);
    EXPECT_FALSE(MRK3Save::getMallFlag("giftStation"));
    EXPECT_EQ(MRK3Save::getHint(), 3) << "the day's start count";
    steps(1);
    EXPECT_EQ(g_playStageEntity, nullptr);
    EXPECT_FALSE(globalPause);
}

TEST_F(PadsTest, LeavingForTheMapGivesBackTheHintsOfTheDaysStart) {
    const int atStart = d->hintsAtStart;
    MRK3Save::setHint(atStart - 1);
    pressKey(128);
    // No map for the mall in the world table: the day stays under its pause pad.
    writeAsset("floor/world.xml", play::table({{"mall", "world"}}));
    captureLog();
    clickButton(d->subMenu, "pad.map");
    clickButton(childOfType("subMenuConfirmMap"), "pad.ok");
    EXPECT_NE(capturedLog().find("no world map for mall"), std::string::npos);
    EXPECT_EQ(stageEntity->getParent(), root);
    EXPECT_EQ(childOfType("subMenuConfirmMap"), nullptr);
    EXPECT_TRUE(isVisible(d->subMenu));

    writeAsset("floor/world.xml", play::table({{"mall", "world"}, {"1", "Rio"}}));
    MRK3Save::setHint(atStart - 1);
    clickButton(d->subMenu, "pad.map");
    clickButton(childOfType("subMenuConfirmMap"), "pad.ok");
    EXPECT_EQ(countChildrenOfType(root, "Rio_Map"), 1);
    EXPECT_EQ(MRK3Save::getHint(), atStart);
    EXPECT_EQ(stageEntity->getParent(), nullptr);
}

// Leaving from the pause pad for the main menu or the map: the day's unlock is dropped, the
// hints given back and the pad hidden only once the screen opened; when it cannot
// open, the confirmation closes and the day stays under its pause pad as it was.
struct LeaveCase {
    const char* button;
    const char* confirm;
    const char* screen;
    bool opens;
};

void PrintTo(const LeaveCase& c, std::ostream* os) {
    *os << c.screen << (c.opens ? " opens" : " refused");
}

class PadLeaveTest : public PadsTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(PadLeaveTest, TheDaysUnlockGoesOnlyWhenTheScreenOpens) {
    const LeaveCase& c = GetParam();
    const bool toMenu = std::string(c.screen) == "mainMenu";
    d->unlockedStation = "giftStation";
    MRK3Save::setMallFlag("giftStation", true);
    // Two of the day's four hints used.
    d->hintsAtStart = 4;
    MRK3Save::setHint(2);
    if (!c.opens && toMenu) {
        // A menu without its buttons is refused.
        writeType("mainMenu", "{\"CO2DNode\": {}, \"COMainMenu\": {}}");
    }
    writeAsset("floor/world.xml", !c.opens && !toMenu
                                      ? play::table({{"mall", "world"}})
                                      : play::table({{"mall", "world"}, {"1", "Rio"}}));
    pressKey(128);
    ASSERT_TRUE(isVisible(d->subMenu));
    clickButton(d->subMenu, c.button);
    clickButton(childOfType(c.confirm), "pad.ok");
    EXPECT_EQ(countChildrenOfType(root, c.screen), c.opens ? 1 : 0);
    if (!c.opens) {
        EXPECT_EQ(stageEntity->getParent(), root);
        EXPECT_EQ(childOfType(c.confirm), nullptr) << "the confirmation closes";
        EXPECT_FALSE(d->optionPadShown);
        EXPECT_TRUE(isVisible(d->subMenu)) << "the day stays under its pause pad";
        EXPECT_EQ(d->pauseCount, 1);
        EXPECT_TRUE(globalPause);
        EXPECT_TRUE(MRK3Save::getMallFlag("giftStation")) << "today's unlock is kept";
        EXPECT_EQ(MRK3Save::getHint(), 2);
        pressKey(128);
        EXPECT_FALSE(isVisible(d->subMenu));
        EXPECT_FALSE(globalPause);
        return;
    }
    EXPECT_EQ(stageEntity->getParent(), nullptr);
    EXPECT_FALSE(MRK3Save::getMallFlag("giftStation"));
    EXPECT_EQ(MRK3Save::getHint(), 4) << "both ways give the used hints back";
    steps(1);
    EXPECT_EQ(g_playStageEntity, nullptr);
    EXPECT_FALSE(globalPause);
}

INSTANTIATE_TEST_SUITE_P(
    Leaves, PadLeaveTest,
    ::testing::Values(LeaveCase{"pad.mainmenu", "subMenuConfirmMainMenu", "mainMenu", false},
                      LeaveCase{"pad.map", "subMenuConfirmMap", "Rio_Map", false},
                      LeaveCase{"pad.mainmenu", "subMenuConfirmMainMenu", "mainMenu", true},
                      LeaveCase{"pad.map", "subMenuConfirmMap", "Rio_Map", true}),
    [](const ::testing::TestParamInfo<LeaveCase>& info) {
        return std::string(info.param.opens ? "Opens" : "Refused") +
               (std::string(info.param.screen) == "mainMenu" ? "Menu" : "Map");
    });

TEST_F(PadsTest, AnActionStreakCountsRepeatsOfTheSameAction) {
    const struct {
        const char* action;
        int streak;
    } steps[] = {{"addToStack", 1},
                 {"addToStack", 2},
                 {"addToStack", 3},
                 {"lClick.collectMoney", 1},
                 {"lClick.collectMoney", 2}};
    for (const auto& step : steps) {
        stage->recordAction(step.action);
        EXPECT_EQ(stage->getLastAction(), step.action);
        EXPECT_EQ(d->actionStreak, step.streak) << step.action;
    }
}

// Enter answers a pad's single or Yes/OK button, Escape its No or Resume; the pad on top
// answers, and the pause pad, which has no single answer, lets Enter go by. A pad without an
// answer to the key keeps it: no pause pad opens over the day's intro or a notice.
struct DayPadKeyCase {
    const char* pad;
    int key;
    // "restarted", "mainMenu", "dayStarted", "closed", "paused", "resumed", "kept"
    const char* outcome;
};

void PrintTo(const DayPadKeyCase& c, std::ostream* os) {
    *os << c.pad << (c.key == 115 ? " Enter" : " Escape");
}

class DayPadKeyTest : public PadsTest, public ::testing::WithParamInterface<DayPadKeyCase> {
protected:
    KZEntity* lastChild() { return stageEntity->getChildAt(stageEntity->getNumChildren() - 1); }
};

TEST_P(DayPadKeyTest, TheKeyAnswersThePadOnTop) {
    const DayPadKeyCase& c = GetParam();
    const std::string pad = c.pad;
    const std::string outcome = c.outcome;
    if (pad == "beforePlayIntro") {
        pressKey(128);
        clickButton(d->subMenu, "pad.restart");
        clickButton(childOfType("subMenuConfirmRestart"), "pad.ok");
        ASSERT_TRUE(isVisible(d->introPad));
    } else if (pad == "untimedTutorialCloseShop") {
        MRK3Save::setMode(false);
        MRK3Save::setNumPlay(1);
        stage->showCloseShopButton();
        ASSERT_NE(childOfType(pad), nullptr);
    } else {
        pressKey(128);
        if (pad == "subMenuConfirmRestart") {
            clickButton(d->subMenu, "pad.restart");
        } else if (pad == "subMenuConfirmMainMenu") {
            clickButton(d->subMenu, "pad.mainmenu");
        }
    }
    const int pausesBefore = d->pauseCount;
    pressKey(c.key);
    steps(1);
    if (outcome == "restarted") {
        EXPECT_EQ(childOfType(pad), nullptr);
        EXPECT_FALSE(isVisible(d->subMenu));
        EXPECT_TRUE(isVisible(d->introPad));
        EXPECT_FALSE(d->dayStarted);
    } else if (outcome == "mainMenu") {
        EXPECT_EQ(g_playStageEntity, nullptr) << "the day has gone";
        EXPECT_EQ(countChildrenOfType(root, "mainMenu"), 1);
    } else if (outcome == "dayStarted") {
        EXPECT_FALSE(isVisible(d->introPad));
        EXPECT_TRUE(d->dayStarted);
        EXPECT_FALSE(isVisible(d->subMenu)) << "Enter on the intro pad opens no pause pad";
    } else if (outcome == "closed") {
        EXPECT_EQ(childOfType(pad), nullptr);
        EXPECT_EQ(d->pauseCount, pausesBefore - 1);
        EXPECT_FALSE(isVisible(d->subMenu)) << "Enter on the notice opens no pause pad";
    } else if (outcome == "paused") {
        EXPECT_TRUE(isVisible(d->subMenu));
        EXPECT_EQ(d->pauseCount, pausesBefore);
    } else if (outcome == "resumed") {
        EXPECT_FALSE(isVisible(d->subMenu));
        EXPECT_EQ(d->pauseCount, pausesBefore - 1);
    } else if (outcome == "kept") {
        // Twice: a second press neither opens the pause pad nor takes one away.
        for (int press = 1; press <= 2; ++press) {
            SCOPED_TRACE(press);
            if (press == 2) {
                pressKey(c.key);
                steps(1);
            }
            if (pad == "beforePlayIntro") {
                EXPECT_TRUE(isVisible(d->introPad));
                EXPECT_FALSE(d->dayStarted);
            } else {
                EXPECT_NE(childOfType(pad), nullptr);
            }
            EXPECT_FALSE(isVisible(d->subMenu)) << "no pause pad over the pad";
            EXPECT_EQ(d->pauseCount, pausesBefore);
        }
    } else {
        ADD_FAILURE() << "unknown outcome " << outcome;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pads, DayPadKeyTest,
    ::testing::Values(DayPadKeyCase{"subMenuConfirmRestart", 115, "restarted"},
                      DayPadKeyCase{"subMenuConfirmMainMenu", 115, "mainMenu"},
                      DayPadKeyCase{"untimedTutorialCloseShop", 115, "closed"},
                      DayPadKeyCase{"subMenu", 115, "paused"},
                      DayPadKeyCase{"subMenu", 128, "resumed"},
                      DayPadKeyCase{"beforePlayIntro", 128, "kept"},
                      DayPadKeyCase{"beforePlayIntro", 115, "kept"},
                      DayPadKeyCase{"untimedTutorialCloseShop", 128, "kept"}));
