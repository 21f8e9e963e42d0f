// The software mixer under the sound layer: voices of 16-bit PCM with the controls of a
// hardware sound buffer (volume in hundredths of a decibel, pan, frequency, one-shot or looping
// play; streaming rings that play only what was appended), mixed to 44100 Hz 16-bit stereo
// for an audio output, with a limiter that turns the mix down where a burst of sounds would
// pass a decibel under full scale. All state sits behind one lock: the output's thread renders
// while the main thread changes voices and the sound layer's workers append to streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace os {

// Voice handles are never reused within a process, so a stale handle finds nothing.
using VoiceId = uint32_t;
constexpr VoiceId kNoVoice = 0;

enum VoiceCaps : unsigned {
    VOICE_CAP_PAN = 1,
    VOICE_CAP_FREQUENCY = 2,
    // A ring written while it plays: it takes samples only through appendVoice and plays only
    // what was appended since its cursor was last set, waiting silent where that ends, so an
    // earlier pass left in the ring is never heard.
    VOICE_CAP_STREAM = 4,
};

class AudioMixer {
public:
    static constexpr int kOutputRate = 44100;
    static constexpr int kOutputChannels = 2;
    static constexpr int32_t kSilence = -10000; // hundredths of a decibel
    static constexpr int32_t kPanLeft = -10000; // right channel silent
    static constexpr int32_t kPanRight = 10000; // left channel silent
    static constexpr uint32_t kMinFrequency = 100;
    static constexpr uint32_t kMaxFrequency = 200000;
    static constexpr int kMinSourceRate = 8000;
    static constexpr int kMaxSourceRate = 192000;
    // The highest sample the mix reaches: 1 dB under full scale.
    static constexpr int16_t kPeakCeiling = 29204;

    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    static bool isSupportedFormat(int channels, int rate);

    // A stopped voice holding `bytes` bytes of silence; kNoVoice for an unsupported format or
    // a size that is zero or not whole frames.
    VoiceId createVoice(int channels, int rate, uint32_t bytes, unsigned caps);
    // A stopped voice sharing the original's samples, with its volume, pan and frequency.
    VoiceId duplicateVoice(VoiceId original);
    void releaseVoice(VoiceId id);

    // Copies samples in; fails when the range leaves the voice, and for a streaming voice.
    bool writeVoice(VoiceId id, uint32_t offset, const void* data, uint32_t bytes);
    // A streaming voice: copies whole frames in after those appended last, wrapping round the
    // ring, and lets the cursor play them; fails when they would overwrite frames not yet
    // played.
    bool appendVoice(VoiceId id, const void* data, uint32_t bytes);
    // A streaming voice's appended bytes its cursor has not played yet.
    bool getQueued(VoiceId id, uint32_t& bytes) const;

    // Playing an already playing voice only changes its looping flag.
    bool play(VoiceId id, bool looping);
    bool stop(VoiceId id);
    bool isPlaying(VoiceId id) const;
    // The play cursor in bytes; a streaming voice has nothing left to play after it is set.
    bool setPosition(VoiceId id, uint32_t bytes);
    bool getPosition(VoiceId id, uint32_t& bytes) const;

    bool setVolume(VoiceId id, int32_t hundredthsDb);
    bool getVolume(VoiceId id, int32_t& hundredthsDb) const;
    // Needs VOICE_CAP_PAN.
    bool setPan(VoiceId id, int32_t pan);
    // Needs VOICE_CAP_FREQUENCY; 0 goes back to the voice's own rate.
    bool setFrequency(VoiceId id, uint32_t hz);
    bool getFrequency(VoiceId id, uint32_t& hz) const;

    void setMasterVolume(int32_t hundredthsDb);
    int32_t getMasterVolume() const;

    size_t voiceCount() const;
    // True while a playing voice can be heard or the limiter is still letting a burst go.
    bool isHeard() const;

    // Mixes the next `frames` stereo frames into out (interleaved), advancing every playing voice.
    void render(int16_t* out, size_t frames);

private:
    struct Voice;
    Voice* find(VoiceId id) const;
    // Adds the voice into mix and moves it on; a null mix only moves it on.
    static void mixVoice(Voice& voice, float* mix, size_t frames);
    bool audible(const Voice& voice) const;
    // Fills m_gains with each frame's gain, master volume included, keeping the mix within
    // full scale.
    void limit(size_t frames);

    mutable std::mutex m_mutex;
    std::map<VoiceId, std::unique_ptr<Voice>> m_voices;
    int32_t m_masterVolume = 0;
    float m_masterGain = 1.0f;
    std::vector<float> m_mix;
    std::vector<float> m_gains;
    float m_limiterGain = 1.0f; // the limiter's gain at the end of the last block
};

} // namespace os
