// Unblended, evenly coloured rectangles on SDL's software renderer: filled as rectangles, they
// cover exactly the pixels that SDL's own drawing of the quad's two triangles covers. Pictures
// of one colour, filled the same way, draw as their textures would.
#include "os/sdl/SdlRenderDevice.h"
#include "support/SdlAllocations.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Each test draws a quad through the device, reads the output back, clears it, draws the same quad
// with plain SDL calls on the same renderer and compares the two readings; the last test checks
// allocations and worked-out colours instead. The fixture owns the window and renderer, and the
// device only borrows the renderer between SetUp and TearDown. Both drawing paths share the
// renderer's clip, so a helper that sets it through SDL must tell the device afterwards.
constexpr int kFillWidth = 40;
constexpr int kFillHeight = 30;

// The right and bottom edges lie outside the rectangle: 9, 9, 10, 10 covers the single pixel 9,9.
struct FillCase {
    const char* name;
    float left, top, right, bottom;
    SDL_Color colour;
    os::ClipRect clip;
};

// The index's low bit picks the side and its high bit the row, giving top left, top right, bottom
// left, bottom right. drawWithSdl's triangle indices rely on this order.
void corners(const FillCase& c, os::Vertex quad[4]) {
    for (int i = 0; i < 4; ++i) {
        quad[i] = {};
        quad[i].x = i % 2 ? c.right : c.left;
        quad[i].y = i / 2 ? c.bottom : c.top;
        quad[i].r = c.colour.r;
        quad[i].g = c.colour.g;
        quad[i].b = c.colour.b;
        quad[i].a = c.colour.a;
    }
}

class SdlRenderDeviceFill : public ::testing::Test {
protected:
    // The driver name has to be in the environment before the video subsystem starts, since SDL
    // picks its driver then. A failed assertion leaves the later members null, and TearDown still
    // runs.
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        window = SDL_CreateWindow("fill", 0, 0, kFillWidth, kFillHeight, SDL_WINDOW_HIDDEN);
        ASSERT_TRUE(window);
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_TRUE(renderer);
        device.attach(renderer);
        ASSERT_TRUE(device.isSoftware());
    }
    // Goes backwards through SetUp: the device lets go of the renderer before it is destroyed, and
    // the renderer goes before its window. The null checks serve a SetUp that stopped halfway.
    void TearDown() override {
        device.attach(nullptr);
        if (renderer) {
            SDL_DestroyRenderer(renderer);
        }
        if (window) {
            SDL_DestroyWindow(window);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Takes the clip off through SDL, so a test must call setClip after this, not before. The
    // three channels of the background differ, so a swapped channel or a black fill shows against
    // it.
    void clear() {
        SDL_RenderSetClipRect(renderer, nullptr);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, 30, 60, 90, 255);
        SDL_RenderClear(renderer);
        device.forgetAppliedClip();
    }

    // SDL's own drawing of the quad's two triangles in the colour, clipped, with the texture.
    void drawWithSdl(const os::Vertex quad[4], const SDL_Color& colour, const os::ClipRect& clip,
                     SDL_Texture* texture) {
        // ClipRect holds edges while SDL_Rect holds a size: 7, 5, 31, 22 becomes a rectangle at
        // 7,5 that is 24 wide and 17 high.
        const SDL_Rect rect{clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top};
        SDL_RenderSetClipRect(renderer, &rect);
        SDL_Vertex vertices[4];
        for (int i = 0; i < 4; ++i) {
            vertices[i].position = {quad[i].x, quad[i].y};
            // The colour comes from the argument; the colours in the quad's own vertices are not
            // read here.
            vertices[i].color = colour;
            vertices[i].tex_coord = {quad[i].u, quad[i].v};
        }
        // The triangles share the diagonal from top left to bottom right and run the same way
        // round.
        const int indices[6] = {0, 1, 3, 0, 3, 2};
        SDL_RenderGeometry(renderer, texture, vertices, 4, indices, 6);
        device.forgetAppliedClip();
    }

    // SDL carries out its queued drawing before reading, so the result holds everything drawn
    // since the last clear. RGBA32 means bytes in the order r, g, b, a on any machine.
    std::vector<uint8_t> pixels() {
        std::vector<uint8_t> rgba(size_t(kFillWidth) * kFillHeight * 4);
        // A fatal assertion cannot be used in a function that returns a value, so a failed read is
        // recorded and the zeroed buffer still returned.
        EXPECT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(),
                                       kFillWidth * 4),
                  0);
        return rgba;
    }

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    os::SdlRenderDevice device;
};

TEST_F(SdlRenderDeviceFill, RectanglesCoverWhatTheirTrianglesCover) {
    const os::ClipRect whole{0, 0, kFillWidth, kFillHeight};
    const os::ClipRect part{7, 5, 31, 22};
    // The last case's sides lie beyond 16,777,216, above which a float no longer holds every whole
    // number.
    const FillCase cases[] = {
        {"inside", 5, 4, 20, 17, {0, 0, 0, 255}, whole},
        {"one pixel", 9, 9, 10, 10, {250, 10, 120, 255}, whole},
        {"over the left and top edges", -6, -3, 12, 8, {200, 100, 50, 255}, whole},
        {"over the right and bottom edges", 33, 25, 52, 41, {20, 220, 90, 255}, whole},
        {"over the whole output", -1000, -2000, 5000, 3000, {0, 0, 0, 255}, whole},
        {"clipped", 2, 3, 36, 27, {0, 0, 0, 255}, part},
        // SDL blends a translucent colour even unblended; the device draws it as SDL does.
        {"translucent colour, unblended", 4, 6, 25, 19, {90, 180, 45, 100}, whole},
        {"off the output", 50, 4, 70, 19, {255, 255, 255, 255}, whole},
        {"on half pixels", 4.5f, 6.5f, 25.5f, 19.5f, {90, 18, 45, 255}, whole},
        {"past exact floats", -3e7f, 4, 3e7f, 8, {10, 20, 30, 255}, whole},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        os::Vertex quad[4];
        corners(c, quad);
        clear();
        device.setClip(c.clip);
        device.drawQuad(quad, nullptr, os::Blend::None);
        const std::vector<uint8_t> drawn = pixels();

        // SDL's own drawing of the two triangles, as the device handed them over before.
        clear();
        // Without a texture, SDL_RenderGeometry blends by the renderer's draw mode.
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        drawWithSdl(quad, c.colour, c.clip, nullptr);
        const std::vector<uint8_t> reference = pixels();

        int differing = 0;
        for (int y = 0; y < kFillHeight; ++y) {
            for (int x = 0; x < kFillWidth; ++x) {
                const size_t at = (size_t(y) * kFillWidth + x) * 4;
                // Compares red, green and blue exactly and leaves alpha out. Every differing pixel
                // is counted, but only the first three are printed.
                if (std::memcmp(&drawn[at], &reference[at], 3) != 0 && ++differing <= 3) {
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(drawn[at]) << ","
                                  << int(drawn[at + 1]) << "," << int(drawn[at + 2]) << " against "
                                  << int(reference[at]) << "," << int(reference[at + 1]) << ","
                                  << int(reference[at + 2]);
                }
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

// The texel fills the whole picture; the tint goes into the quad's vertices and multiplies it.
// Texel 40, 200, 250 under tint 200, 100, 50 gives about 31, 78, 49.
struct OneColourCase {
    const char* name;
    SDL_Color texel;
    SDL_Color tint;
    os::Blend blend;
    float left, top, right, bottom;
    os::ClipRect clip;
};

TEST_F(SdlRenderDeviceFill, PicturesOfOneColourDrawAsTheirTexturesWould) {
    const os::ClipRect whole{0, 0, kFillWidth, kFillHeight};
    const SDL_Color white{255, 255, 255, 255};
    const OneColourCase cases[] = {
        {"opaque", {240, 130, 20, 255}, white, os::Blend::Alpha, 5, 4, 21, 20, whole},
        {"a translucent fade", {0, 0, 0, 128}, white, os::Blend::Alpha, 0, 0, 40, 30, whole},
        {"a fade faded", {0, 0, 0, 128}, {255, 255, 255, 100}, os::Blend::Alpha, 3, 2, 19, 18,
         whole},
        {"tinted and faded", {40, 200, 250, 255}, {200, 100, 50, 180}, os::Blend::Alpha, 8, 6, 24,
         22, whole},
        {"added", {60, 30, 200, 200}, white, os::Blend::Add, 2, 9, 18, 25, whole},
        {"see-through", {10, 20, 30, 0}, white, os::Blend::Alpha, 0, 0, 40, 30, whole},
        {"stretched", {90, 200, 120, 210}, white, os::Blend::Alpha, 5, 4, 33, 26, whole},
        {"clipped", {200, 40, 90, 160}, white, os::Blend::Alpha, 2, 3, 36, 27, {7, 5, 31, 22}},
        // Left to the texture: the same pixels either way.
        {"on half pixels", {0, 0, 0, 128}, white, os::Blend::Alpha, 4.5f, 6.5f, 20.5f, 22.5f,
         whole},
        {"unblended", {90, 90, 250, 120}, white, os::Blend::None, 5, 4, 21, 20, whole},
    };
    // Most quads below are 16 by 16 as well, so a texel falls on each pixel; "stretched" is 28 by
    // 22.
    constexpr int kSide = 16;
    for (const OneColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> picture(size_t(kSide) * kSide * 4);
        for (size_t i = 0; i < picture.size(); i += 4) {
            // SDL_Color is four bytes in the order r, g, b, a, the layout the picture uses.
            std::memcpy(&picture[i], &c.texel, 4);
        }
        os::Vertex quad[4];
        for (int i = 0; i < 4; ++i) {
            quad[i] = {};
            quad[i].x = i % 2 ? c.right : c.left;
            quad[i].y = i / 2 ? c.bottom : c.top;
            quad[i].u = float(i % 2);
            quad[i].v = float(i / 2);
            quad[i].r = c.tint.r;
            quad[i].g = c.tint.g;
            quad[i].b = c.tint.b;
            quad[i].a = c.tint.a;
        }
        clear();
        {
            // Starts empty for each case, so no texture of the previous colour can be taken for
            // this one.
            std::shared_ptr<os::DeviceTexture> cache;
            const os::TextureSource source{picture.data(), kSide, kSide, &cache};
            device.setClip(c.clip);
            device.drawQuad(quad, &source, c.blend);
        }
        const std::vector<uint8_t> drawn = pixels();

        // SDL's own drawing of the picture's texture.
        clear();
        // ABGR8888 names the packed value from its high byte down; on a little-endian machine its
        // bytes lie as r, g, b, a, like the picture's.
        SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888,
                                                 SDL_TEXTUREACCESS_STATIC, kSide, kSide);
        ASSERT_TRUE(texture);
        SDL_UpdateTexture(texture, nullptr, picture.data(), kSide * 4);
        // With a texture, SDL_RenderGeometry takes the blend mode from the texture, not from the
        // renderer.
        SDL_SetTextureBlendMode(texture, c.blend == os::Blend::Add    ? SDL_BLENDMODE_ADD
                                         : c.blend == os::Blend::None ? SDL_BLENDMODE_NONE
                                                                      : SDL_BLENDMODE_BLEND);
        drawWithSdl(quad, c.tint, c.clip, texture);
        const std::vector<uint8_t> reference = pixels();
        SDL_DestroyTexture(texture);

        // Blitters and fills round their blends apart by a step or two.
        int worst = 0;
        // Keeps the largest difference of any single colour channel, so one channel off by 3 fails
        // the case.
        for (size_t i = 0; i < drawn.size(); ++i) {
            if (i % 4 != 3) {
                worst = std::max(worst, std::abs(int(drawn[i]) - int(reference[i])));
            }
        }
        EXPECT_LE(worst, 2);
    }
}

// A screen-sized fade costs no screen-sized texture.
TEST_F(SdlRenderDeviceFill, AScreenOfOneColourNeedsNoTexture) {
    std::vector<uint8_t> fade(size_t(1280) * 768 * 4);
    // The buffer starts zeroed, so setting each fourth byte alone makes every pixel black with
    // alpha 77.
    for (size_t i = 3; i < fade.size(); i += 4) {
        fade[i] = 77;
    }
    os::Vertex quad[4];
    for (int i = 0; i < 4; ++i) {
        // The vertex colour stays at its default; the values expected below count on that leaving
        // the alpha at 77.
        quad[i] = {};
        quad[i].x = float(i % 2) * kFillWidth;
        quad[i].y = float(i / 2) * kFillHeight;
        quad[i].u = float(i % 2);
        quad[i].v = float(i / 2);
    }
    clear();
    // The limit is one byte a pixel, 983,040, a quarter of the picture's 3,932,160 bytes.
    SdlLargeAllocations pictureSized(size_t(1280) * 768);
    {
        std::shared_ptr<os::DeviceTexture> cache;
        const os::TextureSource source{fade.data(), 1280, 768, &cache};
        device.drawQuad(quad, &source, os::Blend::Alpha);
    }
    EXPECT_EQ(pictureSized.count(), 0);
    const std::vector<uint8_t> drawn = pixels();
    // 77/255 of black over the cleared colour.
    EXPECT_NEAR(drawn[0], 30 * 178 / 255, 2);
    // The blue of the top left pixel: 255 - 77 leaves 178, and 90 * 178 / 255 is 62 in whole
    // numbers.
    EXPECT_NEAR(drawn[2], 90 * 178 / 255, 2);
}

} // namespace
