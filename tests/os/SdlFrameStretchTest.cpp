// A frame stretched to the window a part at a time: after the parts that read a change are
// stretched over the last frame's whole stretch, every window pixel is what SDL's whole
// stretch of the new frame gives.
#include "os/sdl/SdlFrameStretch.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

Surface makeSurface(int w, int h) {
    return Surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888));
}

void fillNoise(SDL_Surface* s, const SDL_Rect& rect, std::mt19937& random) {
    for (int y = rect.y; y < rect.y + rect.h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = rect.x; x < rect.x + rect.w; ++x) {
            row[x] = uint32_t(random());
        }
    }
}

Surface wholeStretch(SDL_Surface* frame, int w, int h) {
    Surface window = makeSurface(w, h);
    EXPECT_EQ(SDL_SoftStretchLinear(frame, nullptr, window.get(), nullptr), 0) << SDL_GetError();
    return window;
}

// The first row and column that differ, or "same".
std::string firstDifference(SDL_Surface* a, SDL_Surface* b) {
    for (int y = 0; y < a->h; ++y) {
        const auto* ra = static_cast<const uint8_t*>(a->pixels) + y * a->pitch;
        const auto* rb = static_cast<const uint8_t*>(b->pixels) + y * b->pitch;
        if (std::memcmp(ra, rb, size_t(a->w) * 4) != 0) {
            for (int x = 0; x < a->w; ++x) {
                if (std::memcmp(ra + x * 4, rb + x * 4, 4) != 0) {
                    return "pixel " + std::to_string(x) + "," + std::to_string(y);
                }
            }
        }
    }
    return "same";
}

struct SizeCase {
    const char* name;
    int frameWidth, frameHeight, windowWidth, windowHeight;
};

TEST(SdlFrameStretch, PartsStretchedOverTheLastFrameEqualTheWholeStretch) {
    const SizeCase cases[] = {
        {"1280x768 full screen", 1280, 768, 1920, 1080},
        {"1024x768 full screen", 1024, 768, 1920, 1080},
        {"twice the size", 320, 200, 640, 400},
        {"smaller than the frame", 1280, 768, 1000, 600},
        {"odd sizes", 97, 61, 211, 143},
        {"back to the first", 1280, 768, 1920, 1080},
        {"the same frame, another window", 1280, 768, 1600, 900},
    };
    std::mt19937 random(52);
    std::set<int> lengths;
    // One stretch for every size, as a window resized over and over has.
    os::SdlFrameStretch stretch;
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Surface frame = makeSurface(c.frameWidth, c.frameHeight);
        fillNoise(frame.get(), {0, 0, c.frameWidth, c.frameHeight}, random);
        Surface window = wholeStretch(frame.get(), c.windowWidth, c.windowHeight);
        ASSERT_TRUE(stretch.setSizes(c.frameWidth, c.frameHeight, c.windowWidth, c.windowHeight));
        // Small changes moving over the frame, the corners and edges among them.
        const SDL_Rect changes[] = {{0, 0, 1, 1},
                                    {c.frameWidth - 1, c.frameHeight - 1, 1, 1},
                                    {0, c.frameHeight / 2, 7, 3},
                                    {c.frameWidth - 5, 0, 5, c.frameHeight},
                                    {c.frameWidth / 3, c.frameHeight / 3, 40, 25},
                                    {c.frameWidth / 3 + 1, c.frameHeight / 3 + 2, 40, 25},
                                    // Window rows of every length past a multiple of four.
                                    {c.frameWidth / 2, 5, 2, 2},
                                    {c.frameWidth / 2 + 3, 9, 3, 2},
                                    {c.frameWidth / 4 + 1, 11, 6, 1},
                                    {0, 0, c.frameWidth, c.frameHeight}};
        for (const SDL_Rect& wanted : changes) {
            SDL_Rect changed;
            const SDL_Rect whole{0, 0, c.frameWidth, c.frameHeight};
            ASSERT_TRUE(SDL_IntersectRect(&wanted, &whole, &changed));
            fillNoise(frame.get(), changed, random);
            SDL_Rect covered, source;
            ASSERT_TRUE(stretch.cover(changed, covered, source));
            ASSERT_TRUE(source.x >= 0 && source.y >= 0 && source.x + source.w <= c.frameWidth &&
                        source.y + source.h <= c.frameHeight);
            // The frame's pixels arrive as a copy of just the part read.
            std::vector<uint8_t> part(size_t(source.w) * source.h * 4);
            for (int y = 0; y < source.h; ++y) {
                std::memcpy(&part[size_t(y) * source.w * 4],
                            static_cast<const uint8_t*>(frame->pixels) +
                                (source.y + y) * frame->pitch + source.x * 4,
                            size_t(source.w) * 4);
            }
            stretch.stretch(part.data(), source.w * 4, source,
                            static_cast<uint8_t*>(window->pixels), window->pitch, covered);
            lengths.insert(covered.w % 4);
            Surface expected = wholeStretch(frame.get(), c.windowWidth, c.windowHeight);
            ASSERT_EQ(firstDifference(window.get(), expected.get()), "same")
                << "after the change " << changed.x << "," << changed.y << " " << changed.w << "x"
                << changed.h;
        }
    }
    EXPECT_EQ(lengths.size(), 4u);
}

TEST(SdlFrameStretch, AChangeIsReadOnlyByTheWindowPixelsAroundIt) {
    os::SdlFrameStretch stretch;
    ASSERT_TRUE(stretch.setSizes(1280, 768, 1920, 1080));
    SDL_Rect covered, source;
    ASSERT_TRUE(stretch.cover({640, 384, 2, 2}, covered, source));
    // One and a half window pixels a frame pixel across, a few more for the neighbours read.
    EXPECT_LE(covered.w, 6);
    EXPECT_LE(covered.h, 6);
    EXPECT_LE(source.w, 5);
    EXPECT_LE(source.h, 5);
    EXPECT_FALSE(stretch.cover({10, 10, 0, 4}, covered, source));

    EXPECT_FALSE(stretch.setSizes(1, 768, 1920, 1080));
    EXPECT_FALSE(stretch.setSizes(1280, 768, 70000, 1080));
}

} // namespace
