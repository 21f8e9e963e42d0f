#include "os/OsProcess.h"

#include <SDL.h>
#include <malloc.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace os {

namespace {

std::atomic<bool> g_terminationRequested{false};

void onTerminationSignal(int) {
    g_terminationRequested.store(true);
}

} // namespace

void allocateFromOnePool() {
#if defined(__GLIBC__)
    // glibc otherwise gives threads arenas of their own, whose freed pictures stay resident
    // until the same arena allocates again.
    mallopt(M_ARENA_MAX, 1);
#endif
}

void catchTerminationRequests() {
    static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
    // Installed before SDL starts: SDL then leaves these signals to us, so a request that
    // arrives while the program is still starting up is kept, not fatal.
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool takeTerminationRequest() {
    return g_terminationRequested.exchange(false);
}

bool displayAvailable() {
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') {
            return true;
        }
    }
    return false;
}

void writeDebugOutput(const std::string& text) {
    // One write per line, so lines from two threads do not interleave.
    std::string line = text;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

namespace {

// SDL can show a box only with a real video driver; the headless ones would fall back to
// a direct X11 connection and block a test run on a desktop.
bool haveDisplay() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "dummy") != 0 &&
           std::strcmp(driver, "offscreen") != 0;
}

} // namespace

void showWarningBox(const std::string& text, const std::string& caption) {
    if (haveDisplay() && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, caption.c_str(),
                                                  text.c_str(), nullptr) == 0) {
        return;
    }
    writeDebugOutput(caption + ": " + text);
}

} // namespace os
