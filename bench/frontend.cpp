// The front end on the generated assets, in-process on SDL's offscreen driver: the time from
// start-up to the first drawn main-menu frame (splash and opening cinematic clicked through),
// the steady main-menu frame, and the process's peak resident memory. Targets: start-up under
// 0.3 s, a frame under 1 ms of CPU time, under 150 MB resident.
#include "app/Game.h"
#include "app/KZRegistration.h"
#include "entity/KZEntity.h"
#include "entity/KZEntitySystem.h"
#include "platform/PLInputSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/resource.h>

namespace {

Game& game() {
    static Game instance;
    return instance;
}

bool mainMenuShown() {
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    for (int i = 0; i < root->getNumChildren(); ++i) {
        if (root->getChildAt(i)->entityTypeName() == "mainMenu") {
            return true;
        }
    }
    return false;
}

void click(int x, int y) {
    for (int32_t action : {INEVENT::ACTION_MOVE, INEVENT::ACTION_DOWN, INEVENT::ACTION_UP}) {
        INEVENTPtr event(new INEVENT);
        event->device = INEVENT::DEVICE_MOUSE;
        event->action = action;
        event->x = event->prevX = x;
        event->y = event->prevY = y;
        PLInputSystem::instance()->pushEvent(event);
    }
}

double peakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

bool g_started = false;

// Start-up, then a click every frame (the splash logos and the cinematic's scenes give way to
// clicks) until the main menu exists and one frame has drawn it. Runs once.
void BM_StartUpToMainMenu(benchmark::State& state) {
    for (auto _ : state) {
        if (g_started) {
            state.SkipWithError("the game starts once per process");
            break;
        }
        const auto begin = std::chrono::steady_clock::now();
        KZGameApp::setApplication(&game());
        if (!game().startUp()) {
            state.SkipWithError("start-up failed");
            break;
        }
        g_started = true;
        int frames = 0;
        while (!mainMenuShown() && frames < 2000) {
            click(640, 300);
            game().update();
            ++frames;
        }
        game().update();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.counters["startUpSeconds"] = seconds;
        state.counters["framesToMenu"] = frames;
    }
    state.counters["peakRSS_MB"] = peakResidentMegabytes();
}
BENCHMARK(BM_StartUpToMainMenu)->Iterations(1)->Unit(benchmark::kMillisecond);

// One frame of the main menu (its name pad open: no player exists in the fresh folder).
void BM_MainMenuFrame(benchmark::State& state) {
    if (!g_started || !mainMenuShown()) {
        state.SkipWithError("the main menu was not reached");
        return;
    }
    for (auto _ : state) {
        game().update();
    }
    state.counters["peakRSS_MB"] = peakResidentMegabytes();
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Headless, and never the real per-user or runtime folders.
    char dataTemplate[] = "/tmp/mercanto-bench-XXXXXX";
    const std::string data = mkdtemp(dataTemplate);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", data.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    game();
    registerEngineClasses(&registerGameClasses);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_started) {
        game().shutDown();
    }
    benchmark::Shutdown();
    return 0;
}
