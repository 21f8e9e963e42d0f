// The main of the benchmark programs that start the game themselves (kept apart from
// FrontEnd.h, whose soak program links no benchmark library).
#pragma once

#include "FrontEnd.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace frontend {

// The game's clock for programs that step it themselves, a frame at a time.
inline double& gameSeconds() {
    static double seconds = 0.0;
    return seconds;
}

// Frames of 1/60 s on the game's clock, as fast as they run.
inline void stepFrames(int count) {
    for (int i = 0; i < count; ++i) {
        gameSeconds() += 1.0 / 60.0;
        game().update();
    }
}

// The game started on the program's clock, never sleeping, with a player on her second day (see
// writeSecondDaySave). False when start-up or the profile failed.
inline bool startOnSecondDay() {
    game().setClock([] { return gameSeconds(); });
    game().setSleep([](double) {});
    if (!startWithProfile("Bench")) {
        return false;
    }
    writeSecondDaySave();
    return true;
}

// A clock's reading in seconds (CLOCK_MONOTONIC for wall time, CLOCK_PROCESS_CPUTIME_ID for the
// process's CPU time).
inline double clockSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The main of a program that starts the game itself: headless, prepared, measured, shut down.
inline int runGameBenchmarks(int argc, char** argv, void (*prepare)()) {
    prepareHeadlessRun();
    prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    game().shutDown();
    benchmark::Shutdown();
    return 0;
}

} // namespace frontend
