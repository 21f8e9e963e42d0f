// Opaque pictures drawn texel for pixel on SDL's software renderer come from a copy in the
// output's own format: each draws as the same picture with its ARGB texture does.
#include "os/RenderDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

} // namespace
