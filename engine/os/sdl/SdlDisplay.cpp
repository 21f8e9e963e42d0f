/*
 * Reads the first display's modes from SDL and settles which video drivers SDL may try, with the
 * matching error text when none opens. limitVideoToNamedDisplays acts on the environment, so it
 * has to run before SDL's video starts, while the mode queries need that video running. The choice
 * of drivers and the failure line share videoDriversOfDisplays, so the message names the same
 * displays that were tried. The scale is computed purely through the SdlDisplay interface, which
 * lets another implementation supply the modes.
 */
#include "os/sdl/SdlDisplay.h"

#include <SDL.h>

#include <cstdlib>
#include <sstream>

namespace os {

namespace {

DisplayMode fromSdl(const SDL_DisplayMode& sdl) {
    // The depth counts the format's meaningful bits, so a 32-bit pixel with an unused byte gives
    // 24.
    return {sdl.w, sdl.h, int32_t(SDL_BITSPERPIXEL(sdl.format))};
}

class RealSdlDisplay : public SdlDisplay {
public:
    std::string videoDriver() const override {
        const char* name = SDL_GetCurrentVideoDriver();
        // SDL returns null while no video driver is running, and a std::string must not be built
        // from null.
        return name ? name : "";
    }
    bool desktopMode(DisplayMode& mode) const override {
        SDL_DisplayMode sdl;
        if (SDL_GetDesktopDisplayMode(0, &sdl) != 0) {
            return false;
        }
        mode = fromSdl(sdl);
        return true;
    }
    bool displayMode(int32_t index, DisplayMode& mode) const override {
        SDL_DisplayMode sdl;
        // A failed count is negative, so every index that passes the first test is then past the
        // end and the query reports false.
        if (index < 0 || index >= SDL_GetNumDisplayModes(0) ||
            SDL_GetDisplayMode(0, index, &sdl) != 0) {
            return false;
        }
        mode = fromSdl(sdl);
        return true;
    }
};

// An empty variable counts as unset throughout, as both would leave SDL without a display to open.
bool named(const char* value) {
    return value != nullptr && value[0] != '\0';
}

// What one driver failed to open, in words naming where it looked.
std::string whatFailed(const std::string& driver, const char* display, const char* waylandDisplay) {
    if (driver == "x11") {
        return named(display) ? "the X display \"" + std::string(display) + "\" (DISPLAY)"
                              : "an X display (DISPLAY is not set)";
    }
    if (driver == "wayland") {
        return named(waylandDisplay)
                   ? "the Wayland display \"" + std::string(waylandDisplay) + "\" (WAYLAND_DISPLAY)"
                   : "a Wayland display (WAYLAND_DISPLAY is not set)";
    }
    return "the video driver \"" + driver + "\" (SDL_VIDEODRIVER)";
}

} // namespace

std::string videoDriversOfDisplays(const char* display, const char* waylandDisplay) {
    std::string drivers = named(display) ? "x11" : "";
    if (named(waylandDisplay)) {
        // With both displays named the result is "x11,wayland", the comma-separated form SDL's
        // driver hint takes.
        drivers += drivers.empty() ? "wayland" : ",wayland";
    }
    return drivers;
}

void limitVideoToNamedDisplays() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (named(driver)) {
        return;
    }
    // SDL takes an empty variable (a launcher passing on an unset one) over the hint below and
    // then tries every driver, ending on one nobody sees.
    if (driver) {
        unsetenv("SDL_VIDEODRIVER");
    }
    const std::string drivers =
        videoDriversOfDisplays(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
    // With no display named the hint is left alone, since an empty list would not restrict SDL.
    if (!drivers.empty()) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
}

std::string displayFailure(const char* videoDriver, const char* display,
                           const char* waylandDisplay) {
    const std::string drivers =
        named(videoDriver) ? videoDriver : videoDriversOfDisplays(display, waylandDisplay);
    std::string line;
    std::istringstream list(drivers);
    // Each driver adds one clause: "x11,wayland" gives "Cannot open the X display ... (DISPLAY),
    // nor the Wayland display ... (WAYLAND_DISPLAY)". Empty items, as in "x11,,wayland", are
    // skipped.
    for (std::string driver; std::getline(list, driver, ',');) {
        if (!driver.empty()) {
            line += (line.empty() ? "Cannot open " : ", nor ") +
                    whatFailed(driver, display, waylandDisplay);
        }
    }
    return line.empty() ? "Cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set"
                        : line;
}

std::unique_ptr<SdlDisplay> createSdlDisplay() {
    return std::make_unique<RealSdlDisplay>();
}

double displayContentScale(const SdlDisplay& display) {
    if (display.videoDriver() != "wayland") {
        return 1.0;
    }
    DisplayMode desktop, native;
    // The desktop mode is read first, and its width is tested before it becomes the divisor below.
    if (!display.desktopMode(desktop) || !display.displayMode(0, native) || desktop.width <= 0) {
        return 1.0;
    }
    // A native width of 3840 on a desktop 1920 units wide gives 2.0. A ratio below one is raised
    // to 1.0.
    const double scale = double(native.width) / desktop.width;
    return scale > 1.0 ? scale : 1.0;
}

} // namespace os
