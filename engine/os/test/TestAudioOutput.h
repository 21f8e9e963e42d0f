// An audio output without a sound card: it mixes only when a test asks, so sound can be
// measured in memory; it can also play a machine without an audio device.
#pragma once

#include "os/AudioOutput.h"

#include <cstdint>
#include <vector>

namespace os {

class TestAudioOutput : public AudioOutput {
public:
    explicit TestAudioOutput(bool failOpen = false) : m_failOpen(failOpen) {}

    bool open(AudioMixer& mixer) override;
    void close() override;
    bool suspend() override;
    bool resume() override;

    bool isOpen() const { return m_mixer != nullptr; }
    bool isSuspended() const { return m_suspended; }
    // The next frames of the mix, interleaved stereo; empty while closed or suspended.
    std::vector<int16_t> render(size_t frames);

private:
    bool m_failOpen;
    AudioMixer* m_mixer = nullptr;
    bool m_suspended = false;
};

} // namespace os
