// What SDL's video subsystem says about the first display, behind a seam so that a test can
// report a scaled desktop without having one.
#pragma once

#include "os/WindowBackend.h"

#include <memory>
#include <string>

namespace os {

class SdlDisplay {
public:
    virtual ~SdlDisplay() = default;
    virtual std::string videoDriver() const = 0;
    virtual bool desktopMode(DisplayMode& mode) const = 0;
    // The display's modes, largest first; false past the end.
    virtual bool displayMode(int32_t index, DisplayMode& mode) const = 0;
};

// Asks SDL; its video subsystem must have started.
std::unique_ptr<SdlDisplay> createSdlDisplay();

// How many drawable pixels a window gets per unit of its size on this display, with no window
// needed. Only Wayland scales: SDL reports its desktop in logical units there and lists the
// output's own resolution as the first mode. Every other driver draws in display pixels.
double displayContentScale(const SdlDisplay& display);

// The video drivers SDL is to try where SDL_VIDEODRIVER names none: those of the displays the
// environment names, X11 for DISPLAY, then Wayland for WAYLAND_DISPLAY, as SDL orders them.
// Left to itself SDL would fall back to a headless driver, and a game nobody sees would run on.
// Empty when neither is named.
std::string videoDriversOfDisplays(const char* display, const char* waylandDisplay);

// Makes SDL's video try only videoDriversOfDisplays() of this process's environment, unless
// SDL_VIDEODRIVER names a driver; an empty SDL_VIDEODRIVER is removed, as if it were unset.
// Before SDL's video starts.
void limitVideoToNamedDisplays();

// One line saying which display the video drivers (SDL_VIDEODRIVER's list, or those of the
// displays where it names none) could not open.
std::string displayFailure(const char* videoDriver, const char* display,
                           const char* waylandDisplay);

// The window back end over the given display queries.
std::unique_ptr<WindowBackend> createSdlWindowBackend(std::unique_ptr<SdlDisplay> display);

} // namespace os
