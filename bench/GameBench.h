// The main of the benchmark programs that start the game themselves (kept apart from
// FrontEnd.h, whose soak program links no benchmark library).
#pragma once

#include "FrontEnd.h"

#include <benchmark/benchmark.h>

namespace frontend {

// The main of a program that starts the game itself: headless, prepared, measured, shut down.
inline int runGameBenchmarks(int argc, char** argv, void (*prepare)()) {
    prepareHeadlessRun();
    prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    game().shutDown();
    benchmark::Shutdown();
    removeBenchDataFolder();
    return 0;
}

} // namespace frontend
