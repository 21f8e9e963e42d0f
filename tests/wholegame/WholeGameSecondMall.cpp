// The fourth chapter, on the second mall's map: the airship's pairs and odd-one-out games deal
// whole boards from the souvenir floor's goods and are won for hints, then souvenir days are
// played until a summary opens a minigame, whose intro offers the mall's red stars. No screen on
// the way draws a missing picture (every screen check looks for one).
#include "WholeGameSupport.h"

#include "base/MRK3Save.h"
#include "map/COMapPrivate.h"
#include "minigames/COMinigames.h"
#include "minigames/COMinigamesMatch.h"
#include "minigames/COMinigamesOddOneOut.h"

#include <map>
#include <string>
#include <vector>

namespace {

// Looks among the screen's direct children for a result pad, trying the winning type before the
// failing one and the highest index first within a type. Null means that no pad is up yet, which
// the caller's waiting loop relies on. A failing pad is returned too, so the caller must check the
// outcome itself.
KZEntity* resultPad(KZEntity* screen) {
    for (const char* type : {"minigameSummary2", "minigameSummaryFail2"}) {
        for (int i = screen->getNumChildren() - 1; i >= 0; --i) {
            if (screen->getChildAt(i)->entityTypeName() == type) {
                return screen->getChildAt(i);
            }
        }
    }
    return nullptr;
}

} // namespace

void WholeGameTest::secondMallMinigames() {
    gRandomGenerator.seed(5505);
    KZEntity* stage = settleOnMap();
    ASSERT_NE(stage, nullptr);
    ASSERT_EQ(stage->entityTypeName(), "China_Map");
    for (const std::string name : {"minigamesMatch", "minigamesOddOneOut"}) {
        SCOPED_TRACE(name);
        // The map is looked up afresh each round, so that no pointer from before the last game is
        // used.
        stage = mapStage();
        COMapPrivate* m = mapState(stage);
        ASSERT_NE(m, nullptr);
        clickOn(m->bonusTaskButton);
        run(0.2);
        KZEntity* pad = childOfType(stage, "minigameChoose");
        ASSERT_NE(pad, nullptr);
        ASSERT_NE(pad->getByKey("pad." + name), nullptr);
        clickOn(pad->getByKey("pad." + name));
        clickOn(pad, "pad.play");
        run(0.3);
        KZEntity* screen = screenOfType(name);
        ASSERT_NE(screen, nullptr);
        COMinigames* game = screen->getComponent<COMinigames>();
        ASSERT_NE(game->getIntroPad(), nullptr);
        checkScreen("china-map-" + name, {name, "minigameConfirm"});
        clickOn(game->getIntroPad(), "pad.play");
        run(0.3);
        // The guide is optional, but with or without it no pause may remain once the board is
        // checked.
        if (KZEntity* guide = childOfType(screen, "minigameGuide")) {
            clickOn(guide, "pad.play");
            run(0.3);
        }
        ASSERT_EQ(game->getPauseCount(), 0);
        checkScreen("china-" + name + "-board", {name});
        if (auto* match = dynamic_cast<COMinigamesMatch*>(game)) {
            ASSERT_EQ(match->getPads().size(), 40u) << "a whole board";
            // The four corner pads' faces, right of their thumbnails.
            for (const auto& [x, y] : {std::make_pair(324, 145), std::make_pair(1024, 145),
                                       std::make_pair(324, 545), std::make_pair(1024, 545)}) {
                expectNear(x, y, Rgb{253, 246, 227}, 30, "a corner pad");
            }
            // Grouping by thumbnail finds the twins wherever they were dealt: 40 pads must make 20
            // groups of two, and a group of any other size stops the test before its clicks.
            std::map<std::string, std::vector<KZEntity*>> pairs;
            for (KZEntity* one : match->getPads()) {
                pairs[COMinigamesMatch::thumbnailOf(one)].push_back(one);
            }
            for (auto& [thumb, twins] : pairs) {
                ASSERT_EQ(twins.size(), 2u) << thumb;
                clickOn(twins[0]);
                clickOn(twins[1]);
                run(0.7);
            }
        } else if (auto* odd = dynamic_cast<COMinigamesOddOneOut*>(game)) {
            for (int r = 0; r < COMinigamesOddOneOut::kRows; ++r) {
                for (int c = 0; c < COMinigamesOddOneOut::kColumns; ++c) {
                    // A non-fatal check, so one run reports every empty slot of the board.
                    EXPECT_TRUE(odd->isSlotUsed(r, c)) << "a whole board: " << r << "," << c;
                }
            }
            for (int found = 1; found <= 5; ++found) {
                // The odd position is asked for again on each pass, so the click follows the board
                // as it stands after the last find.
                clickOn(odd->getPad(odd->getOddRow(), odd->getOddColumn()));
                run(1.4);
            }
        }
        KZEntity* result = nullptr;
        // Polls up to 40 times in steps of 0.25, 10 in all, and stops at the first pad found.
        for (int i = 0; i < 40 && !result; ++i) {
            run(0.25);
            result = resultPad(screen);
        }
        ASSERT_NE(result, nullptr) << "no result pad";
        // The pad alone does not prove a win, since the search accepts the failing type as well.
        EXPECT_EQ(game->getResult(), "completed");
        checkScreen("china-" + name + "-won", {name, "minigameSummary2"});
        expectNear(360, 330, Rgb{215, 230, 245}, 30, "the hint result card");
        clickOn(result, "pad.ok");
        run(0.3);
        // The next round clicks a button of the map, so the map has to be back first.
        ASSERT_NE(settleOnMap(), nullptr);
    }

    // Souvenir days until a summary opens the next minigame of the list.
    for (int day = 0; day < 3 && secondMallSummaryMinigames == 0; ++day) {
        playDayFromMap("China_Souvenir");
        // A fatal assertion inside the called method leaves only that method, so the failure has
        // to be passed on here.
        ASSERT_FALSE(HasFatalFailure());
    }
    // Exactly one is wanted: the loop stops after the first day that raises the count, so 0 means
    // three days without a minigame and 2 means more than one was counted before it stopped.
    EXPECT_EQ(secondMallSummaryMinigames, 1) << "no summary of the second mall opened a minigame";
    stage = settleOnMap();
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->entityTypeName(), "China_Map");
}
