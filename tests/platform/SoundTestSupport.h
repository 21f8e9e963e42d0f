// Shared pieces of the sound tests: the sound layer over an output that renders on demand,
// Ogg fixtures made once per process, and measurements of rendered sound.
#pragma once

#include "os/AudioOutput.h"
#include "os/test/TestAudioOutput.h"
#include "platform/PLSoundSystem.h"
#include "platform/SDSound.h"

#include "support/LogCapture.h"
#include "support/MountedFilesTest.h"
#include "support/OggEncoder.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace soundtest {

constexpr int kRate = 44100;

// Starts the layer over a test output; null when failOpen plays a machine without a device.
inline os::TestAudioOutput* startLayer(bool failOpen = false) {
    os::TestAudioOutput* created = nullptr;
    os::setAudioOutputFactory([&created, failOpen] {
        auto output = std::make_unique<os::TestAudioOutput>(failOpen);
        created = output.get();
        return output;
    });
    PLSoundSystem::destroy();
    PLSoundSystem::instance();
    os::setAudioOutputFactory(nullptr);
    return failOpen ? nullptr : created;
}

// Fixtures, encoded once: tones at 441 Hz so that pitch is easy to count.
inline const std::string& oneShotOgg() { // 0.5 s stereo 44100
    static const std::string data =
        testenv::encodeOgg(testenv::sineWave(441, 0.5, 0.5, 2, kRate), 2, kRate);
    return data;
}
inline const std::string& monoOgg() { // 0.5 s mono 22050
    static const std::string data =
        testenv::encodeOgg(testenv::sineWave(441, 0.5, 0.5, 1, 22050), 1, 22050);
    return data;
}
inline const std::string& shortLoopOgg() { // 0.2 s stereo: far less than a ring half
    static const std::string data =
        testenv::encodeOgg(testenv::sineWave(441, 0.2, 0.5, 2, kRate), 2, kRate);
    return data;
}
// 13 s stereo 44100, more PCM than the 2 MB ring (11.9 s): thirteen one-second tones at
// stepPitch(0..12), so the pitch tells which part of the file is playing.
inline double stepPitch(int second) {
    return 300.0 + 40.0 * second;
}
inline const std::vector<int16_t>& longPcm() {
    static const std::vector<int16_t> pcm = [] {
        std::vector<int16_t> all;
        for (int second = 0; second < 13; ++second) {
            const auto part = testenv::sineWave(stepPitch(second), 1.0, 0.5, 2, kRate);
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    }();
    return pcm;
}
inline const std::string& longOgg() {
    static const std::string data = testenv::encodeOgg(longPcm(), 2, kRate, -0.1f);
    return data;
}
inline const std::string& emptyOgg() { // valid headers, no samples
    static const std::string data = testenv::encodeOgg({}, 2, kRate);
    return data;
}

// Waits for the worker writing a stream's start: it takes milliseconds of the frames after a
// play, and a test renders them far faster than that.
inline void awaitWorker(SDBUFFER* s) {
    for (SDPrime* job : {s->prime.get(), s->starting.get()}) {
        if (job && job->done.valid()) {
            job->done.wait();
        }
    }
}

// Root mean square of one channel (0 left, 1 right) of interleaved stereo.
inline double rms(const std::vector<int16_t>& stereo, int channel, size_t from = 0,
                  size_t to = SIZE_MAX) {
    to = std::min(to, stereo.size() / 2);
    if (from >= to) {
        return 0.0;
    }
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) {
        const double v = stereo[2 * i + channel];
        sum += v * v;
    }
    return std::sqrt(sum / double(to - from));
}

// Frequency of a tone from its rising zero crossings.
inline double pitch(const std::vector<int16_t>& stereo, int channel, size_t from = 0,
                    size_t to = SIZE_MAX) {
    to = std::min(to, stereo.size() / 2);
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if (stereo[2 * (i - 1) + channel] < 0 && stereo[2 * i + channel] >= 0) {
            if (crossings == 0) {
                first = i;
            }
            last = i;
            ++crossings;
        }
    }
    if (crossings < 2) {
        return 0.0;
    }
    return double(crossings - 1) * kRate / double(last - first);
}

// Frames from `from` on until the sound falls silent for good (the last audible frame + 1).
inline size_t audibleLength(const std::vector<int16_t>& stereo, int threshold = 200) {
    size_t end = 0;
    for (size_t i = 0; i < stereo.size() / 2; ++i) {
        if (std::abs(stereo[2 * i]) > threshold || std::abs(stereo[2 * i + 1]) > threshold) {
            end = i + 1;
        }
    }
    return end;
}

// Renders `seconds` in fixed steps of 1/60 s, calling step() after each.
template <class Step>
std::vector<int16_t> renderSteps(os::TestAudioOutput* output, double seconds, Step step) {
    std::vector<int16_t> all;
    const size_t perStep = kRate / 60;
    const size_t steps = static_cast<size_t>(seconds * 60.0 + 0.5);
    for (size_t i = 0; i < steps; ++i) {
        std::vector<int16_t> part = output->render(perStep);
        all.insert(all.end(), part.begin(), part.end());
        step();
    }
    return all;
}

} // namespace soundtest

// A mounted asset tree with the sound layer running on a test output.
class SoundLayerTest : public MountedFilesTest {
protected:
    void SetUp() override {
        MountedFilesTest::SetUp();
        output = soundtest::startLayer();
    }
    void TearDown() override {
        PLSoundSystem::destroy();
        MountedFilesTest::TearDown();
    }

    os::TestAudioOutput* output = nullptr;
};
