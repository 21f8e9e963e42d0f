#include "GameTestSupport.h"

#include "app/FrameGrid.h"
#include "files/KZEncryptedData.h"
#include "files/KZPackWriter.h"
#include "files/KZPropertySet.h"
#include "files/PLProfileSystem.h"
#include "frontend/COMainMenu.h"
#include "frontend/COSaveNotice.h"
#include "os/OsSingleInstance.h"
#include "platform/KZMusic.h"
#include "platform/KZSoundMgr.h"
#include "platform/PLInputSystem.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DNode.h"
#include "scene/KZAnimDataMgr.h"
#include "support/ImageFiles.h"
#include "support/LogCapture.h"
#include "support/OggEncoder.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/wait.h>

#include <string>
#include <thread>
#include <vector>

namespace {

std::string smallPng() {
    return testimg::encodeRgbaPng(2, 2, std::vector<uint8_t>(16, 255));
}

std::string shortOgg() {
    return testenv::encodeOgg(std::vector<int16_t>(4410, 1000), 1, 44100, 0.4f);
}

TEST_F(GameStartUpTest, ServicesComeUpInOrderAndTheSplashIsTheFirstScreen) {
    LogCapture log;
    start();
    const std::string& text = log.text();
    const char* order[] = {
        "KZAnimDataMgr::KZAnimDataMgr", "PLFontMgr::PLFontMgr", "KZEntityTypeMgr::KZEntityTypeMgr",
        "PLWindow::initSettings",       "run from: ",           "build time : "};
    size_t last = 0;
    for (const char* line : order) {
        const size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos) << line;
        EXPECT_GT(at, last) << line;
        last = at;
    }
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    ASSERT_NE(root->getComponent<CO2DNode>(), nullptr);
    EXPECT_EQ(root->getComponent<CO2DNode>()->getWidth(), 1280.0f);
    EXPECT_EQ(root->getComponent<CO2DNode>()->getHeight(), 768.0f);
    EXPECT_NE(root->getCO("CODebugger"), nullptr);
    ASSERT_EQ(root->getNumChildren(), 1);
    EXPECT_NE(root->getChildAt(0)->getCO("COSplash"), nullptr);
    EXPECT_TRUE(PLInputSystem::instance()->queueingEnabled);
    EXPECT_TRUE(window.shown);
    // The desktop knows the window by the game's title, not by the executable's name.
    EXPECT_EQ(window.windowClass, "Mercanto Promenadia");
    EXPECT_EQ(window.title, "Mercanto Promenadia");
}

// The splash's first frame waits for no sound: the sound device, the common sounds and
// pictures and the menu's music come right after it, before the second frame.
TEST_F(GameStartUpTest, TheFirstFrameIsPresentedBeforeTheSoundStarts) {
    writeAsset("common/audio/click.ogg", shortOgg());
    writeAsset("common/button.png", smallPng());
    writeAsset("music/bgm_5_1.ogg", shortOgg());
    LogCapture log;
    start();
    EXPECT_EQ(KZSoundMgr::existingInstance(), nullptr);
    const auto* picture = KZAnimDataMgr::instance()->getEntry("button");
    EXPECT_TRUE(picture == nullptr || !picture->permanent);

    frame(1.0 / 60.0);
    EXPECT_EQ(window.presents, 1);
    const std::string& text = log.text();
    const size_t presented = text.find("first frame presented");
    const size_t sound = text.find("KZSoundMgr::KZSoundMgr");
    ASSERT_NE(presented, std::string::npos);
    ASSERT_NE(sound, std::string::npos);
    EXPECT_LT(presented, sound);
    ASSERT_NE(KZSoundMgr::existingInstance(), nullptr);
    EXPECT_NE(KZSoundMgr::instance()->getEntry("click"), nullptr);
    std::vector<std::string> tracks;
    KZMusic::instance()->getTracks(tracks);
    EXPECT_EQ(tracks, std::vector<std::string>{COMainMenu::kMusicTrack});
    // The splash is still the screen, and later frames start nothing twice.
    EXPECT_NE(KZEntitySystem::instance()->getRoot()->getChildAt(0)->getCO("COSplash"), nullptr);
    frame(1.0 / 60.0);
    EXPECT_EQ(countOf(log.text(), "KZSoundMgr::KZSoundMgr"), 1);
    EXPECT_EQ(countOf(log.text(), "first frame presented"), 1);
    std::vector<std::string> tracksLater;
    KZMusic::instance()->getTracks(tracksLater);
    EXPECT_EQ(tracksLater, std::vector<std::string>{COMainMenu::kMusicTrack});
}

// A window that cannot be drawn to at start does not hold the sound back.
TEST_F(GameStartUpTest, TheSoundStartsAfterTheFirstFrameEvenWithNothingDrawn) {
    writeAsset("music/bgm_5_1.ogg", shortOgg());
    start();
    window.minimised = true;
    frame(1.0 / 60.0);
    EXPECT_EQ(window.presents, 0);
    ASSERT_NE(KZSoundMgr::existingInstance(), nullptr);
    std::vector<std::string> tracks;
    KZMusic::instance()->getTracks(tracks);
    EXPECT_EQ(tracks, std::vector<std::string>{COMainMenu::kMusicTrack});
}

// A screen that started its own music before the first frame keeps it alone.
TEST_F(GameStartUpTest, MusicStartedBeforeTheFirstFrameIsNotStackedOver) {
    writeAsset("music/bgm_5_1.ogg", shortOgg());
    writeAsset("music/other.ogg", shortOgg());
    start();
    KZMusic::instance()->pushTrack("other", 1.0f, true);
    frame(1.0 / 60.0);
    std::vector<std::string> tracks;
    KZMusic::instance()->getTracks(tracks);
    EXPECT_EQ(tracks, std::vector<std::string>{"other"});
}

TEST_F(GameStartUpTest, CommonSoundsAndPicturesArePreloadedForGood) {
    writeAsset("common/audio/click.ogg", shortOgg());
    writeAsset("common/button.png", smallPng());
    writeAsset("other/elsewhere.png", smallPng());
    start();
    frame(1.0 / 60.0);
    const auto* sound = KZSoundMgr::instance()->getEntry("click");
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->permanent);
    EXPECT_NE(sound->resource, nullptr);
    const auto* picture = KZAnimDataMgr::instance()->getEntry("button");
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->permanent);
    EXPECT_NE(picture->resource, nullptr);
    const auto* elsewhere = KZAnimDataMgr::instance()->getEntry("elsewhere");
    ASSERT_NE(elsewhere, nullptr);
    EXPECT_EQ(elsewhere->resource, nullptr);
}

TEST_F(GameStartUpTest, TheMenusMusicPlaysFromTheSplashOn) {
    writeAsset("music/bgm_5_1.ogg", shortOgg());
    start();
    frame(1.0 / 60.0);
    const auto* track = KZSoundMgr::instance()->getEntry(COMainMenu::kMusicTrack);
    ASSERT_NE(track, nullptr);
    EXPECT_NE(track->resource, nullptr);
    std::vector<std::string> tracks;
    KZMusic::instance()->getTracks(tracks);
    EXPECT_EQ(tracks, std::vector<std::string>{COMainMenu::kMusicTrack}) << "not silent";
    // Held for the menu, not for good: leaving the stack lets it go.
    EXPECT_FALSE(track->permanent);
    KZMusic::instance()->popAll();
    EXPECT_EQ(KZSoundMgr::instance()->getEntry(COMainMenu::kMusicTrack)->resource, nullptr);
}

// The frame clock drives the fixed steps; each row is the next frame of one run.
struct FrameRow {
    double advance;
    int steps;
    const char* what;
};

TEST_F(GameStartUpTest, FramesRunFixedStepsOverTheClock) {
    start();
    const FrameRow rows[] = {
        {0.5, 29, "half a second leaves just under one step"},
        {0.5, 30, "... which the next half second runs"},
        {-0.25, 0, "a clock going back adds nothing"},
        {1.0, 60, "a one-second stall"},
        {30.0, 60, "a longer stall drops all but one second"},
        {0.0, 0, "nothing piled up behind it"},
    };
    for (const FrameRow& row : rows) {
        EXPECT_EQ(frame(row.advance), row.steps) << row.what;
        EXPECT_LT(game.getStepAccumulator(), 1.0f / 60.0f) << row.what;
    }
}

TEST_F(GameStartUpTest, AnAccumulatorOfExactlyOneStepWaitsForTheNextFrame) {
    start();
    const float step = 1.0f / 60.0f;
    EXPECT_EQ(frame(step), 0);
    EXPECT_EQ(game.getStepAccumulator(), step);
    EXPECT_EQ(frame(0.0), 0);
    EXPECT_EQ(frame(0.0001), 1);
}

// Where present does not wait for the display, a frame sleeps until the next 1/60 s tick
// counted from start-up, as a display's refresh would hold it; where it does, frames never
// sleep. The recorder moves the clock on by what was slept.
TEST_F(GameStartUpTest, FramesWithoutADisplayToWaitForKeepToSixtyASecond) {
    recordSleeps();
    window.presentWaitsForDisplay = false;
    start();
    const double tick = 1.0 / 60.0;
    const struct {
        double advance;
        double sleep;
        const char* what;
    } rows[] = {
        {0.005, tick - 0.005, "the rest of the first tick"},
        {0.002, tick - 0.002, "the rest of the second"},
        {0.030, 4 * tick - (2 * tick + 0.030), "a frame past two ticks waits for the next one"},
        {0.0, tick, "a frame that starts on a tick waits for the one after"},
        {-1.0, tick, "the clock went back: one period at most"},
    };
    for (const auto& row : rows) {
        sleeps.clear();
        frame(row.advance);
        ASSERT_EQ(sleeps.size(), 1u) << row.what;
        EXPECT_NEAR(sleeps[0], row.sleep, 1e-9) << row.what;
    }

    window.presentWaitsForDisplay = true;
    sleeps.clear();
    frame(0.001);
    EXPECT_TRUE(sleeps.empty());
}

// The frame grid on a clock of the test's own: each row is a frame that wakes `late` after its
// sleep ended, works for `work` and then sleeps what the grid says. A wake-up late within its
// tick costs that frame only: the next frame still comes on the next tick, at once when that
// has begun. A frame whose own work ran past its tick waits for the one after, as a display's
// refresh would hold it.
TEST(FrameGridTest, ALateWakeUpCostsThatFrameNotTheNextTick) {
    const double tick = FrameGrid::kPeriod;
    const struct {
        double late, work;
        int ticks;
        double sleep;
        const char* what;
    } rows[] = {
        {0.001, 0.003, 1, tick - 0.004, "on time"},
        {0.010, 0.008, 1, 0.0, "woke late and ran past the next tick: the next frame at once"},
        {0.001, 0.003, 1, 3 * tick - (tick + 0.018 + 0.004), "back on the grid"},
        {0.001, 0.020, 1, 5 * tick - (3 * tick + 0.021), "its own work overran: the tick after"},
        {0.015, 0.001, 1, 6 * tick - (5 * tick + 0.016), "woke late within its tick"},
        {0.030, 0.001, 1, 8 * tick - (6 * tick + 0.031), "woke two ticks on: it serves that one"},
        {0.001, 0.003, 3, 3 * tick - 0.004, "a still screen: three ticks on from its own"},
        {0.0, 0.0, 1, tick, "a frame that starts on a tick waits for the one after"},
        {-1.0, 0.0, 1, tick, "the clock went back: one period at most"},
    };
    FrameGrid grid;
    grid.reset(0.0);
    double clock = 0.0;
    for (const auto& row : rows) {
        const double frameStart = clock + row.late;
        const double now = frameStart + row.work;
        const double sleep = grid.wait(frameStart, now, row.ticks);
        EXPECT_NEAR(sleep, row.sleep, 1e-9) << row.what;
        clock = now + sleep;
    }
}

// Where present does not wait for the display, a screen whose presents have changed nothing
// for six frames is looked at every third tick, with the world stepped over the whole sleep;
// the first frame that changes something goes back to every tick.
TEST_F(GameStartUpTest, AScreenStandingStillIsLookedAtEveryThirdTick) {
    recordSleeps();
    window.presentWaitsForDisplay = false;
    start();
    const double tick = 1.0 / 60.0;
    window.presentChangesPixels = false;
    int stepped = 0;
    const double from = now;
    for (int still = 1; still <= 9; ++still) {
        sleeps.clear();
        stepped += frame(0.001);
        ASSERT_EQ(sleeps.size(), 1u) << "still frame " << still;
        EXPECT_NEAR(sleeps[0], (still < 6 ? 1 : 3) * tick - 0.001, 1e-9) << "still frame " << still;
    }
    // The next frame steps over the last long sleep; its own sleep is the next frame's.
    const double until = now;
    stepped += frame(0.0);
    EXPECT_NEAR(stepped, (until - from) * 60, 1);

    window.presentChangesPixels = true;
    sleeps.clear();
    frame(0.001);
    ASSERT_EQ(sleeps.size(), 1u);
    EXPECT_NEAR(sleeps[0], tick - 0.001, 1e-9) << "a change: every tick again";
    window.presentChangesPixels = false;
    for (int still = 1; still <= 5; ++still) {
        sleeps.clear();
        frame(0.001);
        EXPECT_NEAR(sleeps.at(0), tick - 0.001, 1e-9) << "still again, frame " << still;
    }

    // A present that paces the frames is left to do so.
    window.presentWaitsForDisplay = true;
    sleeps.clear();
    for (int i = 0; i < 10; ++i) {
        frame(0.001);
    }
    EXPECT_TRUE(sleeps.empty());
}

// A screen whose only changes for six frames have been pictures moving by a pixel a tick at most
// is looked at every fourth tick; anything else that changes, or a faster move, goes back to
// every tick. Still frames among the moves keep the pace.
TEST_F(GameStartUpTest, PicturesCreepingAPixelATickAreLookedAtEveryFourthTick) {
    std::vector<double> sleeps;
    game.setSleep([&](double seconds) {
        sleeps.push_back(seconds);
        now += seconds;
    });
    window.presentWaitsForDisplay = false;
    start();
    frame(0.001); // the first frame steps nothing
    const double tick = 1.0 / 60.0;
    // Each frame's present reports a move of `move` pixels (0: changed nothing, -1: another
    // change) and sleeps `ticks` ticks after it.
    const struct {
        int32_t move;
        int ticks;
        const char* what;
    } rows[] = {
        {1, 1, "creeping 1"},
        {1, 1, "creeping 2"},
        {0, 1, "still among the moves 3"},
        {1, 1, "creeping 4"},
        {1, 1, "creeping 5"},
        {1, 4, "creeping 6: every fourth tick"},
        {4, 4, "four pixels over the four ticks stepped"},
        {0, 4, "still"},
        {5, 1, "five pixels over four ticks: faster than a pixel a tick"},
        {1, 1, "creeping again 1"},
        {1, 1, "creeping again 2"},
        {1, 1, "creeping again 3"},
        {1, 1, "creeping again 4"},
        {1, 1, "creeping again 5"},
        {1, 4, "creeping again 6"},
        {-1, 1, "another change"},
    };
    for (const auto& row : rows) {
        window.presentChangesPixels = row.move != 0;
        window.presentMove = row.move;
        sleeps.clear();
        frame(0.001);
        ASSERT_EQ(sleeps.size(), 1u) << row.what;
        EXPECT_NEAR(sleeps[0], row.ticks * tick - 0.001, 1e-9) << row.what;
    }

    // Six still frames in a row still wait three ticks.
    window.presentChangesPixels = false;
    window.presentMove = 0;
    for (int still = 1; still <= 6; ++still) {
        sleeps.clear();
        frame(0.001);
        EXPECT_NEAR(sleeps.at(0), (still < 6 ? 1 : 3) * tick - 0.001, 1e-9) << "still " << still;
    }
}

// A clock put in place of another counts from its own reading: frames keep to a grid laid on
// it rather than to ticks of the old one, which would make each frame wait a whole period.
TEST_F(GameStartUpTest, ANewClockLaysANewFrameGrid) {
    double other = 0;
    recordSleeps(&other);
    window.presentWaitsForDisplay = false;
    start();
    for (int i = 0; i < 600; ++i) {
        frame(0.001);
    }
    // The new clock reads far behind the old one.
    other = 3.0;
    game.setClock([&] { return other; });
    const double tick = 1.0 / 60.0;
    for (int i = 0; i < 3; ++i) {
        sleeps.clear();
        other += 0.004;
        game.update();
        ASSERT_EQ(sleeps.size(), 1u);
        EXPECT_NEAR(sleeps[0], tick - 0.004, 1e-9) << "frame " << i;
    }
}

TEST_F(GameStartUpTest, QuitEndsTheFrameBeforeInputStepsOrDrawing) {
    start();
    frame(0.1);
    const int presents = window.presents;
    INEVENTPtr key(new INEVENT());
    PLInputSystem::instance()->pushEvent(key);
    window.messages.push_back({os::Msg::Quit, 0, 0});
    bool running = true;
    EXPECT_EQ(frame(1.0, &running), 0);
    EXPECT_FALSE(running);
    EXPECT_EQ(window.presents, presents);
    EXPECT_EQ(PLInputSystem::instance()->popEvent(), key); // not routed
}

// A display that goes for good ends the program as soon as the window's hook returns: the hook
// saves what the menu's Quit saves, the settings and the player, except that in the middle of a
// day the player's progress waits for the day's own saves.
TEST_F(GameStartUpTest, ALostDisplaySavesWhatAQuitSavesButNotAnUnfinishedDay) {
    start();
    frame(0.1);
    PLProfileSystem* profiles = PLProfileSystem::instance();
    ASSERT_TRUE(profiles->addUser("Ann"));
    ASSERT_TRUE(profiles->switchUser("Ann"));
    profiles->getUserSet()->setInt("hint", 4);
    profiles->save();
    ASSERT_TRUE(window.displayLostHandler);
    const struct {
        const char* what;
        bool inADay;
        int music, hint, hintSaved;
    } cases[] = {
        {"in a day", true, 200, 2, 4},
        {"between days", false, 300, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PLProfileSystem::instance()->getGlobalSet()->setInt("musicVolume", c.music);
        PLProfileSystem::instance()->getUserSet()->setInt("hint", c.hint);
        // A day holds the player's file. Each case reads the files afresh, through a profile
        // system of its own.
        PLProfileSystem::instance()->holdUserFile(c.inADay);
        LogCapture log;
        window.displayLostHandler();
        PLProfileSystem::instance()->holdUserFile(false);
        EXPECT_EQ(log.count("the display is gone; the program ends"), 1) << log.text();
        EXPECT_EQ(log.count("[error]"), 0) << log.text();
        // What is on disk, read afresh.
        PLProfileSystem::destroy();
        EXPECT_EQ(PLProfileSystem::instance()->getGlobalSet()->getInt("musicVolume"), c.music);
        ASSERT_NE(PLProfileSystem::instance()->getUserSet(), nullptr);
        EXPECT_EQ(PLProfileSystem::instance()->getUserSet()->getInt("hint"), c.hintSaved);
    }
}

TEST_F(GameStartUpTest, ALostDeviceStopsDrawingButNotTheWorld) {
    start();
    frame(0.1);
    const int presents = window.presents;
    const int clears = window.clears;
    window.deviceStatus = os::GfxStatus::Lost;
    bool running = false;
    EXPECT_EQ(frame(0.5, &running), 29);
    EXPECT_TRUE(running);
    EXPECT_EQ(window.presents, presents);
    EXPECT_EQ(window.clears, clears);
    window.deviceStatus = os::GfxStatus::Ok;
    frame(0.1);
    EXPECT_EQ(window.presents, presents + 1);
}

// While the window cannot be seen nothing is drawn or presented, yet the world steps and each
// frame still sleeps to a tick of its grid, even where a present would have paced it: the
// fifteenth tick on, so that the loop wakes four times a second rather than sixty.
TEST_F(GameStartUpTest, AHiddenOrMinimisedWindowDrawsNothingButKeepsItsPace) {
    recordSleeps();
    window.presentWaitsForDisplay = true;
    start();
    frame(0.1);
    const double tick = 1.0 / 60.0;
    const struct {
        const char* what;
        bool shown, minimised;
    } rows[] = {{"minimised", true, true}, {"hidden", false, false}};
    for (const auto& row : rows) {
        window.shown = row.shown;
        window.minimised = row.minimised;
        const int presents = window.presents, clears = window.clears;
        const size_t draws = window.device->draws().size();
        sleeps.clear();
        EXPECT_GT(frame(0.25), 0) << row.what;
        EXPECT_EQ(window.presents, presents) << row.what;
        EXPECT_EQ(window.clears, clears) << row.what;
        EXPECT_EQ(window.device->draws().size(), draws) << row.what;
        ASSERT_EQ(sleeps.size(), 1u) << row.what;
        EXPECT_GT(sleeps[0], 14 * tick) << row.what;
        EXPECT_LE(sleeps[0], 15 * tick) << row.what;
        const double offGrid = std::fmod(now, tick);
        EXPECT_TRUE(offGrid < 1e-9 || tick - offGrid < 1e-9) << row.what;
        // Ten wake-ups unseen sleep about two and a half seconds and step the world as far as
        // the time slept: each frame steps over the sleep before it.
        frame(0.0);
        const double from = now;
        int stepped = 0;
        for (int i = 0; i < 10; ++i) {
            stepped += frame(0.0);
        }
        EXPECT_GT(now - from, 2.4) << row.what;
        EXPECT_NEAR(stepped, (now - from) * 60, 1) << row.what;
    }
    window.shown = true;
    window.minimised = false;
    const int presents = window.presents;
    sleeps.clear();
    frame(tick);
    EXPECT_EQ(window.presents, presents + 1) << "seen again, drawn again";
    EXPECT_TRUE(sleeps.empty()) << "the present paces it again";
}

// A later start knocks while the window is minimised and the loop sleeps its long unseen wait
// (on the real clock here): the next frame brings the window back and draws it.
TEST_F(GameStartUpTest, AMinimisedGameComesToTheFrontWhenALaterStartKnocks) {
    window.presentWaitsForDisplay = true;
    start();
    frame(0.1);
    os::SingleInstance& first = os::processInstance();
    ASSERT_EQ(first.claim("Knock Test", ""), os::SingleInstance::Claim::First);
    window.minimised = true;
    const int presents = window.presents, restores = window.restores;
    std::thread later([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        os::SingleInstance second;
        EXPECT_EQ(second.claim("Knock Test", ""), os::SingleInstance::Claim::OtherRunning);
    });
    frame(0.0);
    later.join();
    frame(0.0);
    first.release();
    EXPECT_EQ(window.restores, restores + 1);
    EXPECT_FALSE(window.minimised);
    EXPECT_GT(window.presents, presents);
}

struct ModeCase {
    const char* name;
    int setting; // -1 absent, 0 false, 1 true
    int dpi;
    int desktopWidth, desktopHeight;
    bool windowed;
    bool settingAfter;
    float rootX;
};

std::ostream& operator<<(std::ostream& out, const ModeCase& c) {
    return out << c.name;
}

class GameModeTest : public GameStartUpTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(GameModeTest, FullScreenSettingAndGameArea) {
    const ModeCase& c = GetParam();
    if (c.setting >= 0) {
        PLProfileSystem::instance()->getGlobalSet()->setBool("fullScreen", c.setting == 1);
    }
    window.dpi = c.dpi;
    window.desktop = {c.desktopWidth, c.desktopHeight, 32};
    start();
    EXPECT_EQ(window.params.windowed, c.windowed);
    KZPropertySet* global = PLProfileSystem::instance()->getGlobalSet();
    EXPECT_EQ(global->has("fullScreen"), c.setting >= 0);
    EXPECT_EQ(global->getBoolOr("fullScreen", true), c.settingAfter);
    // Nothing is saved during start-up.
    for (const auto& file :
         std::filesystem::directory_iterator(PLFileSystem::instance()->getUserDataPath())) {
        EXPECT_NE(file.path().filename().string().rfind("global_", 0), 0u) << file.path();
    }
    // A later save, as any screen makes, keeps the player's choice for the next start.
    PLProfileSystem::instance()->save();
    PLProfileSystem::destroy();
    EXPECT_EQ(PLProfileSystem::instance()->getGlobalSet()->getBoolOr("fullScreen", true),
              c.settingAfter);
    EXPECT_FLOAT_EQ(KZEntitySystem::instance()->getRoot()->getComponent<CO2DNode>()->getPos().x,
                    c.rootX);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GameModeTest,
    ::testing::Values(ModeCase{"Absent", -1, 96, 1920, 1080, false, true, 0},
                      ModeCase{"WindowedWhereItFits", 0, 96, 1920, 1080, true, false, 0},
                      ModeCase{"FullScreenAsked", 1, 96, 1920, 1080, false, true, 0},
                      ModeCase{"NotAt96Dpi", 0, 120, 1920, 1080, false, false, 0},
                      ModeCase{"DesktopTooSmall", 0, 96, 1280, 768, false, false, 0},
                      ModeCase{"NarrowAreaShiftsTheRoot", 0, 96, 1280, 1024, true, false, -128}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST_F(GameStartUpTest, ModeChangesAfterStartUpAreSaved) {
    PLProfileSystem::instance()->getGlobalSet()->setBool("fullScreen", false);
    start();
    KZPropertySet* global = PLProfileSystem::instance()->getGlobalSet();
    PLWindow::instance()->setWindowed(false);
    EXPECT_TRUE(global->getBool("fullScreen"));
    PLWindow::instance()->setWindowed(true);
    EXPECT_FALSE(global->getBool("fullScreen"));
    // A mode set again unchanged is stored all the same.
    global->setBool("fullScreen", true);
    PLWindow::instance()->setWindowed(true);
    EXPECT_FALSE(global->getBool("fullScreen"));
}

TEST_F(GameStartUpTest, AssetsComeFromTheFolderAndThePackedArchiveBehindIt) {
    writeAsset("both.txt", "folder");
    KZPackWriter pack;
    pack.addFolder("/");
    pack.addFile("/both.txt", "archive");
    pack.addFile("/packedOnly.txt", "archive");
    ASSERT_TRUE(pack.writeTo(work + "/assets/packed.kpk"));
    start();
    KZFileSystem* files = KZFileSystem::instance();
    EXPECT_EQ(files->readFileText("/assets/both.txt"), "folder");
    EXPECT_EQ(files->readFileText("/assets/packedOnly.txt"), "archive");
}

TEST_F(GameStartUpTest, WithoutAPackedArchiveOnlyTheFolderServes) {
    writeAsset("both.txt", "folder");
    start();
    KZFileSystem* files = KZFileSystem::instance();
    EXPECT_EQ(files->readFileText("/assets/both.txt"), "folder");
    EXPECT_FALSE(files->exists("/assets/packedOnly.txt"));
}

// A child that has started the game crashes on purpose; the report lands in the per-user
// folder and the signal still ends the child.
// Every way the game writes the player's file, walked in a day on the first mall's sixth day
// (the box's +2 hints, the box's own unlock): what reaches the file is the day's start, while
// the settings are kept where they changed.
class DaySavesTest : public GeneratedAssetsTest {
protected:
    static constexpr const char* kPlayer = "Ann";

    std::string playerFile() {
        std::string text;
        EXPECT_TRUE(KZEncryptedData::instance()->readFile(
            PLProfileSystem::instance()->userFileName(kPlayer), text));
        return text;
    }
    int savedMusicVolume() {
        std::string text;
        KZPropertySet saved;
        EXPECT_TRUE(KZEncryptedData::instance()->readFile("/saves/global_debug.kzs", text));
        saved.parse("global", text);
        return saved.has("debug.global.musicVolume") ? saved.getInt("debug.global.musicVolume")
                                                     : -1;
    }
    // The sixth day behind its intro pad, then open: the box has paid its +2.
    void openDay() {
        MRK3Save::setMode(true);
        MRK3Save::setNumPlay(6);
        // Five days recorded: a failed day's summary offers its way on to the map.
        MRK3Save::setLastStage("Rio_Fruit");
        MRK3Save::setHint(5);
        MRK3Save::setMallFlag("magicalBox", false);
        // A day unlocks a customer for good, also one left unfinished: they are the player's
        // already, so the day's start holds them too.
        for (const char* customer : {"richMan", "detective", "negative", "repairGirl"}) {
            MRK3Save::setCustomerUnlocked(customer);
        }
        PLProfileSystem::instance()->save();
        dayStart = playerFile();
        stageEntity = root()->appendNewChild("Rio_Fruit");
        run(0.5);
        COPlayStage* stage = stageEntity->getComponent<COPlayStage>();
        ASSERT_NE(stage, nullptr);
        d = stage->priv();
        clickOn(d->introPad, "pad.ok");
        run(3.5);
        ASSERT_FALSE(globalPause);
        ASSERT_EQ(MRK3Save::getHint(), 7) << "the box's +2";
        ASSERT_TRUE(MRK3Save::getMallFlag("magicalBox"));
    }
    static KZEntity* findOfType(KZEntity* from, const std::string& type) {
        for (int i = from->getNumChildren() - 1; i >= 0; --i) {
            KZEntity* child = from->getChildAt(i);
            if (child->entityTypeName() == type) {
                return child;
            }
            if (KZEntity* found = findOfType(child, type)) {
                return found;
            }
        }
        return nullptr;
    }
    void openOptions() {
        clickOn(d->console, "menu");
        run(0.3);
        clickOn(d->subMenu, "pad.option");
        run(0.3);
        options = findOfType(root(), "optionPad");
        ASSERT_NE(options, nullptr);
    }
    // The pause pad's way out, confirmed.
    void leave(const char* button, const char* confirmPad) {
        clickOn(d->console, "menu");
        run(0.3);
        clickOn(d->subMenu, button);
        run(0.3);
        KZEntity* confirm = findOfType(root(), confirmPad);
        ASSERT_NE(confirm, nullptr);
        clickOn(confirm, "pad.ok");
        run(0.5);
        ASSERT_EQ(g_playStageEntity, nullptr) << "the day is left";
    }
    // The next day starts from the file.
    void clearScreens() {
        while (root()->getNumChildren() > 0) {
            root()->removeChildAt(root()->getNumChildren() - 1);
        }
        run(0.1);
        ASSERT_TRUE(PLProfileSystem::instance()->switchUser(kPlayer));
    }
public:
    void onWindowGoing() { window.displayLostHandler(); }

protected:
    KZEntity* stageEntity = nullptr;
    COPlayStagePrivate* d = nullptr;
    KZEntity* options = nullptr;
    std::string dayStart;
};

TEST_F(DaySavesTest, NothingOfAnUnfinishedDayReachesThePlayersFile) {
    newPlayer(kPlayer);
    ASSERT_TRUE(PLWindow::instance()->canGoWindowed());
    const struct {
        const char* what;
        bool settingsSaved;
        std::function<void()> act;
    } cases[] = {
        {"Alt+Enter", true,
         [&] {
             window.messages.push_back({os::Msg::SysKeyDown, 13, int64_t(1) << 29});
             run(0.2);
         }},
        {"the options pad's full-screen box", true,
         [&] {
             openOptions();
             clickOn(options, "pad.fullScreenCheck");
             run(0.2);
         }},
        {"the options pad's OK", true,
         [&] {
             openOptions();
             clickOn(options, "pad.ok");
             run(0.2);
         }},
        {"the focus lost and back", false,
         [&] {
             window.focused = false;
             run(0.5);
             window.focused = true;
             run(0.5);
         }},
        {"the display lost in the day", true, [&] { window.displayLostHandler(); }},
        {"the map, and the next save", false,
         [&] {
             leave("pad.map", "subMenuConfirmMap");
             PLProfileSystem::instance()->save();
         }},
        // A day that missed its goal keeps nothing of its start either: failing is no way to
        // collect the box's +2 day after day.
        {"a failed day's summary, its Next, and the next save", false,
         [&] {
             d->dayTimer->elapsed = d->dayTimer->interval - 0.5f;
             run(1.0);
             clickOn(d->console, "closeShop");
             run(3.0);
             KZEntity* summary = childOfType(root(), "summaryScreenFail");
             ASSERT_NE(summary, nullptr);
             clickOn(summary, "pad.nextButton");
             run(0.5);
             ASSERT_EQ(g_playStageEntity, nullptr) << "the day is left";
             PLProfileSystem::instance()->save();
         }},
        {"the main menu, and its Quit", true,
         [&] {
             leave("pad.mainmenu", "subMenuConfirmMainMenu");
             KZEntity* menu = childOfType(root(), "mainMenu");
             ASSERT_NE(menu, nullptr);
             clickOn(menu, "exit");
             run(0.3);
             KZEntity* confirm = findOfType(menu, "mainMenuExitConfirm");
             ASSERT_NE(confirm, nullptr);
             clickOn(confirm, "pad.ok");
             // The quit waits for the next frame; this test goes on to another day.
             window.quitPosted = false;
         }},
        // A logout: the game is told to end, and its display goes while it shuts down, after
        // the day's stage.
        {"the window closed, the display lost in the shut-down", false,
         [&] {
             window.messages.push_back({os::Msg::Quit, 0, 0});
             bool running = true;
             frame(1.0 / 60.0, &running);
             ASSERT_FALSE(running);
             PLWindow::instance()->eventDestroyed.connect(this, &DaySavesTest::onWindowGoing);
             started = false;
             game.shutDown();
         }},
    };
    int music = 400;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openDay();
        if (HasFatalFailure()) {
            return;
        }
        PLProfileSystem::instance()->getGlobalSet()->setInt("musicVolume", ++music);
        c.act();
        if (HasFatalFailure()) {
            return;
        }
        EXPECT_EQ(playerFile(), dayStart);
        if (c.settingsSaved) {
            EXPECT_EQ(savedMusicVolume(), music) << "the settings are kept";
        }
        if (started) {
            clearScreens();
        }
    }
}

// A packed archive cut short with nothing loose beside it: no picture, table or font can be
// read. The game's own notice still says what is wrong, in words compiled into the program, on
// its pad and its OK.
TEST_F(GeneratedAssetsTest, ACutArchiveAloneStillGivesTheNoticeItsWords) {
    const std::string archive = testenv::readFile(std::string(MERCANTO_BINARY_DIR) +
                                                  "/bin/packed.kpk");
    ASSERT_GT(archive.size(), 4096u);
    std::filesystem::remove_all(work + "/assets");
    writeAsset("packed.kpk", archive.substr(0, archive.size() / 2));
    start();
    run(2.0);
    COGameDataNotice* notices = root()->getComponent<COGameDataNotice>();
    ASSERT_NE(notices, nullptr);
    ASSERT_NE(notices->notice(), nullptr) << "the notice is up";
    drawTree(1);
    ASSERT_TRUE(testimg::saveTestPicture("cut-archive-notice.png", kLayoutWidth, kLayoutHeight,
                                         pixels));
    // Dark ink on the light pad: the title, the two lines and the OK's caption.
    const struct {
        const char* what;
        int x0, y0, x1, y1, least;
    } words[] = {
        {"the title", 360, 274, 920, 314, 300},
        {"the two lines", 330, 330, 950, 406, 600},
        {"the OK", 580, 440, 700, 480, 60},
    };
    for (const auto& w : words) {
        int ink = 0;
        for (int y = w.y0; y < w.y1; ++y) {
            for (int x = w.x0; x < w.x1; ++x) {
                const Rgb c = at(x, y);
                ink += c.r + c.g + c.b < 300;
            }
        }
        EXPECT_GE(ink, w.least) << w.what;
    }
    // The pad itself and the OK's green stay as they were.
    expectNear(330, 260, Rgb{237, 226, 204}, 6, "the pad");
    expectNear(570, 445, Rgb{140, 204, 165}, 6, "the OK");
}

TEST_F(GameStartUpTest, ACrashLeavesAReportInThePerUserFolder) {
    const std::string report = Game::crashReportPath();
    EXPECT_EQ(report, PLFileSystem::instance()->getUserDataPath() + "mrk3.dmp");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        start();
        std::raise(SIGSEGV);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    const std::string text = testenv::readFile(report);
    EXPECT_NE(text.find("signal: 11 (SEGV)"), std::string::npos) << text;
    EXPECT_NE(text.find("backtrace:"), std::string::npos) << text;
}

} // namespace
