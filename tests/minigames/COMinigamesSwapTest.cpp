// The swap game on seeded deals: the pin, the shuffle that leaves the first movable tile home,
// lifting, exchanging and putting back, the solving exchange, the pause that hides the tiles,
// broken types, and the solved board drawn as the department itself.
#include "PictureGamesSupport.h"

#include "minigames/COMinigamesSwap.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/COMouse.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <set>

using namespace minitest;

namespace {

constexpr float kPadX = 10;
constexpr float kPadY = 10;

// Each test gets its own small entity types and pictures, so all sizes in the checks are known: a
// tile is 100 by 60, the pin 10 by 10. play() brings a game past its intro; the static helpers
// read or drive a board already dealt.
class SwapTest : public PictureGameTest {
public:
    void SetUp() override {
        PictureGameTest::SetUp();
        writePicture("swapTarget", 100, 60, 60, 60, 60);
        writePicture("swapPin", 10, 10, 255, 255, 255);
        writeType("minigameSwapTarget", "{\"CO2DNode\": {\"width\": 100, \"height\": 60}, "
                                        "\"CO2DAnim\": {\"resourceName\": \"swapTarget\"}, "
                                        "\"COMouse\": {}}");
        writeType("minigameSwapSlot",
                  "{\"CO2DNode\": {\"width\": 100, \"height\": 60}, \"CO2DRenderable\": "
                  "{\"clipContents\": true}, \"COMouse\": {}, \"children\": [{\"key\": \"bg\", "
                  "\"CO2DNode\": {}, \"CO2DAnim\": {}}]}");
        // The position is relative to the pinned cell: the deal test expects the pin 80 to the
        // right of its target.
        writeType("minigameSwapPin", "{\"CO2DNode\": {\"pos\": " + at(80, 6) +
                                         "}, \"CO2DAnim\": {\"resourceName\": \"swapPin\"}}");
        // The pad just holds the grid: four columns of 100 starting at 17 end at 417, and four
        // rows of 60 starting at 15 end at 255. Changing the tile size means changing these
        // numbers too.
        writeType("swapGame", gameType("{\"key\": \"pad\", \"CO2DNode\": {\"pos\": " +
                                       at(kPadX, kPadY) + ", \"width\": 417, \"height\": 255}}"));
        writeType("swapGameNoPad", gameType("{\"key\": \"other\", \"CO2DNode\": {}}"));
        // A fixed seed after the types are written makes the deals the same in each run, which the
        // count of distinct pins over 200 deals relies on.
        gRandomGenerator.seed(4357);
    }

    static std::string gameType(const std::string& child) {
        return "{\"CO2DNode\": {\"width\": 640, \"height\": 400}, \"CO2DAnim\": {\"resourceName\": "
               "\"bgPic\"}, \"COMinigamesSwap\": {\"name\": \"minigamesSwap\"}, \"children\": [" +
               child + "]}";
    }

    // Opens the department before the game and returns null when the type yields no swap
    // component, so callers must assert on the result. The guide is closed only if it is there,
    // because it opens on the first play alone. No pause may be left, otherwise later checks would
    // run on a halted board.
    COMinigamesSwap* play(const std::string& type = "swapGame") {
        openDepartments({"Rio_Fruit"});
        auto* swap = dynamic_cast<COMinigamesSwap*>(open(type, false, false));
        EXPECT_TRUE(swap);
        if (!swap) {
            return nullptr;
        }
        press(swap->getIntroPad(), "pad.play");
        if (KZEntity* guide = childOfType(swap->owner(), "minigameGuide")) {
            press(guide, "pad.play");
        }
        EXPECT_EQ(swap->getPauseCount(), 0);
        return swap;
    }

    // The pinned tile is recognised by its missing mouse component. The index serves for
    // getTiles() and getTargets() alike, and -1 means that no tile is pinned.
    static int pinnedIndex(COMinigamesSwap* swap) {
        const auto& tiles = swap->getTiles();
        for (std::size_t k = 0; k < tiles.size(); ++k) {
            if (!tiles[k]->getComponent<COMouse>()) {
                return int(k);
            }
        }
        return -1;
    }
    static bool home(COMinigamesSwap* swap, int k) {
        KZEntity* target = swap->getTargets()[k];
        return swap->getCurrentTiles().at(target) == swap->getHomeTiles().at(target);
    }
    static KZ2DVec posOf(KZEntity* entity) { return entity->getComponent<CO2DNode>()->getPos(); }
    // Meant for movable tiles only: the pinned tile has no mouse component, so the call would go
    // through a null pointer.
    static bool clickable(KZEntity* tile) {
        return tile->getComponent<COMouse>()->getPickEnabled();
    }

    // Exchanges until every tile is home; returns the exchanges made.
    static int solve(COMinigamesSwap* swap) {
        // Each exchange brings the wanted tile to the target being visited and moves the other to
        // where the wanted one lay, so targets already passed stay settled. A ring of three
        // misplaced tiles takes two exchanges. The pinned tile is home from the start and is never
        // clicked.
        int exchanges = 0;
        for (KZEntity* target : swap->getTargets()) {
            KZEntity* lying = swap->getCurrentTiles().at(target);
            KZEntity* wanted = swap->getHomeTiles().at(target);
            if (lying != wanted) {
                swap->onTileClicked(lying);
                swap->onTileClicked(wanted);
                ++exchanges;
            }
        }
        return exchanges;
    }
};

TEST_F(SwapTest, DealPinsEveryCellOverSeedsAndKeepsPinnedAndFirstMovableHome) {
    COMinigamesSwap* swap = play();
    ASSERT_TRUE(swap);
    std::set<int> pinned;
    for (int deal = 0; deal < 200; ++deal) {
        // The first deal is the one play() made; the other 199 come from restart() on the same
        // board object, so leftovers of an earlier deal would show here.
        if (deal > 0) {
            swap->restart();
        }
        ASSERT_EQ(swap->getTargets().size(), 16u);
        ASSERT_EQ(swap->getMovableTiles().size(), 15u);
        const int pin = pinnedIndex(swap);
        ASSERT_GE(pin, 0);
        pinned.insert(pin);
        EXPECT_TRUE(home(swap, pin));
        EXPECT_FALSE(swap->getTargets()[pin]->getComponent<COMouse>());
        const auto& tiles = swap->getTiles();
        // Movable tiles keep the order of the tiles with the pinned one left out, so the first is
        // tile 0, or tile 1 when tile 0 is pinned.
        const int firstMovable = pin == 0 ? 1 : 0;
        EXPECT_EQ(swap->getMovableTiles().front(), tiles[firstMovable]);
        EXPECT_TRUE(home(swap, firstMovable));
        EXPECT_FALSE(swap->isSolved());
        // The pin sits on its cell, above every tile.
        EXPECT_EQ(posOf(swap->getPin()).x, posOf(swap->getTargets()[pin]).x + 80);
        EXPECT_GT(swap->getPin()->zOrder(), tiles.back()->zOrder());
        // Board space: columns 100 apart from 17, rows 60 apart from 15.
        EXPECT_EQ(posOf(swap->getTargets()[5]).x, 117);
        // Target 5 is the second cell of the second row: 17 + 100 = 117 across and 15 + 60 = 75
        // down.
        EXPECT_EQ(posOf(swap->getTargets()[5]).y, 75);
    }
    EXPECT_EQ(pinned.size(), 16u);
}

TEST_F(SwapTest, LiftFollowExchangeAndPutBack) {
    COMinigamesSwap* swap = play();
    ASSERT_TRUE(swap);
    const auto& movable = swap->getMovableTiles();
    KZEntity* a = movable[3];
    KZEntity* b = movable[7];
    // Both places are copied before the first click, since the exchange moves both tiles and the
    // old positions are what it is checked against.
    const KZ2DVec aPos = posOf(a);
    const KZ2DVec bPos = posOf(b);

    swap->onTileClicked(a);
    EXPECT_EQ(swap->getLiftedTile(), a);
    EXPECT_FALSE(clickable(a));
    EXPECT_EQ(a->zOrder(), 100);
    // The lifted tile's top-left lies at the pointer minus (112, 62).
    hover(300, 200);
    // The tile follows the pointer on a step, not at the hover: 300 - 112 = 188 and 200 - 62 =
    // 138. Being 100 by 60, it ends 12 left of the pointer and 2 above it.
    steps(1);
    const KZ2DVec screen = a->getComponent<CO2DNode>()->getGlobalPos();
    EXPECT_FLOAT_EQ(screen.x, 188);
    EXPECT_FLOAT_EQ(screen.y, 138);

    swap->onTileClicked(b);
    EXPECT_FALSE(swap->getLiftedTile());
    EXPECT_TRUE(clickable(a));
    EXPECT_EQ(posOf(a).x, bPos.x);
    EXPECT_EQ(posOf(a).y, bPos.y);
    EXPECT_EQ(posOf(b).x, aPos.x);
    EXPECT_EQ(posOf(b).y, aPos.y);
    // Counts the targets that hold the tile instead of stopping at the first, so a map that lists
    // it twice fails as well. The one entry must be the other tile's old place, which ties the map
    // to the positions on screen.
    int onA = 0;
    for (const auto& entry : swap->getCurrentTiles()) {
        onA +=
            entry.second == a && posOf(entry.first).x == bPos.x && posOf(entry.first).y == bPos.y;
    }
    EXPECT_EQ(onA, 1);

    // The lifted tile's own empty place puts it back.
    swap->onTileClicked(b);
    // Takes the tile well away from its place first, so the position check below proves that it
    // came back.
    hover(600, 380);
    steps(1);
    KZEntity* place = nullptr;
    // The map leads from target to tile, so the place is found by searching the values. A lifted
    // tile is still entered at the target it came from.
    for (const auto& entry : swap->getCurrentTiles()) {
        if (entry.second == b) {
            place = entry.first;
        }
    }
    ASSERT_TRUE(place);
    swap->onTargetClicked(place);
    EXPECT_FALSE(swap->getLiftedTile());
    EXPECT_EQ(posOf(b).x, posOf(place).x);
    EXPECT_EQ(posOf(b).y, posOf(place).y);
    EXPECT_EQ(swap->getProgress(), 0);
}

TEST_F(SwapTest, ExchangesThroughTheInputQueue) {
    COMinigamesSwap* swap = play();
    ASSERT_TRUE(swap);
    KZEntity* a = swap->getMovableTiles()[2];
    KZEntity* b = swap->getMovableTiles()[9];
    const KZ2DVec bPos = posOf(b);
    press(a);
    EXPECT_EQ(swap->getLiftedTile(), a);
    steps(1);
    // The lifted tile no longer takes clicks: the click reaches the tile under the pointer.
    press(b);
    EXPECT_FALSE(swap->getLiftedTile());
    EXPECT_EQ(posOf(a).x, bPos.x);
    EXPECT_EQ(posOf(a).y, bPos.y);
}

TEST_F(SwapTest, TheSolvingExchangeAddsTheGoalAndCompletes) {
    COMinigamesSwap* swap = play();
    ASSERT_TRUE(swap);
    EXPECT_EQ(swap->getGoal(), 1);
    // At least one exchange must have been needed; with a deal that was already home, the goal
    // below would prove nothing.
    EXPECT_GT(solve(swap), 0);
    EXPECT_TRUE(swap->isSolved());
    EXPECT_EQ(swap->getProgress(), 1);
    // The frame ends a won game about a second after its last goal, and 90 steps are a second and
    // a half.
    steps(90);
    EXPECT_TRUE(swap->isEnded());
    EXPECT_EQ(swap->getResult(), "completed");
}

TEST_F(SwapTest, PauseHidesMovableTilesUnlessSolved) {
    COMinigamesSwap* swap = play();
    ASSERT_TRUE(swap);
    swap->pause();
    for (KZEntity* tile : swap->getMovableTiles()) {
        EXPECT_FALSE(isVisible(tile));
    }
    EXPECT_TRUE(isVisible(swap->getTiles()[pinnedIndex(swap)]));
    swap->resume();
    for (KZEntity* tile : swap->getMovableTiles()) {
        EXPECT_TRUE(isVisible(tile));
    }
    solve(swap);
    // No step runs between the solving and this pause, so the attempt has not ended yet and the
    // visible tiles are due to the solved board alone.
    swap->pause();
    for (KZEntity* tile : swap->getMovableTiles()) {
        EXPECT_TRUE(isVisible(tile));
    }
}

TEST_F(SwapTest, BrokenTypesGiveNoBoard) {
    {
        LogCapture log;
        openDepartments({"Rio_Fruit"});
        auto* swap = dynamic_cast<COMinigamesSwap*>(open("swapGameNoPad", false, false));
        ASSERT_TRUE(swap);
        EXPECT_TRUE(swap->getTargets().empty());
        EXPECT_EQ(log.count("no child keyed \"pad\""), 1);
    }
    writeType("minigameSwapSlot", "{\"CO2DNode\": {\"width\": 100, \"height\": 60}, "
                                  "\"COMouse\": {}}");
    // Drops the types already loaded, so that the slot type just rewritten without its "bg" child
    // is read from its file.
    KZEntityTypeMgr::destroy();
    LogCapture log;
    auto* swap = dynamic_cast<COMinigamesSwap*>(open("swapGame", false, false));
    ASSERT_TRUE(swap);
    EXPECT_TRUE(swap->getTargets().empty());
    EXPECT_TRUE(swap->getHomeTiles().empty());
    EXPECT_FALSE(swap->getPin());
    EXPECT_EQ(log.count("no \"bg\""), 1);
    // A slot that cannot be used leaves no partial board: targets, home tiles and pin are missing,
    // and nothing was hung on the board either.
    EXPECT_EQ(swap->getBoard()->getNumChildren(), 0);
}

TEST_F(SwapTest, NoOpenDepartmentUsesTheOpenersAndAMissingTypeGivesNoBoard) {
    LogCapture log;
    auto* swap = dynamic_cast<COMinigamesSwap*>(open("swapGame", false, false));
    ASSERT_TRUE(swap);
    EXPECT_EQ(swap->getLastDepartment(), "Rio_Fruit");
    EXPECT_EQ(swap->getTargets().size(), 16u);
    swap->owner()->removeFromParent();
    // Made by hand instead of through open(), so that the stage can be given a department that has
    // no type.
    KZEntity* screen = root->appendNewChild("swapGame");
    auto* other = screen->getComponent<COMinigamesSwap>();
    other->setStage("Rio_Gone");
    EXPECT_TRUE(other->getTargets().empty());
    EXPECT_EQ(log.count("no entity type for department Rio_Gone"), 1);
}

TEST_F(SwapTest, SolvedBoardShowsTheDepartmentCellByCell) {
    COMinigamesSwap* swap = play();
    ASSERT_TRUE(swap);
    solve(swap);
    render("swap-solved");
    const int pin = pinnedIndex(swap);
    // Board point (u, v) shows the department's point (u + 128, v); the pad is at (10, 10).
    for (int k = 0; k < 16; ++k) {
        if (k == pin) {
            continue;
        }
        const KZ2DVec cell = posOf(swap->getTargets()[k]);
        // The probes lie near the top left corner, near the bottom right corner and in the middle
        // of a cell. In the cell at (117, 75), the middle probe is board point (167, 105), shows
        // department point (295, 105) and is read at screen pixel (177, 115).
        for (const auto& probe : {std::pair<int, int>{8, 8}, {92, 52}, {50, 30}}) {
            const int u = int(cell.x) + probe.first;
            const int v = int(cell.y) + probe.second;
            const int dx = u + 128;
            const int dy = v;
            // Scenery: the red shelf, the green rack and the white counter.
            if ((dx >= 200 && dx < 260 && dy >= 50 && dy < 90) ||
                (dx >= 400 && dx < 450 && dy >= 150 && dy < 180) ||
                (dx >= 260 && dx < 340 && dy >= 120 && dy < 170)) {
                // Scenery covers the grid colour here. The first probe of the cell at (117, 75)
                // falls on department point (253, 83), inside the shelf, and is passed over.
                continue;
            }
            uint8_t r, g, b;
            gridColour(dx, dy, r, g, b);
            expectPixel(int(kPadX) + u, int(kPadY) + v, r, g, b);
        }
    }
    // The shelf crosses the first two columns; both halves show.
    expectPixel(int(kPadX) + 205 - 128, int(kPadY) + 70, 250, 0, 0);
    // Department x 205 is board x 77, in the column from 17 to 117, while 255 is board x 127, in
    // the next column. Together they show that neighbouring tiles continue one picture.
    expectPixel(int(kPadX) + 255 - 128, int(kPadY) + 70, 250, 0, 0);
    // The counter, the rack, and no dropped upgrade.
    expectPixel(int(kPadX) + 300 - 128, int(kPadY) + 145, 250, 250, 250);
    expectPixel(int(kPadX) + 425 - 128, int(kPadY) + 165, 0, 250, 0);
    uint8_t r, g, b;
    gridColour(345, 165, r, g, b);
    expectPixel(int(kPadX) + 345 - 128, int(kPadY) + 165, r, g, b);
}

} // namespace
