// The minigames in the running game on the generated assets, driven through the input queue:
// a new player made at the main menu, the pairs game opened as the day's summary will (timed,
// stars) and won, then as the map will (untimed, hints), lost, played again and won; the picture
// games won and lost by the clock on two open departments; the pairs game a won day leaves due,
// ended at each of its moments by a closed window, a kill or Escape, and started again. Screens
// reached are drawn in software and kept as pictures.
#include "FitSupport.h"
#include "game/GameTestSupport.h"

#include "base/FrontEnd.h"
#include "base/MRK3Save.h"
#include "core/KZMath.h"
#include "entity/KZEntity.h"
#include "files/PLDBTable.h"
#include "files/PLFileSystem.h"
#include "files/PLProfileSystem.h"
#include "frontend/COMainMenu.h"
#include "map/WorldMap.h"
#include "minigames/COMinigamesFit.h"
#include "minigames/COMinigamesJigsaw.h"
#include "minigames/COMinigamesMatch.h"
#include "minigames/COMinigamesOddOneOut.h"
#include "minigames/COMinigamesSwap.h"
#include "os/RenderDevice.h"
#include "platform/KZMusic.h"
#include "platform/PLGraphics.h"
#include "platform/PLInputSystem.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/KZCO2DRenderSystem.h"
#include "support/ImageFiles.h"
#include "support/LogCapture.h"
#include "ui/CO2DPLText.h"
#include "ui/COTimer.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class MinigamePlayThroughTest : public GeneratedAssetsTest {
protected:
    // The pairs game opened as an opener does: its type under the root, where it came from,
    // then a department.
    COMinigamesMatch* openMatch(bool fromSummary) {
        KZEntity* screen = root()->appendNewChild("minigamesMatch");
        auto* match =
            screen ? dynamic_cast<COMinigamesMatch*>(screen->getComponent<COMinigames>()) : nullptr;
        EXPECT_NE(match, nullptr);
        if (match) {
            match->setFromSummary(fromSummary);
            match->setStage("Rio_Fruit");
        }
        run(0.2);
        return match;
    }

    // The seeded board read off the pads: the pads of each thumbnail.
    static std::map<std::string, std::vector<KZEntity*>> board(COMinigamesMatch* match) {
        std::map<std::string, std::vector<KZEntity*>> pads;
        for (KZEntity* pad : match->getPads()) {
            pads[COMinigamesMatch::thumbnailOf(pad)].push_back(pad);
        }
        return pads;
    }
    void clickPair(KZEntity* a, KZEntity* b) {
        clickOn(a);
        clickOn(b);
    }
    // Clears the pairs in key order, from the first-th up to before the last-th.
    void clearPairs(COMinigamesMatch* match, size_t first, size_t last) {
        auto pads = board(match);
        size_t index = 0;
        for (auto& [name, twins] : pads) {
            if (index >= first && index < last) {
                clickPair(twins[0], twins[1]);
                run(0.7);
            }
            ++index;
        }
    }

    // The whole tree drawn in software at half size, kept as test-pictures/<name>.png.
    void shoot(const std::string& name) {
        drawTree(kScale);
        EXPECT_TRUE(testimg::saveTestPicture("minigame-" + name + ".png", kWidth / kScale,
                                             kHeight / kScale, pixels));
    }
    static constexpr int kWidth = 1280, kHeight = 768, kScale = 2;
    static int distance(Rgb a, Rgb b) {
        return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    }
    // Pads of the top row whose middle shows something other than the pad itself (a sample
    // between the thumbnail's edge and the pad's rim).
    int padsShowingAThumbnail(COMinigamesMatch* match) {
        int showing = 0;
        for (KZEntity* pad : match->getPads()) {
            const KZ2DVec pos = pad->getComponent<CO2DNode>()->getPos();
            if (pos.y != 100.0f) {
                continue;
            }
            const int cx = int(pos.x) + 45, cy = int(pos.y) + 45;
            showing += distance(at(cx, cy), at(cx + 36, cy)) > 30;
        }
        return showing;
    }

    // Pixels of the last picture within a box darker than the sum given: dark text on paper.
    int darkPixels(int x0, int y0, int x1, int y1, int threshold = 300) const {
        int count = 0;
        for (int y = y0; y < y1; y += shotScale) {
            for (int x = x0; x < x1; x += shotScale) {
                const Rgb c = at(x, y);
                count += c.r + c.g + c.b < threshold;
            }
        }
        return count;
    }
    // The failure pad's line under its title says why: dark text across the paper.
    void expectReasonOnFailurePad() {
        EXPECT_GT(darkPixels(400, 338, 880, 372), 60) << "the reason under the title";
    }

    // A minigame opened from the map or from a summary on a floor (the fruit floor unless named).
    template <class Game>
    Game* openGame(const std::string& type, bool fromSummary = false,
                   const std::string& stage = "Rio_Fruit") {
        KZEntity* screen = root()->appendNewChild(type);
        auto* game = screen ? dynamic_cast<Game*>(screen->getComponent<COMinigames>()) : nullptr;
        EXPECT_NE(game, nullptr) << type;
        if (game) {
            game->setFromSummary(fromSummary);
            game->setStage(stage);
        }
        run(0.2);
        return game;
    }
    // Past the intro pad and the guide, the game running.
    void startPlay(COMinigames* game) {
        clickOn(game->getIntroPad(), "pad.play");
        run(0.2);
        if (KZEntity* guide = childOfType(game->owner(), "minigameGuide")) {
            clickOn(guide, "pad.play");
            run(0.2);
        }
        ASSERT_EQ(game->getPauseCount(), 0);
    }
    // The odd-one-out game opened from the map on the fruit floor.
    COMinigamesOddOneOut* openOdd() { return openGame<COMinigamesOddOneOut>("minigamesOddOneOut"); }
    // Clicks the middle of a slot of the odd-one-out board.
    void clickSlot(int row, int column) { click(528 + 103 * column, 200 + 103 * row); }
    // Slots of the board's top row (clear of the pads) that show a thumbnail.
    int slotsShowingAnItem(COMinigamesOddOneOut* odd) {
        int showing = 0;
        for (int r = 0; r < 1; ++r) {
            for (int c = 0; c < 5; ++c) {
                // A sample of the pad's rim against points where every thumbnail has colour.
                const int cx = 528 + 103 * c, cy = 200 + 103 * r;
                int most = 0;
                for (const auto& [dx, dy] :
                     {std::make_pair(0, 0), std::make_pair(0, -8), std::make_pair(0, 8),
                      std::make_pair(-8, 2), std::make_pair(8, 2)}) {
                    most = std::max(most, distance(at(cx + dx, cy + dy), at(cx + 38, cy)));
                }
                showing += odd->isSlotUsed(r, c) && most > 60;
            }
        }
        return showing;
    }
};

TEST_F(MinigamePlayThroughTest, MatchOpenedByBothOpenersPlaysToAWinAndALoss) {
    newPlayer("Mia");
    gRandomGenerator.seed(2026);
    LogCapture log;

    // From the day's summary, timed: stars on offer.
    MRK3Save::setMode(true);
    COMinigamesMatch* match = openMatch(true);
    ASSERT_NE(match, nullptr);
    KZEntity* screen = match->owner();
    ASSERT_NE(match->getIntroPad(), nullptr);
    shoot("intro");
    expectNear(360, 330, Rgb{249, 235, 186}, 25, "the star reward's card");
    expectNear(100, 40, Rgb{42, 111, 103}, 20, "the pairs game's background around it");
    EXPECT_EQ(match->getPauseCount(), 1);

    clickOn(match->getIntroPad(), "pad.play");
    run(0.2);
    KZEntity* guide = childOfType(screen, "minigameGuide");
    ASSERT_NE(guide, nullptr) << "the first play explains the game";
    shoot("guide");
    expectNear(280, 400, Rgb{248, 240, 218}, 25, "the guide's card");
    clickOn(guide, "pad.play");
    run(0.2);
    EXPECT_EQ(match->getPauseCount(), 0);
    clearPairs(match, 0, 6);
    EXPECT_EQ(match->getProgress(), 3);
    shoot("play");
    EXPECT_GE(padsShowingAThumbnail(match), 4) << "thumbnails on the board";

    // The exit confirmation pauses: the thumbnails go while it is up, and come back after.
    clickOn(match->getConsole(), "map");
    run(0.2);
    KZEntity* confirm = childOfType(screen, "minigameExitConfirm");
    ASSERT_NE(confirm, nullptr);
    shoot("paused");
    EXPECT_EQ(padsShowingAThumbnail(match), 0) << "no thumbnail under the pause";
    const float stood = match->getClock()->getComponent<COTimer>()->elapsed;
    clickOn(confirm, "pad.cancel");
    run(0.2);
    EXPECT_NEAR(match->getClock()->getComponent<COTimer>()->elapsed, stood + 0.2f, 0.05f);

    clearPairs(match, 6, 20);
    run(1.2 + 1.0);
    ASSERT_EQ(match->getCurrentPad(), childOfType(screen, "minigameEndAnnounceComplete"));
    shoot("announce");
    expectNear(640, 440, Rgb{41, 158, 143}, 20, "the completed banner in place");
    run(2.2);
    KZEntity* won = childOfType(screen, "minigameSummary");
    ASSERT_NE(won, nullptr);
    EXPECT_EQ(won->getByKey("pad.again"), nullptr);
    shoot("won-stars");
    expectNear(360, 330, Rgb{249, 235, 186}, 25, "the star result card");
    EXPECT_EQ(MRK3Save::getUpgradeStar(), 3);
    const int best = MRK3Save::getValue("minigamesMatch");
    EXPECT_GT(best, 0) << "a best time";
    // The console behind the pad shows the time just saved.
    KZEntity* bestTime = match->getConsole()->getByKey("bestTime");
    ASSERT_NE(bestTime, nullptr);
    EXPECT_EQ(bestTime->getComponent<CO2DPLText>()->getText(), std::to_string(best / 60) + ":" +
                                                                   (best % 60 < 10 ? "0" : "") +
                                                                   std::to_string(best % 60));
    // OK goes to the map, which takes the minigame's place.
    KZEntityPtr held = screen->selfRef();
    clickOn(won, "pad.ok");
    run(0.1);
    EXPECT_EQ(held->getParent(), nullptr);
    KZEntity* map = childOfType(root(), "Rio_Map");
    ASSERT_NE(map, nullptr);
    root()->removeChild(map);
    held.reset();
    run(0.1);

    // From the map, untimed: hints on offer; five wrong pairs lose.
    MRK3Save::setMode(false);
    MRK3Save::setHint(5);
    match = openMatch(false);
    ASSERT_NE(match, nullptr);
    screen = match->owner();
    EXPECT_EQ(match->getClock(), nullptr);
    clickOn(match->getIntroPad(), "pad.play");
    run(0.2);
    EXPECT_EQ(childOfType(screen, "minigameGuide"), nullptr) << "the guide came once";
    auto pads = board(match);
    std::vector<KZEntity*> firsts;
    for (auto& [name, twins] : pads) {
        firsts.push_back(twins[0]);
    }
    for (int wrong = 0; wrong < 5; ++wrong) {
        clickPair(firsts[2 * wrong], firsts[2 * wrong + 1]);
        run(0.7);
    }
    EXPECT_EQ(match->getResult(), "incomplete");
    run(3.2);
    KZEntity* lost = childOfType(screen, "minigameSummaryFail2");
    ASSERT_NE(lost, nullptr);
    shoot("lost");
    expectNear(360, 330, Rgb{250, 243, 225}, 25, "the failure card");
    expectReasonOnFailurePad();
    expectNear(100, 40, Rgb{42, 111, 103}, 20, "the background behind it, undimmed");
    EXPECT_EQ(MRK3Save::getHint(), 5);
    clickOn(lost, "pad.again");
    run(0.2);
    EXPECT_EQ(match->getHearts(), 5);
    EXPECT_EQ(match->getPauseCount(), 0);
    clearPairs(match, 0, 20);
    run(1.2 + 3.2);
    KZEntity* paid = childOfType(screen, "minigameSummary2");
    ASSERT_NE(paid, nullptr);
    shoot("won-hints");
    expectNear(360, 330, Rgb{215, 230, 245}, 30, "the hint result card");
    EXPECT_EQ(MRK3Save::getHint(), 7);
    EXPECT_EQ(paid->getByKey("pad.textHint")->getComponent<CO2DPLText>()->getText(),
              "Hints held: 7/10");

    // With the map there, OK leaves the minigame for it.
    clickOn(paid, "pad.ok");
    run(0.1);
    EXPECT_NE(childOfType(root(), "Rio_Map"), nullptr);
    EXPECT_EQ(childOfType(root(), "minigamesMatch"), nullptr);
    EXPECT_EQ(childOfType(root(), "minigameConfirm"), nullptr);
    EXPECT_EQ(log.count("[error]") - log.count("kzlib.log"), 0) << log.text();
}

// ---- picture games

class PicturePlayThroughTest : public MinigamePlayThroughTest {
protected:
    void rightClick(int x, int y) {
        pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, x, y, 0);
        pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_DOWN, x, y, 1);
        frame(1.0 / 60.0);
        pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_UP, x, y, 1);
        frame(1.0 / 60.0);
    }
    // Runs the clock out: a second before its end, then past it.
    void timeOut(COMinigames* game) {
        ASSERT_NE(game->getClock(), nullptr);
        auto* clock = game->getClock()->getComponent<COTimer>();
        clock->elapsed = clock->interval - 1.0f;
        run(1.5);
        EXPECT_EQ(game->getResult(), "incomplete");
    }
    static KZ2DVec screenCentre(KZEntity* entity) {
        CO2DNode* node = entity->getComponent<CO2DNode>();
        return node->localToScreen(KZ2DVec(node->getWidth() / 2, node->getHeight() / 2));
    }
    static float turnOf(KZEntity* piece) {
        return COMinigamesJigsaw::artOf(piece)->getComponent<CO2DNode>()->getRotation();
    }
    void openBoth() {
        newPlayer("Pia");
        MRK3Save::setDepartmentOpen("Rio_Fruit", true);
        MRK3Save::setDepartmentOpen("Rio_Sport", true);
        MRK3Save::setMode(true);
        gRandomGenerator.seed(77);
    }
};

// Each game's name above its board reads light on its own dark scenery.
TEST_F(PicturePlayThroughTest, EveryGamesTitleReadsOnItsScenery) {
    openBoth();
    const char* games[] = {"minigamesMatch", "minigamesOddOneOut", "minigamesJigsaw",
                           "minigamesSwap",  "minigamesFit",       "minigamesBox"};
    for (const char* type : games) {
        auto* game = openGame<COMinigames>(type);
        ASSERT_NE(game, nullptr) << type;
        startPlay(game);
        shoot(std::string("title-") + type);
        EXPECT_GT(lightPixels(480, 20, 800, 60), 150) << type << "'s title";
        root()->removeChild(game->owner());
        run(0.1);
    }
}

TEST_F(PicturePlayThroughTest, SwapPlaysToAWinAndALossByTheClock) {
    openBoth();
    auto* swap = openGame<COMinigamesSwap>("minigamesSwap");
    ASSERT_NE(swap, nullptr);
    startPlay(swap);
    const std::string first = swap->getLastDepartment();
    shoot("swap-play");
    for (KZEntity* target : swap->getTargets()) {
        KZEntity* lying = swap->getCurrentTiles().at(target);
        KZEntity* wanted = swap->getHomeTiles().at(target);
        if (lying != wanted) {
            clickOn(lying);
            clickOn(wanted);
        }
    }
    EXPECT_TRUE(swap->isSolved());
    EXPECT_EQ(swap->getProgress(), 1);
    shoot("swap-solved");
    run(1.2 + 3.2);
    EXPECT_EQ(swap->getResult(), "completed");
    ASSERT_NE(childOfType(swap->owner(), "minigameSummary2"), nullptr);
    // Another attempt takes the other open department, and the clock ends it.
    clickOn(childOfType(swap->owner(), "minigameSummary2"), "pad.again");
    run(0.2);
    EXPECT_NE(swap->getLastDepartment(), first);
    EXPECT_EQ(swap->getTargets().size(), 16u);
    timeOut(swap);
    run(3.2);
    EXPECT_NE(childOfType(swap->owner(), "minigameSummaryFail2"), nullptr);
}

TEST_F(PicturePlayThroughTest, JigsawPlaysToAWinAndALossByTheClock) {
    openBoth();
    auto* jigsaw = openGame<COMinigamesJigsaw>("minigamesJigsaw");
    ASSERT_NE(jigsaw, nullptr);
    startPlay(jigsaw);
    shoot("jigsaw-play");
    // The tray's light rim runs as close past the last piece of a row as before the first.
    float left = 1280.0f, right = 0.0f;
    const float row = centreOf(jigsaw->getPieces().front()).y;
    for (KZEntity* piece : jigsaw->getPieces()) {
        CO2DNode* node = piece->getComponent<CO2DNode>();
        const KZ2DVec lo = node->localToScreen(KZ2DVec(0, 0));
        left = std::min(left, lo.x);
        right = std::max(right, lo.x + node->getWidth());
    }
    auto gapTo = [&](float from, int step) {
        for (int gap = 2; gap < 80; gap += 2) {
            const Rgb c = at(int(from) + step * gap, int(row));
            if (c.r + c.g + c.b > 350) {
                return gap;
            }
        }
        return 80;
    };
    EXPECT_NEAR(gapTo(right, 1), gapTo(left, -1), 4) << "the tray's strip right of the pieces";
    const std::vector<KZEntity*> marks = jigsaw->getMarks();
    ASSERT_EQ(marks.size(), 8u);
    for (std::size_t i = 0; i < marks.size(); ++i) {
        KZEntity* piece = jigsaw->getMarkPiece().at(marks[i]);
        ASSERT_TRUE(COMinigamesJigsaw::artOf(piece)) << "the piece's window and its cut";
        const KZ2DVec at = screenCentre(piece);
        // Turned upright in the tray under the pointer.
        while (turnOf(piece) != 0.0f) {
            rightClick(int(at.x), int(at.y));
        }
        const KZ2DVec window = screenCentre(piece->getChildAt(0));
        const KZ2DVec hole = screenCentre(marks[i]);
        if (i == 0) {
            shoot("jigsaw-upright");
        }
        const Rgb cut = this->at(int(window.x), int(window.y));
        clickOn(piece);
        EXPECT_EQ(jigsaw->getHeldPiece(), piece);
        clickOn(marks[i]);
        EXPECT_EQ(jigsaw->getProgress(), int(i + 1));
        if (i == 0) {
            run(1.5);
            shoot("jigsaw-filled");
            // The piece showed what the filled hole now shows; a colour edge through the
            // centre may fall a pixel either way, so the nearest match within 2 px counts.
            int nearest = 1 << 30;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    nearest = std::min(nearest,
                                       distance(cut, this->at(int(hole.x) + dx, int(hole.y) + dy)));
                }
            }
            EXPECT_LE(nearest, 30);
        }
    }
    run(1.2 + 3.2);
    EXPECT_EQ(jigsaw->getResult(), "completed");
    KZEntity* won = childOfType(jigsaw->owner(), "minigameSummary2");
    ASSERT_NE(won, nullptr);
    clickOn(won, "pad.again");
    run(0.2);
    EXPECT_EQ(jigsaw->getPieces().size(), 16u);
    timeOut(jigsaw);
    run(3.2);
    EXPECT_NE(childOfType(jigsaw->owner(), "minigameSummaryFail2"), nullptr);
}

TEST_F(MinigamePlayThroughTest, OddOneOutPlaysToAWinAndALoss) {
    newPlayer("Ola");
    gRandomGenerator.seed(77);
    LogCapture log;
    MRK3Save::setMode(true);

    // A new player has the fruit floor alone: four shelf goods and the two its stations make,
    // and the other fruits and colours its thumbnails show fill the board (22 thumbnails).
    COMinigamesOddOneOut* odd = openOdd();
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->getAllItems().size(), 22u);
    EXPECT_EQ(log.count("[error]"), 0) << log.text();
    root()->removeChild(odd->owner());
    run(0.1);

    // With the sport floor open as well (four shelf goods, two dyed caps), twelve goods fill the
    // fifteen slots.
    MRK3Save::setDepartmentOpen("Rio_Sport", true);
    odd = openOdd();
    ASSERT_NE(odd, nullptr);
    KZEntity* screen = odd->owner();
    EXPECT_EQ(odd->getAllItems().size(), 12u);
    clickOn(odd->getIntroPad(), "pad.play");
    run(0.2);
    if (KZEntity* guide = childOfType(screen, "minigameGuide")) {
        clickOn(guide, "pad.play");
        run(0.2);
    }
    ASSERT_EQ(odd->getPauseCount(), 0);
    shoot("odd-play");
    EXPECT_EQ(slotsShowingAnItem(odd), 5) << "every slot shows its thumbnail";
    clickOn(odd->getConsole(), "map");
    run(0.2);
    KZEntity* confirm = childOfType(screen, "minigameExitConfirm");
    ASSERT_NE(confirm, nullptr);
    shoot("odd-paused");
    EXPECT_EQ(slotsShowingAnItem(odd), 0) << "no thumbnail under the pause";
    clickOn(confirm, "pad.cancel");
    run(0.2);

    // A pair pressed costs a heart; the odd one five times wins.
    const int pairRow = odd->getOddRow() == 0 ? 1 : 0;
    clickSlot(pairRow, odd->getOddColumn());
    run(1.4);
    EXPECT_EQ(odd->getHeartsLost(), 1);
    MRK3Save::setHint(0);
    for (int found = 1; found <= 5; ++found) {
        clickSlot(odd->getOddRow(), odd->getOddColumn());
        if (found == 5) {
            // Won as it is pressed: paid before the mark has faded.
            run(0.3);
            EXPECT_EQ(odd->getProgress(), 4);
            EXPECT_EQ(MRK3Save::getHint(), 2) << "paid on the last find";
            run(1.1);
        } else {
            run(1.4);
        }
        EXPECT_EQ(odd->getProgress(), found);
    }
    // "Completed!" rests over the board's middle column, not the screen's middle.
    run(1.9);
    KZEntity* announcement = odd->getCurrentPad();
    ASSERT_NE(announcement, nullptr);
    EXPECT_EQ(announcement->entityTypeName(), "minigameEndAnnounceComplete");
    shoot("odd-completed");
    const KZ2DVec banner = centreOf(announcement);
    EXPECT_NEAR(banner.x, 734.0f, 4.0f) << "the announcement over the board";
    const float half = announcement->getComponent<CO2DNode>()->getWidth() / 2;
    for (float edge : {734.0f - half + 6, 734.0f + half - 6}) {
        expectNear(int(edge), int(banner.y) - 40, Rgb{41, 158, 143}, 30, "the banner's ends");
    }
    run(2.3);
    KZEntity* won = childOfType(screen, "minigameSummary2");
    ASSERT_NE(won, nullptr);
    shoot("odd-won");
    expectNear(360, 330, Rgb{215, 230, 245}, 30, "the hint result card");

    // Another attempt: five pairs pressed lose it.
    clickOn(won, "pad.again");
    run(0.2);
    EXPECT_EQ(odd->getHeartsLost(), 0);
    for (int wrong = 0; wrong < 5; ++wrong) {
        clickSlot(odd->getOddRow() == 0 ? 1 : 0, odd->getOddColumn());
        run(0.5);
    }
    EXPECT_EQ(odd->getResult(), "incomplete");
    run(3.2);
    KZEntity* lost = childOfType(screen, "minigameSummaryFail2");
    ASSERT_NE(lost, nullptr);
    shoot("odd-lost");
    expectNear(360, 330, Rgb{250, 243, 225}, 25, "the failure card");
    expectReasonOnFailurePad();
    // A second game in one process cannot append to its log.
    EXPECT_EQ(log.count("[error]") - log.count("kzlib.log"), 0) << log.text();
}

// ---- the goods games on each mall's first floor, and every minigame's pictures in each mall

// The parameter is the mall.
class MallMinigamesTest : public MinigamePlayThroughTest,
                          public ::testing::WithParamInterface<int> {
protected:
    // A new player in the mall: the first mall's fruit floor, or the second mall just reached
    // with its souvenir floor alone, as each mall's first minigame finds them.
    void playerInMall(int mall) {
        newPlayer(mall == 1 ? "Rita" : "Chen");
        if (mall == 2) {
            writeSecondMallOpening();
        }
        ASSERT_EQ(MRK3Save::getMall(), mall);
        ASSERT_EQ(MRK3Save::getOpenDepartments().size(), 1u);
        MRK3Save::setMode(true);
        gRandomGenerator.seed(99);
    }
    // A minigame on the player's first open floor.
    template <class Game> Game* openInMall(const std::string& type, bool fromSummary) {
        return openGame<Game>(type, fromSummary, MRK3Save::getOpenDepartments().front());
    }
    // The middle of the entities' boxes together.
    static KZ2DVec middleOf(const std::vector<KZEntity*>& entities) {
        float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
        for (KZEntity* entity : entities) {
            CO2DNode* node = entity->getComponent<CO2DNode>();
            const KZ2DVec lo = node->localToScreen(KZ2DVec(0, 0));
            left = std::min(left, lo.x);
            top = std::min(top, lo.y);
            right = std::max(right, lo.x + node->getWidth());
            bottom = std::max(bottom, lo.y + node->getHeight());
        }
        return KZ2DVec((left + right) / 2, (top + bottom) / 2);
    }
};

// Each mall's first minigames deal whole boards in the middle of their frames from the one floor
// the player has, with no error line.
TEST_P(MallMinigamesTest, TheGoodsGamesDealWholeBoardsInTheirFrames) {
    const int mall = GetParam();
    {
        playerInMall(mall);
        ASSERT_FALSE(HasFatalFailure());
        LogCapture log;

        auto* match = openInMall<COMinigamesMatch>("minigamesMatch", false);
        ASSERT_NE(match, nullptr);
        startPlay(match);
        EXPECT_EQ(match->getPads().size(), 40u);
        EXPECT_EQ(match->getGoal(), 10);
        // The frame drawn on the pairs game's background: 223 to 1053 across, 80 to 600 down.
        const KZ2DVec pads = middleOf(match->getPads());
        EXPECT_NEAR(pads.x, 638.0f, 6.0f);
        EXPECT_NEAR(pads.y, 340.0f, 6.0f);
        shoot("match-mall" + std::to_string(mall));
        // The four corner pads' faces, right of their thumbnails.
        for (const auto& [x, y] : {std::make_pair(288, 145), std::make_pair(988, 145),
                                   std::make_pair(288, 545), std::make_pair(988, 545)}) {
            expectNear(x + 36, y, Rgb{253, 246, 227}, 30, "a corner pad");
        }
        EXPECT_EQ(placeholdersShown(), std::vector<std::string>{});
        root()->removeChild(match->owner());
        run(0.1);

        auto* odd = openInMall<COMinigamesOddOneOut>("minigamesOddOneOut", false);
        ASSERT_NE(odd, nullptr);
        startPlay(odd);
        std::vector<KZEntity*> slots;
        for (int r = 0; r < COMinigamesOddOneOut::kRows; ++r) {
            for (int c = 0; c < COMinigamesOddOneOut::kColumns; ++c) {
                EXPECT_TRUE(odd->isSlotUsed(r, c)) << r << "," << c;
                slots.push_back(odd->getPad(r, c));
            }
        }
        // Its frame: 460 to 1008 across, 130 to 476 down.
        const KZ2DVec board = middleOf(slots);
        EXPECT_NEAR(board.x, 734.0f, 6.0f);
        EXPECT_NEAR(board.y, 303.0f, 6.0f);
        shoot("odd-mall" + std::to_string(mall));
        EXPECT_EQ(slotsShowingAnItem(odd), 5) << "the top row full";
        EXPECT_EQ(placeholdersShown(), std::vector<std::string>{});
        root()->removeChild(odd->owner());
        run(0.1);
        EXPECT_EQ(log.count("[error]") - log.count("kzlib.log"), 0) << log.text();
    }
}

// Every minigame, opened by the summary (stars) and by the map (hints) in each mall that has a
// map, shows its intro pad and its result pad without the missing-picture placeholder: the
// pictures named after the mall's world exist for each world.
TEST_P(MallMinigamesTest, EveryMinigameShowsItsPictures) {
    PLDBTable list;
    const int mall = GetParam();
    {
        playerInMall(mall);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(KZEntityTypeMgr::instance()->hasResource(MRK3Save::getWorld() + "_Map"));
        ASSERT_TRUE(list.load("/assets/miniGames/minigameList.xml"));
        for (int i = 0; i < list.getRecordCount(); ++i) {
            const std::string type = list.getRecordAt(i)->getString("minigame");
            for (bool fromSummary : {true, false}) {
                SCOPED_TRACE(type + (fromSummary ? " from the summary" : " from the map"));
                auto* game = openInMall<COMinigames>(type, fromSummary);
                ASSERT_NE(game, nullptr);
                EXPECT_EQ(placeholdersShown(), std::vector<std::string>{}) << "the intro";
                startPlay(game);
                // Every goal reached at once (the testers' key), and the result pad.
                pushInput(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_DOWN, 0, 0, 169);
                pushInput(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_UP, 0, 0, 169);
                run(1.2 + 3.2);
                EXPECT_EQ(game->getResult(), "completed");
                ASSERT_NE(childOfType(game->owner(),
                                      fromSummary ? "minigameSummary" : "minigameSummary2"),
                          nullptr);
                EXPECT_EQ(placeholdersShown(), std::vector<std::string>{}) << "the result";
                if (fromSummary && i == 0) {
                    shoot("stars-mall" + std::to_string(mall));
                    // The stars in the mall's own colour: gold in the first, red in the second.
                    KZEntity* pad = childOfType(game->owner(), "minigameSummary");
                    const KZ2DVec star = centreOf(pad->getByKey("pad.reward1"));
                    const Rgb c = at(int(star.x), int(star.y));
                    EXPECT_GT(c.r, 180) << "the star";
                    if (mall == 2) {
                        EXPECT_LT(c.g, 110) << "the second mall's red star";
                    } else {
                        EXPECT_GT(c.g, 150) << "the first mall's gold star";
                    }
                }
                root()->removeChild(game->owner());
                run(0.1);
            }
        }
    }
}

// Each mall with a map: the world table's malls past these have no map to play minigames from.
INSTANTIATE_TEST_SUITE_P(Malls, MallMinigamesTest, ::testing::Values(1, 2));

// ---- storage fitting

class FitPlayThroughTest : public MinigamePlayThroughTest {
protected:
    COMinigamesFit* openFit() {
        KZEntity* screen = root()->appendNewChild("minigamesFit");
        auto* fit =
            screen ? dynamic_cast<COMinigamesFit*>(screen->getComponent<COMinigames>()) : nullptr;
        EXPECT_NE(fit, nullptr);
        if (fit) {
            fit->setFromSummary(false);
            fit->setStage("Rio_Fruit");
        }
        run(0.2);
        return fit;
    }
    void pressKey(uint32_t code) {
        pushInput(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_DOWN, 0, 0, code);
        frame(1.0 / 60.0);
        pushInput(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_UP, 0, 0, code);
        frame(1.0 / 60.0);
    }
    static KZ2DVec posOf(KZEntity* entity) { return entity->getComponent<CO2DNode>()->getPos(); }
    // Each piece clicked in the tray and on its reserved place, the topmost (last dealt) first.
    void fillBoard(COMinigamesFit* fit) {
        std::vector<std::pair<KZ2DVec, KZ2DVec>> moves;
        for (KZEntity* piece : fit->getPieces()) {
            moves.emplace_back(posOf(piece), posOf(fittest::placeOf(fit, piece)));
        }
        for (auto move = moves.rbegin(); move != moves.rend(); ++move) {
            click(int(move->first.x), int(move->first.y));
            ASSERT_NE(fit->getHeldPiece(), nullptr);
            click(int(move->second.x), int(move->second.y));
            ASSERT_EQ(fit->getHeldPiece(), nullptr);
        }
    }
    // Slots of the top row that show something other than the storage's floor above them,
    // between the storage's top border and the slots.
    int topSlotsShowing(COMinigamesFit* fit) {
        const int floorY = int(posOf(fit->getStorage()).y) + 10;
        int showing = 0;
        for (int c = 0; c < COMinigamesFit::kColumns; ++c) {
            const KZ2DVec slot = posOf(fit->getSlot(c, 0));
            showing += distance(at(int(slot.x), int(slot.y)), at(int(slot.x), floorY)) > 30;
        }
        return showing;
    }
    // Pieces whose middle square shows in the tray in its own colour, the lighter inner one of
    // its picture.
    int piecesShowing(COMinigamesFit* fit) {
        const Rgb colours[6] = {{239, 90, 101}, {247, 180, 125}, {241, 211, 134},
                                {60, 181, 166}, {91, 147, 183},  {176, 110, 230}};
        int showing = 0;
        for (std::size_t n = 0; n < fit->getPieces().size() && n < 6; ++n) {
            const KZ2DVec pos = posOf(fit->getPieces()[n]);
            showing += distance(at(int(pos.x), int(pos.y)), colours[n]) < 30;
        }
        return showing;
    }
};

TEST_F(FitPlayThroughTest, FitPlaysToAWinAndALossByTheClock) {
    newPlayer("Fia");
    gRandomGenerator.seed(77);
    LogCapture log;
    MRK3Save::setMode(true);
    COMinigamesFit* fit = openFit();
    ASSERT_NE(fit, nullptr);
    KZEntity* screen = fit->owner();
    clickOn(fit->getIntroPad(), "pad.play");
    run(0.2);
    if (KZEntity* guide = childOfType(screen, "minigameGuide")) {
        clickOn(guide, "pad.play");
        run(0.2);
    }
    ASSERT_EQ(fit->getPauseCount(), 0);
    shoot("fit-play");
    int blockedTop = 0;
    for (int c = 0; c < COMinigamesFit::kColumns; ++c) {
        blockedTop += !fit->isSlotFree(c, 0);
    }
    EXPECT_EQ(topSlotsShowing(fit), blockedTop) << "blocked slots show, free ones are floor";
    EXPECT_EQ(piecesShowing(fit), 6);
    const KZ2DVec last = posOf(fit->getPieces().back());
    expectNear(int(last.x), int(last.y), Rgb{176, 110, 230}, 30, "the sixth piece's colour");

    // The exit confirmation pauses: pieces and slots go while it is up, and come back after.
    clickOn(fit->getConsole(), "map");
    run(0.2);
    KZEntity* confirm = childOfType(screen, "minigameExitConfirm");
    ASSERT_NE(confirm, nullptr);
    shoot("fit-paused");
    EXPECT_EQ(topSlotsShowing(fit), 0) << "no slot under the pause";
    EXPECT_EQ(piecesShowing(fit), 0) << "no piece under the pause";
    clickOn(confirm, "pad.cancel");
    run(0.2);

    // Three boards, each filled by clicking the pieces onto their reserved places.
    for (int board = 1; board <= 3; ++board) {
        fillBoard(fit);
        EXPECT_EQ(fit->getProgress(), board);
        if (board == 1) {
            run(0.1);
            shoot("fit-second-board");
            EXPECT_EQ(piecesShowing(fit), 6) << "a new board in the tray";
        }
    }
    // The last board stays, full, until the last mark has faded in.
    shoot("fit-full");
    EXPECT_EQ(topSlotsShowing(fit), COMinigamesFit::kColumns) << "the full storage";
    for (int n = 0; n < 6; ++n) {
        EXPECT_LE(distance(at(280, 190 + 70 * n), at(150, 190 + 70 * n)), 30) << "an empty tray";
    }
    run(1.0 + 3.2);
    KZEntity* won = childOfType(screen, "minigameSummary2");
    ASSERT_NE(won, nullptr);
    shoot("fit-won");
    expectNear(360, 330, Rgb{215, 230, 245}, 30, "the hint result card");

    // Another attempt, lost by the clock that the Delete key hastens by 30 s a press.
    clickOn(won, "pad.again");
    run(0.2);
    EXPECT_EQ(fit->getProgress(), 0);
    EXPECT_EQ(fit->getPieces().size(), 6u);
    for (int press = 0; press < 5; ++press) {
        pressKey(150);
    }
    EXPECT_EQ(fit->getResult(), "incomplete");
    run(3.2);
    KZEntity* lost = childOfType(screen, "minigameSummaryFail2");
    ASSERT_NE(lost, nullptr);
    shoot("fit-lost");
    expectNear(360, 330, Rgb{250, 243, 225}, 25, "the failure card");
    EXPECT_EQ(log.count("[error]") - log.count("kzlib.log"), 0) << log.text();
}

// The minigame a won day leaves due, ended at each of its moments by each way a game ends: the
// window closed, the program killed (its files as they stood), or Escape pressed and then the
// program killed. A fresh start on the files brings it back while it was not played to its end,
// once, and its stars are counted once: they are the player's from the last pair on.
struct DueEnd {
    const char* way;    // "close", "kill" or "escape"
    const char* moment; // "intro", "board", "lastPair", "announcement" or "resultPad"
};
void PrintTo(const DueEnd& end, std::ostream* out) {
    *out << end.way << " at " << end.moment;
}

class DueMinigameTest : public MinigamePlayThroughTest,
                        public ::testing::WithParamInterface<DueEnd> {
protected:
    static COMinigamesMatch* dueMatch() {
        KZEntity* screen = childOfType(root(), "minigamesMatch");
        auto* match =
            screen ? dynamic_cast<COMinigamesMatch*>(screen->getComponent<COMinigames>()) : nullptr;
        return match && match->isFromSummary() ? match : nullptr;
    }
    // Every pair cleared, the last alone once the others have settled: its second click is the
    // moment the board is done.
    void clearAllPairs(COMinigamesMatch* match) {
        auto pads = board(match);
        size_t index = 0;
        for (auto& [name, twins] : pads) {
            if (++index == pads.size()) {
                run(0.7);
            }
            clickPair(twins[0], twins[1]);
            run(1.0 / 60.0);
        }
    }
};

TEST_P(DueMinigameTest, ComesBackUntilItEndsAndPaysOnce) {
    const std::string way = GetParam().way;
    const std::string moment = GetParam().moment;
    const bool won = moment != "intro" && moment != "board";
    newPlayer("Ida");
    gRandomGenerator.seed(2026);
    LogCapture log;
    // As the fourth day's summary leaves it.
    MRK3Save::setMode(true);
    MRK3Save::setNumPlay(4);
    MRK3Save::setLastStage("Rio_Fruit");
    MRK3Save::setLastMinigame(1);
    MRK3Save::setDueMinigame("minigamesMatch");
    MRK3Save::setMinigamePlayed("minigamesMatch", true);
    MRK3Save::setUpgradeStar(5);
    ASSERT_EQ(PLProfileSystem::instance()->save(), PLProfileSystem::SAVE_DONE);
    ASSERT_TRUE(enterWorldMap());
    run(0.2);
    COMinigamesMatch* match = dueMatch();
    ASSERT_NE(match, nullptr);
    ASSERT_NE(match->getIntroPad(), nullptr);

    if (moment != "intro") {
        clickOn(match->getIntroPad(), "pad.play");
        run(0.2);
        ASSERT_EQ(match->getPauseCount(), 0);
    }
    if (moment == "board") {
        clearPairs(match, 0, 2);
        EXPECT_EQ(match->getProgress(), 1);
    } else if (won) {
        clearAllPairs(match);
        run(0.3);
        EXPECT_EQ(match->getCurrentPad(), nullptr) << "no announcement yet";
        EXPECT_EQ(MRK3Save::getUpgradeStar(), 8) << "paid on the last pair";
        if (moment == "announcement") {
            run(2.0);
            ASSERT_NE(match->getCurrentPad(), nullptr);
            EXPECT_EQ(match->getCurrentPad()->entityTypeName(), "minigameEndAnnounceComplete");
        } else if (moment == "resultPad") {
            run(4.5);
            ASSERT_NE(childOfType(match->owner(), "minigameSummary"), nullptr);
        }
        EXPECT_EQ(MRK3Save::getUpgradeStar(), 8);
    }

    if (way == "escape") {
        pressEscape();
        EXPECT_EQ(dueMatch(), match) << "Escape gives nothing up";
        EXPECT_EQ(childOfType(root(), "Rio_Map"), nullptr);
        if (moment == "intro") {
            EXPECT_NE(match->getIntroPad(), nullptr);
        }
    }
    playAgainAfter(way == "close" ? "close" : "kill");
    ASSERT_FALSE(HasFatalFailure());

    if (!won) {
        // Not played to its end: it comes again, once, and pays once.
        ASSERT_EQ(minigamesOpen(), 1);
        match = dueMatch();
        ASSERT_NE(match, nullptr);
        EXPECT_EQ(MRK3Save::getUpgradeStar(), 5);
        clickOn(match->getIntroPad(), "pad.play");
        run(1.2);      // a best time of a whole second
        pressKey(169); // numpad 9: every goal at once
        run(1.2 + 3.2);
        KZEntity* pad = childOfType(match->owner(), "minigameSummary");
        ASSERT_NE(pad, nullptr);
        clickOn(pad, "pad.ok");
        run(0.5);
    }
    EXPECT_EQ(minigamesOpen(), 0);
    KZEntity* map = childOfType(root(), "Rio_Map");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(MRK3Save::getUpgradeStar(), 8);
    EXPECT_EQ(MRK3Save::getDueMinigame(), "");
    EXPECT_GT(MRK3Save::getValue("minigamesMatch"), 0) << "a best time";
    // Nothing comes twice.
    root()->removeChild(map);
    run(0.1);
    ASSERT_TRUE(enterWorldMap());
    run(0.2);
    EXPECT_EQ(minigamesOpen(), 0);
    EXPECT_NE(childOfType(root(), "Rio_Map"), nullptr);
    EXPECT_EQ(MRK3Save::getUpgradeStar(), 8);
    EXPECT_EQ(log.count("[error]") - log.count("kzlib.log"), 0) << log.text();
}

std::vector<DueEnd> everyDueEnd() {
    std::vector<DueEnd> ends;
    for (const char* way : {"close", "kill", "escape"}) {
        for (const char* moment : {"intro", "board", "lastPair", "announcement", "resultPad"}) {
            ends.push_back({way, moment});
        }
    }
    return ends;
}

INSTANTIATE_TEST_SUITE_P(Ends, DueMinigameTest, ::testing::ValuesIn(everyDueEnd()),
                         [](const ::testing::TestParamInfo<DueEnd>& info) {
                             return std::string(info.param.way) + "_" + info.param.moment;
                         });

} // namespace
