#include "os/OsProcess.h"

#include "os/sdl/SdlLargeBlocks.h"

#include <SDL.h>
#include <malloc.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace os {

namespace {

std::atomic<bool> g_terminationRequested{false};
bool g_programEnding = false;

void onTerminationSignal(int) {
    g_terminationRequested.store(true);
}

} // namespace

void tuneAllocator() {
#if defined(__GLIBC__)
    // glibc otherwise gives threads arenas of their own, whose freed pictures stay resident
    // until the same arena allocates again.
    mallopt(M_ARENA_MAX, 1);
    // Screen-sized pictures come and go with every screen. Taken from the heap, and with up to
    // 16 MB of its free top kept, the next screen reuses their pages; mapped afresh, faulting the
    // pages in cost more than building the screen. SDL's textures have blocks of their own.
    mallopt(M_MMAP_THRESHOLD, 8 << 20);
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
#endif
    mapLargeSdlBlocks();
}

void returnFreeHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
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

void releaseTerminationRequests() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void noteProgramEnding() {
    g_programEnding = true;
}

bool programEnding() {
    return g_programEnding;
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

double secondsSinceProcessStart() {
    FILE* file = std::fopen("/proc/self/stat", "r");
    if (!file) {
        return -1.0;
    }
    char line[1024];
    const bool read = std::fgets(line, sizeof(line), file) != nullptr;
    std::fclose(file);
    // The name in parentheses may hold spaces and parentheses itself: fields are counted from
    // the last ')'. The start time is the 22nd field, in clock ticks since boot.
    const char* field = read ? std::strrchr(line, ')') : nullptr;
    if (!field) {
        return -1.0;
    }
    for (int n = 2; n < 22 && field; ++n) {
        field = std::strchr(field + 1, ' ');
    }
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    timespec now{};
    if (!field || ticksPerSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) {
        return -1.0;
    }
    const double started = double(std::strtoull(field + 1, nullptr, 10)) / double(ticksPerSecond);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9 - started;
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
