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

#include "Smoke.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// A 2 x 2 orange picture.
const unsigned char kPicture[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72,
    0xb6, 0x0d, 0x24, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
    0xdf, 0xa0, 0xf0, 0x1f, 0x84, 0x19, 0x60, 0x0c, 0x00, 0x5f, 0x0a, 0x0a, 0x79, 0xa7, 0x18,
    0xb0, 0x38, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

struct Assets {
    Assets() {
        registerEngineClasses(&registerGameClasses);
        RefusingFit::classType();
        char folder[] = "/tmp/bench-fitgameXXXXXX";
        if (!mkdtemp(folder)) {
            std::abort();
        }
        dir = std::string(folder) + "/";
        for (int i = 0; i <= 6; ++i) {
            std::ofstream(dir + "minigameFit_0" + std::to_string(i) + ".png", std::ios::binary)
                .write(reinterpret_cast<const char*>(kPicture), sizeof(kPicture));
        }
        const std::string storage = "\"children\": [{\"key\": \"storage\", \"CO2DNode\": "
                                    "{\"width\": 700, \"height\": 560}, \"COMouse\": {}}]}";
        write("fit", "{\"CO2DNode\": {}, \"COMinigamesFit\": {\"name\": \"minigamesFit\"}, " +
                         storage);
        write("refusing", "{\"CO2DNode\": {}, \"RefusingFit\": {\"name\": \"minigamesFit\"}, " +
                              storage);
        KZFileSystem::instance()->mountLocal("/assets/", dir, false);
    }
    void write(const std::string& name, const std::string& json) {
        std::ofstream(dir + name + ".kze") << json;
    }
    std::string dir;
};

// A set-up game that has filled the given number of boards.
COMinigamesFit* open(const std::string& type, int boards) {
    static Assets assets;
    KZEntity* screen = KZEntitySystem::instance()->getRoot()->appendNewChild(type);
    auto* fit = dynamic_cast<COMinigamesFit*>(screen->getComponent<COMinigames>());
    // The first update sets the board up; the frame's pads are not in this asset tree: their
    // error lines, no console.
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
    COMinigamesFit* fit = open("fit", 200);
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
    COMinigamesFit* fit = open("fit", 200);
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
    COMinigamesFit* fit = open("refusing", 1);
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
