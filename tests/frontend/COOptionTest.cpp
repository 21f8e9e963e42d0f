/*
 * Builds an option pad from small JSON types, works it with simulated mouse input and checks what
 * it does to the settings, the sound groups, the window mode and the saved profile. The fixture
 * writes pictures and types first; a test then puts its settings in place and calls open(), since
 * the pad takes its widget states from them as it opens. Clicks and drags go in at fixed screen
 * positions, so the layout written in SetUp and the coordinates in the tests must change together.
 * Tests about saving destroy the profile system and read the settings through a new one.
 */
#include "frontend/COOption.h"

#include "files/KZPropertySet.h"
#include "game/FrontEndTestSupport.h"
#include "scene/COMouse.h"
#include "support/LogCapture.h"
#include "ui/CO2DCheckBox.h"
#include "ui/COSlider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace frontend;

namespace {

// Bars of 200 at x 100 (music y 50, sound y 100, voice y 150), check boxes at x 100 (mute y 200,
// full screen y 250), buttons at y 320 (OK x 100, credits x 200).
class OptionTest : public FrontEndTest {
public:
    // The pad itself is not made here, so that each test can still change the settings or the
    // desktop mode before open().
    void SetUp() override {
        FrontEndTest::SetUp();
        writePicture("bar", 200, 10, 80, 80, 80);
        writePicture("knob", 10, 20, 255, 255, 255);
        writePicture("box", 20, 20, 0, 0, 200);
        writePicture("mark", 12, 12, 255, 255, 0);
        writePicture("ok", 60, 30, 0, 200, 0);
        writePicture("credit", 60, 30, 200, 0, 200);
        writeType("KZ2DAnim", "{\"CO2DNode\": {}, \"CO2DAnim\": {}}");
        writeType("creditsPad", "{\"CO2DNode\": {}, \"COCredit\": {}, \"children\": [{\"key\": "
                                "\"container\", \"CO2DNode\": {}}, " +
                                    button("ok", "ok", 600, 600) + "]}");
        writeType("optionPad",
                  "{\"CO2DNode\": {}, \"COOption\": {}, \"children\": [{\"key\": \"pad\", "
                  "\"CO2DNode\": {}, \"children\": [" +
                      slider("musicValue", 50) + ", " + slider("soundValue", 100) + ", " +
                      slider("voiceValue", 150) + ", " + check("muteCheck", 200) + ", " +
                      check("fullScreenCheck", 250) + ", " +
                      "{\"key\": \"fullscreenableText\", \"CO2DNode\": {\"pos\": " + at(150, 250) +
                      "}, \"CO2DPLText\": {\"font\": \"default\", \"text\": \"Full screen only\", "
                      "\"visible\": false}}, " +
                      button("ok", "ok", 100, 320) + ", " + button("credit", "credit", 200, 320) +
                      "]}]}");
        ASSERT_TRUE(PLProfileSystem::instance()->addUser("anna"));
    }

    // A bar 200 wide carries values up to 1000, so a pixel is worth 5. A value of 700 puts the
    // knob 140 from the left end, at x 240, and a drag to x 150 gives 250.
    static std::string slider(const std::string& key, float y) {
        return "{\"key\": \"" + key + "\", \"CO2DNode\": {\"pos\": " + at(100, y) +
               "}, \"COSlider\": {\"barResourceName\": \"bar\", \"sliderResourceName\": "
               "\"knob\", \"maxValue\": 1000}}";
    }
    // The box is 20 by 20 at x 100, so tests click its middle at x 110 and 10 below its y. The 12
    // by 12 mark at (4, 4) leaves a rim of 4 on each side.
    static std::string check(const std::string& key, float y) {
        return "{\"key\": \"" + key + "\", \"CO2DNode\": {\"pos\": " + at(100, y) +
               "}, \"CO2DAnim\": {\"resourceName\": \"box\"}, \"COMouse\": {}, "
               "\"CO2DCheckBox\": {\"resourceNameCheckBoxNormal\": \"box\", "
               "\"resourceNameCheckBoxMark\": \"mark\", \"markPos\": " +
               at(4, 4) + "}}";
    }

    KZPropertySet& settings() { return *PLProfileSystem::instance()->getGlobalSet(); }
    // Writes the settings only; the sound groups are not touched, and a pad that is to show these
    // values has to be opened afterwards.
    void volumes(int music, int sound, int voice) {
        settings().setInt("musicVolume", music);
        settings().setInt("soundVolume", sound);
        settings().setInt("voiceVolume", voice);
    }
    std::vector<int> stored() {
        return {settings().getInt("musicVolume"), settings().getInt("soundVolume"),
                settings().getInt("voiceVolume")};
    }
    // The group numbers are 1 for music, 0 for sound and 2 for voice. They are read in that order
    // so that the result can be compared with stored() element by element.
    std::vector<int> groups() {
        KZSoundMgr* sounds = KZSoundMgr::instance();
        return {sounds->getVolume(1), sounds->getVolume(0), sounds->getVolume(2)};
    }
    // The window has to exist before the pad is made, because the full-screen box depends on what
    // that window can do. Each call points pad at a new entity, so a test that opens twice removes
    // the old one first.
    KZEntity* open(bool windowed = true) {
        openWindow(windowed);
        pad = make("optionPad");
        return pad;
    }
    // Neither the child nor its component is checked for null, so this is only for pads that
    // really have the slider.
    int sliderValue(const std::string& key) {
        return pad->getByKey("pad." + key)->getComponent<COSlider>()->getValue();
    }
    bool checked(const std::string& key) {
        return pad->getByKey("pad." + key)->getComponent<CO2DCheckBox>()->getChecked();
    }
    // Presses the knob of a bar, drags it to x and lets go.
    void drag(float barY, int fromX, int toX) {
        // Bars are 10 high, so 5 below the top is the middle of the bar.
        const int y = int(barY) + 5;
        move(fromX, y);
        push(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_DOWN, fromX, y, 0);
        // The knob follows the position before each move.
        move(toX, y);
        // The knob lags one move behind, so this second move is what brings it to toX; without it
        // the value would still be that of fromX. For toX 150 the result is (150 - 100) * 5 = 250,
        // not the 255 of the last pointer position.
        move(toX + 1, y);
        push(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_UP, toX + 1, y, 0);
        // Delivers the queued release, on which the slider's value is stored.
        input->update();
    }

    KZEntity* pad = nullptr;
};

TEST_F(OptionTest, SlidersShowTheVolumesOrWhileMutedTheKeptOnesAndFillingWritesNothing) {
    volumes(700, 500, 300);
    // The kept volumes are each 50 below the live ones, so the values shown tell which set the
    // sliders were filled from.
    settings().setInt("musicVolumeTmp", 650);
    settings().setInt("soundVolumeTmp", 450);
    settings().setInt("voiceVolumeTmp", 250);
    for (bool muted : {false, true}) {
        SCOPED_TRACE(muted ? "muted" : "not muted");
        settings().setBool("mute", muted);
        // Taken after the mute flag is written, so that any difference found later comes from
        // opening the pad. Setting a slider or box from code must not be mistaken for a change by
        // the player.
        const std::string before = settings().write();
        open();
        EXPECT_EQ(sliderValue("musicValue"), muted ? 650 : 700);
        EXPECT_EQ(sliderValue("soundValue"), muted ? 450 : 500);
        EXPECT_EQ(sliderValue("voiceValue"), muted ? 250 : 300);
        EXPECT_EQ(checked("muteCheck"), muted);
        EXPECT_EQ(settings().write(), before);
        pad->removeFromParent();
    }
}

// Muting moves each volume to its Tmp setting and puts 0 in both the setting and the sound group;
// the second click has to restore all of them from there.
TEST_F(OptionTest, MutingKeepsTheVolumesAsideAndUnmutingBringsThemBack) {
    volumes(700, 500, 300);
    open();
    click(110, 210);
    EXPECT_TRUE(checked("muteCheck"));
    EXPECT_TRUE(settings().getBool("mute"));
    EXPECT_EQ(stored(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(groups(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(settings().getInt("musicVolumeTmp"), 700);
    EXPECT_EQ(settings().getInt("soundVolumeTmp"), 500);
    EXPECT_EQ(settings().getInt("voiceVolumeTmp"), 300);
    click(110, 210);
    EXPECT_FALSE(checked("muteCheck"));
    EXPECT_FALSE(settings().getBool("mute"));
    EXPECT_EQ(stored(), (std::vector<int>{700, 500, 300}));
    EXPECT_EQ(groups(), (std::vector<int>{700, 500, 300}));
}

TEST_F(OptionTest, MovingTheMusicSliderWhileMutedUnmutesFirst) {
    volumes(700, 500, 300);
    open();
    click(110, 210);
    // The knob of the muted music bar shows 700, at x 100 + 140.
    drag(50, 240, 200);
    // Unmuting has to come before the new value is stored. It brings back 700, 500 and 300, then
    // the drag to x 200 replaces the music with (200 - 100) * 5 = 500. In the other order the
    // restored 700 would overwrite the drag.
    EXPECT_FALSE(checked("muteCheck"));
    EXPECT_FALSE(settings().getBool("mute"));
    EXPECT_EQ(stored(), (std::vector<int>{500, 500, 300}));
    EXPECT_EQ(groups(), (std::vector<int>{500, 500, 300}));
}

TEST_F(OptionTest, ReleasingTheSoundOrVoiceSliderStoresItAndPlaysItsSample) {
    struct Case {
        const char* key;
        float barY;
        int knobX;
        const char* sample;
        std::vector<int> after;
    };
    // Knob positions follow from the volumes: sound 500 is at x 100 + 100, voice 300 at x 100 +
    // 60. Both are dragged to x 150, which is 250, and the other two volumes must stay as they
    // were.
    const Case cases[] = {
        {"soundValue", 100, 200, "correct_object", {700, 250, 300}},
        {"voiceValue", 150, 160, "richMan_thank_you1", {700, 500, 250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        volumes(700, 500, 300);
        open();
        // Capturing starts after the pad is open, so only lines logged by the drag are counted.
        LogCapture log;
        drag(c.barY, c.knobX, 150);
        EXPECT_EQ(stored(), c.after);
        EXPECT_EQ(groups(), c.after);
        // No sample files here: the play shows as the manager's lookup of that name.
        EXPECT_EQ(log.count(std::string("non-existant resource ") + c.sample), 1);
        pad->removeFromParent();
    }
}

TEST_F(OptionTest, OkSavesOutsidePlayAndClosesCreditsOpenTheCreditsPad) {
    volumes(700, 500, 300);
    open();
    click(210, 335);
    // The credits pad joins the option pad under the root instead of replacing it, so the option
    // pad's OK can still be clicked below.
    ASSERT_EQ(root->getNumChildren(), 2);
    EXPECT_EQ(root->getChildAt(1)->entityTypeName(), "creditsPad");
    // Changed in memory only, so finding 123 after the reload shows that OK did the saving.
    settings().setInt("musicVolume", 123);
    click(110, 335);
    EXPECT_EQ(pad->getParent(), nullptr);
    // Drops the sets held in memory. settings() asks for the instance on each call, so the next
    // read comes from a new one that has only the files to go by.
    PLProfileSystem::destroy();
    EXPECT_EQ(settings().getInt("musicVolume"), 123);
}

// In the middle of a day (the pause pad's options) OK keeps the settings on disk as outside
// play, and leaves the player's progress to the day's own saves.
TEST_F(OptionTest, OkInPlayKeepsTheSettingsButNotTheDaysProgress) {
    volumes(700, 500, 300);
    PLProfileSystem::instance()->getUserSet()->setInt("hint", 4);
    // Puts a hint of 4 on disk before the file is held; this is the value that must survive.
    PLProfileSystem::instance()->save();
    open();
    // A running day holds the player's file.
    struct DayRunning {
        DayRunning() { PLProfileSystem::instance()->holdUserFile(true); }
        // By the time this runs the profile system has been destroyed and made again, so the hold
        // is lifted on the new instance.
        ~DayRunning() { PLProfileSystem::instance()->holdUserFile(false); }
    } running;
    // Progress made during the day, in memory only. If OK wrote the player's file, the last check
    // would find 2 instead of 4.
    PLProfileSystem::instance()->getUserSet()->setInt("hint", 2);
    // The knob shows 700 at x 100 + 140.
    drag(50, 240, 150);
    const int music = settings().getInt("musicVolume");
    EXPECT_LT(music, 700);
    click(110, 335);
    EXPECT_EQ(pad->getParent(), nullptr);
    PLProfileSystem::destroy();
    EXPECT_EQ(settings().getInt("musicVolume"), music);
    EXPECT_EQ(PLProfileSystem::instance()->getUserSet()->getInt("hint"), 4);
}

TEST_F(OptionTest, FullScreenCheckFollowsAndSwitchesTheWindowMode) {
    open();
    PLWindow* window = PLWindow::instance();
    ASSERT_TRUE(window->isWindowed());
    // Absent, the setting means full screen.
    EXPECT_TRUE(checked("fullScreenCheck"));
    EXPECT_FALSE(isVisible(pad->getByKey("pad.fullscreenableText")));
    // The window was already windowed while the box showed the absent setting as checked, so this
    // first click only brings the setting into line; the second one really switches the mode.
    click(110, 260);
    EXPECT_FALSE(checked("fullScreenCheck"));
    EXPECT_TRUE(window->isWindowed());
    EXPECT_FALSE(settings().getBool("fullScreen"));
    click(110, 260);
    EXPECT_TRUE(checked("fullScreenCheck"));
    EXPECT_FALSE(window->isWindowed());
    EXPECT_TRUE(settings().getBool("fullScreen"));
    // A switch made elsewhere (Alt+Enter) shows on the box.
    window->toggleFullScreen();
    EXPECT_TRUE(window->isWindowed());
    EXPECT_FALSE(checked("fullScreenCheck"));
}

TEST_F(OptionTest, WithoutAWindowedModeTheBoxIsCheckedUnclickableAndTheNoteShows) {
    // Has to be set before open(), as the window finds no windowed mode possible on this desktop.
    windowState.desktop = {1024, 768, 32};
    // A player who chose a window elsewhere sees full screen here, and keeps her choice.
    for (bool choseWindow : {false, true}) {
        SCOPED_TRACE(choseWindow ? "window chosen" : "no choice");
        if (choseWindow) {
            // Runs in the second round only, because the first needs the setting to be absent.
            settings().setBool("fullScreen", false);
        }
        open(false);
        ASSERT_FALSE(PLWindow::instance()->canGoWindowed());
        EXPECT_TRUE(checked("fullScreenCheck"));
        EXPECT_FALSE(
            pad->getByKey("pad.fullScreenCheck")->getComponent<COMouse>()->getPickEnabled());
        EXPECT_TRUE(isVisible(pad->getByKey("pad.fullscreenableText")));
        click(110, 260);
        EXPECT_TRUE(checked("fullScreenCheck"));
        EXPECT_FALSE(PLWindow::instance()->isWindowed());
        // The default of true stands for the absent setting of the first round; in the second the
        // stored false must still be there, although the box shows full screen.
        EXPECT_EQ(settings().getBoolOr("fullScreen", true), !choseWindow);
        pad->removeFromParent();
    }
}

TEST_F(OptionTest, MissingWidgetsAreErrorLinesAndThePadStillWorks) {
    // The muteCheck entity exists but lacks its check box component, while the sliders and the
    // other box are absent altogether. Only the first of these is matched against an exact log
    // line.
    writeType("optionPad", "{\"CO2DNode\": {}, \"COOption\": {}, \"children\": [{\"key\": "
                           "\"pad\", \"CO2DNode\": {}, \"children\": [{\"key\": \"muteCheck\"}, " +
                               button("ok", "ok", 100, 320) + "]}]}");
    volumes(700, 500, 300);
    // Capturing starts before open(), since the error is logged while the pad looks up its
    // widgets.
    LogCapture log;
    open();
    EXPECT_EQ(log.count("COOption: \"pad.muteCheck\" has no CO2DCheckBox"), 1);
    click(110, 335);
    EXPECT_EQ(pad->getParent(), nullptr);
}

TEST_F(OptionTest, PadDrawsItsSlidersBoxesAndButtons) {
    volumes(1000, 500, 0);
    settings().setBool("mute", false);
    open();
    // Muting and unmuting puts the volumes through their kept copies, so the knobs drawn below
    // also show that the sliders came back to 1000, 500 and 0.
    click(110, 210);
    click(110, 210);
    render("options-pad");
    expectPixel(150, 55, 80, 80, 80);     // music bar
    expectPixel(300, 55, 255, 255, 255);  // its knob at the right end
    expectPixel(200, 105, 255, 255, 255); // sound knob in the middle
    expectPixel(101, 155, 255, 255, 255); // voice knob at the left end
    expectPixel(102, 202, 0, 0, 200);     // mute box, unchecked again
    expectPixel(110, 260, 255, 255, 0);   // full-screen mark
    expectPixel(130, 335, 0, 200, 0);
    expectPixel(230, 335, 200, 0, 200);
}

} // namespace
