#include "os/OsProcess.h"

#include <SDL.h>
#include <pthread.h>
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace os {

void pinThreadToFirstProcessor() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (pthread_getaffinity_np(pthread_self(), sizeof(allowed), &allowed) != 0) {
        return;
    }
    // CPU 0 may lie outside the set we were started with (taskset, cgroups).
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            cpu_set_t first;
            CPU_ZERO(&first);
            CPU_SET(cpu, &first);
            pthread_setaffinity_np(pthread_self(), sizeof(first), &first);
            return;
        }
    }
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
