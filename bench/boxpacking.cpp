// Ten scripted minutes of the box-packing game at belt speed 10 (36,000 frames of 1/60 s): every
// box that reaches the middle of the belt is taken, turned to the first fit and placed, or
// thrown into the bin when nothing takes it; full big boxes close and empty, won attempts start
// again. Each iteration is one frame (the script's moves and the minigame's update). Target:
// under 0.1 ms a frame, with the box records and the minigame's entities staying bounded
// (counters: their largest and last values).
#include "app/Game.h"
#include "app/KZRegistration.h"
#include "core/KZMath.h"
#include "core/KZStringUtil.h"
#include "entity/KZEntity.h"
#include "entity/KZEntitySystem.h"
#include "files/KZFileSystem.h"
#include "minigames/COMinigamesBox.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"

#include "Player.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Plays the box-packing minigame by script, through the same handlers that clicks would reach, and
// times each frame. Assets first prepares, once per process, the classes, the files the screen
// needs and a player. The benchmark then opens the screen, lets one update build the board, and
// resumes it. In each frame the script sets the belt speed, restarts an ended attempt or hands one
// box to packOrBin, and the screen's update follows. Once a game second the record and entity
// counts are sampled outside the timing, and the counters report them at the end.
constexpr int kFrames = 10 * 60 * 60;

struct Assets {
    Assets() {
        registerEngineClasses(&registerGameClasses);
        char folder[] = "/tmp/bench-boxpackingXXXXXX";
        if (!mkdtemp(folder)) {
            return;
        }
        dir = std::string(folder) + "/";
        for (int shape = 1; shape <= 7; ++shape) {
            picture(formatString("minigameBox_%02d", shape));
        }
        for (const char* name : {"minigameBoxCell", "minigameBoxLid", "minigameBoxCheck",
                                 "minigameBoxBin", "tutNoClick_Entire", "pic_miniGamesMarkFalse"}) {
            picture(name);
        }
        std::string cells;
        for (int n = 1; n <= 12; ++n) {
            // Twelve cells in rows of four, 60 units apart, with n - 1 giving column and row: cell
            // 1 is centred at (30, 30), cell 4 at (210, 30), cell 5 at (30, 90) and cell 12 at
            // (210, 150). They start invisible, which filled() reads as empty.
            cells += formatString("%s{\"key\": \"%d\", \"CO2DNode\": {\"pos\": {\"x\": %d, \"y\": "
                                  "%d}, \"width\": 60, \"height\": 60}, \"CO2DAnim\": "
                                  "{\"resourceName\": \"minigameBoxCell\", \"visible\": false}, "
                                  "\"COMouse\": {}}",
                                  n > 1 ? ", " : "", n, 30 + 60 * ((n - 1) % 4),
                                  30 + 60 * ((n - 1) / 4));
        }
        write("minigameBoxBigBox",
              "{\"CO2DNode\": {\"posType\": \"CO2D_CENTER\"}, \"CO2DRenderable\": {}, "
              "\"COAnimate\": {}, \"children\": [{\"key\": \"smallbox\", \"CO2DNode\": {}, "
              "\"children\": [" + cells + "]}, {\"key\": \"timer\", \"CO2DNode\": {}, "
              "\"COTimer\": {\"interval\": 40}, \"COGraphicTimer\": {}, \"CO2DAnim\": {}}]}");
        write("minigameBoxBelt",
              "{\"CO2DNode\": {\"refPosType\": \"CO2D_CENTER\"}, \"CO2DAnim\": {}, \"COMouse\": {}}");
        write("minigameBoxLid", "{\"CO2DNode\": {}, \"CO2DAnim\": {\"resourceName\": "
                                "\"minigameBoxLid\"}, \"COAnimate\": {}}");
        write("minigameBoxCheck", "{\"CO2DNode\": {}, \"CO2DAnim\": {\"resourceName\": "
                                  "\"minigameBoxCheck\"}, \"COAnimate\": {}}");
        write("minigameBoxAnnounce", "{\"CO2DNode\": {}}");
        // The frame's goal marks and end pads, enough for an attempt to end and start again.
        write("minigameCheckMark", "{\"CO2DNode\": {}, \"children\": [{\"CO2DNode\": {}, "
                                   "\"CO2DRenderable\": {}, \"COAnimate\": {}}]}");
        write("minigameEndAnnounceComplete", "{\"CO2DNode\": {}, \"COAnimate\": {}}");
        write("minigameSummary2", "{\"CO2DNode\": {}, \"children\": [{\"key\": \"pad\", "
                                  "\"CO2DNode\": {}, \"children\": [{\"key\": \"again\", "
                                  "\"CO2DNode\": {}}]}]}");
        write("fadeBlackDeactive", "{\"CO2DNode\": {}}");
        write("box", "{\"CO2DNode\": {\"width\": 1280, \"height\": 768}, \"COMinigamesBox\": "
                     "{\"name\": \"minigamesBox\"}, \"children\": [{\"key\": \"belt\", "
                     "\"CO2DNode\": {}, \"COAnimate\": {}}, {\"key\": \"speedBox\", \"CO2DNode\": "
                     "{}, \"COMouse\": {}}, {\"key\": \"bin\", \"CO2DNode\": {\"pos\": {\"x\": "
                     "1150, \"y\": 140}}, \"CO2DAnim\": {\"resourceName\": \"minigameBoxBin\"}, "
                     "\"COMouse\": {}}, {\"key\": \"cave\", \"CO2DNode\": {\"pos\": {\"x\": "
                     "1150}}}]}");
        KZFileSystem::instance()->mountLocal("/assets/", dir, false);
        // This helper and the generated checks below exist only when MERCANTO_ASSETS_DIR is
        // defined, so this program needs it to build.
        benchplayer::mountGeneratedAssets();
        player = benchplayer::makeNewPlayer();
    }
    // The game's own pictures and types where the content has them: the minigame's frame
    // (pads, console, tables) is the game's.
    void picture(const std::string& name) {
        if (!benchplayer::generatedPicture(name)) {
            benchplayer::writePicture(dir, name);
        }
    }
    void write(const std::string& name, const std::string& json) {
        if (!benchplayer::generated(name, ".kze")) {
            // The temporary stream closes at the end of the statement, so each file is complete
            // before the folder is mounted.
            std::ofstream(dir + name + ".kze") << json;
        }
    }
    std::string dir;
    bool player = false;
};

// Counts the entity itself and everything below it: a screen with two childless children gives 3.
int countEntities(KZEntity* entity) {
    int count = 1;
    for (int i = 0; i < entity->getNumChildren(); ++i) {
        count += countEntities(entity->getChildAt(i));
    }
    return count;
}

// A cell's own visible flag serves as its occupancy. A missing cell reads as not filled, so
// callers check the range 1 to 12 first.
bool filled(KZEntity* bigBox, int n) {
    KZEntity* cell = COMinigamesBox::cellOf(bigBox, n);
    return cell && cell->getComponent<CO2DRenderable>()->getOwnVisible();
}

// Takes the box, turns it to the first fit in either big box and places it (true); bins it
// otherwise.
bool packOrBin(COMinigamesBox* game, KZEntity* box) {
    game->pickUp(box);
    for (int turn = 0; turn < 4; ++turn) {
        // Quarter turns are read from the node, not from the loop's turn. The 0.01 keeps a
        // rotation just short of a right angle from dropping a turn: 89.995 becomes 90.005,
        // truncates to 90 and gives 1, where 89 / 90 would give 0.
        const int q = truncateToInt(box->getComponent<CO2DNode>()->getRotation() + 0.01f) / 90;
        const std::vector<int> turned =
            COMinigamesBox::rotateCells(game->shapeCells(game->shapeOf(box)), q);
        for (KZEntity* bigBox : game->getBigBoxes()) {
            if (COMinigamesBox::isClosing(bigBox)) {
                continue;
            }
            // Each cell is tried in turn as the anchor, so the first fit is the earliest turn,
            // then the first big box not closing, then the lowest cell number.
            for (int n = 1; n <= 12; ++n) {
                bool fits = true;
                for (int c : COMinigamesBox::anchorCells(turned, n)) {
                    // The range test comes before filled() so that a cell number off the board
                    // counts as no fit.
                    fits = fits && c >= 1 && c <= 12 && !filled(bigBox, c);
                }
                if (fits) {
                    game->onCellClick(COMinigamesBox::cellOf(bigBox, n));
                    return true;
                }
            }
        }
        // Turns the held box for the next pass, which reads the new rotation from its node.
        game->onRightMouseUp(nullptr, 0, 0);
    }
    game->onBinClick(nullptr);
    return false;
}

void BM_BoxTenMinutesAtSpeedTen(benchmark::State& state) {
    static Assets assets;
    // A fixed seed, set after the assets are made, starts the generator from the same state
    // whatever the set-up drew from it.
    gRandomGenerator.seed(2026);
    if (assets.dir.empty() || !assets.player) {
        state.SkipWithError("the asset folder or the player could not be made");
        return;
    }
    KZEntity* screen = KZEntitySystem::instance()->getRoot()->appendNewChild("box");
    auto* game = screen->getComponent<COMinigamesBox>();
    if (game) {
        // The big boxes are looked for only after this first update has run.
        screen->update(1.0f / 60.0f);
    }
    if (!game || game->getBigBoxes().empty()) {
        state.SkipWithError("the box-packing board was not built");
        screen->removeFromParent();
        // A zero-length update after the removal lets the root settle without game time passing.
        KZEntitySystem::instance()->getRoot()->update(0.0f);
        return;
    }
    // The console left the board paused as under the intro pad.
    game->resume();
    std::size_t maxShapes = 0, maxPlacements = 0, maxQueue = 0, maxBelt = 0;
    int maxEntities = 0, goals = 0, attempts = 1, frame = 0, placed = 0, binned = 0;
    for (auto _ : state) {
        // Checked every frame, with at most one press in each, so the speed is brought back to 10
        // should a new attempt change it.
        if (game->getBeltSpeed() != 10.0f) {
            game->onSpeedDown(nullptr, 0, 0);
        }
        if (game->isEnded()) {
            // The end pad is expected as the screen's last child, under the keys written in
            // minigameSummary2. Until it is there the frames simply pass and the lookup is
            // repeated.
            KZEntity* again = screen->getNumChildren() > 0
                                  ? screen->getChildAt(screen->getNumChildren() - 1)->getByKey("pad.again")
                                  : nullptr;
            if (again) {
                game->playAgain(again);
                ++attempts;
            }
        } else if (!game->getHeldBox()) {
            for (KZEntity* box : game->getBeltBoxes()) {
                if (box->getComponent<CO2DNode>()->getPos().x > 400) {
                    // Only the gain across this one move is added, 2 to 3 counting as 1, so a
                    // progress that starts again with a new attempt takes nothing off the total.
                    const int before = game->getProgress();
                    ++(packOrBin(game, box) ? placed : binned);
                    goals += game->getProgress() - before;
                    // One box a frame at most; the loop also ends here because the move may have
                    // changed the belt's list.
                    break;
                }
            }
        }
        screen->update(1.0f / 60.0f);
        // One sample in 60 frames, 600 over the run, taken with the timer paused so that walking
        // the entity tree is not charged to the frame. The maxima are those of the samples; a peak
        // between two of them does not show.
        if (++frame % 60 == 0) {
            state.PauseTiming();
            maxShapes = std::max(maxShapes, game->getShapeRecordCount());
            maxPlacements = std::max(maxPlacements, game->getPlacementRecordCount());
            maxQueue = std::max(maxQueue, game->getForgetQueueSize());
            maxBelt = std::max(maxBelt, game->getBeltBoxes().size());
            maxEntities = std::max(maxEntities, countEntities(screen));
            state.ResumeTiming();
        }
    }
    state.counters["maxShapeRecords"] = double(maxShapes);
    state.counters["maxPlacements"] = double(maxPlacements);
    state.counters["maxForgetQueue"] = double(maxQueue);
    state.counters["maxBeltBoxes"] = double(maxBelt);
    state.counters["maxEntities"] = double(maxEntities);
    // The last values are read after the loop, to set beside the maxima: records that were never
    // dropped would end at their maximum.
    state.counters["lastShapeRecords"] = double(game->getShapeRecordCount());
    state.counters["lastEntities"] = double(countEntities(screen));
    state.counters["goals"] = double(goals);
    state.counters["placed"] = double(placed);
    state.counters["binned"] = double(binned);
    state.counters["attempts"] = double(attempts);
    screen->removeFromParent();
    KZEntitySystem::instance()->getRoot()->update(0.0f);
}
// The fixed count makes the script last exactly its ten minutes; otherwise the library would pick
// a number of frames to suit its minimum time.
BENCHMARK(BM_BoxTenMinutesAtSpeedTen)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

} // namespace
