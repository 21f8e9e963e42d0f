// The odd-one-out game on a seeded generator: the deal, right and wrong presses, hearts, the
// goal count, the pause that stops a find's flight, another attempt, and small floors.
#include "MinigameTestSupport.h"

#include "core/KZMath.h"
#include "minigames/COMinigamesOddOneOut.h"
#include "scene/COAnimate.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/COMouse.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace minitest;

namespace {

// Plays the odd-one-out game on two small floors and checks its deals, presses, hearts, finds and
// pauses. The game lays pictures on three rows of five slots, two pads for each picture but one;
// the single one is the right answer. oddPad and pairPad read the current deal to choose a right
// or wrong press, so they must be asked again after each new deal. A find counts only when the
// check mark has run out, so tests step the game before reading progress, unless the mark is left
// out.
const char* const kFruit[][2] = {{"apple", "red"},  {"apple", "green"}, {"banana", "yellow"},
                                 {"pear", "green"}, {"plum", "purple"}, {"kiwi", "brown"}};
// Four goods here and six on the fruit floor make ten items, more than the eight different
// pictures a full deal needs. Used alone, these four give the small board.
const char* const kSport[][2] = {{"ball", "red"}, {"ball", "blue"}, {"racket", "yellow"},
                                 {"cap", "green"}};

class OddOneOutTest : public MinigameTest {
public:
    void SetUp() override {
        MinigameTest::SetUp();
        writeAsset("floor/stageDB.xml",
                   workbook({{"department", "mall"}, {"Rio_Fruit", "1"}, {"Rio_Sport", "1"}}));
        int shade = 0;
        std::vector<std::vector<std::string>> fruitRows = {{"id", "nameKey", "color"}};
        for (const auto& item : kFruit) {
            writeThumb("Rio_Fruit", std::string("mall1_dept1_goods_") + item[1] + "_" + item[0] +
                                        "_tmb", ++shade);
            // The shade doubles as the row's id, so ids run on from one floor to the next and do
            // not repeat.
            fruitRows.push_back({std::to_string(shade), item[0], item[1]});
        }
        // A row without a thumbnail and a negative variant add nothing.
        fruitRows.push_back({"90", "melon", "green"});
        writeThumb("Rio_Fruit", "mall1_dept1_goods_red_apple_tmb_negative", 90);
        writeAsset("floor/Rio_Fruit/items.xml", workbook(fruitRows));
        std::vector<std::vector<std::string>> sportRows = {{"id", "nameKey", "color"}};
        for (const auto& item : kSport) {
            writeThumb("Rio_Sport", std::string("mall1_dept2_goods_") + item[1] + "_" + item[0] +
                                        "_tmb", ++shade);
            sportRows.push_back({std::to_string(shade), item[0], item[1]});
        }
        writeAsset("floor/Rio_Sport/items.xml", workbook(sportRows));
        writePicture("minigamesCirclePad", 90, 90, 240, 240, 220);
        writePicture("minigamesIconHeart", 20, 20, 230, 40, 60);
        writePicture("minigamesIconHeartEmpty", 20, 20, 90, 90, 90);
        writePicture("pic_miniGamesMarkTrue", 20, 20, 0, 200, 0);
        writePicture("pic_miniGamesMarkFalse", 20, 20, 200, 0, 0);
        writeGame("oddGame", true, true);
        // The seed is set before any game opens, so the deals are the same from run to run.
        gRandomGenerator.seed(4357);
    }

    // check and box choose whether the type gets the mark that times a find and the place where
    // the found item flies to. Leaving both out gives the bare game that one test plays.
    void writeGame(const std::string& name, bool check, bool box) {
        std::string kids;
        for (int i = 1; i <= 5; ++i) {
            // The hearts always come first, so the optional children below can begin with a comma.
            kids += (i > 1 ? ", " : "") + picture("heart" + std::to_string(i),
                                                  "minigamesIconHeart", 1100, 100 + 40 * i);
        }
        if (check) {
            kids += ", {\"key\": \"check\", \"CO2DNode\": {\"pos\": " + at(300, 300) +
                    "}, \"CO2DAnim\": {\"resourceName\": \"pic_miniGamesMarkTrue\"}, "
                    "\"COAnimate\": {}}";
        }
        // The box has no picture, since the game needs only its position; a found item is expected
        // to land at exactly (300, 600).
        if (box) {
            kids += ", {\"key\": \"boxOver\", \"CO2DNode\": {\"pos\": " + at(300, 600) + "}}";
        }
        writeType(name, "{\"CO2DNode\": {\"width\": 1280, \"height\": 768}, \"CO2DAnim\": "
                        "{\"resourceName\": \"bgPic\"}, \"COMinigamesOddOneOut\": {\"name\": "
                        "\"testGame\"}, \"children\": [" + kids + "]}");
    }

    // Shades 1 to 10 give red values from 10 to 100, so the ten thumbnails differ. The negative
    // variant's 90 makes 900, which wraps to 132 in a byte and still differs from them.
    void writeThumb(const std::string& floor, const std::string& name, int shade) {
        writePicture("floor/" + floor + "/" + name, 40, 40, uint8_t(shade * 10), 90,
                     uint8_t(255 - shade * 10));
    }

    // Opened from the map on the given open departments, past intro and guide.
    COMinigamesOddOneOut* play(std::initializer_list<const char*> open = {"Rio_Fruit", "Rio_Sport"},
                               const std::string& type = "oddGame", bool timed = false) {
        for (const char* department : open) {
            MRK3Save::setDepartmentOpen(department, true);
        }
        // The parameter open hides the base class method of that name, so this is needed.
        COMinigames* host = this->open(type, false, timed);
        auto* odd = dynamic_cast<COMinigamesOddOneOut*>(host);
        EXPECT_TRUE(odd);
        if (!odd) {
            return nullptr;
        }
        steps(1);
        press(host->getIntroPad(), "pad.play");
        if (KZEntity* guide = childOfType(host->owner(), "minigameGuide")) {
            press(guide, "pad.play");
        }
        EXPECT_EQ(host->getPauseCount(), 0);
        return odd;
    }

    // Gives a marker text for a missing entity or picture, so a failed comparison shows it and no
    // null is followed.
    static std::string pictureOf(KZEntity* entity) {
        CO2DAnim* anim = entity ? entity->getComponent<CO2DAnim>() : nullptr;
        return anim ? anim->getResourceName() : "<none>";
    }
    // How often each picture lies on a used slot.
    static std::map<std::string, int> census(COMinigamesOddOneOut* odd) {
        std::map<std::string, int> count;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 5; ++c) {
                // Unused slots still have an item entity, so they are left out or their pictures
                // would spoil the count.
                if (odd->isSlotUsed(r, c)) {
                    ++count[pictureOf(odd->getItem(r, c))];
                }
            }
        }
        return count;
    }
    // Reads the odd slot at the moment of the call; a pad kept from an earlier deal may belong to
    // a pair by now.
    static KZEntity* oddPad(COMinigamesOddOneOut* odd) {
        return odd->getPad(odd->getOddRow(), odd->getOddColumn());
    }
    // A pad of a pair: any used slot but the odd one.
    static KZEntity* pairPad(COMinigamesOddOneOut* odd) {
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 5; ++c) {
                // Scans from the top left, so the answer is slot (0, 0), or (0, 1) when the odd
                // picture lies on the first. With no pair dealt the result is null.
                if (odd->isSlotUsed(r, c) && (r != odd->getOddRow() || c != odd->getOddColumn())) {
                    return odd->getPad(r, c);
                }
            }
        }
        return nullptr;
    }
    static float opacityOf(KZEntity* entity) {
        return entity->getComponent<CO2DRenderable>()->getOpacity();
    }
};

TEST_F(OddOneOutTest, TheOddPictureLiesOnceOnItsSlotAndEveryOtherTwice) {
    COMinigamesOddOneOut* odd = play();
    ASSERT_EQ(odd->getAllItems().size(), 10u);
    for (int deal = 0; deal < 20; ++deal) {
        const auto count = census(odd);
        // Fifteen slots hold seven pairs and one single picture: 7 * 2 + 1 = 15, so eight
        // different pictures.
        ASSERT_EQ(count.size(), 8u);
        const std::string oddPicture = pictureOf(odd->getItem(odd->getOddRow(), odd->getOddColumn()));
        for (const auto& [picture, n] : count) {
            EXPECT_EQ(n, picture == oddPicture ? 1 : 2) << picture << " in deal " << deal;
        }
        // Deals again without a find, so twenty deals can be checked quickly and the goal count is
        // left alone.
        odd->newDeal();
    }
    for (int c = 0; c < 5; ++c) {
        for (int r = 0; r < 3; ++r) {
            const KZ2DVec pos = odd->getPad(r, c)->getComponent<CO2DNode>()->getPos();
            // Slots are 103 units apart both ways, so the last one, row 2 and column 4, lies at
            // (940, 406).
            EXPECT_EQ(pos.x, 528 + 103 * c);
            EXPECT_EQ(pos.y, 200 + 103 * r);
            EXPECT_EQ(odd->getItem(r, c)->getComponent<CO2DNode>()->getPos().x, pos.x);
        }
    }
    EXPECT_EQ(odd->getGoal(), 5);
}

TEST_F(OddOneOutTest, APairCostsAHeartEachTimeAndKeepsTheDeal) {
    COMinigamesOddOneOut* odd = play();
    // The count of pictures and the odd slot are kept to show that wrong presses leave the deal as
    // it was.
    const auto before = census(odd);
    const int oddRow = odd->getOddRow(), oddColumn = odd->getOddColumn();
    KZEntity* pad = pairPad(odd);
    // The pad answers the button's press through the input queue.
    press(pad);
    EXPECT_EQ(odd->getHeartsLost(), 1);
    EXPECT_EQ(pictureOf(odd->getCheckMark()), "pic_miniGamesMarkFalse");
    // Hearts empty from heart1 upwards, so the first loss takes heart1 and leaves heart2 full.
    EXPECT_EQ(pictureOf(odd->owner()->getByKey("heart1")), "minigamesIconHeartEmpty");
    EXPECT_EQ(pictureOf(odd->owner()->getByKey("heart2")), "minigamesIconHeart");
    // Lets the first wrong mark run out, so the later presses begin with no mark showing.
    steps(90);
    for (int lost = 2; lost <= 4; ++lost) {
        // No step between these presses: a wrong mark still on show does not hold back the next
        // wrong press or its cost.
        odd->onPadPressed(pad, 0, 0);
        EXPECT_EQ(odd->getHeartsLost(), lost);
    }
    EXPECT_EQ(census(odd), before);
    EXPECT_EQ(odd->getOddRow(), oddRow);
    EXPECT_EQ(odd->getOddColumn(), oddColumn);
    EXPECT_FALSE(odd->isEnded());
    // The fifth loss ends the attempt inside the press itself, with no step needed.
    odd->onPadPressed(pad, 0, 0);
    EXPECT_TRUE(odd->isEnded());
    EXPECT_EQ(odd->getResult(), "incomplete");
}

TEST_F(OddOneOutTest, ARightPressDuringAWrongMarkRestartsTheMarkAndFiveWin) {
    COMinigamesOddOneOut* odd = play();
    auto* mark = odd->getCheckMark()->getComponent<COAnimate>();
    // Leaves a wrong mark running that the right press must cut short.
    odd->onPadPressed(pairPad(odd), 0, 0);
    steps(30);
    // Thirty steps are about half a second, so the mark has clearly moved on before it is set back
    // to 0.
    EXPECT_GT(mark->elapsed(), 0.4f);
    // Fetched before the press, because the pads are dealt anew once the find counts and the odd
    // slot may then be another one.
    KZEntity* item = odd->getItem(odd->getOddRow(), odd->getOddColumn());
    odd->onPadPressed(oddPad(odd), 0, 0);
    EXPECT_EQ(mark->elapsed(), 0.0f);
    EXPECT_EQ(pictureOf(odd->getCheckMark()), "pic_miniGamesMarkTrue");
    EXPECT_EQ(odd->getFlyingItem(), item);
    // Presses while the find is shown change nothing.
    odd->onPadPressed(pairPad(odd), 0, 0);
    EXPECT_EQ(odd->getHeartsLost(), 1);
    // After 60 steps the item has landed and faded out while the mark still runs; with 20 more the
    // mark ends and the find counts.
    steps(60);
    EXPECT_EQ(odd->getProgress(), 0) << "counted only at the mark's end";
    const KZ2DVec landed = item->getComponent<CO2DNode>()->getPos();
    EXPECT_EQ(landed.x, 300);
    EXPECT_EQ(landed.y, 600);
    EXPECT_EQ(opacityOf(item), 0.0f);
    steps(20);
    EXPECT_EQ(odd->getProgress(), 1);
    EXPECT_FALSE(odd->isAnswered()) << "a new deal";
    // The odd pad is looked up afresh in each round, since the find before it brought a new deal.
    for (int found = 2; found <= 5; ++found) {
        odd->onPadPressed(oddPad(odd), 0, 0);
        steps(80);
        EXPECT_EQ(odd->getProgress(), found);
    }
    // The game stays answered after the fifth find, so a later press cannot count a sixth.
    EXPECT_TRUE(odd->isAnswered()) << "no sixth deal";
}

TEST_F(OddOneOutTest, APauseStopsAFindButNotAWrongMark) {
    COMinigamesOddOneOut* odd = play();
    auto* mark = odd->getCheckMark()->getComponent<COAnimate>();
    odd->onPadPressed(pairPad(odd), 0, 0);
    odd->pause();
    steps(10);
    // Ten steps are about 0.17 seconds, which is enough to pass 0.1 if the mark was not stopped.
    EXPECT_GT(mark->elapsed(), 0.1f) << "a wrong mark runs on";
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 5; ++c) {
            EXPECT_FALSE(isVisible(odd->getItem(r, c)));
        }
    }
    odd->resume();
    EXPECT_TRUE(isVisible(odd->getItem(0, 0)));
    // Clears the wrong mark away before the find, so the time read next belongs to the find alone.
    steps(90);

    KZEntity* item = odd->getItem(odd->getOddRow(), odd->getOddColumn());
    odd->onPadPressed(oddPad(odd), 0, 0);
    steps(30);
    odd->pause();
    // Mark time and item position are both noted under the pause; neither may change in the 120
    // steps that follow, although a running find would have ended by then.
    const float markAt = mark->elapsed();
    const KZ2DVec at = item->getComponent<CO2DNode>()->getPos();
    steps(120);
    EXPECT_EQ(mark->elapsed(), markAt);
    EXPECT_EQ(item->getComponent<CO2DNode>()->getPos().x, at.x);
    EXPECT_EQ(odd->getProgress(), 0);
    odd->resume();
    // With the 30 steps before the pause this makes 110, more than the 80 a find needs.
    steps(80);
    EXPECT_EQ(odd->getProgress(), 1);
}

TEST_F(OddOneOutTest, AnotherAttemptRefillsHeartsAndShowsTheFlownItem) {
    COMinigamesOddOneOut* odd = play();
    odd->onPadPressed(pairPad(odd), 0, 0);
    KZEntity* item = odd->getItem(odd->getOddRow(), odd->getOddColumn());
    odd->onPadPressed(oddPad(odd), 0, 0);
    // At 55 steps the item has faded out but the find has not counted yet, so the restart comes in
    // the middle of it.
    steps(55);
    ASSERT_EQ(opacityOf(item), 0.0f);
    odd->restart();
    steps(30);
    EXPECT_EQ(odd->getHeartsLost(), 0);
    EXPECT_EQ(pictureOf(odd->owner()->getByKey("heart1")), "minigamesIconHeart");
    // The same item entity serves the next attempt, so its opacity must be put back or its slot
    // would look empty.
    EXPECT_EQ(opacityOf(item), 1.0f);
    EXPECT_EQ(odd->getFlyingItem(), nullptr);
    bool onSlot = false;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 5; ++c) {
            // The rows lie at y 200, 303 and 406, so an item left at the box's 600 would fail this
            // check.
            onSlot |= odd->getItem(r, c) == item &&
                      item->getComponent<CO2DNode>()->getPos().y == 200 + 103 * r;
        }
    }
    EXPECT_TRUE(onSlot);
}

TEST_F(OddOneOutTest, RepeatedRowsAndSharedThumbnailsCountOnce) {
    // These sheets replace those from SetUp, which works because play opens the game only
    // afterwards.
    writeAsset("floor/Rio_Fruit/items.xml",
               workbook({{"id", "nameKey", "color"},
                         {"1", "apple", "red"},
                         {"2", "apple", "red"},
                         {"3", "pear", "green"},
                         {"4", "banana", "yellow"}}));
    // The same picture in two floors would show the odd item twice.
    writeThumb("Rio_Sport", "mall1_dept1_goods_red_apple_tmb", 1);
    writeAsset("floor/Rio_Sport/items.xml",
               workbook({{"id", "nameKey", "color"}, {"1", "apple", "red"}, {"2", "cap", "green"}}));
    // Red apple now stands in three rows over the two floors, but its picture may enter the item
    // list just once.
    COMinigamesOddOneOut* odd = play();
    std::set<std::string> pictures;
    for (const StringTriple& item : odd->getAllItems()) {
        // The insert reports false for a picture already in the set, so a repeat fails and names
        // the picture.
        EXPECT_TRUE(pictures.insert(item.third).second) << item.third;
    }
    for (int deal = 0; deal < 10; ++deal) {
        int singles = 0;
        for (const auto& [picture, n] : census(odd)) {
            // Adds 1 for each picture that lies on one slot only. A picture listed twice could be
            // dealt as a pair and as the odd one, which would leave no single.
            singles += n == 1;
        }
        EXPECT_EQ(singles, 1);
        odd->newDeal();
    }
}

// Floors that sell few goods fill the board with the other colours their thumbnails show; the
// rows they sell come first.
TEST_F(OddOneOutTest, FloorsOfFewGoodsFillTheBoardFromTheirOtherThumbnails) {
    LogCapture log;
    writeAsset("floor/Rio_Fruit/items.xml",
               workbook({{"id", "nameKey", "color"}, {"1", "apple", "red"}, {"2", "pear", "green"}}));
    writeAsset("floor/Rio_Sport/items.xml",
               workbook({{"id", "nameKey", "color"}, {"1", "ball", "red"}, {"2", "cap", "green"}}));
    COMinigamesOddOneOut* odd = play();
    EXPECT_EQ(log.count("goods with thumbnails"), 0) << log.text();
    // The thumbnails from SetUp are still there: ten in all, of which four are sold, so six are
    // left to fill up with.
    ASSERT_EQ(odd->getAllItems().size(), 10u) << "four sold, six more colours";
    const char* sold[] = {"apple", "pear", "ball", "cap"};
    // The sold goods come in floor and row order, fruit before sport, ahead of the fillers.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(odd->getAllItems()[i].first, sold[i]);
    }
    for (int deal = 0; deal < 5; ++deal) {
        int used = 0;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 5; ++c) {
                used += odd->isSlotUsed(r, c) && isVisible(odd->getItem(r, c));
            }
        }
        // A full board needs eight pictures, so without the fillers the four sold goods would
        // cover only seven slots.
        EXPECT_EQ(used, 15);
        EXPECT_EQ(census(odd).size(), 8u);
        odd->newDeal();
    }
}

// Damaged data: a floor of four thumbnails in all deals what it has on seven slots.
TEST_F(OddOneOutTest, FourItemsUseSevenSlots) {
    LogCapture log;
    // With the fruit floor closed only the sport floor's four goods are left: three pairs and the
    // odd one, 3 * 2 + 1 = 7 slots.
    COMinigamesOddOneOut* odd = play({"Rio_Sport"});
    EXPECT_EQ(log.count("only 4 goods"), 1) << log.text();
    int used = 0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 5; ++c) {
            used += odd->isSlotUsed(r, c);
            if (!odd->isSlotUsed(r, c)) {
                EXPECT_FALSE(isVisible(odd->getItem(r, c)));
                EXPECT_FALSE(isVisible(odd->getPad(r, c)));
                // An unused pad is hidden and also closed to the mouse, so an empty place on the
                // board cannot cost a heart.
                EXPECT_FALSE(odd->getPad(r, c)->getComponent<COMouse>()->getPickEnabled());
            }
        }
    }
    EXPECT_EQ(used, 7);
    EXPECT_EQ(census(odd).size(), 4u);
    // Resuming shows the items again, and it must show just the used ones and not all fifteen.
    odd->pause();
    odd->resume();
    int shown = 0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 5; ++c) {
            shown += isVisible(odd->getItem(r, c));
        }
    }
    EXPECT_EQ(shown, 7) << "empty slots stay hidden through a pause";
    // The small deal still plays: a find on it counts as usual after 80 steps.
    odd->onPadPressed(oddPad(odd), 0, 0);
    steps(80);
    EXPECT_EQ(odd->getProgress(), 1);
}

TEST_F(OddOneOutTest, NoItemsNoDeal) {
    LogCapture log;
    // Replaces the department list, so the only floor is one whose sheet has a header and no rows.
    writeAsset("floor/stageDB.xml", workbook({{"department", "mall"}, {"Rio_Bare", "1"}}));
    writeAsset("floor/Rio_Bare/items.xml", workbook({{"id", "nameKey", "color"}}));
    COMinigamesOddOneOut* odd = play({"Rio_Bare"});
    EXPECT_EQ(log.count("no deal"), 1) << log.text();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 5; ++c) {
            EXPECT_FALSE(odd->isSlotUsed(r, c));
            // Each pad is pressed directly, past the mouse setting, so the handler itself has to
            // turn down presses when there is no deal.
            odd->onPadPressed(odd->getPad(r, c), 0, 0);
        }
    }
    EXPECT_EQ(odd->getHeartsLost(), 0);
}

TEST_F(OddOneOutTest, WithoutMarkOrBoxAFindCountsAtOnceInPlace) {
    // Written under its own name, so the usual game type stays as SetUp made it.
    writeGame("bareOdd", false, false);
    LogCapture log;
    COMinigamesOddOneOut* odd = play({"Rio_Fruit", "Rio_Sport"}, "bareOdd");
    EXPECT_EQ(log.count("check"), 1) << log.text();
    KZEntity* item = odd->getItem(odd->getOddRow(), odd->getOddColumn());
    // The slot is noted first; with no box to fly to, the item must still have this x after 60
    // steps.
    const KZ2DVec at = item->getComponent<CO2DNode>()->getPos();
    odd->onPadPressed(oddPad(odd), 0, 0);
    // Read with no step made: without a mark there is no end to wait for, so the press counts the
    // find itself.
    EXPECT_EQ(odd->getProgress(), 1);
    EXPECT_EQ(log.count("counts at once"), 1);
    steps(60);
    EXPECT_EQ(item->getComponent<CO2DNode>()->getPos().x, at.x);
}

} // namespace
