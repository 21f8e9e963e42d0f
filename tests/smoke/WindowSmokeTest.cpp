// One real window on an X display (test.sh gives it Xvfb when there is none): the window
// opens, a picture is drawn through the frame's PLGraphics and read back by pixels.
#include "os/WindowBackend.h"
#include "os/sdl/SdlRendererProbe.h"
#include "platform/PLGraphics.h"
#include "platform/PLImage.h"
#include "platform/PLWindow.h"
#include "support/ImageFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(WindowSmoke, RealWindowShowsAPictureReadBackByPixels) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no X display (test.sh runs this through xvfb-run)";
    }
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // The software renderer keeps the check independent of the display's GL.
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);

    PLWindow* window = PLWindow::instance();
    ASSERT_TRUE(window->initSettings(PLWindowSettings()));
    ASSERT_TRUE(window->setWindowed(window->canGoWindowed()));
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(window->processMessages());
    }

    std::vector<uint8_t> rgba;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            rgba.insert(rgba.end(), {uint8_t(x < 4 ? 255 : 0), 0, uint8_t(x < 4 ? 0 : 255), 255});
        }
    }
    PLImage::Ptr picture = PLImage::createFromRGBA(rgba.data(), 8, 8);
    ASSERT_TRUE(picture);

    PLGraphics* graphics = window->beginRender();
    ASSERT_TRUE(graphics);
    PLDrawState state;
    state.transform.tx = 100;
    state.transform.ty = 50;
    state.scaling = 10;
    graphics->pushState(state);
    graphics->drawImage(*picture, 0, 0);
    graphics->popState();
    graphics->fillRect(0, 1, 0, 20, 20);

    std::vector<uint8_t> pixels;
    ASSERT_TRUE(window->getDevice()->readPixels(pixels));
    window->present();
    const int w = window->getDevice()->outputWidth(), h = window->getDevice()->outputHeight();
    EXPECT_TRUE(testimg::saveTestPicture("window-smoke.png", w, h, pixels));

    // Scaled to the output the window really has.
    auto at = [&](int gx, int gy) {
        const int x = gx * w / window->getGameWidth(), y = gy * h / window->getGameHeight();
        return std::vector<int>(pixels.begin() + (size_t(y) * w + x) * 4,
                                pixels.begin() + (size_t(y) * w + x) * 4 + 3);
    };
    EXPECT_EQ(at(110, 60), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(at(170, 120), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(at(10, 10), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(at(400, 400), (std::vector<int>{0, 0, 0}));
    PLWindow::destroy();
}

// The GL libraries this process has mapped, one line each.
std::string glLibrariesMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line, found;
    while (std::getline(maps, line)) {
        for (const char* name : {"libGL", "libGLX", "libEGL", "libLLVM", "_dri.so"}) {
            if (line.find(name) != std::string::npos && found.find(line) == std::string::npos) {
                found += line + "\n";
            }
        }
    }
    return found;
}

// Where the display's GL rasterises in software (Xvfb's does), the window draws with SDL's
// software renderer and this process never loads GL: a child process asked the driver.
TEST(WindowSmoke, ASoftwareGlIsAskedAboutOutsideTheGame) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no X display (test.sh runs this through xvfb-run)";
    }
    setenv("SDL_VIDEODRIVER", "x11", 1);
    unsetenv("SDL_RENDER_DRIVER");
    unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
    os::RendererProbe probe;
    probe.start();
    if (probe.verdict(30000) == os::RendererVerdict::Accelerated) {
        GTEST_SKIP() << "this display's GL is accelerated";
    }

    std::unique_ptr<os::WindowBackend> backend = os::createSdlWindowBackend();
    ASSERT_TRUE(backend->initGraphics("smoke"));
    backend->createWindow("smoke", 0, 0, 320, 200, false, {}, 0);
    ASSERT_TRUE(backend->hasWindow());
    os::GfxStatus status = os::GfxStatus::Failed;
    std::unique_ptr<os::GfxDevice> device = backend->createDevice({true, 320, 200}, status);
    ASSERT_TRUE(device);
    EXPECT_FALSE(device->presentWaitsForDisplay()); // SDL's software renderer
    device->clear();
    EXPECT_EQ(device->present(), os::GfxStatus::Ok);
    EXPECT_EQ(glLibrariesMapped(), "");
}

} // namespace
