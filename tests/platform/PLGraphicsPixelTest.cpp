// Drawing through SDL's software renderer, read back by pixels and kept as a PNG under the
// build folder for a look.
#include "platform/PLGraphics.h"

#include "os/RenderDevice.h"
#include "platform/PLImage.h"
#include "support/ImageFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

struct Rgba {
    int r, g, b, a;
};

class PixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        PLGraphics::setGameArea(kWidth, kHeight);
        canvas = os::createOffscreenCanvas(kWidth, kHeight);
        ASSERT_TRUE(canvas);
        canvas->clear(0, 0, 0, 255);
    }
    void TearDown() override {
        canvas.reset();
        PLGraphics::setGameArea(1280, 768);
    }

    void readBack(const std::string& name) {
        ASSERT_TRUE(canvas->readPixels(pixels));
        EXPECT_TRUE(testimg::saveTestPicture(name, kWidth, kHeight, pixels));
    }
    Rgba at(int x, int y) const {
        const uint8_t* p = &pixels[(size_t(y) * kWidth + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;
    std::unique_ptr<os::OffscreenCanvas> canvas;
    std::vector<uint8_t> pixels;
};

void expectColour(const Rgba& got, int r, int g, int b, int tolerance = 2) {
    EXPECT_NEAR(got.r, r, tolerance);
    EXPECT_NEAR(got.g, g, tolerance);
    EXPECT_NEAR(got.b, b, tolerance);
}

// A 4x4 picture: left half opaque red, right half half-transparent white.
PLImage::Ptr halfRedPicture() {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            if (x < 2) {
                rgba.insert(rgba.end(), {255, 0, 0, 255});
            } else {
                rgba.insert(rgba.end(), {255, 255, 255, 128});
            }
        }
    }
    return PLImage::createFromRGBA(rgba.data(), 4, 4);
}

TEST_F(PixelTest, QuadsBlendModesClipAndLinesLandOnTheirPixels) {
    PLImage::Ptr picture = halfRedPicture();
    PLGraphics graphics(*canvas);

    // The picture scaled 4x at (4, 4): red at 4..11, half white at 12..19.
    PLDrawState big;
    big.transform.tx = 4;
    big.transform.ty = 4;
    big.scaling = 4;
    graphics.pushState(big);
    graphics.drawImage(*picture, 0, 0);
    graphics.popState();

    // A green rectangle, clipped to its left half.
    PLDrawState clipped;
    clipped.transform.tx = 30;
    clipped.transform.ty = 4;
    clipped.clipEnabled = true;
    clipped.clipRect[0] = 0;
    clipped.clipRect[1] = 0;
    clipped.clipRect[2] = 8;
    clipped.clipRect[3] = 40;
    graphics.pushState(clipped);
    graphics.fillRect(0, 1, 0, 16, 12);
    graphics.popState();

    // Additive blue over the green, and blending switched off for an opaque grey square.
    PLDrawState additive;
    additive.transform.tx = 30;
    additive.transform.ty = 20;
    additive.blendMode = KZ_BLEND_ADDITIVE;
    additive.opacity = 0.5f;
    graphics.pushState(additive);
    graphics.fillRect(0, 0, 1, 8, 8);
    graphics.popState();
    PLDrawState opaque;
    opaque.transform.tx = 4;
    opaque.transform.ty = 30;
    opaque.blendMode = KZ_BLEND_DISABLE;
    opaque.tint[0] = opaque.tint[1] = opaque.tint[2] = 0.5f;
    graphics.pushState(opaque);
    graphics.drawImage(*picture, 0, 0);
    graphics.popState();

    graphics.drawOutline(1, 1, 0, 50, 2, 50, 45);

    readBack("graphics.png");
    expectColour(at(6, 10), 255, 0, 0);
    expectColour(at(16, 10), 128, 128, 128, 3); // white at alpha 128 over black
    expectColour(at(2, 2), 0, 0, 0);
    expectColour(at(33, 8), 0, 255, 0);
    expectColour(at(42, 8), 0, 0, 0); // outside the clip
    expectColour(at(33, 24), 0, 0, 127, 3);
    // Blending off: the half-transparent half is written as it is, tinted.
    expectColour(at(5, 31), 127, 0, 0, 3);
    expectColour(at(7, 31), 127, 127, 127, 3);
    expectColour(at(50, 20), 255, 255, 0);
    expectColour(at(52, 20), 0, 0, 0);
}

TEST_F(PixelTest, TextureIsMadeAgainWhenTheCanvasIsNew) {
    PLImage::Ptr picture = halfRedPicture();
    {
        PLGraphics graphics(*canvas);
        graphics.drawImage(*picture, 0, 0);
    }
    // A new renderer: the picture's texture of the old one must not be used.
    canvas = os::createOffscreenCanvas(kWidth, kHeight);
    ASSERT_TRUE(canvas);
    canvas->clear(0, 0, 0, 255);
    PLGraphics graphics(*canvas);
    graphics.drawImage(*picture, 10, 10);
    readBack("texture-again.png");
    expectColour(at(10, 10), 255, 0, 0);
}

// Snapped pictures meeting at a fractional edge share its pixel: a scaled picture ending at 15.6
// and one starting there leave no dark column between them and do not overlap.
TEST_F(PixelTest, SnappedPicturesSharingAnEdgeLeaveNoSeam) {
    auto solid = [](int side, uint8_t r, uint8_t g, uint8_t b) {
        std::vector<uint8_t> rgba;
        for (int i = 0; i < side * side; ++i) {
            rgba.insert(rgba.end(), {r, g, b, 255});
        }
        return PLImage::createFromRGBA(rgba.data(), side, side);
    };
    PLImage::Ptr red = solid(10, 255, 0, 0);
    PLImage::Ptr green = solid(8, 0, 255, 0);
    PLGraphics graphics(*canvas);
    PLDrawState left; // 0.4 .. 15.6 across
    left.transform.tx = 0.4f;
    left.transform.ty = 2;
    left.scaling = 1.52f;
    left.pixelSnap = KZ_PIXEL_SNAP;
    graphics.pushState(left);
    graphics.drawImage(*red, 0, 0);
    graphics.popState();
    PLDrawState right; // 15.6 .. 23.6 across
    right.transform.tx = 15.6f;
    right.transform.ty = 2;
    right.pixelSnap = KZ_PIXEL_SNAP;
    graphics.pushState(right);
    graphics.drawImage(*green, 0, 0);
    graphics.popState();
    readBack("snap-shared-edge.png");
    for (int y = 3; y < 9; ++y) {
        SCOPED_TRACE(y);
        expectColour(at(0, y), 255, 0, 0);
        expectColour(at(15, y), 255, 0, 0);
        expectColour(at(16, y), 0, 255, 0);
        expectColour(at(23, y), 0, 255, 0);
        expectColour(at(24, y), 0, 0, 0);
    }
}

// An opaque picture is copied rather than blended only when that gives the same pixels: at full
// colour. Faded, tinted or turned it still goes through blending and colouring.
TEST_F(PixelTest, AnOpaquePictureBlendsWhenFadedOrTintedAndCoversExactlyOtherwise) {
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 16; ++i) {
        rgba.insert(rgba.end(), {10, 200, 60, 255});
    }
    PLImage::Ptr picture = PLImage::createFromRGBA(rgba.data(), 4, 4);
    canvas->clear(255, 255, 255, 255);
    PLGraphics graphics(*canvas);
    struct Case {
        const char* what;
        float x, y, opacity, tint, rotation;
        Rgba expected;
    };
    const Case cases[] = {
        {"full colour", 2, 2, 1.0f, 1.0f, 0.0f, {10, 200, 60, 255}},
        {"half faded over white", 14, 2, 0.5f, 1.0f, 0.0f, {132, 227, 157, 255}},
        {"tinted to half", 26, 2, 1.0f, 0.5f, 0.0f, {5, 100, 30, 255}},
        {"turned", 40, 12, 1.0f, 1.0f, 30.0f, {10, 200, 60, 255}},
    };
    for (const Case& c : cases) {
        PLDrawState state;
        state.transform.tx = c.x;
        state.transform.ty = c.y;
        state.scaling = 2;
        state.opacity = c.opacity;
        state.tint[0] = state.tint[1] = state.tint[2] = c.tint;
        state.rotation = c.rotation;
        graphics.pushState(state);
        graphics.drawImage(*picture, 0, 0);
        graphics.popState();
    }
    readBack("opaque-picture.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The middle of the picture: it stays inside even when turned.
        const Rgba got = at(int(c.x) + 3, int(c.y) + 4);
        expectColour(got, c.expected.r, c.expected.g, c.expected.b, c.opacity < 1.0f ? 3 : 1);
    }
    expectColour(at(12, 12), 255, 255, 255, 0);
}

} // namespace
