// Screens where nothing happens, on the game's own clock and pacing: the main menu, the world map,
// a shop day paused behind its intro pad, and the main menu with its window hidden. For each, the
// share of a core the whole process uses (audio and worker threads included), frames a second,
// and resident memory now and at its peak. Targets: under 2% of a core on a visible screen,
// under 0.2% hidden, under 100 MB resident. On SDL's offscreen driver by default; with
// MERCANTO_BENCH_VIDEODRIVER=x11 under Xvfb in a real window, the renderer chosen as the game
// chooses it (SDL_RENDER_DRIVER is not forced there).
//
//   bench_idle [seconds measured per screen (default 5)]
#include "FrontEnd.h"

#include "base/MRK3Save.h"
#include "files/PLProfileSystem.h"
#include "platform/KZMusic.h"
#include "platform/KZSoundMgr.h"
#include "platform/PLWindow.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

using namespace frontend;

double seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void measure(const char* screen, double wallSeconds) {
    runFor(2.0); // the screen's opening animations over
    const double wallStart = seconds(CLOCK_MONOTONIC);
    const double cpuStart = seconds(CLOCK_PROCESS_CPUTIME_ID);
    long frames = 0;
    while (seconds(CLOCK_MONOTONIC) - wallStart < wallSeconds) {
        game().update();
        ++frames;
    }
    const double wall = seconds(CLOCK_MONOTONIC) - wallStart;
    const double cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    const ResidentMemory memory = residentMemory();
    std::printf("%-22s cpu %5.2f%% of a core  %5.1f frames/s  resident %6.1f MB  peak %6.1f MB\n",
                screen, 100.0 * cpu / wall, double(frames) / wall, memory.megabytes,
                memory.peakMegabytes);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    const double perScreen = argc > 1 ? std::atof(argv[1]) : 5.0;
    if (!(perScreen > 0.0)) {
        std::fprintf(stderr, "usage: %s [seconds per screen]\n", argv[0]);
        return 2;
    }
    printMachine();
    prepareHeadlessRun();
    useTheGamesOwnRendererInARealWindow();
    // Her first day is played in a process of its own: this one holds only what the measured
    // screens leave.
    if (!makeFirstDayPlayer("Bench")) {
        std::fprintf(stderr, "the first day could not be played\n");
        return 1;
    }
    if (startUpToMainMenu() < 0) {
        std::fprintf(stderr, "the main menu was not reached\n");
        return 1;
    }
    measure("main menu", perScreen);

    clearRoot();
    if (!switchToFirstDayPlayer("Bench")) {
        std::fprintf(stderr, "no player\n");
        return 1;
    }
    writeSecondDaySave();
    KZEntitySystem::instance()->getRoot()->appendNewChild("Rio_Map");
    measure("world map", perScreen);

    clearRoot();
    KZEntity* stage = KZEntitySystem::instance()->getRoot()->appendNewChild("Rio_Fruit");
    runFor(1.0);
    COPlayStage* play = stage->getComponent<COPlayStage>();
    if (!play || !play->priv()->introPad) {
        std::fprintf(stderr, "the day shows no intro pad\n");
        return 1;
    }
    measure("day behind intro pad", perScreen);

    clearRoot();
    KZEntitySystem::instance()->getRoot()->appendNewChild("mainMenu");
    // The game's window is the process's first. A window minimised on a desktop loses the
    // focus too, on which the game mutes itself; Xvfb has no window manager to tell it.
    if (SDL_Window* window = SDL_GetWindowFromID(1)) {
        SDL_HideWindow(window);
    }
    KZSoundMgr::instance()->onFocusChanged(false);
    runFor(0.5);
    if (PLWindow::instance()->isVisible()) {
        std::fprintf(stderr, "the window could not be hidden\n");
        return 1;
    }
    measure("main menu, hidden", perScreen);

    game().shutDown();
    return 0;
}
