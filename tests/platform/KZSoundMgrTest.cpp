/*
 * Checks how asset descriptions become groups, levels and variants, how volumes reach the mixer,
 * and how fades, focus changes and references behave. Most tests write small assets, acquire a
 * sound by name, and compare its description, its buffer's volume or the rendered output with
 * worked values. The manager is a shared singleton created on first use, so settings that it must
 * read are written before that, and teardown destroys it. Fades and the freeing of finished sounds
 * advance through update, which stepUntil pairs with a rendered frame.
 */
#include "platform/KZSoundMgr.h"

#include "core/KZMath.h"
#include "files/KZPropertySet.h"
#include "files/PLProfileSystem.h"
#include "os/test/TestWindowBackend.h"
#include "platform/PLInputSystem.h"
#include "platform/PLWindow.h"
#include "platform/SDSound.h"

#include "SoundTestSupport.h"

#include <gtest/gtest.h>

using namespace soundtest;

class KZSoundMgrTest : public SoundLayerTest {
protected:
    // The manager goes first, since its sounds use the buffers of the sound layer and its volumes
    // come from the profile settings.
    void TearDown() override {
        KZSoundMgr::destroy();
        PLProfileSystem::destroy();
        SoundLayerTest::TearDown();
    }

    KZPropertySet* settings() { return PLProfileSystem::instance()->getGlobalSet(); }
    KZSoundMgr* mgr() { return KZSoundMgr::instance(); }

    // The volume, in hundredths of a decibel, that a variant's buffer plays at.
    int32_t bufferVolume(KZSound* sound, size_t variant = 0) {
        // The volumes expected here are attenuations, so a query that writes nothing leaves 1 and
        // fails the comparison.
        int32_t volume = 1;
        SDGetMixer()->getVolume(sound->getVariant(variant)->getBuffer()->buffer, volume);
        return volume;
    }

    // Steps the manager at 1/60 s until done() or the step limit; returns the steps taken.
    template <class Done> int stepUntil(Done done, int limit) {
        // The audio is rendered before the update, so the manager sees each sound one frame
        // further on, and done() is asked after both. At least one step is therefore taken even if
        // the condition already holds. Running out of steps gives -1, so a check for a positive or
        // near count also fails on a time-out.
        for (int step = 1; step <= limit; ++step) {
            output->render(kRate / 60);
            mgr()->update(1.0f / 60.0f);
            if (done()) {
                return step;
            }
        }
        return -1;
    }
};

TEST_F(KZSoundMgrTest, GroupVolumesComeFromTheSettingsWithMuteAndLimits) {
    // A null leaves the setting unset, which gives that group 750. Groups 0, 1 and 2 are effects,
    // music and voice. A mute of 1 brings all three to 0 whatever their settings, while "0"
    // changes nothing. Values are clamped to 0..1000, so 1500 becomes 1000 and -20 becomes 0.
    struct Case {
        const char* sound;
        const char* music;
        const char* mute;
        int32_t effects, musicVolume, voice;
    } cases[] = {
        {nullptr, nullptr, nullptr, 750, 750, 750},
        {"500", nullptr, "0", 500, 750, 750},
        {"500", "200", "1", 0, 0, 0},
        {"1500", "-20", nullptr, 1000, 0, 750},
    };
    for (const Case& c : cases) {
        // The old manager goes before the settings change, so the first mgr() call below builds
        // one that reads this row's values. Clearing the set keeps the previous row's values out.
        KZSoundMgr::destroy();
        settings()->clear();
        if (c.sound) {
            settings()->setString("soundVolume", c.sound);
        }
        if (c.music) {
            settings()->setString("musicVolume", c.music);
        }
        if (c.mute) {
            settings()->setString("mute", c.mute);
        }
        EXPECT_EQ(mgr()->getVolume(0), c.effects) << c.sound;
        EXPECT_EQ(mgr()->getVolume(1), c.musicVolume) << c.sound;
        EXPECT_EQ(mgr()->getVolume(2), c.voice) << c.sound;
    }
    EXPECT_EQ(mgr()->getVolume(9), 1000) << "a group without a volume";
}

TEST_F(KZSoundMgrTest, DescriptionsNameTheirAudioFilesOrNumberedVariants) {
    writeAsset("a.ksn", "groupId=1;\nvolume=800;\nlooping=1;\npanControl=1;\n");
    writeAsset("a.ogg", oneShotOgg());
    // Numbered variants are counted from 1 up to the first gap: b1 and b2 are found, b3 is
    // missing, so b4 is left out and the count is 2. The folder is not part of the name, so the
    // sound is acquired as "b".
    writeAsset("sub/b.ksn", "streaming=1;\nfrequencyControl=1;\n");
    for (const char* name : {"sub/b1.ogg", "sub/b2.ogg", "sub/b4.ogg"}) {
        writeAsset(name, monoOgg());
    }
    writeAsset("c.ogg", oneShotOgg());
    // The description asks for wav while there is just an ogg, so the sound exists but has no
    // variants; its volume of 4000 is clamped to 1000. The sound "c" above has no description at
    // all and takes the defaults: group 0, level 1000 and every flag off.
    writeAsset("d.ksn", "fileType=wav;\nvolume=4000;\n");
    writeAsset("d.ogg", oneShotOgg());
    writeAsset("e.KSN", "groupId=2;\nvolume=600;\n");
    writeAsset("e.ogg", oneShotOgg());

    struct Case {
        const char* name;
        size_t variants;
        int32_t group, level;
        bool looping, streaming, pan, frequency;
    } cases[] = {
        {"a", 1, 1, 800, true, false, true, false},
        {"b", 2, 0, 1000, false, true, false, true},
        {"c", 1, 0, 1000, false, false, false, false},
        {"d", 0, 0, 1000, false, false, false, false},
        // A description's extension is matched in any letter case, as the asset scan does.
        {"e", 1, 2, 600, false, false, false, false},
    };
    for (const Case& c : cases) {
        KZSound* sound = mgr()->acquire(c.name, false);
        ASSERT_NE(sound, nullptr);
        const KZSoundDesc& desc = sound->getDesc();
        EXPECT_EQ(sound->getVariantCount(), c.variants) << c.name;
        EXPECT_EQ(desc.groupId, c.group) << c.name;
        EXPECT_EQ(desc.level, c.level) << c.name;
        EXPECT_EQ(desc.looping, c.looping) << c.name;
        EXPECT_EQ(desc.streaming, c.streaming) << c.name;
        EXPECT_EQ(desc.panControl, c.pan) << c.name;
        EXPECT_EQ(desc.frequencyControl, c.frequency) << c.name;
        for (size_t i = 0; i < sound->getVariantCount(); ++i) {
            EXPECT_NE(sound->getVariant(i)->getBuffer()->buffer, os::kNoVoice) << c.name;
            EXPECT_EQ(sound->getVariant(i)->getBuffer()->isStream, c.streaming ? 1 : 0);
        }
        // Looping and streaming sounds are tracked, one-shots are not. Tracking decides whether a
        // later group volume change reaches a sound that is already playing.
        EXPECT_EQ(sound->isTracked(), c.looping || c.streaming);
        mgr()->release(c.name);
    }
    EXPECT_EQ(mgr()->getResourcePath("a"), "/assets/a.ksn") << "the description wins";

    KZSound* d = mgr()->acquire("d", false);
    d->play(true);
    EXPECT_FALSE(d->isPlaying()) << "a sound without variants plays nothing";
}

// A description that cannot mean what it says, or whose audio files are all missing, is told in
// one line naming it, however often it is loaded; its values take their defaults.
TEST_F(KZSoundMgrTest, DamagedDescriptionsAreToldOnceNamingTheFile) {
    // Each row's message is looked for within the log. A null ksn writes no files at all, and
    // audio=false leaves a description without its sound file. A bad group falls back to 0 and not
    // to the nearest limit, so groupId=9 gives 0, while volume=4000 is clamped to 1000. In "three"
    // the faults are listed as streaming, volume, groupId although the file has volume first, so
    // the expected text follows the order of reading, not that of the file.
    struct Case {
        const char* name;
        const char* ksn;
        bool audio;
        const char* message;
        int32_t group, level;
    } cases[] = {
        {"loud", "volume=4000;\n", true, "Sound /assets/loud.ksn: volume=4000 is outside 0..1000",
         0, 1000},
        {"word", "groupId=1;\nvolume=high;\n", true,
         "Sound /assets/word.ksn: volume=high is not a number; using 1000", 1, 1000},
        {"nan", "volume=nan;\n", true, "Sound /assets/nan.ksn: volume=nan is not a number", 0,
         1000},
        // Every damaged value of a file in its one line, each with what was read.
        {"three", "volume=loud;\ngroupId=7;\nstreaming=yes;\n", true,
         "Sound /assets/three.ksn: streaming=yes is neither 0 nor 1; using 0, volume=loud is not "
         "a number; using 1000, groupId=7 is outside 0..2; using 0",
         0, 1000},
        {"group", "groupId=9;\nvolume=500;\n", true,
         "Sound /assets/group.ksn: groupId=9 is outside 0..2; using 0", 0, 500},
        {"below", "groupId=-1;\n", true, "Sound /assets/below.ksn: groupId=-1 is outside 0..2", 0,
         1000},
        {"loopMinus", "looping=-1;\ngroupId=1;\n", true,
         "Sound /assets/loopMinus.ksn: looping=-1 is neither 0 nor 1; using 0", 1, 1000},
        {"streamWord", "streaming=abc;\n", true,
         "Sound /assets/streamWord.ksn: streaming=abc is neither 0 nor 1; using 0", 0, 1000},
        {"silent", "groupId=1;\nlooping=1;\n", false,
         "Sound /assets/silent.ksn: no sound file /assets/silent.ogg (nor /assets/silent1.ogg)", 1,
         1000},
        // A name without any file is told by the manager alone.
        {"nameless", nullptr, false, "Trying to acquire non-existant resource nameless", 0, 1000},
    };
    for (const Case& c : cases) {
        if (!c.ksn) {
            continue;
        }
        writeAsset(std::string(c.name) + ".ksn", c.ksn);
        if (c.audio) {
            writeAsset(std::string(c.name) + ".ogg", oneShotOgg());
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // Each release drops the last reference, so each pass acquires the sound afresh. The
        // single report must therefore be remembered beyond one load.
        for (int use = 0; use < 3; ++use) {
            KZSound* sound = mgr()->acquire(c.name, false);
            ASSERT_NE(sound, nullptr);
            EXPECT_EQ(sound->getDesc().groupId, c.group);
            EXPECT_EQ(sound->getDesc().level, c.level);
            EXPECT_EQ(sound->getDesc().streaming, false);
            mgr()->release(c.name);
        }
        EXPECT_EQ(log.count(c.message), 1) << log.text();
        // Counts error lines of any wording, so a second report of the same fault by another part
        // of the sound code fails the test.
        EXPECT_EQ(log.count("[error]"), 1) << log.text();
    }
}

// A description's volume outside 0..1000 is clamped, as the mixer's rendered level shows: below
// the range is silence, above it full level; a volume with no number keeps the default full
// level. Each is told once, naming the file.
TEST_F(KZSoundMgrTest, DescriptionVolumesOutsideTheirRangeAreClamped) {
    enum Heard { Silent, Half, Full };
    struct Case {
        const char* name;
        const char* volume;
        int32_t level;
        Heard heard;
        const char* told;
    } cases[] = {
        {"full", "1000", 1000, Full, nullptr},
        {"negative", "-200", 0, Silent,
         "Sound /assets/negative.ksn: volume=-200 is outside "
         "0..1000; using 0"},
        {"lowest", "-2147483648", 0, Silent, "volume=-2147483648 is outside 0..1000; using 0"},
        {"zero", "0", 0, Silent, nullptr},
        {"half", "500", 500, Half, nullptr},
        {"above", "4000", 1000, Full, "volume=4000 is outside 0..1000; using 1000"},
        {"word", "loud", 1000, Full, "volume=loud is not a number; using 1000"},
        {"nan", "nan", 1000, Full, "Sound /assets/nan.ksn: volume=nan is not a number"},
    };
    for (const Case& c : cases) {
        writeAsset(std::string(c.name) + ".ksn", std::string("volume=") + c.volume + ";\n");
        writeAsset(std::string(c.name) + ".ogg", oneShotOgg());
    }
    // The first row must be a Full one, because its measured level becomes the yardstick for the
    // rows after it. The later Full rows must lie within 2% of it, and Half between 20% and 80%, a
    // band wide enough not to depend on the exact loudness curve.
    double fullLevel = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        KZSound* sound = mgr()->acquire(c.name, false);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->getDesc().level, c.level);
        sound->play(true);
        const double level = rms(output->render(kRate / 10), 0);
        sound->stop();
        mgr()->release(c.name);
        // A second load while the log is still captured: a repeated report would make the count 2.
        sound = mgr()->acquire(c.name, false);
        mgr()->release(c.name);
        switch (c.heard) {
        case Full:
            if (fullLevel == 0.0) {
                fullLevel = level;
                EXPECT_GT(level, 1000.0);
            }
            EXPECT_NEAR(level, fullLevel, fullLevel * 0.02);
            break;
        case Half:
            EXPECT_GT(level, fullLevel * 0.2);
            EXPECT_LT(level, fullLevel * 0.8);
            break;
        case Silent:
            EXPECT_LT(level, 1.0);
            break;
        }
        EXPECT_EQ(unexpectedErrorLines(log.text()), c.told ? 1 : 0) << log.text();
        if (c.told) {
            EXPECT_EQ(log.count(c.told), 1) << log.text();
        }
    }
}

TEST_F(KZSoundMgrTest, VariantsArePickedAtRandom) {
    writeAsset("v.ksn", "");
    writeAsset("v1.ogg", oneShotOgg());
    writeAsset("v2.ogg", oneShotOgg());
    // A fixed seed repeats the same 40 picks on each run, so the bounds below do not pass or fail
    // by chance.
    gRandomGenerator.seed(4357);
    KZSound* sound = mgr()->acquire("v", true);
    int played[2] = {0, 0};
    for (int i = 0; i < 40; ++i) {
        sound->play(true);
        for (size_t v = 0; v < 2; ++v) {
            SDBUFFER* buffer = sound->getVariant(v)->getBuffer();
            played[v] += SDIsPlaying(buffer) ? 1 : 0;
            // Stopped at once, so the next round counts its own play alone. A total of 40 then
            // means one variant was heard per play.
            SDStop(buffer);
        }
    }
    EXPECT_EQ(played[0] + played[1], 40);
    EXPECT_GT(played[0], 5);
    EXPECT_GT(played[1], 5);
}

TEST_F(KZSoundMgrTest, VolumeIsGroupVolumeTimesLevelAndReachesPlayingTrackedSounds) {
    settings()->setInt("musicVolume", 750);
    writeAsset("music.ksn", "groupId=1;\nvolume=800;\nlooping=1;\n");
    writeAsset("music.ogg", shortLoopOgg());
    writeAsset("click.ksn", "groupId=1;\n");
    writeAsset("click.ogg", oneShotOgg());
    KZSound* music = mgr()->acquire("music", false);
    KZSound* click = mgr()->acquire("click", false);
    EXPECT_EQ(bufferVolume(music), SDVolumeToHundredthsDb(600)) << "750 x 800 / 1000";
    ASSERT_EQ(mgr()->getTrackedSounds().size(), 1u);

    music->play(false);
    // The change reaches the playing loop at once: 500 x 800 / 1000 = 400. The click keeps the 750
    // x 1000 / 1000 = 750 it was given when loaded.
    mgr()->setVolume(1, 500);
    EXPECT_EQ(bufferVolume(music), SDVolumeToHundredthsDb(400));
    EXPECT_EQ(bufferVolume(click), SDVolumeToHundredthsDb(750)) << "one-shots are not tracked";

    music->stop();
    // The new product is 100 x 800 / 1000 = 80, but the music is stopped, so both setVolume and
    // refreshPlayingVolumes pass it by. Its buffer stays at 400 until the next play sets the
    // volume.
    mgr()->setVolume(1, 100);
    EXPECT_EQ(bufferVolume(music), SDVolumeToHundredthsDb(400)) << "only playing ones";
    mgr()->refreshPlayingVolumes();
    EXPECT_EQ(bufferVolume(music), SDVolumeToHundredthsDb(400));
    music->play(false);
    EXPECT_EQ(bufferVolume(music), SDVolumeToHundredthsDb(80)) << "a play applies it";
}

// The message pump puts the volumes of playing sounds back every second frame while the window
// is in its normal state; minimised or maximised, it waits until the window is normal again.
TEST_F(KZSoundMgrTest, MessagePumpRestoresPlayingVolumesEverySecondNormalFrame) {
    os::TestWindowState windowState;
    // The backend is chosen before the first instance() call creates the window. The test keeps
    // windowState and changes it between frames, so it must outlive the window.
    PLWindow::useBackend(std::make_unique<os::TestWindowBackend>(windowState));
    PLWindow* window = PLWindow::instance();
    window->initSettings(PLWindowSettings());
    ASSERT_TRUE(window->setWindowed(true));

    writeAsset("music.ksn", "groupId=1;\nvolume=800;\nlooping=1;\n");
    writeAsset("music.ogg", shortLoopOgg());
    KZSound* music = mgr()->acquire("music", false);
    music->play(false);
    const int32_t applied = bufferVolume(music);
    SDBUFFER* buffer = music->getVariant(0)->getBuffer();
    // Written straight to the mixer before each pump, past the manager. It differs from the
    // applied volume, so finding that one again shows that the pump refreshed it.
    const int32_t tampered = -5000;
    ASSERT_NE(applied, tampered);

    // Normal frames alternate between marking a refresh as due and doing it. Frame 3 marks one,
    // frames 4 and 5 are minimised and leave it due, so frame 6 restores at once instead of
    // marking again. Frames 7 to 9 go the same way with a maximised window.
    struct Frame {
        bool minimised, maximised;
        bool restored; // after this frame's pump
    } frames[] = {
        {false, false, false}, {false, false, true},                       // pending, then refresh
        {false, false, false}, {true, false, false}, {true, false, false}, // minimised: waits
        {false, false, true},                                              // normal again: at once
        {false, false, false}, {false, true, false}, {false, false, true}, // maximised likewise
    };
    int number = 0;
    for (const Frame& f : frames) {
        SCOPED_TRACE(testing::Message() << "frame " << ++number);
        SDGetMixer()->setVolume(buffer->buffer, tampered);
        windowState.minimised = f.minimised;
        windowState.maximised = f.maximised;
        ASSERT_TRUE(window->processMessages());
        EXPECT_EQ(bufferVolume(music), f.restored ? applied : tampered);
    }
    // The fixture's TearDown does not name these two, so the test that brings up the window
    // destroys them itself.
    PLWindow::destroy();
    PLInputSystem::destroy();
}

TEST_F(KZSoundMgrTest, PlayWithoutRestartLeavesAPlayingSoundAlone) {
    writeAsset("c.ogg", oneShotOgg());
    KZSound* sound = mgr()->acquire("c", true);
    SDBUFFER* buffer = sound->getVariant(0)->getBuffer();
    sound->play(false);
    sound->play(false);
    // The second play finds the sound playing and adds no copy. With restart, the first copy is
    // not rewound but a second one is started beside it.
    EXPECT_EQ(buffer->copies.size(), 1u);
    sound->play(true);
    EXPECT_EQ(buffer->copies.size(), 2u) << "restart overlaps another copy";
}

TEST_F(KZSoundMgrTest, PlayedByNameTheSoundLivesUntilItStops) {
    writeAsset("c.ogg", oneShotOgg());
    mgr()->play("c", true);
    // The entry outlives its sound, so this pointer can still be read after the sound is freed;
    // just its resource becomes null.
    const auto* entry = mgr()->getEntry("c");
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->resource, nullptr) << "not freed at once";
    // The one-shot lasts 0.5 s, so one second of steps covers its end and leaves updates in which
    // the manager can notice the stop and free it.
    const auto out = renderSteps(output, 1.0, [this] { mgr()->update(1.0f / 60.0f); });
    EXPECT_NEAR(double(audibleLength(out)), 0.5 * kRate, 0.01 * kRate) << "heard to its end";
    EXPECT_EQ(entry->resource, nullptr) << "freed once it stopped";
    EXPECT_EQ(entry->refCount, 0);

    LogCapture log;
    mgr()->play("nothing", true);
    EXPECT_EQ(log.count("Trying to acquire non-existant resource nothing"), 1);
    EXPECT_EQ(mgr()->getEntry("nothing")->refCount, 0) << "released at once: nothing plays";
}

// A program that ends while a click still sounds (the quit button's own) frees it quietly,
// while a sound a caller still holds is reported.
TEST_F(KZSoundMgrTest, EndingWhileASoundPlayedByNameStillSoundsReportsNoLeftOverReference) {
    writeAsset("c.ogg", oneShotOgg());
    writeAsset("held.ogg", oneShotOgg());
    mgr()->play("c", true);
    ASSERT_TRUE(mgr()->getEntry("c")->resource->isPlaying());
    // Both sounds are still in use when the manager goes. The reference to "c" belongs to the play
    // by name, this one to the caller, and just the caller's counts as left over.
    mgr()->acquire("held", false);
    LogCapture log;
    KZSoundMgr::destroy();
    EXPECT_EQ(log.count("Remaining 1 refCounts for resource c"), 0) << log.text();
    EXPECT_EQ(log.count("Remaining 1 refCounts for resource held"), 1) << log.text();
}

TEST_F(KZSoundMgrTest, FadeInRisesByStepsAndEndsAtFullLevel) {
    writeAsset("m.ksn", "looping=1;\n");
    writeAsset("m.ogg", shortLoopOgg());
    KZSound* sound = mgr()->acquire("m", false);
    sound->fadeIn(2.0f);
    EXPECT_TRUE(sound->isPlaying());
    EXPECT_EQ(sound->getDesc().level, 0);
    std::vector<int> levels{0};
    const int steps = stepUntil(
        [&] {
            levels.push_back(sound->getDesc().level);
            // The level may reach 1000 one step before the fading flag drops, so either ends the
            // wait, and up to two more steps are allowed below for the flag.
            return !sound->getDesc().fading || levels.back() >= 1000;
        },
        200);
    // Over 2 s at 60 steps a second the level rises by 1000 / 120 = 8.33 a step, which whole
    // numbers show as 8 or 9. The last value is left out, because that step is cut off at 1000 and
    // may be shorter.
    for (size_t i = 1; i + 1 < levels.size(); ++i) {
        EXPECT_NEAR(levels[i] - levels[i - 1], 8, 1) << "step " << i;
    }
    EXPECT_NEAR(steps, 120, 1);
    stepUntil([&] { return !sound->getDesc().fading; }, 2);
    EXPECT_FALSE(sound->getDesc().fading);
    EXPECT_EQ(sound->getDesc().level, 1000);
    // Full level does not mean full volume: group 0 has its default of 750, so 750 x 1000 / 1000 =
    // 750 reaches the buffer.
    EXPECT_EQ(bufferVolume(sound), SDVolumeToHundredthsDb(750));
}

TEST_F(KZSoundMgrTest, FadeOutStopsTheSoundOnceAndIsOver) {
    writeAsset("m.ksn", "streaming=1;\nlooping=1;\n");
    writeAsset("m.ogg", shortLoopOgg());
    KZSound* sound = mgr()->acquire("m", false);
    sound->play(true);
    sound->fadeOut(2.0f);
    const int steps = stepUntil([&] { return !sound->isPlaying(); }, 200);
    EXPECT_NEAR(steps, 120, 1);
    EXPECT_LT(sound->getDesc().level, 5);
    EXPECT_FALSE(sound->getDesc().fading) << "the fade ended with the stop";

    sound->play(true);
    // A condition that is never true makes this a plain wait of three frames, in which a leftover
    // fade would stop the new play.
    stepUntil([] { return false; }, 3);
    EXPECT_TRUE(sound->isPlaying()) << "a later play is not stopped by the old fade";
}

TEST_F(KZSoundMgrTest, FadesOfNoTimeCompleteAtOnce) {
    writeAsset("m.ksn", "looping=1;\n");
    writeAsset("m.ogg", shortLoopOgg());
    KZSound* sound = mgr()->acquire("m", false);
    // No update is run here, so each state must hold as soon as the call returns. On the second
    // pass fadeIn also starts from the level of 0 that the fadeOut before it left behind.
    for (float time : {0.0f, -1.0f}) {
        sound->fadeIn(time);
        EXPECT_TRUE(sound->isPlaying()) << time;
        EXPECT_EQ(sound->getDesc().level, 1000) << time;
        EXPECT_FALSE(sound->getDesc().fading) << time;
        sound->fadeOut(time);
        EXPECT_FALSE(sound->isPlaying()) << time;
        EXPECT_EQ(sound->getDesc().level, 0) << time;
        EXPECT_FALSE(sound->getDesc().fading) << time;
    }
}

TEST_F(KZSoundMgrTest, FadesOfOneShotSoundsAdvanceToo) {
    writeAsset("c.ogg", oneShotOgg());
    KZSound* sound = mgr()->acquire("c", false);
    sound->play(true);
    sound->fadeOut(0.2f);
    // The sound is not tracked, so update must reach its fade without the tracked list. A fade of
    // 0.2 s takes about 12 steps, and the limit of 20 steps is 0.33 s, short of the sound's own
    // 0.5 s, so a stop in time comes from the fade.
    EXPECT_GT(stepUntil([&] { return !sound->isPlaying(); }, 20), 0);
    EXPECT_FALSE(sound->getDesc().fading);
}

TEST_F(KZSoundMgrTest, FocusSilencesEffectsAndMusicAndRestoresThemFromTheSettings) {
    settings()->setInt("soundVolume", 300);
    writeAsset("m.ksn", "groupId=1;\nlooping=1;\n");
    writeAsset("m.ogg", shortLoopOgg());
    KZSound* music = mgr()->acquire("m", false);
    music->play(true);
    // Set on the manager and not in the settings, so a reload of the voice group when focus
    // returns would show as 750 instead of 640.
    mgr()->setVolume(2, 640);

    mgr()->onFocusChanged(false);
    EXPECT_EQ(mgr()->getVolume(0), 0);
    EXPECT_EQ(mgr()->getVolume(1), 0);
    EXPECT_EQ(mgr()->getVolume(2), 640) << "voices are left alone";
    EXPECT_EQ(bufferVolume(music), os::AudioMixer::kSilence);
    EXPECT_EQ(audibleLength(output->render(kRate / 10)), 0u);

    // The music was silenced by volume and not stopped, so it is heard again without another play.
    // The effects return to the stored 300, not to a fixed value.
    mgr()->onFocusChanged(true);
    EXPECT_EQ(mgr()->getVolume(0), 300);
    EXPECT_EQ(mgr()->getVolume(1), 750) << "750 without a setting";
    EXPECT_EQ(mgr()->getVolume(2), 640);
    EXPECT_EQ(bufferVolume(music), SDVolumeToHundredthsDb(750));
    EXPECT_GT(rms(output->render(kRate / 10), 0), 1000.0);
}

TEST_F(KZSoundMgrTest, FrequencyFactorChangesPitchOnlyWithTheControl) {
    writeAsset("f.ksn", "looping=1;\nfrequencyControl=1;\n");
    writeAsset("f.ogg", shortLoopOgg());
    writeAsset("g.ksn", "looping=1;\n");
    writeAsset("g.ogg", shortLoopOgg());
    // The loop's tone is 441 Hz, so a factor of 2 gives 882 and 0.5 gives 220.5. The sound "g"
    // lacks frequencyControl and stays at 441. A negative factor has no effect even with the
    // control, and since "f" is acquired anew for that row, the earlier 0.5 does not carry over.
    struct Case {
        const char* name;
        float factor;
        double pitch;
    } cases[] = {{"f", 2.0f, 882}, {"f", 0.5f, 220.5}, {"g", 2.0f, 441}, {"f", -1.0f, 441}};
    for (const Case& c : cases) {
        KZSound* sound = mgr()->acquire(c.name, false);
        sound->play(true);
        // Set after the play, so the factor has to act on a buffer that is already sounding.
        sound->setFrequency(c.factor);
        EXPECT_NEAR(pitch(output->render(kRate / 2), 0), c.pitch, c.pitch * 0.01)
            << c.name << " " << c.factor;
        mgr()->release(c.name);
    }
}

TEST_F(KZSoundMgrTest, WithoutAnAudioDeviceSoundsDoNothing) {
    // Replaces the layer that SetUp started, before the first mgr() call, so the manager and its
    // sounds see no device from the start.
    PLSoundSystem::destroy();
    startLayer(true);
    writeAsset("m.ksn", "looping=1;\nstreaming=1;\n");
    writeAsset("m.ogg", shortLoopOgg());
    writeAsset("c.ogg", oneShotOgg());
    mgr()->play("c", true);
    KZSound* music = mgr()->acquire("m", false);
    music->fadeIn(1.0f);
    music->setFrequency(2.0f);
    EXPECT_FALSE(music->isPlaying());
    mgr()->update(1.0f / 60.0f);
    mgr()->onFocusChanged(false);
    mgr()->onFocusChanged(true);
    // With a device "m" would be tracked, as it loops and streams. The sound "c" must not wait for
    // an end of play that cannot come, so it is already freed after one update.
    EXPECT_TRUE(mgr()->getTrackedSounds().empty());
    EXPECT_EQ(mgr()->getEntry("c")->resource, nullptr);
    mgr()->release("m");
}
