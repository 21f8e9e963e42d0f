// A busy day's sound as the game makes it: the mall's music at the default volumes under the
// day's effects and voices, several at once, rendered into memory.
#include "files/KZFileSystem.h"
#include "files/PLProfileSystem.h"
#include "os/AudioMixer.h"
#include "os/AudioOutput.h"
#include "os/test/TestAudioOutput.h"
#include "platform/KZMusic.h"
#include "platform/KZSoundMgr.h"
#include "platform/PLSoundSystem.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives the sound manager and the music player through twenty simulated seconds of overlapping
// sounds and measures the mixed samples. The fixture mounts a scratch save folder and the built
// assets, then creates the sound system while a factory hands it an in-memory output that the test
// renders from. The test starts the music, triggers each effect on its own period, pulls one step
// of samples at a time and checks peak and loudness at the end.
class BusyDayMixTest : public ::testing::Test {
protected:
    void SetUp() override {
        KZFileSystem::destroy();
        KZFileSystem* files = KZFileSystem::instance();
        files->mountLocal("/saves/", testenv::makeTempDir("saves") + "/", true);
        const std::filesystem::path assets =
            std::filesystem::path(MERCANTO_BINARY_DIR) / "bin" / "assets";
        files->mountLocal("/assets/", assets.string() + "/", false);
        PLProfileSystem::destroy();
        // The returned unique_ptr passes ownership on, so the fixture's raw pointer is for
        // rendering only and must not be deleted here or used after the sound system is gone.
        os::setAudioOutputFactory([this] {
            auto made = std::make_unique<os::TestAudioOutput>();
            output = made.get();
            return made;
        });
        PLSoundSystem::destroy();
        PLSoundSystem::instance();
        // The factory captures this, so it is cleared as soon as the output exists; a later sound
        // system must not call into a finished fixture.
        os::setAudioOutputFactory(nullptr);
    }
    void TearDown() override {
        KZMusic::destroy();
        KZSoundMgr::destroy();
        PLSoundSystem::destroy();
        PLProfileSystem::destroy();
        KZFileSystem::destroy();
    }

    os::TestAudioOutput* output = nullptr;
};

} // namespace

TEST_F(BusyDayMixTest, StaysUnderFullScaleWhileEverythingSoundsAtOnce) {
    ASSERT_TRUE(output);
    KZSoundMgr* sounds = KZSoundMgr::instance();
    KZMusic::instance()->pushTrack("bgm_1_1", 1.0f, true);
    // Three customers served, billed and thanked in quick turns, combos, stations finishing,
    // hints and treats: a rush hour's sounds, often starting in the same step.
    const struct {
        const char* sound;
        double first, every;
    } day[] = {
        {"correct_object", 1.0, 0.7},    {"getMoney", 1.2, 1.1},
        {"comboIncrease", 1.0, 0.9},     {"noticeToBilling", 1.5, 1.3},
        {"girl_thank_you", 1.2, 1.7},    {"housewife_thank_you", 1.9, 2.1},
        {"richMan_thank_you", 2.2, 2.9}, {"grandma_thank_you", 1.0, 3.3},
        {"stationComplete", 1.0, 1.9},   {"magicBox", 2.0, 3.1},
        {"treatHeart", 1.2, 2.3},        {"use_tagx2", 2.0, 2.9},
        {"goalPass", 5.0, 7.0},          {"loseCustomer", 4.1, 4.1},
        {"closing_time", 18.0, 100.0},   {"click", 1.0, 0.45},
    };
    constexpr int kSteps = 20 * 60;
    const size_t perStep = os::AudioMixer::kOutputRate / 60;
    int peak = 0;
    double sumSquares = 0;
    size_t samples = 0;
    for (int step = 0; step < kSteps; ++step) {
        const double now = step / 60.0;
        for (const auto& d : day) {
            const double since = now - d.first;
            // True in the first sixtieth of a second of each period. For correct_object, step 60
            // gives 0 and step 102 gives 0.7, and both play; the tiny addition keeps a rounding
            // error just below a multiple from hiding a start, and keeps step 61 out.
            if (since >= 0 && std::fmod(since + 1e-9, d.every) < 1.0 / 60.0) {
                sounds->play(d.sound, true);
            }
        }
        for (int16_t s : output->render(perStep)) {
            peak = std::max(peak, std::abs(int(s)));
            sumSquares += double(s) * s;
            ++samples;
        }
        sounds->update(1.0f / 60.0f);
    }
    EXPECT_LE(peak, os::AudioMixer::kPeakCeiling) << "the mix stays under full scale";
    EXPECT_GT(peak, 20000) << "the day was busy enough to need the limiter";
    EXPECT_GT(std::sqrt(sumSquares / double(samples)), 3000.0) << "sound all through";
}
