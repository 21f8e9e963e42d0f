// The box-packing game in the running game on the generated assets, driven through the input
// queue: a new player made at the main menu opens it from the map (timed), packs belt boxes read
// off the seeded board until four big boxes are full, then plays again and loses by the clock,
// hastened by the Delete key. Screens reached are drawn in software and kept as pictures.
#include "game/GameTestSupport.h"

#include "base/MRK3Save.h"
#include "core/KZMath.h"
#include "entity/KZEntity.h"
#include "files/PLProfileSystem.h"
#include "frontend/COMainMenu.h"
#include "minigames/COMinigamesBox.h"
#include "platform/PLInputSystem.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "support/ImageFiles.h"
#include "support/LogCapture.h"
#include "ui/COTimer.h"

#include <string>

namespace {

class BoxPlayThroughTest : public GeneratedAssetsTest {
protected:
    void pressKey(uint32_t code) {
        pushInput(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_DOWN, 0, 0, code);
        pushInput(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_UP, 0, 0, code);
        frame(1.0 / 60.0);
    }
    void shoot(const std::string& name) {
        drawTree(2);
        EXPECT_TRUE(testimg::saveTestPicture("minigame-" + name + ".png", kLayoutWidth / 2,
                                             kLayoutHeight / 2, pixels));
    }

    static bool isFilled(KZEntity* bigBox, int n) {
        auto* cell = COMinigamesBox::cellOf(bigBox, n);
        return cell && cell->getComponent<CO2DRenderable>()->getOwnVisible();
    }
    struct Move {
        int turns = -1;
        KZEntity* bigBox = nullptr;
        int cell = 0;
    };
    // The fewest extra quarter turns, big box and cell that take the box.
    static Move findMove(COMinigamesBox* game, KZEntity* box) {
        const float rotation = box->getComponent<CO2DNode>()->getRotation();
        const int q = truncateToInt(rotation + 0.01f) / 90;
        for (int extra = 0; extra < 4; ++extra) {
            const std::vector<int> turned =
                COMinigamesBox::rotateCells(game->shapeCells(game->shapeOf(box)), (q + extra) % 4);
            for (KZEntity* bigBox : game->getBigBoxes()) {
                if (COMinigamesBox::isClosing(bigBox)) {
                    continue;
                }
                for (int n = 1; n <= 12; ++n) {
                    bool fits = true;
                    for (int c : COMinigamesBox::anchorCells(turned, n)) {
                        fits = fits && c >= 1 && c <= 12 && !isFilled(bigBox, c);
                    }
                    if (fits) {
                        return Move{extra, bigBox, n};
                    }
                }
            }
        }
        return Move{};
    }
    // Packs belt boxes, or bins those that fit nowhere, until the progress reaches the goal.
    void pack(COMinigamesBox* game, int goal, bool shootLid) {
        for (int guard = 0; game->getProgress() < goal && guard < 600; ++guard) {
            KZEntity* target = nullptr;
            for (KZEntity* box : game->getBeltBoxes()) {
                const float x = box->getComponent<CO2DNode>()->getPos().x;
                if (x > 120 && x < 1000 && box != game->getHeldBox()) {
                    target = box;
                    break;
                }
            }
            if (!target) {
                run(0.05);
                continue;
            }
            const int before = game->getProgress();
            const Move move = findMove(game, target);
            if (move.turns < 0) {
                clickOn(target);
                ASSERT_EQ(game->getHeldBox(), target);
                clickOn(game->getBin());
                ASSERT_EQ(game->getHeldBox(), nullptr);
                continue;
            }
            if (move.turns == 0) {
                clickOn(target);
            }
            for (int t = 0; t < move.turns; ++t) {
                // The first right click takes the box; the others turn it where it is.
                clickOn(target, 1);
            }
            ASSERT_EQ(game->getHeldBox(), target);
            clickOn(COMinigamesBox::cellOf(move.bigBox, move.cell));
            ASSERT_EQ(game->getHeldBox(), nullptr) << "placed";
            if (shootLid && before == 0 && game->getProgress() == 1) {
                run(1.6);
                shoot("box-lid");
                const KZ2DVec lid = centreOf(move.bigBox);
                expectNear(int(lid.x), int(lid.y), Rgb{233, 196, 106}, 25,
                           "the lid's band over the full big box");
            }
        }
    }
};

TEST_F(BoxPlayThroughTest, PacksFourBoxesToAWinAndLosesByTheClock) {
    newPlayer("Bea");
    gRandomGenerator.seed(2026);
    LogCapture log;
    MRK3Save::setMode(true);
    KZEntity* screen = root()->appendNewChild("minigamesBox");
    auto* game = screen ? dynamic_cast<COMinigamesBox*>(screen->getComponent<COMinigames>())
                        : nullptr;
    ASSERT_NE(game, nullptr);
    game->setFromSummary(false);
    game->setStage("Rio_Fruit");
    run(0.2);
    ASSERT_NE(game->getIntroPad(), nullptr);
    ASSERT_EQ(game->getBeltBoxes().size(), 1u);
    clickOn(game->getIntroPad(), "pad.play");
    run(0.2);
    if (KZEntity* guide = childOfType(screen, "minigameGuide")) {
        clickOn(guide, "pad.play");
        run(0.2);
    }
    ASSERT_EQ(game->getPauseCount(), 0);
    run(1.0);
    shoot("box-play");
    // The belt's band and a big box's floor.
    expectNear(640, 423, Rgb{154, 140, 152}, 30, "the belt's edge");
    expectNear(390, 194, Rgb{107, 68, 35}, 30, "the left big box's floor");

    pack(game, 4, true);
    ASSERT_EQ(game->getProgress(), 4);
    EXPECT_NE(game->getAnnouncement(), nullptr);
    run(1.0 + 3.2);
    KZEntity* won = childOfType(screen, "minigameSummary2");
    ASSERT_NE(won, nullptr);
    shoot("box-won");
    expectNear(360, 330, Rgb{215, 230, 245}, 30, "the hint result card");

    // Another attempt: nothing left of the last; the Delete key runs the clock out.
    clickOn(won, "pad.again");
    run(0.2);
    EXPECT_EQ(game->getProgress(), 0);
    EXPECT_EQ(game->getAnnouncement(), nullptr);
    EXPECT_EQ(game->getHeldBox(), nullptr);
    for (KZEntity* bigBox : game->getBigBoxes()) {
        EXPECT_TRUE(game->getPlacedBoxes(bigBox).empty());
    }
    pack(game, 1, false);
    for (int press = 0; press < 5 && !game->isEnded(); ++press) {
        pressKey(150);
    }
    EXPECT_EQ(game->getResult(), "incomplete");
    run(3.2);
    KZEntity* lost = childOfType(screen, "minigameSummaryFail2");
    ASSERT_NE(lost, nullptr);
    shoot("box-lost");
    expectNear(360, 330, Rgb{250, 243, 225}, 25, "the failure card");
    // Only the log's line of a second game in one process.
    EXPECT_EQ(log.count("[error]") - log.count("kzlib.log"), 0) << log.text();
}

} // namespace
