#include "os/AudioMixer.h"

#include "SoundTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using os::AudioMixer;
using os::VoiceId;

namespace {

// A looping mono voice holding one constant value, so the output level is the gain.
VoiceId constantVoice(AudioMixer& mixer, int16_t value, unsigned caps = 0) {
    const VoiceId id = mixer.createVoice(1, 44100, 2000, caps);
    std::vector<int16_t> samples(1000, value);
    mixer.writeVoice(id, 0, samples.data(), 2000);
    mixer.play(id, true);
    return id;
}

VoiceId toneVoice(AudioMixer& mixer, int channels, int rate, double seconds, unsigned caps) {
    const std::vector<int16_t> tone = testenv::sineWave(441, seconds, 0.5, channels, rate);
    const uint32_t bytes = static_cast<uint32_t>(tone.size() * 2);
    const VoiceId id = mixer.createVoice(channels, rate, bytes, caps);
    mixer.writeVoice(id, 0, tone.data(), bytes);
    return id;
}

std::vector<int16_t> render(AudioMixer& mixer, size_t frames) {
    std::vector<int16_t> out(frames * 2);
    mixer.render(out.data(), frames);
    return out;
}

} // namespace

TEST(AudioMixerTest, VolumeInHundredthsOfADecibelScalesTheLevel) {
    struct Case {
        int32_t volume;
        double gain;
    } cases[] = {{0, 1.0}, {-600, 0.5012}, {-2000, 0.1}, {-6000, 0.001}, {-10000, 0.0}};
    for (const Case& c : cases) {
        AudioMixer mixer;
        const VoiceId id = constantVoice(mixer, 10000);
        ASSERT_TRUE(mixer.setVolume(id, c.volume));
        const auto out = render(mixer, 100);
        EXPECT_NEAR(out[50], 10000 * c.gain, 1.0) << c.volume;
        EXPECT_NEAR(out[51], 10000 * c.gain, 1.0) << c.volume;
    }
    AudioMixer mixer;
    const VoiceId id = constantVoice(mixer, 10000);
    EXPECT_FALSE(mixer.setVolume(id, 1)) << "above 0 dB";
    EXPECT_FALSE(mixer.setVolume(id, -10001));
    mixer.setMasterVolume(-2000);
    EXPECT_NEAR(render(mixer, 10)[4], 1000, 1.0) << "the master volume multiplies";
}

TEST(AudioMixerTest, PanAttenuatesTheOppositeChannel) {
    struct Case {
        int32_t pan;
        double left, right;
    } cases[] = {{0, 1, 1}, {-2000, 1, 0.1}, {2000, 0.1, 1}, {-10000, 1, 0}, {10000, 0, 1}};
    for (const Case& c : cases) {
        AudioMixer mixer;
        const VoiceId id = constantVoice(mixer, 10000, os::VOICE_CAP_PAN);
        ASSERT_TRUE(mixer.setPan(id, c.pan));
        const auto out = render(mixer, 10);
        EXPECT_NEAR(out[8], 10000 * c.left, 1.0) << c.pan;
        EXPECT_NEAR(out[9], 10000 * c.right, 1.0) << c.pan;
    }
    AudioMixer mixer;
    EXPECT_FALSE(mixer.setPan(constantVoice(mixer, 1), 100)) << "pan needs its control";
}

TEST(AudioMixerTest, FrequencyChangesPitchAndOtherRatesAreResampled) {
    struct Case {
        int channels, rate;
        uint32_t frequency; // 0 keeps the voice's own rate
        double pitch;
    } cases[] = {{1, 44100, 0, 441},      {2, 44100, 88200, 882}, {1, 44100, 22050, 220.5},
                 {1, 22050, 0, 441},      {2, 8000, 0, 441},      {2, 192000, 0, 441},
                 {1, 22050, 11025, 220.5}};
    for (const Case& c : cases) {
        AudioMixer mixer;
        const VoiceId id = toneVoice(mixer, c.channels, c.rate, 1.0, os::VOICE_CAP_FREQUENCY);
        ASSERT_NE(id, os::kNoVoice);
        if (c.frequency) {
            ASSERT_TRUE(mixer.setFrequency(id, c.frequency));
        }
        mixer.play(id, true);
        const auto out = render(mixer, 44100);
        EXPECT_NEAR(soundtest::pitch(out, 0), c.pitch, c.pitch * 0.01) << c.rate;
        EXPECT_NEAR(soundtest::pitch(out, 1), c.pitch, c.pitch * 0.01) << c.rate;
        EXPECT_NEAR(soundtest::rms(out, 0), 0.5 * 32767 / std::sqrt(2.0), 300) << c.rate;
    }
}

TEST(AudioMixerTest, FrequencyNeedsItsControlAndStaysInRange) {
    AudioMixer mixer;
    const VoiceId plain = toneVoice(mixer, 1, 22050, 0.1, 0);
    EXPECT_FALSE(mixer.setFrequency(plain, 44100));
    const VoiceId id = toneVoice(mixer, 1, 22050, 0.1, os::VOICE_CAP_FREQUENCY);
    EXPECT_FALSE(mixer.setFrequency(id, 99));
    EXPECT_FALSE(mixer.setFrequency(id, 200001));
    ASSERT_TRUE(mixer.setFrequency(id, 30000));
    ASSERT_TRUE(mixer.setFrequency(id, 0));
    uint32_t hz = 0;
    ASSERT_TRUE(mixer.getFrequency(id, hz));
    EXPECT_EQ(hz, 22050u) << "0 returns to the voice's own rate";
}

TEST(AudioMixerTest, OneShotPlaysItsFramesOnceAndLoopingWraps) {
    AudioMixer mixer;
    const VoiceId once = constantVoice(mixer, 8000);
    mixer.play(once, false);
    auto out = render(mixer, 3000);
    EXPECT_EQ(soundtest::audibleLength(out), 1000u);
    EXPECT_FALSE(mixer.isPlaying(once));

    mixer.play(once, true);
    out = render(mixer, 3000);
    EXPECT_EQ(soundtest::audibleLength(out), 3000u);
    uint32_t position = 0;
    ASSERT_TRUE(mixer.getPosition(once, position));
    EXPECT_EQ(position, 2000u) << "3000 frames into a 1000-frame loop, 2 bytes a frame";
}

TEST(AudioMixerTest, DuplicatesShareSamplesAndStartWithTheOriginalsSettings) {
    AudioMixer mixer;
    const VoiceId original = constantVoice(mixer, 10000, os::VOICE_CAP_FREQUENCY);
    mixer.stop(original);
    mixer.setVolume(original, -2000);
    mixer.setFrequency(original, 22050);
    render(mixer, 10);

    const VoiceId copy = mixer.duplicateVoice(original);
    ASSERT_NE(copy, os::kNoVoice);
    EXPECT_FALSE(mixer.isPlaying(copy));
    int32_t volume = 0;
    uint32_t hz = 0, position = 1;
    ASSERT_TRUE(mixer.getVolume(copy, volume) && mixer.getFrequency(copy, hz) &&
                mixer.getPosition(copy, position));
    EXPECT_EQ(volume, -2000);
    EXPECT_EQ(hz, 22050u);
    EXPECT_EQ(position, 0u);

    const std::vector<int16_t> louder(1000, 20000);
    mixer.writeVoice(original, 0, louder.data(), 2000);
    mixer.play(copy, false);
    EXPECT_NEAR(render(mixer, 10)[0], 2000, 1.0) << "the copy reads the original's samples";

    mixer.setVolume(original, 0);
    EXPECT_NEAR(render(mixer, 10)[0], 2000, 1.0) << "the copy keeps its own volume";
}

TEST(AudioMixerTest, OnlyMonoOrStereoAtUsualRatesMakesAVoice) {
    struct Case {
        int channels, rate;
        uint32_t bytes;
        bool made;
    } cases[] = {{1, 8000, 2, true},   {2, 192000, 4, true}, {0, 44100, 4, false},
                 {3, 44100, 6, false}, {2, 7999, 4, false},  {1, 192001, 2, false},
                 {2, 44100, 0, false}, {2, 44100, 6, false}, {1, 44100, 3, false}};
    for (const Case& c : cases) {
        AudioMixer mixer;
        EXPECT_EQ(mixer.createVoice(c.channels, c.rate, c.bytes, 0) != os::kNoVoice, c.made)
            << c.channels << " " << c.rate << " " << c.bytes;
    }
}

TEST(AudioMixerTest, WritesOutsideTheVoiceAndReleasedHandlesAreRefused) {
    AudioMixer mixer;
    const VoiceId id = mixer.createVoice(2, 44100, 400, 0);
    const std::vector<int16_t> data(100, 1);
    EXPECT_TRUE(mixer.writeVoice(id, 200, data.data(), 200));
    EXPECT_FALSE(mixer.writeVoice(id, 202, data.data(), 200));
    EXPECT_FALSE(mixer.writeVoice(id, 0xFFFFFFF0u, data.data(), 200)) << "no wrap-around";
    mixer.releaseVoice(id);
    EXPECT_FALSE(mixer.play(id, false));
    EXPECT_FALSE(mixer.writeVoice(id, 0, data.data(), 2));
    EXPECT_GT(mixer.createVoice(2, 44100, 400, 0), id) << "handles are not reused";
}

// A streaming voice is a ring written while it plays: its cursor plays only what was appended
// since it was set, and waits, silent, where that ends, to go on from there. What a set cursor
// leaves behind (an earlier pass) is never heard, and an append that would overwrite frames
// not yet played is refused.
TEST(AudioMixerTest, AStreamingVoicePlaysOnlyWhatWasAppendedSinceItsCursorWasSet) {
    AudioMixer mixer;
    const VoiceId id = mixer.createVoice(1, 44100, 2000, os::VOICE_CAP_STREAM);
    ASSERT_TRUE(mixer.play(id, true));
    const std::vector<int16_t> first(1000, 1000), second(1000, 2000);
    uint32_t position = 1, queued = 1;
    EXPECT_EQ(soundtest::audibleLength(render(mixer, 100)), 0u) << "nothing appended yet";
    ASSERT_TRUE(mixer.getPosition(id, position));
    EXPECT_EQ(position, 0u) << "the cursor waited";

    ASSERT_TRUE(mixer.appendVoice(id, first.data(), 600));
    ASSERT_TRUE(mixer.getQueued(id, queued));
    EXPECT_EQ(queued, 600u);
    auto out = render(mixer, 500);
    EXPECT_EQ(soundtest::audibleLength(out), 300u);
    EXPECT_EQ(out[2 * 299], 1000);
    ASSERT_TRUE(mixer.getPosition(id, position) && mixer.getQueued(id, queued));
    EXPECT_EQ(position, 600u);
    EXPECT_EQ(queued, 0u);

    ASSERT_TRUE(mixer.appendVoice(id, second.data(), 1600)) << "wraps round the ring";
    out = render(mixer, 1000);
    EXPECT_EQ(soundtest::audibleLength(out), 800u);
    EXPECT_EQ(out[0], 2000) << "goes on where it waited";
    EXPECT_EQ(out[2 * 799], 2000);
    ASSERT_TRUE(mixer.getPosition(id, position));
    EXPECT_EQ(position, 200u);

    ASSERT_TRUE(mixer.appendVoice(id, first.data(), 1200));
    render(mixer, 100);
    EXPECT_FALSE(mixer.appendVoice(id, second.data(), 1002)) << "500 frames are still to play";
    EXPECT_TRUE(mixer.appendVoice(id, second.data(), 1000));
    EXPECT_FALSE(mixer.appendVoice(id, second.data(), 3)) << "whole frames only";
    EXPECT_FALSE(mixer.writeVoice(id, 0, second.data(), 2)) << "only appended";

    ASSERT_TRUE(mixer.setPosition(id, 0));
    ASSERT_TRUE(mixer.getQueued(id, queued));
    EXPECT_EQ(queued, 0u);
    EXPECT_EQ(soundtest::audibleLength(render(mixer, 2000)), 0u) << "the earlier pass is gone";
    ASSERT_TRUE(mixer.appendVoice(id, second.data(), 200));
    out = render(mixer, 200);
    EXPECT_EQ(soundtest::audibleLength(out), 100u);
    EXPECT_EQ(out[0], 2000);

    EXPECT_FALSE(mixer.appendVoice(constantVoice(mixer, 1), first.data(), 2)) << "not streaming";
    EXPECT_FALSE(mixer.getQueued(constantVoice(mixer, 1), queued));
}

// At other rates and frequencies the cursor plays each appended frame, the last one too, and no
// further; a step longer than a frame that passes the last one goes on from where it stands:
// both appends together play as one.
TEST(AudioMixerTest, AStreamingVoiceAtAnyStepStopsAtItsLastAppendedFrame) {
    struct Case {
        int rate;
        uint32_t frequency;
        size_t played, playedNext; // output frames for 100 appended, and 100 more
    } cases[] = {
        {44100, 0, 100, 100}, {22050, 0, 199, 200}, {44100, 66150, 67, 66}, {11025, 0, 397, 400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate + c.frequency);
        AudioMixer mixer;
        const VoiceId id =
            mixer.createVoice(1, c.rate, 2000, os::VOICE_CAP_STREAM | os::VOICE_CAP_FREQUENCY);
        ASSERT_TRUE(mixer.setFrequency(id, c.frequency));
        ASSERT_TRUE(mixer.play(id, true));
        const std::vector<int16_t> samples(100, 3000);
        ASSERT_TRUE(mixer.appendVoice(id, samples.data(), 200));
        auto out = render(mixer, 1000);
        EXPECT_EQ(soundtest::audibleLength(out), c.played);
        EXPECT_EQ(out[2 * (c.played - 1)], 3000);
        ASSERT_TRUE(mixer.appendVoice(id, samples.data(), 200));
        out = render(mixer, 1000);
        EXPECT_EQ(soundtest::audibleLength(out), c.playedNext);
        EXPECT_EQ(out[0], 3000);
    }
}

TEST(AudioMixerTest, RendersWhileTheMainThreadChangesVoices) {
    AudioMixer mixer;
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<int16_t> out(512 * 2);
        while (!done) {
            mixer.render(out.data(), 512);
        }
    });
    for (int i = 0; i < 300; ++i) {
        const VoiceId id = constantVoice(mixer, 1000);
        const VoiceId copy = mixer.duplicateVoice(id);
        mixer.play(copy, false);
        mixer.setVolume(id, -100);
        mixer.releaseVoice(id);
        mixer.releaseVoice(copy);
    }
    done = true;
    audio.join();
    EXPECT_EQ(mixer.voiceCount(), 0u);
}

namespace {

// A one-shot mono voice of a tone (full scale unless told), played at once.
VoiceId fullScaleTone(AudioMixer& mixer, double hz, int32_t pan, double amplitude = 1.0) {
    const std::vector<int16_t> tone = testenv::sineWave(hz, 0.5, amplitude, 1, 44100);
    const uint32_t bytes = static_cast<uint32_t>(tone.size() * 2);
    const VoiceId id = mixer.createVoice(1, 44100, bytes, os::VOICE_CAP_PAN);
    mixer.writeVoice(id, 0, tone.data(), bytes);
    mixer.setPan(id, pan);
    mixer.play(id, false);
    return id;
}

} // namespace

// Sixteen full-scale tones started 10 ms apart on the left channel, and a steady level on the
// right: the mix never passes its ceiling a decibel under full scale, the steady level (which
// shows the mix's gain) dips and recovers smoothly, and a single sound under the ceiling
// before and after the burst comes out sample for sample as it went in.
TEST(AudioMixerTest, ABurstOfFullScaleSoundsIsTurnedDownSmoothlyInsteadOfClipping) {
    AudioMixer mixer;
    const VoiceId steady = constantVoice(mixer, 10000, os::VOICE_CAP_PAN);
    mixer.setPan(steady, AudioMixer::kPanRight);

    constexpr double kUnderCeiling = 0.85;
    const std::vector<int16_t> tone = testenv::sineWave(441, 0.5, kUnderCeiling, 1, 44100);
    fullScaleTone(mixer, 441, AudioMixer::kPanLeft, kUnderCeiling);
    std::vector<int16_t> out = render(mixer, 22050);
    for (size_t f = 0; f < 22050; ++f) {
        ASSERT_EQ(out[f * 2], tone[f]) << "a single full-scale sound, frame " << f;
        ASSERT_EQ(out[f * 2 + 1], 10000) << "frame " << f;
    }

    // The burst, rendered in blocks as the audio device asks for them.
    std::vector<int16_t> left, right;
    auto renderBlocks = [&](size_t frames) {
        for (size_t done = 0; done < frames; done += 441) {
            const std::vector<int16_t> block = render(mixer, 441);
            for (size_t f = 0; f < 441; ++f) {
                left.push_back(block[f * 2]);
                right.push_back(block[f * 2 + 1]);
            }
        }
    };
    for (int i = 0; i < 16; ++i) {
        fullScaleTone(mixer, 300 + 37 * i, AudioMixer::kPanLeft);
        renderBlocks(441);
    }
    renderBlocks(44100 * 2); // the tones end, the gain recovers

    int16_t peak = 0;
    for (int16_t s : left) {
        peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(s)));
    }
    EXPECT_LE(peak, AudioMixer::kPeakCeiling);
    EXPECT_LT(AudioMixer::kPeakCeiling, 30000) << "a decibel under full scale";
    EXPECT_GT(peak, AudioMixer::kPeakCeiling - 10) << "turned down no further than needed";
    // The gain falls over a ramp ahead of a dip within a block (a block that begins inside
    // one falls at its first frame) and rises slowly.
    int lowest = 10000, largestFall = 0, largestRise = 0;
    for (size_t f = 1; f < right.size(); ++f) {
        lowest = std::min<int>(lowest, right[f]);
        if (f % 441 != 0) {
            largestFall = std::max(largestFall, right[f - 1] - right[f]);
        }
        largestRise = std::max(largestRise, right[f] - right[f - 1]);
    }
    EXPECT_LT(lowest, 5000) << "the burst needs the mix turned well down";
    EXPECT_LE(largestFall, 150) << "at most 1.5% a frame";
    EXPECT_LE(largestRise, 2) << "at most 0.02% a frame";
    EXPECT_EQ(right.back(), 10000) << "back to the full level once the burst is over";

    fullScaleTone(mixer, 441, AudioMixer::kPanLeft, kUnderCeiling);
    out = render(mixer, 22050);
    for (size_t f = 0; f < 22050; ++f) {
        ASSERT_EQ(out[f * 2], tone[f]) << "a single sound after the burst, frame " << f;
    }
}

// Voices turned all the way down (the game mutes every group in the background) are not mixed
// but keep their place: once heard again, the mix is what it would have been had they played
// on, one-shots that ran out meanwhile have stopped, and the muted stretch is silence.
TEST(AudioMixerTest, MutedVoicesMoveOnInSilenceAndComeBackInStep) {
    enum Mute { AllVoices, Master, FirstVoiceOnly };
    for (Mute mute : {AllVoices, Master, FirstVoiceOnly}) {
        SCOPED_TRACE(mute);
        AudioMixer reference, muted;
        std::vector<VoiceId> voices[2];
        AudioMixer* mixers[2] = {&reference, &muted};
        for (int m = 0; m < 2; ++m) {
            AudioMixer& mixer = *mixers[m];
            // A looping mono tone, a stereo one resampled at another pitch, a one-shot that ends
            // while muted and a three-frame loop that steps past its end in one frame.
            VoiceId tone = toneVoice(mixer, 1, 44100, 0.3, 0);
            mixer.play(tone, true);
            VoiceId pitched = toneVoice(mixer, 2, 22050, 0.2, os::VOICE_CAP_FREQUENCY);
            mixer.setFrequency(pitched, 30011);
            mixer.play(pitched, true);
            VoiceId once = toneVoice(mixer, 1, 44100, 0.1, 0);
            mixer.play(once, false);
            VoiceId tiny = mixer.createVoice(1, 44100, 6, os::VOICE_CAP_FREQUENCY);
            const int16_t three[] = {3000, -2000, 1000};
            mixer.writeVoice(tiny, 0, three, sizeof three);
            mixer.setFrequency(tiny, 150000);
            mixer.play(tiny, true);
            voices[m] = {tone, pitched, once, tiny};
            for (VoiceId id : voices[m]) {
                mixer.setVolume(id, -1200); // four together stay within full scale
            }
        }
        auto setMuted = [&](bool on) {
            if (mute == Master) {
                muted.setMasterVolume(on ? AudioMixer::kSilence : 0);
                return;
            }
            for (size_t i = 0; i < voices[1].size(); ++i) {
                if (mute == AllVoices || i == 0) {
                    muted.setVolume(voices[1][i], on ? AudioMixer::kSilence : -1200);
                }
            }
        };
        render(reference, 700);
        render(muted, 700);
        setMuted(true);
        for (size_t block : {1024u, 333u, 5000u, 1u}) {
            const auto heard = render(reference, block);
            const auto out = render(muted, block);
            if (mute != FirstVoiceOnly) {
                EXPECT_EQ(out, std::vector<int16_t>(out.size(), 0)) << block;
            } else {
                EXPECT_NE(out, heard) << block;
            }
        }
        EXPECT_FALSE(muted.isPlaying(voices[1][2])) << "the one-shot ran out while muted";
        setMuted(false);
        for (size_t i = 0; i < voices[0].size(); ++i) {
            uint32_t a = 0, b = 0;
            ASSERT_TRUE(reference.getPosition(voices[0][i], a));
            ASSERT_TRUE(muted.getPosition(voices[1][i], b));
            EXPECT_EQ(a, b) << "voice " << i;
            EXPECT_EQ(reference.isPlaying(voices[0][i]), muted.isPlaying(voices[1][i])) << i;
        }
        EXPECT_EQ(render(muted, 2048), render(reference, 2048));
    }
}
