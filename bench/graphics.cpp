// 2,000 textured quads a frame on SDL's software renderer: through PLGraphics (draw-state
// push, CPU transform, clip and blend set-up per quad) against the same quads sent straight to
// SDL_RenderGeometry. The ratio of the two is printed at the end. Then one full-screen
// picture a frame, upright (copied as a rectangle) and turned (drawn as a grid of cells), and
// an opaque one, fully shown and faded.
#include "os/RenderDevice.h"
#include "os/sdl/SdlRenderDevice.h"
#include "platform/PLGraphics.h"
#include "platform/PLImage.h"

#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

const int kQuads = 2000;
const int kWidth = 1280;
const int kHeight = 768;

struct Scene {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    PLImage::Ptr image;

    Scene() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
        renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
        std::vector<uint8_t> pixels(16 * 16 * 4);
        for (size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = static_cast<uint8_t>(i * 7);
        }
        image = PLImage::createFromRGBA(pixels.data(), 16, 16);
    }
    ~Scene() {
        image = nullptr;
        if (renderer) {
            SDL_DestroyRenderer(renderer);
        }
        if (window) {
            SDL_DestroyWindow(window);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

// The scene, or null with the benchmark stopped when SDL gave no software renderer.
Scene* readyScene(benchmark::State& state) {
    Scene& s = scene();
    if (!s.renderer || !s.image) {
        state.SkipWithError("no software renderer on the offscreen driver");
        return nullptr;
    }
    return &s;
}

void position(int i, float& x, float& y) {
    x = static_cast<float>((i * 37) % (kWidth - 16));
    y = static_cast<float>((i * 53) % (kHeight - 16));
}

void BM_PLGraphicsQuads(benchmark::State& state) {
    Scene* ready = readyScene(state);
    if (!ready) {
        return;
    }
    Scene& s = *ready;
    os::SdlRenderDevice device(s.renderer);
    for (auto _ : state) {
        SDL_RenderClear(s.renderer);
        PLGraphics graphics(device);
        for (int i = 0; i < kQuads; ++i) {
            PLDrawState drawState;
            position(i, drawState.transform.tx, drawState.transform.ty);
            graphics.pushState(drawState);
            graphics.drawImage(*s.image, 0, 0);
            graphics.popState();
        }
        SDL_RenderFlush(s.renderer);
    }
}

void BM_RawGeometryQuads(benchmark::State& state) {
    Scene* ready = readyScene(state);
    if (!ready) {
        return;
    }
    Scene& s = *ready;
    SDL_Texture* texture =
        SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_BGRA32, SDL_TEXTUREACCESS_STATIC, 16, 16);
    if (!texture) {
        state.SkipWithError("no texture");
        return;
    }
    SDL_UpdateTexture(texture, nullptr, s.image->getBgraPixels(), 16 * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    static const int kIndices[6] = {0, 1, 3, 0, 3, 2}; // as the render device sends them
    for (auto _ : state) {
        SDL_RenderClear(s.renderer);
        for (int i = 0; i < kQuads; ++i) {
            float x, y;
            position(i, x, y);
            const SDL_Vertex v[4] = {{{x, y}, {255, 255, 255, 255}, {0, 0}},
                                     {{x + 16, y}, {255, 255, 255, 255}, {1, 0}},
                                     {{x, y + 16}, {255, 255, 255, 255}, {0, 1}},
                                     {{x + 16, y + 16}, {255, 255, 255, 255}, {1, 1}}};
            SDL_RenderGeometry(s.renderer, texture, v, 4, kIndices, 6);
        }
        SDL_RenderFlush(s.renderer);
    }
    SDL_DestroyTexture(texture);
}

// A 1280 x 768 picture over the whole screen, turned by the argument in degrees.
void BM_FullScreenPicture(benchmark::State& state) {
    Scene* ready = readyScene(state);
    if (!ready) {
        return;
    }
    Scene& s = *ready;
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<uint8_t>(i * 13);
    }
    PLImage::Ptr picture = PLImage::createFromRGBA(pixels.data(), kWidth, kHeight);
    os::SdlRenderDevice device(s.renderer);
    for (auto _ : state) {
        SDL_RenderClear(s.renderer);
        PLGraphics graphics(device);
        PLDrawState drawState;
        drawState.transform.tx = kWidth / 2.0f;
        drawState.transform.ty = kHeight / 2.0f;
        drawState.rotation = static_cast<float>(state.range(0));
        graphics.pushState(drawState);
        graphics.drawImage(*picture, -kWidth / 2, -kHeight / 2);
        graphics.popState();
        SDL_RenderFlush(s.renderer);
    }
}

// An opaque 1280 x 768 picture over the whole screen at the first argument's opacity (of 255);
// with the second argument 1 one texel of it is not quite opaque, which takes it through the
// ARGB texture and SDL's converting blitter rather than the copy in the output's format.
void BM_OpaqueFullScreenPicture(benchmark::State& state) {
    Scene* ready = readyScene(state);
    if (!ready) {
        return;
    }
    Scene& s = *ready;
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>(i * 13);
    }
    if (state.range(1) == 1) {
        pixels[3] = 254;
    }
    PLImage::Ptr picture = PLImage::createFromRGBA(pixels.data(), kWidth, kHeight);
    os::SdlRenderDevice device(s.renderer);
    for (auto _ : state) {
        SDL_RenderClear(s.renderer);
        PLGraphics graphics(device);
        PLDrawState drawState;
        drawState.opacity = static_cast<float>(state.range(0)) / 255.0f;
        graphics.pushState(drawState);
        graphics.drawImage(*picture, 0, 0);
        graphics.popState();
        SDL_RenderFlush(s.renderer);
    }
}

BENCHMARK(BM_PLGraphicsQuads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawGeometryQuads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScreenPicture)->Arg(0)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpaqueFullScreenPicture)
    ->Args({255, 0})
    ->Args({255, 1})
    ->Args({128, 0})
    ->Args({128, 1})
    ->Unit(benchmark::kMillisecond);

// Keeps each run's real time per iteration, to print their ratio after all ran.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.times["BM_PLGraphicsQuads"];
    const double raw = reporter.times["BM_RawGeometryQuads"];
    if (ours > 0 && raw > 0) {
        std::printf("PLGraphics / raw SDL_RenderGeometry: %.3fx (target: at most 1.3x)\n",
                    ours / raw);
    }
    benchmark::Shutdown();
    return 0;
}
