// The real game on the generated assets played by a seeded monkey from a new player: random
// clicks, drags, right-clicks, pointer moves and keys aimed at whatever takes input, the clock
// covering several fixed steps a frame. Nothing may crash, trip a sanitizer or log an error
// outside the listed set; the live heap after the warm-up and the entity count stay bounded.
#include "game/GameTestSupport.h"

#include "base/MRK3Save.h"
#include "core/KZMath.h"
#include "files/PLProfileSystem.h"
#include "map/COMap.h"
#include "map/COMapPrivate.h"
#include "platform/PLGraphics.h"
#include "platform/PLImage.h"
#include "scene/KZCO2DRenderSystem.h"
#include "support/LogCapture.h"
#include "support/Monkey.h"

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer's runtime; the compiler ships no header for it here.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Bytes the program holds from the allocator: AddressSanitizer's own count under it (its
// quarantine keeps freed blocks resident, so the resident size says nothing there).
double liveHeapMegabytes() {
#if defined(__SANITIZE_ADDRESS__)
    return double(__sanitizer_get_current_allocated_bytes()) / (1024.0 * 1024.0);
#else
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
#endif
}

class SoakTest : public GeneratedAssetsTest {
protected:
    // A new player named at the first menu; the menu stays for the monkey.
    void newPlayerAtTheMenu() {
        // Frames follow each other at once: the clock is the test's.
        game.setSleep([](double) {});
        start();
        click(640, 300);
        click(640, 300);
        run(0.5);
        click(640, 600);
        click(640, 600);
        run(1.0);
        type("Monkey");
        click(640, 462);
        run(1.0);
        ASSERT_EQ(PLProfileSystem::instance()->getCurrentUser(), "Monkey");
    }

    struct Figures {
        long frames = 0;
        double warmHeap = 0, endHeap = 0;
        int warmEntities = 0, peakEntities = 0;
    };

    // The live heap once the pictures queued ahead are decoded: how far the decoders got by
    // then depends on the machine's pace, not on the play.
    static double settledHeapMegabytes() {
        PLImage::finishDecodingAhead();
        return liveHeapMegabytes();
    }

    // Frames of monkey input up to the budget, the live heap read after the warm-up's frames
    // and after the last. Both points are frames of play on the test's clock, so a slow or
    // loaded machine measures the same stretch of the same run as a quick one, only later.
    Figures play(uint32_t seed, long maxFrames, long warmFrames) {
        Figures figures;
        gRandomGenerator.seed(static_cast<int32_t>(seed));
        monkey::Monkey player(seed);
        const auto begin = std::chrono::steady_clock::now();
        for (long i = 0; i < maxFrames; ++i) {
            const int steps = player.frame();
            bool running = true;
            frame(steps / 60.0, &running);
            if (!running) {
                ADD_FAILURE() << "the game ended by itself at frame " << i;
                break;
            }
            figures.frames = i + 1;
            if (figures.frames == warmFrames) {
                figures.warmHeap = settledHeapMegabytes();
                figures.warmEntities = monkey::entitiesAlive();
                figures.peakEntities = std::max(figures.peakEntities, figures.warmEntities);
            }
            if (i % 600 == 0) {
                figures.peakEntities = std::max(figures.peakEntities, monkey::entitiesAlive());
            }
        }
        figures.endHeap = settledHeapMegabytes();
        figures.peakEntities = std::max(figures.peakEntities, monkey::entitiesAlive());
        // Reported only: the run's length is the frame budget, whatever this says.
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        std::string visited;
        for (const std::string& screen : player.screens()) {
            visited += " " + screen;
        }
        RecordProperty("screens", visited);
        std::printf("seed %u: %ld frames in %.0f s, %ld actions, screens:%s; live heap %.1f MB "
                    "after %ld frames of warm-up, %.1f MB at the end (growth %.1f MB); entities "
                    "%d after the warm-up, peak %d\n",
                    seed, figures.frames, seconds, player.actions(), visited.c_str(),
                    figures.warmHeap, warmFrames, figures.endHeap,
                    figures.endHeap - figures.warmHeap, figures.warmEntities, figures.peakEntities);
        return figures;
    }

    void expectClean(LogCapture& log) {
        const std::vector<std::string> errors = monkey::unexpectedErrors(log.text());
        EXPECT_TRUE(errors.empty()) << errors.size() << " unexpected error lines, the first: "
                                    << (errors.empty() ? "" : errors.front());
    }
};

// Random play for a frame budget, a few minutes on a quiet machine; the run's figures are
// printed. The budget alone ends it, and the warm-up is a share of it in frames, so every
// machine plays and measures the same run however long it takes (a time limit once cut loaded
// runs short and moved their warm-up, and a faster machine reached screens, and their
// pictures, that a slower one never did). MERCANTO_SOAK_FRAMES and MERCANTO_SOAK_SEED change
// the budget and the seed.
TEST_F(SoakTest, TwoMinutesOfRandomPlay) {
    LogCapture log;
    newPlayerAtTheMenu();
    const char* frames = std::getenv("MERCANTO_SOAK_FRAMES");
    const long budget = frames ? std::atol(frames) : 30000;
    const char* seed = std::getenv("MERCANTO_SOAK_SEED");
    const Figures figures =
        play(seed ? uint32_t(std::strtoul(seed, nullptr, 10)) : 20261214u, budget, budget * 2 / 5);
    EXPECT_EQ(figures.frames, budget);
    EXPECT_LT(figures.endHeap - figures.warmHeap, 5.0) << "live heap growth after the warm-up";
    EXPECT_LT(figures.peakEntities, 20000);
    expectClean(log);
}

// The largest single allocation SDL makes while a watch lives; the old functions serve them.
size_t g_largest = 0;
SDL_malloc_func g_malloc;
SDL_calloc_func g_calloc;
SDL_realloc_func g_realloc;
SDL_free_func g_free;

class SdlAllocationWatch {
public:
    SdlAllocationWatch() {
        SDL_GetMemoryFunctions(&g_malloc, &g_calloc, &g_realloc, &g_free);
        SDL_SetMemoryFunctions(
            [](size_t size) {
                g_largest = std::max(g_largest, size);
                return g_malloc(size);
            },
            [](size_t count, size_t size) {
                g_largest = std::max(g_largest, count * size);
                return g_calloc(count, size);
            },
            [](void* memory, size_t size) {
                g_largest = std::max(g_largest, size);
                return g_realloc(memory, size);
            },
            [](void* memory) { g_free(memory); });
        g_largest = 0;
    }
    ~SdlAllocationWatch() { SDL_SetMemoryFunctions(g_malloc, g_calloc, g_realloc, g_free); }
    size_t largest() const { return g_largest; }
};

// A returning player's map, its World button pressed, and random play from there, with the
// frames of the zoom and every tenth one after it drawn full size through SDL's software
// renderer: no frame makes SDL allocate more than a few screens' worth (the zoom's first
// frames once made it stretch the whole world picture, 12,544 x 7,526 pixels, at once).
TEST_F(SoakTest, RandomPlayFromTheWorldView) {
    LogCapture log;
    newPlayerAtTheMenu();
    MRK3Save::setMode(true);
    MRK3Save::setNumPlay(2);
    for (int n = 1; n <= 9; ++n) {
        MRK3Save::setMapTutorialDone(n);
    }
    PLProfileSystem::instance()->save();
    clickOn(childOfType(root(), "mainMenu"), "play");
    run(0.3);
    KZEntity* stage = childOfType(root(), "Rio_Map");
    ASSERT_NE(stage, nullptr);
    COMapPrivate* map = stage->getComponent<COMap>()->getPrivate();
    clickOn(map->zoomButton);
    ASSERT_NE(childOfType(root(), "mapZoomOut"), nullptr) << "the world view is up";

    auto canvas = os::createOffscreenCanvas(monkey::kScreenWidth, monkey::kScreenHeight);
    ASSERT_TRUE(canvas);
    SdlAllocationWatch watch;
    monkey::Monkey player(20261215u);
    std::vector<uint8_t> pixels;
    const long frames = 600;
    for (long i = 0; i < frames; ++i) {
        const bool zooming = i < 60;
        bool running = true;
        frame(zooming ? 1.0 / 60.0 : player.frame() / 60.0, &running);
        ASSERT_TRUE(running) << "the game ended by itself at frame " << i;
        if (zooming || i % 10 == 0) {
            canvas->clear(0, 0, 0, 255);
            {
                PLGraphics graphics(*canvas);
                KZCO2DRenderSystem::instance()->drawTree(graphics);
            }
            // SDL draws what it queued when the picture is read.
            ASSERT_TRUE(canvas->readPixels(pixels));
        }
    }
    // The largest picture's texture, or a screen and a margin stretched at once.
    EXPECT_LT(watch.largest(), size_t(16) << 20);
    std::string visited;
    for (const std::string& screen : player.screens()) {
        visited += " " + screen;
    }
    std::printf("world view: largest SDL allocation %.1f MB, screens:%s\n",
                double(watch.largest()) / (1024.0 * 1024.0), visited.c_str());
    expectClean(log);
}

} // namespace
