#include "os/OsClock.h"

#include <cerrno>
#include <cmath>
#include <time.h>

namespace os {

int64_t clockTicks() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t clockFrequency() {
    return 1000000000;
}

void sleepFor(double seconds) {
    if (!(seconds > 0)) {
        return;
    }
    timespec wait{};
    wait.tv_sec = static_cast<time_t>(seconds);
    wait.tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
    // A signal (a request to end) cuts the sleep short; the rest is slept out.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

} // namespace os
