// Where the mixer's sound goes: the sound card (pulling mixed samples on its own thread) or,
// in tests, an output that renders only when asked. One is chosen when the sound layer starts.
#pragma once

#include <functional>
#include <memory>

namespace os {

class AudioMixer;

class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // Starts taking 44100 Hz 16-bit stereo from the mixer; false when there is no device.
    virtual bool open(AudioMixer& mixer) = 0;
    // After this the mixer is no longer touched.
    virtual void close() = 0;
    // Lets the device and its thread rest while nothing needs hearing: the mixer is not
    // touched until resume. False when the output is not open.
    virtual bool suspend() = 0;
    // Takes samples again; false when the device could not be had back (it stays at rest).
    virtual bool resume() = 0;
};

using AudioOutputFactory = std::function<std::unique_ptr<AudioOutput>()>;

// The installed factory's output, else the sound card's.
std::unique_ptr<AudioOutput> createAudioOutput();
// Tests install their output here; an empty factory brings the sound card back.
void setAudioOutputFactory(AudioOutputFactory factory);

// The sound card through SDL.
std::unique_ptr<AudioOutput> createSdlAudioOutput();

} // namespace os
