#include "platform/SDSound.h"
#include "platform/PLSound.h"

#include "SoundTestSupport.h"

#include "core/KZStringUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace soundtest;

namespace {

PLSoundFlags streamFlags(bool pan = false) {
    PLSoundFlags flags;
    flags.streaming = true;
    flags.panControl = pan;
    return flags;
}

// Seconds of one pitch measurement window starting at `second` of a rendering.
double pitchAt(const std::vector<int16_t>& out, double second, int channel = 0) {
    const size_t from = static_cast<size_t>((second + 0.25) * kRate);
    return pitch(out, channel, from, from + kRate / 2);
}

// The longest run of silent frames between from and to.
size_t longestSilence(const std::vector<int16_t>& out, size_t from, size_t to) {
    size_t longest = 0, run = 0;
    for (size_t i = from; i < std::min(to, out.size() / 2); ++i) {
        const bool silent = std::abs(out[2 * i]) < 50 && std::abs(out[2 * i + 1]) < 50;
        run = silent ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

} // namespace

class SDSoundTest : public SoundLayerTest {
protected:
    std::unique_ptr<PLSound> load(const std::string& name, const std::string& data,
                                  const PLSoundFlags& flags = PLSoundFlags()) {
        return std::make_unique<PLSound>(flags, writeAsset(name, data));
    }
    std::vector<int16_t> play(double seconds) {
        return renderSteps(output, seconds, [] { SDUpdate(); });
    }
    // Plays a stream and lets the worker write its start, as the first frames after a play do.
    void start(SDBUFFER* s, bool looping) {
        ASSERT_TRUE(SDPlay(s, looping));
        awaitWorker(s);
    }
};

TEST_F(SDSoundTest, BuffersTakeTheFilesFormatAndTheMixStays44100Stereo) {
    struct Case {
        const std::string* data;
        bool streaming;
        uint32_t frequency, size;
    } cases[] = {{&oneShotOgg(), false, 44100, 88200},
                 {&monoOgg(), false, 22050, 22050},
                 {&monoOgg(), true, 22050, SD_STREAM_SIZE}};
    for (const Case& c : cases) {
        PLSoundFlags flags;
        flags.streaming = c.streaming;
        auto sound = load("tone.ogg", *c.data, flags);
        EXPECT_NE(sound->getBuffer()->buffer, os::kNoVoice);
        EXPECT_EQ(sound->getFrequency(), c.frequency);
        EXPECT_EQ(sound->getBuffer()->size, c.size);
        EXPECT_EQ(sound->getBuffer()->isStream, c.streaming ? 1 : 0);
    }
    uint32_t master = 0;
    ASSERT_TRUE(SDGetFrequency(nullptr, master));
    EXPECT_EQ(master, 44100u);

    auto mono = load("mono.ogg", monoOgg());
    ASSERT_TRUE(SDPlay(mono->getBuffer(), false));
    const auto out = output->render(kRate);
    EXPECT_NEAR(pitch(out, 0), 441, 3) << "22050 Hz mono plays at its own pitch";
    EXPECT_NEAR(pitch(out, 1), 441, 3);
    EXPECT_NEAR(double(audibleLength(out)), 0.5 * kRate, 100) << "and for its own length";
}

TEST_F(SDSoundTest, FilesThatAreNotUsableSoundFailToLoadAndStayHarmless) {
    const std::string threeChannels =
        testenv::encodeOgg(testenv::sineWave(441, 0.1, 0.5, 3, kRate), 3, kRate);
    struct Case {
        const char* name;
        std::string data;
        bool streaming;
        const char* message;
    } cases[] = {
        {"empty.ogg", "", false, "Could not open sound file"},
        {"garbage.ogg", std::string(3000, '\x5a'), false, "Could not open sound file"},
        {"garbage2.ogg", "OggS" + std::string(200, '\1'), true, "Could not open sound file"},
        {"nosamples.ogg", emptyOgg(), false, "Could not create sound buffer"},
        {"three.ogg", threeChannels, false, "Could not create sound buffer"},
        {"threestream.ogg", threeChannels, true, "Could not create sound buffer"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        PLSoundFlags flags;
        flags.streaming = c.streaming;
        auto sound = load(c.name, c.data, flags);
        SDBUFFER* s = sound->getBuffer();
        EXPECT_EQ(s->buffer, os::kNoVoice) << c.name;
        EXPECT_EQ(log.count(c.message), 1) << c.name << "\n" << log.text();
        EXPECT_FALSE(SDPlay(s, true));
        EXPECT_FALSE(SDIsPlaying(s));
        EXPECT_FALSE(SDStop(s));
        EXPECT_FALSE(SDSetVolume(500, s));
        EXPECT_TRUE(SDUpdate());
    }
    LogCapture log;
    PLSound missing(PLSoundFlags(), "/assets/missing.ogg");
    EXPECT_EQ(missing.getBuffer()->buffer, os::kNoVoice);
    EXPECT_EQ(log.count("Could not open sound file /assets/missing.ogg"), 1);
}

// Short sounds keep their samples between loads; what plays is still what the file holds now.
TEST_F(SDSoundTest, ShortSoundsLoadedAgainPlayTheirFileAsItIsNow) {
    const std::string higher =
        testenv::encodeOgg(testenv::sineWave(882, 0.3, 0.5, 2, kRate), 2, kRate);
    struct Case {
        const std::string* data; // null: the file is gone
        double pitch, seconds;
    } cases[] = {{&oneShotOgg(), 441, 0.5}, {&oneShotOgg(), 441, 0.5}, {&higher, 882, 0.3},
                 {&higher, 882, 0.3},       {nullptr, 0, 0},           {&oneShotOgg(), 441, 0.5}};
    for (const Case& c : cases) {
        std::unique_ptr<PLSound> sound;
        if (c.data) {
            sound = load("again.ogg", *c.data);
        } else {
            LogCapture log;
            sound = std::make_unique<PLSound>(PLSoundFlags(), deleteAsset("again.ogg"));
            EXPECT_EQ(sound->getBuffer()->buffer, os::kNoVoice) << "a deleted file plays nothing";
            EXPECT_EQ(log.count("Could not open sound file /assets/again.ogg"), 1);
            continue;
        }
        ASSERT_TRUE(SDPlay(sound->getBuffer(), false));
        const auto out = output->render(kRate);
        EXPECT_NEAR(pitch(out, 0, 0, size_t(c.seconds * kRate)), c.pitch, 3);
        EXPECT_NEAR(double(audibleLength(out)), c.seconds * kRate, 100);
    }
    EXPECT_GT(SDKeptDecodedBytes(), 0u);
}

// Many sounds keep a bounded share of their samples, and every one still loads whole.
TEST_F(SDSoundTest, KeptSamplesStayWithinTheirBound) {
    size_t most = 0;
    for (int i = 0; i < 110; ++i) {
        auto sound = load(formatString("s%d.ogg", i), oneShotOgg());
        ASSERT_EQ(sound->getBuffer()->size, 88200u) << i;
        most = std::max(most, SDKeptDecodedBytes());
    }
    EXPECT_LE(most, size_t(8) << 20);
    EXPECT_GT(most, size_t(7) << 20) << "the bound is used";
    auto first = load("s0.ogg", oneShotOgg());
    ASSERT_TRUE(SDPlay(first->getBuffer(), false));
    EXPECT_NEAR(double(audibleLength(output->render(kRate))), 0.5 * kRate, 100);
}

TEST_F(SDSoundTest, VolumesBecomeHundredthsOfADecibel) {
    struct Case {
        int32_t volume, hundredths;
    } cases[] = {{1000, 0},   {750, -312}, {500, -752},  {1, -7500},
                 {0, -10000}, {2000, 0},   {-5, -10000}, {100, -2500}};
    auto sound = load("tone.ogg", oneShotOgg());
    for (const Case& c : cases) {
        EXPECT_EQ(SDVolumeToHundredthsDb(c.volume), c.hundredths) << c.volume;
        ASSERT_TRUE(SDSetVolume(c.volume, sound->getBuffer()));
        int32_t set = 1;
        ASSERT_TRUE(SDGetMixer()->getVolume(sound->getBuffer()->buffer, set));
        EXPECT_EQ(set, c.hundredths) << c.volume;
    }
    ASSERT_TRUE(SDSetVolume(500, nullptr));
    EXPECT_EQ(SDGetMixer()->getMasterVolume(), -752) << "no buffer: the master volume";
}

TEST_F(SDSoundTest, OneShotPlaysOverlapAsCopiesThatAreReleasedWhenFinished) {
    auto sound = load("tone.ogg", oneShotOgg());
    SDBUFFER* s = sound->getBuffer();
    ASSERT_TRUE(SDSetVolume(500, s));
    ASSERT_TRUE(SDPlay(s, false));
    const auto alone = output->render(kRate / 10);
    ASSERT_TRUE(SDPlay(s, false));
    EXPECT_EQ(s->copies.size(), 2u);
    EXPECT_EQ(SDCopiedSoundCount(), 1u);
    EXPECT_TRUE(SDIsPlaying(s));
    const auto both = output->render(kRate / 10);
    EXPECT_GT(rms(both, 0), rms(alone, 0) * 1.2) << "the two copies sound together";

    int32_t copyVolume = 0;
    ASSERT_TRUE(SDGetMixer()->getVolume(s->copies[1], copyVolume));
    EXPECT_EQ(copyVolume, -752) << "a copy starts with the original's volume";

    SDUpdate();
    EXPECT_EQ(s->copies.size(), 2u) << "still playing";
    output->render(kRate);
    EXPECT_FALSE(SDIsPlaying(s));
    SDUpdate();
    EXPECT_TRUE(s->copies.empty());
    EXPECT_EQ(SDCopiedSoundCount(), 0u);
    EXPECT_EQ(SDGetMixer()->voiceCount(), 1u) << "only the original is left";
}

TEST_F(SDSoundTest, SixteenSoundsWithCopiesDropFurtherOneShotsUntilOneIsPurged) {
    std::vector<std::unique_ptr<PLSound>> sounds;
    for (int i = 0; i < 17; ++i) {
        sounds.push_back(load("tone.ogg", oneShotOgg()));
    }
    for (int i = 0; i < 16; ++i) {
        ASSERT_TRUE(SDPlay(sounds[i]->getBuffer(), false));
    }
    EXPECT_TRUE(SDPlay(sounds[16]->getBuffer(), false)) << "a dropped play still succeeds";
    EXPECT_FALSE(SDIsPlaying(sounds[16]->getBuffer()));
    EXPECT_TRUE(SDPlay(sounds[0]->getBuffer(), false));
    EXPECT_EQ(sounds[0]->getBuffer()->copies.size(), 1u) << "even one of the sixteen";

    output->render(kRate);
    EXPECT_TRUE(SDPlay(sounds[16]->getBuffer(), false)) << "finished but not yet purged";
    EXPECT_FALSE(SDIsPlaying(sounds[16]->getBuffer()));
    SDUpdate();
    ASSERT_TRUE(SDPlay(sounds[16]->getBuffer(), false));
    EXPECT_TRUE(SDIsPlaying(sounds[16]->getBuffer()));
}

TEST_F(SDSoundTest, StopReleasesEveryCopyAlsoFinishedOnes) {
    auto sound = load("tone.ogg", oneShotOgg());
    SDBUFFER* s = sound->getBuffer();
    SDPlay(s, false);
    output->render(kRate); // the first copy finishes, no purge runs
    SDPlay(s, false);
    ASSERT_EQ(s->copies.size(), 2u);
    ASSERT_TRUE(SDStop(s));
    EXPECT_TRUE(s->copies.empty());
    EXPECT_EQ(SDCopiedSoundCount(), 0u);
    EXPECT_EQ(SDGetMixer()->voiceCount(), 1u);
    EXPECT_EQ(audibleLength(output->render(kRate / 10)), 0u);
}

TEST_F(SDSoundTest, LoopingStaticSoundPlaysOnUntilStopped) {
    auto sound = load("loop.ogg", shortLoopOgg());
    SDBUFFER* s = sound->getBuffer();
    ASSERT_TRUE(SDPlay(s, true));
    ASSERT_TRUE(SDPlay(s, true)) << "playing again only keeps it playing";
    EXPECT_TRUE(s->copies.empty());
    const auto out = play(1.0);
    EXPECT_EQ(audibleLength(out), out.size() / 2);
    EXPECT_NEAR(pitch(out, 0), 441, 3);
    ASSERT_TRUE(SDStop(s));
    EXPECT_EQ(audibleLength(output->render(1000)), 0u);
}

TEST_F(SDSoundTest, LongLoopingStreamKeepsPlayingInOrderAcrossRingWraps) {
    auto sound = load("long.ogg", longOgg(), streamFlags());
    start(sound->getBuffer(), true);
    EXPECT_EQ(SDStreamCount(), 1u);
    const auto out = play(30.0);
    EXPECT_LT(longestSilence(out, 0, out.size() / 2), 20u);
    for (int second = 0; second < 29; ++second) {
        EXPECT_NEAR(pitchAt(out, second), stepPitch(second % 13), 4) << "second " << second;
    }
    EXPECT_TRUE(SDIsPlaying(sound->getBuffer()));
}

TEST_F(SDSoundTest, NonLoopingStreamPlaysItsDataOnceAndToItsEnd) {
    auto sound = load("long.ogg", longOgg(), streamFlags());
    start(sound->getBuffer(), false);
    const auto out = play(20.0);
    EXPECT_NEAR(double(audibleLength(out)), 13.0 * kRate, 0.01 * kRate);
    EXPECT_NEAR(pitchAt(out, 12), stepPitch(12), 4) << "the last second is heard";
    EXPECT_LT(longestSilence(out, 0, 13 * kRate - 100), 20u);
    EXPECT_FALSE(SDIsPlaying(sound->getBuffer()));
    EXPECT_TRUE(sound->getBuffer()->needsStart);
    EXPECT_EQ(SDStreamCount(), 0u);

    start(sound->getBuffer(), false);
    EXPECT_NEAR(pitchAt(play(1.0), 0), stepPitch(0), 4) << "a new play starts from the top";
}

TEST_F(SDSoundTest, ShortLoopingStreamRestartsAsOftenAsEachHalfNeeds) {
    auto sound = load("loop.ogg", shortLoopOgg(), streamFlags());
    start(sound->getBuffer(), true);
    const auto out = play(14.0);
    EXPECT_EQ(audibleLength(out), out.size() / 2);
    EXPECT_LT(longestSilence(out, 0, out.size() / 2), 20u);
    for (double second : {0.0, 5.5, 6.0, 12.0, 13.0}) {
        EXPECT_NEAR(pitchAt(out, second), 441, 3) << second;
    }
}

// A file shorter than half the ring is kept after its first pass and loops from memory, so
// its decoder is not reopened for every pass: playing on after the file is gone shows it.
TEST_F(SDSoundTest, ShortLoopingStreamLoopsFromMemoryOnceItsFileEnded) {
    auto sound = load("loop.ogg", shortLoopOgg(), streamFlags());
    start(sound->getBuffer(), true);
    play(0.5);
    deleteAsset("loop.ogg");
    const auto out = play(14.0);
    EXPECT_EQ(audibleLength(out), out.size() / 2);
    EXPECT_LT(longestSilence(out, 0, out.size() / 2), 20u);
    EXPECT_NEAR(pitchAt(out, 13.0), 441, 3);
    // Stopping starts the next play at the top of what memory holds.
    ASSERT_TRUE(SDStop(sound->getBuffer()));
    ASSERT_TRUE(SDPlay(sound->getBuffer(), false));
    EXPECT_NEAR(double(audibleLength(play(2.0))), 0.2 * kRate, 0.01 * kRate);
}

// Both a sound that ends within what the play writes at once and one that ends in a later
// update's slice: the rest of the ring is silence, not the tone an earlier play left there.
TEST_F(SDSoundTest, ShortOneShotStreamEndsWithoutWhatAnEarlierPlayLeftInTheRing) {
    const struct {
        const std::string* data;
        double seconds;
    } cases[] = {{&shortLoopOgg(), 0.2}, {&oneShotOgg(), 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        auto sound = load("tone.ogg", *c.data, streamFlags());
        start(sound->getBuffer(), true);
        play(13.0); // both halves now hold the tone
        ASSERT_TRUE(SDStop(sound->getBuffer()));
        ASSERT_TRUE(SDPlay(sound->getBuffer(), false));
        const auto out = play(8.0);
        EXPECT_NEAR(double(audibleLength(out)), c.seconds * kRate, 0.01 * kRate);
        EXPECT_LT(longestSilence(out, 0, size_t((c.seconds - 0.01) * kRate)), 20u);
        EXPECT_FALSE(SDIsPlaying(sound->getBuffer()));
    }
}

// A play decodes nothing itself: a worker writes the first half ring, started at the play or
// decoded ahead. The update that takes the stream over from the worker decodes nothing either,
// and each update after it a slice: left without updates, the stream waits, silent, where that
// ends. A whole half decoded in one update would cost a frame tens of milliseconds.
TEST_F(SDSoundTest, APlayAndItsFirstUpdatesDecodeNoMoreThanASlice) {
    for (bool primed : {false, true}) {
        SCOPED_TRACE(primed ? "primed" : "started at the play");
        auto sound = load("long.ogg", longOgg(), streamFlags());
        SDBUFFER* s = sound->getBuffer();
        if (primed) {
            ASSERT_TRUE(SDPrimeStream(s));
        }
        start(s, true);
        auto out = play(1.0 / 60.0); // one frame, one update
        const auto rest = output->render(8 * kRate);
        out.insert(out.end(), rest.begin(), rest.end());
        const uint32_t written = SD_STREAM_SIZE / 2 + SD_STREAM_SLICE;
        EXPECT_NEAR(double(audibleLength(out)), written / 4.0, 50);
        EXPECT_LT(longestSilence(out, 0, written / 4 - 50), 20u);
    }
}

// Updates far apart (a long frame, a slow machine, up to the stall bound) write more than was
// played since the last one, so the written part keeps ahead of playback: the stream plays on
// in order without a gap.
TEST_F(SDSoundTest, AStreamUpdatedRarelyStillPlaysInOrderWithoutAGap) {
    for (double every : {0.3, double(SD_STREAM_STALL_SECONDS)}) {
        SCOPED_TRACE(every);
        auto sound = load("long.ogg", longOgg(), streamFlags());
        start(sound->getBuffer(), true);
        const int frames = static_cast<int>(every * 60.0 + 0.5);
        int step = 0;
        const auto out = renderSteps(output, 40.0, [&step, frames] {
            if (++step % frames == 0) {
                SDUpdate();
            }
        });
        EXPECT_LT(longestSilence(out, 0, out.size() / 2), 20u);
        for (int second = 0; second < 39; ++second) {
            EXPECT_NEAR(pitchAt(out, second), stepPitch(second % 13), 4) << "second " << second;
        }
    }
}

// Whatever the first frame after a play takes, the stream plays its own start at its level: a
// worker writes the first half ring (5.9 s) within milliseconds of that frame, so a first frame
// up to the stall bound, and on to the half's end, misses nothing; a longer one leaves the
// stream waiting, silent, where the half ends, to go on from there after the next update. A
// ring played before (stopped past its wrap) never gives back its earlier pass.
TEST_F(SDSoundTest, AnyFirstFramePlaysTheStreamsOwnStartOrSilenceNeverAnEarlierPass) {
    const double half = SD_STREAM_SIZE / 2 / 4.0 / kRate;
    const double level = 0.5 * 32767 / std::sqrt(2.0);
    for (bool reused : {false, true}) {
        for (double first : {0.5, 1.0, double(SD_STREAM_STALL_SECONDS), 8.0}) {
            SCOPED_TRACE(std::string(reused ? "played before, " : "fresh, ") +
                         std::to_string(first) + " s");
            auto sound = load("long.ogg", longOgg(), streamFlags());
            SDBUFFER* s = sound->getBuffer();
            if (reused) {
                start(s, true);
                play(14.5);
                ASSERT_TRUE(SDStop(s));
            }
            ASSERT_TRUE(SDPlay(s, true));
            awaitWorker(s);
            auto out = output->render(static_cast<size_t>(first * kRate));
            SDUpdate();
            const auto rest = play(8.0);
            out.insert(out.end(), rest.begin(), rest.end());

            // Where the stream waited; each second of the file after it comes that much later.
            const double wait = std::max(0.0, first - half);
            const auto waitFrom = static_cast<size_t>(half * kRate);
            const auto waitTo = static_cast<size_t>((half + wait) * kRate);
            for (int second = 0; second < 13; ++second) {
                const double at = second + 0.25 + (second + 0.75 <= half ? 0.0 : wait);
                const auto from = static_cast<size_t>(at * kRate);
                if (from + kRate / 2 > out.size() / 2) {
                    break;
                }
                EXPECT_NEAR(pitch(out, 0, from, from + kRate / 2), stepPitch(second), 4) << second;
                EXPECT_NEAR(rms(out, 0, from, from + kRate / 2), level, level * 0.1) << second;
            }
            if (wait == 0.0) {
                EXPECT_LT(longestSilence(out, 0, out.size() / 2), 20u);
                continue;
            }
            EXPECT_GE(half, SD_STREAM_STALL_SECONDS) << "silence only past the bound";
            EXPECT_LT(longestSilence(out, 0, waitFrom - 20), 20u);
            EXPECT_GT(longestSilence(out, waitFrom, waitTo), waitTo - waitFrom - 40);
            EXPECT_LT(longestSilence(out, waitTo + 20, out.size() / 2), 20u);
        }
    }
}

// A stall far past the bound, well into a play: the stream waits, silent, where its written
// samples end, and the update after it decodes no more than the catch-up, not the rest of a
// half; the stream then goes on from where it waited, in order, without another gap.
TEST_F(SDSoundTest, AStallPastTheBoundWaitsSilentAndItsNextUpdateDecodesNoMoreThanTheCatchUp) {
    auto sound = load("long.ogg", longOgg(), streamFlags());
    SDBUFFER* s = sound->getBuffer();
    start(s, true);
    auto out = play(3.0);
    const auto stall = output->render(20 * kRate);
    out.insert(out.end(), stall.begin(), stall.end());
    const size_t waitFrom = audibleLength(out);
    EXPECT_GT(waitFrom, size_t(3.0 + SD_STREAM_STALL_SECONDS) * kRate);
    uint32_t queued = 1;
    ASSERT_TRUE(SDGetMixer()->getQueued(s->buffer, queued));
    EXPECT_EQ(queued, 0u);
    SDUpdate();
    ASSERT_TRUE(SDGetMixer()->getQueued(s->buffer, queued));
    EXPECT_GT(queued, SD_STREAM_SLICE);
    EXPECT_LE(queued, SD_STREAM_CATCH_UP);
    EXPECT_LT(SD_STREAM_CATCH_UP, SD_STREAM_SIZE / 2);

    const auto after = play(10.0);
    EXPECT_LT(longestSilence(after, 0, after.size() / 2), 20u);
    // The file goes on from where it waited: its seconds after that come that much later.
    const int waitedIn = static_cast<int>(waitFrom / kRate);
    for (int second = waitedIn + 1; second < waitedIn + 9; ++second) {
        const size_t from = static_cast<size_t>((second + 0.25) * kRate) - waitFrom;
        EXPECT_NEAR(pitch(after, 0, from, from + kRate / 2), stepPitch(second % 13), 4) << second;
    }
}

TEST_F(SDSoundTest, StoppedStreamStartsAgainFromItsBeginning) {
    auto sound = load("long.ogg", longOgg(), streamFlags());
    start(sound->getBuffer(), true);
    EXPECT_NEAR(pitchAt(play(4.0), 3), stepPitch(3), 4);
    ASSERT_TRUE(SDStop(sound->getBuffer()));
    EXPECT_EQ(SDStreamCount(), 0u);
    EXPECT_EQ(audibleLength(play(0.5)), 0u);
    start(sound->getBuffer(), true);
    EXPECT_NEAR(pitchAt(play(1.0), 0), stepPitch(0), 4);
}

// A stream's start decoded ahead on a worker plays sample for sample as the file decoded at
// the play: the first ring half, the decoder that carries on after it, the ring's wraps and
// the restarts (from the file for the long one, from memory for the short one). With the file
// gone before the play, everything heard came from what the prime read.
TEST_F(SDSoundTest, APrimedStreamPlaysTheSamplesItWouldDecodeAtItsPlay) {
    const struct {
        const char* name;
        const std::string* data;
        bool looping;
        bool fileGone;
        double seconds;
    } cases[] = {
        {"long.ogg", &longOgg(), true, false, 15.0},
        {"long.ogg", &longOgg(), false, true, 14.0},
        {"loop.ogg", &shortLoopOgg(), true, false, 7.0},
        {"loop.ogg", &shortLoopOgg(), true, true, 7.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.looping ? " looping" : "") +
                     (c.fileGone ? " file gone" : ""));
        std::vector<int16_t> heard[2];
        for (bool primed : {false, true}) {
            auto sound = load(c.name, *c.data, streamFlags());
            if (primed) {
                ASSERT_TRUE(SDPrimeStream(sound->getBuffer()));
                if (c.fileGone) {
                    deleteAsset(c.name);
                }
            }
            ASSERT_TRUE(SDPlay(sound->getBuffer(), c.looping));
            EXPECT_EQ(sound->getBuffer()->prime, nullptr) << "taken by the play";
            awaitWorker(sound->getBuffer());
            heard[primed] = play(c.seconds);
        }
        EXPECT_GT(audibleLength(heard[1]), size_t(kRate / 10));
        EXPECT_TRUE(heard[0] == heard[1]);
    }
}

// Only a loaded stream that has not played since its decoder was opened is primed; a second
// prime, a static sound or a playing stream change nothing. A stopped stream primes again and
// starts from the top; one freed while its worker decodes waits for it.
TEST_F(SDSoundTest, OnlyAStreamAtItsStartIsPrimed) {
    EXPECT_FALSE(SDPrimeStream(nullptr));
    auto shortSound = load("short.ogg", oneShotOgg());
    EXPECT_FALSE(SDPrimeStream(shortSound->getBuffer())) << "static";
    LogCapture log;
    auto broken = load("garbage.ogg", std::string(3000, '\x5a'), streamFlags());
    EXPECT_FALSE(SDPrimeStream(broken->getBuffer())) << "not loaded";

    auto sound = load("long.ogg", longOgg(), streamFlags());
    SDBUFFER* s = sound->getBuffer();
    ASSERT_TRUE(SDPrimeStream(s));
    EXPECT_FALSE(SDPrimeStream(s)) << "already primed";
    start(s, true);
    EXPECT_NEAR(pitchAt(play(4.0), 3), stepPitch(3), 4);
    EXPECT_FALSE(SDPrimeStream(s)) << "playing";
    ASSERT_TRUE(SDStop(s));
    ASSERT_TRUE(SDPrimeStream(s)) << "stopped, so back at its start";
    start(s, true);
    EXPECT_NEAR(pitchAt(play(1.0), 0), stepPitch(0), 4);

    auto freed = load("long2.ogg", longOgg(), streamFlags());
    ASSERT_TRUE(SDPrimeStream(freed->getBuffer()));
    freed.reset();
    EXPECT_TRUE(SDIsPlaying(s));
}

TEST_F(SDSoundTest, StreamWithoutSamplesEndsAtOnceEvenWhenLooping) {
    for (bool looping : {false, true}) {
        auto sound = load("nosamples.ogg", emptyOgg(), streamFlags());
        start(sound->getBuffer(), looping);
        const auto out = play(0.1);
        EXPECT_EQ(audibleLength(out), 0u);
        EXPECT_FALSE(SDIsPlaying(sound->getBuffer())) << looping;
        EXPECT_EQ(SDStreamCount(), 0u);
    }
}

TEST_F(SDSoundTest, EveryPlayingStreamIsRefilled) {
    auto left = load("long.ogg", longOgg(), streamFlags(true));
    auto right = load("long2.ogg", longOgg(), streamFlags(true));
    SDGetMixer()->setPan(left->getBuffer()->buffer, os::AudioMixer::kPanLeft);
    SDGetMixer()->setPan(right->getBuffer()->buffer, os::AudioMixer::kPanRight);
    start(left->getBuffer(), true);
    play(3.0);
    start(right->getBuffer(), true);
    EXPECT_EQ(SDStreamCount(), 2u);
    const auto out = play(14.0);
    for (int second : {0, 6, 9, 12}) {
        EXPECT_NEAR(pitchAt(out, second, 0), stepPitch((second + 3) % 13), 4) << second;
        EXPECT_NEAR(pitchAt(out, second, 1), stepPitch(second % 13), 4) << second;
    }
}

TEST(SDSoundNoDeviceTest, WithoutAnAudioDeviceEveryCallIsHarmless) {
    LogCapture log;
    EXPECT_EQ(startLayer(true), nullptr);
    EXPECT_FALSE(PLSoundSystem::instance()->isReady());
    EXPECT_FALSE(SDIsReady());
    EXPECT_EQ(SDGetMixer(), nullptr);
    for (bool streaming : {false, true}) {
        PLSoundFlags flags;
        flags.streaming = streaming;
        PLSound sound(flags, "/assets/whatever.ogg");
        SDBUFFER* s = sound.getBuffer();
        EXPECT_EQ(sound.getFrequency(), 0u);
        EXPECT_FALSE(SDPlay(s, true));
        EXPECT_FALSE(SDIsPlaying(s));
        EXPECT_FALSE(SDStop(s));
        EXPECT_FALSE(SDSetVolume(100, s));
        EXPECT_FALSE(SDSetFrequency(s, 22050));
        EXPECT_TRUE(SDUpdate());
    }
    EXPECT_FALSE(SDSetVolume(100, nullptr));
    EXPECT_EQ(log.count("Could not"), 0) << "silent: nothing is wrong with the files";
    PLSoundSystem::destroy();
}

// While the window cannot be seen and nothing can be heard the output rests, and the layer moves
// the voices on itself a step at a time: a long stream keeps being refilled across ring wraps,
// and once heard again the music is where it would have been had the card played on, with no
// gap. Something heard, or the window seen, keeps the output running.
TEST_F(SDSoundTest, AnUnseenSilentGameRestsTheOutputAndTheMusicComesBackInStep) {
    auto sound = load("long.ogg", longOgg(), streamFlags());
    os::AudioMixer* mixer = SDGetMixer();
    const os::VoiceId voice = sound->getBuffer()->buffer;
    start(sound->getBuffer(), true);
    play(3.0);
    const float step = 1.0f / 60.0f;

    SDRestWhileUnheard(true, step);
    EXPECT_FALSE(SDIsOutputResting()) << "the music is heard";
    EXPECT_FALSE(output->isSuspended());

    ASSERT_TRUE(mixer->setVolume(voice, os::AudioMixer::kSilence));
    SDRestWhileUnheard(false, step);
    EXPECT_FALSE(SDIsOutputResting()) << "the window is seen";
    uint32_t before = 0, after = 0;
    ASSERT_TRUE(mixer->getPosition(voice, before));
    SDRestWhileUnheard(true, step);
    EXPECT_TRUE(SDIsOutputResting());
    EXPECT_TRUE(output->isSuspended());
    ASSERT_TRUE(mixer->getPosition(voice, after));
    EXPECT_EQ(after - before, 735u * 4) << "the layer moved the voice on by the step";
    SDUpdate();
    // 17 s more, past a ring wrap, all while resting; then heard again in the window.
    for (int i = 1; i < 17 * 60; ++i) {
        EXPECT_TRUE(output->render(100).empty()) << "the card takes nothing while resting";
        SDRestWhileUnheard(true, step);
        SDUpdate();
    }
    ASSERT_TRUE(mixer->setVolume(voice, 0));
    SDRestWhileUnheard(true, step);
    EXPECT_FALSE(SDIsOutputResting()) << "something heard wakes the output";
    EXPECT_FALSE(output->isSuspended());
    const auto out = play(4.0);
    EXPECT_LT(longestSilence(out, 0, out.size() / 2), 20u);
    for (int second = 0; second < 3; ++second) {
        EXPECT_NEAR(pitchAt(out, second), stepPitch((20 + second) % 13), 4) << second;
    }
}
