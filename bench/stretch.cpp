// Full screen on the software renderer: the frame, drawn at the layout's size, stretched to a
// 1920x1080 window by SDL whole, against only the window's parts that read a change, as the
// map's three drifting clouds change it each frame (each part copied out of the frame first,
// as the device reads it back).
#include "os/sdl/SdlFrameStretch.h"

#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

const int kWindowWidth = 1920;
const int kWindowHeight = 1080;

struct Surfaces {
    SDL_Surface* frame;
    SDL_Surface* window;
    explicit Surfaces(int frameWidth) {
        frame = SDL_CreateRGBSurfaceWithFormat(0, frameWidth, 768, 32, SDL_PIXELFORMAT_RGB888);
        window = SDL_CreateRGBSurfaceWithFormat(0, kWindowWidth, kWindowHeight, 32,
                                                SDL_PIXELFORMAT_RGB888);
        if (!frame) {
            return;
        }
        std::mt19937 random(52);
        auto* pixels = static_cast<uint32_t*>(frame->pixels);
        for (int i = 0; i < frame->w * frame->h; ++i) {
            pixels[i] = uint32_t(random());
        }
    }
    ~Surfaces() {
        SDL_FreeSurface(frame);
        SDL_FreeSurface(window);
    }
};

void BM_WholeStretch(benchmark::State& state) {
    Surfaces s(int(state.range(0)));
    if (!s.frame || !s.window) {
        state.SkipWithError("no surfaces");
        return;
    }
    for (auto _ : state) {
        SDL_SoftStretchLinear(s.frame, nullptr, s.window, nullptr);
        benchmark::ClobberMemory();
    }
}

void BM_CloudsStretch(benchmark::State& state) {
    Surfaces s(int(state.range(0)));
    if (!s.frame || !s.window) {
        state.SkipWithError("no surfaces");
        return;
    }
    os::SdlFrameStretch stretch;
    stretch.setSizes(s.frame->w, s.frame->h, kWindowWidth, kWindowHeight);
    const SDL_Rect clouds[] = {{322, 155, 226, 94}, {375, 366, 226, 94}, {0, 304, 196, 94}};
    std::vector<uint8_t> part;
    int64_t pixels = 0;
    for (auto _ : state) {
        for (const SDL_Rect& cloud : clouds) {
            SDL_Rect window, source;
            stretch.cover(cloud, window, source);
            part.resize(size_t(source.w) * source.h * 4);
            for (int y = 0; y < source.h; ++y) {
                std::memcpy(&part[size_t(y) * source.w * 4],
                            static_cast<const uint8_t*>(s.frame->pixels) +
                                (source.y + y) * s.frame->pitch + source.x * 4,
                            size_t(source.w) * 4);
            }
            stretch.stretch(part.data(), source.w * 4, source,
                            static_cast<uint8_t*>(s.window->pixels), s.window->pitch, window);
            pixels += int64_t(window.w) * window.h;
        }
        benchmark::ClobberMemory();
    }
    state.counters["window px"] = double(pixels) / double(state.iterations());
}

} // namespace

BENCHMARK(BM_WholeStretch)->Arg(1280)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloudsStretch)->Arg(1280)->Arg(1024)->Unit(benchmark::kMillisecond);
