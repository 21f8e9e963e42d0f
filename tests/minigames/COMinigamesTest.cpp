// The minigame frame driven alone through a small game of three goals: intro pad, counted pause,
// guide, console with clock and marks, the end with its rewards, another attempt and leaving.
#include "MinigameTestSupport.h"

#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/COAnimate.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace minitest;

// A game of three goals that builds its console as soon as it has a stage and counts restarts.
class TestMinigame : public COMinigames {
    KZ_REFLECTED_OBJECT(TestMinigame)

    explicit TestMinigame(KZEntity* owner) : COMinigames(owner) {}
    // The base takes the department first, and the console is built before the goal is set. A test
    // therefore finds the console, and in the timed mode the clock, as soon as the stage is given.
    void setStage(std::string department) override {
        COMinigames::setStage(department);
        buildConsole();
        setGoal(3);
    }
    // Nothing is rebuilt here. Whatever a test finds reset after another attempt, such as
    // progress, marks or clock, was reset by the frame itself.
    void restart() override { ++restarts; }
    int restarts = 0;
};

void TestMinigame::registerClass() {
    declareComponentClass<TestMinigame, COMinigames>("TestMinigame");
}

namespace {

// The tests drive one frame through its public calls, through presses on its pads and through
// window events, sixty steps to the second. They read the outcome from the pause count, the clock,
// the shown texts and the saved profile.
class HostTest : public MinigameTest {
public:
    void SetUp() override {
        // Runs ahead of the base set-up, so that the component class is known before a type that
        // names it is used.
        TestMinigame::classType();
        MinigameTest::SetUp();
    }
    // Opened, past the intro and its first-play guide: playing.
    COMinigames* playing(bool fromSummary, bool timed) {
        COMinigames* host = open("testGame", fromSummary, timed);
        press(host->getIntroPad(), "pad.play");
        // The guide opens by itself on the first play only.
        if (KZEntity* guide = childOfType(host->owner(), "minigameGuide")) {
            press(guide, "pad.play");
        }
        // One step of play passes before the game is handed over, so the clock has already moved
        // by about a sixtieth of a second.
        steps(1);
        EXPECT_EQ(host->getPauseCount(), 0);
        return host;
    }
    // Runs the end announcement's slide out.
    void finishAnnouncement() { steps(3 * 60 + 5); }
    static std::string shown(KZEntity* root, const std::string& path) {
        return shownText(root ? root->getByKey(path) : nullptr);
    }
    static std::string pictureOf(KZEntity* root, const std::string& path) {
        KZEntity* entity = root ? root->getByKey(path) : nullptr;
        CO2DAnim* anim = entity ? entity->getComponent<CO2DAnim>() : nullptr;
        return anim ? anim->getResourceName() : "<none>";
    }
};

TEST_F(HostTest, TheIntroPadOffersTheRewardOfItsOpener) {
    const struct {
        bool fromSummary;
        const char* reward;
        const char* pad;
        const char* icon;
        const char* skip;
    } cases[] = {{true, "Win 3 stars", "miniGamesSummaryPadStar", "minigamesIconRewardStar_Rio",
                  ""},
                 {false, "Win 2 hints", "miniGamesSummaryPadBox", "minigamesIconRewardBox", "Map"}};
    // A box of level 1 has room for the two hints that the second case offers. The first case is
    // paid in stars and does not depend on it.
    MRK3Save::setStationUpgrade("magicalBox", "Slot", 1);
    for (const auto& c : cases) {
        COMinigames* host = open("testGame", c.fromSummary, true);
        KZEntity* pad = host->getIntroPad();
        ASSERT_TRUE(pad);
        EXPECT_EQ(pad->getParent(), root) << "drawn above the minigame";
        EXPECT_EQ(shown(pad, "pad.header"), "Test game");
        EXPECT_EQ(shown(pad, "pad.reward"), c.reward);
        EXPECT_EQ(pictureOf(pad, "pad.pad"), c.pad);
        EXPECT_EQ(pictureOf(pad, "pad.reward1"), c.icon);
        EXPECT_EQ(pictureOf(pad, "pad.reward2"), c.icon);
        EXPECT_EQ(pictureOf(pad, "pad.icon"), "minigamesIconIntro_testGame");
        EXPECT_EQ(pictureOf(pad, "bg"), "bgPic");
        EXPECT_EQ(pad->getByKey("pad.skip")->getComponent<CO2DButton>()->getText(), c.skip);
        // Built and paused under the pad: overlay up, clock held at 0.
        EXPECT_EQ(host->getPauseCount(), 1);
        EXPECT_TRUE(host->getOverlay());
        ASSERT_TRUE(clockOf(host));
        EXPECT_EQ(clockOf(host)->state, TIMER_PAUSED);
        steps(30);
        // An exact comparison is right here: half a second of steps under the pad must not move
        // the clock at all.
        EXPECT_EQ(clockOf(host)->elapsed, 0.0f);
        EXPECT_TRUE(MRK3Save::isMinigameUnlocked("testGame"));
        EXPECT_EQ(shown(host->getConsole(), "bestTime"), "-:--");
        // The pad hangs on the root and not under the minigame, so removing the minigame does not
        // take it along as a child would go. The check after the step shows that the frame takes
        // its pad away itself.
        root->removeChild(host->owner());
        steps(1);
        EXPECT_EQ(childOfType(root, "minigameConfirm"), nullptr) << "goes with the minigame";
    }
}

// Reward texts come from data: a format that asks for more or other than the one count is
// shown as it stands, never fed the wrong arguments.
TEST_F(HostTest, RewardTextsGoThroughTheCheckedFormatter) {
    writeStrings({{"minigame.intro.hint", "Win %s hints %n"},
                  {"minigame.completed.getHint", "Got %d of %d"},
                  {"minigame.completed.currentHint", "%d/%d"}});
    // Drops the string table already loaded, so that the texts just written are the ones read.
    PLStringTable::destroy();
    MRK3Save::setStationUpgrade("magicalBox", "Slot", 1);
    LogCapture log;
    COMinigames* host = open("testGame", false, false);
    EXPECT_EQ(shown(host->getIntroPad(), "pad.reward"), "Win %s hints %n");
    press(host->getIntroPad(), "pad.play");
    press(childOfType(host->owner(), "minigameGuide"), "pad.play");
    // Three goals at once win the game. The 61 steps then pass the second between the last goal
    // and the announcement.
    host->addProgress(3);
    steps(61);
    finishAnnouncement();
    KZEntity* pad = childOfType(host->owner(), "minigameSummary2");
    ASSERT_TRUE(pad);
    EXPECT_EQ(shown(pad, "pad.text"), "Got %d of %d");
    // This format asks for two numbers and is given two, the hints held and the limit, so it is
    // filled in as usual. Only the texts whose placeholders do not fit stay as written.
    EXPECT_EQ(shown(pad, "pad.textHint"), "2/10");
    EXPECT_GE(log.count("[error]"), 2) << log.text();
}

// Focus loss and gain, the first-play guide, the console's guide and the exit confirmation each
// hold one pause; the clock stands while any is held and runs on from where it stood.
TEST_F(HostTest, PausesNestAndTheClockRunsOnFromWhereItStood) {
    COMinigames* host = open("testGame", false, true);
    PLWindow* window = PLWindow::instance();
    const struct {
        const char* step;
        int pauses;
    } underIntro[] = {{"lose", 2}, {"lose", 2}, {"gain", 1}, {"gain", 1}};
    // The intro already holds one pause. The first loss raises the count to 2 and the second adds
    // nothing; the first gain brings it back to 1 and the second takes nothing. The focus thus
    // holds one pause at most, however often its events come.
    for (const auto& s : underIntro) {
        (std::string(s.step) == "lose" ? window->eventDeactivated : window->eventActivated).raise();
        EXPECT_EQ(host->getPauseCount(), s.pauses) << s.step;
        EXPECT_TRUE(host->getOverlay());
        EXPECT_EQ(clockOf(host)->state, TIMER_PAUSED);
    }
    press(host->getIntroPad(), "pad.play");
    EXPECT_EQ(host->getIntroPad(), nullptr);
    // The first play opens the guide, which holds the game again, and is saved as played.
    KZEntity* guide = childOfType(host->owner(), "minigameGuide");
    ASSERT_TRUE(guide);
    // The count is 1 again because the intro's pause was given back and the guide took its own.
    EXPECT_EQ(host->getPauseCount(), 1);
    EXPECT_EQ(shown(guide, "pad.text"), "Rules.");
    EXPECT_TRUE(MRK3Save::isMinigamePlayed("testGame"));
    press(guide, "pad.play");
    steps(1);
    EXPECT_EQ(host->getPauseCount(), 0);
    EXPECT_EQ(host->getOverlay(), nullptr);
    steps(60);
    const float stood = clockOf(host)->elapsed;
    EXPECT_NEAR(stood, 1.0f, 0.05f);

    // The console's guide, then the exit confirmation cancelled, then a focus loss during play.
    const char* holders[] = {"guide", "map", "focus"};
    for (const char* holder : holders) {
        // Each round notes the time before the hold, lets a second of steps pass under it and then
        // releases it. One step later the clock must read the noted time plus 1/60. A clock that
        // had secretly run on would be a whole second ahead.
        const float before = clockOf(host)->elapsed;
        if (std::string(holder) == "focus") {
            window->eventDeactivated.raise();
        } else {
            press(host->getConsole(), holder);
        }
        EXPECT_EQ(host->getPauseCount(), 1) << holder;
        steps(60);
        // Compared exactly, since a held clock may not creep even by a fraction.
        EXPECT_EQ(clockOf(host)->elapsed, before) << holder;
        if (std::string(holder) == "guide") {
            press(childOfType(host->owner(), "minigameGuide"), "pad.play");
        } else if (std::string(holder) == "map") {
            press(childOfType(host->owner(), "minigameExitConfirm"), "pad.cancel");
        } else {
            window->eventActivated.raise();
        }
        steps(1);
        EXPECT_EQ(host->getPauseCount(), 0) << holder;
        EXPECT_EQ(clockOf(host)->state, TIMER_RUNNING) << holder;
        EXPECT_NEAR(clockOf(host)->elapsed, before + 1.0f / 60, 0.001f) << holder;
    }
    // A gain without a loss, and a resume with nothing held, change nothing.
    LogCapture log;
    window->eventActivated.raise();
    // Nothing is held, so the count must stay at 0 and not go below it; a negative count would
    // swallow the next real pause. The extra gain and this resume together log exactly one error.
    host->resume();
    EXPECT_EQ(host->getPauseCount(), 0);
    EXPECT_EQ(host->getOverlay(), nullptr);
    EXPECT_EQ(log.count("[error]"), 1) << log.text();
}

// Losing the focus while the board is still being made must not lose the console's pause.
TEST_F(HostTest, AFocusLossBeforeTheConsoleKeepsTheGamePausedUnderItsIntro) {
    // The steps of opening are done by hand, because the focus has to be lost after the entity is
    // made and before it has a stage.
    KZEntity* screen = root->appendNewChild("testGame");
    COMinigames* host = screen->getComponent<COMinigames>();
    PLWindow::instance()->eventDeactivated.raise();
    // The timed mode has to be on before the stage is set, since the clock checked below exists
    // only in that mode.
    MRK3Save::setMode(true);
    host->setStage("Rio_Fruit");
    // One pause belongs to the lost focus and one to the intro. The gain below gives back only the
    // first, and the clock still waits for the pad.
    EXPECT_EQ(host->getPauseCount(), 2);
    PLWindow::instance()->eventActivated.raise();
    EXPECT_EQ(host->getPauseCount(), 1);
    EXPECT_TRUE(host->getOverlay());
    EXPECT_EQ(clockOf(host)->state, TIMER_PAUSED);
}

TEST_F(HostTest, PlayDoesNothingUntilTheConsoleExistsAndStartClearsTheDayPause) {
    COMinigames* bare = open("bareGame", false, true);
    LogCapture log;
    press(bare->getIntroPad(), "pad.play");
    EXPECT_TRUE(bare->getIntroPad());
    // Without a console the press is refused as a whole: the pad stays open, the count does not
    // drop below 0 and one error is logged.
    EXPECT_EQ(bare->getPauseCount(), 0);
    EXPECT_EQ(log.count("[error]"), 1) << log.text();
    root->removeChild(bare->owner());
    steps(1);

    // Set before the game opens, so that it is the press on "pad.play" that has to clear it.
    globalPause = true;
    COMinigames* host = open("testGame", false, true);
    press(host->getIntroPad(), "pad.play");
    EXPECT_FALSE(globalPause);
}

TEST_F(HostTest, LeavingWaitsForTheMapAndPaysNothing) {
    // The round without a map has to come first, because the map made for the second round is not
    // taken away again.
    for (bool mapExists : {false, true}) {
        if (mapExists) {
            makeTheMapOpen();
        }
        COMinigames* host = open("testGame", true, true);
        KZEntity* screen = host->owner();
        LogCapture log;
        press(host->getIntroPad(), "pad.skip");
        // The sum is 1 when exactly one of the two happened: a map opened, or its absence was
        // logged. Doing both or neither fails.
        EXPECT_EQ(mapsOpen() + log.count("no world map for mall 1"), 1);
        EXPECT_EQ(mapsOpen(), mapExists ? 1 : 0);
        EXPECT_EQ(screen->getParent() == root, !mapExists);
        steps(1);
        if (!mapExists) {
            // The exit confirmation's OK leaves the same way.
            press(host->getIntroPad(), "pad.play");
            press(childOfType(screen, "minigameGuide"), "pad.play");
            press(host->getConsole(), "map");
            press(childOfType(screen, "minigameExitConfirm"), "pad.ok");
            // The log has been open since the skip, so the refusal from the exit confirmation is
            // the second message. The minigame keeps its place on the root when there is nowhere
            // to go.
            EXPECT_EQ(log.count("no world map for mall 1"), 2);
            EXPECT_EQ(screen->getParent(), root);
            root->removeChild(screen);
            steps(1);
        }
        // Asks whether the star count is stored at all and not for its value, so even a written
        // zero would count as a payment.
        EXPECT_EQ(PLProfileSystem::instance()->getUserSet()->has("upgradeStar_1"), false);
    }
}

TEST_F(HostTest, TheConsoleShowsTheBestTimeAndPlacesTheMarks) {
    const struct {
        int best;
        const char* text;
    } times[] = {{0, "-:--"}, {75, "1:15"}, {600, "10:00"}};
    for (const auto& t : times) {
        // The time is stored before the game is opened, because the console's text is checked
        // right after. Zero stands for no best time yet, 75 seconds read as 1:15 and 600 as 10:00.
        MRK3Save::setValue("testGame", t.best);
        COMinigames* host = open("testGame", false, true);
        EXPECT_EQ(shown(host->getConsole(), "bestTime"), t.text);
        root->removeChild(host->owner());
        steps(1);
    }
    const struct {
        bool timed;
        float x[3];
    } marks[] = {{true, {527.5f, 572.5f, 637.5f}}, {false, {282.5f, 327.5f, 392.5f}}};
    // The untimed console has its marks 245 further left, for example 527.5 - 245 = 282.5. The
    // gaps stay the same: 45 between the first two and 65 before the third, which has the bigger
    // picture.
    for (const auto& m : marks) {
        COMinigames* host = open("testGame", false, m.timed);
        for (int i = 1; i <= 3; ++i) {
            KZEntity* mark = host->getConsole()->getByKey(std::to_string(i));
            ASSERT_TRUE(mark);
            EXPECT_FLOAT_EQ(mark->getComponent<CO2DNode>()->getPos().x, m.x[i - 1]);
            EXPECT_FALSE(tickShown(host, i));
        }
        EXPECT_EQ(pictureOf(host->getConsole(), "3"), "minigamesMarkTrueBigPad");
        EXPECT_EQ(m.timed, host->getClock() != nullptr);
        root->removeChild(host->owner());
        steps(1);
    }
}

TEST_F(HostTest, TheClockTurnsItsNeedleAndAnnouncesTheLastFifth) {
    COMinigames* host = playing(false, true);
    // The starting angle may be stored just below 360 or just above 0. Adding 1 before taking the
    // remainder puts both close to 1: 359.9 gives 0.9 and 0.1 gives 1.1.
    CO2DNode* needle = host->getConsole()->getByKey("clock.needle")->getComponent<CO2DNode>();
    // A full turn is stored as 0.
    EXPECT_NEAR(std::fmod(needle->getRotation() + 1.0f, 360.0f), 1.0f, 0.5f);
    // Thirty seconds are half of the 60-second limit, so the needle has made half a turn.
    steps(30 * 60);
    EXPECT_NEAR(needle->getRotation(), 180.0f, 0.5f);
    int stepsToAnnounce = 0;
    // The last fifth begins at 48 seconds, 18 seconds or about 1080 steps from here. The bound of
    // 1200 steps makes a missing announcement fail the checks below instead of looping for ever.
    while (!host->isTimeAnnounced() && stepsToAnnounce < 20 * 60) {
        steps(1);
        ++stepsToAnnounce;
    }
    EXPECT_GT(clockOf(host)->elapsed, 48.0f);
    // The announcement has to come on the first step past 48 seconds; the half step allows for
    // rounding in the summed time.
    EXPECT_LT(clockOf(host)->elapsed, 48.0f + 1.5f / 60);
    EXPECT_EQ(childOfType(host->owner(), "minigameTimeAnnounce"), host->getCurrentPad());
    // A pause freezes the announcement.
    COAnimate* bounce = host->getCurrentPad()->getComponent<COAnimate>();
    press(host->getConsole(), "guide");
    EXPECT_TRUE(bounce->isPaused());
    press(childOfType(host->owner(), "minigameGuide"), "pad.play");
    EXPECT_FALSE(bounce->isPaused());
    // The clock stands just past 48 seconds, so thirteen more take it beyond the limit of 60.
    steps(13 * 60);
    EXPECT_EQ(host->getResult(), "incomplete");
    EXPECT_EQ(shownText(host->getCurrentPad()), "Time up");
}

TEST_F(HostTest, TheLastGoalStopsTheClockAndEndsASecondLater) {
    COMinigames* host = playing(true, true);
    steps(60);
    host->addProgress(1);
    EXPECT_TRUE(tickShown(host, 1));
    EXPECT_FALSE(tickShown(host, 2));
    // One goal is already counted, so five more would make six. The progress stops at three, and
    // the clock finishes in the same call without waiting for a step.
    host->addProgress(5);
    EXPECT_EQ(host->getProgress(), 3) << "cut at the goal";
    EXPECT_EQ(clockOf(host)->state, TIMER_FINISHED);
    const float stopped = clockOf(host)->elapsed;
    host->addProgress(1);
    EXPECT_EQ(host->getProgress(), 3);
    // The win stands: the console's map asks nothing, the stopped clock stays stopped and no
    // time-up can follow.
    press(host->getConsole(), "map");
    EXPECT_EQ(childOfType(host->owner(), "minigameExitConfirm"), nullptr);
    EXPECT_EQ(clockOf(host)->state, TIMER_FINISHED);
    // Fifty-six steps are just short of the second between the last goal and the end, and the six
    // after them take it to 62, just past it.
    steps(56);
    EXPECT_FALSE(host->isEnded());
    steps(6);
    EXPECT_EQ(host->getResult(), "completed");
    EXPECT_EQ(shownText(host->getCurrentPad()), "Completed");
    finishAnnouncement();
    EXPECT_EQ(clockOf(host)->state, TIMER_FINISHED);
    EXPECT_EQ(clockOf(host)->elapsed, stopped);
}

TEST_F(HostTest, AMissingOrNonPositiveLimitMeansNoClock) {
    // The empty string stands for a list without a row for this game; the other two values give it
    // a row with a limit that cannot be used. All three must leave the game without a clock.
    for (const char* time : {"", "0", "-1"}) {
        std::vector<std::vector<std::string>> rows{{"id", "minigame", "time"}};
        if (*time) {
            rows.push_back({"t", "testGame", time});
        } else {
            rows.push_back({"t", "otherGame", "60"});
        }
        writeAsset("miniGames/minigameList.xml", workbook(rows));
        // Opened before the game is made, since the error about the limit is logged while it opens
        // and starts.
        LogCapture log;
        COMinigames* host = playing(false, true);
        EXPECT_EQ(host->getClock(), nullptr) << time;
        EXPECT_GE(log.count("[error]"), 1) << time;
        steps(3 * 60);
        EXPECT_EQ(host->getResult(), "") << time;
        // With no clock there can be no time-up, so an ended game has to say "Failed".
        host->endGame("incomplete");
        EXPECT_EQ(shownText(host->getCurrentPad()), "Failed") << time;
        root->removeChild(host->owner());
        steps(1);
    }
}

TEST_F(HostTest, AWinFromTheSummaryPaysStarsAndSavesAtOnce) {
    COMinigames* host = playing(true, true);
    // Set before the win, so the total read back at the end is 5 + 3 = 8.
    MRK3Save::setUpgradeStar(5);
    host->addProgress(3);
    steps(61);
    finishAnnouncement();
    KZEntity* pad = childOfType(host->owner(), "minigameSummary");
    ASSERT_TRUE(pad);
    EXPECT_EQ(host->getCurrentPad(), nullptr);
    // A game opened from the summary offers no second attempt on its result pad.
    EXPECT_EQ(pad->getByKey("pad.again"), nullptr);
    EXPECT_EQ(shown(pad, "pad.text"), "You got 3 stars");
    // As many star pictures as the text counts.
    for (int i = 1; i <= 4; ++i) {
        const std::string key = "pad.reward" + std::to_string(i);
        // The pad has four star pictures. The fourth must stay hidden, or the pictures would not
        // agree with the text.
        EXPECT_EQ(pad->getByKey(key)->getComponent<CO2DRenderable>()->getOwnVisible(), i <= 3)
            << key;
        if (i <= 3) {
            EXPECT_EQ(pictureOf(pad, key), "minigamesIconRewardStar_Rio") << key;
        }
    }
    // Saved before OK: a fresh profile system reads it back.
    PLProfileSystem::destroy();
    ASSERT_TRUE(PLProfileSystem::instance()->switchUser("anna"));
    EXPECT_EQ(MRK3Save::getUpgradeStar(), 8);
}

// A won attempt is the player's as its last goal counts, before the mark's fade and the
// announcement: the reward, the best time and the end of the due turn are on disk at once, and
// the console shows the time. The announcement and the pad that follow pay nothing more.
TEST_F(HostTest, AWinIsPaidAndSavedAsItsLastGoalCounts) {
    const struct {
        bool fromSummary;
        int stars;
        int hints;
        const char* padType;
        const char* padText;
    } cases[] = {{true, 8, 0, "minigameSummary", "You got 3 stars"},
                 {false, 5, 2, "minigameSummary2", "You got 2 hints"}};
    MRK3Save::setStationUpgrade("magicalBox", "Slot", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fromSummary ? "from the summary" : "from the map");
        MRK3Save::setUpgradeStar(5);
        MRK3Save::setHint(0);
        MRK3Save::setValue("testGame", 0);
        // Only a game from the summary has a due turn to end. The profile outlasts each round, so
        // stars, hints, best time and due game are all set afresh.
        MRK3Save::setDueMinigame(c.fromSummary ? "testGame" : "");
        COMinigames* host = playing(c.fromSummary, true);
        // The clock's fields are set directly, which spares more than five thousand steps. The
        // longer interval keeps 83.9 seconds inside the limit, and whole seconds make 83, shown as
        // 1:23.
        clockOf(host)->interval = 90.0f;
        clockOf(host)->elapsed = 83.9f;
        host->addProgress(3);
        steps(18);
        EXPECT_FALSE(host->isEnded()) << "the last mark still fades in";
        EXPECT_EQ(shown(host->getConsole(), "bestTime"), "1:23");
        // The profile is read anew only 18 steps after the win. What is found must have been
        // written with the last goal, as neither the announcement nor the result pad has come up
        // yet.
        PLProfileSystem::destroy();
        ASSERT_TRUE(PLProfileSystem::instance()->switchUser("anna"));
        EXPECT_EQ(MRK3Save::getUpgradeStar(), c.stars);
        EXPECT_EQ(MRK3Save::getHint(), c.hints);
        EXPECT_EQ(MRK3Save::getValue("testGame"), 83);
        EXPECT_EQ(MRK3Save::getDueMinigame(), "");
        // Together with the 18 steps before, this makes 61, just past the second after which the
        // announcement begins. The amounts checked again after it would be higher if the pad paid
        // as well.
        steps(43);
        finishAnnouncement();
        KZEntity* pad = childOfType(host->owner(), c.padType);
        ASSERT_TRUE(pad);
        EXPECT_EQ(shown(pad, "pad.text"), c.padText);
        EXPECT_EQ(MRK3Save::getUpgradeStar(), c.stars);
        EXPECT_EQ(MRK3Save::getHint(), c.hints);
        EXPECT_EQ(shown(host->getConsole(), "bestTime"), "1:23");
        root->removeChild(host->owner());
        steps(1);
    }
}

// A minigame the summary opened stays due while it runs: only its result or the player's own
// way to the map ends the turn. Escape on its intro pad, whose skip gives the stars up, does
// nothing; from the map the same key takes the pad's "Map", as nothing is given up for good.
TEST_F(HostTest, TheDueTurnEndsOnlyWithTheAttemptOrThePlayersWayToTheMap) {
    makeTheMapOpen();
    const struct {
        const char* way;
        bool fromSummary;
        bool dueAfter;
        bool onMap;
    } cases[] = {
        {"nothing", true, true, false},
        {"escape on the intro", true, true, false},
        {"escape on the intro", false, false, true},
        {"skip", true, false, true},
        {"map cancelled", true, true, false},
        {"map confirmed", true, false, true},
        {"lost", true, false, false},
        {"won", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.way) + (c.fromSummary ? " from the summary" : " from the map"));
        MRK3Save::setDueMinigame(c.fromSummary ? "testGame" : "");
        // Marked as played, so that no guide opens after "pad.play" and the console can be pressed
        // at once.
        MRK3Save::setMinigamePlayed("testGame", true);
        // The check at the end reads the profile from disk. Saving first puts the due game there,
        // so a way that saves nothing still leaves "testGame" to be found.
        ASSERT_EQ(PLProfileSystem::instance()->save(), PLProfileSystem::SAVE_DONE);
        COMinigames* host = open("testGame", c.fromSummary, true);
        // Keeps the screen alive after the map has taken its place; without this reference its
        // parent could not be asked for below.
        const KZEntityPtr screen = host->owner()->selfRef();
        const std::string way = c.way;
        if (way == "escape on the intro") {
            pressKey(128);
            steps(1);
            if (!c.onMap) {
                // The pad that Escape must leave alone is still the one the frame holds, so it was
                // not replaced by a new one.
                EXPECT_EQ(childOfType(root, "minigameConfirm"), host->getIntroPad());
            }
        } else if (way == "skip") {
            press(host->getIntroPad(), "pad.skip");
        } else if (way != "nothing") {
            press(host->getIntroPad(), "pad.play");
            if (way == "map cancelled" || way == "map confirmed") {
                press(host->getConsole(), "map");
                press(childOfType(host->owner(), "minigameExitConfirm"),
                      way == "map confirmed" ? "pad.ok" : "pad.cancel");
            } else if (way == "lost") {
                host->endGame("incomplete");
            } else {
                // Only two steps follow, far less than the second before the end. The due turn
                // must therefore be closed by the last goal and not by the announcement.
                host->addProgress(3);
            }
        }
        steps(2);
        EXPECT_EQ(mapsOpen(), c.onMap ? 1 : 0);
        EXPECT_EQ(screen->getParent() == root, !c.onMap);
        PLProfileSystem::destroy();
        ASSERT_TRUE(PLProfileSystem::instance()->switchUser("anna"));
        EXPECT_EQ(MRK3Save::getDueMinigame(), c.dueAfter ? "testGame" : "");
        // A round may leave the minigame, its pad or the map behind. The root is emptied so that
        // the next round counts only its own maps.
        while (root->getNumChildren() > 0) {
            root->removeChildAt(0);
        }
        steps(1);
    }
}

// The summary saves before it makes the minigame, and "skip" saves nothing: the unlock is saved
// as the minigame is made, so a game that ends on the map still offers it next time.
TEST_F(HostTest, AMinigameMadeForTheFirstTimeIsSavedUnlocked) {
    makeTheMapOpen();
    ASSERT_FALSE(MRK3Save::isMinigameUnlocked("testGame"));
    COMinigames* host = open("testGame", true, true);
    ASSERT_TRUE(host);
    press(host->getIntroPad(), "pad.skip");
    steps(2);
    EXPECT_EQ(mapsOpen(), 1);
    PLProfileSystem::destroy();
    ASSERT_TRUE(PLProfileSystem::instance()->switchUser("anna"));
    EXPECT_TRUE(MRK3Save::isMinigameUnlocked("testGame"));
    EXPECT_FALSE(MRK3Save::isMinigamePlayed("testGame")) << "skipped, never played";
}

TEST_F(HostTest, AMissingStarCountIsNoNegativeStar) {
    COMinigames* host = playing(true, false);
    host->addProgress(3);
    steps(61);
    finishAnnouncement();
    // No star count was ever stored here. Exactly three shows that the missing count is taken as
    // zero before the reward is added.
    EXPECT_EQ(MRK3Save::getUpgradeStar(), 3);
    EXPECT_EQ(MRK3Save::getValue("testGame"), 0) << "no best time in the untimed mode";
}

// A win from the map pays two. The intro offers, and the result names, only what the save
// took: the box's limit stops a gain but never lowers hints held above it (won with a bigger box
// in another mall), and a limit that cannot be read stops nothing.
TEST_F(HostTest, AWinFromTheMapPaysHintsUpToTheLimitAndSaysSo) {
    const struct {
        const char* what;
        const char* limits; // the hint-limit table's level 1 and 2 rows; null: damaged
        int boxLevel;
        int held;
        const char* offer;
        const char* earned;
        int after;
        const char* heldText;
    } cases[] = {
        {"box empty", "10", 1, 0, "Win 2 hints", "You got 2 hints", 2, "2/10"},
        {"partly full", "10", 1, 8, "Win 2 hints", "You got 2 hints", 10, "10/10"},
        {"one place left", "10", 1, 9, "Win one hint", "You got one hint", 10, "10/10"},
        {"full", "10", 1, 10, "Box full", "Box was full", 10, "10/10"},
        {"above the limit", "10", 1, 15, "Box full", "Box was full", 15, "15/10"},
        {"no box in this mall", "10", -1, 11, "Box full", "Box was full", 11, "11 held"},
        {"limit unreadable", nullptr, 1, 9, "Win 2 hints", "You got 2 hints", 11, "11 held"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The limit table may be loaded from the round before, so it is dropped first and the file
        // written next is read.
        GameDataTables::destroy();
        // A null limit writes a broken workbook, which stands for a limit that cannot be read.
        // With 9 hints held and both paid, the result is 11, whereas a limit of 10 lets just one
        // in and names "one hint".
        writeAsset("floor/hintLimit.xml", c.limits ? workbook({{"level", "hint"}, {"1", c.limits}})
                                                   : std::string("<Workbook><Row>cut here"));
        MRK3Save::setStationUpgrade("magicalBox", "Slot", c.boxLevel);
        // Written straight into the user set, so a count above the limit, such as 15, really is
        // stored whatever the box would take.
        PLProfileSystem::instance()->getUserSet()->setInt("hint", c.held);
        COMinigames* host = open("testGame", false, false);
        EXPECT_EQ(shown(host->getIntroPad(), "pad.reward"), c.offer);
        press(host->getIntroPad(), "pad.play");
        // Only the first round meets the guide; after it the game is saved as played and the later
        // rounds find none.
        if (KZEntity* guide = childOfType(host->owner(), "minigameGuide")) {
            press(guide, "pad.play");
        }
        steps(1);
        host->addProgress(3);
        steps(61);
        finishAnnouncement();
        KZEntity* pad = childOfType(host->owner(), "minigameSummary2");
        ASSERT_TRUE(pad);
        EXPECT_EQ(MRK3Save::getHint(), c.after);
        EXPECT_EQ(shown(pad, "pad.text"), c.earned);
        // With a box and a readable limit the text gives both numbers, such as 15/10 even above
        // the limit. Without either it gives only the hints held.
        EXPECT_EQ(shown(pad, "pad.textHint"), c.heldText);
        root->removeChild(host->owner());
        steps(1);
    }
}

TEST_F(HostTest, ABadRewardColumnPaysNothing) {
    writeAsset("miniGames/minigameReward.xml",
               workbook({{"key", "upgradeStar", "hint"}, {"reward", "-4", ""}}));
    COMinigames* host = playing(true, false);
    MRK3Save::setUpgradeStar(5);
    LogCapture log;
    host->addProgress(3);
    steps(61);
    finishAnnouncement();
    // The column holds -4, and adding it would leave 1. The count stays at 5 and the bad value is
    // reported.
    EXPECT_EQ(MRK3Save::getUpgradeStar(), 5);
    EXPECT_GE(log.count("[error]"), 1);
}

TEST_F(HostTest, TheBestTimeKeepsTheFasterWholeSeconds) {
    const struct {
        int stored;
        int expected;
    } cases[] = {{0, 83}, {90, 83}, {80, 80}};
    for (const auto& c : cases) {
        MRK3Save::setValue("testGame", c.stored);
        COMinigames* host = playing(true, true);
        // The time counts as 83 whole seconds, cut and not rounded to 84. It replaces a stored 90
        // and also a stored 0, which means no time yet, but not a faster 80.
        clockOf(host)->interval = 90.0f;
        clockOf(host)->elapsed = 83.9f;
        host->addProgress(3);
        steps(61);
        finishAnnouncement();
        EXPECT_EQ(MRK3Save::getValue("testGame"), c.expected) << c.stored;
        root->removeChild(host->owner());
        steps(1);
    }
}

TEST_F(HostTest, TimeUpAndAGameOwnFailureSayDifferentThings) {
    COMinigames* host = playing(false, true);
    host->endGame("incomplete");
    EXPECT_EQ(shownText(host->getCurrentPad()), "Failed");
    EXPECT_EQ(host->getOverlay()->getComponent<CO2DAnim>()->getResourceName(),
              "guiFadeBlack30Percent");
    // A second end changes nothing.
    KZEntity* announcement = host->getCurrentPad();
    // The first end stands: the second call neither swaps the announcement nor adds a pause, and
    // one resume is therefore enough to free the board.
    host->endGame("completed");
    EXPECT_EQ(host->getCurrentPad(), announcement);
    EXPECT_EQ(host->getPauseCount(), 1);
    root->removeChild(host->owner());
    steps(1);

    COMinigames* timed = playing(false, true);
    // Two presses of this key bring a timed game to its time-up without playing the minute out.
    // The handler is called directly, so the key does not pass through the input queue.
    timed->onKeyDown(nullptr, 150);
    timed->onKeyDown(nullptr, 150);
    EXPECT_EQ(timed->getResult(), "incomplete");
    EXPECT_EQ(shownText(timed->getCurrentPad()), "Time up");
    root->removeChild(timed->owner());
    steps(1);
}

// The failure pads of both openers say why the attempt ended once the announcement has gone.
TEST_F(HostTest, TheFailurePadSaysWhyTheAttemptEnded) {
    const struct {
        bool fromSummary;
        bool byClock;
        const char* pad;
        const char* reason;
    } cases[] = {{false, true, "minigameSummaryFail2", "Out of time"},
                 {false, false, "minigameSummaryFail2", "Out of hearts"},
                 {true, true, "minigameSummaryFail", "Out of time"},
                 {true, false, "minigameSummaryFail", "Out of hearts"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pad) + (c.byClock ? " by the clock" : " by a rule"));
        COMinigames* host = playing(c.fromSummary, true);
        if (c.byClock) {
            host->onKeyDown(nullptr, 150);
            host->onKeyDown(nullptr, 150);
        } else {
            host->endGame("incomplete");
        }
        // The reason stands on the pad that follows the announcement, so the pad can only be
        // looked for after this wait.
        finishAnnouncement();
        KZEntity* pad = childOfType(host->owner(), c.pad);
        ASSERT_TRUE(pad);
        EXPECT_EQ(shown(pad, "pad.text"), c.reason);
        root->removeChild(host->owner());
        steps(1);
    }
}

TEST_F(HostTest, AnotherAttemptAfterALossStartsAFreshBoardWithTheFullClock) {
    COMinigames* host = playing(false, true);
    // The helper returns the base class, and the restart count belongs to the test game only.
    auto* game = static_cast<TestMinigame*>(host);
    host->addProgress(1);
    // Uses up 40 of the 60 seconds, so a clock that was resumed and not set back would show far
    // more than one step below.
    steps(40 * 60);
    host->endGame("incomplete");
    finishAnnouncement();
    KZEntity* pad = childOfType(host->owner(), "minigameSummaryFail2");
    ASSERT_TRUE(pad);
    EXPECT_EQ(pictureOf(pad, "bg"), "bgPic");
    press(pad, "pad.again");
    steps(1);
    EXPECT_EQ(game->restarts, 1);
    EXPECT_EQ(host->getPauseCount(), 0);
    EXPECT_EQ(host->getProgress(), 0);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_FALSE(tickShown(host, i)) << i;
    }
    EXPECT_EQ(clockOf(host)->state, TIMER_RUNNING);
    // One step has passed since the button was pressed, so a full clock reads 1/60.
    EXPECT_NEAR(clockOf(host)->elapsed, 1.0f / 60, 0.001f);
    EXPECT_FALSE(host->isTimeAnnounced());
    EXPECT_FALSE(host->isEnded());
}

// "Again" taken while another pause still holds the board (the guide opened over the result
// pad, or the window in the background): the new attempt's clock waits at 0 and runs from the
// last resume on.
TEST_F(HostTest, AnotherAttemptWaitsForThePausesStillHeld) {
    PLWindow* window = PLWindow::instance();
    for (const std::string holder : {"guide", "focus"}) {
        COMinigames* host = playing(false, true);
        // Forty seconds are spent before the loss. If the old time were kept and ran on, the 45
        // seconds waited below would take it to 85, past the limit of 60.
        steps(40 * 60);
        host->endGame("incomplete");
        finishAnnouncement();
        KZEntity* pad = childOfType(host->owner(), "minigameSummaryFail2");
        ASSERT_TRUE(pad) << holder;
        if (holder == "guide") {
            host->showGuide(nullptr);
        } else {
            window->eventDeactivated.raise();
        }
        // The ended attempt holds one pause and the guide or the lost focus holds the other.
        ASSERT_EQ(host->getPauseCount(), 2) << holder;
        // Called directly with its button, because the pad lies under the guide or in a window
        // without focus. It gives back only the pause of the ended attempt.
        host->playAgain(pad->getByKey("pad.again"));
        EXPECT_EQ(host->getPauseCount(), 1) << holder;
        EXPECT_TRUE(host->getOverlay()) << holder;
        steps(45 * 60);
        EXPECT_EQ(clockOf(host)->state, TIMER_PAUSED) << holder;
        EXPECT_EQ(clockOf(host)->elapsed, 0.0f) << holder;
        EXPECT_FALSE(host->isTimeAnnounced()) << holder;
        EXPECT_FALSE(host->isEnded()) << holder;
        if (holder == "guide") {
            press(childOfType(host->owner(), "minigameGuide"), "pad.play");
        } else {
            window->eventActivated.raise();
        }
        // Sixty steps after the last release the clock reads one second, so neither the wait nor
        // the old attempt has been counted.
        steps(60);
        EXPECT_EQ(host->getPauseCount(), 0) << holder;
        EXPECT_EQ(clockOf(host)->state, TIMER_RUNNING) << holder;
        EXPECT_NEAR(clockOf(host)->elapsed, 1.0f, 0.02f) << holder;
        root->removeChild(host->owner());
        steps(1);
    }
}

// A focus loss before or during the end announcement holds the announcement where it stands:
// the result pad waits for the focus to come back, then follows the slide's rest. The reward
// was paid as the attempt was won.
TEST_F(HostTest, AFocusLossHoldsTheEndAnnouncementAndItsResultPad) {
    PLWindow* window = PLWindow::instance();
    const struct {
        const char* when;
        // A negative number means that the focus is lost before the attempt ends. The others give
        // the steps the announcement has run when the loss comes.
        int framesBeforeLoss;
    } cases[] = {{"before the end", -1}, {"as it slides in", 10}, {"while it rests", 90}};
    for (const auto& c : cases) {
        COMinigames* host = playing(false, true);
        MRK3Save::setStationUpgrade("magicalBox", "Slot", 1);
        MRK3Save::setHint(0);
        if (c.framesBeforeLoss < 0) {
            window->eventDeactivated.raise();
        }
        // Ending the game as completed pays by itself, without any progress having been counted.
        host->endGame("completed");
        KZEntity* announcement = host->getCurrentPad();
        ASSERT_TRUE(announcement) << c.when;
        if (c.framesBeforeLoss >= 0) {
            steps(c.framesBeforeLoss);
            window->eventDeactivated.raise();
        }
        EXPECT_EQ(host->getPauseCount(), 2) << c.when;
        const float x = announcement->getComponent<CO2DNode>()->getPos().x;
        // Ten seconds are more than three times what the announcement needs, so one that still ran
        // would have been replaced by its pad.
        steps(10 * 60);
        EXPECT_EQ(host->getCurrentPad(), announcement) << c.when;
        EXPECT_FLOAT_EQ(announcement->getComponent<CO2DNode>()->getPos().x, x) << c.when;
        EXPECT_EQ(childOfType(host->owner(), "minigameSummary2"), nullptr) << c.when;
        EXPECT_EQ(MRK3Save::getHint(), 2) << c.when << ": paid before the announcement";
        window->eventActivated.raise();
        // The gain takes back the focus pause only. The pause of the ended attempt stays while the
        // announcement runs on to its pad.
        EXPECT_EQ(host->getPauseCount(), 1) << c.when;
        finishAnnouncement();
        EXPECT_NE(childOfType(host->owner(), "minigameSummary2"), nullptr) << c.when;
        EXPECT_EQ(MRK3Save::getHint(), 2) << c.when;
        root->removeChild(host->owner());
        steps(1);
    }
}

TEST_F(HostTest, TheMapButtonDuringTheEndAndUnknownEndsChangeNothing) {
    COMinigames* host = playing(false, true);
    host->addProgress(3);
    steps(61);
    ASSERT_TRUE(host->isEnded());
    host->endGame("map");
    EXPECT_EQ(childOfType(host->owner(), "minigameExitConfirm"), nullptr);
    root->removeChild(host->owner());
    steps(1);

    COMinigames* other = playing(false, true);
    LogCapture log;
    // An unknown result is refused before anything is touched: no pause, no overlay, and one error
    // in the log.
    other->endGame("draw");
    EXPECT_EQ(other->getPauseCount(), 0);
    EXPECT_EQ(other->getOverlay(), nullptr);
    EXPECT_EQ(log.count("[error]"), 1) << log.text();
}

TEST_F(HostTest, DeveloperKeysAddGoalsThroughTheSameMarks) {
    COMinigames* host = playing(false, true);
    pressKey(175);
    EXPECT_EQ(host->getProgress(), 1);
    // The first key counted one goal; this one counts all that are left, taking 1 to 3 and winning
    // the game the usual way.
    pressKey(169);
    EXPECT_EQ(host->getProgress(), 3);
    steps(61);
    EXPECT_EQ(host->getResult(), "completed");
}

// Once an attempt has ended, the goal keys count nothing: a loss (hearts gone, time up) one goal
// short of the win stays a loss that pays no stars or hints, in memory and on disk; a won
// attempt is paid once, however often the keys come after.
TEST_F(HostTest, GoalKeysAfterTheEndOfAnAttemptPayNothingMore) {
    enum End { kHeartsGone, kTimeUp, kWon };
    const struct {
        const char* what;
        End end;
        int key;
        bool fromSummary;
    } cases[] = {
        {"hearts gone, numpad 9, stars", kHeartsGone, 169, true},
        {"hearts gone, numpad +, stars", kHeartsGone, 175, true},
        {"time up, numpad 9, stars", kTimeUp, 169, true},
        {"time up, numpad +, stars", kTimeUp, 175, true},
        {"hearts gone, numpad 9, hints", kHeartsGone, 169, false},
        {"hearts gone, numpad +, hints", kHeartsGone, 175, false},
        {"time up, numpad 9, hints", kTimeUp, 169, false},
        {"time up, numpad +, hints", kTimeUp, 175, false},
        {"won, numpad 9, stars", kWon, 169, true},
        {"won, numpad +, hints", kWon, 175, false},
    };
    MRK3Save::setStationUpgrade("magicalBox", "Slot", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MRK3Save::setUpgradeStar(5);
        MRK3Save::setHint(1);
        COMinigames* host = playing(c.fromSummary, true);
        // One goal short of the win, so a single goal counted after the end would be enough to
        // turn the loss into a paid win.
        host->addProgress(2);
        if (c.end == kHeartsGone) {
            host->endGame("incomplete");
        } else if (c.end == kTimeUp) {
            host->onKeyDown(nullptr, 150);
            host->onKeyDown(nullptr, 150);
        } else {
            // Wins through the key itself, so the presses further down repeat the very action that
            // paid.
            pressKey(169);
        }
        steps(61);
        finishAnnouncement();
        const bool won = c.end == kWon;
        const char* padType =
            won ? (c.fromSummary ? "minigameSummary" : "minigameSummary2")
                : (c.fromSummary ? "minigameSummaryFail" : "minigameSummaryFail2");
        ASSERT_TRUE(childOfType(host->owner(), padType));
        pressKey(c.key);
        // The second press shows that the first did not leave the attempt in a state where the
        // next would count.
        pressKey(c.key);
        steps(61);
        // A win pays one kind only: 5 + 3 = 8 stars from the summary or 1 + 2 = 3 hints from the
        // map. In every other case the starting amounts stay.
        const int stars = won && c.fromSummary ? 8 : 5;
        const int hints = won && !c.fromSummary ? 3 : 1;
        EXPECT_EQ(host->getProgress(), won ? 3 : 2);
        EXPECT_EQ(host->isWinCredited(), won);
        EXPECT_EQ(host->getResult(), won ? "completed" : "incomplete");
        EXPECT_EQ(MRK3Save::getUpgradeStar(), stars);
        EXPECT_EQ(MRK3Save::getHint(), hints);
        PLProfileSystem::destroy();
        ASSERT_TRUE(PLProfileSystem::instance()->switchUser("anna"));
        EXPECT_EQ(MRK3Save::getUpgradeStar(), stars);
        EXPECT_EQ(MRK3Save::getHint(), hints);
        root->removeChild(host->owner());
        steps(1);
    }
}

// The result pads answer Enter with the button drawn as the main one ("Again" where offered)
// and Escape with the map beside it; a pad of the map alone leaves Escape alone.
struct MinigamePadKeyCase {
    bool fromSummary;
    bool won;
    int key;
    const char* outcome; // "again", "map", "kept"
};

// GoogleTest finds this function through the namespace of its argument and uses it to name the
// case in a failure.
void PrintTo(const MinigamePadKeyCase& c, std::ostream* os) {
    *os << (c.won ? "won" : "lost") << (c.fromSummary ? " from the summary" : " from the map")
        << (c.key == 115 ? " Enter" : " Escape");
}

class MinigamePadKeyTest : public HostTest,
                           public ::testing::WithParamInterface<MinigamePadKeyCase> {};

TEST_P(MinigamePadKeyTest, TheResultPadAnswersTheKey) {
    const MinigamePadKeyCase& c = GetParam();
    const std::string outcome = c.outcome;
    makeTheMapOpen();
    COMinigames* host = playing(c.fromSummary, true);
    auto* game = static_cast<TestMinigame*>(host);
    // The map replaces the screen in some cases, and the reference keeps it valid for the parent
    // checks.
    KZEntityPtr screen = host->owner()->selfRef();
    host->endGame(c.won ? "completed" : "incomplete");
    finishAnnouncement();
    // The name is put together from the two flags: a loss from the map gives
    // "minigameSummaryFail2", a win from the summary plain "minigameSummary".
    const std::string type = std::string(c.won ? "minigameSummary" : "minigameSummaryFail") +
                             (c.fromSummary ? "" : "2");
    KZEntity* found = childOfType(screen.get(), type);
    ASSERT_NE(found, nullptr) << type;
    // Held: a pad the key answers goes with its frame.
    const KZEntityPtr pad = found->selfRef();
    pressKey(c.key);
    steps(1);
    if (outcome == "again") {
        EXPECT_EQ(game->restarts, 1);
        EXPECT_EQ(pad->getParent(), nullptr);
        EXPECT_EQ(mapsOpen(), 0);
        EXPECT_EQ(screen->getParent(), root);
    } else if (outcome == "map") {
        EXPECT_EQ(game->restarts, 0);
        EXPECT_EQ(mapsOpen(), 1);
        EXPECT_EQ(screen->getParent(), nullptr);
    } else {
        EXPECT_EQ(game->restarts, 0);
        EXPECT_EQ(mapsOpen(), 0);
        // The key was ignored, so the pad is still on the same screen and neither a restart nor a
        // map came of it.
        EXPECT_EQ(pad->getParent(), screen.get());
    }
    // When the map was taken, the screen has already left the root and must not be removed a
    // second time.
    if (screen->getParent()) {
        root->removeChild(screen.get());
    }
    steps(1);
}

// All eight combinations of opener, result and key are listed. Escape is "kept" in both summary
// cases, where Enter already leads to the map.
INSTANTIATE_TEST_SUITE_P(
    Pads, MinigamePadKeyTest,
    ::testing::Values(MinigamePadKeyCase{false, true, 115, "again"},
                      MinigamePadKeyCase{false, true, 128, "map"},
                      MinigamePadKeyCase{false, false, 115, "again"},
                      MinigamePadKeyCase{false, false, 128, "map"},
                      MinigamePadKeyCase{true, true, 115, "map"},
                      MinigamePadKeyCase{true, true, 128, "kept"},
                      MinigamePadKeyCase{true, false, 115, "map"},
                      MinigamePadKeyCase{true, false, 128, "kept"}));

TEST_F(HostTest, NodeRectsUsePositionPivotAndSize) {
    KZEntity* entity = root->appendNewChild("");
    CO2DNode* node = entity->addComponent<CO2DNode>();
    node->setPos(100.7f, 50.2f);
    node->setWidth(40.9f);
    node->setHeight(20.0f);
    node->setRefPosType(CO2D_CENTER);
    // Position and size are cut to whole numbers before the pivot is applied: 100 - 40 / 2 = 80 on
    // the left and 80 + 40 = 120 on the right. Working with the fractions would give 80.25 + 40.9
    // = 121.15, and so 121.
    const NodeRect rect = getNodeRect(entity);
    EXPECT_EQ(rect.left, 80);
    EXPECT_EQ(rect.top, 40);
    EXPECT_EQ(rect.right, 120);
    EXPECT_EQ(rect.bottom, 60);
}

} // namespace
