// The screen changes a click makes, each from the click (its button's handler called or its
// click raised directly) to the end of the frame that first draws the new screen, the new
// screen's entities made inside that time, through the game's own frame and the software drawing
// on SDL's offscreen driver: the day's pause pad to the map, a minigame's result to the map, the
// map's minigame pad to each minigame, the upgrade screen's exit to the day, the summary's "Next"
// to the map, a new player's intro cinematic's Skip to the first day. Before each click the player
// has looked at the screen for half a second while what the click opens decodes on other cores;
// with argument 0 that is dropped before the click, for comparison. Wall time and the process's CPU
// time (worker threads included) and the main thread's alone. Target: 50 ms. With
// MERCANTO_BENCH_VIDEODRIVER=x11 under xvfb-run (a 1280x1024 screen, say) the frames go through a
// real window: the frame stretched to the screen's size and sent to the X server.
#include "GameBench.h"

#include "base/MRK3Save.h"
#include "base/ScreenChanges.h"
#include "files/PLProfileSystem.h"
#include "frontend/COCinematic.h"
#include "map/COMap.h"
#include "map/COMapPrivate.h"
#include "map/COSummary.h"
#include "map/COUpgradeStage.h"
#include "map/COUpgradeStagePrivate.h"
#include "minigames/COMinigames.h"
#include "platform/KZMusic.h"
#include "platform/PLImage.h"
#include "platform/PLWindow.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DNode.h"
#include "ui/CO2DButton.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <sys/resource.h>
#include <functional>
#include <string>

namespace {

using namespace frontend;

bool g_ready = false;

const char* const kMinigames[] = {"minigamesMatch", "minigamesOddOneOut", "minigamesJigsaw",
                                  "minigamesSwap",  "minigamesFit",       "minigamesBox"};

// Every minigame unlocked and played once.
void unlockMinigames() {
    for (const char* type : kMinigames) {
        MRK3Save::setMinigameUnlocked(type, true);
        MRK3Save::setMinigamePlayed(type, true);
    }
}

void prepare() {
    if (!startOnSecondDay()) {
        return;
    }
    unlockMinigames();
    g_ready = true;
}

KZEntity* root() {
    return KZEntitySystem::instance()->getRoot();
}

// The player looks at the screen: frames for half a second of real time, so that the decodes
// on other cores finish as they would while a player reaches the button.
void lookAt() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < until) {
        stepFrames(1);
    }
}

// The pictures decoded ahead go too: each run decodes its own.
void clearScreens() {
    frontend::clearRoot();
    PLImage::forgetDecodedAhead();
}

// Pages the process touched for the first time: each is a trap into the system, which on some
// virtual machines costs over ten microseconds.
long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

bool raiseClick(KZEntity* entity) {
    CO2DButton* button = entity ? entity->getComponent<CO2DButton>() : nullptr;
    if (!button) {
        return false;
    }
    button->eventClick.raise(entity);
    return true;
}

bool raiseClick(KZEntity* pad, const std::string& path) {
    return raiseClick(pad ? pad->getByKey(path) : nullptr);
}

// One screen change per iteration: setUp shows the screen (untimed), click makes the change
// and opened says, after each frame, whether the new screen has drawn its first frame.
struct Change {
    std::function<bool()> setUp;
    std::function<bool()> click;
    std::function<bool()> opened;
};

void measure(benchmark::State& state, const Change& change) {
    if (!g_ready) {
        state.SkipWithError("the game did not start");
        return;
    }
    double wallTotal = 0, cpuTotal = 0, mainCpuTotal = 0, wallMax = 0, faultsTotal = 0;
    double wallFirst = 0;
    int clicks = 0, framesTaken = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearScreens();
        writeSecondDaySave();
        unlockMinigames();
        if (!change.setUp()) {
            state.SkipWithError("the screen before the click did not open");
            break;
        }
        lookAt();
        if (state.range(0) == 0) {
            PLImage::forgetDecodedAhead();
        }
        state.ResumeTiming();
        const long faultsStart = minorFaults();
        const double wallStart = clockSeconds(CLOCK_MONOTONIC);
        const double cpuStart = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double mainCpuStart = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
        if (!change.click()) {
            state.PauseTiming();
            state.SkipWithError("no button to click");
            break;
        }
        int count = 0;
        do {
            stepFrames(1);
            ++count;
        } while (count < 30 && !change.opened());
        const double wall = clockSeconds(CLOCK_MONOTONIC) - wallStart;
        const double cpu = clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
        const double mainCpu = clockSeconds(CLOCK_THREAD_CPUTIME_ID) - mainCpuStart;
        const long faults = minorFaults() - faultsStart;
        state.PauseTiming();
        if (!change.opened()) {
            state.SkipWithError("the click opened nothing");
            break;
        }
        wallTotal += wall;
        cpuTotal += cpu;
        mainCpuTotal += mainCpu;
        faultsTotal += double(faults);
        wallMax = std::max(wallMax, wall);
        // Run alone, the first click is a player's first visit, with memory still to be grown.
        wallFirst = clicks == 0 ? wall : wallFirst;
        framesTaken = count;
        ++clicks;
        state.ResumeTiming();
    }
    clearScreens();
    const double n = clicks > 0 ? double(clicks) : 1.0;
    state.counters["meanMs"] = 1000.0 * wallTotal / n;
    state.counters["maxMs"] = 1000.0 * wallMax;
    state.counters["firstMs"] = 1000.0 * wallFirst;
    state.counters["meanCpuMs"] = 1000.0 * cpuTotal / n;
    state.counters["mainCpuMs"] = 1000.0 * mainCpuTotal / n;
    state.counters["meanFaults"] = faultsTotal / n;
    state.counters["frames"] = framesTaken;
    state.counters["RSS_MB"] = residentMegabytes();
}

COPlayStage* builtDay(const std::string& type) {
    KZEntity* entity = rootChild(type);
    COPlayStage* stage = entity ? entity->getComponent<COPlayStage>() : nullptr;
    return stage && stage->priv()->dayBuilt ? stage : nullptr;
}

// The fruit floor's second day, built and under way, its pause pad's map confirmation shown.
void BM_PausePadToMap(benchmark::State& state) {
    COPlayStage* stage = nullptr;
    measure(state, {[&stage] {
                        root()->appendNewChild("Rio_Fruit");
                        for (int i = 0; i < 30 && !builtDay("Rio_Fruit"); ++i) {
                            stepFrames(1);
                        }
                        stage = builtDay("Rio_Fruit");
                        if (!stage) {
                            return false;
                        }
                        stage->confirmMap(nullptr);
                        return true;
                    },
                    [&stage] { return raiseClick(stage->priv()->confirmPad.get(), "pad.ok"); },
                    [] { return rootChild("Rio_Map") && !rootChild("Rio_Fruit"); }});
}
BENCHMARK(BM_PausePadToMap)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

// The match game opened from the map, won: its result pad's "OK".
void BM_MinigameToMap(benchmark::State& state) {
    KZEntity* pad = nullptr;
    measure(state, {[&pad] {
                        KZEntity* stage = root()->appendNewChild("minigamesMatch");
                        COMinigames* minigame = stage->getComponent<COMinigames>();
                        if (!minigame) {
                            return false;
                        }
                        screenChanges().startMinigame(stage, "Rio_Fruit", false);
                        stepFrames(2);
                        minigame->startPlay(nullptr);
                        minigame->endGame("completed");
                        stepFrames(4 * 60); // the announcement slides through
                        pad = nullptr;
                        for (int i = 0; i < stage->getNumChildren(); ++i) {
                            if (stage->getChildAt(i)->entityTypeName() == "minigameSummary2") {
                                pad = stage->getChildAt(i);
                            }
                        }
                        return pad != nullptr;
                    },
                    [&pad] { return raiseClick(pad, "pad.ok"); },
                    [] { return rootChild("Rio_Map") && !rootChild("minigamesMatch"); }});
}
BENCHMARK(BM_MinigameToMap)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

// The map's minigame pad with a minigame chosen: its "Play".
void BM_MapToMinigame(benchmark::State& state, const std::string& type) {
    KZEntity* pad = nullptr;
    measure(state, {[&pad, type] {
                        KZEntity* map = root()->appendNewChild("Rio_Map");
                        stepFrames(3 * 60); // the map's opening animations over
                        COMap* component = map->getComponent<COMap>();
                        if (!component) {
                            return false;
                        }
                        component->openMinigamePad(nullptr);
                        pad = component->getPrivate()->minigamePad;
                        KZEntity* choice = pad ? pad->getByKey("pad." + type) : nullptr;
                        CO2DButton* button = choice ? choice->getComponent<CO2DButton>() : nullptr;
                        if (!button) {
                            return false;
                        }
                        button->latched = true; // a toggle held down by its click
                        button->eventClick.raise(choice);
                        return component->getPrivate()->selectedMinigameButton == choice;
                    },
                    [&pad] { return raiseClick(pad, "pad.play"); },
                    [type] { return rootChild(type) && !rootChild("Rio_Map"); }});
}
BENCHMARK_CAPTURE(BM_MapToMinigame, match, std::string("minigamesMatch"))
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_MapToMinigame, oddOneOut, std::string("minigamesOddOneOut"))
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_MapToMinigame, jigsaw, std::string("minigamesJigsaw"))
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_MapToMinigame, swap, std::string("minigamesSwap"))
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_MapToMinigame, fit, std::string("minigamesFit"))
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_MapToMinigame, box, std::string("minigamesBox"))
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The upgrade screen the map opens before the fruit floor's day: its exit, to the day built
// behind its intro pad.
void BM_UpgradeScreenToDay(benchmark::State& state) {
    COUpgradeStage* screen = nullptr;
    measure(state, {[&screen] {
                        KZEntity* stage = root()->appendNewChild("upgradeStage");
                        screen = stage->getComponent<COUpgradeStage>();
                        if (!screen) {
                            return false;
                        }
                        screen->setNextStage("Rio_Fruit");
                        stepFrames(2);
                        return true;
                    },
                    [&screen] { return raiseClick(screen->priv()->exitButton); },
                    [] { return builtDay("Rio_Fruit") && !rootChild("upgradeStage"); }});
}
BENCHMARK(BM_UpgradeScreenToDay)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

// The summary of a passed second day, its pad shown: "Next", to the map.
void BM_SummaryNextToMap(benchmark::State& state) {
    COSummary* summary = nullptr;
    measure(state, {[&summary] {
                        KZEntity* screen = root()->appendNewChild("summaryScreenNoItem");
                        summary = screen->getComponent<COSummary>();
                        if (!summary) {
                            return false;
                        }
                        summary->setResults(500, "Rio_Fruit", 1, 0.5f, 400, 3);
                        stepFrames(3 * 60); // the pad fades in
                        return true;
                    },
                    [&summary] {
                        summary->onNext(nullptr);
                        return true;
                    },
                    [] { return rootChild("Rio_Map") && !rootChild("summaryScreenNoItem"); }});
}
BENCHMARK(BM_SummaryNextToMap)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

// A new player's intro cinematic, shown as the main menu opens it for a new game: its Skip, to
// the first day built behind its intro pad. Each run is a new player of her own.
void BM_CinematicSkipToDay(benchmark::State& state) {
    COCinematic* cinematic = nullptr;
    int players = 0;
    const std::string user = PLProfileSystem::instance()->getCurrentUser();
    measure(state, {[&cinematic, &players] {
                        PLProfileSystem* profiles = PLProfileSystem::instance();
                        const std::string name = "NewPlayer" + std::to_string(++players);
                        if (!profiles->addUser(name) || !profiles->switchUser(name)) {
                            return false;
                        }
                        // As the main menu makes a new player and her mode choice sets it.
                        MRK3Save::writeNewPlayer();
                        MRK3Save::setMode(true);
                        KZEntity* screen = root()->appendNewChild("");
                        CO2DNode* node = screen->addComponent<CO2DNode>();
                        node->setWidth(float(PLWindow::instance()->getGameWidth()));
                        node->setHeight(float(PLWindow::instance()->getGameHeight()));
                        cinematic = screen->addComponent<COCinematic>();
                        cinematic->play("cinematic1");
                        stepFrames(2);
                        return cinematic->sceneNumber() == 1;
                    },
                    [&cinematic] { return raiseClick(cinematic->skipButton()); },
                    [] { return builtDay("Rio_Fruit") != nullptr; }});
    PLProfileSystem::instance()->switchUser(user);
    for (int i = 1; i <= players; ++i) {
        PLProfileSystem::instance()->deleteUser("NewPlayer" + std::to_string(i));
    }
}
BENCHMARK(BM_CinematicSkipToDay)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    return runGameBenchmarks(argc, argv, &prepare);
}
