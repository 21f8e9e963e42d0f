// The platform's high-resolution clock: a monotonic counter and its frequency.
#pragma once

#include <cstdint>

namespace os {

// Ticks of a monotonic counter (never goes back, unaffected by changes of the wall clock).
int64_t clockTicks();

// Ticks per second of clockTicks().
int64_t clockFrequency();

// Suspends the calling thread for the given time (nothing when it is not positive).
void sleepFor(double seconds);

} // namespace os
