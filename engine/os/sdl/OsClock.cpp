#include "os/OsClock.h"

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

} // namespace os
