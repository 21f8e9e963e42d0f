// Full-screen and larger pictures through SDL's software renderer: upright, turned a little and
// clipped, every size draws without crashing, with its corners and centre where they belong.
#include "platform/PLGraphics.h"

#include "os/RenderDevice.h"
#include "platform/PLImage.h"
#include "support/ImageFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 768;
// The clip of every draw, in game pixels: the picture never shows outside it.
constexpr int kClip[4] = {40, 30, 1240, 738};

struct Rgb {
    int r, g, b;
};

const Rgb kBackground{0, 0, 0};
// Quadrants top-left, top-right, bottom-left, bottom-right, and a centre square.
const Rgb kQuadrant[4] = {{220, 30, 30}, {30, 200, 40}, {40, 60, 230}, {230, 210, 20}};
const Rgb kCentre{255, 255, 255};

// The quadrant picture: each quarter one colour, a white square of a fifth of the smaller
// side in the middle.
PLImage::Ptr quadrantPicture(int width, int height) {
    const int square = std::min(width, height) / 5;
    const int cx0 = (width - square) / 2, cy0 = (height - square) / 2;
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    std::vector<uint8_t> row(size_t(width) * 4);
    for (int half = 0; half < 2; ++half) {
        for (int x = 0; x < width; ++x) {
            const Rgb& c = kQuadrant[half * 2 + (x >= width / 2 ? 1 : 0)];
            const uint8_t px[4] = {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255};
            std::memcpy(&row[size_t(x) * 4], px, 4);
        }
        const int from = half == 0 ? 0 : height / 2, to = half == 0 ? height / 2 : height;
        for (int y = from; y < to; ++y) {
            std::memcpy(&rgba[size_t(y) * width * 4], row.data(), row.size());
            if (y >= cy0 && y < cy0 + square) {
                for (int x = cx0; x < cx0 + square; ++x) {
                    std::memset(&rgba[(size_t(y) * width + x) * 4], 255, 4);
                }
            }
        }
    }
    return PLImage::createFromRGBA(rgba.data(), width, height);
}

class LargePictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        PLGraphics::setGameArea(kWidth, kHeight);
        canvas = os::createOffscreenCanvas(kWidth, kHeight);
        ASSERT_TRUE(canvas);
    }

    std::unique_ptr<os::OffscreenCanvas> canvas;
    std::vector<uint8_t> pixels;
};

struct Case {
    int width, height;
    float scaling;
    float degrees;
};

TEST_F(LargePictureTest, PicturesOfAnySizeDrawWholeUprightTurnedAndClipped) {
    const Case cases[] = {
        {1000, 768, 1, 0},     {1000, 768, 1, 3},      {1000, 768, 1, 10}, {1280, 700, 1, 0},
        {1280, 700, 1, 3},     {1280, 700, 1, 10},     {1280, 768, 1, 0},  {1280, 768, 1, 3},
        {1280, 768, 1, 10},    {1024, 600, 1, 0},      {1024, 600, 1, 3},  {1024, 600, 1, 10},
        {640, 768, 1, 0},      {640, 768, 1, 3},       {640, 768, 1, 10},  {12800, 7680, .1f, 0},
        {12800, 7680, .1f, 3}, {12800, 7680, .1f, 10},
    };
    int lastWidth = 0, lastHeight = 0;
    PLImage::Ptr picture;
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + "-" +
                                 std::to_string(int(c.degrees)) + "deg";
        SCOPED_TRACE(name);
        if (c.width != lastWidth || c.height != lastHeight) {
            picture.reset();
            picture = quadrantPicture(c.width, c.height);
            ASSERT_TRUE(picture);
            lastWidth = c.width;
            lastHeight = c.height;
        }
        canvas->clear(0, 0, 0, 255);
        {
            PLGraphics graphics(*canvas);
            PLDrawState clip;
            clip.clipEnabled = true;
            std::copy(std::begin(kClip), std::end(kClip), clip.clipRect);
            graphics.pushState(clip);
            // Centred on the screen, turned and scaled around its centre.
            PLDrawState place;
            place.transform.tx = kWidth / 2.0f;
            place.transform.ty = kHeight / 2.0f;
            place.rotation = c.degrees;
            place.scaling = c.scaling;
            graphics.pushState(place);
            graphics.drawImage(*picture, -c.width / 2, -c.height / 2);
            graphics.popState();
            graphics.popState();
        }
        ASSERT_TRUE(canvas->readPixels(pixels));
        EXPECT_TRUE(testimg::saveTestPicture("large-" + name + ".png", kWidth, kHeight, pixels));

        // Where a point of the picture (centred coordinates, picture pixels) lands on screen.
        const double angle = c.degrees * M_PI / 180, cs = std::cos(angle), sn = std::sin(angle);
        auto screenX = [&](double lx, double ly) {
            return (lx * cs + ly * sn) * c.scaling + kWidth / 2.0;
        };
        auto screenY = [&](double lx, double ly) {
            return (-lx * sn + ly * cs) * c.scaling + kHeight / 2.0;
        };
        auto check = [&](double lx, double ly, const Rgb& inside, const char* what) {
            const double x = screenX(lx, ly), y = screenY(lx, ly);
            const int px = int(std::floor(x)), py = int(std::floor(y));
            if (px < 0 || py < 0 || px >= kWidth || py >= kHeight) {
                return;
            }
            // Too near the clip's edge to say which side a pixel falls on.
            const double margin = 1.5;
            const bool in = x > kClip[0] + margin && x < kClip[2] - margin &&
                            y > kClip[1] + margin && y < kClip[3] - margin;
            const bool out = x < kClip[0] - margin || x > kClip[2] + margin ||
                             y < kClip[1] - margin || y > kClip[3] + margin;
            if (!in && !out) {
                return;
            }
            const Rgb& want = in ? inside : kBackground;
            const uint8_t* p = &pixels[(size_t(py) * kWidth + px) * 4];
            EXPECT_NEAR(p[0], want.r, 3) << what << " at " << px << "," << py;
            EXPECT_NEAR(p[1], want.g, 3) << what << " at " << px << "," << py;
            EXPECT_NEAR(p[2], want.b, 3) << what << " at " << px << "," << py;
        };

        // Corners a few screen pixels in from the picture's edge, and the centre.
        const double hw = c.width / 2.0, hh = c.height / 2.0, inset = 3 / c.scaling;
        check(-hw + inset, -hh + inset, kQuadrant[0], "top-left");
        check(hw - inset, -hh + inset, kQuadrant[1], "top-right");
        check(-hw + inset, hh - inset, kQuadrant[2], "bottom-left");
        check(hw - inset, hh - inset, kQuadrant[3], "bottom-right");
        check(0, 0, kCentre, "centre");
        // Just outside each corner: the background.
        const double out = 3 / c.scaling;
        check(-hw - out, -hh - out, kBackground, "outside top-left");
        check(hw + out, hh + out, kBackground, "outside bottom-right");
        // Points well inside the clip in each quadrant.
        check(-hw * 0.6, -hh * 0.6, kQuadrant[0], "inner top-left");
        check(hw * 0.6, -hh * 0.6, kQuadrant[1], "inner top-right");
        check(-hw * 0.6, hh * 0.6, kQuadrant[2], "inner bottom-left");
        check(hw * 0.6, hh * 0.6, kQuadrant[3], "inner bottom-right");
        if (c.degrees == 0 && c.scaling == 1) {
            // Upright and unscaled: copied exactly, edge pixels included.
            check(-hw + 0.5, 0.25 - hh * 0.5, kQuadrant[0], "left edge");
            check(-hw - 0.5, 0.25 - hh * 0.5, kBackground, "left of the left edge");
            check(hw - 0.5, 0.25 + hh * 0.5, kQuadrant[3], "right edge");
            check(hw + 0.5, 0.25 + hh * 0.5, kBackground, "right of the right edge");
        }
        // Outside the clip nothing was drawn, even where the picture reaches.
        const int corners[4][2] = {
            {5, 5}, {kWidth - 6, 5}, {5, kHeight - 6}, {kWidth - 6, kHeight - 6}};
        for (const auto& corner : corners) {
            const uint8_t* p = &pixels[(size_t(corner[1]) * kWidth + corner[0]) * 4];
            EXPECT_EQ(p[0] + p[1] + p[2], 0)
                << "outside the clip at " << corner[0] << "," << corner[1];
        }
    }
}

} // namespace
