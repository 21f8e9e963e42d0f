// The window's wait between frames on a video driver without a display connection to watch:
// the instance socket's wait, which runs its time unless a later start knocks.
#include "os/OsSingleInstance.h"
#include "os/WindowBackend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// Reads the steady clock, so a change to the system time during a wait cannot distort the measured
// length.
double secondsSince(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

TEST(SdlWindowWait, WithoutADisplayConnectionOnlyAKnockEndsTheWait) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::unique_ptr<os::WindowBackend> backend = os::createSdlWindowBackend();
    ASSERT_TRUE(backend->initGraphics(""));
    backend->createWindow("wait", 0, 0, 320, 200, false, {}, 0);
    ASSERT_TRUE(backend->hasWindow());
    os::WindowMessage message;
    // Empties the queue first, so that the timed waits below start with no message left over from
    // making the window.
    while (backend->pollMessage(message)) {
    }

    auto start = std::chrono::steady_clock::now();
    backend->waitForMessages(0.05);
    EXPECT_GE(secondsSince(start), 0.05) << "nothing to wake it: the whole wait";

    os::SingleInstance& instance = os::processInstance();
    ASSERT_EQ(instance.claim("Wait Shop", ""), os::SingleInstance::Claim::First);
    start = std::chrono::steady_clock::now();
    backend->waitForMessages(0.05);
    EXPECT_GE(secondsSince(start), 0.05) << "no knock: the whole wait";

    // The knock is a second claim on the same name from another thread, delayed 50 ms so that the
    // main thread is normally already waiting.
    std::thread knock([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        os::SingleInstance later;
        EXPECT_EQ(later.claim("Wait Shop", ""), os::SingleInstance::Claim::OtherRunning);
    });
    start = std::chrono::steady_clock::now();
    backend->waitForMessages(60.0);
    // Half the requested minute: a wait that missed the knock would take 60 s and fail, while a
    // slow machine still has ample room.
    EXPECT_LT(secondsSince(start), 30.0) << "the knock ended the minute's wait";
    // Joined before the release, so the later claim has finished while the name is still held.
    knock.join();
    EXPECT_EQ(instance.pollActivate(), 1);
    instance.release();
}

} // namespace
