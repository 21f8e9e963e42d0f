// The benchmarks' smoke run: with MERCANTO_BENCH_SMOKE set, each benchmark runs just long enough
// to show that it still measures what it names; its figures mean nothing then.
#pragma once

#include <cstdlib>

namespace benchsmoke {

inline bool enabled() {
    const char* smoke = std::getenv("MERCANTO_BENCH_SMOKE");
    return smoke && *smoke && *smoke != '0';
}

// A benchmark's minimum time in seconds, or a moment in a smoke run.
inline double minTime(double seconds) {
    return enabled() ? 0.001 : seconds;
}

// A benchmark's fixed iteration count, or one in a smoke run.
inline long iterations(long count) {
    return enabled() ? 1 : count;
}

} // namespace benchsmoke
