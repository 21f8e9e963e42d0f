// The storage-fitting game on seeded deals: where the first piece goes and the order of the
// deal's draws, free slots that are exactly the reserved places, a table of drops, picking up
// and putting down through the input queue, three boards and no fourth, the pause that hides
// pieces and slots, a storage that refuses every deal, and a screen without its storage.
#include "FitSupport.h"
#include "MinigameTestSupport.h"

#include "core/KZMath.h"
#include "minigames/COMinigamesFit.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/COMouse.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace minitest;
using namespace fittest;

namespace {

// Each test writes small pictures and JSON screens, seeds the shared generator, opens one screen
// and then drives the game either by direct calls or by clicks that go through the input queue.
// What the game did is read back from the nodes: position, scale, picture, visibility, and above
// all opacity, which is a slot's only mark of being free (0) or taken (1). The deals come from
// gRandomGenerator, so an extra draw anywhere before a deal changes the pieces that follow. The
// helpers expectInTray and expectSolvable hold for a freshly dealt board only.
class FitTest : public MinigameTest {
public:
    void SetUp() override {
        RefusingFit::classType();
        MinigameTest::SetUp();
        const uint8_t colours[7][3] = {{90, 90, 100}, {230, 57, 70},  {244, 162, 97}, {233, 196, 106},
                                       {42, 157, 143}, {69, 123, 157}, {157, 78, 221}};
        // Picture 0 is the one all slots show; 1 to 6 belong to the pieces in deal order. The size
        // of 66 is one grid cell, the unit of all position sums below.
        for (int i = 0; i < 7; ++i) {
            writePicture("minigameFit_0" + std::to_string(i), 66, 66, colours[i][0],
                         colours[i][1], colours[i][2]);
        }
        writePicture("storagePic", 700, 560, 240, 225, 200);
        // The object is left open on purpose, without its last brace, so that each screen can add
        // a COMouse to the storage or close it without one.
        const std::string storage = "{\"key\": \"storage\", \"CO2DNode\": {\"pos\": " +
                                    at(457, 97) + "}, \"CO2DAnim\": {\"resourceName\": "
                                    "\"storagePic\"}";
        writeGame("fitGame", "COMinigamesFit", storage + ", \"COMouse\": {}}");
        writeGame("refusingGame", "RefusingFit", storage + ", \"COMouse\": {}}");
        writeGame("deafStorageGame", "COMinigamesFit", storage + "}");
        writeGame("noStorageGame", "COMinigamesFit", "");
        // A fixed seed makes the deals repeat from run to run. It must be set before a screen is
        // opened and stepped, as that first step already draws.
        gRandomGenerator.seed(4357);
    }

    // The child text goes between the brackets of the children list as it stands, so it must be a
    // complete JSON object; an empty one gives a screen with no children.
    void writeGame(const std::string& name, const std::string& component,
                   const std::string& child) {
        writeType(name, "{\"CO2DNode\": {\"width\": 1280, \"height\": 768}, \"CO2DAnim\": "
                        "{\"resourceName\": \"bgPic\"}, \"" + component +
                            "\": {\"name\": \"testGame\"}, \"children\": [" + child + "]}");
    }

    // Opened from the map (untimed) and set up, past intro and guide.
    COMinigamesFit* play(const std::string& type = "fitGame") {
        auto* fit = dynamic_cast<COMinigamesFit*>(open(type, false, false));
        EXPECT_TRUE(fit);
        // A fatal ASSERT cannot be used in a function that returns a value, so a failed open gives
        // null and the callers assert on the result.
        if (!fit) {
            return nullptr;
        }
        // The deal and the intro pad come with the first step, not with opening, so the pad cannot
        // be pressed before it.
        steps(1);
        press(fit->getIntroPad(), "pad.play");
        // The guide is optional. With both pads closed no pause may be left, or pieces and slots
        // would stay hidden for the test.
        if (KZEntity* guide = childOfType(fit->owner(), "minigameGuide")) {
            press(guide, "pad.play");
        }
        EXPECT_EQ(fit->getPauseCount(), 0);
        return fit;
    }

    static KZ2DVec posOf(KZEntity* entity) { return entity->getComponent<CO2DNode>()->getPos(); }
    static float opacityOf(KZEntity* entity) {
        return entity->getComponent<CO2DRenderable>()->getOpacity();
    }
    static bool clickable(KZEntity* entity) {
        return entity->getComponent<COMouse>()->getPickEnabled();
    }
    static std::string pictureOf(KZEntity* square) {
        return square->getComponent<CO2DAnim>()->getResourceName();
    }
    // The square's place in its piece's 3 x 3 box: column and row 0 to 2.
    static std::pair<int, int> cellOf(KZEntity* square) {
        // Integer division turns a position inside the piece into a cell: (132, 66) gives column
        // 2, row 1, which is entry 6 of a shape.
        const KZ2DVec pos = posOf(square);
        return {int(pos.x) / 66, int(pos.y) / 66};
    }
    static std::pair<int, int> indexOf(COMinigamesFit* fit, KZEntity* slot) {
        for (int c = 0; c < COMinigamesFit::kColumns; ++c) {
            for (int r = 0; r < COMinigamesFit::kRows; ++r) {
                if (fit->getSlot(c, r) == slot) {
                    return {c, r};
                }
            }
        }
        // Tells that the slot is not on the grid, as no real index is negative.
        return {-1, -1};
    }

    // Where a piece's squares are drawn, in layout coordinates.
    struct Box {
        float left, top, right, bottom;
    };
    static Box boxOf(KZEntity* piece) {
        // Starts inside out, so the first corner replaces all four sides.
        Box box{1e9f, 1e9f, -1e9f, -1e9f};
        for (int i = 0; i < piece->getNumChildren(); ++i) {
            CO2DNode* node = piece->getChildAt(i)->getComponent<CO2DNode>();
            // Two opposite corners are enough for an unrotated square. Going through localToScreen
            // brings in the piece's scale, so a piece in the tray gives its reduced size.
            for (const KZ2DVec corner : {KZ2DVec(0, 0), KZ2DVec(66, 66)}) {
                const KZ2DVec at = node->localToScreen(corner);
                box.left = std::min(box.left, at.x);
                box.top = std::min(box.top, at.y);
                box.right = std::max(box.right, at.x);
                box.bottom = std::max(box.bottom, at.y);
            }
        }
        return box;
    }
    // The pieces of a deal lie apart in the tray the background frames (x 130 to 430, above
    // the console), row by row in two columns, in deal order, drawn small.
    static void expectInTray(COMinigamesFit* fit) {
        const std::vector<KZEntity*>& pieces = fit->getPieces();
        for (std::size_t n = 0; n < pieces.size(); ++n) {
            SCOPED_TRACE("piece " + std::to_string(n + 1));
            const Box box = boxOf(pieces[n]);
            EXPECT_GE(box.left, 130.0f);
            EXPECT_LE(box.right, 430.0f);
            EXPECT_GE(box.top, 70.0f);
            EXPECT_LE(box.bottom, 640.0f);
            // 280 is the middle of the tray, (130 + 430) / 2. Even indices lie left of it and odd
            // ones right.
            EXPECT_EQ((box.left + box.right) / 2 > 280.0f, n % 2 == 1) << "its column";
            // Rows are 186 high and start at y 80. The fourth piece, n = 3, must have its middle
            // in row 3 / 2 = 1, between 266 and 452.
            EXPECT_EQ(int(((box.top + box.bottom) / 2 - 80.0f) / 186.0f), int(n / 2)) << "its row";
            EXPECT_LT(pieces[n]->getComponent<CO2DNode>()->getScaling(), 1.0f);
            // Compares each pair once. Two boxes are apart when one ends before the other begins
            // on either axis; touching edges are allowed.
            for (std::size_t other = 0; other < n; ++other) {
                const Box them = boxOf(pieces[other]);
                EXPECT_TRUE(box.right <= them.left || them.right <= box.left ||
                            box.bottom <= them.top || them.bottom <= box.top)
                    << "over piece " << other + 1;
            }
        }
    }

    // Every piece of the board put on its place by direct calls; the last one fills it.
    static void fillBoard(COMinigamesFit* fit) {
        // The moves are gathered before the first drop because the drop that fills a board can
        // deal the next one, which replaces the list of pieces while it would still be walked.
        std::vector<std::pair<KZEntity*, KZEntity*>> moves;
        for (KZEntity* piece : fit->getPieces()) {
            moves.emplace_back(piece, placeOf(fit, piece));
        }
        for (const auto& [piece, place] : moves) {
            // A failed ASSERT leaves this helper only; the calling test goes on, and its own
            // checks then see a board that is not full.
            ASSERT_TRUE(place);
            fit->pickUpPiece(piece);
            fit->dropOnSlot(place);
            // A refused drop keeps the piece in hand, so an empty hand means that it landed.
            ASSERT_EQ(fit->getHeldPiece(), nullptr);
        }
    }

    // The board's reserved places are its free slots, 18 to 30 of them, each reserved once.
    static void expectSolvable(COMinigamesFit* fit) {
        // Copying into a set drops repeats, so a smaller set shows a slot given to two pieces.
        // Comparing sets also makes the order of reservation irrelevant. A landed piece takes its
        // slots out of the free ones, so this must run before any drop.
        const std::vector<KZEntity*> tail = boardReservations(fit);
        const std::set<KZEntity*> reserved(tail.begin(), tail.end());
        EXPECT_EQ(reserved.size(), tail.size()) << "a slot reserved twice";
        EXPECT_EQ(freeSlots(fit), reserved);
    }
};

TEST_F(FitTest, TheFirstPieceGoesToTheMiddleAfterItsShapeAndBeforeItsPlace) {
    // Opened without play(), which would take the first step, and with it the deal, before the
    // generator could be copied.
    auto* fit = dynamic_cast<COMinigamesFit*>(open("fitGame", false, false));
    ASSERT_TRUE(fit);
    // A copy taken after opening and before the step that deals. It yields the same numbers the
    // game is about to draw, without advancing the game's own generator.
    MersenneTwister draws = gRandomGenerator;
    steps(1);
    ASSERT_EQ(fit->getPieces().size(), 6u);
    EXPECT_EQ(fit->getGoal(), 3);
    EXPECT_EQ(fit->getPauseCount(), 1) << "under the intro pad";

    // The shape, the two draws of the first widening try, then the piece's x.
    auto draw = [&draws](int n) { return std::abs(static_cast<std::int32_t>(draws.next()) % n); };
    // The number is read as signed, so the remainder may be negative and abs comes last: -7 % 10
    // is -7 and counts as 7. The calls below must keep the game's order, since one draw more or
    // less shifts those after it.
    const int shape = draw(10);
    // A draw out of one is 0 whatever the number. These two calls are there only to move the copy
    // past the draws that the game spends on the place.
    draw(1);
    draw(1);
    const int shift = draw(51);
    KZEntity* first = fit->getPieces()[0];
    // Its cell is the tray's first; the draw shifts it sideways within what the cell leaves.
    const Box box = boxOf(first);
    // What is left of the 142 wide cell after a margin of 8 and the piece's own width. A shift of
    // 0 moves the piece left by half of it, 25 leaves it at 209, and 50 moves it right by half.
    const float spare = 142.0f - 8.0f - (box.right - box.left);
    EXPECT_NEAR((box.left + box.right) / 2, 209.0f + (float(shift) / 50.0f - 0.5f) * spare, 0.5f);
    EXPECT_NEAR((box.top + box.bottom) / 2, 176.0f, 0.5f);
    // The pivot is the middle of the middle cell, 66 + 33 = 99, so a piece's position is where its
    // middle square's centre stands.
    EXPECT_EQ(first->getComponent<CO2DNode>()->getRefPos().x, 99.0f);
    int squares = 0;
    for (int k : fitShapes[shape]) {
        // Zero marks an unused entry and makes no square, which is why children are counted apart
        // from the entries.
        if (k == 0) {
            continue;
        }
        // In the shape's order, each on its cell, reserved around column 5, row 4.
        KZEntity* square = first->getChildAt(squares);
        // Entries 1 to 9 number the box row by row. Entry 6 is column 2, row 1, and its reserved
        // slot is (5 + 2 - 1, 4 + 1 - 1) = (6, 4).
        EXPECT_EQ(cellOf(square), std::make_pair((k - 1) % 3, (k - 1) / 3)) << "entry " << k;
        EXPECT_EQ(pictureOf(square), "minigameFit_01");
        EXPECT_EQ(fit->getReservedSlots()[squares],
                  fit->getSlot(5 + (k - 1) % 3 - 1, 4 + (k - 1) / 3 - 1));
        ++squares;
    }
    EXPECT_EQ(first->getNumChildren(), squares);
    EXPECT_EQ(placeOf(fit, first), fit->getSlot(5, 4));
    // The slots stand on their grid, centred.
    EXPECT_EQ(posOf(fit->getSlot(0, 0)).x, 510.0f);
    // Neighbouring slots are 66 apart, so column 9 is at 510 + 594 = 1104 and row 7 at 121 + 462 =
    // 583.
    EXPECT_EQ(posOf(fit->getSlot(9, 7)).x, 510.0f + 66 * 9);
    EXPECT_EQ(posOf(fit->getSlot(9, 7)).y, 121.0f + 66 * 7);
}

TEST_F(FitTest, EveryDealFreesExactlyTheReservedPlacesAndKeepsEarlierReservations) {
    COMinigamesFit* fit = play();
    ASSERT_TRUE(fit);
    // The reservation list is not emptied by a restart, so each deal is measured against the
    // length the one before it left.
    std::size_t reservedBefore = 0;
    std::set<std::size_t> sizes;
    for (int deal = 0; deal < 60; ++deal) {
        // The first round checks the deal that play() already made.
        if (deal > 0) {
            fit->restart();
        }
        ASSERT_EQ(fit->getPieces().size(), 6u);
        // One means that the first attempt placed all six pieces, with no second try.
        EXPECT_EQ(fit->getLastDeals(), 1);
        expectSolvable(fit);
        const std::size_t free = freeSlots(fit).size();
        // 18 and 30 are averages of three and five squares for each of the six pieces.
        EXPECT_GE(free, 18u);
        EXPECT_LE(free, 30u);
        sizes.insert(free);
        // Blocked slots show the blocked picture; free ones let the storage show through.
        for (int c = 0; c < COMinigamesFit::kColumns; ++c) {
            for (int r = 0; r < COMinigamesFit::kRows; ++r) {
                // The picture is the same for free and blocked slots; only the opacity tells them
                // apart.
                EXPECT_EQ(pictureOf(fit->getSlot(c, r)), "minigameFit_00");
            }
        }
        expectInTray(fit);
        for (std::size_t n = 0; n < 6; ++n) {
            KZEntity* piece = fit->getPieces()[n];
            EXPECT_EQ(pictureOf(piece->getChildAt(0)), "minigameFit_0" + std::to_string(n + 1));
        }
        // Reservations only grow; a removed piece's records go with it.
        EXPECT_EQ(fit->getReservedSlots().size(), reservedBefore + free);
        reservedBefore = fit->getReservedSlots().size();
        EXPECT_EQ(fit->getCentreSquares().size(), 6u);
        EXPECT_TRUE(fit->getCoveredSlots().empty());
    }
    // The set keeps each count of free slots once, so this asks for at least four different counts
    // in 60 deals.
    EXPECT_GT(sizes.size(), 3u) << "shapes vary";
}

// Drops on a storage whose slots are all free but the blocked ones of the case.
TEST_F(FitTest, DropsLandOnlyWhereEverySquareCoversAFreeSlot) {
    COMinigamesFit* fit = play();
    ASSERT_TRUE(fit);
    // Which slot under the piece is taken before the drop: none, the one under its middle square,
    // or one under another of its squares.
    enum Block { kNone, kCentre, kNeighbour };
    struct Case {
        const char* what;
        int column;
        int row;
        Block block;
        bool lands;
    };
    // A 3 x 3 box centred on (1, 1) covers columns and rows 0 to 2, and one on (8, 6) covers
    // columns 7 to 9 and rows 5 to 7, so both just fit. Centred on column 0, the box's left column
    // would need column -1.
    const Case cases[] = {
        {"fits in the middle", 5, 4, kNone, true},
        {"its own slot blocked", 5, 4, kCentre, false},
        {"a neighbour blocked", 5, 4, kNeighbour, false},
        {"fits at the inner edge", 1, 1, kNone, true},
        // Every shape has a square left of its middle.
        {"a square off the grid's left", 0, 4, kNone, false},
        {"fits at the far corner", 8, 6, kNone, true},
    };
    const std::vector<KZEntity*> pieces = fit->getPieces();
    for (KZEntity* piece : pieces) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Each case ends with the piece in hand, either refused or picked up again, so the
            // next one must begin by letting it go.
            fit->releasePiece(nullptr);
            for (int col = 0; col < COMinigamesFit::kColumns; ++col) {
                for (int row = 0; row < COMinigamesFit::kRows; ++row) {
                    // Opacity 0 makes the slot free, whatever the deal or the case before left
                    // there.
                    fit->getSlot(col, row)->getComponent<CO2DRenderable>()->setOpacity(0.0f);
                }
            }
            KZEntity* centre = fit->getCentreSquares().at(piece);
            // Some square other than the middle one, found without knowing the shape.
            KZEntity* other = piece->getChildAt(0) == centre ? piece->getChildAt(1)
                                                             : piece->getChildAt(0);
            std::set<KZEntity*> under;
            for (int i = 0; i < piece->getNumChildren(); ++i) {
                const auto cell = cellOf(piece->getChildAt(i));
                // The 1 is taken off because the middle cell (1, 1) lies on the slot aimed at. For
                // slot (5, 4), a square in cell (2, 0) covers slot (6, 3).
                under.insert(fit->getSlot(c.column + cell.first - 1, c.row + cell.second - 1));
            }
            if (c.block != kNone) {
                const auto cell = cellOf(c.block == kCentre ? centre : other);
                fit->getSlot(c.column + cell.first - 1, c.row + cell.second - 1)
                    ->getComponent<CO2DRenderable>()
                    ->setOpacity(1.0f);
            }
            // Counted after the case's slot is blocked and before the piece is lifted, so later
            // differences come from the drop alone.
            const std::size_t freeBefore = freeSlots(fit).size();
            const int z = piece->zOrder();
            fit->pickUpPiece(piece);
            // A held piece is lifted by 1000 in z order and gets its old value back on landing. It
            // takes no clicks meanwhile, since it hangs at the pointer and would catch those meant
            // for the slots.
            EXPECT_EQ(piece->zOrder(), z + 1000);
            EXPECT_FALSE(clickable(piece));
            KZEntity* slot = fit->getSlot(c.column, c.row);
            fit->dropOnSlot(slot);
            if (!c.lands) {
                EXPECT_EQ(fit->getHeldPiece(), piece);
                // A refusal changes nothing: no slot is taken, not even those under squares that
                // would have fitted.
                EXPECT_EQ(freeSlots(fit).size(), freeBefore);
                continue;
            }
            EXPECT_EQ(fit->getHeldPiece(), nullptr);
            EXPECT_EQ(piece->zOrder(), z);
            EXPECT_TRUE(clickable(piece));
            EXPECT_EQ(posOf(piece).x, posOf(slot).x);
            EXPECT_EQ(posOf(piece).y, posOf(slot).y);
            const std::vector<KZEntity*>& covered = fit->getCoveredSlots().at(piece);
            // Compared as sets, since only which slots are covered matters, not their order.
            EXPECT_EQ(std::set<KZEntity*>(covered.begin(), covered.end()), under);
            for (KZEntity* s : covered) {
                EXPECT_EQ(opacityOf(s), 1.0f);
            }
            EXPECT_EQ(freeSlots(fit).size(), freeBefore - under.size());
            // Picked up again, it frees what it covered.
            fit->pickUpPiece(piece);
            EXPECT_EQ(freeSlots(fit).size(), freeBefore);
            // The piece's entry stays in the map with an empty list; at() would throw if the entry
            // were removed.
            EXPECT_TRUE(fit->getCoveredSlots().at(piece).empty());
        }
    }
}

// Each piece of the tray is taken by a click on any of its squares, at the storage's size.
TEST_F(FitTest, EveryPieceOfTheTrayIsTakenByAClickOnItsSquares) {
    COMinigamesFit* fit = play();
    ASSERT_TRUE(fit);
    // Each place of the tray, on several deals, by another square each time.
    for (int round = 0; round < 30; ++round) {
        expectInTray(fit);
        // The remainder walks the six tray places, while the quotient moves on to another square
        // after every six rounds. Round 13 takes piece 2 by its square 2; a piece with fewer
        // squares wraps around.
        const std::size_t n = std::size_t(round % 6);
        ASSERT_EQ(fit->getPieces().size(), 6u);
        KZEntity* piece = fit->getPieces()[n];
        const int i = (round / 6) % piece->getNumChildren();
        SCOPED_TRACE("piece " + std::to_string(n + 1) + ", square " + std::to_string(i));
        CO2DNode* square = piece->getChildAt(i)->getComponent<CO2DNode>();
        // The point is given in the square's own units and converted through the tray's scale, so
        // it falls inside the square although the piece is drawn small.
        const KZ2DVec at = square->localToScreen(KZ2DVec(20, 46));
        click(int(at.x), int(at.y));
        ASSERT_EQ(fit->getHeldPiece(), piece);
        EXPECT_EQ(piece->getComponent<CO2DNode>()->getScaling(), 1.0f);
        // The hand is emptied before the restart, so that the next round's click meets a new tray
        // with nothing held.
        fit->releasePiece(nullptr);
        ASSERT_EQ(fit->getHeldPiece(), nullptr);
        fit->restart();
    }
}

TEST_F(FitTest, PiecesArePickedUpOnTheirSquaresAndPutDownThroughTheInputQueue) {
    COMinigamesFit* fit = play();
    ASSERT_TRUE(fit);
    KZEntity* piece = fit->getPieces().back();
    // The place and the tray position are noted before the click, as the piece leaves the tray
    // once it is held.
    KZEntity* place = placeOf(fit, piece);
    const KZ2DVec home = posOf(piece);
    // The pivot is the middle square's centre.
    click(int(home.x), int(home.y));
    ASSERT_EQ(fit->getHeldPiece(), piece);
    // The pointer's move shows in the piece's position after a step, so one is taken before the
    // check.
    hover(700, 300);
    steps(1);
    EXPECT_EQ(posOf(piece).x, 700.0f);
    EXPECT_EQ(posOf(piece).y, 300.0f);

    // A blocked slot refuses it; its own place takes it.
    const auto placeAt = indexOf(fit, place);
    KZEntity* blocked = nullptr;
    // Stops at the first blocked slot of the top row. A piece aimed there is refused for its
    // middle square alone.
    for (int c = 0; c < COMinigamesFit::kColumns && !blocked; ++c) {
        blocked = fit->isSlotFree(c, 0) ? nullptr : fit->getSlot(c, 0);
    }
    ASSERT_TRUE(blocked);
    click(int(posOf(blocked).x), int(posOf(blocked).y));
    EXPECT_EQ(fit->getHeldPiece(), piece);
    const KZ2DVec target = posOf(place);
    click(int(target.x), int(target.y));
    ASSERT_EQ(fit->getHeldPiece(), nullptr);
    EXPECT_FALSE(fit->isSlotFree(placeAt.first, placeAt.second));
    const std::size_t freeLanded = freeSlots(fit).size();

    // Clicks on the empty cells of its 3 x 3 box reach the slots under it.
    const KZ2DVec local(99, 99);
    // (99, 99) is the centre of the middle cell in the piece's own units; a step of 66 either way
    // reaches the centres of the other cells, at 33 and 165.
    EXPECT_TRUE(pieceHitTest(piece, local.x, local.y));
    for (int k = 1; k <= 9; ++k) {
        bool inShape = false;
        for (int i = 0; i < piece->getNumChildren(); ++i) {
            inShape |= cellOf(piece->getChildAt(i)) == std::make_pair((k - 1) % 3, (k - 1) / 3);
        }
        // Turns the cell into an offset from the middle: cell 4 is column 0, row 1, which gives dx
        // = -66 and dy = 0.
        const float dx = 66.0f * float((k - 1) % 3 - 1), dy = 66.0f * float((k - 1) / 3 - 1);
        EXPECT_EQ(pieceHitTest(piece, local.x + dx, local.y + dy), inShape) << "cell " << k;
        if (!inShape) {
            // Nothing is held here, so if the piece took clicks on the empty parts of its box,
            // this one would pick it up.
            click(int(target.x + dx), int(target.y + dy));
            EXPECT_EQ(fit->getHeldPiece(), nullptr) << "cell " << k;
        }
    }

    // Picked up from the storage, it frees its slots again.
    click(int(target.x), int(target.y));
    ASSERT_EQ(fit->getHeldPiece(), piece);
    EXPECT_TRUE(fit->isSlotFree(placeAt.first, placeAt.second));
    EXPECT_EQ(freeSlots(fit).size(), freeLanded + std::size_t(piece->getNumChildren()));

    // The storage outside the slots puts it down where it is, covering nothing.
    const std::set<KZEntity*> freeBefore = freeSlots(fit);
    // The piece is put down where it hangs, so it must first follow the pointer there. The point
    // is on the storage but outside the slots: the first column is centred on 510 and begins at
    // 510 - 33 = 477.
    hover(466, 108);
    steps(1);
    click(466, 108);
    EXPECT_EQ(fit->getHeldPiece(), nullptr);
    EXPECT_EQ(posOf(piece).x, 466.0f);
    EXPECT_EQ(posOf(piece).y, 108.0f);
    EXPECT_TRUE(clickable(piece));
    EXPECT_EQ(freeSlots(fit), freeBefore);
    EXPECT_TRUE(fit->getCoveredSlots().at(piece).empty());
    // The piece's middle square now lies at this point, so the same click takes it up again.
    click(466, 108);
    EXPECT_EQ(fit->getHeldPiece(), piece);
}

TEST_F(FitTest, ThreeFullBoardsWinAndNoFourthIsDealt) {
    COMinigamesFit* fit = play();
    ASSERT_TRUE(fit);
    for (int board = 1; board <= 3; ++board) {
        // A copy, because filling the board may replace the game's own list.
        const std::vector<KZEntity*> before = fit->getPieces();
        const std::size_t reserved = fit->getReservedSlots().size();
        fillBoard(fit);
        EXPECT_EQ(fit->getProgress(), board);
        if (board < 3) {
            EXPECT_NE(fit->getPieces(), before) << "a new board";
            EXPECT_GT(fit->getReservedSlots().size(), reserved);
            expectSolvable(fit);
        } else {
            // The third board reaches the goal of 3, so its pieces stay where they are and nothing
            // more is reserved.
            EXPECT_EQ(fit->getPieces(), before) << "no fourth board";
            EXPECT_EQ(fit->getReservedSlots().size(), reserved);
            EXPECT_TRUE(freeSlots(fit).empty());
        }
    }
    // The result is read after a run of steps, not straight after the last drop.
    steps(90);
    EXPECT_EQ(fit->getResult(), "completed");
}

TEST_F(FitTest, APauseHidesPiecesAndSlotsAndTheLastResumeRestoresEach) {
    COMinigamesFit* fit = play();
    ASSERT_TRUE(fit);
    // A slot hidden before the pause stays hidden after it.
    fit->getSlot(3, 2)->getComponent<CO2DRenderable>()->setVisible(false);
    // Pauses are counted: after two pauses and one resume one is still open, so everything must
    // still be hidden.
    fit->pause();
    fit->pause();
    fit->resume();
    for (KZEntity* piece : fit->getPieces()) {
        EXPECT_FALSE(isVisible(piece));
    }
    for (int c = 0; c < COMinigamesFit::kColumns; ++c) {
        for (int r = 0; r < COMinigamesFit::kRows; ++r) {
            EXPECT_FALSE(isVisible(fit->getSlot(c, r)));
        }
    }
    fit->resume();
    EXPECT_EQ(fit->getPauseCount(), 0);
    for (KZEntity* piece : fit->getPieces()) {
        EXPECT_TRUE(isVisible(piece));
    }
    for (int c = 0; c < COMinigamesFit::kColumns; ++c) {
        for (int r = 0; r < COMinigamesFit::kRows; ++r) {
            // The condition is false for slot (3, 2) alone, the one hidden beforehand. A resume
            // that simply showed every slot would fail here.
            EXPECT_EQ(isVisible(fit->getSlot(c, r)), c != 3 || r != 2) << c << "," << r;
        }
    }
}

TEST_F(FitTest, AFailedDealIsDealtAgainWithoutTheFailedPieces) {
    COMinigamesFit* fit = play();
    ASSERT_TRUE(fit);
    const std::vector<KZEntity*> before = fit->getPieces();
    // Every slot already taken: no piece of the first deal finds a place.
    fit->resetBoard();
    for (int c = 0; c < COMinigamesFit::kColumns; ++c) {
        for (int r = 0; r < COMinigamesFit::kRows; ++r) {
            // Opacity 0 is what a deal leaves on the slots it has given away, so with the whole
            // grid at 0 no blocked slot is left to reserve. The second attempt can succeed only if
            // the board is reset before it.
            fit->getSlot(c, r)->getComponent<CO2DRenderable>()->setOpacity(0.0f);
        }
    }
    // Compared after the deal: an equal count shows that failed pieces do not pile up under the
    // owner.
    const int children = fit->owner()->getNumChildren();
    LogCapture log;
    fit->dealPieces();
    EXPECT_EQ(fit->getLastDeals(), 2);
    ASSERT_EQ(fit->getPieces().size(), 6u);
    for (KZEntity* piece : before) {
        EXPECT_EQ(std::count(fit->getPieces().begin(), fit->getPieces().end(), piece), 0);
    }
    EXPECT_EQ(fit->getCentreSquares().size(), 6u);
    EXPECT_EQ(fit->owner()->getNumChildren(), children);
    expectSolvable(fit);
    // Dealing again is an ordinary course of events and must not be logged as an error.
    EXPECT_EQ(log.count("[error]"), 0) << log.text();
}

TEST_F(FitTest, AStorageThatRefusesEveryDealStopsAtTheCapWithASolvableBoard) {
    // Capturing starts before play(), because the deals and their message come during its first
    // step.
    LogCapture log;
    COMinigamesFit* fit = play("refusingGame");
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->getLastDeals(), COMinigamesFit::kMaxDeals);
    EXPECT_EQ(log.count("100 deals could not place every piece; keeping 5 pieces"), 1)
        << log.text();
    ASSERT_EQ(fit->getPieces().size(), 5u);
    // The fourth piece found no place. The others keep the picture of their number in the deal, so
    // _04 is left out and the later ones do not move up.
    const char* pictures[] = {"_01", "_02", "_03", "_05", "_06"};
    for (std::size_t n = 0; n < 5; ++n) {
        EXPECT_EQ(pictureOf(fit->getPieces()[n]->getChildAt(0)),
                  std::string("minigameFit") + pictures[n]);
    }
    // Index 3 holds the fifth piece dealt, which keeps its own tray cell: n = 4 gives row 2, below
    // y 80 + 372 = 452, in the left column. Had it moved up, it would lie in row 1 on the right.
    // For this reason expectInTray, which takes the index for the place, does not suit this board.
    const Box fifth = boxOf(fit->getPieces()[3]);
    EXPECT_GT((fifth.top + fifth.bottom) / 2, 80.0f + 186.0f * 2) << "the fifth piece's row";
    EXPECT_LT((fifth.left + fifth.right) / 2, 280.0f) << "the fifth piece's column";
    EXPECT_EQ(fit->getCentreSquares().size(), 5u) << "the discarded pieces' records are gone";
    expectSolvable(fit);
    // Five pieces are enough to fill the board, as only their own places are free. It counts as
    // progress, and the next board again ends up with five.
    fillBoard(fit);
    EXPECT_EQ(fit->getProgress(), 1);
    EXPECT_EQ(fit->getPieces().size(), 5u);
    expectSolvable(fit);
}

TEST_F(FitTest, WithoutAStorageToClickAHeldPieceGoesDownOnASlotOnly) {
    // The two screens differ in the cause, no storage at all or one without a COMouse, and must
    // behave alike.
    for (const char* type : {"noStorageGame", "deafStorageGame"}) {
        SCOPED_TRACE(type);
        // A new capture for each screen, so the message is counted once for each and not summed.
        LogCapture log;
        COMinigamesFit* fit = play(type);
        ASSERT_TRUE(fit);
        EXPECT_EQ(log.count("a held piece goes down on a slot only"), 1) << log.text();
        KZEntity* piece = fit->getPieces()[0];
        fit->pickUpPiece(piece);
        // On a storage that takes clicks, this point puts the piece down; here the click must
        // leave it in hand.
        click(466, 108);
        EXPECT_EQ(fit->getHeldPiece(), piece);
        const KZ2DVec target = posOf(placeOf(fit, piece));
        click(int(target.x), int(target.y));
        EXPECT_EQ(fit->getHeldPiece(), nullptr);
        // The finished game is taken off the root, and a step passes, before the next screen is
        // opened.
        root->removeChild(fit->owner());
        steps(1);
    }
}

} // namespace
