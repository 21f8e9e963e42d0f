// The process's age as the start-up's log line gives it, read from the system's own record of
// the start; the process's name, which may hold parentheses and spaces, must not shift it.
#include "os/OsProcess.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <sys/prctl.h>
#include <time.h>

namespace {

double bootClock() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Between two readings the age grows by no more than the clock between them: the start it is
// counted from stays the same, whatever the process is called.
TEST(ProcessAgeTest, GrowsWithTheClockWhateverTheProcessIsCalled) {
    std::array<char, 16> original{};
    ASSERT_EQ(prctl(PR_GET_NAME, original.data()), 0);
    for (const char* name : {"plain", "a) b (c", "x ) 1 2 3 4", ")))"}) {
        const double clockBefore = bootClock();
        const double before = os::secondsSinceProcessStart();
        ASSERT_EQ(prctl(PR_SET_NAME, name), 0);
        const double after = os::secondsSinceProcessStart();
        const double clockAfter = bootClock();
        EXPECT_GE(before, 0.0) << name;
        EXPECT_LE(before, clockBefore) << name;
        EXPECT_GE(after, before) << name;
        // The start is read to a clock tick both times: the same tick, so nothing is lost.
        EXPECT_LE(after - before, clockAfter - clockBefore) << name;
    }
    prctl(PR_SET_NAME, original.data());
}

} // namespace
