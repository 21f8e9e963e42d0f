#include "os/AudioMixer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace os {

namespace {

std::atomic<VoiceId> gLastVoiceId{kNoVoice};

// One frame in the 32.32 fixed point of play cursors.
constexpr int64_t kFrameFraction = int64_t(1) << 32;

float decibelGain(int32_t hundredthsDb) {
    if (hundredthsDb <= AudioMixer::kSilence) {
        return 0.0f;
    }
    return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

// The limiter on the mix: a frame whose sum passes the ceiling gets the gain that brings it
// there, reached over a short ramp ahead of it within the block; the gain then recovers
// slowly, so that a burst turns the mix down smoothly instead of clipping or pumping. The
// ceiling stays a decibel under full scale, so that a busy mix never sits pinned at the
// converter's limit; a mix under it passes untouched.
constexpr float kCeiling = static_cast<float>(AudioMixer::kPeakCeiling);
constexpr float kAttackSeconds = 0.002f;
constexpr float kReleaseSeconds = 0.15f;
// Near enough to 1 to end the recovery: less than a thousandth of a decibel.
constexpr float kLeastCut = 0.0001f;

int16_t toSample(float value) {
    const float rounded = value >= 0.0f ? value + 0.5f : value - 0.5f;
    return static_cast<int16_t>(std::clamp(rounded, -32768.0f, 32767.0f));
}

} // namespace

struct AudioMixer::Voice {
    std::shared_ptr<std::vector<int16_t>> samples;
    int channels = 1;
    uint32_t frames = 0;
    uint32_t rate = 0;
    uint32_t frequency = 0;
    unsigned caps = 0;
    int32_t volume = 0;
    int32_t pan = 0;
    float gainLeft = 1.0f;
    float gainRight = 1.0f;
    uint64_t position = 0; // frames, 32.32 fixed point
    // A streaming voice: the frame the next append goes to, and how far the cursor may still
    // move (32.32; below 0 when a step larger than a frame took it past the last append).
    uint32_t writeAt = 0;
    int64_t queued = 0;
    bool playing = false;
    bool looping = false;

    uint32_t blockAlign() const { return static_cast<uint32_t>(channels) * 2; }

    void updateGains() {
        const float gain = decibelGain(volume);
        gainLeft = pan > 0 ? gain * decibelGain(-pan) : gain;
        gainRight = pan < 0 ? gain * decibelGain(pan) : gain;
    }
};

AudioMixer::AudioMixer() = default;
AudioMixer::~AudioMixer() = default;

bool AudioMixer::isSupportedFormat(int channels, int rate) {
    return (channels == 1 || channels == 2) && rate >= kMinSourceRate && rate <= kMaxSourceRate;
}

AudioMixer::Voice* AudioMixer::find(VoiceId id) const {
    auto found = m_voices.find(id);
    return found == m_voices.end() ? nullptr : found->second.get();
}

VoiceId AudioMixer::createVoice(int channels, int rate, uint32_t bytes, unsigned caps) {
    if (!isSupportedFormat(channels, rate) || bytes == 0 || bytes % (channels * 2) != 0) {
        return kNoVoice;
    }
    auto voice = std::make_unique<Voice>();
    voice->samples = std::make_shared<std::vector<int16_t>>(bytes / 2, int16_t(0));
    voice->channels = channels;
    voice->frames = bytes / voice->blockAlign();
    voice->rate = static_cast<uint32_t>(rate);
    voice->frequency = voice->rate;
    voice->caps = caps;
    const VoiceId id = ++gLastVoiceId;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_voices.emplace(id, std::move(voice));
    return id;
}

VoiceId AudioMixer::duplicateVoice(VoiceId original) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Voice* source = find(original);
    if (!source) {
        return kNoVoice;
    }
    auto voice = std::make_unique<Voice>(*source);
    voice->position = 0;
    voice->playing = false;
    voice->looping = false;
    const VoiceId id = ++gLastVoiceId;
    m_voices.emplace(id, std::move(voice));
    return id;
}

void AudioMixer::releaseVoice(VoiceId id) {
    std::unique_ptr<Voice> released;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_voices.find(id);
    if (found != m_voices.end()) {
        released = std::move(found->second);
        m_voices.erase(found);
    }
}

bool AudioMixer::writeVoice(VoiceId id, uint32_t offset, const void* data, uint32_t bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Voice* voice = find(id);
    const uint64_t size = uint64_t(voice ? voice->samples->size() : 0) * 2;
    if (!voice || (voice->caps & VOICE_CAP_STREAM) || uint64_t(offset) + bytes > size ||
        offset % 2 != 0) {
        return false;
    }
    std::memcpy(reinterpret_cast<uint8_t*>(voice->samples->data()) + offset, data, bytes);
    return true;
}

bool AudioMixer::appendVoice(VoiceId id, const void* data, uint32_t bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Voice* voice = find(id);
    if (!voice || !(voice->caps & VOICE_CAP_STREAM) || bytes % voice->blockAlign() != 0) {
        return false;
    }
    const uint32_t frames = bytes / voice->blockAlign();
    // The frames from the one under the cursor up to the last appended are still to play.
    const int64_t unplayed = (std::max<int64_t>(voice->queued, 0) + kFrameFraction - 1) >> 32;
    if (int64_t(frames) > int64_t(voice->frames) - unplayed) {
        return false;
    }
    if (frames == 0) {
        return true;
    }
    const uint32_t first = std::min(frames, voice->frames - voice->writeAt);
    auto* ring = reinterpret_cast<uint8_t*>(voice->samples->data());
    const auto* from = static_cast<const uint8_t*>(data);
    std::memcpy(ring + size_t(voice->writeAt) * voice->blockAlign(), from,
                size_t(first) * voice->blockAlign());
    std::memcpy(ring, from + size_t(first) * voice->blockAlign(),
                size_t(frames - first) * voice->blockAlign());
    voice->writeAt = (voice->writeAt + frames) % voice->frames;
    voice->queued += int64_t(frames) << 32;
    return true;
}

bool AudioMixer::getQueued(VoiceId id, uint32_t& bytes) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Voice* voice = find(id);
    if (!voice || !(voice->caps & VOICE_CAP_STREAM)) {
        return false;
    }
    bytes = static_cast<uint32_t>(std::max<int64_t>(voice->queued, 0) >> 32) * voice->blockAlign();
    return true;
}

bool AudioMixer::play(VoiceId id, bool looping) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Voice* voice = find(id);
    if (!voice) {
        return false;
    }
    voice->playing = true;
    voice->looping = looping;
    return true;
}

bool AudioMixer::stop(VoiceId id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Voice* voice = find(id);
    if (!voice) {
        return false;
    }
    voice->playing = false;
    return true;
}

bool AudioMixer::isPlaying(VoiceId id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Voice* voice = find(id);
    return voice && voice->playing;
}

bool AudioMixer::setPosition(VoiceId id, uint32_t bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Voice* voice = find(id);
    if (!voice) {
        return false;
    }
    const uint32_t frame = std::min(bytes / voice->blockAlign(), voice->frames - 1);
    voice->position = uint64_t(frame) << 32;
    voice->writeAt = frame;
    voice->queued = 0;
    return true;
}

bool AudioMixer::getPosition(VoiceId id, uint32_t& bytes) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Voice* voice = find(id);
    if (!voice) {
        return false;
    }
    bytes = static_cast<uint32_t>(voice->position >> 32) * voice->blockAlign();
    return true;
}

bool AudioMixer::setVolume(VoiceId id, int32_t hundredthsDb) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Voice* voice = find(id);
    if (!voice || hundredthsDb < kSilence || hundredthsDb > 0) {
        return false;
    }
    voice->volume = hundredthsDb;
    voice->updateGains();
    return true;
}

bool AudioMixer::getVolume(VoiceId id, int32_t& hundredthsDb) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Voice* voice = find(id);
    if (!voice) {
        return false;
    }
    hundredthsDb = voice->volume;
    return true;
}

bool AudioMixer::setPan(VoiceId id, int32_t pan) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Voice* voice = find(id);
    if (!voice || !(voice->caps & VOICE_CAP_PAN) || pan < kPanLeft || pan > kPanRight) {
        return false;
    }
    voice->pan = pan;
    voice->updateGains();
    return true;
}

bool AudioMixer::setFrequency(VoiceId id, uint32_t hz) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Voice* voice = find(id);
    if (!voice || !(voice->caps & VOICE_CAP_FREQUENCY)) {
        return false;
    }
    if (hz == 0) {
        voice->frequency = voice->rate;
        return true;
    }
    if (hz < kMinFrequency || hz > kMaxFrequency) {
        return false;
    }
    voice->frequency = hz;
    return true;
}

bool AudioMixer::getFrequency(VoiceId id, uint32_t& hz) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Voice* voice = find(id);
    if (!voice) {
        return false;
    }
    hz = voice->frequency;
    return true;
}

void AudioMixer::setMasterVolume(int32_t hundredthsDb) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_masterVolume = std::clamp(hundredthsDb, kSilence, 0);
    m_masterGain = decibelGain(m_masterVolume);
}

int32_t AudioMixer::getMasterVolume() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_masterVolume;
}

size_t AudioMixer::voiceCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_voices.size();
}

namespace {

// Adds one frame interpolated between frame `index` and frame `next`.
template <int Channels>
inline void addFrame(const int16_t* samples, uint32_t index, uint32_t next, uint64_t position,
                     float gainLeft, float gainRight, float* mix) {
    constexpr float kFraction = 1.0f / 4294967296.0f;
    const float t = static_cast<float>(static_cast<uint32_t>(position)) * kFraction;
    if constexpr (Channels == 1) {
        const float a = samples[index];
        const float value = a + (samples[next] - a) * t;
        mix[0] += value * gainLeft;
        mix[1] += value * gainRight;
    } else {
        const float l = samples[2 * index];
        const float r = samples[2 * index + 1];
        mix[0] += (l + (samples[2 * next] - l) * t) * gainLeft;
        mix[1] += (r + (samples[2 * next + 1] - r) * t) * gainRight;
    }
}

// Linear interpolation between neighbouring frames; past the last frame a looping voice
// reads its first one, a one-shot repeats its last. Runs that stay clear of the last frame
// skip the end checks.
template <int Channels>
uint64_t mixFrames(const int16_t* samples, uint32_t frameCount, bool looping, uint64_t position,
                   uint64_t step, float gainLeft, float gainRight, float* mix, size_t frames,
                   bool& ended) {
    const uint64_t end = uint64_t(frameCount) << 32;
    const uint32_t last = frameCount - 1;
    const uint64_t clear = uint64_t(last) << 32;
    size_t i = 0;
    while (i < frames) {
        if (position >= end) {
            if (!looping) {
                ended = true;
                return 0;
            }
            position %= end;
        }
        if (position < clear) {
            const size_t run = static_cast<size_t>(
                std::min<uint64_t>(frames - i, (clear - position + step - 1) / step));
            for (size_t k = 0; k < run; ++k, ++i) {
                const uint32_t index = static_cast<uint32_t>(position >> 32);
                addFrame<Channels>(samples, index, index + 1, position, gainLeft, gainRight,
                                   mix + 2 * i);
                position += step;
            }
            continue;
        }
        addFrame<Channels>(samples, last, looping ? 0 : last, position, gainLeft, gainRight,
                           mix + 2 * i);
        position += step;
        ++i;
    }
    return position;
}

// Moves the play cursor as mixFrames does, adding nothing: a voice turned all the way down
// keeps its place (the music goes on where it would be) at no cost per frame.
uint64_t skipFrames(uint32_t frameCount, bool looping, uint64_t position, uint64_t step,
                    size_t frames, bool& ended) {
    const uint64_t end = uint64_t(frameCount) << 32;
    size_t i = 0;
    while (i < frames) {
        if (position >= end) {
            if (!looping) {
                ended = true;
                return 0;
            }
            position %= end;
        }
        const uint64_t run = std::min<uint64_t>(frames - i, (end - position + step - 1) / step);
        position += run * step;
        i += static_cast<size_t>(run);
    }
    return position;
}

} // namespace

void AudioMixer::mixVoice(Voice& voice, float* mix, size_t frames) {
    const uint64_t step = (uint64_t(voice.frequency) << 32) / kOutputRate;
    if (voice.caps & VOICE_CAP_STREAM) {
        // A frame is played only while it and the next one, which it is interpolated towards,
        // were appended (the next one weighs nothing at the last appended frame); the rest of
        // the block the voice waits, silent.
        const int64_t playable =
            voice.queued < kFrameFraction ? 0 : (voice.queued - kFrameFraction) / int64_t(step) + 1;
        frames = std::min<size_t>(frames, static_cast<size_t>(playable));
        voice.queued -= int64_t(frames) * int64_t(step);
    }
    bool ended = false;
    if (!mix) {
        voice.position =
            skipFrames(voice.frames, voice.looping, voice.position, step, frames, ended);
        if (ended) {
            voice.playing = false;
        }
        return;
    }
    auto mixer = voice.channels == 1 ? &mixFrames<1> : &mixFrames<2>;
    voice.position = mixer(voice.samples->data(), voice.frames, voice.looping, voice.position, step,
                           voice.gainLeft, voice.gainRight, mix, frames, ended);
    if (ended) {
        voice.playing = false;
    }
}

void AudioMixer::render(int16_t* out, size_t frames) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Voices nobody can hear (the game turns every group down while it is in the background)
    // only move on; with none heard and the limiter at rest the block is plain silence.
    bool heard = false;
    for (auto& item : m_voices) {
        const Voice& voice = *item.second;
        heard = heard || (voice.playing && audible(voice));
    }
    if (!heard && m_limiterGain == 1.0f) {
        for (auto& item : m_voices) {
            if (item.second->playing) {
                mixVoice(*item.second, nullptr, frames);
            }
        }
        std::fill(out, out + frames * kOutputChannels, int16_t(0));
        return;
    }
    m_mix.assign(frames * kOutputChannels, 0.0f);
    for (auto& item : m_voices) {
        if (item.second->playing) {
            mixVoice(*item.second, audible(*item.second) ? m_mix.data() : nullptr, frames);
        }
    }
    limit(frames);
    for (size_t i = 0; i < m_mix.size(); ++i) {
        out[i] = toSample(m_mix[i] * m_gains[i / kOutputChannels]);
    }
}

bool AudioMixer::isHeard() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_limiterGain != 1.0f) {
        return true;
    }
    for (const auto& item : m_voices) {
        if (item.second->playing && audible(*item.second)) {
            return true;
        }
    }
    return false;
}

bool AudioMixer::audible(const Voice& voice) const {
    return m_masterGain > 0.0f && (voice.gainLeft > 0.0f || voice.gainRight > 0.0f);
}

void AudioMixer::limit(size_t frames) {
    static const float keep = static_cast<float>(std::exp(-1.0 / (kReleaseSeconds * kOutputRate)));
    static const float attackStep = 1.0f / (kAttackSeconds * kOutputRate);
    m_gains.resize(frames);
    // Forward: the gain each frame needs, and the slow recovery after it, kept as the cut
    // below 1 so that its last small steps are not lost to float rounding.
    float cut = 1.0f - m_limiterGain;
    for (size_t f = 0; f < frames; ++f) {
        const float peak =
            std::max(std::fabs(m_mix[f * 2]), std::fabs(m_mix[f * 2 + 1])) * m_masterGain;
        cut *= keep;
        if (cut < kLeastCut) {
            cut = 0.0f;
        }
        float gain = 1.0f - cut;
        if (gain * peak > kCeiling) {
            gain = kCeiling / peak;
            cut = 1.0f - gain;
        }
        m_gains[f] = gain;
    }
    // Backward: the gain falls towards a dip over a short ramp instead of at once.
    for (size_t f = frames; f-- > 1;) {
        m_gains[f - 1] = std::min(m_gains[f - 1], m_gains[f] + attackStep);
    }
    if (frames > 0) {
        m_limiterGain = m_gains[frames - 1];
    }
    for (float& g : m_gains) {
        g *= m_masterGain;
    }
}

} // namespace os
