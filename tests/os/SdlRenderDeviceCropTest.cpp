// Upright pictures reaching past the output on SDL's software renderer: each is drawn from the
// part that shows, with no temporary picture of its whole stretched size, and every pixel
// matches the same picture drawn whole on a canvas large enough to hold it, inside the clip.
#include "os/RenderDevice.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kOutWidth = 48;
constexpr int kOutHeight = 32;
// Room around the output on the reference canvas: the largest picture fits inside it whole.
constexpr int kRoom = 400;

// The largest single allocation SDL makes while watched.
size_t g_largest = 0;
SDL_malloc_func g_malloc;
SDL_calloc_func g_calloc;
SDL_realloc_func g_realloc;
SDL_free_func g_free;

void* watchedMalloc(size_t size) {
    g_largest = std::max(g_largest, size);
    return g_malloc(size);
}
void* watchedCalloc(size_t count, size_t size) {
    g_largest = std::max(g_largest, count * size);
    return g_calloc(count, size);
}
void* watchedRealloc(void* memory, size_t size) {
    g_largest = std::max(g_largest, size);
    return g_realloc(memory, size);
}
void watchedFree(void* memory) {
    g_free(memory);
}

// Watches SDL's allocations while it lives; the old functions keep serving them.
class AllocationWatch {
public:
    AllocationWatch() {
        SDL_GetMemoryFunctions(&g_malloc, &g_calloc, &g_realloc, &g_free);
        SDL_SetMemoryFunctions(watchedMalloc, watchedCalloc, watchedRealloc, watchedFree);
        g_largest = 0;
    }
    ~AllocationWatch() { SDL_SetMemoryFunctions(g_malloc, g_calloc, g_realloc, g_free); }
    size_t largest() const { return g_largest; }
};

// A picture whose every texel differs from its neighbours, so that a stretch shifted by a
// fraction of a texel shows.
struct NoisyPicture {
    NoisyPicture(int w, int h) : width(w), height(h), rgba(size_t(w) * h * 4) {
        uint32_t seed = 12345;
        for (size_t i = 0; i < rgba.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            rgba[i] = (i % 4 == 3) ? 255 : uint8_t(seed >> 16);
        }
    }
    os::TextureSource source(std::shared_ptr<os::DeviceTexture>* cache) const {
        return {rgba.data(), width, height, cache};
    }
    int width, height;
    std::vector<uint8_t> rgba;
};

void drawPicture(os::RenderDevice& device, const NoisyPicture& picture,
                 std::shared_ptr<os::DeviceTexture>& cache, float x, float y, float scale,
                 uint8_t alpha) {
    const float w = picture.width * scale, h = picture.height * scale;
    os::Vertex quad[4];
    const float xs[4] = {x, x + w, x, x + w}, ys[4] = {y, y, y + h, y + h};
    for (int i = 0; i < 4; ++i) {
        quad[i].x = xs[i];
        quad[i].y = ys[i];
        quad[i].u = float(i % 2);
        quad[i].v = float(i / 2);
        quad[i].a = alpha;
    }
    const os::TextureSource source = picture.source(&cache);
    device.drawQuad(quad, &source, os::Blend::Alpha);
}

struct QuadCase {
    const char* name;
    int picture; // index into the pictures
    float x, y, scale;
    uint8_t alpha;
    bool clipped; // drawn inside kClip rather than the whole output
};

const os::ClipRect kClip{8, 6, 40, 26};
const uint8_t kBackground[4] = {30, 60, 90, 255};

TEST(SdlRenderDeviceCrop, UprightPicturesPastTheOutputDrawOnlyWhatShows) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto canvas = os::createOffscreenCanvas(kOutWidth, kOutHeight);
    auto reference = os::createOffscreenCanvas(kOutWidth + 2 * kRoom, kOutHeight + 2 * kRoom);
    ASSERT_TRUE(canvas && reference);
    const NoisyPicture pictures[] = {NoisyPicture(16, 12), NoisyPicture(64, 48)};
    // Exact cases: the stretch from a cut starts on the same texel phase as the whole one. At
    // x10 SDL's stretch steps by a truncated 1/65536 of a texel, so a cut many texels in would
    // drift by a 128th of a texel from the whole: these x10 cuts stay a few texels in.
    const QuadCase cases[] = {
        {"inside", 0, 10, 8, 1, 255, false},
        {"inside x2.5", 0, 4, 3, 2.5f, 200, false},
        {"over the left edge", 0, -7, 9, 1, 255, false},
        {"over the right edge", 0, 40, 9, 1, 255, false},
        {"over the top edge", 0, 9, -5, 1, 255, false},
        {"over the bottom edge", 0, 9, 27, 1, 255, false},
        {"x2.5 over the left edge", 0, -13, 2, 2.5f, 255, false},
        {"x2.5 over the right edge", 0, 30.5f, 2, 2.5f, 160, false},
        {"x2.5 over the top edge", 0, 5, -11, 2.5f, 255, false},
        {"x2.5 over the bottom edge", 0, 5, 12.25f, 2.5f, 160, false},
        {"x10 over the left edge", 0, -130, -40, 10, 255, false},
        {"x10 over the right edge", 0, 20, -40, 10, 160, false},
        {"x10 over the top edge", 0, -50, -100, 10, 255, false},
        {"x10 over the bottom edge", 0, -50, 20, 10, 160, false},
        {"x10 over every edge", 0, -57, -43, 10, 51, false},
        {"x10 over every edge, clipped", 0, -57, -43, 10, 255, true},
        {"x8 over every edge", 1, -200, -150, 8, 255, false},
        {"x8 over every edge, clipped", 1, -200, -150, 8, 128, true},
        {"x10 off the output", 0, -300, 10, 10, 255, false},
    };
    for (const QuadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const NoisyPicture& picture = pictures[c.picture];
        std::vector<uint8_t> drawn, whole;
        size_t largest = 0;
        {
            std::shared_ptr<os::DeviceTexture> cache;
            canvas->clear(30, 60, 90, 255);
            canvas->setClip(c.clipped ? kClip : os::ClipRect{0, 0, kOutWidth, kOutHeight});
            AllocationWatch watch;
            drawPicture(*canvas, picture, cache, c.x, c.y, c.scale, c.alpha);
            ASSERT_TRUE(canvas->readPixels(drawn));
            largest = watch.largest();
        }
        {
            std::shared_ptr<os::DeviceTexture> cache;
            reference->clear(30, 60, 90, 255);
            reference->setClip({0, 0, kOutWidth + 2 * kRoom, kOutHeight + 2 * kRoom});
            drawPicture(*reference, picture, cache, c.x + kRoom, c.y + kRoom, c.scale, c.alpha);
            ASSERT_TRUE(reference->readPixels(whole));
        }
        // The picture's texture and a stretch of the output plus a few texels each side; the
        // whole stretched x10 picture alone would take 76,800 bytes, the x8 one 786,432.
        const size_t most = std::max(size_t(picture.width) * picture.height * 4,
                                     size_t(kOutWidth + 40) * (kOutHeight + 40) * 4);
        EXPECT_LE(largest, most);
        int differing = 0;
        const int referenceWidth = kOutWidth + 2 * kRoom;
        for (int y = 0; y < kOutHeight; ++y) {
            for (int x = 0; x < kOutWidth; ++x) {
                const uint8_t* a = &drawn[(size_t(y) * kOutWidth + x) * 4];
                const bool shows = !c.clipped || (x >= kClip.left && x < kClip.right &&
                                                  y >= kClip.top && y < kClip.bottom);
                const uint8_t* b =
                    shows ? &whole[(size_t(y + kRoom) * referenceWidth + x + kRoom) * 4]
                          : kBackground;
                if (std::memcmp(a, b, 4) != 0 && ++differing <= 3) {
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(a[0]) << ","
                                  << int(a[1]) << "," << int(a[2]) << " against " << int(b[0])
                                  << "," << int(b[1]) << "," << int(b[2]);
                }
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

} // namespace
