// Pictures of BGRA bytes drawn texel for pixel on SDL's software renderer are blitted from their
// own pixels: each draws exactly as the same picture of RGBA bytes does through its texture, and
// no texture is made until a draw scales it.
#include "os/RenderDevice.h"
#include "os/sdl/SdlRenderDevice.h"
#include "support/SdlAllocations.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kCanvas = 48;
constexpr int kSide = 32;

struct DrawCase {
    const char* name;
    uint8_t r, g, b, a;
    os::Blend blend;
    float x, y, width; // the quad, square
    float u0, u1;      // the texels drawn, across and down alike
    os::ClipRect clip; // none when empty
};

void draw(os::OffscreenCanvas& canvas, const os::TextureSource& source, const DrawCase& c) {
    os::Vertex quad[4];
    for (int i = 0; i < 4; ++i) {
        quad[i].x = c.x + float(i % 2) * c.width;
        quad[i].y = c.y + float(i / 2) * c.width;
        quad[i].u = i % 2 ? c.u1 : c.u0;
        quad[i].v = i / 2 ? c.u1 : c.u0;
        quad[i].r = c.r;
        quad[i].g = c.g;
        quad[i].b = c.b;
        quad[i].a = c.a;
    }
    canvas.setClip(c.clip.right > c.clip.left ? c.clip : os::ClipRect{0, 0, kCanvas, kCanvas});
    canvas.drawQuad(quad, &source, c.blend);
}

// The same picture in both byte orders.
std::pair<std::vector<uint8_t>, std::vector<uint8_t>> picture(bool opaque) {
    std::vector<uint8_t> rgba(size_t(kSide) * kSide * 4), bgra(rgba.size());
    for (size_t i = 0; i < rgba.size(); i += 4) {
        const size_t texel = i / 4;
        rgba[i] = uint8_t(texel * 37);
        rgba[i + 1] = uint8_t(texel * 11 + 60);
        rgba[i + 2] = uint8_t(255 - texel * 5);
        // Clear, opaque and every step between.
        const uint8_t steps[] = {0, 255, uint8_t(texel * 29), 128, 1, 254};
        rgba[i + 3] = opaque ? 255 : steps[texel % 6];
        bgra[i] = rgba[i + 2];
        bgra[i + 1] = rgba[i + 1];
        bgra[i + 2] = rgba[i];
        bgra[i + 3] = rgba[i + 3];
    }
    return {rgba, bgra};
}

TEST(SdlRenderDeviceView, BgraPicturesDrawExactlyAsTheirRgbaSelves) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto canvas = os::createOffscreenCanvas(kCanvas, kCanvas);
    ASSERT_TRUE(canvas);
    const DrawCase cases[] = {
        {"full colour", 255, 255, 255, 255, os::Blend::Alpha, 9, 7, 32, 0, 1, {}},
        {"between pixels", 255, 255, 255, 255, os::Blend::Alpha, 9.6f, 7.3f, 32, 0, 1, {}},
        {"faded", 255, 255, 255, 128, os::Blend::Alpha, 9, 7, 32, 0, 1, {}},
        {"tinted", 200, 150, 100, 255, os::Blend::Alpha, 9, 7, 32, 0, 1, {}},
        {"tinted and faded", 200, 150, 100, 90, os::Blend::Alpha, 9, 7, 32, 0, 1, {}},
        {"over the top left", 255, 255, 255, 200, os::Blend::Alpha, -10, -6, 32, 0, 1, {}},
        {"over the bottom right", 255, 255, 255, 255, os::Blend::Alpha, 30, 28, 32, 0, 1, {}},
        {"added", 255, 255, 255, 128, os::Blend::Add, 9, 7, 32, 0, 1, {}},
        {"not blended", 255, 255, 255, 255, os::Blend::None, 9, 7, 32, 0, 1, {}},
        {"clipped", 255, 255, 255, 255, os::Blend::Alpha, 9, 7, 32, 0, 1, {12, 10, 30, 25}},
        {"part of the picture", 255, 255, 255, 255, os::Blend::Alpha, 5, 6, 16, 0.25f, 0.75f, {}},
        {"scaled", 255, 255, 255, 160, os::Blend::Alpha, 3, 2, 40, 0, 1, {}},
        {"shrunk", 255, 255, 255, 255, os::Blend::Alpha, 5, 4, 21, 0, 1, {}},
        {"scaled, tinted and added", 200, 150, 100, 90, os::Blend::Add, 3, 2, 40, 0, 1, {}},
        {"scaled past every side", 255, 255, 255, 200, os::Blend::Alpha, -37, -41, 130, 0, 1, {}},
        {"past the top left", 255, 255, 255, 255, os::Blend::Alpha, -13.5f, -7.25f, 55, 0, 1, {}},
        {"zoom clipped", 255, 255, 255, 180, os::Blend::Alpha, -20, -9, 90, 0, 1, {6, 5, 33, 40}},
        {"scaled part", 255, 255, 255, 255, os::Blend::None, 2, 3, 41, 0.25f, 0.75f, {}},
        {"zoomed far in", 255, 255, 255, 128, os::Blend::Alpha, -300, -250, 320, 0, 1, {}},
    };
    for (const bool opaque : {false, true}) {
        const auto [rgba, bgra] = picture(opaque);
        for (const DrawCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (opaque ? ", opaque" : ", with alpha"));
            std::vector<uint8_t> drawn[2];
            for (int k = 0; k < 2; ++k) {
                std::shared_ptr<os::DeviceTexture> cache;
                const os::TextureSource source{
                    k == 0 ? rgba.data() : bgra.data(), kSide, kSide, &cache, 0, k == 1};
                canvas->clear(40, 90, 160, 255);
                draw(*canvas, source, c);
                ASSERT_TRUE(canvas->readPixels(drawn[k]));
            }
            EXPECT_TRUE(drawn[0] == drawn[1]);
        }
    }
}

// A screen's pictures are megabytes each: drawn texel for pixel or upright and stretched, faded
// or not, they keep no copy of themselves; the first turned draw makes the one texture it needs.
TEST(SdlRenderDeviceView, NoTextureIsMadeUntilADrawScalesThePicture) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    constexpr int kBig = 256;
    auto canvas = os::createOffscreenCanvas(kBig + 20, kBig + 20);
    ASSERT_TRUE(canvas);
    for (const bool opaque : {false, true}) {
        SCOPED_TRACE(opaque ? "opaque" : "with alpha");
        std::vector<uint8_t> bgra(size_t(kBig) * kBig * 4);
        for (size_t i = 0; i < bgra.size(); ++i) {
            bgra[i] = i % 4 == 3 ? uint8_t(opaque ? 255 : i / 4) : uint8_t(i * 7);
        }
        std::shared_ptr<os::DeviceTexture> cache;
        const os::TextureSource source{bgra.data(), kBig, kBig, &cache, 0, true};
        SdlLargeAllocations pictureSized(bgra.size());
        // Leant over by `lean` pixels down its height: no longer upright.
        auto drawAt = [&](float scale, uint8_t alpha, os::Blend blend, float lean = 0) {
            os::Vertex quad[4];
            for (int i = 0; i < 4; ++i) {
                quad[i].x = 10 + float(i % 2) * kBig * scale + float(i / 2) * lean;
                quad[i].y = 10 + float(i / 2) * kBig * scale;
                quad[i].u = float(i % 2);
                quad[i].v = float(i / 2);
                quad[i].a = alpha;
            }
            canvas->drawQuad(quad, &source, blend);
        };
        drawAt(1, 255, os::Blend::Alpha);
        drawAt(1, 100, os::Blend::Alpha);
        drawAt(1, 255, os::Blend::Add);
        EXPECT_EQ(pictureSized.count(), 0);
        drawAt(0.5f, 255, os::Blend::Alpha);
        drawAt(0.75f, 100, os::Blend::Alpha);
        drawAt(0.9f, 255, os::Blend::Add);
        EXPECT_EQ(pictureSized.count(), 0) << "stretched from its own pixels";
        drawAt(0.75f, 255, os::Blend::Alpha, 3);
        EXPECT_EQ(pictureSized.count(), 1) << "turned, it needs its texture";
        drawAt(0.5f, 255, os::Blend::Alpha, 5);
        EXPECT_EQ(pictureSized.count(), 1) << "the texture is kept for the next such draw";
    }
}

// A picture drawn scaled for a while (the world view's zoom) keeps no texture once it is drawn
// texel for pixel or not at all: the texture goes after the idle time, the picture then draws
// as it did, making its texture again when a draw scales it again. A picture whose texture is
// in use keeps it; one that is gone is forgotten.
TEST(SdlRenderDeviceView, TexturesNoDrawUsesGoAfterTheIdleTime) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    constexpr int kBig = 128;
    SDL_Window* window = SDL_CreateWindow("idle", 0, 0, kBig + 20, kBig + 20, SDL_WINDOW_HIDDEN);
    ASSERT_TRUE(window);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_TRUE(renderer);
    {
        os::SdlRenderDevice device(renderer);
        std::vector<uint8_t> pixels[2];
        std::shared_ptr<os::DeviceTexture> caches[2];
        os::TextureSource sources[2];
        for (int k = 0; k < 2; ++k) {
            pixels[k].resize(size_t(kBig) * kBig * 4);
            for (size_t i = 0; i < pixels[k].size(); ++i) {
                pixels[k][i] = i % 4 == 3 ? uint8_t(i / 4 + k * 50) : uint8_t(i * (7 + k));
            }
            sources[k] = {pixels[k].data(), kBig, kBig, &caches[k], 0, true};
        }
        // Drawn scaled, leant over: through the picture's texture.
        auto drawAt = [&](int k, float scale) {
            os::Vertex quad[4];
            for (int i = 0; i < 4; ++i) {
                quad[i].x = 10 + float(i % 2) * kBig * scale + (scale != 1 ? float(i / 2) * 4 : 0);
                quad[i].y = 10 + float(i / 2) * kBig * scale;
                quad[i].u = float(i % 2);
                quad[i].v = float(i / 2);
            }
            device.drawQuad(quad, &sources[k], os::Blend::Alpha);
        };
        auto frame = [&](int k, float scale) {
            SDL_SetRenderDrawColor(renderer, 40, 90, 160, 255);
            SDL_RenderClear(renderer);
            device.forgetAppliedClip();
            drawAt(k, scale);
            std::vector<uint8_t> drawn(size_t(kBig + 20) * (kBig + 20) * 4);
            EXPECT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, drawn.data(),
                                           (kBig + 20) * 4),
                      0);
            return drawn;
        };

        const std::vector<uint8_t> scaledFirst = frame(0, 0.75f);
        drawAt(1, 0.5f);
        EXPECT_EQ(device.textureCount(), 2u);
        EXPECT_EQ(device.releaseTexturesIdleFor(60), 0u);
        EXPECT_EQ(device.textureCount(), 2u) << "used just now";

        const std::vector<uint8_t> unscaledFirst = frame(0, 1);
        EXPECT_EQ(device.releaseTexturesIdleFor(0), 2u);
        EXPECT_EQ(device.textureCount(), 0u);
        EXPECT_EQ(frame(0, 1), unscaledFirst);
        EXPECT_EQ(device.textureCount(), 0u) << "texel for pixel needs none";

        SdlLargeAllocations pictureSized(pixels[0].size());
        EXPECT_EQ(frame(0, 0.75f), scaledFirst);
        EXPECT_EQ(pictureSized.count(), 1) << "made again for the scaled draw";
        EXPECT_EQ(device.textureCount(), 1u);

        caches[0].reset(); // the picture goes with its texture
        EXPECT_EQ(device.textureCount(), 0u);
        EXPECT_EQ(device.releaseTexturesIdleFor(0), 0u);
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
