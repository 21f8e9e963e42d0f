// The box-packing game on a seeded generator: placements by shape, turn and cell, turning,
// taking a placed box back, a full big box closing, the last goal, the big-box timer in both
// modes, the belt's start run, the speed button and the bin, another attempt, the right button
// under the intro pad, and a board without its keyed parts.
#include "MinigameTestSupport.h"

#include "minigames/COMinigamesBox.h"
#include "scene/COAnimate.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/COMouse.h"
#include "support/LogCapture.h"
#include "ui/COGraphicTimer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace minitest;

namespace {

// Each test gets its entity types and pictures written afresh by SetUp(), opens a board with
// play(), and then either calls the game's handlers directly or sends clicks through the input
// queue. The static helpers read the result back from the entities. A step counts as a sixtieth of
// a second: 60 steps move a running timer by 1.0.
class BoxTest : public MinigameTest {
public:
    void SetUp() override {
        MinigameTest::SetUp();
        // One picture for each of the seven shapes. All are 180 by 180, three cells of 60 each
        // way, so the tests aim at local point (90, 90) to hit the middle of a box.
        for (int shape = 1; shape <= 7; ++shape) {
            writePicture("minigameBox_0" + std::to_string(shape), 180, 180, uint8_t(30 * shape),
                         100, 200);
        }
        writePicture("minigameBoxCell", 60, 60, 240, 220, 160);
        writePicture("minigameBoxBigBox", 260, 200, 150, 100, 50);
        writePicture("minigameBoxTimer", 40, 40, 0, 0, 200);
        writePicture("minigameBoxLid", 260, 200, 200, 160, 90);
        writePicture("minigameBoxCheck", 50, 50, 0, 200, 0);
        writePicture("pic_miniGamesMarkFalse", 50, 50, 200, 0, 0);
        writePicture("minigameBoxBin", 100, 100, 90, 90, 90);
        writePicture("minigameBoxBinOver", 100, 100, 120, 120, 120);
        writePicture("minigameBoxBinDown", 100, 100, 60, 60, 60);
        writePicture("minigameBoxSpeed", 100, 60, 250, 120, 0);
        writePicture("tutNoClick_Entire", 1280, 768, 0, 0, 0);
        std::string cells;
        // Cells are numbered by rows, four across and three down. Cell 6 gives r = 5 / 4 = 1 and c
        // = 5 % 4 = 1, so its centre lies at (90, 90). They start invisible because a visible cell
        // is how a filled one is recognised, and they carry COMouse so that a click can land on
        // them.
        for (int n = 1; n <= 12; ++n) {
            const int r = (n - 1) / 4, c = (n - 1) % 4;
            cells += std::string(n > 1 ? ", " : "") + "{\"key\": \"" + std::to_string(n) +
                     "\", \"CO2DNode\": {\"pos\": " + at(30 + 60 * c, 30 + 60 * r) +
                     ", \"refPosType\": \"CO2D_CENTER\", \"width\": 60, \"height\": 60}, "
                     "\"CO2DAnim\": {\"resourceName\": \"minigameBoxCell\", \"visible\": false}, "
                     "\"COMouse\": {}}";
        }
        // The inner area is 240 by 180, exactly 4 by 3 cells of 60, and sits 10 in from each side
        // of the 260 by 200 picture. The timer's interval of 40 is what the timer tests count
        // against: 45 seconds to outlast it, 39.9 to stand just before it.
        writeType("minigameBoxBigBox",
                  "{\"CO2DNode\": {\"posType\": \"CO2D_CENTER\", \"refPosType\": \"CO2D_CENTER\", "
                  "\"pos\": " + at(0, -200) + "}, \"CO2DAnim\": {\"resourceName\": "
                  "\"minigameBoxBigBox\"}, \"COAnimate\": {}, \"children\": [{\"key\": "
                  "\"smallbox\", \"CO2DNode\": {\"pos\": " + at(10, 10) +
                  ", \"width\": 240, \"height\": 180}, \"children\": [" + cells +
                  "]}, {\"key\": \"timer\", \"CO2DNode\": {\"pos\": " + at(220, -20) +
                  "}, \"COTimer\": {\"interval\": 40}, \"COGraphicTimer\": {}, \"CO2DAnim\": "
                  "{\"resourceName\": \"minigameBoxTimer\"}}]}");
        // Belt boxes name no picture here, unlike the other types.
        writeType("minigameBoxBelt", "{\"CO2DNode\": {\"refPosType\": \"CO2D_CENTER\"}, "
                                     "\"CO2DAnim\": {}, \"COMouse\": {}}");
        // The two marks differ only in picture and place: the lid sits at offset 0 and the check
        // at 80. The closing test looks for that same 80 between the check and the big box.
        for (const char* mark : {"minigameBoxLid", "minigameBoxCheck"}) {
            writeType(mark, std::string("{\"CO2DNode\": {\"posType\": \"CO2D_CENTER\", "
                                        "\"refPosType\": \"CO2D_CENTER\", \"pos\": ") +
                                at(mark == std::string("minigameBoxCheck") ? 80 : 0, 0) +
                                "}, \"CO2DAnim\": {\"resourceName\": \"" + mark +
                                "\"}, \"COAnimate\": {}}");
        }
        writeType("minigameBoxAnnounce",
                  "{\"CO2DNode\": {}, \"CO2DPLText\": {\"font\": \"default\", \"text\": \"Done\"}}");
        // Two boards from one writer: the first has belt, speed button, bin and cave, the second
        // has no children, for the test of missing parts.
        writeGame("boxGame", true);
        writeGame("bareBox", false);
        // The fixed seed is set again before each test, so the shapes and turns that come up do
        // not depend on which tests ran earlier.
        gRandomGenerator.seed(4357);
    }

    // With parts false the children list is empty and the rest of the board stays the same. The
    // cave's x of 1150 is the number the cave test measures from.
    void writeGame(const std::string& name, bool parts) {
        const std::string kids =
            parts ? "{\"key\": \"belt\", \"CO2DNode\": {\"pos\": " + at(0, 420) +
                        "}, \"COAnimate\": {}}, " + button("speedBox", "minigameBoxSpeed", 30, 150) +
                        ", {\"key\": \"bin\", \"CO2DNode\": {\"pos\": " + at(1150, 140) +
                        "}, \"CO2DAnim\": {\"resourceName\": \"minigameBoxBin\"}, \"COMouse\": "
                        "{}}, {\"key\": \"cave\", \"CO2DNode\": {\"pos\": " + at(1150, 0) + "}}"
                  : std::string();
        writeType(name, "{\"CO2DNode\": {\"width\": 1280, \"height\": 768}, \"CO2DAnim\": "
                        "{\"resourceName\": \"bgPic\"}, \"COMinigamesBox\": {\"name\": "
                        "\"testGame\"}, \"children\": [" + kids + "]}");
    }

    // Opened from the map, played past the intro and the guide.
    COMinigamesBox* play(const std::string& type = "boxGame", bool timed = false) {
        COMinigames* host = open(type, false, timed);
        auto* box = dynamic_cast<COMinigamesBox*>(host);
        // EXPECT and a null return instead of ASSERT, because a fatal gtest assertion returns void
        // and this helper returns a pointer.
        EXPECT_TRUE(box);
        if (!box) {
            return nullptr;
        }
        steps(1);
        press(host->getIntroPad(), "pad.play");
        // The guide is optional, so it is pressed only if it exists. The pause count is checked
        // afterwards because a board still held by a pause would make later failures hard to read.
        if (KZEntity* guide = childOfType(host->owner(), "minigameGuide")) {
            press(guide, "pad.play");
        }
        EXPECT_EQ(host->getPauseCount(), 0);
        return box;
    }

    // A new belt box of the shape (the seeded generator's next boxes until one has it).
    static KZEntity* boxOfShape(COMinigamesBox* game, int shape) {
        // Boxes of other shapes spawned on the way stay on the belt, so the belt's length after
        // this call depends on the seed. Tests that need a certain number of boxes must bring it
        // about themselves. The limit of 200 turns a shape that does not come up into a failure
        // instead of an endless loop.
        for (int tries = 0; tries < 200; ++tries) {
            KZEntity* box = game->spawnBox();
            if (game->shapeOf(box) == shape) {
                return box;
            }
        }
        ADD_FAILURE() << "no box of shape " << shape;
        return nullptr;
    }
    static CO2DNode* nodeOf(KZEntity* entity) { return entity->getComponent<CO2DNode>(); }
    // Takes a box of the shape, turns it upright plus turns, and puts it on cell n.
    static bool place(COMinigamesBox* game, int shape, int turns, KZEntity* bigBox, int n) {
        // The rotation is set outright after the box is taken, replacing whatever turn it was
        // spawned with. Cell n becomes the anchor the shape is laid around. On a refusal the
        // result is false and the box is still in the hand, so the caller has to get rid of it.
        KZEntity* box = boxOfShape(game, shape);
        game->pickUp(box);
        nodeOf(box)->setRotation(90.0f * turns);
        return game->tryPlace(COMinigamesBox::cellOf(bigBox, n), n);
    }
    // Reads occupancy from what the player would see, the visible cells, not from the game's
    // records, so a cell left showing after its box is gone is caught.
    static std::set<int> filled(KZEntity* bigBox) {
        std::set<int> cells;
        for (int n = 1; n <= 12; ++n) {
            if (isVisible(COMinigamesBox::cellOf(bigBox, n))) {
                cells.insert(n);
            }
        }
        return cells;
    }
    // Fills the big box with twelve single cells.
    static void fill(COMinigamesBox* game, KZEntity* bigBox) {
        // Cells already filled are skipped, so a big box holding the four-cell square takes eight
        // singles more. The placement that fills the twelfth cell also starts the closing.
        for (int n = 1; n <= 12; ++n) {
            if (!isVisible(COMinigamesBox::cellOf(bigBox, n))) {
                EXPECT_TRUE(place(game, 1, 0, bigBox, n)) << n;
            }
        }
    }
    static std::string pictureOf(KZEntity* entity) {
        auto* anim = entity ? entity->getComponent<CO2DAnim>() : nullptr;
        return anim ? anim->getResourceName() : "<none>";
    }
    static COTimer* timerOf(KZEntity* bigBox) {
        return COMinigamesBox::timerOf(bigBox)->getComponent<COTimer>();
    }
};

TEST_F(BoxTest, PlacementsByShapeTurnAndCell) {
    COMinigamesBox* game = play();
    ASSERT_TRUE(game);
    ASSERT_EQ(game->getBigBoxes().size(), 2u);
    // An empty set stands for a refusal, which lets one comparison serve both outcomes: after a
    // refusal the big box must show no cell at all, not even part of the shape.
    struct Case {
        int shape, turns, cell;
        std::set<int> cells; // empty: refused
    };
    // The anchor of the square is its lower right cell, so cell 6 gives 1, 2, 5 and 6. The row on
    // cells 5 and 8 guards against plain number arithmetic, where 5 - 1 = 4 and 8 + 1 = 9 are real
    // cells but lie in other rows. Shape 6 fixes the turning direction: unturned on cell 7 it
    // covers 3, 4, 7 and 11, after three turns 6, 7, 8 and 12, so one turn carries the cell right
    // of the anchor to the place above it.
    const Case cases[] = {
        {4, 0, 1, {}},                // the square's upper-left cell would lie in row -1
        {4, 0, 6, {1, 2, 5, 6}},
        {5, 1, 6, {2, 6, 10}},        // a row turned once stands upright
        {5, 0, 5, {}},                // sticks out on the left
        {5, 0, 8, {}},                // and on the right
        {2, 0, 10, {6, 10}},
        {2, 0, 2, {}},                // sticks out at the top
        {3, 1, 6, {1, 5, 6}},
        {7, 2, 7, {7, 11, 12, 3}},
        {6, 3, 7, {6, 7, 8, 12}},
        {4, 0, 12, {7, 8, 11, 12}},
    };
    for (const Case& c : cases) {
        KZEntity* bigBox = game->getBigBoxes()[0];
        const bool placed = place(game, c.shape, c.turns, bigBox, c.cell);
        EXPECT_EQ(placed, !c.cells.empty()) << "shape " << c.shape << " on " << c.cell;
        EXPECT_EQ(filled(bigBox), c.cells) << "shape " << c.shape << " on " << c.cell;
        if (placed) {
            // The newest placement is last in the list, so back() is the box just put down.
            KZEntity* box = game->getPlacedBoxes(bigBox).back();
            EXPECT_EQ(game->placementOf(box)->anchor, c.cell);
            EXPECT_EQ(game->getHeldBox(), nullptr);
            // Taken back for the next case: its cells go at once.
            game->pickUp(box);
            EXPECT_TRUE(filled(bigBox).empty());
        }
        // Whatever is in the hand goes into the bin before the next case.
        game->onBinClick(nullptr);
        EXPECT_EQ(game->getHeldBox(), nullptr);
    }
}

TEST_F(BoxTest, AFilledCellRefusesAndTheBoxStaysInTheHand) {
    COMinigamesBox* game = play();
    KZEntity* bigBox = game->getBigBoxes()[1];
    ASSERT_TRUE(place(game, 4, 0, bigBox, 6));
    KZEntity* box = boxOfShape(game, 2);
    game->pickUp(box);
    nodeOf(box)->setRotation(0.0f);
    // Shape 2 covers its anchor and the cell above, so on 10 it needs 6 and 10, and the square
    // holds 6. The refusal must leave cell 10 unmarked too. On 11 it needs 7 and 11, which are
    // both free.
    EXPECT_FALSE(game->tryPlace(COMinigamesBox::cellOf(bigBox, 10), 10)) << "cell 6 is filled";
    EXPECT_EQ(game->getHeldBox(), box);
    // In the hand a box is raised to z-order 1000 and cannot be picked itself, so a click at the
    // pointer can reach the cell beneath it. Both must survive a refusal, since the box is still
    // held.
    EXPECT_EQ(box->zOrder(), 1000);
    EXPECT_FALSE(box->getComponent<COMouse>()->getPickEnabled());
    EXPECT_EQ(filled(bigBox), (std::set<int>{1, 2, 5, 6}));
    EXPECT_TRUE(game->tryPlace(COMinigamesBox::cellOf(bigBox, 11), 11));
}

TEST_F(BoxTest, RightClicksTurnTheHeldBoxAnywhereAndFourTurnsComeBack) {
    COMinigamesBox* game = play();
    KZEntity* box = boxOfShape(game, 5);
    // A spawned box may already be turned; starting from 0 makes the expected angles below exact.
    nodeOf(box)->setRotation(0.0f);
    game->pickUp(box);
    // Over nothing at all.
    const float turns[] = {90, 180, 270, 0};
    for (float expected : turns) {
        rightClick(5, 5);
        EXPECT_EQ(nodeOf(box)->getRotation(), expected);
    }
    // Turned once, the row stands as a column in the big box.
    rightClick(5, 5);
    KZEntity* bigBox = game->getBigBoxes()[0];
    // Goes through the input queue, so it also proves that the held box does not swallow the click
    // meant for the cell.
    press(COMinigamesBox::cellOf(bigBox, 6));
    EXPECT_EQ(filled(bigBox), (std::set<int>{2, 6, 10}));
    EXPECT_EQ(game->getHeldBox(), nullptr);
    EXPECT_TRUE(box->getComponent<COMouse>()->getPickEnabled());
    EXPECT_EQ(box->zOrder(), 1) << "back at its own z-order";
}

TEST_F(BoxTest, ARightClickOnABeltBoxTakesAndTurnsIt) {
    COMinigamesBox* game = play();
    steps(1);
    KZEntity* box = game->getBeltBoxes().front();
    // Set to a known x on the screen so that the click point can be computed from the box's own
    // middle.
    nodeOf(box)->setPosX(300);
    const float before = nodeOf(box)->getRotation();
    const KZ2DVec at = nodeOf(box)->localToScreen(KZ2DVec(90, 90));
    rightClick(int(at.x), int(at.y));
    EXPECT_EQ(game->getHeldBox(), box);
    // The turn adds to the spawned angle and wraps: 270 becomes 0.
    EXPECT_EQ(nodeOf(box)->getRotation(), std::fmod(before + 90.0f, 360.0f));
    // It rides the belt's list until placed.
    EXPECT_EQ(game->getBeltBoxes().front(), box);
    steps(1);
    // After a frame a held box stands at the mouse's x and no longer moves with the belt.
    EXPECT_EQ(nodeOf(box)->getPos().x, float(input->getMouseX()));
}

TEST_F(BoxTest, APlacedBoxTakenBackFreesItsCellsAndGoesElsewhere) {
    COMinigamesBox* game = play();
    KZEntity* left = game->getBigBoxes()[0];
    KZEntity* right = game->getBigBoxes()[1];
    ASSERT_TRUE(place(game, 6, 0, left, 6));
    // Shape 6 on cell 6 covers 2, 3, 6 and 10. It is not turned again after being taken back, so
    // anchor 7 must give the same cells moved by one: 3, 4, 7 and 11.
    KZEntity* box = game->getPlacedBoxes(left).back();
    EXPECT_EQ(filled(left), (std::set<int>{2, 3, 6, 10}));
    // A left click on the placed box through the input queue takes it.
    const KZ2DVec at = nodeOf(box)->localToScreen(KZ2DVec(90, 90));
    click(int(at.x), int(at.y));
    EXPECT_EQ(game->getHeldBox(), box);
    EXPECT_TRUE(filled(left).empty());
    EXPECT_TRUE(game->getPlacedBoxes(left).empty());
    ASSERT_NE(game->placementOf(box), nullptr) << "the record stays until it is put again";
    EXPECT_TRUE(game->tryPlace(COMinigamesBox::cellOf(right, 7), 7));
    EXPECT_EQ(filled(right), (std::set<int>{3, 4, 7, 11}));
    EXPECT_EQ(game->placementOf(box)->anchor, 7);
}

TEST_F(BoxTest, TheTwelfthCellClosesTheBigBoxForTwoPointEightSeconds) {
    COMinigamesBox* game = play();
    KZEntity* bigBox = game->getBigBoxes()[0];
    ASSERT_TRUE(place(game, 4, 0, bigBox, 6));
    fill(game, bigBox);
    EXPECT_EQ(game->getProgress(), 1);
    EXPECT_TRUE(COMinigamesBox::isClosing(bigBox));
    const std::vector<KZEntity*> packed = game->getPlacedBoxes(bigBox);
    // The square plus a single on each of the eight cells left: 1 + 8 = 9 boxes.
    EXPECT_EQ(packed.size(), 9u);
    // Ids are kept beside the pointers because the packed boxes are freed after the closing; the
    // later search of the belt layer compares ids and need not touch the old pointers.
    std::set<int> packedIds;
    for (KZEntity* box : packed) {
        EXPECT_FALSE(box->getComponent<COMouse>()->getPickEnabled());
        packedIds.insert(box->id());
    }
    KZEntity* overlay = game->getOverlayLayer();
    ASSERT_EQ(overlay->getNumChildren(), 2);
    KZEntity* lid = childOfType(overlay, "minigameBoxLid");
    KZEntity* check = childOfType(overlay, "minigameBoxCheck");
    ASSERT_TRUE(lid && check);
    EXPECT_EQ(nodeOf(lid)->getPos().x, nodeOf(bigBox)->getPos().x);
    EXPECT_EQ(nodeOf(check)->getPos().x, nodeOf(bigBox)->getPos().x + 80);
    EXPECT_EQ(pictureOf(check), "minigameBoxCheck");
    EXPECT_EQ(game->getAnnouncement(), nullptr) << "not the last goal";

    // One second in, both the lid and the big box must be at half opacity.
    steps(60);
    EXPECT_NEAR(lid->getComponent<CO2DRenderable>()->getOpacity(), 0.5f, 0.05f);
    EXPECT_NEAR(bigBox->getComponent<CO2DRenderable>()->getOpacity(), 0.5f, 0.05f);
    // The same box is held through the rest of the closing, so the refusal and the later
    // acceptance differ only in the big box's state.
    KZEntity* box = boxOfShape(game, 1);
    game->pickUp(box);
    // 60 + 107 = 167 frames, one short of the 168 that 2.8 seconds take. The two further frames
    // make 169. Leaving out 168 itself keeps rounding in the summed frame times from deciding the
    // test.
    steps(107);
    // 2.8 s in: still closing; its cells refuse.
    EXPECT_FALSE(game->tryPlace(COMinigamesBox::cellOf(bigBox, 1), 1));
    EXPECT_EQ(game->getHeldBox(), box);
    steps(2);
    EXPECT_FALSE(COMinigamesBox::isClosing(bigBox));
    EXPECT_TRUE(filled(bigBox).empty());
    EXPECT_TRUE(game->getPlacedBoxes(bigBox).empty());
    // The packed boxes left the tree (and are freed with the belt layer's next update).
    for (int i = 0; i < game->getBeltLayer()->getNumChildren(); ++i) {
        EXPECT_EQ(packedIds.count(game->getBeltLayer()->getChildAt(i)->id()), 0u);
    }
    EXPECT_EQ(bigBox->getComponent<CO2DRenderable>()->getOpacity(), 1.0f);
    EXPECT_TRUE(game->tryPlace(COMinigamesBox::cellOf(bigBox, 1), 1));
    // Lid and mark go when their fades end; the boxes' records went with them.
    steps(20);
    EXPECT_EQ(overlay->getNumChildren(), 0);
    // The one extra record is the single just put on cell 1, which has left the belt's list. The
    // nine packed boxes must not be counted any more, in either record.
    EXPECT_EQ(game->getShapeRecordCount(), game->getBeltBoxes().size() + 1);
    EXPECT_EQ(game->getPlacementRecordCount(), 1u);
}

TEST_F(BoxTest, TheFourthFullBoxAnnouncesBlocksAndCompletes) {
    COMinigamesBox* game = play();
    // Three goals are granted directly, so that filling one big box makes the fourth and last.
    game->addProgress(3);
    steps(70);
    KZEntity* bigBox = game->getBigBoxes()[1];
    fill(game, bigBox);
    EXPECT_EQ(game->getProgress(), 4);
    ASSERT_NE(game->getAnnouncement(), nullptr);
    EXPECT_EQ(game->getAnnouncement()->entityTypeName(), "minigameBoxAnnounce");
    EXPECT_TRUE(isVisible(game->getClickBlocker()));
    // The blocker takes a click meant for a belt box.
    steps(1);
    KZEntity* belted = game->getBeltBoxes().front();
    nodeOf(belted)->setPosX(300);
    const KZ2DVec at = nodeOf(belted)->localToScreen(KZ2DVec(90, 90));
    click(int(at.x), int(at.y));
    EXPECT_EQ(game->getHeldBox(), nullptr);
    // The end comes with a delay after the announcement; it must be reached within the 71 frames
    // stepped since the fill.
    steps(70);
    EXPECT_TRUE(game->isEnded());
    EXPECT_EQ(game->getResult(), "completed");
}

TEST_F(BoxTest, UntimedNoBigBoxTimerStarts) {
    COMinigamesBox* game = play("boxGame", false);
    KZEntity* bigBox = game->getBigBoxes()[0];
    ASSERT_TRUE(place(game, 4, 0, bigBox, 6));
    // 45 seconds, longer than the timer's 40, so a timer started by mistake would have run out and
    // emptied the big box.
    steps(60 * 45);
    EXPECT_EQ(timerOf(bigBox)->state, TIMER_FINISHED);
    EXPECT_FALSE(isVisible(COMinigamesBox::timerOf(bigBox)));
    EXPECT_EQ(filled(bigBox), (std::set<int>{1, 2, 5, 6})) << "nothing lost";
}

TEST_F(BoxTest, TimedTheFirstBoxStartsTheTimerAndTimeUpLosesTheBoxes) {
    COMinigamesBox* game = play("boxGame", true);
    KZEntity* bigBox = game->getBigBoxes()[0];
    // TIMER_FINISHED is also the resting state, before the first box as well as after a closing;
    // it does not by itself mean that time ran out.
    EXPECT_EQ(timerOf(bigBox)->state, TIMER_FINISHED);
    ASSERT_TRUE(place(game, 4, 0, bigBox, 6));
    EXPECT_EQ(timerOf(bigBox)->state, TIMER_RUNNING);
    EXPECT_TRUE(isVisible(COMinigamesBox::timerOf(bigBox)));
    steps(60);
    ASSERT_TRUE(place(game, 1, 0, bigBox, 12));
    // The second box must not restart the count. The tolerance of 0.05 allows three frames either
    // way, while a restart would show about 0.
    EXPECT_NEAR(timerOf(bigBox)->elapsed, 1.0f, 0.05f) << "a running timer runs on";
    // A pause holds it.
    game->pause();
    // If the pause did not hold the timer, these 60 frames would bring it to about 2.0.
    steps(60);
    EXPECT_NEAR(timerOf(bigBox)->elapsed, 1.0f, 0.05f);
    game->resume();
    EXPECT_EQ(timerOf(bigBox)->state, TIMER_RUNNING);
    // Skips the wait: 0.1 seconds are left, six frames, and ten are stepped. Time up goes through
    // the same closing as a full box, but gives no progress and shows the false mark on the same
    // entity type.
    timerOf(bigBox)->elapsed = 39.9f;
    steps(10);
    EXPECT_TRUE(COMinigamesBox::isClosing(bigBox));
    EXPECT_EQ(game->getProgress(), 0);
    KZEntity* check = childOfType(game->getOverlayLayer(), "minigameBoxCheck");
    EXPECT_EQ(pictureOf(check), "pic_miniGamesMarkFalse");
    steps(170);
    EXPECT_TRUE(filled(bigBox).empty());
    EXPECT_TRUE(game->getPlacedBoxes(bigBox).empty());
    EXPECT_EQ(timerOf(bigBox)->state, TIMER_FINISHED);
}

TEST_F(BoxTest, TheStartRunEndsAndTheBinReArmsIt) {
    COMinigamesBox* game = play();
    EXPECT_TRUE(game->isFastStart());
    EXPECT_EQ(game->getBeltSpeed(), 10.0f);
    int frames = 0;
    // The frame limit ends the loop if the start run does not; the real demand is the one below,
    // less than 120 frames or two seconds.
    while (game->isFastStart() && frames < 600) {
        steps(1);
        ++frames;
    }
    EXPECT_FALSE(game->isFastStart());
    EXPECT_EQ(game->getBeltSpeed(), 1.0f);
    EXPECT_LT(frames, 120);
    // Three boxes: binning one leaves two; the first left of 500 re-arms, right of it not.
    for (float firstX : {600.0f, 100.0f}) {
        game->onSpeedUp(nullptr, 0, 0);
        while (game->getBeltBoxes().size() < 3) {
            game->spawnBox();
        }
        while (game->getBeltBoxes().size() > 3) {
            KZEntity* extra = game->getBeltBoxes().back();
            game->pickUp(extra);
            game->onBinClick(nullptr);
        }
        game->onSpeedDown(nullptr, 0, 0);
        game->onSpeedUp(nullptr, 0, 0);
        nodeOf(game->getBeltBoxes()[0])->setPosX(firstX);
        if (game->isFastStart()) {
            continue;
        }
        ASSERT_EQ(game->getBeltSpeed(), 1.0f);
        KZEntity* last = game->getBeltBoxes().back();
        // Holds a reference so that the box can still be asked for its parent after it has left
        // the tree.
        const KZEntityPtr keep = last->selfRef();
        game->pickUp(last);
        // Through the input queue: the bin's click throws the held box.
        press(game->getBin());
        EXPECT_EQ(game->getHeldBox(), nullptr);
        EXPECT_EQ(game->getBeltBoxes().size(), 2u);
        EXPECT_EQ(game->isFastStart(), firstX < 500) << firstX;
        EXPECT_EQ(game->getBeltSpeed(), firstX < 500 ? 10.0f : 1.0f) << firstX;
        // It flies into the bin's middle and goes.
        EXPECT_EQ(last->getComponent<COMouse>(), nullptr);
        steps(31);
        EXPECT_EQ(last->getParent(), nullptr);
    }
}

TEST_F(BoxTest, ASecondPressOnTheSpeedButtonOrTheBinKeepsOneListener) {
    COMinigamesBox* game = play();
    // Counts the game's own connections. A second press without a release between must not add
    // another, or a single release would leave one behind.
    const auto listeners = [&] { return game->connections().size(); };
    const std::size_t idle = listeners();
    game->onSpeedDown(nullptr, 0, 0);
    const std::size_t held = listeners();
    EXPECT_EQ(held, idle + 1);
    game->onSpeedDown(nullptr, 0, 0);
    EXPECT_EQ(listeners(), held);
    game->onBinDown(nullptr, 0, 0);
    game->onBinDown(nullptr, 0, 0);
    EXPECT_EQ(pictureOf(game->getBin()), "minigameBoxBinDown");
    EXPECT_EQ(listeners(), held + 1);
    // One release anywhere ends both.
    click(5, 5);
    EXPECT_FALSE(game->isSpeedReleaseConnected());
    EXPECT_FALSE(game->isBinReleaseConnected());
    EXPECT_EQ(listeners(), idle);
    EXPECT_EQ(pictureOf(game->getBin()), "minigameBoxBin");
    // Held through the queue, the belt runs fast until the button is let go.
    while (game->isFastStart()) {
        steps(1);
    }
    KZEntity* speed = game->getSpeedButton();
    const KZ2DVec at = nodeOf(speed)->localToScreen(KZ2DVec(20, 20));
    move(int(at.x), int(at.y));
    // Only the press is queued, with the release sent separately at (5, 5), away from the button.
    // No frame is stepped between, so the speed has to change in the input handlers themselves.
    push(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_DOWN, int(at.x), int(at.y), 0);
    input->update();
    EXPECT_EQ(game->getBeltSpeed(), 10.0f);
    push(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_UP, 5, 5, 0);
    input->update();
    EXPECT_EQ(game->getBeltSpeed(), 1.0f);
}

TEST_F(BoxTest, BoxesLeaveAtTheCaveButNotFromTheHand) {
    COMinigamesBox* game = play();
    steps(1);
    KZEntity* held = game->getBeltBoxes().front();
    game->pickUp(held);
    KZEntity* other = game->spawnBox();
    const KZEntityPtr keep = other->selfRef();
    // Both boxes are put past the cave, the held one further, at 200 against 129. Being in the
    // hand is what has to keep it.
    nodeOf(other)->setPosX(1150 + 129);
    nodeOf(held)->setPosX(1150 + 200);
    hover(1270, 700);
    steps(1);
    EXPECT_EQ(other->getParent(), nullptr);
    EXPECT_EQ(game->getHeldBox(), held);
    EXPECT_NE(held->getParent(), nullptr);
}

TEST_F(BoxTest, AnotherAttemptLeavesNothingAndKeepsTheSpawnTimer) {
    COMinigamesBox* game = play("boxGame", true);
    KZEntity* left = game->getBigBoxes()[0];
    KZEntity* right = game->getBigBoxes()[1];
    // Builds up every kind of leftover for the restart: a closing big box, one with a running
    // timer and a placed single, and a held box that still has its placement record. The square is
    // placed last so that back() finds it.
    fill(game, left);
    ASSERT_TRUE(COMinigamesBox::isClosing(left));
    ASSERT_TRUE(place(game, 1, 0, right, 12));
    ASSERT_TRUE(place(game, 4, 0, right, 6));
    KZEntity* taken = game->getPlacedBoxes(right).back();
    game->pickUp(taken);
    const KZEntityPtr keep = taken->selfRef();
    steps(5);
    const float spawnTimer = game->getSpawnTimer();
    game->restart();
    EXPECT_TRUE(game->getBeltBoxes().empty());
    EXPECT_EQ(game->getHeldBox(), nullptr);
    EXPECT_EQ(taken->getParent(), nullptr);
    // The same two big boxes are used again after a restart, so their old pointers stay good and
    // each one has to be emptied in place.
    for (KZEntity* bigBox : {left, right}) {
        EXPECT_TRUE(game->getPlacedBoxes(bigBox).empty());
        EXPECT_TRUE(filled(bigBox).empty());
        EXPECT_FALSE(COMinigamesBox::isClosing(bigBox));
        EXPECT_EQ(timerOf(bigBox)->state, TIMER_FINISHED);
    }
    EXPECT_EQ(game->getBigBoxLayer()->getNumChildren(), 2);
    EXPECT_EQ(game->getBeltLayer()->getNumChildren(), 0);
    EXPECT_TRUE(game->isFastStart());
    // The start run is faster here than on the first attempt, 12 instead of 10.
    EXPECT_EQ(game->getBeltSpeed(), 12.0f);
    // No frame passes between the two readings, so exact equality is right.
    EXPECT_EQ(game->getSpawnTimer(), spawnTimer);
    // The records are compared only after one update, once the queue of boxes to forget has been
    // worked off.
    steps(1);
    EXPECT_EQ(game->getShapeRecordCount(), game->getBeltBoxes().size());
    EXPECT_EQ(game->getPlacementRecordCount(), 0u);
    EXPECT_EQ(game->getForgetQueueSize(), 0u);
}

TEST_F(BoxTest, TheRightButtonUnderTheIntroPadTakesNothing) {
    // Opened directly and not through play(), which would press the intro pad away.
    COMinigames* host = open("boxGame", false, false);
    auto* game = dynamic_cast<COMinigamesBox*>(host);
    ASSERT_TRUE(game);
    steps(1);
    ASSERT_NE(host->getIntroPad(), nullptr);
    KZEntity* box = game->getBeltBoxes().front();
    nodeOf(box)->setPosX(300);
    const float turn = nodeOf(box)->getRotation();
    const KZ2DVec at = nodeOf(box)->localToScreen(KZ2DVec(90, 90));
    rightClick(int(at.x), int(at.y));
    EXPECT_EQ(game->getHeldBox(), nullptr);
    EXPECT_EQ(nodeOf(box)->getRotation(), turn);
    // Nor does the belt move under it.
    const float x = nodeOf(box)->getPos().x;
    steps(10);
    EXPECT_EQ(nodeOf(box)->getPos().x, x);
}

TEST_F(BoxTest, WithoutItsKeyedPartsTheBoardStillPlays) {
    // The capture has to exist before the board opens, because the messages about missing parts
    // come while it starts. Each part must be reported exactly once.
    LogCapture log;
    COMinigamesBox* game = play("bareBox");
    ASSERT_TRUE(game);
    EXPECT_EQ(log.count("no \"belt\""), 1) << log.text();
    EXPECT_EQ(log.count("\"cave\""), 1) << log.text();
    EXPECT_EQ(log.count("speedBox"), 1) << log.text();
    EXPECT_EQ(log.count("keyed \"bin\""), 1) << log.text();
    ASSERT_NE(game->getBeltLayer(), nullptr);
    EXPECT_EQ(game->getBin(), nullptr);
    EXPECT_EQ(game->getSpeedButton(), nullptr);
    steps(1);
    KZEntity* box = game->getBeltBoxes().front();
    const KZEntityPtr keep = box->selfRef();
    // The screen's edge ends the belt.
    nodeOf(box)->setPosX(float(PLWindow::instance()->getGameWidth()) + 129);
    steps(1);
    EXPECT_EQ(box->getParent(), nullptr);
    ASSERT_TRUE(place(game, 4, 0, game->getBigBoxes()[0], 6));
    // Pausing and resuming must also work with no bin, speed button or belt entity on the board.
    game->pause();
    game->resume();
}

TEST_F(BoxTest, BareTypesLogOnceAndNothingBreaks) {
    // Overwrites the types from SetUp() before the board opens, so that the game meets entities
    // without the components it uses.
    writeType("minigameBoxBigBox", "{\"CO2DNode\": {}}");
    writeType("minigameBoxBelt", "{}");
    writeType("minigameBoxLid", "{}");
    LogCapture log;
    COMinigamesBox* game = play();
    ASSERT_TRUE(game);
    // Two messages each, one for each of the two big boxes.
    EXPECT_EQ(log.count("lacks 12 of its 12 cells"), 2) << log.text();
    EXPECT_EQ(log.count("\"timer\""), 2) << log.text();
    // Eight seconds on the belt, so that a message repeated at each spawn would be counted more
    // than once.
    steps(60 * 8);
    EXPECT_EQ(log.count("\"minigameBoxBelt\" lacks"), 1) << "once, not at every spawn";
    KZEntity* box = game->getBeltBoxes().front();
    game->pickUp(box);
    rightClick(5, 5);
    // Null cells must be refused without losing the box; the bin call after them is what empties
    // the hand.
    EXPECT_FALSE(game->tryPlace(nullptr, 6));
    game->onCellClick(nullptr);
    game->onBinClick(nullptr);
    EXPECT_EQ(game->getHeldBox(), nullptr);
    game->restart();
    steps(2);
    // Two frames after the restart the belt is still empty: a restart does not spawn a box at
    // once.
    EXPECT_TRUE(game->getBeltBoxes().empty());
}

} // namespace
