// Runs the main menu for a number of minutes of frames (1/60 s of game time each, as fast as
// the frames go) and prints resident memory after the warm-up and at the end, with the heap
// alongside, so that growth shows. Targets: growth under 1 MB, resident under 100 MB.
//
//   bench_soak [minutes (default 10)] [warm-up seconds (default 30)]
#include "FrontEnd.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace frontend;

double g_gameSeconds = 0.0;

void report(const char* when, double gameSeconds) {
    std::printf("%-8s game %6.0f s  resident %7.1f MB  heap %7.1f MB\n", when, gameSeconds,
                residentMegabytes(), liveHeapMegabytes());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    const double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
    const double warmUpSeconds = argc > 2 ? std::atof(argv[2]) : 30.0;
    if (!(minutes > 0.0) || !(warmUpSeconds >= 0.0)) {
        std::fprintf(stderr, "usage: %s [minutes] [warm-up seconds]\n", argv[0]);
        return 2;
    }
    prepareHeadlessRun();
    // Game time moves 1/60 s a frame whatever the frames cost.
    game().setClock([] { return g_gameSeconds; });
    const int menuFrames = startUpToMainMenu([] { g_gameSeconds += 1.0 / 60.0; });
    if (menuFrames < 0) {
        std::fprintf(stderr, "the main menu was not reached\n");
        return 1;
    }
    std::printf("main menu after %d frames\n", menuFrames);

    const long warmUpFrames = std::lround(warmUpSeconds * 60.0);
    const long frames = std::lround(minutes * 60.0 * 60.0);
    const auto begin = std::chrono::steady_clock::now();
    double warmResident = 0.0, warmHeap = 0.0;
    for (long frame = 0; frame < warmUpFrames + frames; ++frame) {
        if (frame == warmUpFrames) {
            report("warm", g_gameSeconds);
            warmResident = residentMegabytes();
            warmHeap = liveHeapMegabytes();
        } else if (frame > warmUpFrames && (frame - warmUpFrames) % (60 * 60) == 0) {
            report("", g_gameSeconds);
        }
        // The pointer wanders over the menu in a slow circle.
        const double angle = double(frame) / 240.0;
        pushMouse(INEVENT::ACTION_MOVE, int(640 + 400 * std::cos(angle)),
                  int(384 + 300 * std::sin(angle)));
        g_gameSeconds += 1.0 / 60.0;
        if (!game().update()) {
            std::fprintf(stderr, "the game ended by itself\n");
            return 1;
        }
    }
    report("end", g_gameSeconds);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const ResidentMemory memory = residentMemory();
    const double growth = memory.megabytes - warmResident;
    std::printf("%ld frames in %.1f s; resident growth %+.2f MB (target under 1 MB), heap "
                "growth %+.2f MB; resident %.1f MB (target under 100 MB), peak %.1f MB\n",
                frames, wall, growth, liveHeapMegabytes() - warmHeap, memory.megabytes,
                memory.peakMegabytes);
    game().shutDown();
    return 0;
}
