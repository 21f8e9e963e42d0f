// A hidden window on a real X display (test.sh gives it Xvfb when there is none): the wait
// between frames ends as soon as the window system has events for it, so that a window shown
// again is drawn at once. Built on its own: the X headers define names like None.
#include "os/WindowBackend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

// Last: the X headers it brings define None, which gtest's own names use.
#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11) && defined(MERCANTO_HAVE_X11)
#include <X11/Xlib.h>
#endif

namespace {

double secondsSince(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

SDL_Window* windowTitled(const char* title) {
    for (Uint32 id = 1; id < 256; ++id) {
        SDL_Window* window = SDL_GetWindowFromID(id);
        if (window && std::strcmp(SDL_GetWindowTitle(window), title) == 0) {
            return window;
        }
    }
    return nullptr;
}

void drain(os::WindowBackend& backend) {
    os::WindowMessage message;
    while (backend.pollMessage(message)) {
    }
}

// Drains the messages until a short wait runs its whole time; false when none ever did.
bool settle(os::WindowBackend& backend) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        drain(backend);
        const auto start = std::chrono::steady_clock::now();
        backend.waitForMessages(0.05);
        if (secondsSince(start) >= 0.05) {
            return true;
        }
    }
    return false;
}

TEST(WindowWake, AHiddenWindowsWaitEndsWhenItIsShownAgain) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no X display (test.sh runs this through xvfb-run)";
    }
#if !defined(SDL_VIDEO_DRIVER_X11) || !defined(MERCANTO_HAVE_X11)
    GTEST_SKIP() << "built without X11";
#else
    setenv("SDL_VIDEODRIVER", "x11", 1);
    std::unique_ptr<os::WindowBackend> backend = os::createSdlWindowBackend();
    ASSERT_TRUE(backend->initGraphics("wake"));
    backend->createWindow("wake test", 0, 0, 320, 200, false, {}, 0);
    ASSERT_TRUE(backend->hasWindow());
    backend->show(false);
    SDL_Window* window = windowTitled("wake test");
    ASSERT_NE(window, nullptr);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    const ::Window xid = info.info.x11.window;

    SDL_HideWindow(window);
    ASSERT_TRUE(settle(*backend)) << "a hidden window with nothing happening waits its time";
    ASSERT_FALSE(backend->isVisible());

    // Another client maps the window, as a taskbar restoring it would: only the display
    // connection hears of it.
    std::thread restore([xid] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Display* other = XOpenDisplay(nullptr);
        ASSERT_NE(other, nullptr);
        XMapWindow(other, xid);
        XSync(other, False);
        XCloseDisplay(other);
    });
    auto start = std::chrono::steady_clock::now();
    backend->waitForMessages(60.0);
    EXPECT_LT(secondsSince(start), 30.0) << "the window's events ended the minute's wait";
    restore.join();
    for (int attempt = 0; attempt < 50 && !backend->isVisible(); ++attempt) {
        drain(*backend);
        backend->waitForMessages(0.1);
    }
    EXPECT_TRUE(backend->isVisible()) << "the pump still takes the window's events";

    // Shown again by the game itself: SDL queues the news, and the wait does not start.
    SDL_HideWindow(window);
    ASSERT_TRUE(settle(*backend));
    SDL_ShowWindow(window);
    start = std::chrono::steady_clock::now();
    backend->waitForMessages(60.0);
    EXPECT_LT(secondsSince(start), 30.0) << "a queued event ended the minute's wait";
    drain(*backend);
    EXPECT_TRUE(backend->isVisible());
#endif
}

} // namespace
