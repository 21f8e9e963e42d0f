#include "os/sdl/SdlDisplay.h"

#include "platform/PLInputSystem.h"
#include "platform/PLWindow.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// A display as SDL would describe it on some desktop.
class FakeDisplay : public os::SdlDisplay {
public:
    FakeDisplay(std::string driver, os::DisplayMode desktop, std::vector<os::DisplayMode> modes)
        : m_driver(std::move(driver)), m_desktop(desktop), m_modes(std::move(modes)) {}

    std::string videoDriver() const override { return m_driver; }
    bool desktopMode(os::DisplayMode& mode) const override {
        mode = m_desktop;
        return true;
    }
    bool displayMode(int32_t index, os::DisplayMode& mode) const override {
        if (index < 0 || size_t(index) >= m_modes.size()) {
            return false;
        }
        mode = m_modes[size_t(index)];
        return true;
    }

private:
    std::string m_driver;
    os::DisplayMode m_desktop;
    std::vector<os::DisplayMode> m_modes;
};

struct Case {
    const char* name;
    const char* driver;
    os::DisplayMode desktop;
    std::vector<os::DisplayMode> modes;
    int32_t dpi;
    bool canGoWindowed;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"Wayland at 150%", "wayland", {2560, 1440}, {{3840, 2160}, {2560, 1440}}, 144, false},
        {"Wayland at 200%", "wayland", {1920, 1080}, {{3840, 2160}, {1920, 1080}}, 192, false},
        {"Wayland unscaled", "wayland", {2560, 1440}, {{2560, 1440}, {1920, 1080}}, 96, true},
        {"Wayland without a mode list", "wayland", {2560, 1440}, {}, 96, true},
        // A desktop set below the monitor's largest mode is not scaled: X11 draws in pixels.
        {"X11 below the largest mode", "x11", {2560, 1440}, {{3840, 2160}, {2560, 1440}}, 96, true},
    };
    return all;
}

// The real back end's answer, on SDL's video started with the headless driver, before any
// window exists.
TEST(SdlDisplayTest, ScreenDpiIsNinetySixTimesTheDisplaysContentScale) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        auto backend =
            os::createSdlWindowBackend(std::make_unique<FakeDisplay>(c.driver, c.desktop, c.modes));
        ASSERT_TRUE(backend->initGraphics(""));
        ASSERT_FALSE(backend->hasWindow());
        int32_t dpi = 0;
        ASSERT_TRUE(backend->screenDpi(dpi));
        EXPECT_EQ(dpi, c.dpi);
    }
}

TEST(SdlDisplayTest, ScaledDesktopRefusesWindowedModeOnTheRealBackEnd) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        PLWindow::useBackend(os::createSdlWindowBackend(
            std::make_unique<FakeDisplay>(c.driver, c.desktop, c.modes)));
        LogCapture log;
        PLWindow* window = PLWindow::instance();
        window->initSettings(PLWindowSettings());
        EXPECT_EQ(window->canGoWindowed(), c.canGoWindowed);
        EXPECT_TRUE(window->isModeSwitchAllowed()) << "the game area fits either way";
        PLWindow::destroy();
        PLInputSystem::destroy();
    }
}

// Where SDL_VIDEODRIVER names no driver, SDL tries only those of the displays the environment
// names; the line for a display that could not be opened names where each driver looked.
TEST(SdlDisplayTest, DriversOfTheNamedDisplaysAndTheLineNamingWhatFailed) {
    const struct {
        const char* driver;
        const char* display;
        const char* wayland;
        const char* drivers;
        const char* line;
    } cases[] = {
        {nullptr, ":99999", nullptr, "x11", "Cannot open the X display \":99999\" (DISPLAY)"},
        {"", ":1", "", "x11", "Cannot open the X display \":1\" (DISPLAY)"},
        {nullptr, nullptr, "wayland-1", "wayland",
         "Cannot open the Wayland display \"wayland-1\" (WAYLAND_DISPLAY)"},
        {nullptr, ":0", "wayland-0", "x11,wayland",
         "Cannot open the X display \":0\" (DISPLAY), nor the Wayland display \"wayland-0\" "
         "(WAYLAND_DISPLAY)"},
        {"x11", nullptr, "wayland-0", "wayland", "Cannot open an X display (DISPLAY is not set)"},
        {"wayland", ":0", nullptr, "x11",
         "Cannot open a Wayland display (WAYLAND_DISPLAY is not set)"},
        {"kmsdrm,x11", ":2", nullptr, "x11",
         "Cannot open the video driver \"kmsdrm\" (SDL_VIDEODRIVER), nor the X display \":2\" "
         "(DISPLAY)"},
        {nullptr, nullptr, nullptr, "",
         "Cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(os::videoDriversOfDisplays(c.display, c.wayland), c.drivers);
        EXPECT_EQ(os::displayFailure(c.driver, c.display, c.wayland), c.line);
    }
}

} // namespace

// The class the desktop knows the windows by is the application's, on X11 and on Wayland; SDL
// reads it as its video starts and would otherwise take the executable's name.
TEST(SdlDisplayTest, WindowsCarryTheApplicationsClass) {
    unsetenv("SDL_VIDEO_X11_WMCLASS");
    unsetenv("SDL_VIDEO_WAYLAND_WMCLASS");
    auto backend = os::createSdlWindowBackend(
        std::make_unique<FakeDisplay>("x11", os::DisplayMode{1920, 1080, 32},
                                      std::vector<os::DisplayMode>{}));
    ASSERT_TRUE(backend->initGraphics("Mercanto Promenadia"));
    for (const char* variable : {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"}) {
        const char* value = std::getenv(variable);
        ASSERT_NE(value, nullptr) << variable;
        EXPECT_STREQ(value, "Mercanto Promenadia") << variable;
    }
}
