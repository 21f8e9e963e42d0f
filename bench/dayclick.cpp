// The shop day as a player opens it: from the click on the map's fruit department button (its
// handler, called directly, removes the map and adds the day's stage) to the end of the frame
// that first draws the day (its stage built behind its intro pad), through the game's own frame
// and the software drawing on SDL's offscreen driver (MERCANTO_BENCH_VIDEODRIVER=x11 under Xvfb
// for a real window). The first click meets every picture of the day undecoded, as on a first
// visit; the later ones come back from the map as a player does after a day. Wall time and CPU
// time of the process (worker threads included), and the frames taken. Target: under 50 ms.
#include "GameBench.h"

#include "base/MRK3Save.h"
#include "files/PLProfileSystem.h"
#include "map/COMap.h"
#include "platform/KZMusic.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"

#include "Smoke.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

using namespace frontend;

bool g_ready = false;
// The fruit floor is not the one just played: a restocking department's button is disabled,
// and the click must be one a player can make.
void prepare() {
    g_ready = startOnSecondDay();
}

void BM_ShopDayClickToFirstFrame(benchmark::State& state) {
    if (!g_ready) {
        state.SkipWithError("the game did not start");
        return;
    }
    double firstWall = 0, firstCpu = 0, wallTotal = 0, cpuTotal = 0;
    int framesTaken = 0, clicks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearRoot();
        MRK3Save::setNumPlay(2);
        KZEntity* map = KZEntitySystem::instance()->getRoot()->appendNewChild("Rio_Map");
        stepFrames(3 * 60); // the map's opening animations over
        KZEntity* button = map->getByKey("Rio_Fruit");
        COMap* component = map->getComponent<COMap>();
        if (!button || !component) {
            state.SkipWithError("no fruit department button on the map");
            break;
        }
        state.ResumeTiming();

        const double wallStart = clockSeconds(CLOCK_MONOTONIC);
        const double cpuStart = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
        component->playDepartment(button);
        COPlayStage* stage = nullptr;
        int count = 0;
        while (count < 30 && !(stage && stage->priv()->dayBuilt)) {
            stepFrames(1);
            ++count;
            KZEntity* entity = rootChild("Rio_Fruit");
            stage = entity ? entity->getComponent<COPlayStage>() : nullptr;
        }
        const double wall = clockSeconds(CLOCK_MONOTONIC) - wallStart;
        const double cpu = clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;

        state.PauseTiming();
        if (!(stage && stage->priv()->dayBuilt)) {
            state.SkipWithError("the click opened no day");
            break;
        }
        if (clicks++ == 0) {
            firstWall = wall;
            firstCpu = cpu;
        }
        wallTotal += wall;
        cpuTotal += cpu;
        framesTaken = count;
        state.ResumeTiming();
    }
    const double n = double(clicks);
    state.counters["firstClickMs"] = 1000.0 * firstWall;
    state.counters["firstClickCpuMs"] = 1000.0 * firstCpu;
    state.counters["meanMs"] = n > 0 ? 1000.0 * wallTotal / n : 0.0;
    state.counters["meanCpuMs"] = n > 0 ? 1000.0 * cpuTotal / n : 0.0;
    state.counters["frames"] = framesTaken;
    state.counters["RSS_MB"] = residentMegabytes();
}
BENCHMARK(BM_ShopDayClickToFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchsmoke::iterations(5));

} // namespace

int main(int argc, char** argv) {
    return runGameBenchmarks(argc, argv, &prepare);
}
