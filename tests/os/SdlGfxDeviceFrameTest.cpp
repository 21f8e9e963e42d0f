// The window's device on SDL's software renderer: the frame drawn at its own size, stretched
// once to a larger window, and only the rectangles that changed copied to the window.
#include "os/WindowBackend.h"
#include "support/SdlAllocations.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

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
    EXPECT_EQ(device->lastPresentMove(), -1) << "the first frame";

    // Unchanged: nothing is sent to the window, not even over the marks.
    mark(150, 100);
    mark(12, 12);
    frame(10);
    EXPECT_EQ(shown(150, 100), (Rgb{255, 0, 255}));
    EXPECT_EQ(shown(12, 12), (Rgb{255, 0, 255}));
    EXPECT_FALSE(device->lastPresentChangedPixels());
    EXPECT_EQ(device->lastPresentMove(), 0);

    // The green square moves: its old and new place are sent, the far mark stays.
    frame(14);
    EXPECT_EQ(shown(12, 12), (Rgb{40, 40, 40}));
    EXPECT_EQ(shown(30, 15), (Rgb{0, 255, 0}));
    EXPECT_EQ(shown(150, 100), (Rgb{255, 0, 255}));
    EXPECT_EQ(device->lastPresentMove(), 4) << "only the square moved";
    frame(14);
    EXPECT_EQ(device->lastPresentMove(), 0);

    // A window uncovered shows the whole frame again.
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    exposed.window.windowID = SDL_GetWindowID(window);
    SDL_PushEvent(&exposed);
    os::WindowMessage message;
    while (backend->pollMessage(message)) {
    }
    frame(15);
    EXPECT_EQ(shown(150, 100), (Rgb{40, 40, 40}));
    EXPECT_EQ(device->lastPresentMove(), -1) << "the whole window drawn again";
}

// A window of the frame's size is drawn on directly, with no picture of the frame beside the
// window's own surface; resized, it gets one: the frame keeps its size and is stretched.
TEST_F(SdlGfxDeviceFrameTest, AWindowOfTheFramesSizeIsDrawnOnUntilItsSizeDiffers) {
    {
        SdlLargeAllocations frameSized(size_t(200) * 150 * 4);
        open(200, 150, 200, 150);
        EXPECT_EQ(frameSized.count(), 1); // the window's surface
    }
    auto frame = [&] {
        device->clear();
        EXPECT_EQ(device->outputWidth(), 200);
        EXPECT_EQ(device->outputHeight(), 150);
        fill(0, 0, 100, 150, 255, 0, 0);
        fill(100, 0, 200, 150, 0, 0, 255);
        EXPECT_EQ(device->present(), os::GfxStatus::Ok);
    };
    frame();
    EXPECT_EQ(shown(20, 140), (Rgb{255, 0, 0}));
    EXPECT_EQ(shown(190, 10), (Rgb{0, 0, 255}));

    SDL_SetWindowSize(window, 400, 300);
    os::WindowMessage message;
    while (backend->pollMessage(message)) {
    }
    frame();
    const SDL_Surface* surface = SDL_GetWindowSurface(window);
    ASSERT_EQ(surface->w, 400);
    EXPECT_EQ(shown(40, 280), (Rgb{255, 0, 0}));
    EXPECT_EQ(shown(390, 20), (Rgb{0, 0, 255}));
    // Unchanged, the frame sends nothing; a change reaches the window stretched.
    mark(380, 290);
    frame();
    EXPECT_EQ(shown(380, 290), (Rgb{255, 0, 255}));
    device->clear();
    fill(0, 0, 200, 150, 0, 255, 0);
    EXPECT_EQ(device->present(), os::GfxStatus::Ok);
    EXPECT_EQ(shown(380, 290), (Rgb{0, 255, 0}));
    EXPECT_EQ(shown(10, 10), (Rgb{0, 255, 0}));
}

// A picture of random pixels, some of them see-through.
struct NoisePicture {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    std::shared_ptr<os::DeviceTexture> cache;
    NoisePicture(int w, int h, bool seeThrough, std::mt19937& random) : width(w), height(h) {
        rgba.resize(size_t(w) * h * 4);
        for (size_t i = 0; i < rgba.size(); ++i) {
            rgba[i] = uint8_t(random());
            if (i % 4 == 3 && !seeThrough) {
                rgba[i] = 255;
            }
        }
    }
    os::TextureSource source() { return {rgba.data(), width, height, &cache}; }
};

// An opaque picture drawn texel for pixel on a frame stretched to the window is converted
// straight into the frame, as on a window's own surface: no copy of it in the frame's format
// is made, and none is kept beside the picture's pixels.
TEST_F(SdlGfxDeviceFrameTest, AnOpaquePictureDrawnTexelForPixelOnAStretchedFrameMakesNoCopy) {
    open(400, 300, 200, 150);
    std::mt19937 random(7);
    NoisePicture picture(200, 150, false, random);
    const os::TextureSource source = picture.source();
    {
        SdlLargeAllocations pictureSized(picture.rgba.size());
        for (int step = 0; step < 2; ++step) {
            device->clear();
            device->setClip({0, 0, 200, 150});
            os::Vertex q[4];
            for (int i = 0; i < 4; ++i) {
                q[i].x = float(i % 2 ? 200 - step : -step);
                q[i].y = float(i / 2 ? 150 : 0);
                q[i].u = float(i % 2);
                q[i].v = float(i / 2);
            }
            device->drawQuad(q, &source, os::Blend::Alpha);
            ASSERT_EQ(device->present(), os::GfxStatus::Ok);
        }
        EXPECT_EQ(pictureSized.count(), 0);
    }
    // The frame holds the picture one pixel to the left.
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(device->readPixels(rgba));
    for (int y : {0, 75, 149}) {
        for (int x : {0, 100, 198}) {
            const uint8_t* got = &rgba[(size_t(y) * 200 + x) * 4];
            const uint8_t* want = &picture.rgba[(size_t(y) * 200 + x + 1) * 4];
            EXPECT_EQ((Rgb{got[0], got[1], got[2]}), (Rgb{want[0], want[1], want[2]}))
                << x << "," << y;
        }
    }
}

// A picture drawn while the window had the frame's size is drawn the same once the window is
// resized and the frame has a picture of its own.
TEST_F(SdlGfxDeviceFrameTest, APictureDrawnBeforeAResizeDrawsTheSameAfterIt) {
    open(200, 150, 200, 150);
    std::mt19937 random(9);
    NoisePicture picture(50, 40, true, random);
    const os::TextureSource source = picture.source();
    auto frame = [&](std::vector<uint8_t>& rgba) {
        device->clear();
        fill(0, 0, 200, 150, 30, 60, 90);
        os::Vertex q[4];
        for (int i = 0; i < 4; ++i) {
            q[i].x = float(i % 2 ? 130 : 30);
            q[i].y = float(i / 2 ? 100 : 20);
            q[i].u = float(i % 2);
            q[i].v = float(i / 2);
        }
        device->drawQuad(q, &source, os::Blend::Alpha);
        ASSERT_TRUE(device->readPixels(rgba));
        ASSERT_EQ(device->present(), os::GfxStatus::Ok);
    };
    std::vector<uint8_t> before, after;
    frame(before);
    SDL_SetWindowSize(window, 400, 300);
    os::WindowMessage message;
    while (backend->pollMessage(message)) {
    }
    frame(after);
    ASSERT_EQ(SDL_GetWindowSurface(window)->w, 400);
    EXPECT_TRUE(before == after);
}

struct FrameStretchCase {
    const char* name;
    int windowWidth, windowHeight, frameWidth, frameHeight;
};

// Clouds drifting over a busy background, one crossing the frame's edge, a square that comes
// and goes: after each present only the window's parts reading a change were written, and the
// window equals SDL's whole stretch of the frame.
TEST_F(SdlGfxDeviceFrameTest, APartlyChangedFrameIsStretchedAsTheWholeFrameWouldBe) {
    const FrameStretchCase cases[] = {
        {"1280x768 full screen", 1920, 1080, 1280, 768},
        {"1024x768 full screen", 1920, 1080, 1024, 768},
        {"twice the size", 640, 384, 320, 192},
        {"smaller than the frame", 800, 480, 1024, 768},
    };
    for (const FrameStretchCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        window = nullptr;
        open(c.windowWidth, c.windowHeight, c.frameWidth, c.frameHeight);
        std::mt19937 random(52);
        NoisePicture background(c.frameWidth, c.frameHeight, false, random);
        NoisePicture cloud(60, 36, true, random);
        auto quad = [&](float left, float top, float w, float h, uint8_t alpha, os::Vertex* q) {
            for (int i = 0; i < 4; ++i) {
                q[i].x = left + (i % 2 ? w : 0);
                q[i].y = top + (i / 2 ? h : 0);
                q[i].u = float(i % 2);
                q[i].v = float(i / 2);
                q[i].a = alpha;
            }
        };
        // A window pixel far from every change, marked behind the device's back.
        const int markX = c.windowWidth - 2, markY = c.windowHeight / 2;
        for (int step = 0; step < 8; ++step) {
            device->clear();
            device->setClip({0, 0, c.frameWidth, c.frameHeight});
            os::Vertex q[4];
            const os::TextureSource back = background.source(), puff = cloud.source();
            quad(0, 0, float(c.frameWidth), float(c.frameHeight), 255, q);
            device->drawQuad(q, &back, os::Blend::Alpha);
            quad(30 + 1.5f * step, 20 + 0.5f * step, 60, 36, 200, q);
            device->drawQuad(q, &puff, os::Blend::Alpha);
            quad(-20 + 3.25f * step, float(c.frameHeight) - 24 - step, 60, 36, 255, q);
            device->drawQuad(q, &puff, os::Blend::Alpha);
            quad(c.frameWidth / 2.0f, c.frameHeight / 3.0f, 90, 50, uint8_t(120 + 15 * step), q);
            device->drawQuad(q, &puff, os::Blend::Alpha);
            if (step % 3 == 1) {
                fill(c.frameWidth / 3, 0, c.frameWidth / 3 + 5, 3, 250, 240, 10);
            }
            if (step > 0) {
                mark(markX, markY);
            }
            ASSERT_EQ(device->present(), os::GfxStatus::Ok);
            SDL_Surface* surface = SDL_GetWindowSurface(window);
            ASSERT_EQ(surface->format->format, Uint32(SDL_PIXELFORMAT_RGB888));
            Uint32* marked = reinterpret_cast<Uint32*>(static_cast<uint8_t*>(surface->pixels) +
                                                       markY * surface->pitch) +
                             markX;
            if (step > 0) {
                ASSERT_EQ(shown(markX, markY), (Rgb{255, 0, 255})) << "frame " << step;
            }

            // The whole stretch of the frame as the device holds it.
            std::vector<uint8_t> rgba;
            ASSERT_TRUE(device->readPixels(rgba));
            SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, c.frameWidth, c.frameHeight, 32,
                                                                SDL_PIXELFORMAT_RGB888);
            SDL_Surface* whole = SDL_CreateRGBSurfaceWithFormat(0, c.windowWidth, c.windowHeight,
                                                                32, SDL_PIXELFORMAT_RGB888);
            SDL_ConvertPixels(c.frameWidth, c.frameHeight, SDL_PIXELFORMAT_RGBA32, rgba.data(),
                              c.frameWidth * 4, SDL_PIXELFORMAT_RGB888, frame->pixels,
                              frame->pitch);
            ASSERT_EQ(SDL_SoftStretchLinear(frame, nullptr, whole, nullptr), 0);
            if (step > 0) {
                // The mark stands where the whole stretch has its pixel.
                *marked = *(reinterpret_cast<Uint32*>(static_cast<uint8_t*>(whole->pixels) +
                                                      markY * whole->pitch) +
                            markX);
            }
            std::string difference;
            for (int y = 0; y < c.windowHeight && difference.empty(); ++y) {
                const auto* got = reinterpret_cast<const Uint32*>(
                    static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
                const auto* want = reinterpret_cast<const Uint32*>(
                    static_cast<const uint8_t*>(whole->pixels) + y * whole->pitch);
                for (int x = 0; x < c.windowWidth; ++x) {
                    if ((got[x] & 0xFFFFFF) != (want[x] & 0xFFFFFF)) {
                        difference = std::to_string(x) + "," + std::to_string(y);
                        break;
                    }
                }
            }
            SDL_FreeSurface(frame);
            SDL_FreeSurface(whole);
            ASSERT_EQ(difference, "") << "frame " << step << " differs first at that pixel";
        }
    }
}

} // namespace
