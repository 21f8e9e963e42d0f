#include "os/sdl/SdlDisplay.h"

#include <SDL.h>

namespace os {

namespace {

DisplayMode fromSdl(const SDL_DisplayMode& sdl) {
    return {sdl.w, sdl.h, int32_t(SDL_BITSPERPIXEL(sdl.format))};
}

class RealSdlDisplay : public SdlDisplay {
public:
    std::string videoDriver() const override {
        const char* name = SDL_GetCurrentVideoDriver();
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
        if (index < 0 || index >= SDL_GetNumDisplayModes(0) ||
            SDL_GetDisplayMode(0, index, &sdl) != 0) {
            return false;
        }
        mode = fromSdl(sdl);
        return true;
    }
};

} // namespace

std::unique_ptr<SdlDisplay> createSdlDisplay() {
    return std::make_unique<RealSdlDisplay>();
}

double displayContentScale(const SdlDisplay& display) {
    if (display.videoDriver() != "wayland") {
        return 1.0;
    }
    DisplayMode desktop, native;
    if (!display.desktopMode(desktop) || !display.displayMode(0, native) || desktop.width <= 0) {
        return 1.0;
    }
    const double scale = double(native.width) / desktop.width;
    return scale > 1.0 ? scale : 1.0;
}

} // namespace os
