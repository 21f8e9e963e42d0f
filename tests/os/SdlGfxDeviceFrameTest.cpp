// The window's device on SDL's software renderer: the frame drawn at its own size, stretched
// once to a larger window, and only the rectangles that changed copied to the window.
#include "os/WindowBackend.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

class SdlGfxDeviceFrameTest : public ::testing::Test {
protected:
    void open(int windowWidth, int windowHeight, int frameWidth, int frameHeight) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        backend = os::createSdlWindowBackend();
        ASSERT_TRUE(backend->initGraphics(""));
        backend->createWindow("frame", 0, 0, windowWidth, windowHeight, false, {}, 0);
        ASSERT_TRUE(backend->hasWindow());
        backend->show(false);
        os::PresentParams params;
        params.width = windowWidth;
        params.height = windowHeight;
        params.frameWidth = frameWidth;
        params.frameHeight = frameHeight;
        os::GfxStatus status = os::GfxStatus::Failed;
        device = backend->createDevice(params, status);
        ASSERT_TRUE(device);
        for (Uint32 id = 1; id < 256 && !window; ++id) {
            SDL_Window* w = SDL_GetWindowFromID(id);
            if (w && std::strcmp(SDL_GetWindowTitle(w), "frame") == 0) {
                window = w;
            }
        }
        ASSERT_TRUE(window);
    }
    void TearDown() override {
        device.reset();
        backend.reset();
    }

    void fill(int left, int top, int right, int bottom, uint8_t r, uint8_t g, uint8_t b) {
        os::Vertex quad[4];
        for (int i = 0; i < 4; ++i) {
            quad[i].x = float(i % 2 ? right : left);
            quad[i].y = float(i / 2 ? bottom : top);
            quad[i].r = r;
            quad[i].g = g;
            quad[i].b = b;
        }
        device->setClip({0, 0, device->outputWidth(), device->outputHeight()});
        device->drawQuad(quad, nullptr, os::Blend::Alpha);
    }

    // What the window shows at a point.
    Rgb shown(int x, int y) {
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        Uint32 pixel = 0;
        std::memcpy(&pixel, static_cast<uint8_t*>(surface->pixels) + y * surface->pitch + x * 4, 4);
        Uint8 r, g, b;
        SDL_GetRGB(pixel, surface->format, &r, &g, &b);
        return {r, g, b};
    }
    // Marks a point of the window behind the device's back.
    void mark(int x, int y) {
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        const Uint32 magenta = SDL_MapRGB(surface->format, 255, 0, 255);
        std::memcpy(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch + x * 4, &magenta,
                    4);
    }

    std::unique_ptr<os::WindowBackend> backend;
    std::unique_ptr<os::GfxDevice> device;
    SDL_Window* window = nullptr;
};

TEST_F(SdlGfxDeviceFrameTest, TheFrameIsDrawnAtItsSizeAndStretchedToTheWindow) {
    open(200, 150, 100, 75);
    EXPECT_EQ(device->outputWidth(), 100);
    EXPECT_EQ(device->outputHeight(), 75);
    device->clear();
    fill(0, 0, 50, 75, 255, 0, 0);
    fill(50, 0, 100, 75, 0, 0, 255);
    EXPECT_EQ(device->present(), os::GfxStatus::Ok);
    EXPECT_EQ(shown(20, 70), (Rgb{255, 0, 0}));
    EXPECT_EQ(shown(180, 140), (Rgb{0, 0, 255}));

    std::vector<uint8_t> rgba;
    ASSERT_TRUE(device->readPixels(rgba));
    ASSERT_EQ(rgba.size(), 100u * 75 * 4);
    EXPECT_EQ(rgba[(10 * 100 + 10) * 4], 255);
}

TEST_F(SdlGfxDeviceFrameTest, OnlyWhatChangedReachesTheWindow) {
    open(200, 150, 200, 150);
    auto frame = [&](int greenLeft) {
        device->clear();
        fill(0, 0, 200, 150, 40, 40, 40);
        fill(greenLeft, 10, greenLeft + 20, 30, 0, 255, 0);
        EXPECT_EQ(device->present(), os::GfxStatus::Ok);
    };
    frame(10);
    EXPECT_EQ(shown(15, 15), (Rgb{0, 255, 0}));
    EXPECT_EQ(shown(150, 100), (Rgb{40, 40, 40}));

    // Unchanged: nothing is sent to the window, not even over the marks.
    mark(150, 100);
    mark(12, 12);
    frame(10);
    EXPECT_EQ(shown(150, 100), (Rgb{255, 0, 255}));
    EXPECT_EQ(shown(12, 12), (Rgb{255, 0, 255}));

    // The green square moves: its old and new place are sent, the far mark stays.
    frame(14);
    EXPECT_EQ(shown(12, 12), (Rgb{40, 40, 40}));
    EXPECT_EQ(shown(30, 15), (Rgb{0, 255, 0}));
    EXPECT_EQ(shown(150, 100), (Rgb{255, 0, 255}));

    // A window uncovered shows the whole frame again.
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    exposed.window.windowID = SDL_GetWindowID(window);
    SDL_PushEvent(&exposed);
    os::WindowMessage message;
    while (backend->pollMessage(message)) {
    }
    frame(14);
    EXPECT_EQ(shown(150, 100), (Rgb{40, 40, 40}));
}

} // namespace
