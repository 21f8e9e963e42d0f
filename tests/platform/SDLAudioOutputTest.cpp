/*
 * Plays sounds through SDL with its own audio thread pulling the mix, where nobody renders by
 * hand. Each test picks an SDL driver through the environment, destroys the sound system and gets
 * it again, in that order, so that it starts under that driver. Progress is read from a voice's
 * play cursor, which moves only when something takes samples from the mixer.
 */
#include "os/AudioMixer.h"
#include "platform/PLSound.h"
#include "platform/SDSound.h"

#include "SoundTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace soundtest;

namespace {

// Sets SDL's audio driver for one test and puts the old choice back.
class AudioDriver {
public:
    explicit AudioDriver(const char* name) {
        const char* old = std::getenv("SDL_AUDIODRIVER");
        // The old value is copied before setenv(), which may invalidate the pointer that getenv()
        // returned.
        m_old = old ? old : "";
        setenv("SDL_AUDIODRIVER", name, 1);
    }
    ~AudioDriver() { setenv("SDL_AUDIODRIVER", m_old.c_str(), 1); }

private:
    std::string m_old;
};

// Whether the device's thread moves the play cursor off `first` within two seconds.
bool cursorMovesFrom(SDBUFFER* s, uint32_t first) {
    // 200 waits of 10 ms make the two seconds; the loop ends at the first change, so a working
    // device costs little time.
    for (int i = 0; i < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        uint32_t now = first;
        if (!SDGetMixer()->getPosition(s->buffer, now)) {
            return false;
        }
        if (now != first) {
            return true;
        }
    }
    return false;
}

} // namespace

class SDLAudioOutputTest : public MountedFilesTest {
protected:
    void TearDown() override {
        // The sound system goes before the base fixture cleans up.
        PLSoundSystem::destroy();
        MountedFilesTest::TearDown();
    }
};

TEST_F(SDLAudioOutputTest, TheDeviceThreadPullsTheMix) {
    AudioDriver driver("dummy");
    PLSoundSystem::destroy();
    ASSERT_TRUE(PLSoundSystem::instance()->isReady());
    PLSound sound(PLSoundFlags(), writeAsset("loop.ogg", shortLoopOgg()));
    SDBUFFER* s = sound.getBuffer();
    // Looping keeps the short sound playing however late the cursor is read.
    ASSERT_TRUE(SDPlay(s, true));

    uint32_t first = 0;
    ASSERT_TRUE(SDGetMixer()->getPosition(s->buffer, first));
    EXPECT_TRUE(cursorMovesFrom(s, first))
        << "the play cursor advances without anyone rendering by hand";
    EXPECT_TRUE(SDStop(s));
    PLSoundSystem::destroy();
    EXPECT_FALSE(SDIsReady());
}

// At rest the device's thread no longer pulls the mix (a paused SDL device would still take
// silence every buffer); back from rest it pulls again by itself.
TEST_F(SDLAudioOutputTest, AtRestTheDeviceStopsPullingAndComesBack) {
    AudioDriver driver("dummy");
    PLSoundSystem::destroy();
    ASSERT_TRUE(PLSoundSystem::instance()->isReady());
    PLSound sound(PLSoundFlags(), writeAsset("loop.ogg", shortLoopOgg()));
    SDBUFFER* s = sound.getBuffer();
    ASSERT_TRUE(SDPlay(s, true));
    os::AudioMixer* mixer = SDGetMixer();
    ASSERT_TRUE(mixer->setVolume(s->buffer, os::AudioMixer::kSilence));
    // A step of 0 keeps the layer from moving the voices on itself, so any cursor movement below
    // could only come from the device.
    SDRestWhileUnheard(true, 0.0f);
    ASSERT_TRUE(SDIsOutputResting());

    uint32_t first = 0, later = 0;
    ASSERT_TRUE(mixer->getPosition(s->buffer, first));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(mixer->getPosition(s->buffer, later));
    EXPECT_EQ(later, first) << "nothing pulled while at rest";

    ASSERT_TRUE(mixer->setVolume(s->buffer, 0));
    // Raising the volume does not wake the output by itself; this call notices that something can
    // be heard again.
    SDRestWhileUnheard(true, 0.0f);
    EXPECT_FALSE(SDIsOutputResting());
    EXPECT_TRUE(cursorMovesFrom(s, first)) << "the device pulls again";
    PLSoundSystem::destroy();
    EXPECT_FALSE(SDIsReady());
}

TEST_F(SDLAudioOutputTest, NoAudioDeviceLeavesTheGameSilentButRunning) {
    // SDL has no driver of this name, so opening the audio fails as it would on a machine without
    // sound.
    AudioDriver driver("no-such-driver");
    PLSoundSystem::destroy();
    EXPECT_FALSE(PLSoundSystem::instance()->isReady());
    PLSound sound(PLSoundFlags(), writeAsset("loop.ogg", shortLoopOgg()));
    EXPECT_FALSE(SDPlay(sound.getBuffer(), true));
    // With no device a play is refused, yet the update of each frame still reports success.
    EXPECT_TRUE(SDUpdate());
}
