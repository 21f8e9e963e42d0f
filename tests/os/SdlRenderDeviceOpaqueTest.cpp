// Opaque pictures drawn texel for pixel on SDL's software renderer come from a copy in the
// output's own format: each draws as the same picture with its ARGB texture does.
#include "os/RenderDevice.h"
#include "os/sdl/SdlRenderDevice.h"
#include "support/SdlAllocations.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

namespace {

constexpr int kSize = 48;

struct OpaqueCase {
    const char* name;
    uint8_t r, g, b, a;
    os::Blend blend;
    float x, y, scale;
};

// The picture at (x, y), scaled, in the given colour.
void draw(os::RenderDevice& device, const std::vector<uint8_t>& rgba, int side,
          std::shared_ptr<os::DeviceTexture>& cache, const OpaqueCase& c) {
    const float w = side * c.scale;
    os::Vertex quad[4];
    for (int i = 0; i < 4; ++i) {
        quad[i].x = c.x + (i % 2) * w;
        quad[i].y = c.y + (i / 2) * w;
        quad[i].u = float(i % 2);
        quad[i].v = float(i / 2);
        quad[i].r = c.r;
        quad[i].g = c.g;
        quad[i].b = c.b;
        quad[i].a = c.a;
    }
    const os::TextureSource source{rgba.data(), side, side, &cache};
    device.drawQuad(quad, &source, c.blend);
}

TEST(SdlRenderDeviceOpaque, OpaquePicturesDrawAsTheirBlendedSelves) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto canvas = os::createOffscreenCanvas(kSize, kSize);
    ASSERT_TRUE(canvas);
    const int side = 32;
    std::vector<uint8_t> opaque(size_t(side) * side * 4);
    for (size_t i = 0; i < opaque.size(); ++i) {
        opaque[i] = (i % 4 == 3) ? 255 : uint8_t(i * 37 + i / 97);
    }
    // The same picture with one texel, in its corner, not quite opaque: drawn with the ARGB
    // texture, through the blending path.
    std::vector<uint8_t> almost = opaque;
    almost[3] = 254;
    const OpaqueCase cases[] = {
        {"full colour", 255, 255, 255, 255, os::Blend::Alpha, 9, 7, 1},
        {"faded", 255, 255, 255, 128, os::Blend::Alpha, 9, 7, 1},
        {"tinted", 200, 150, 100, 255, os::Blend::Alpha, 9, 7, 1},
        {"tinted and faded", 200, 150, 100, 90, os::Blend::Alpha, 9, 7, 1},
        {"over the edge", 255, 255, 255, 200, os::Blend::Alpha, 30, -10, 1},
        {"not blended", 255, 255, 255, 255, os::Blend::None, 9, 7, 1},
        {"added", 255, 255, 255, 128, os::Blend::Add, 9, 7, 1},
        {"scaled", 255, 255, 255, 160, os::Blend::Alpha, 3, 2, 1.25f},
    };
    for (const OpaqueCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> drawn[2];
        for (int k = 0; k < 2; ++k) {
            std::shared_ptr<os::DeviceTexture> cache;
            canvas->clear(40, 90, 160, 255);
            draw(*canvas, k == 0 ? opaque : almost, side, cache, c);
            ASSERT_TRUE(canvas->readPixels(drawn[k]));
        }
        // The corner texel's pixel differs by design; elsewhere the two agree but for the
        // rounding of SDL's blitters, one step.
        const int cornerX = int(c.x), cornerY = int(c.y);
        int worst = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                if (std::abs(x - cornerX) <= 1 && std::abs(y - cornerY) <= 1) {
                    continue;
                }
                for (int ch = 0; ch < 3; ++ch) {
                    const size_t at = (size_t(y) * kSize + x) * 4 + ch;
                    worst = std::max(worst, std::abs(drawn[0][at] - drawn[1][at]));
                }
            }
        }
        EXPECT_LE(worst, 1);
    }
}

// One picture's textures are made as its draws need them: drawn first texel for pixel, then
// scaled, turned, added and texel for pixel again, each draw matches the same draw of a picture
// met for the first time.
TEST(SdlRenderDeviceOpaque, APicturesTexturesComeAsItsDrawsNeedThem) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto canvas = os::createOffscreenCanvas(kSize, kSize);
    ASSERT_TRUE(canvas);
    const int side = 32;
    std::vector<uint8_t> opaque(size_t(side) * side * 4);
    for (size_t i = 0; i < opaque.size(); ++i) {
        opaque[i] = (i % 4 == 3) ? 255 : uint8_t(i * 53 + i / 61);
    }
    const OpaqueCase cases[] = {
        {"texel for pixel", 255, 255, 255, 255, os::Blend::Alpha, 9, 7, 1},
        {"scaled", 255, 255, 255, 255, os::Blend::Alpha, 3, 2, 1.25f},
        {"faded", 255, 255, 255, 128, os::Blend::Alpha, 5, 4, 1},
        {"added", 255, 255, 255, 128, os::Blend::Add, 9, 7, 1},
        {"texel for pixel again", 255, 255, 255, 255, os::Blend::Alpha, 11, 3, 1},
        {"scaled again", 200, 150, 100, 255, os::Blend::Alpha, 1, 1, 1.4f},
    };
    std::shared_ptr<os::DeviceTexture> kept;
    for (const OpaqueCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> drawn[2];
        for (int k = 0; k < 2; ++k) {
            std::shared_ptr<os::DeviceTexture> fresh;
            canvas->clear(40, 90, 160, 255);
            draw(*canvas, opaque, side, k == 0 ? kept : fresh, c);
            ASSERT_TRUE(canvas->readPixels(drawn[k]));
        }
        EXPECT_EQ(drawn[0], drawn[1]);
        // The picture really showed.
        EXPECT_NE(drawn[0][(size_t(12) * kSize + 14) * 4 + 2], 160);
    }
}

struct WindowCopyCase {
    const char* name;
    float x, y;
    // The part of the picture drawn, in texture coordinates.
    float u0, v0, u1, v1;
    os::ClipRect clip;
    os::Blend blend;
};

// The case's part of a side x side picture, texel for pixel from its corner.
void placeCase(const WindowCopyCase& c, int side, os::Vertex quad[4]) {
    const float w = side * (c.u1 - c.u0), h = side * (c.v1 - c.v0);
    for (int i = 0; i < 4; ++i) {
        quad[i].x = c.x + (i % 2) * w;
        quad[i].y = c.y + (i / 2) * h;
        quad[i].u = i % 2 ? c.u1 : c.u0;
        quad[i].v = i / 2 ? c.v1 : c.v0;
    }
}

// A hidden window on the software renderer and a render target of its size: the same draws
// made into each must give the same pixels. Torn down even when a test stops early.
class SdlWindowAndTarget : public ::testing::Test {
protected:
    const int width = 96, height = 72;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* target = nullptr;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        window = SDL_CreateWindow("copy", 0, 0, width, height, SDL_WINDOW_HIDDEN);
        ASSERT_TRUE(window);
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_TRUE(renderer);
        target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                   width, height);
        ASSERT_TRUE(target);
    }

    void TearDown() override {
        if (target) {
            SDL_DestroyTexture(target);
        }
        if (renderer) {
            SDL_DestroyRenderer(renderer);
        }
        if (window) {
            SDL_DestroyWindow(window);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// Opaque pictures drawn texel for pixel at full colour onto a window's surface are converted
// straight into it: every pixel equals the same scene drawn into a render target, where they
// come from the picture's copy in the output's format, and no copy of the picture is made.
// Translucent quads drawn before and after, still queued in SDL, keep their order.
TEST_F(SdlWindowAndTarget, PicturesConvertedIntoTheWindowEqualTheirCopies) {
    ASSERT_EQ(SDL_GetWindowPixelFormat(window), SDL_PIXELFORMAT_RGB888);

    const int side = 64;
    std::vector<uint8_t> picture(size_t(side) * side * 4);
    for (size_t i = 0; i < picture.size(); ++i) {
        picture[i] = (i % 4 == 3) ? 255 : uint8_t(i * 29 + i / 83);
    }
    const os::ClipRect whole{0, 0, width, height};
    const WindowCopyCase cases[] = {
        {"inside", 9, 5, 0, 0, 1, 1, whole, os::Blend::Alpha},
        {"between pixels", 9.5f, 5.75f, 0, 0, 1, 1, whole, os::Blend::Alpha},
        {"not blended", 3, 4, 0, 0, 1, 1, whole, os::Blend::None},
        {"over the top left", -13.25f, -7.5f, 0, 0, 1, 1, whole, os::Blend::Alpha},
        {"over the bottom right", 61, 40, 0, 0, 1, 1, whole, os::Blend::Alpha},
        {"a part of the picture", 20, 10, 0.25f, 0.5f, 0.75f, 1, whole, os::Blend::Alpha},
        {"clipped", 2, 2, 0, 0, 1, 1, {10, 12, 30, 25}, os::Blend::Alpha},
        {"clipped away", 2, 2, 0, 0, 1, 1, {70, 68, 90, 71}, os::Blend::Alpha},
    };
    auto fill = [](os::RenderDevice& device, float left, float top, float w, float h, uint8_t r,
                   uint8_t g, uint8_t b, uint8_t a) {
        os::Vertex quad[4];
        for (int i = 0; i < 4; ++i) {
            quad[i].x = left + (i % 2) * w;
            quad[i].y = top + (i / 2) * h;
            quad[i].r = r;
            quad[i].g = g;
            quad[i].b = b;
            quad[i].a = a;
        }
        device.drawQuad(quad, nullptr, os::Blend::Alpha);
    };
    for (const WindowCopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> drawn[2];
        int pictureSized = -1;
        for (int k = 0; k < 2; ++k) {
            SDL_SetRenderTarget(renderer, k == 0 ? nullptr : target);
            // A device fresh on the renderer: every picture's textures are made again.
            os::SdlRenderDevice device(renderer);
            std::shared_ptr<os::DeviceTexture> cache;
            device.setClip(whole);
            fill(device, 0, 0, float(width), float(height), 40, 90, 160, 255);
            fill(device, 4, 4, 30, 20, 250, 20, 20, 128);
            device.setClip(c.clip);
            os::Vertex quad[4];
            placeCase(c, side, quad);
            const os::TextureSource source{picture.data(), side, side, &cache};
            {
                SdlLargeAllocations watch(picture.size());
                device.drawQuad(quad, &source, c.blend);
                SDL_RenderFlush(renderer);
                if (k == 0) {
                    pictureSized = watch.count();
                }
            }
            device.setClip(whole);
            fill(device, 20, 20, 30, 20, 20, 250, 20, 100);
            drawn[k].assign(size_t(width) * height * 4, 0);
            ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32,
                                           drawn[k].data(), width * 4),
                      0);
        }
        EXPECT_EQ(pictureSized, 0);
        EXPECT_TRUE(drawn[0] == drawn[1]);
    }
}

// Copied into the window again, an opaque picture is converted into it again: draw after draw,
// whole, in part, past the edges and clipped, they equal the same draws into a render target;
// a picture given new pixels and a new cache shows the new ones.
TEST_F(SdlWindowAndTarget, PicturesCopiedIntoTheWindowAgainEqualTheirCopies) {

    const int side = 64;
    const os::ClipRect whole{0, 0, width, height};
    const WindowCopyCase draws[] = {
        {"whole", 9, 5, 0, 0, 1, 1, whole, os::Blend::Alpha},
        {"again, clipped", 9, 5, 0, 0, 1, 1, {10, 12, 30, 25}, os::Blend::Alpha},
        {"a part of it", 20, 10, 0.25f, 0.5f, 0.75f, 1, whole, os::Blend::Alpha},
        {"over the top left", -13.25f, -7.5f, 0, 0, 1, 1, whole, os::Blend::None},
        {"over the bottom right", 61, 40, 0, 0, 1, 1, {50, 30, 90, 70}, os::Blend::Alpha},
        {"new pixels", 9, 5, 0, 0, 1, 1, whole, os::Blend::Alpha},
        {"new pixels again, clipped", 9, 5, 0, 0, 1, 1, {30, 20, 70, 60}, os::Blend::Alpha},
    };
    const size_t newPixelsFrom = 5;
    std::vector<std::vector<uint8_t>> drawn[2];
    for (int k = 0; k < 2; ++k) {
        SDL_SetRenderTarget(renderer, k == 0 ? nullptr : target);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        std::vector<uint8_t> picture(size_t(side) * side * 4);
        for (size_t i = 0; i < picture.size(); ++i) {
            picture[i] = (i % 4 == 3) ? 255 : uint8_t(i * 29 + i / 83);
        }
        os::SdlRenderDevice device(renderer);
        std::shared_ptr<os::DeviceTexture> cache;
        for (size_t d = 0; d < std::size(draws); ++d) {
            const WindowCopyCase& c = draws[d];
            if (d == newPixelsFrom) {
                for (size_t i = 0; i < picture.size(); i += 4) {
                    picture[i] = uint8_t(255 - picture[i]);
                }
                cache.reset();
            }
            device.setClip(c.clip);
            os::Vertex quad[4];
            placeCase(c, side, quad);
            const os::TextureSource source{picture.data(), side, side, &cache};
            device.drawQuad(quad, &source, c.blend);
            SDL_RenderFlush(renderer);
            drawn[k].emplace_back(size_t(width) * height * 4, 0);
            ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32,
                                           drawn[k].back().data(), width * 4),
                      0);
        }
    }
    for (size_t d = 0; d < std::size(draws); ++d) {
        EXPECT_TRUE(drawn[0][d] == drawn[1][d]) << draws[d].name;
    }
}

} // namespace
