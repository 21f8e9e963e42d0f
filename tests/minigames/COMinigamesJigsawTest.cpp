// The jigsaw on seeded deals: holes that do not overlap and decoys apart, turning, taking and
// putting back pieces, fitting, the eighth fit completing, another attempt on a board area with
// a frame, and a board area too small for its holes.
#include "PictureGamesSupport.h"

#include "minigames/COMinigamesJigsaw.h"
#include "minigames/DepartmentPicture.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/COMouse.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace minitest;

namespace {

// Plays the jigsaw on small made-up pictures and types and checks its deals, turns, takes and
// fits. SetUp writes the assets and seeds the generator; play then opens a game type, presses
// through intro and guide and hands over an unpaused game. Most tests call the game's handlers
// directly, in the order a fit needs: a piece is taken, turned to zero, then put into its mark.
// The lists of marks and pieces belong to the game: a fit shortens the pieces and a restart deals
// anew, so tests read them again or copy them.
class JigsawTest : public PictureGameTest {
public:
    void SetUp() override {
        PictureGameTest::SetUp();
        writePicture("jigsawMark", 90, 90, 30, 30, 30);
        writePicture("jigsawSlot", 96, 96, 200, 200, 200);
        writePicture("jigsawGlow", 20, 20, 255, 255, 200);
        writeType("minigameJigsawMark", "{\"CO2DNode\": {\"width\": 90, \"height\": 90}, "
                                        "\"CO2DAnim\": {\"resourceName\": \"jigsawMark\"}, "
                                        "\"COMouse\": {}}");
        // The inner 90-unit node sits at (3, 3) in the 96-unit slot, which leaves an even rim: 3 +
        // 90 + 3 = 96.
        writeType("minigameJigsawSlot",
                  "{\"CO2DNode\": {\"width\": 96, \"height\": 96}, \"CO2DAnim\": "
                  "{\"resourceName\": \"jigsawSlot\"}, \"COMouse\": {}, \"children\": "
                  "[{\"CO2DNode\": {\"pos\": " +
                      at(3, 3) +
                      ", \"width\": 90, \"height\": 90}, "
                      "\"CO2DRenderable\": {}}]}");
        writeType("minigameJigsawGlow", "{\"CO2DNode\": {}, \"CO2DAnim\": {\"resourceName\": "
                                        "\"jigsawGlow\"}, \"COAnimate\": {}}");
        writeType("jigsawGame", gameType(600, 300, ""));
        // The area starts with a child of its own, so the restart test can tell that child from
        // the picture the game adds.
        writeType("jigsawFramed",
                  gameType(600, 300,
                           "\"children\": [{\"CO2DNode\": {\"width\": 10, \"height\": "
                           "10}, \"CO2DRenderable\": {}}]"));
        // A 200 by 200 area has room for at most four separate 90-unit squares, two each way, so
        // eight holes can never be placed apart.
        writeType("jigsawTight", gameType(200, 200, ""));
        // A fixed seed makes the deals repeat from run to run, so a failing deal can be
        // reproduced.
        gRandomGenerator.seed(4357);
    }

    // Builds the game's type with one pad at (20, 20) whose only child is the board area of the
    // given size. The comma before areaExtra is added only when there is something to add, since a
    // trailing comma would break the JSON.
    static std::string gameType(float w, float h, const std::string& areaExtra) {
        return "{\"CO2DNode\": {\"width\": 640, \"height\": 400}, \"CO2DAnim\": {\"resourceName\": "
               "\"bgPic\"}, \"COMouse\": {}, \"COMinigamesJigsaw\": {\"name\": "
               "\"minigamesJigsaw\"}, "
               "\"children\": [{\"key\": \"pad\", \"CO2DNode\": {\"pos\": " +
               at(20, 20) + "}, \"children\": [{\"CO2DNode\": {\"width\": " + std::to_string(w) +
               ", \"height\": " + std::to_string(h) + "}, \"CO2DRenderable\": {}" +
               (areaExtra.empty() ? "" : ", " + areaExtra) + "}]}]}";
    }

    // Presses away the intro, and the guide if one appears, then checks that no pause is left,
    // because a paused game ignores the right clicks the tests send. Gives null after a failed
    // cast, so callers assert the result before using it.
    COMinigamesJigsaw* play(const std::string& type = "jigsawGame") {
        openDepartments({"Rio_Fruit"});
        auto* jigsaw = dynamic_cast<COMinigamesJigsaw*>(open(type, false, false));
        EXPECT_TRUE(jigsaw);
        if (!jigsaw) {
            return nullptr;
        }
        press(jigsaw->getIntroPad(), "pad.play");
        if (KZEntity* guide = childOfType(jigsaw->owner(), "minigameGuide")) {
            press(guide, "pad.play");
        }
        EXPECT_EQ(jigsaw->getPauseCount(), 0);
        steps(1);
        return jigsaw;
    }

    // The turn is read from the art inside the piece, not from the piece's own node.
    static float rotationOf(KZEntity* piece) {
        return COMinigamesJigsaw::artOf(piece)->getComponent<CO2DNode>()->getRotation();
    }
    static KZ2DVec posOf(KZEntity* entity) { return entity->getComponent<CO2DNode>()->getPos(); }
    // Takes every piece that some mark maps to out of the full list: 16 pieces less 8 mapped ones
    // leaves 8 decoys on a fresh deal. The set is ordered by address, so which decoy comes first
    // can differ between runs.
    static std::set<KZEntity*> decoys(COMinigamesJigsaw* jigsaw) {
        std::set<KZEntity*> pieces(jigsaw->getPieces().begin(), jigsaw->getPieces().end());
        for (const auto& entry : jigsaw->getMarkPiece()) {
            pieces.erase(entry.second);
        }
        return pieces;
    }
    // Takes the hole's piece, turns it upright and puts it in.
    static void fit(COMinigamesJigsaw* jigsaw, KZEntity* mark) {
        KZEntity* piece = jigsaw->getMarkPiece().at(mark);
        jigsaw->onPieceClick(piece);
        // Each right click adds 90 degrees and wraps at 360, so a piece dealt at 90 goes through
        // 180 and 270 to 0 in three turns. The loop ends only because the piece is held and the
        // game is not paused.
        while (rotationOf(piece) != 0.0f) {
            jigsaw->onRightMouseUp(nullptr, 0, 0);
        }
        jigsaw->onMarkClick(mark);
    }
};

TEST_F(JigsawTest, DealsEightSeparateHolesAndDecoysApart) {
    COMinigamesJigsaw* jigsaw = play();
    ASSERT_TRUE(jigsaw);
    // The first round checks the deal made on opening and the other nineteen check deals made by
    // restart.
    for (int deal = 0; deal < 20; ++deal) {
        if (deal > 0) {
            jigsaw->restart();
        }
        const auto& marks = jigsaw->getMarks();
        ASSERT_EQ(marks.size(), 8u);
        ASSERT_EQ(jigsaw->getPieces().size(), 16u);
        ASSERT_EQ(jigsaw->getMarkPiece().size(), 8u);
        for (std::size_t a = 0; a < marks.size(); ++a) {
            // Starting at a + 1 compares each pair of holes once, 28 pairs for eight holes.
            for (std::size_t b = a + 1; b < marks.size(); ++b) {
                EXPECT_FALSE(rectsOverlap(getNodeRect(marks[a]), getNodeRect(marks[b])));
            }
            // Inside the window.
            const NodeRect r = getNodeRect(marks[a]);
            // Holes lie in the whole picture's coordinates, so the window runs from the crop
            // point: with cropX at 120 a hole must stay between 120 and 720.
            EXPECT_GE(r.left, int(jigsaw->getCropX()));
            EXPECT_LE(r.right, int(jigsaw->getCropX()) + 600);
            EXPECT_GE(r.top, int(jigsaw->getCropY()));
            EXPECT_LE(r.bottom, int(jigsaw->getCropY()) + 300);
        }
        const auto& cuts = jigsaw->getCuts();
        // The first eight cuts are the holes and the rest the decoys. Each decoy is compared with
        // all cuts before it, holes included, and must be at least 50 units away; an offset of
        // (30, 40) gives 900 + 1600 = 2500 and just passes.
        for (std::size_t i = 8; i < cuts.size(); ++i) {
            for (std::size_t k = 0; k < i; ++k) {
                const float dx = cuts[i].first - cuts[k].first;
                const float dy = cuts[i].second - cuts[k].second;
                EXPECT_GE(dx * dx + dy * dy, 2500.0f);
            }
        }
        // The tray's sixteen places, shuffled among the pieces.
        std::set<std::pair<int, int>> places;
        // Two pieces in one place would collapse into one entry, so a set of sixteen proves that
        // no place is shared.
        for (KZEntity* piece : jigsaw->getPieces()) {
            places.insert({int(posOf(piece).x), int(posOf(piece).y)});
            const float turn = rotationOf(piece);
            EXPECT_TRUE(turn == 0 || turn == 90 || turn == 180 || turn == 270) << turn;
        }
        EXPECT_EQ(places.size(), 16u);
        EXPECT_EQ(places.count({300, 530}), 1u);
        EXPECT_EQ(places.count({1000, 630}), 1u);
        // The picture shows the window: the department's point (cropX, cropY) at the area's origin.
        EXPECT_EQ(posOf(jigsaw->getPicture()).x, -jigsaw->getCropX());
        EXPECT_EQ(jigsaw->getPicture()->zOrder(), 100);
    }
}

TEST_F(JigsawTest, APieceShowsItsHolesPlaceOfTheScene) {
    COMinigamesJigsaw* jigsaw = play();
    ASSERT_TRUE(jigsaw);
    for (std::size_t i = 0; i < jigsaw->getMarks().size(); ++i) {
        KZEntity* mark = jigsaw->getMarks()[i];
        KZEntity* art = COMinigamesJigsaw::artOf(jigsaw->getMarkPiece().at(mark));
        CO2DNode* node = art->getComponent<CO2DNode>();
        // Takes away the dealt turn, so the mapping below depends only on where the scene was
        // placed behind the piece's window.
        node->setRotation(0);
        // The scene's point at the hole's centre lies on the window's centre.
        const KZ2DVec centre = node->parentToLocal(KZ2DVec(45, 45));
        // For a hole at (200, 100) the scene point behind the centre of the 90-unit window must be
        // (245, 145).
        EXPECT_NEAR(centre.x, posOf(mark).x + 45, 0.01);
        EXPECT_NEAR(centre.y, posOf(mark).y + 45, 0.01);
    }
}

TEST_F(JigsawTest, RightClicksTurnTheHoveredOrTheHeldPieceButNotWhilePaused) {
    COMinigamesJigsaw* jigsaw = play();
    ASSERT_TRUE(jigsaw);
    KZEntity* a = jigsaw->getPieces()[0];
    KZEntity* b = jigsaw->getPieces()[1];
    const float turnA = rotationOf(a);
    jigsaw->onPieceIn(a);
    jigsaw->onRightMouseUp(nullptr, 0, 0);
    // The wrap matters for a piece dealt at 270, where 270 + 90 must read 0 and not 360.
    EXPECT_EQ(rotationOf(a), std::fmod(turnA + 90, 360.0f));
    EXPECT_FALSE(jigsaw->getHeldPiece());
    jigsaw->onPieceOut(a);
    EXPECT_FALSE(jigsaw->getHoveredPiece());
    // Held, it turns wherever the pointer is; the hovered one does not.
    const float turnB = rotationOf(b);
    // The pointer is over one piece while another is held, which separates the two rules for what
    // a right click turns.
    jigsaw->onPieceIn(a);
    jigsaw->onPieceClick(b);
    jigsaw->onRightMouseUp(nullptr, 0, 0);
    EXPECT_EQ(rotationOf(b), std::fmod(turnB + 90, 360.0f));
    EXPECT_EQ(rotationOf(a), std::fmod(turnA + 90, 360.0f));
    // Through the input queue, and not while paused.
    push(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_DOWN, 5, 5, 1);
    push(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_UP, 5, 5, 1);
    input->update();
    EXPECT_EQ(rotationOf(b), std::fmod(turnB + 180, 360.0f));
    jigsaw->pause();
    jigsaw->onRightMouseUp(nullptr, 0, 0);
    EXPECT_EQ(rotationOf(b), std::fmod(turnB + 180, 360.0f));
    jigsaw->resume();
}

TEST_F(JigsawTest, TakingAndPuttingBackPieces) {
    COMinigamesJigsaw* jigsaw = play();
    ASSERT_TRUE(jigsaw);
    KZEntity* a = jigsaw->getPieces()[0];
    KZEntity* b = jigsaw->getPieces()[1];
    // Place and depth are noted before the piece is taken, since taking it changes both.
    const KZ2DVec homeA = posOf(a);
    const int zA = a->zOrder();
    jigsaw->onPieceClick(a);
    EXPECT_EQ(jigsaw->getHeldPiece(), a);
    EXPECT_EQ(a->zOrder(), 1000);
    EXPECT_FALSE(a->getComponent<COMouse>()->getPickEnabled());
    // The held piece follows the pointer.
    hover(200, 150);
    steps(1);
    EXPECT_FLOAT_EQ(a->getComponent<CO2DNode>()->getGlobalPos().x, 200);
    // A second piece puts the first back.
    jigsaw->onPieceClick(b);
    EXPECT_EQ(jigsaw->getHeldPiece(), b);
    EXPECT_EQ(posOf(a).x, homeA.x);
    EXPECT_EQ(posOf(a).y, homeA.y);
    EXPECT_EQ(a->zOrder(), zA);
    EXPECT_TRUE(a->getComponent<COMouse>()->getPickEnabled());
    // A click on the background puts the held one back too.
    jigsaw->returnHeldPiece(nullptr);
    EXPECT_FALSE(jigsaw->getHeldPiece());
}

TEST_F(JigsawTest, OnlyTheUprightPieceOfTheHoleFitsAndTheEighthCompletes) {
    COMinigamesJigsaw* jigsaw = play();
    ASSERT_TRUE(jigsaw);
    // A copy, so the loop over the remaining holes does not depend on what a fit does to the
    // game's own list.
    const std::vector<KZEntity*> marks = jigsaw->getMarks();
    KZEntity* mark = marks[0];
    KZEntity* piece = jigsaw->getMarkPiece().at(mark);
    // A decoy does nothing, nor does another hole's piece.
    KZEntity* decoy = *decoys(jigsaw).begin();
    jigsaw->onPieceClick(decoy);
    jigsaw->onMarkClick(mark);
    EXPECT_EQ(jigsaw->getHeldPiece(), decoy);
    jigsaw->onPieceClick(jigsaw->getMarkPiece().at(marks[1]));
    jigsaw->onMarkClick(mark);
    EXPECT_EQ(jigsaw->getProgress(), 0);
    // A turned piece does nothing.
    jigsaw->onPieceClick(piece);
    // A piece dealt upright is turned once to 90, so the refusal below is tested whatever the deal
    // gave.
    if (rotationOf(piece) == 0.0f) {
        jigsaw->onRightMouseUp(nullptr, 0, 0);
    }
    jigsaw->onMarkClick(mark);
    EXPECT_EQ(jigsaw->getHeldPiece(), piece);
    EXPECT_EQ(jigsaw->getProgress(), 0);
    while (rotationOf(piece) != 0.0f) {
        jigsaw->onRightMouseUp(nullptr, 0, 0);
    }
    jigsaw->onMarkClick(mark);
    EXPECT_EQ(jigsaw->getProgress(), 1);
    EXPECT_FALSE(isVisible(mark));
    EXPECT_FALSE(isVisible(piece));
    EXPECT_FALSE(jigsaw->getHeldPiece());
    EXPECT_EQ(jigsaw->getPieces().size(), 15u);
    KZEntity* glow = childOfType(jigsaw->getBoardArea(), "minigameJigsawGlow");
    ASSERT_TRUE(glow);
    // The glow sits on the hole's centre and goes when its flash ends.
    const KZ2DVec holeAt = mark->getComponent<CO2DNode>()->getGlobalPos();
    EXPECT_NEAR(glow->getComponent<CO2DNode>()->getGlobalPos().x, holeAt.x + 45, 0.5);
    steps(90);
    EXPECT_FALSE(childOfType(jigsaw->getBoardArea(), "minigameJigsawGlow"));
    // Starts at 1 because the first hole is already filled; seven more fits bring the count to
    // eight.
    for (std::size_t i = 1; i < marks.size(); ++i) {
        fit(jigsaw, marks[i]);
    }
    EXPECT_EQ(jigsaw->getProgress(), 8);
    steps(90);
    EXPECT_TRUE(jigsaw->isEnded());
    EXPECT_EQ(jigsaw->getResult(), "completed");
}

TEST_F(JigsawTest, AnotherAttemptRemovesItsOwnPictureAndKeepsTheFrame) {
    COMinigamesJigsaw* jigsaw = play("jigsawFramed");
    ASSERT_TRUE(jigsaw);
    KZEntity* area = jigsaw->getBoardArea();
    // The frame from the type and the picture added by the game.
    ASSERT_EQ(area->getNumChildren(), 2);
    KZEntity* frame = area->getChildAt(0);
    // The id is kept and not the pointer, since the old picture goes away on restart and a new one
    // could get the same address.
    const int old = jigsaw->getPicture()->id();
    jigsaw->restart();
    ASSERT_EQ(area->getNumChildren(), 2);
    EXPECT_EQ(area->getChildAt(0), frame);
    ASSERT_NE(jigsaw->getPicture(), nullptr);
    EXPECT_NE(jigsaw->getPicture()->id(), old);
    EXPECT_EQ(jigsaw->getMarks().size(), 8u);
    EXPECT_EQ(jigsaw->getPieces().size(), 16u);
}

TEST_F(JigsawTest, ABoardAreaTooSmallForItsHolesStopsDrawingAndStaysWinnable) {
    // Capturing must begin before play, because the holes are drawn while the game opens.
    LogCapture log;
    COMinigamesJigsaw* jigsaw = play("jigsawTight");
    ASSERT_TRUE(jigsaw);
    EXPECT_GT(log.count("no free place for cut"), 0);
    ASSERT_EQ(jigsaw->getMarks().size(), 8u);
    const std::vector<KZEntity*> marks = jigsaw->getMarks();
    // Overlapping holes still each have a piece of their own, so all eight can be filled and the
    // attempt won.
    for (KZEntity* mark : marks) {
        fit(jigsaw, mark);
    }
    EXPECT_EQ(jigsaw->getProgress(), 8);
    steps(90);
    EXPECT_EQ(jigsaw->getResult(), "completed");
}

TEST_F(JigsawTest, PauseHidesTheTray) {
    COMinigamesJigsaw* jigsaw = play();
    ASSERT_TRUE(jigsaw);
    jigsaw->pause();
    for (KZEntity* piece : jigsaw->getPieces()) {
        EXPECT_FALSE(isVisible(piece));
    }
    jigsaw->resume();
    for (KZEntity* piece : jigsaw->getPieces()) {
        EXPECT_TRUE(isVisible(piece));
    }
}

} // namespace
