// The pairs game on a seeded generator: the deal, right and wrong pairs, hearts, goals every
// two pairs, the pause that hides the board, another attempt, and small or empty floors.
#include "MinigameTestSupport.h"

#include "core/KZMath.h"
#include "minigames/COMinigamesMatch.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/COMouse.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace minitest;

namespace {

// Plays the pairs game on generated thumbnails and checks how the board is dealt, how pairs settle
// and how hearts, goals and pauses follow. The ten goods here, each in two colours, give the fruit
// floor twenty thumbnails, so two pads each fill the board of 40. play opens the game on chosen
// departments; byThumbnail then finds the twins, and pair clicks two pads. A pair does not settle
// on its second click but when its timer ends, so tests must step the game before they read the
// outcome.
const char* const kGoods[] = {"apple", "banana", "cherry", "grape", "kiwi",
                              "lemon", "mango",  "pear",   "plum",  "peach"};

class MatchTest : public MinigameTest {
public:
    void SetUp() override {
        MinigameTest::SetUp();
        // The fashion floor is listed but gets no thumbnails below, which gives one test a
        // department with nothing to deal.
        writeAsset("floor/stageDB.xml", workbook({{"department", "mall"},
                                                  {"Rio_Fruit", "1"},
                                                  {"Rio_Sport", "1"},
                                                  {"Rio_Fashion", "1"}}));
        // Twenty goods-and-colour thumbnails on the fruit floor, seven on the sport floor.
        int shade = 0;
        // The shade is raised before use, so the twenty pictures get shades 1 to 20 and no two
        // look alike.
        for (const char* goods : kGoods) {
            for (const char* colour : {"red", "green"}) {
                writeThumb("Rio_Fruit", std::string("mall1_dept1_goods_") + colour + "_" + goods +
                                            "_tmb", ++shade);
            }
        }
        // These four names lie in the same folder but must stay out of the deal: two variants of a
        // real thumbnail, one name with a part missing and one that is not a goods name.
        writeThumb("Rio_Fruit", "mall1_dept1_goods_red_apple_tmb_negative", 90);
        writeThumb("Rio_Fruit", "mall1_dept1_goods_red_apple_tmb_detective", 91);
        writeThumb("Rio_Fruit", "goods_red_tmb", 92);
        writeThumb("Rio_Fruit", "mall1_dept1_shelf_red_apple", 93);
        for (int i = 0; i < 7; ++i) {
            writeThumb("Rio_Sport", "mall1_dept2_goods_blue_ball" + std::to_string(i) + "_tmb",
                       100 + i);
        }
        writePicture("minigamesCirclePad", 90, 90, 240, 240, 220);
        writePicture("minigamesCirclePadSelected", 90, 90, 250, 220, 120);
        writePicture("minigamesIconHeart", 20, 20, 230, 40, 60);
        writePicture("minigamesIconHeartEmpty", 20, 20, 90, 90, 90);
        writePicture("markOk", 20, 20, 0, 200, 0);
        writePicture("markWrong", 20, 20, 200, 0, 0);
        std::string hearts;
        // The keys heart1 to heart5 are how the tests look the hearts up; they stand 40 units
        // apart from y 140 down to 300.
        for (int i = 1; i <= 5; ++i) {
            hearts += (i > 1 ? ", " : "") +
                      picture("heart" + std::to_string(i), "minigamesIconHeart", 1100, 100 + 40 * i);
        }
        writeType("matchGame", "{\"CO2DNode\": {\"width\": 1280, \"height\": 768}, \"CO2DAnim\": "
                               "{\"resourceName\": \"bgPic\"}, \"COMinigamesMatch\": {\"name\": "
                               "\"testGame\"}, \"children\": [" + hearts + "]}");
        // At a sixtieth of a second a step, 0.6 seconds is 36 steps, so the tests step 37 to be
        // just past the end of a pair's timer.
        writeType("minigamesMatchTimer", "{\"COTimer\": {\"interval\": 0.6}}");
        writeType("minigamesMatchCorrect", "{\"CO2DNode\": {}, \"CO2DAnim\": {\"resourceName\": "
                                           "\"markOk\"}}");
        writeType("minigamesMatchIncorrect", "{\"CO2DNode\": {}, \"CO2DAnim\": {\"resourceName\": "
                                             "\"markWrong\"}}");
        // Seeding comes before the game is opened, so the first deal is the same in each run.
        gRandomGenerator.seed(4357);
    }

    // Red rises and blue falls by twice the shade. The largest shade used, 106, gives 212 and 43,
    // so both still fit a byte.
    void writeThumb(const std::string& floor, const std::string& name, int shade) {
        writePicture("floor/" + floor + "/" + name, 40, 40, uint8_t(shade * 2), 90,
                     uint8_t(255 - shade * 2));
    }

    // The pairs game opened from the map on the given open departments, past intro and guide.
    COMinigamesMatch* play(std::initializer_list<const char*> open = {"Rio_Fruit"}) {
        for (const char* department : open) {
            MRK3Save::setDepartmentOpen(department, true);
        }
        // The parameter named open hides the base class method, so the call needs this.
        COMinigames* host = this->open("matchGame", false, false);
        auto* match = dynamic_cast<COMinigamesMatch*>(host);
        EXPECT_TRUE(match);
        if (!match) {
            return nullptr;
        }
        press(host->getIntroPad(), "pad.play");
        // The guide is pressed only when it is there; the pause count below shows whether intro
        // and guide both let go of the game.
        if (KZEntity* guide = childOfType(host->owner(), "minigameGuide")) {
            press(guide, "pad.play");
        }
        EXPECT_EQ(host->getPauseCount(), 0);
        return match;
    }

    // The pads showing each thumbnail.
    static std::map<std::string, std::vector<KZEntity*>> byThumbnail(COMinigamesMatch* match) {
        // The map sorts by name, so the tests that take its first entries get the same goods
        // whatever the deal; only where their pads lie changes.
        std::map<std::string, std::vector<KZEntity*>> pads;
        for (KZEntity* pad : match->getPads()) {
            pads[COMinigamesMatch::thumbnailOf(pad)].push_back(pad);
        }
        return pads;
    }
    // A missing entity or picture gives a marker text, so a comparison fails with a readable value
    // and no null is followed.
    static std::string pictureOf(KZEntity* entity) {
        CO2DAnim* anim = entity ? entity->getComponent<CO2DAnim>() : nullptr;
        return anim ? anim->getResourceName() : "<none>";
    }
    static bool clickable(KZEntity* pad) { return pad->getComponent<COMouse>()->getPickEnabled(); }
    // The thumbnail is the pad's first child; the right or wrong mark is added behind it as child
    // 1.
    static KZEntity* thumbnail(KZEntity* pad) { return pad->getChildAt(0); }
    // Makes no step, so on return the pair is judged but normally still waits for its timer.
    void pair(COMinigamesMatch* match, KZEntity* a, KZEntity* b) {
        match->onPadClicked(a);
        match->onPadClicked(b);
    }
    // Clears every pair still on the board, one after another.
    void clearAll(COMinigamesMatch* match, std::vector<int>* progress = nullptr) {
        for (auto& [name, pads] : byThumbnail(match)) {
            // Cleared pads stay unclickable, so this skips names already paired off and lets the
            // method finish a board that is partly played.
            if (!clickable(pads[0])) {
                continue;
            }
            pair(match, pads[0], pads[1]);
            // Lets the timer run out before the next pair, so the progress noted below already
            // counts this one.
            steps(37);
            if (progress) {
                progress->push_back(match->getProgress());
            }
        }
    }
};

TEST_F(MatchTest, EveryCellHoldsOnePadAndEveryThumbnailTwo) {
    LogCapture log;
    COMinigamesMatch* match = play();
    ASSERT_EQ(match->getPads().size(), 40u);
    std::set<std::pair<int, int>> cells;
    for (KZEntity* pad : match->getPads()) {
        EXPECT_EQ(pad->zOrder(), 100);
        const KZ2DVec pos = pad->getComponent<CO2DNode>()->getPos();
        // Works the cell out from the position and then checks it backwards. A pad at (543, 300)
        // is column 3, row 2; one at x 593 also divides down to column 3, but the check against
        // 543 catches it.
        const int column = int(pos.x - 243) / 100, row = int(pos.y - 100) / 100;
        EXPECT_EQ(pos.x, 243 + column * 100.0f);
        EXPECT_EQ(pos.y, 100 + row * 100.0f);
        EXPECT_TRUE(column >= 0 && column < 8 && row >= 0 && row < 5);
        // Two pads on one cell would make one entry, so 40 entries mean that the 8 by 5 board is
        // full.
        cells.insert({column, row});
        EXPECT_EQ(pictureOf(pad), "minigamesCirclePad");
        EXPECT_EQ(pad->getNumChildren(), 1);
    }
    EXPECT_EQ(cells.size(), 40u);
    const auto pads = byThumbnail(match);
    EXPECT_EQ(pads.size(), 20u) << "no goods and colour dealt twice";
    for (const auto& [name, twins] : pads) {
        EXPECT_EQ(twins.size(), 2u) << name;
        EXPECT_EQ(name.find("_negative"), std::string::npos);
        EXPECT_EQ(name.find("_detective"), std::string::npos);
    }
    EXPECT_EQ(match->getGoal(), 10);
    EXPECT_EQ(match->getHearts(), 5);
    // One message for the malformed name shows that it was read and turned down, not merely
    // overlooked.
    EXPECT_EQ(log.count("goods_red_tmb names no colour"), 1) << log.text();
}

TEST_F(MatchTest, APairIsRightOnlyForTheSamePicture) {
    COMinigamesMatch* match = play();
    auto pads = byThumbnail(match);
    KZEntity* red1 = pads["mall1_dept1_goods_red_apple_tmb"][0];
    KZEntity* red2 = pads["mall1_dept1_goods_red_apple_tmb"][1];
    KZEntity* green = pads["mall1_dept1_goods_green_apple_tmb"][0];

    // Two colours of one goods are a wrong pair.
    match->onPadClicked(red1);
    EXPECT_EQ(pictureOf(red1), "minigamesCirclePadSelected");
    // If the same pad counted as a second choice it would match its own thumbnail and make a pair
    // by itself.
    match->onPadClicked(red1);
    EXPECT_EQ(match->getSelectedPad(), red1) << "the selected pad a second time changes nothing";
    match->onPadClicked(green);
    EXPECT_EQ(match->getHearts(), 4);
    // Hearts empty from the highest number down, so heart5 goes first and heart4 is still full.
    EXPECT_EQ(pictureOf(match->owner()->getByKey("heart5")), "minigamesIconHeartEmpty");
    EXPECT_EQ(pictureOf(match->owner()->getByKey("heart4")), "minigamesIconHeart");
    // Both pads are out of play while their timer runs, so neither can join another pair before
    // this one settles.
    EXPECT_FALSE(clickable(red1));
    EXPECT_FALSE(clickable(green));
    EXPECT_EQ(pictureOf(red1->getChildAt(1)), "markWrong");
    steps(37);
    EXPECT_TRUE(clickable(red1));
    // Back to one child: the mark is gone and only the thumbnail is left.
    EXPECT_EQ(red1->getNumChildren(), 1);
    EXPECT_EQ(pictureOf(green), "minigamesCirclePad");
    EXPECT_TRUE(match->getPairTimers().empty());

    // The red pad that was just in a wrong pair is used again, which also shows that a wrong pair
    // leaves its pads fit for play.
    pair(match, red1, red2);
    EXPECT_EQ(pictureOf(red2->getChildAt(1)), "markOk");
    EXPECT_EQ(match->getCorrectPairs().size(), 1u);
    steps(37);
    EXPECT_EQ(match->getPairsFound(), 1);
    EXPECT_EQ(match->getCompletedPairs().size(), 1u);
    EXPECT_FALSE(isVisible(thumbnail(red1)));
    EXPECT_FALSE(isVisible(thumbnail(red2)));
    EXPECT_FALSE(clickable(red2)) << "a cleared pad stays out of play";
    EXPECT_EQ(pictureOf(red1), "minigamesCirclePad");
    // One pair is only half a goal, so nothing ticks yet.
    EXPECT_EQ(match->getProgress(), 0);
}

TEST_F(MatchTest, EverySecondPairTicksAGoalAndTheTwentiethWins) {
    COMinigamesMatch* match = play();
    std::vector<int> progress;
    clearAll(match, &progress);
    ASSERT_EQ(progress.size(), 20u);
    for (size_t i = 0; i < progress.size(); ++i) {
        // Integer division gives the expected count: 0 after the first pair, 1 after the second
        // and third, and 10 after the twentieth.
        EXPECT_EQ(progress[i], int(i + 1) / 2) << "after pair " << i + 1;
    }
    steps(60);
    EXPECT_EQ(match->getResult(), "completed");
}

TEST_F(MatchTest, TheFifthWrongPairEndsTheAttemptWithItsFeedback) {
    COMinigamesMatch* match = play();
    auto pads = byThumbnail(match);
    // One pad of each picture, so any two of them make a wrong pair.
    std::vector<KZEntity*> firsts;
    for (auto& [name, twins] : pads) {
        firsts.push_back(twins[0]);
    }
    // The five pairs use entries 0 to 9 once each. No pad is used twice, which matters because the
    // pads of a wrong pair cannot be clicked until it settles and no step is made here.
    for (int wrong = 0; wrong < 5; ++wrong) {
        pair(match, firsts[2 * wrong], firsts[2 * wrong + 1]);
    }
    EXPECT_EQ(match->getHearts(), 0);
    EXPECT_TRUE(match->isEnded());
    EXPECT_EQ(match->getResult(), "incomplete");
    EXPECT_EQ(shownText(match->getCurrentPad()), "Failed");
    // No step has run, so all five pairs are still waiting although the attempt is already over.
    EXPECT_EQ(match->getWrongPairs().size(), 5u);
    EXPECT_EQ(firsts[9]->getNumChildren(), 2) << "the last pair's feedback was still added";
    EXPECT_TRUE(isVisible(firsts[9]->getChildAt(1)));
    EXPECT_FALSE(isVisible(firsts[0]->getChildAt(1))) << "earlier feedback hidden by the pause";
}

TEST_F(MatchTest, APauseHidesTheBoardAndHoldsThePendingPairs) {
    COMinigamesMatch* match = play();
    auto pads = byThumbnail(match);
    auto it = pads.begin();
    KZEntity* right1 = it->second[0];
    KZEntity* right2 = it->second[1];
    ++it;
    KZEntity* wrong1 = it->second[0];
    ++it;
    KZEntity* wrong2 = it->second[0];
    ++it;
    KZEntity* done1 = it->second[0];
    KZEntity* done2 = it->second[1];
    // This pair is cleared before the others are clicked, so the board holds a finished, a right
    // and a wrong pair when the pause comes.
    pair(match, done1, done2);
    steps(37);
    pair(match, right1, right2);
    pair(match, wrong1, wrong2);
    // Uses up 10 of the 36 steps of both waiting timers.
    steps(10);

    // Losing the window's focus is what pauses the game here; getting it back resumes it.
    PLWindow::instance()->eventDeactivated.raise();
    for (KZEntity* pad : match->getPads()) {
        EXPECT_FALSE(isVisible(thumbnail(pad)));
    }
    EXPECT_FALSE(isVisible(wrong1->getChildAt(1)));
    EXPECT_EQ(pictureOf(wrong1), "minigamesCirclePad");
    EXPECT_TRUE(isVisible(right1->getChildAt(1))) << "a right pair's feedback stays";
    // Far more than the timers have left, so they would have ended if the pause did not hold them.
    steps(120);
    EXPECT_EQ(match->getPairTimers().size(), 2u);
    EXPECT_EQ(match->getPairsFound(), 1);

    PLWindow::instance()->eventActivated.raise();
    EXPECT_TRUE(isVisible(thumbnail(right1)));
    EXPECT_TRUE(isVisible(thumbnail(wrong2)));
    EXPECT_FALSE(isVisible(thumbnail(done1))) << "a cleared pair stays hidden";
    EXPECT_TRUE(isVisible(wrong1->getChildAt(1)));
    EXPECT_EQ(pictureOf(wrong1), "minigamesCirclePadSelected");
    EXPECT_EQ(pictureOf(right2), "minigamesCirclePadSelected");
    // 10 + 24 = 34 steps, still short of 36; the four steps after that make 38 and let both pairs
    // settle.
    steps(24);
    EXPECT_EQ(match->getPairTimers().size(), 2u) << "they continue where they stopped";
    steps(4);
    EXPECT_TRUE(match->getPairTimers().empty());
    EXPECT_EQ(match->getPairsFound(), 2);
    EXPECT_TRUE(clickable(wrong1));
}

TEST_F(MatchTest, AnotherAttemptDealsAFreshBoard) {
    COMinigamesMatch* match = play();
    auto pads = byThumbnail(match);
    std::vector<KZEntity*> firsts;
    for (auto& [name, twins] : pads) {
        firsts.push_back(twins[0]);
    }
    // The names in pad order record the layout, which the new deal is compared with after the
    // restart.
    std::vector<std::string> before;
    for (KZEntity* pad : match->getPads()) {
        before.push_back(COMinigamesMatch::thumbnailOf(pad));
    }
    for (int wrong = 0; wrong < 5; ++wrong) {
        pair(match, firsts[2 * wrong], firsts[2 * wrong + 1]);
    }
    // A little over three seconds, after which the result screen with its button for another
    // attempt is there.
    steps(3 * 60 + 5);
    KZEntity* result = childOfType(match->owner(), "minigameSummaryFail2");
    ASSERT_TRUE(result);
    press(result, "pad.again");
    steps(1);
    EXPECT_EQ(match->getHearts(), 5);
    EXPECT_EQ(pictureOf(match->owner()->getByKey("heart5")), "minigamesIconHeart");
    ASSERT_EQ(match->getPads().size(), 40u);
    EXPECT_TRUE(match->getPairTimers().empty());
    EXPECT_TRUE(match->getWrongPairs().empty());
    EXPECT_EQ(match->getSelectedPad(), nullptr);
    std::vector<std::string> after;
    for (KZEntity* pad : match->getPads()) {
        after.push_back(COMinigamesMatch::thumbnailOf(pad));
        EXPECT_TRUE(clickable(pad));
        EXPECT_TRUE(isVisible(thumbnail(pad)));
    }
    // Compares order and not content: both boards hold the same twenty pictures twice, so only the
    // shuffle can make them differ.
    EXPECT_NE(before, after);
    EXPECT_EQ(byThumbnail(match).size(), 20u);
    // The board plays to a win again.
    clearAll(match);
    steps(60);
    EXPECT_EQ(match->getResult(), "completed");
}

TEST_F(MatchTest, SevenThumbnailsMakeASmallerBoardOfFourGoals) {
    LogCapture log;
    COMinigamesMatch* match = play({"Rio_Sport"});
    // Seven pictures twice make 14 pads, and seven pairs at two a goal round up to four goals.
    EXPECT_EQ(match->getPads().size(), 14u);
    EXPECT_EQ(match->getGoal(), 4);
    std::vector<int> progress;
    clearAll(match, &progress);
    // The seventh pair has no partner to fill its goal, so the last one ticks on that pair alone:
    // 3 after six pairs, 4 after seven.
    EXPECT_EQ(progress, (std::vector<int>{0, 1, 1, 2, 2, 3, 4}));
    steps(60);
    EXPECT_EQ(match->getResult(), "completed");
    // The short board is reported as an error even though it can be played to a win.
    EXPECT_GE(log.count("[error]"), 1);
}

TEST_F(MatchTest, NoThumbnailsMeanNoBoardAndTheWayOutIsTheMap) {
    LogCapture log;
    COMinigamesMatch* match = play({"Rio_Fashion"});
    EXPECT_TRUE(match->getPads().empty());
    EXPECT_EQ(match->getGoal(), 0);
    EXPECT_GE(log.count("no goods thumbnails"), 1) << log.text();
    // With a goal of 0 and progress of 0 the attempt must not count as won, however long it runs.
    steps(120);
    EXPECT_FALSE(match->isEnded());
    makeTheMapOpen();
    KZEntity* screen = match->owner();
    press(match->getConsole(), "map");
    press(childOfType(screen, "minigameExitConfirm"), "pad.ok");
    // Without a parent the game's screen has left the scene, so the player is not stuck on an
    // empty board.
    EXPECT_EQ(screen->getParent(), nullptr);
}

TEST_F(MatchTest, APairTimerWithoutItsTimerSettlesAtOnce) {
    // Replaces the timer's type with one that has no COTimer. This comes before play, so the
    // changed type is there when a pair asks for it.
    writeType("minigamesMatchTimer", "{\"CO2DNode\": {}}");
    COMinigamesMatch* match = play();
    auto pads = byThumbnail(match);
    auto& twins = pads.begin()->second;
    // Capturing starts after the deal, so the one error counted below comes from the pair.
    LogCapture log;
    pair(match, twins[0], twins[1]);
    // Counted with no step made, since there is no timer to wait for.
    EXPECT_EQ(match->getPairsFound(), 1);
    EXPECT_TRUE(match->getCorrectPairs().empty());
    EXPECT_TRUE(match->getPairTimers().empty());
    EXPECT_EQ(twins[0]->getNumChildren(), 1);
    EXPECT_EQ(log.count("[error]"), 1) << log.text();
}

} // namespace
