/*
 * Drives the music track stack through pushes, pops and prepares, and checks what results through
 * the sound manager: which sounds play, at what level, and how many references hold them. The
 * fixture writes three short looping tracks and one long streaming one before each test. Fades
 * advance when a test calls steps, which renders audio and updates the manager together. Log
 * counts cover what happens after the LogCapture is made, so its place among the calls matters.
 */
#include "platform/KZMusic.h"

#include "files/PLProfileSystem.h"
#include "platform/KZSoundMgr.h"

#include "SoundTestSupport.h"

#include <gtest/gtest.h>

using namespace soundtest;

class KZMusicTest : public SoundLayerTest {
protected:
    void SetUp() override {
        SoundLayerTest::SetUp();
        for (const char* name : {"one", "two", "three"}) {
            writeAsset(std::string("music/") + name + ".ksn", "groupId=1;\nlooping=1;\n");
            writeAsset(std::string("music/") + name + ".ogg", shortLoopOgg());
        }
        // Set apart from the other tracks by streaming=1, which the prepare test needs to see a
        // stream's start decoded ahead.
        writeAsset("music/long.ksn", "groupId=1;\nlooping=1;\nstreaming=1;\n");
        writeAsset("music/long.ogg", longOgg());
    }
    // The music object goes first because its stack holds references to the manager's sounds; the
    // manager goes before the settings.
    void TearDown() override {
        KZMusic::destroy();
        KZSoundMgr::destroy();
        PLProfileSystem::destroy();
        SoundLayerTest::TearDown();
    }

    KZMusic* music() { return KZMusic::instance(); }
    // Looks the sound up without acquiring it, so a check leaves the reference count alone. Null
    // means no entry, or an entry whose sound is not loaded.
    KZSound* sound(const std::string& name) {
        const auto* entry = KZSoundMgr::instance()->getEntry(name);
        return entry ? entry->resource : nullptr;
    }
    std::vector<std::string> tracks() {
        std::vector<std::string> out;
        music()->getTracks(out);
        return out;
    }
    void steps(double seconds) {
        renderSteps(output, seconds, [] { KZSoundMgr::instance()->update(1.0f / 60.0f); });
    }
};

TEST_F(KZMusicTest, NewTrackFadesInWhileTheOneBelowFadesOutAndStops) {
    LogCapture log;
    music()->pushTrack("one", 2.0f, true);
    steps(2.5);
    // The 2 s fade-in of "one" is over after 2.5 s, so both fades run over the full range: 1 s in,
    // each level is near 500, and after 2.1 s both have ended.
    music()->pushTrack("two", 2.0f, true);
    EXPECT_TRUE(sound("one")->getDesc().fading);
    EXPECT_EQ(sound("two")->getDesc().level, 0);
    steps(1.0);
    EXPECT_NEAR(sound("one")->getDesc().level, 500, 20);
    EXPECT_NEAR(sound("two")->getDesc().level, 500, 20);
    steps(1.1);
    EXPECT_FALSE(sound("one")->isPlaying()) << "stopped by its fade";
    EXPECT_TRUE(sound("two")->isPlaying());
    EXPECT_EQ(sound("two")->getDesc().level, 1000);
    EXPECT_EQ(log.count("now tracks left 2"), 1);
    EXPECT_EQ(tracks(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(KZSoundMgr::instance()->getEntry("one")->refCount, 1) << "the lower one stays held";
}

TEST_F(KZMusicTest, PushingTheTopAgainOnlyIfNewDoesNothing) {
    music()->pushTrack("two", 0.0f, true);
    LogCapture log;
    music()->pushTrack("two", 2.0f, true);
    EXPECT_EQ(log.count("pushing track"), 0);
    EXPECT_EQ(tracks(), std::vector<std::string>{"two"});
    EXPECT_FALSE(sound("two")->getDesc().fading);

    // With false the same name is stacked twice and each place holds its own reference. The
    // fade-out of the old top and the fade-in of the new one then meet on one sound object, and if
    // the fade-out won it would stop the track.
    music()->pushTrack("two", 2.0f, false);
    EXPECT_EQ(tracks(), (std::vector<std::string>{"two", "two"}));
    EXPECT_EQ(KZSoundMgr::instance()->getEntry("two")->refCount, 2);
    EXPECT_TRUE(sound("two")->getDesc().fadingIn) << "the fade-in wins over the fade-out";
    steps(2.2);
    EXPECT_TRUE(sound("two")->isPlaying());
}

TEST_F(KZMusicTest, WithoutFadeTimeTheTopStopsAndTheNewTrackStartsAtFullLevel) {
    music()->pushTrack("one", 0.0f, true);
    EXPECT_TRUE(sound("one")->isPlaying());
    music()->pushTrack("two", 0.0f, true);
    EXPECT_FALSE(sound("one")->isPlaying());
    EXPECT_TRUE(sound("two")->isPlaying());
    EXPECT_EQ(sound("two")->getDesc().level, 1000);
    EXPECT_FALSE(sound("two")->getDesc().fading);
    // The level and the playing flag could be right with nothing heard, so the output is measured
    // too.
    EXPECT_GT(rms(output->render(kRate / 10), 0), 2000.0);
}

TEST_F(KZMusicTest, TracksAreListedBottomFirstAndPopAllReleasesThem) {
    // A reference from outside the stack, which popAll must leave in place, so "one" survives
    // while "two" and "three" lose their last reference.
    KZSoundMgr::instance()->acquire("one", true);
    for (const char* name : {"one", "two", "three"}) {
        music()->pushTrack(name, 0.0f, true);
    }
    EXPECT_EQ(tracks(), (std::vector<std::string>{"one", "two", "three"}));
    // Pushing "two" stopped "one", so it is started again here to be playing when popAll runs.
    music()->pushTrack("one", 0.0f, true);
    LogCapture log;
    music()->popAll();
    EXPECT_EQ(log.count("KZMusic::popAll"), 1);
    EXPECT_TRUE(tracks().empty());
    EXPECT_EQ(sound("two"), nullptr);
    EXPECT_EQ(sound("three"), nullptr);
    ASSERT_NE(sound("one"), nullptr) << "held permanently elsewhere";
    EXPECT_TRUE(sound("one")->isPlaying()) << "so it keeps playing";
}

// A prepared track is loaded, its stream's start decoding ahead, and held until a push takes
// it (then only the stack holds it) or moves on (then it goes); popAll and a newer prepare
// let it go too. A name without a sound prepares nothing and says nothing.
TEST_F(KZMusicTest, APreparedTrackIsHeldUntilAPushTakesItOrMovesOn) {
    LogCapture log;
    music()->prepareTrack("long");
    KZSound* prepared = sound("long");
    ASSERT_NE(prepared, nullptr);
    EXPECT_NE(prepared->getVariant(0)->getBuffer()->prime, nullptr);
    EXPECT_FALSE(prepared->isPlaying());
    EXPECT_EQ(KZSoundMgr::instance()->getEntry("long")->refCount, 1);
    music()->pushTrack("long", 2.0f, true);
    EXPECT_EQ(sound("long"), prepared);
    EXPECT_EQ(KZSoundMgr::instance()->getEntry("long")->refCount, 1);
    EXPECT_EQ(prepared->getVariant(0)->getBuffer()->prime, nullptr) << "taken by the play";
    // The stream is filled by a worker, so wait for it; otherwise the pitch measured below would
    // depend on thread timing.
    awaitWorker(prepared->getVariant(0)->getBuffer());
    steps(2.5);
    EXPECT_NEAR(pitch(output->render(kRate / 2), 0), stepPitch(2), 4);

    music()->prepareTrack("two");
    music()->prepareTrack("three");
    EXPECT_EQ(sound("two"), nullptr) << "replaced by the newer prepare";
    music()->pushTrack("long", 2.0f, true);
    EXPECT_NE(sound("three"), nullptr) << "a push that changes nothing keeps it";
    music()->pushTrack("one", 2.0f, true);
    EXPECT_EQ(sound("three"), nullptr);

    music()->prepareTrack("two");
    music()->popAll();
    EXPECT_EQ(sound("two"), nullptr);
    music()->prepareTrack("missing");
    EXPECT_EQ(KZSoundMgr::instance()->getEntry("missing"), nullptr);
    // Nothing is prepared at this point, and dropping must still log no error.
    music()->dropPrepared();
    EXPECT_EQ(log.count("error"), 0) << log.text();
}
