// The front end on the generated assets, in-process on SDL's offscreen driver with its software
// renderer (or in a real window, see FrontEnd.h): the time from start-up to the first presented
// frame and to the first drawn main-menu frame (splash and opening cinematic clicked through),
// the steady main-menu frame with its drawing, the same frame's own code without a device, the
// menu's "Play" to the map's first frame, and resident memory.
// Targets: the first frame within 0.2 s offscreen and 0.5 s in a real window, our own code
// under 1 ms a frame, the map within 50 ms.
#include "FrontEnd.h"

#include "files/PLFileSystem.h"
#include "os/OsProcess.h"
#include "os/RenderDevice.h"
#include "os/WindowBackend.h"
#include "platform/KZSoundMgr.h"
#include "platform/PLGraphics.h"
#include "platform/PLImage.h"
#include "platform/PLWindow.h"
#include "scene/KZCO2DRenderSystem.h"
#include "scene/KZCOInputSystem.h"
#include "ui/CO2DButton.h"

#include "Smoke.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <sys/resource.h>

namespace {

using namespace frontend;

bool g_started = false;

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// From the game's start-up to its first presented frame and to the first frame that drew the
// main menu, and from the process's start (registration and the renderer probe included) to
// that first frame, as the game's own log line counts it. A frame is presented when the frame
// loop goes to wait for the next one, or, where the present waits for the display, when the
// frame returns. Run twice on one display with MERCANTO_BENCH_DATA_HOME for a start that finds
// the renderer's verdict kept.
void BM_StartUp(benchmark::State& state) {
    for (auto _ : state) {
        if (g_started) {
            state.SkipWithError("the game starts once per process");
            break;
        }
        g_started = true;
        using Clock = std::chrono::steady_clock;
        std::optional<Clock::time_point> firstPresent;
        std::optional<Clock::time_point> menuPresent;
        Clock::time_point lastPresent;
        double processToFirstFrame = -1.0;
        const auto presented = [&] {
            lastPresent = Clock::now();
            if (!firstPresent) {
                firstPresent = lastPresent;
                processToFirstFrame = os::secondsSinceProcessStart();
            }
        };
        bool waited = false;
        game().setSleep([&](double seconds) {
            waited = true;
            presented();
            PLWindow::instance()->waitForMessages(seconds);
        });
        int framesRun = 0;
        const long faultsBefore = minorFaults();
        const Clock::time_point begin = Clock::now();
        // Before each frame: when the last one ended with the menu in the tree, it drew it.
        const int frames = startUpToMainMenu([&] {
            if (framesRun++ > 0 && !waited) {
                presented();
            }
            waited = false;
            if (!menuPresent && mainMenuShown()) {
                menuPresent = lastPresent;
            }
        });
        game().setSleep({});
        if (frames < 0 || !firstPresent || !menuPresent) {
            state.SkipWithError("the main menu was not reached");
            break;
        }
        const auto since = [begin](Clock::time_point at) {
            return std::chrono::duration<double>(at - begin).count();
        };
        state.counters["firstFrameSeconds"] = since(*firstPresent);
        state.counters["menuFirstFrameSeconds"] = since(*menuPresent);
        state.counters["processToFirstFrameSeconds"] = processToFirstFrame;
        // Each first touch of a fresh page is a fault; in a virtual machine they are a large
        // share of the start-up's time.
        state.counters["pageFaults"] = double(minorFaults() - faultsBefore);
        state.counters["framesToMenu"] = frames;
    }
    state.counters["RSS_MB"] = residentMegabytes();
}
BENCHMARK(BM_StartUp)->Iterations(1)->Unit(benchmark::kMillisecond);

// One whole frame of the main menu (its name pad open: no player exists in the fresh folder),
// drawn by the software renderer before present returns. Real time includes the message
// pump's sleep; CPU time is the work.
void BM_MainMenuFrame(benchmark::State& state) {
    if (!g_started || !mainMenuShown()) {
        state.SkipWithError("the main menu was not reached");
        return;
    }
    for (auto _ : state) {
        game().update();
    }
    state.counters["RSS_MB"] = residentMegabytes();
    state.counters["peakRSS_MB"] = peakResidentMegabytes();
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMicrosecond);

// Takes the draws and does nothing with them: what is left of a frame is our own code.
class IdleDevice : public os::RenderDevice {
public:
    int32_t outputWidth() const override { return 1280; }
    int32_t outputHeight() const override { return 768; }
    void setClip(const os::ClipRect&) override {}
    void drawQuad(const os::Vertex quad[4], const os::TextureSource*, os::Blend) override {
        benchmark::DoNotOptimize(quad);
        ++draws;
    }
    void drawLine(const os::Vertex&, const os::Vertex&, os::Blend) override { ++draws; }
    int64_t draws = 0;
};

// The same frame's own work: input, one fixed step of the world and the sounds, and the walk
// of the render tree with every draw call, without SDL behind them.
void BM_MainMenuFrameOwnCode(benchmark::State& state) {
    if (!g_started || !mainMenuShown()) {
        state.SkipWithError("the main menu was not reached");
        return;
    }
    IdleDevice device;
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    for (auto _ : state) {
        KZCOInputSystem::instance()->update();
        root->update(1.0f / 60.0f);
        KZSoundMgr::instance()->update(1.0f / 60.0f);
        PLGraphics graphics(device);
        KZCO2DRenderSystem::instance()->drawTree(graphics);
    }
    state.counters["drawsPerFrame"] =
        state.iterations() ? double(device.draws) / double(state.iterations()) : 0.0;
}
BENCHMARK(BM_MainMenuFrameOwnCode)->Unit(benchmark::kMicrosecond);

// The world map from the menu's "Play" (its button's click raised directly) to the frame that
// first draws the map, the map's entities made in that frame; the player has looked at the
// menu for half a second before, as the map's pictures decode on other cores. With argument 0
// what was decoded ahead is dropped before the click, for comparison. Target: 50 ms.
void BM_PlayToMapFirstFrame(benchmark::State& state) {
    if (!g_started) {
        state.SkipWithError("the main menu was not reached");
        return;
    }
    PLProfileSystem* profiles = PLProfileSystem::instance();
    if (!(profiles->userExists("Bench") || profiles->addUser("Bench")) ||
        !profiles->switchUser("Bench") || !writeSecondDaySave()) {
        state.SkipWithError("no player on her second day");
        return;
    }
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    const auto clearRoot = [root] {
        while (root->getNumChildren() > 0) {
            root->removeChildAt(0);
        }
        root->update(0.0f);
    };
    for (auto _ : state) {
        state.PauseTiming();
        clearRoot();
        KZEntity* menu = root->appendNewChild("mainMenu");
        const auto lookedAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (std::chrono::steady_clock::now() < lookedAt) {
            game().update();
        }
        KZEntity* play = menu->getByKey("play");
        CO2DButton* button = play ? play->getComponent<CO2DButton>() : nullptr;
        if (!button) {
            state.SkipWithError("the menu has no play button");
            break;
        }
        if (state.range(0) == 0) {
            PLImage::forgetDecodedAhead();
        }
        state.ResumeTiming();
        button->eventClick.raise(play);
        game().update();
        state.PauseTiming();
        bool mapShown = false;
        for (int i = 0; i < root->getNumChildren(); ++i) {
            mapShown = mapShown || root->getChildAt(i)->entityTypeName() == "Rio_Map";
        }
        if (!mapShown) {
            state.SkipWithError("no map");
        }
        state.ResumeTiming();
    }
    clearRoot();
    state.counters["RSS_MB"] = residentMegabytes();
}
BENCHMARK(BM_PlayToMapFirstFrame)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchsmoke::iterations(5));

} // namespace

int main(int argc, char** argv) {
    prepareHeadlessRun();
    useTheGamesOwnRendererInARealWindow();
    // As the game's own start does, before any thread exists.
    os::startRendererProbe(PLFileSystem::instance()->getUserDataPath() + "renderer.txt");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_started) {
        game().shutDown();
    }
    benchmark::Shutdown();
    return 0;
}
