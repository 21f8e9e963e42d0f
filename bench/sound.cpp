// Mixing cost of the sound layer: 32 voices (mono and stereo, some at other rates or pitches,
// some streamed through their rings) for 10 seconds of audio, stepped at 1/60 s as the game
// does. The counter cpu_over_audio is CPU time over audio time (0.01 = 1% of one core). And
// what a screen pushing its music pays on the main thread to start a stream not decoded ahead:
// the counter mainCpuMs (a worker writes the stream's start meanwhile).
#include "files/KZFileSystem.h"
#include "os/AudioOutput.h"
#include "os/test/TestAudioOutput.h"
#include "platform/PLSound.h"
#include "platform/PLSoundSystem.h"
#include "platform/SDSound.h"

#include "support/OggEncoder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

struct Voices {
    os::TestAudioOutput* output = nullptr;
    std::vector<std::unique_ptr<PLSound>> sounds;
    std::unique_ptr<PLSound> music; // 13 s of 44100 Hz stereo, streamed, not playing
};

std::string writeOgg(const std::string& folder, const std::string& name, int channels, int rate,
                     double seconds) {
    const auto pcm = testenv::sineWave(330, seconds, 0.1, channels, rate);
    std::ofstream(folder + name, std::ios::binary) << testenv::encodeOgg(pcm, channels, rate);
    return "/assets/" + name;
}

Voices& setUp() {
    static Voices voices;
    if (voices.output) {
        return voices;
    }
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("sound-bench-" + std::to_string(getpid())))
            .string() +
        "/";
    std::filesystem::create_directories(folder);
    KZFileSystem::instance()->mountLocal("/assets/", folder, false);
    os::setAudioOutputFactory([] {
        auto output = std::make_unique<os::TestAudioOutput>();
        voices.output = output.get();
        return output;
    });
    PLSoundSystem::instance();

    const std::string monoSlow = writeOgg(folder, "mono22050.ogg", 1, 22050, 2.0);
    const std::string stereo = writeOgg(folder, "stereo44100.ogg", 2, 44100, 2.0);
    const std::string streamMono = writeOgg(folder, "stream22050.ogg", 1, 22050, 4.0);
    const std::string streamStereo = writeOgg(folder, "stream44100.ogg", 2, 44100, 4.0);
    PLSoundFlags pitched;
    pitched.frequencyControl = true;
    PLSoundFlags streaming;
    streaming.streaming = true;
    for (int i = 0; i < 32; ++i) {
        const bool streamed = i % 4 == 3;
        const std::string& path =
            streamed ? (i % 8 == 3 ? streamMono : streamStereo) : (i % 2 == 0 ? monoSlow : stereo);
        voices.sounds.push_back(std::make_unique<PLSound>(streamed ? streaming : pitched, path));
        SDBUFFER* buffer = voices.sounds.back()->getBuffer();
        if (i % 5 == 1) {
            SDSetFrequency(buffer, voices.sounds.back()->getFrequency() * 3 / 2);
        }
        SDSetVolume(600, buffer);
        SDPlay(buffer, true);
    }
    voices.music =
        std::make_unique<PLSound>(streaming, writeOgg(folder, "music44100.ogg", 2, 44100, 13.0));
    // The streamed voices hold their files open: they go before the file system does.
    std::atexit([] {
        setUp().sounds.clear();
        setUp().music.reset();
    });
    return voices;
}

void BM_Mix32VoicesFor10Seconds(benchmark::State& state) {
    Voices& voices = setUp();
    if (!voices.output) {
        state.SkipWithError("no audio output");
        return;
    }
    for (const auto& sound : voices.sounds) {
        if (sound->getFrequency() == 0) {
            state.SkipWithError("a voice's Ogg file did not load");
            return;
        }
    }
    double cpuSeconds = 0.0;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        for (int step = 0; step < 600; ++step) {
            benchmark::DoNotOptimize(voices.output->render(44100 / 60));
            SDUpdate();
        }
        cpuSeconds += double(std::clock() - start) / CLOCKS_PER_SEC;
    }
    state.counters["cpu_over_audio"] = cpuSeconds / (10.0 * double(state.iterations()));
}
BENCHMARK(BM_Mix32VoicesFor10Seconds)->Unit(benchmark::kMillisecond);

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_StreamStart(benchmark::State& state) {
    Voices& voices = setUp();
    SDBUFFER* music = voices.music ? voices.music->getBuffer() : nullptr;
    if (!voices.output || !music || music->buffer == os::kNoVoice) {
        state.SkipWithError("no stream to start");
        return;
    }
    double mainCpu = 0.0;
    for (auto _ : state) {
        const double start = threadCpuSeconds();
        if (!SDPlay(music, true)) {
            state.SkipWithError("the stream did not start");
            return;
        }
        mainCpu += threadCpuSeconds() - start;
        state.PauseTiming();
        SDStop(music);
        state.ResumeTiming();
    }
    state.counters["mainCpuMs"] = 1000.0 * mainCpu / double(state.iterations());
}
BENCHMARK(BM_StreamStart)->Unit(benchmark::kMicrosecond);

} // namespace
