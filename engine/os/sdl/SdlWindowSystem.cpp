// Built on its own: the window system's headers define names (None, Status, Bool) that would
// leak into the files batched with it.
#include "os/sdl/SdlWindowSystem.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11) && defined(MERCANTO_HAVE_X11)
#include <X11/Xlib.h>
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND) && defined(MERCANTO_HAVE_WAYLAND)
#include <wayland-client.h>
#endif

#include <unistd.h>

#include <cstring>

namespace os {

namespace {

void (*g_onLostDisplay)() = nullptr;

#if defined(SDL_VIDEO_DRIVER_X11) && defined(MERCANTO_HAVE_X11)
// Xlib calls exit when this returns, so it never does. Nothing here may touch the display again:
// on a dead connection a call either comes back here or waits for a reply that never comes.
int onDisplayConnectionLost(Display*) {
    static bool entered = false;
    if (!entered) {
        entered = true;
        if (g_onLostDisplay) {
            g_onLostDisplay();
        }
    }
    _exit(0);
}
#endif

} // namespace

void endProcessOnLostDisplay(void (*onLost)()) {
    g_onLostDisplay = onLost;
#if defined(SDL_VIDEO_DRIVER_X11) && defined(MERCANTO_HAVE_X11)
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) {
        XSetIOErrorHandler(onDisplayConnectionLost);
    }
#endif
}

int windowSystemDescriptor(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info)) {
        return -1;
    }
    switch (info.subsystem) {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(MERCANTO_HAVE_X11)
    case SDL_SYSWM_X11:
        return info.info.x11.display ? XConnectionNumber(info.info.x11.display) : -1;
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND) && defined(MERCANTO_HAVE_WAYLAND)
    case SDL_SYSWM_WAYLAND:
        return info.info.wl.display ? wl_display_get_fd(info.info.wl.display) : -1;
#endif
    default:
        return -1;
    }
}

} // namespace os
