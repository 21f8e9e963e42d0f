// The game started in-process and played through its front end by queued input only: from the
// splash to the main menu, creating the first player, then the options, the credits and help.
#include "game/FrontEndTestSupport.h"
#include "game/GameTestSupport.h"
#include "support/InputRecords.h"

#include "files/KZPropertySet.h"
#include "files/PLProfileSystem.h"
#include "frontend/COMainMenu.h"
#include "platform/PLInputSystem.h"
#include "support/ImageFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace frontend;

namespace {

// Runs the whole game on a minimal set of assets written to the work directory. The positions
// given in writeContent are the ones the test clicks, so the two must be kept in step.
class PlaythroughTest : public GameStartUpTest {
protected:
    void SetUp() override {
        GameStartUpTest::SetUp();
        // These flags are static and outlive a game, so they are cleared for the menu to run its
        // checks again whatever ran earlier in the process.
        COMainMenuRunChecks::profileCheckDone = false;
        COMainMenuRunChecks::soundCheckDone = false;
        writeContent();
    }

    void TearDown() override {
        // The game is shut down first, so that nothing still uses the fonts when their managers
        // are destroyed.
        GameStartUpTest::TearDown();
        // The game leaves its fonts loaded; the next test scans its own.
        PLFontMgr::destroy();
        PLKZTTFCache::destroy();
    }

    // Every byte is 255, so the picture is opaque white. Its looks do not matter here, only its
    // size, which sets the area a click can hit.
    void picture(const std::string& name, int w, int h) {
        writeAsset(name + ".png",
                   testimg::encodeRgbaPng(w, h, std::vector<uint8_t>(w * h * 4, 255)));
    }
    // Has to run before start(), which already looks for pads and tables. Only what this walk or
    // the start-up needs is written, so a new step in the test may need its asset added here.
    void writeContent() {
        std::filesystem::create_directories(work + "/assets/fonts");
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                   work + "/assets/fonts/sans.ttf");
        writeAsset("fonts/default.kfn", "fontFile=sans.ttf;\nfontSize=16;\n");
        picture("wide", 100, 30);
        // Pads this walk does not open; the game checks at start that they are there.
        for (const char* pad :
             {"changePlayerPad", "chooseModePad", "corruptUser", "deleteUserConfirmPad",
              "gameDataError", "mainMenuExitConfirm", "saveError", "soundError"}) {
            writeAsset(std::string(pad) + ".kze", "{\"CO2DNode\": {}}");
        }
        // The game's tables, which the menu reads as the game starts.
        for (const char* table : {"floor/hintLimit.xml", "floor/world.xml"}) {
            writeAsset(table, "<?xml version=\"1.0\"?><Workbook><Worksheet><Table><Row><Cell>"
                              "<Data>key</Data></Cell></Row></Table></Worksheet></Workbook>");
        }
        writeAsset("textboxCursor.kze", box("", 0, 0, 2, 16, rgb(1, 1, 1), "\"COAnimate\": {}"));
        // The wide picture is 100 by 30, so the option button covers x 20 to 120 and y 60 to 90,
        // and a click at (40, 75) lands inside it.
        writeAsset("mainMenu.kze", "{\"CO2DNode\": {}, \"COMainMenu\": {}, \"children\": [" +
                                       button("play", "wide", 20, 20) + ", " +
                                       button("option", "wide", 20, 60) + ", " +
                                       button("help", "wide", 20, 100) + ", " +
                                       button("exit", "wide", 20, 140) + ", " +
                                       text("usernameText", 20, 200) + "]}");
        writeAsset(
            "createUsernamePad.kze",
            "{\"CO2DNode\": {}, \"children\": [{\"CO2DNode\": {}, \"CO2DRenderable\": {}, "
            "\"COAnimate\": {}, \"children\": [{\"key\": \"text\", \"CO2DNode\": {\"pos\": " +
                at(300, 100) +
                ", \"width\": 200, \"height\": 24}, \"CO2DPLText\": {\"font\": "
                "\"default\"}, \"CO2DTextbox\": {\"maxChars\": 20}, \"COMouse\": {}, "
                "\"COKeyboard\": {}}, " +
                button("buttonOk", "wide", 300, 200) + ", " +
                button("buttonCancel", "wide", 420, 200) + "]}]}");
        writeAsset("KZ2DAnim.kze", "{\"CO2DNode\": {}, \"CO2DAnim\": {}}");
        // Has neither sliders nor a mute box; the walk uses only the buttons and the full-screen
        // box, and the pad has to manage without the rest.
        writeAsset("optionPad.kze",
                   "{\"CO2DNode\": {}, \"COOption\": {}, \"children\": [{\"key\": \"pad\", "
                   "\"CO2DNode\": {}, \"children\": [" +
                       button("ok", "wide", 600, 300) + ", " + button("credit", "wide", 600, 350) +
                       ", " + button("help", "wide", 600, 400) +
                       ", {\"key\": \"fullScreenCheck\", \"CO2DNode\": {\"pos\": " + at(600, 450) +
                       "}, \"CO2DAnim\": {\"resourceName\": \"wide\"}, \"COMouse\": {}, "
                       "\"CO2DCheckBox\": {\"resourceNameCheckBoxNormal\": \"wide\", "
                       "\"resourceNameCheckBoxMark\": \"wide\"}}]}]}");
        writeAsset("creditsPad.kze",
                   "{\"CO2DNode\": {}, \"COCredit\": {\"pps\": 40, \"freeze\": 1}, \"children\": ["
                   "{\"key\": \"container\", \"CO2DNode\": {}, \"COAnimate\": {}, \"children\": [" +
                       text("", 0, 10, "Made by us") + "]}, " +
                       box("pad", 0, 0, 400, 300, rgb(0, 0, 0)) + ", " +
                       button("ok", "wide", 900, 600) + "]}");
        writeAsset("helpPad.kze", "{\"CO2DNode\": {}, \"COHelp\": {}, \"children\": [" +
                                      box("1", 0, 0, 300, 200, rgb(1, 1, 0)) + "]}");
        // The help buttons are types of their own, not children of helpPad, and each carries its
        // own position. The one at (900, 700) is the one the test clicks to close the help.
        writeAsset("helpSkipButton.kze", button("", "wide", 900, 700));
        writeAsset("helpNextButton.kze", button("", "wide", 780, 700));
        writeAsset("helpPreviousButton.kze", button("", "wide", 660, 700));
    }

    // Frames of a sixtieth of a second with the queued input.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            // A microsecond over a sixtieth, so that rounding does not leave a frame just short of
            // a full step.
            frame(1.0 / 60.0 + 1e-6);
        }
    }
    void push(int device, int action, int x, int y, uint32_t code) {
        testinput::push(device, action, x, y, code);
    }
    // The move comes first so that the pointer is over the target when the button goes down. All
    // three events are taken in by the single frame that follows, so a caller can look at the
    // result straight away.
    void click(int x, int y) {
        push(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, x, y, 0);
        push(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_DOWN, x, y, 0);
        push(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_UP, x, y, 0);
        frames(1);
    }
    // Looks at the root's direct children only and returns the first match, or null when no such
    // pad is open.
    KZEntity* rootChildOfType(const std::string& typeName) {
        KZEntity* root = KZEntitySystem::instance()->getRoot();
        for (int i = 0; i < root->getNumChildren(); ++i) {
            if (root->getChildAt(i)->entityTypeName() == typeName) {
                return root->getChildAt(i);
            }
        }
        return nullptr;
    }
};

TEST_F(PlaythroughTest, SplashToTheMainMenuThenANewPlayerOptionsCreditsAndHelp) {
    start();
    // writeContent supplies no logo pictures and no opening cinematic, so a few frames are enough
    // to get past the splash to the menu.
    frames(10);
    KZEntity* menu = rootChildOfType("mainMenu");
    ASSERT_NE(menu, nullptr);
    COMainMenu* mainMenu = menu->getComponent<COMainMenu>();
    ASSERT_NE(mainMenu, nullptr);
    // There is no player yet, so the menu must have opened the pad for a name by itself.
    ASSERT_NE(mainMenu->getNamePad(), nullptr);

    frames(40);
    // Characters travel as their own kind of event, apart from key presses, and carry the
    // character in the code field.
    for (char c : std::string("Zoe1")) {
        push(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_CHAR, 0, 0, uint8_t(c));
    }
    // This key press and release ends the entry. The pad's OK button is never clicked, so the name
    // is accepted through the keyboard alone.
    push(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_DOWN, 0, 0, 115);
    push(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_UP, 0, 0, 115);
    frames(40);
    EXPECT_EQ(mainMenu->getNamePad(), nullptr);
    EXPECT_EQ(PLProfileSystem::instance()->getCurrentUser(), "Zoe1");
    EXPECT_EQ(FrontEndTest::shownText(menu->getByKey("usernameText")), "Zoe1");

    // The middle height of the option button, whose y runs from 60 to 90.
    click(40, 75);
    ASSERT_NE(rootChildOfType("optionPad"), nullptr);
    // The game starts full screen; the box takes it to a window, and the mode change reaches
    // the disk at once.
    ASSERT_FALSE(PLWindow::instance()->isWindowed());
    // The box uses the wide picture at (600, 450), so this point is inside it; the click turns
    // full screen off.
    click(620, 465);
    EXPECT_TRUE(PLWindow::instance()->isWindowed());
    click(620, 365);
    KZEntity* credits = rootChildOfType("creditsPad");
    ASSERT_NE(credits, nullptr);
    frames(5);
    click(920, 615);
    // One more frame, so that a removal put off past the click's own frame is done before the
    // check. The same is done after the other closing clicks.
    frames(1);
    EXPECT_EQ(rootChildOfType("creditsPad"), nullptr);
    // Closes the option pad, which stayed open under the credits. It has to go before the menu's
    // help button is used.
    click(620, 315);
    frames(1);
    EXPECT_EQ(rootChildOfType("optionPad"), nullptr);

    click(40, 115);
    ASSERT_NE(rootChildOfType("helpPad"), nullptr);
    frames(2);
    click(920, 715);
    frames(1);
    EXPECT_EQ(rootChildOfType("helpPad"), nullptr);
    // The same entity as at the beginning, so the pads were opened over the menu and it was never
    // built again.
    EXPECT_EQ(rootChildOfType("mainMenu"), menu);

    // Throws away what is in memory, so the window choice and the current player checked below
    // must come from the files.
    PLProfileSystem::destroy();
    EXPECT_FALSE(PLProfileSystem::instance()->getGlobalSet()->getBool("fullScreen"));
    EXPECT_EQ(PLProfileSystem::instance()->getCurrentUser(), "Zoe1");
}

} // namespace
