// The storage-fitting game's deal after 200 boards, when the reserved slots that steer every
// piece number about 5,000. Target: under 1 ms a deal. A second timing deals on a storage whose
// slots are all taken, so every near try and every widening try of the first deal fails and the
// deal is made again; a third on a storage that refuses one piece of every deal, so dealing
// stops at its cap. The counters give the reserved slots and the deals a call made.
#include "FitSupport.h"

#include "app/Game.h"
#include "app/KZRegistration.h"
#include "entity/KZEntity.h"
#include "entity/KZEntitySystem.h"
#include "files/KZFileSystem.h"
#include "minigames/COMinigamesFit.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DRenderable.h"

#include "Player.h"
#include "Smoke.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

struct Assets {
    Assets() {
        registerEngineClasses(&registerGameClasses);
        RefusingFit::classType();
        char folder[] = "/tmp/bench-fitgameXXXXXX";
        if (!mkdtemp(folder)) {
            return;
        }
        dir = std::string(folder) + "/";
        // The game's own pieces, frame, pads and tables where the content has them.
        for (int i = 0; i <= 6; ++i) {
            const std::string piece = "minigameFit_0" + std::to_string(i);
            if (!benchplayer::generatedPicture(piece)) {
                benchplayer::writePicture(dir, piece);
            }
        }
        const std::string storage = "\"children\": [{\"key\": \"storage\", \"CO2DNode\": "
                                    "{\"width\": 700, \"height\": 560}, \"COMouse\": {}}]}";
        write("fit", "{\"CO2DNode\": {}, \"COMinigamesFit\": {\"name\": \"minigamesFit\"}, " +
                         storage);
        write("refusing", "{\"CO2DNode\": {}, \"RefusingFit\": {\"name\": \"minigamesFit\"}, " +
                              storage);
        KZFileSystem::instance()->mountLocal("/assets/", dir, false);
        benchplayer::mountGeneratedAssets();
        player = benchplayer::makeNewPlayer();
    }
    void write(const std::string& name, const std::string& json) {
        std::ofstream(dir + name + ".kze") << json;
    }
    std::string dir;
    bool player = false;
};

// A set-up game that has filled the given number of boards, or null with the benchmark stopped.
COMinigamesFit* open(benchmark::State& state, const std::string& type, int boards) {
    static Assets assets;
    if (assets.dir.empty() || !assets.player) {
        state.SkipWithError("the asset folder or the player could not be made");
        return nullptr;
    }
    KZEntity* screen = KZEntitySystem::instance()->getRoot()->appendNewChild(type);
    auto* fit = dynamic_cast<COMinigamesFit*>(screen->getComponent<COMinigames>());
    if (!fit) {
        state.SkipWithError("the storage-fitting game was not made");
        screen->removeFromParent();
        return nullptr;
    }
    // The first update sets the board up.
    screen->update(0.0f);
    for (int board = 1; board < boards; ++board) {
        fit->restart();
        screen->update(0.0f);
    }
    return fit;
}

void close(benchmark::State& state, COMinigamesFit* fit) {
    state.counters["reservedSlots"] = double(fit->getReservedSlots().size());
    state.counters["dealsLastCall"] = double(fit->getLastDeals());
    fit->owner()->removeFromParent();
    KZEntitySystem::instance()->getRoot()->update(0.0f);
}

void BM_FitDealAfter200Boards(benchmark::State& state) {
    COMinigamesFit* fit = open(state, "fit", 200);
    if (!fit) {
        return;
    }
    for (auto _ : state) {
        fit->restart();
        state.PauseTiming();
        // Lets go of the last board's removed pieces.
        fit->owner()->update(0.0f);
        state.ResumeTiming();
    }
    close(state, fit);
}
// Each deal adds its board to the reserved slots: forty keep them near 5,000.
BENCHMARK(BM_FitDealAfter200Boards)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchsmoke::iterations(40));

void BM_FitDealOnATakenStorage(benchmark::State& state) {
    COMinigamesFit* fit = open(state, "fit", 200);
    if (!fit) {
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        fit->restart();
        fit->owner()->update(0.0f);
        fit->resetBoard();
        for (int c = 0; c < COMinigamesFit::kColumns; ++c) {
            for (int r = 0; r < COMinigamesFit::kRows; ++r) {
                fit->getSlot(c, r)->getComponent<CO2DRenderable>()->setOpacity(0.0f);
            }
        }
        state.ResumeTiming();
        fit->dealPieces();
        if (fit->getLastDeals() > COMinigamesFit::kMaxDeals) {
            state.SkipWithError("dealt past the cap");
        }
    }
    close(state, fit);
}
BENCHMARK(BM_FitDealOnATakenStorage)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchsmoke::iterations(20));

void BM_FitDealsUpToTheCap(benchmark::State& state) {
    COMinigamesFit* fit = open(state, "refusing", 1);
    if (!fit) {
        return;
    }
    for (auto _ : state) {
        fit->restart();
        state.PauseTiming();
        fit->owner()->update(0.0f);
        if (fit->getLastDeals() != COMinigamesFit::kMaxDeals) {
            state.SkipWithError("the cap was not reached");
        }
        state.ResumeTiming();
    }
    close(state, fit);
}
BENCHMARK(BM_FitDealsUpToTheCap)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchsmoke::iterations(5));

} // namespace
