/*
 * Drives the main menu through scripted clicks, key presses and typed text, and checks what the
 * player would meet: pads opening and closing, names and greetings, the saved profiles, log lines
 * and a few rendered pixels. The fixture writes small pictures and entity types whose positions
 * match the click constants, so a press lands on a known button. Tests usually save players first,
 * then call menu(), which makes the stage and runs its first update, and only then click.
 * Destroying the profile system and asking for it again stands for a restart of the game, showing
 * what really reached the disk. Card slides need slide() before the card is used, and many checks
 * that a pad has gone follow a further update.
 */
#include "frontend/COMainMenu.h"

#include "base/COPadKeys.h"
#include "base/MRK3Save.h"
#include "base/ScreenChanges.h"
#include "files/KZPropertySet.h"
#include "files/PLStringTable.h"
#include "frontend/COCinematic.h"
#include "frontend/COSaveNotice.h"
#include "game/FrontEndTestSupport.h"
#include "support/LogCapture.h"
#include "support/TestEnv.h"
#include "ui/CO2DTextbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace frontend;

namespace {

// Screen places. The stage's buttons on the left; the player list's slots at x 210, 30 apart
// from y 10, its buttons along y 340; the name card slides in to x 0 at y 80 with its text
// box at (180, 130), OK at (180, 190) and cancel at (280, 190); the notices' and confirmations'
// buttons at (520, 300) and (580, 300), the mode choice's at (520, 250) and (580, 250).
constexpr int kPlay = 35, kOption = 75, kHelp = 115, kExit = 155, kStageX = 40;
// These are points to click, not corners: 15 below the top of a button 30 high and 15 or more in
// from its left edge. The change button starts at (20, 240), so (40, 255) lies inside it. Moving a
// button in writeTypes means moving its point here too.
constexpr int kChangeX = 40, kChangeY = 255;
constexpr int kSlotX = 250;
constexpr int kListY = 355, kListOk = 225, kListNew = 285, kListRename = 345, kListDelete = 405;
constexpr int kCardOkX = 200, kCardCancelX = 300, kCardButtonY = 205;
constexpr int kPadOkX = 535, kPadCancelX = 595, kPadY = 315, kModeY = 265;
constexpr int kEnter = 115, kBackspace = 113;

// Slots count from 1. The added 12 is about half the slot's height of 25, so slot 1 is met at y 22
// and slot 3 at y 82.
int slotY(int n) {
    return 10 + 30 * (n - 1) + 12;
}

// Rows go in as given, without XML escaping, so an id or a text must not hold characters such as &
// or <. The first row holds the column names, not a string.
std::string workbook(const std::vector<std::pair<std::string, std::string>>& rows) {
    std::string text = "<?xml version=\"1.0\"?>\n<Workbook><Worksheet><Table>\n"
                       "<Row><Cell><Data>id</Data></Cell><Cell><Data>text</Data></Cell></Row>\n";
    for (const auto& [id, shown] : rows) {
        text += "<Row><Cell><Data>" + id + "</Data></Cell><Cell><Data>" + shown +
                "</Data></Cell></Row>\n";
    }
    return text + "</Table></Worksheet></Workbook>\n";
}

// A pad of the notice kind: a "pad" child holding the buttons given as (key, x, y).
std::string noticePad(const std::vector<std::string>& buttons) {
    // The buttons' separator goes in from the second one on, while the ground box is always
    // followed by a comma; a call therefore needs at least one button for the JSON to be valid.
    std::string children;
    for (size_t i = 0; i < buttons.size(); ++i) {
        children += (i ? ", " : "") + buttons[i];
    }
    return "{\"CO2DNode\": {}, \"children\": [{\"key\": \"pad\", \"CO2DNode\": {}, "
           "\"children\": [" +
           box("", 480, 240, 150, 100, rgb(0.3f, 0.3f, 0.3f), "\"zorder\": -1") + ", " + children +
           "]}]}";
}

// The same box, hidden until code shows it.
std::string hidden(std::string json) {
    // The mark goes in directly after the opening brace of the first CO2DRenderable, which is the
    // box's own and not that of a child further on. The json must contain such an object, and the
    // object must already have a member, since the inserted text ends in a comma.
    const std::string renderable = "\"CO2DRenderable\": {";
    json.insert(json.find(renderable) + renderable.size(), "\"visible\": false, ");
    return json;
}

// Fixture for the menu's tests. Besides the assets it offers shortcuts to the pads the menu has
// open; most of them go through the stage pointer, so menu() must have run before they are used.
class MainMenuTest : public FrontEndTest {
public:
    void SetUp() override {
        FrontEndTest::SetUp();
        writePictures();
        writeTypes();
        writeAsset("strings.xml", workbook({{"mall.1", "Mall one"},
                                            {"mall.2", "Mall two"},
                                            {"mall.5", "Mall five"},
                                            {"mode.timed", "Timed"},
                                            {"mode.untimed", "Relaxed"},
                                            {"mode.unselected", "No mode"},
                                            {"mainmenu.rename", "New name"},
                                            {"mainmenu.welcome", "Welcome back,"},
                                            {"mainmenu.welcomeNew", "Welcome,"}}));
        // A window here; the full-screen test opens it again with false.
        openWindow(true);
        // The game's own notice of damaged data, over whatever stands; none left waiting from
        // an earlier test.
        takeGameDataNotice();
        // The root is shared between tests, so the component is added only where it is not there
        // already.
        if (!root->getComponent<COGameDataNotice>()) {
            root->addComponent<COGameDataNotice>();
        }
    }
    void TearDown() override {
        // The root outlives the test: neither the notice nor a report still waiting may show at
        // the fixture's last update and outlive the services its pictures came from.
        takeGameDataNotice();
        root->removeComponent(COGameDataNotice::classId());
        FrontEndTest::TearDown();
        // The string table belongs to its class and not to the fixture, so without this the
        // strings of this test would still be loaded for the next one.
        PLStringTable::destroy();
    }

    // The colours tell the buttons apart in the pixel checks: stage buttons are green 150, the
    // list's blue 200, OK green 200 and cancel red 200.
    void writePictures() {
        for (const char* name : {"play", "option", "help", "exit", "change"}) {
            writePicture(name, 100, 30, 0, 150, 0);
        }
        for (const char* name : {"listOk", "listNew", "listRename", "listDelete"}) {
            writePicture(name, 50, 30, 0, 0, 200);
        }
        writePicture("cardOk", 60, 30, 0, 200, 0);
        writePicture("cardCancel", 60, 30, 200, 0, 0);
        writePicture("padOk", 40, 30, 0, 200, 0);
        writePicture("padCancel", 40, 30, 200, 0, 0);
    }
    // The keys given here are the ones the menu and the tests look up, and the positions are those
    // the click constants count on. A test that needs another shape writes the type again before
    // it calls menu().
    void writeTypes() {
        writeType("mainMenu",
                  "{\"CO2DNode\": {}, \"COMainMenu\": {}, \"children\": [" +
                      button("play", "play", 20, 20) + ", " + button("option", "option", 20, 60) +
                      ", " + button("help", "help", 20, 100) + ", " +
                      button("exit", "exit", 20, 140) + ", " + text("usernameText", 20, 200) +
                      ", " + button("changePlayerButton", "change", 20, 240) + "]}");
        // Slot 10 starts at y 280 and ends at 305, clear of the buttons at 340. Each slot ends in
        // a comma, so something must follow the slots in the list of children.
        std::string slots;
        for (int n = 1; n <= 10; ++n) {
            slots += "{\"key\": \"" + std::to_string(n) +
                     "\", \"CO2DNode\": {\"pos\": " + at(210, 10 + 30 * (n - 1)) +
                     ", \"width\": 200, \"height\": 25}, \"COMouse\": {}, \"children\": [" +
                     text("", 4, 2) + "]}, ";
        }
        // The z-orders put the ground at -2 and both marks at -1, beneath the slots at the
        // default. The highlight starts on slot 1 and is expected to move by 30 for each slot; the
        // hover mark and the hover pad start hidden.
        writeType("changePlayerPad",
                  "{\"CO2DNode\": {}, \"children\": [" +
                      box("", 200, 0, 300, 390, rgb(0.1f, 0.1f, 0.3f), "\"zorder\": -2") + ", " +
                      box("highlight", 205, 10, 210, 25, rgb(0.6f, 0.6f, 0), "\"zorder\": -1") +
                      ", " + slots +
                      hidden(box("overHighlight", 205, 10, 210, 25, rgb(0.3f, 0.3f, 0.6f),
                                 "\"zorder\": -1")) +
                      ", " +
                      hidden(box("onOverPad", 420, 10, 70, 50, rgb(0.4f, 0, 0.4f),
                                 "\"children\": [" + text("mall", 2, 2) + ", " +
                                     text("mode", 2, 26) + "]")) +
                      ", " + button("ok", "listOk", 210, 340) + ", " +
                      button("new", "listNew", 270, 340) + ", " +
                      button("rename", "listRename", 330, 340) + ", " +
                      button("delete", "listDelete", 390, 340) + "]}");
        // The card is an inner node, because it is what slides while the pad around it stays put;
        // card() fetches it as the pad's first child. Places inside it are relative: the text box
        // at (180, 50) shows at (180, 130). The limit of 40 characters is above the 33 that the
        // refused-name test types.
        writeType("createUsernamePad",
                  "{\"CO2DNode\": {}, \"children\": [{\"CO2DNode\": {\"pos\": " + at(0, 80) +
                      ", \"width\": 480, \"height\": 160}, \"CO2DRenderable\": {\"drawBG\": "
                      "true, \"bgColor\": " +
                      rgb(0.2f, 0.4f, 0.2f) + "}, \"COAnimate\": {}, \"children\": [" +
                      text("header", 180, 10, "Name") +
                      ", {\"key\": \"text\", \"CO2DNode\": {\"pos\": " + at(180, 50) +
                      ", \"width\": 200, \"height\": 24}, \"CO2DPLText\": {\"font\": \"default\"}, "
                      "\"CO2DTextbox\": "
                      "{\"maxChars\": 40}, \"COMouse\": {}, \"COKeyboard\": {}}, " +
                      hidden(box("duplicate", 400, 50, 20, 20, rgb(1, 0, 0))) + ", " +
                      button("buttonOk", "cardOk", 180, 110) + ", " +
                      button("buttonCancel", "cardCancel", 280, 110) + "]}]}");
        // The name sits under "pad" like the buttons, so it is reached as "pad.name".
        writeType("deleteUserConfirmPad",
                  noticePad({text("name", 490, 250), button("ok", "padOk", 520, 300),
                             button("cancel", "padCancel", 580, 300)}));
        writeType("mainMenuExitConfirm", noticePad({button("ok", "padOk", 520, 300),
                                                    button("cancel", "padCancel", 580, 300)}));
        writeType("chooseModePad", noticePad({button("timed", "padOk", 520, 250),
                                              button("untimed", "padOk", 580, 250),
                                              button("back", "padCancel", 580, 300)}));
        writeType("corruptUser", noticePad({button("ok", "padOk", 520, 300)}));
        writeType("soundError", noticePad({button("ok", "padOk", 520, 300)}));
        writeType("gameDataError", noticePad({button("ok", "padOk", 520, 300)}));
        // An empty pad draws nothing over the menu, so the stage's other buttons can still be
        // clicked after help was opened.
        writeType("helpPad", "{\"CO2DNode\": {}}");
        // The "help" child is there so that a test can see the menu hide it when it opens the
        // options.
        writeType("optionPad", "{\"CO2DNode\": {}, \"children\": [{\"key\": \"pad\", "
                               "\"CO2DNode\": {}, \"children\": [" +
                                   box("help", 0, 0, 10, 10, rgb(1, 1, 1)) + "]}]}");
    }

    // The menu after its first update.
    KZEntity* menu() {
        // Each call makes a new stage and points the member at it. An earlier menu is not taken
        // down here, so a test that makes a second one first removes the old one or has seen it
        // leave the root.
        stage = make("mainMenu");
        steps(1);
        return stage;
    }
    COMainMenu* component() { return stage->getComponent<COMainMenu>(); }
    // Null while the player list is closed, which tests use to see that it is.
    KZEntity* list() { return component()->getChangePlayerPad(); }
    // Null without an open name pad. The other helpers for the card, typed() and duplicateShown(),
    // do not check for that and need the pad open.
    KZEntity* card() {
        KZEntity* pad = component()->getNamePad();
        return pad && pad->getNumChildren() > 0 ? pad->getChildAt(0) : nullptr;
    }
    std::string typed() { return card()->getByKey("text")->getComponent<CO2DTextbox>()->getText(); }
    bool duplicateShown() { return isVisible(card()->getByKey("duplicate")); }
    // Backspace until the name box is empty.
    void eraseTyped() {
        // The loop ends only as the text shrinks, so the name box must hold the focus; call
        // slide() after opening the card first. Each round updates the input itself, so that the
        // key is handled before the text is read again.
        while (!typed().empty()) {
            push(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_DOWN, 0, 0, kBackspace);
            input->update();
        }
    }
    // Slides take half a second.
    void slide() { steps(35); }

    // After PLProfileSystem::destroy() the next call makes a new system, which reads the saves
    // from disk. Tests use that pair as a restart of the game.
    PLProfileSystem* profiles() { return PLProfileSystem::instance(); }
    void addUsers(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            // A failed ASSERT leaves only this helper, not the test that called it, and then the
            // save below is skipped as well.
            ASSERT_TRUE(profiles()->addUser(name)) << name;
        }
        // Written to disk at once, so that tests can damage the files or restart the profile
        // system and still find the players.
        profiles()->save();
    }
    std::vector<std::string> users() {
        std::vector<std::string> names;
        profiles()->getUserNames(names);
        return names;
    }
    // The name is written by the slot's first child, which has no key; an unused slot gives an
    // empty string.
    std::string slotName(int n) {
        return shownText(list()->getByKey(std::to_string(n))->getChildAt(0));
    }
    // The children of the stage made from a pad type.
    int padsOf(const std::string& typeName, KZEntity* parent = nullptr) {
        // Only direct children are counted. The confirmations and the notices about saves and
        // sound hang on the stage, while help, options and the notice of damaged data hang on the
        // root, so for those the root is passed as parent.
        int count = 0;
        KZEntity* where = parent ? parent : stage;
        for (int i = 0; i < where->getNumChildren(); ++i) {
            count += where->getChildAt(i)->entityTypeName() == typeName ? 1 : 0;
        }
        return count;
    }
    // The profile system names files under the game's own "/saves/"; that prefix is cut off and
    // the fixture's real directory put in its place, so that a test can read, damage or look for
    // the file itself.
    std::string realSavePath(const std::string& name) {
        const std::string path = profiles()->userFileName(name);
        return saves + path.substr(std::string("/saves/").size());
    }

    KZEntity* stage = nullptr;
};

// With no player there is nothing to go back to, so the card opens by itself and cannot be
// cancelled.
TEST_F(MainMenuTest, WithoutPlayersTheNamePadOpensAtOnceAndCreatesTheFirstPlayer) {
    menu();
    ASSERT_NE(card(), nullptr);
    // The name's label, which carries the greeting, shows only once there is a player.
    EXPECT_FALSE(isVisible(stage->getByKey("usernameText")));
    EXPECT_FALSE(isVisible(card()->getByKey("buttonCancel")));
    // With Cancel hidden, OK moves from x 180 to the card's left edge.
    EXPECT_FLOAT_EQ(card()->getByKey("buttonOk")->getComponent<CO2DNode>()->getPos().x, 0.0f);
    EXPECT_FALSE(duplicateShown());
    slide();
    // The name box is checked for focus once the slide is over; the typing below depends on it.
    EXPECT_EQ(input->getFocusEntity(), card()->getByKey("text"));
    // Enter with nothing typed does nothing.
    pressKey(kEnter);
    EXPECT_NE(component()->getNamePad(), nullptr);
    EXPECT_TRUE(users().empty());

    // Letters and digits only; a space or a sign is taken back at once.
    const std::vector<std::pair<std::string, std::string>> typing = {
        {"Bob", "Bob"}, {" ", "Bob"}, {"!", "Bob"}, {"7", "Bob7"}};
    // The box is not emptied between rounds, so the expected text grows: "Bob" stays through the
    // space and the sign, and the 7 then makes "Bob7".
    for (const auto& [keys, shown] : typing) {
        type(keys);
        EXPECT_EQ(typed(), shown) << "after typing \"" << keys << "\"";
    }
    pressKey(kEnter);
    slide();
    EXPECT_EQ(component()->getNamePad(), nullptr);
    EXPECT_EQ(users(), std::vector<std::string>{"Bob7"});
    EXPECT_EQ(profiles()->getCurrentUser(), "Bob7");
    EXPECT_EQ(shownText(stage->getByKey("usernameText")), "Bob7");
    EXPECT_TRUE(isVisible(stage->getByKey("usernameText")));
    // The starting keys, saved.
    PLProfileSystem::destroy();
    // The switch reads the player from disk after the restart, so the checks below prove that the
    // starting values were saved and not merely held in memory.
    ASSERT_TRUE(profiles()->switchUser("Bob7"));
    EXPECT_EQ(MRK3Save::getReachedMall(), 1);
    EXPECT_EQ(MRK3Save::getNumPlay(1), 1);
    EXPECT_EQ(MRK3Save::getMode(), "NONE");
    EXPECT_EQ(MRK3Save::getStationUpgrade("magicalBox", "Slot"), 1);
    EXPECT_EQ(MRK3Save::getStationUpgrade("treat", "Speed"), 1);
    EXPECT_TRUE(MRK3Save::isCustomerUnlocked("grandma"));
    EXPECT_TRUE(MRK3Save::isDepartmentOpen("Rio_Fruit"));
    EXPECT_TRUE(profiles()->getGlobalSet()->has("musicVolume"));
}

TEST_F(MainMenuTest, KnownNamesShowTheDuplicateMarkAndOkKeepsThePad) {
    addUsers({"Anna", "Bob"});
    menu();
    click(kChangeX, kChangeY);
    click(kListNew, kListY);
    slide();
    // The comparison ignores case: "bob" is taken because of Bob.
    type("bob");
    EXPECT_TRUE(duplicateShown());
    click(kCardOkX, kCardButtonY);
    slide();
    EXPECT_NE(component()->getNamePad(), nullptr);
    EXPECT_EQ(users().size(), 2u);
    // Typed after the "bob" still in the box, giving "bobby", which nobody has.
    type("by");
    EXPECT_FALSE(duplicateShown());
    // Cancel slides the pad out and creates nobody.
    click(kCardCancelX, kCardButtonY);
    slide();
    EXPECT_EQ(component()->getNamePad(), nullptr);
    EXPECT_EQ(users().size(), 2u);
}

// Here the mark comes from the refusal, not from a comparison of names: 33 letters match no
// player, so typing them shows no mark, and it appears only when Enter hands the name to the
// profile system.
TEST_F(MainMenuTest, ANameTheProfilesRefuseKeepsThePadWithItsMark) {
    addUsers({"Anna"});
    menu();
    click(kChangeX, kChangeY);
    click(kListNew, kListY);
    slide();
    const std::string longName(33, 'x');
    type(longName);
    ASSERT_EQ(typed(), longName);
    EXPECT_FALSE(duplicateShown());
    pressKey(kEnter);
    EXPECT_TRUE(duplicateShown());
    slide();
    EXPECT_NE(component()->getNamePad(), nullptr);
    EXPECT_EQ(users(), std::vector<std::string>{"Anna"});
}

TEST_F(MainMenuTest, RenamingOffersTheSelectedNameAndMarksOnlyOtherPlayersNames) {
    addUsers({"Anna", "Bob"});
    ASSERT_TRUE(profiles()->switchUser("Bob"));
    menu();
    click(kChangeX, kChangeY);
    click(kListRename, kListY);
    slide();
    EXPECT_TRUE(component()->isRenameMode());
    EXPECT_EQ(typed(), "Bob");
    EXPECT_EQ(shownText(card()->getByKey("header")), "New name");
    // The player's own name is free only in its exact spelling: "Bob" is not marked, while "bob"
    // is, just as "Anna" is.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Bob", false}, {"bob", true}, {"Anna", true}, {"Bobby", false}};
    for (const auto& [name, marked] : cases) {
        eraseTyped();
        type(name);
        EXPECT_EQ(duplicateShown(), marked) << name;
    }
    // An other player's name: the mark stays and so does the pad.
    eraseTyped();
    type("Anna");
    pressKey(kEnter);
    EXPECT_TRUE(duplicateShown());
    EXPECT_EQ(users(), (std::vector<std::string>{"Anna", "Bob"}));
    // Added to the "Anna" left in the box by the refused Enter, so the new name is "AnnaB".
    type("B");
    pressKey(kEnter);
    slide();
    EXPECT_EQ(component()->getNamePad(), nullptr);
    EXPECT_FALSE(component()->isRenameMode());
    EXPECT_EQ(users(), (std::vector<std::string>{"Anna", "AnnaB"}));
    EXPECT_EQ(slotName(2), "AnnaB");
}

// Hovering a name makes that player current, but the pad renames the selected one: its own name
// is no duplicate and the hovered player's is.
TEST_F(MainMenuTest, RenamingAfterHoveringAnotherNameChecksAgainstTheSelectedPlayer) {
    addUsers({"Anna", "Bob"});
    ASSERT_TRUE(profiles()->switchUser("Bob"));
    menu();
    click(kChangeX, kChangeY);
    // Names are sorted, so slot 1 is Anna. Hovering switches the current user, while the selection
    // stays on Bob.
    hover(kSlotX, slotY(1));
    ASSERT_EQ(profiles()->getCurrentUser(), "Anna");
    click(kListRename, kListY);
    slide();
    ASSERT_EQ(typed(), "Bob");
    // "Bobby" must stay the last case: it is not marked, so it is still in the box when Enter
    // after the loop carries out the renaming.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Bob", false}, {"Anna", true}, {"anna", true}, {"Bobby", false}};
    for (const auto& [name, marked] : cases) {
        eraseTyped();
        type(name);
        EXPECT_EQ(duplicateShown(), marked) << name;
        if (marked) {
            pressKey(kEnter);
            slide();
            EXPECT_NE(component()->getNamePad(), nullptr) << name << ": the pad stays";
            EXPECT_TRUE(duplicateShown()) << name;
        }
    }
    pressKey(kEnter);
    slide();
    EXPECT_EQ(component()->getNamePad(), nullptr);
    EXPECT_EQ(users(), (std::vector<std::string>{"Anna", "Bobby"}));
}

// The list has ten slots, so a new player is refused from ten on, and an eleventh stays out of
// sight.
TEST_F(MainMenuTest, ThePlayerListShowsTenSortedNamesSelectsTheCurrentAndDisablesNew) {
    struct Case {
        int players;
        bool newEnabled;
    };
    // Three players leave room, ten fill the list exactly and eleven go past it.
    for (const Case& c : {Case{3, true}, Case{10, false}, Case{11, false}}) {
        SCOPED_TRACE(c.players);
        PLProfileSystem::destroy();
        std::vector<std::string> names;
        // The names are added backwards so that a sorted list proves the sorting. Three players
        // are added as Pd, Pc, Pb and must show as Pb, Pc, Pd; with eleven, Pl is the one left
        // out.
        for (int i = c.players; i >= 1; --i) {
            names.push_back("P" + std::string(1, char('a' + i)));
        }
        addUsers(names);
        ASSERT_TRUE(profiles()->switchUser("Pc"));
        menu();
        click(kChangeX, kChangeY);
        for (int n = 1; n <= 10; ++n) {
            EXPECT_EQ(slotName(n), n <= c.players ? "P" + std::string(1, char('a' + n)) : "") << n;
        }
        EXPECT_EQ(isEnabled(list()->getByKey("new")), c.newEnabled);
        // "Pc" is the second name.
        EXPECT_FLOAT_EQ(list()->getByKey("highlight")->getComponent<CO2DNode>()->getPos().y, 40);
        // The menu goes before its players, and the players are deleted from disk, because
        // destroying the profile system alone would leave them for the next round to count.
        stage->removeFromParent();
        root->update(0.0f);
        for (const std::string& name : names) {
            profiles()->deleteUser(name);
        }
    }
}

// Two states are kept apart here: hovering changes the current user at once to show that player's
// progress, while a click changes the selection, which is what OK takes.
TEST_F(MainMenuTest, HoveringMakesAPlayerCurrentAndOkTakesTheSelectedOne) {
    addUsers({"Anna", "Bob", "Carl"});
    ASSERT_TRUE(profiles()->switchUser("Bob"));
    // The setters write to the current user, so Bob gets the progress and Anna and Carl keep none.
    MRK3Save::setReachedMall(7);
    MRK3Save::setMode(true);
    MRK3Save::setNumPlay(3);
    // Saved before the hovering starts, because hovering switches to another player and back.
    profiles()->save();
    menu();
    click(kChangeX, kChangeY);
    hover(kSlotX, slotY(2));
    EXPECT_EQ(profiles()->getCurrentUser(), "Bob");
    EXPECT_TRUE(isVisible(list()->getByKey("onOverPad")));
    EXPECT_TRUE(isVisible(list()->getByKey("overHighlight")));
    // The reached mall is 7, yet the fifth mall is named; the strings above have no entry for a
    // seventh.
    EXPECT_EQ(shownText(list()->getByKey("onOverPad.mall")), "Mall five");
    EXPECT_EQ(shownText(list()->getByKey("onOverPad.mode")), "Timed");
    hover(kSlotX, slotY(1));
    EXPECT_EQ(profiles()->getCurrentUser(), "Anna");
    EXPECT_EQ(shownText(list()->getByKey("onOverPad.mall")), "Mall one");
    EXPECT_EQ(shownText(list()->getByKey("onOverPad.mode")), "No mode");
    // Carl is selected, then Anna is hovered, so the selected and the last hovered player differ
    // when OK is clicked.
    click(kSlotX, slotY(3));
    hover(kSlotX, slotY(1));
    // A point on the list's ground but right of the slots, which end at x 410.
    hover(450, 300);
    EXPECT_FALSE(isVisible(list()->getByKey("onOverPad")));
    click(kListOk, kListY);
    EXPECT_EQ(list(), nullptr);
    EXPECT_EQ(profiles()->getCurrentUser(), "Carl");
    EXPECT_EQ(shownText(stage->getByKey("usernameText")), "Carl");
}

// A player who finished a game of two malls is named by the last of them, not by a mall the
// game does not have.
TEST_F(MainMenuTest, AFinishedGameNamesItsLastMall) {
    const std::string head = "<?xml version=\"1.0\"?>\n<Workbook><Worksheet><Table>\n";
    const std::string tail = "</Table></Worksheet></Workbook>\n";
    auto row = [](const std::string& a, const std::string& b) {
        return "<Row><Cell><Data>" + a + "</Data></Cell><Cell><Data>" + b +
               "</Data></Cell></Row>\n";
    };
    // A world of two malls, with a department for each in the stage table. The other tests run
    // without these tables.
    writeAsset("floor/world.xml",
               head + row("mall", "world") + row("1", "Rio") + row("2", "China") + tail);
    writeAsset("floor/stageDB.xml", head + row("department", "mall") + row("Rio_Fruit", "1") +
                                        row("China_Souvenir", "2") + tail);
    addUsers({"Anna"});
    ASSERT_TRUE(profiles()->switchUser("Anna"));
    // One past the last mall, as after the end of the game; the list must fall back to mall 2.
    MRK3Save::setReachedMall(3);
    MRK3Save::setMode(true);
    MRK3Save::setNumPlay(3);
    profiles()->save();
    menu();
    click(kChangeX, kChangeY);
    hover(kSlotX, slotY(1));
    EXPECT_EQ(shownText(list()->getByKey("onOverPad.mall")), "Mall two");
}

// Only a player who has finished a day is welcomed back.
TEST_F(MainMenuTest, TheGreetingWelcomesBackOnlyAPlayerWhoHasPlayedADay) {
    // Replaces the fixture's menu with one holding only the name and, as its child, the greeting
    // that the other tests do without.
    writeType("mainMenu", "{\"CO2DNode\": {}, \"COMainMenu\": {}, \"children\": [{\"key\": "
                          "\"usernameText\", \"CO2DNode\": {}, \"CO2DPLText\": {\"font\": "
                          "\"default\"}, \"children\": [" +
                              text("welcome", 0, -30) + "]}]}");
    // A count of 1 is the first day still ahead and 2 is one day finished. A later mall alone is
    // enough: reached 2 with a count of 1 is welcomed back.
    const struct {
        const char* name;
        int reached, plays; // plays 0: no count kept
        const char* greeting;
    } cases[] = {{"NoCountYet", 1, 0, "Welcome,"},
                 {"FreshPlayer", 1, 1, "Welcome,"},
                 {"OneDayFinished", 1, 2, "Welcome back,"},
                 {"LaterMall", 2, 1, "Welcome back,"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(profiles()->addUser(c.name));
        ASSERT_TRUE(profiles()->switchUser(c.name));
        MRK3Save::setReachedMall(c.reached);
        // Without a count the key is left out entirely, so that the case differs from one with a
        // stored number. The key names mall 1 outright, also for the player who has reached mall
        // 2.
        if (c.plays > 0) {
            MRK3Save::setValue("numPlay_1", c.plays);
        }
        // The menu reads each player's save afresh.
        profiles()->save();
        // The menu's check of the saves runs once a run and sets this flag; clearing it lets every
        // round behave like a fresh start.
        COMainMenuRunChecks::profileCheckDone = false;
        menu();
        EXPECT_EQ(shownText(stage->getByKey("usernameText")), c.name);
        EXPECT_EQ(shownText(stage->getByKey("usernameText.welcome")), c.greeting);
        stage->removeFromParent();
    }
}

TEST_F(MainMenuTest, DeletingSelectsTheFirstSlotOrWithTheLastPlayerAsksForANewName) {
    addUsers({"Anna", "Bob"});
    ASSERT_TRUE(profiles()->switchUser("Bob"));
    menu();
    click(kChangeX, kChangeY);
    click(kListDelete, kListY);
    ASSERT_EQ(padsOf("deleteUserConfirmPad"), 1);
    // Cancel first, then confirm.
    click(kPadCancelX, kPadY);
    // The closed pad leaves the stage only with an update, so counting before it could still find
    // the pad.
    root->update(0.0f);
    EXPECT_EQ(padsOf("deleteUserConfirmPad"), 0);
    click(kListDelete, kListY);
    // The newest pad is the stage's last child.
    EXPECT_EQ(shownText(stage->getChildAt(stage->getNumChildren() - 1)->getByKey("pad.name")),
              "Bob");
    click(kPadOkX, kPadY);
    root->update(0.0f);
    EXPECT_EQ(padsOf("deleteUserConfirmPad"), 0);
    EXPECT_EQ(users(), std::vector<std::string>{"Anna"});
    EXPECT_FALSE(testenv::fileExists(realSavePath("Bob")));
    EXPECT_EQ(slotName(1), "Anna");
    EXPECT_EQ(slotName(2), "");
    // Bob held the second slot; with him gone the highlight goes back to the first, at y 10.
    EXPECT_FLOAT_EQ(list()->getByKey("highlight")->getComponent<CO2DNode>()->getPos().y, 10);

    EXPECT_TRUE(isVisible(stage->getByKey("usernameText")));
    // Anna is the last player: deleting her hides the name label and opens the card as in a game
    // without players.
    click(kListDelete, kListY);
    click(kPadOkX, kPadY);
    EXPECT_TRUE(users().empty());
    EXPECT_FALSE(isVisible(stage->getByKey("usernameText")));
    ASSERT_NE(card(), nullptr);
    EXPECT_FALSE(isVisible(card()->getByKey("buttonCancel")));
}

TEST_F(MainMenuTest, BrokenSavesAreSetAsideOnceARunAndTheFirstRemainingPlayerIsCurrent) {
    addUsers({"Anna", "Bob", "Carl"});
    ASSERT_TRUE(profiles()->switchUser("Bob"));
    profiles()->save();
    // Bob is the current user, so the restart below meets the damage at once, before any menu
    // exists.
    ASSERT_TRUE(testenv::writeFile(realSavePath("Bob"), "not a save at all"));
    // The profile system sets the unreadable current save aside as it starts.
    PLProfileSystem::destroy();
    ASSERT_EQ(profiles()->getCurrentUser(), "");
    menu();
    EXPECT_EQ(users(), (std::vector<std::string>{"Anna", "Carl"}));
    EXPECT_EQ(profiles()->getCurrentUser(), "Anna");
    EXPECT_TRUE(testenv::fileExists(realSavePath("Bob") + ".broken"));
    // The damaged file is kept under another name with its content unchanged, not thrown away.
    EXPECT_EQ(testenv::readFile(realSavePath("Bob") + ".broken"), "not a save at all");
    ASSERT_EQ(padsOf("corruptUser"), 1);
    click(kPadOkX, kPadY);
    root->update(0.0f);
    EXPECT_EQ(padsOf("corruptUser"), 0);
    // Closing the notice opens the player list, so that the player can choose among those left.
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(slotName(1), "Anna");

    // A menu made again in the same run does not check again.
    stage->removeFromParent();
    // Carl's file is damaged after the check has run, so he must stay listed and no notice may
    // appear.
    ASSERT_TRUE(testenv::writeFile(realSavePath("Carl"), "broken too"));
    menu();
    EXPECT_EQ(padsOf("corruptUser"), 0);
    EXPECT_EQ(users(), (std::vector<std::string>{"Anna", "Carl"}));
}

// With nobody left to choose from, closing the notice leads past the player list straight to the
// name card.
TEST_F(MainMenuTest, WithEveryPlayerBrokenTheNoticeLeadsToTheNamePad) {
    addUsers({"Anna"});
    ASSERT_TRUE(testenv::writeFile(realSavePath("Anna"), "junk"));
    PLProfileSystem::destroy();
    menu();
    EXPECT_TRUE(users().empty());
    click(kPadOkX, kPadY);
    ASSERT_NE(card(), nullptr);
    EXPECT_FALSE(isVisible(card()->getByKey("buttonCancel")));
}

TEST_F(MainMenuTest, WithoutSoundTheNoticeShowsOnceARun) {
    addUsers({"Anna"});
    const std::string old = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "";
    // SDL reads this variable to choose its audio driver, and an unknown name makes opening the
    // sound fail.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // The sound system must start again under the bad driver, so the one already running is
    // destroyed before the menu asks for it.
    PLSoundSystem::destroy();
    menu();
    setenv("SDL_AUDIODRIVER", old.c_str(), 1);
    ASSERT_FALSE(PLSoundSystem::instance()->isReady());
    ASSERT_EQ(padsOf("soundError"), 1);
    click(kPadOkX, kPadY);
    root->update(0.0f);
    EXPECT_EQ(padsOf("soundError"), 0);
    stage->removeFromParent();
    // The sound is still missing for this second menu; that no notice appears shows it is given
    // once a run, not once a menu.
    menu();
    EXPECT_EQ(padsOf("soundError"), 0);
}

TEST_F(MainMenuTest, ANewPlayerChoosesAModeAndSeesTheIntroAReturningOneIsHeldAtTheMap) {
    addUsers({"Anna"});
    ASSERT_TRUE(profiles()->switchUser("Anna"));
    // A count of 1 makes Anna a player who has not finished a day, which leads to the intro after
    // the mode is chosen.
    MRK3Save::setNumPlay(1);
    profiles()->save();
    menu();
    click(kStageX, kPlay);
    ASSERT_EQ(padsOf("chooseModePad"), 1);
    click(kPadCancelX, kPadY);
    root->update(0.0f);
    EXPECT_EQ(padsOf("chooseModePad"), 0);
    click(kStageX, kPlay);
    // The same x as Back but 50 higher, which is the untimed button.
    click(kPadCancelX, kModeY);
    EXPECT_EQ(MRK3Save::getMode(), "untimed");
    EXPECT_EQ(stage->getParent(), nullptr);
    // The newest screen is the root's last child, as it is added at the end.
    KZEntity* screen = root->getChildAt(root->getNumChildren() - 1);
    EXPECT_NE(screen->getComponent<COCinematic>(), nullptr);
    EXPECT_FLOAT_EQ(screen->getComponent<CO2DNode>()->getWidth(),
                    float(PLWindow::instance()->getGameWidth()));

    // The session ends during the intro, before any day is won: the choice was written as it
    // was made, and the next Play goes to the story without asking again.
    while (root->getNumChildren() > 0) {
        // Clears away the intro and whatever else still hangs on the root, so that the restart
        // begins with an empty screen.
        root->removeChildAt(0);
    }
    PLProfileSystem::destroy();
    ASSERT_EQ(profiles()->getCurrentUser(), "Anna");
    EXPECT_EQ(MRK3Save::getMode(), "untimed");
    EXPECT_EQ(MRK3Save::getNumPlay(1), 1);
    menu();
    click(kStageX, kPlay);
    EXPECT_EQ(padsOf("chooseModePad"), 0);
    EXPECT_EQ(stage->getParent(), nullptr);
    EXPECT_NE(root->getChildAt(root->getNumChildren() - 1)->getComponent<COCinematic>(), nullptr);

    // A finished day turns Anna into a returning player: Play now heads for the world map instead
    // of the intro.
    MRK3Save::setNumPlay(2);
    LogCapture log;
    menu();
    click(kStageX, kPlay);
    EXPECT_EQ(padsOf("chooseModePad"), 0);
    EXPECT_EQ(log.count("no world map for mall"), 1);
    // The map could not be made, so the menu must not have been taken down for it.
    EXPECT_EQ(stage->getParent(), root);
    // The fixture has no world table: the player is told, and the menu goes on.
    root->update(0.0f);
    ASSERT_EQ(padsOf("gameDataError", root), 1);
    render("main-menu-game-data-error");
    // The card's grey of 0.3 comes out as 77 of 255; the point lies inside the ground box but away
    // from the button.
    expectPixel(490, 250, 77, 77, 77); // the notice's card
    click(kPadOkX, kPadY);
    root->update(0.0f);
    EXPECT_EQ(padsOf("gameDataError", root), 0);
    EXPECT_EQ(stage->getParent(), root);
    click(kStageX, kPlay);
    root->update(0.0f);
    EXPECT_EQ(padsOf("gameDataError", root), 1) << "told again at the next try";
}

// A save whose mode was lost asks for it again; a player with days behind them then goes on
// to the map (here refused: the fixture has no world table) instead of the intro.
TEST_F(MainMenuTest, ALostModeIsAskedForAndAReturningPlayerGoesOnWithoutTheIntro) {
    // An unknown word, a missing key and an empty text are all treated as no mode. After the
    // choice the count alone decides: 1 leads to the intro, 2 and 7 to the map.
    const struct {
        const char* mode; // null: no key
        int plays;
        bool intro;
    } cases[] = {{"sideways", 7, false},
                 {nullptr, 7, false},
                 {"", 2, false},
                 {"sideways", 1, true},
                 {nullptr, 1, true}};
    int player = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode ? c.mode : "(none)") + " " + std::to_string(c.plays));
        // The round before leaves an intro, or a menu with its notice, on the root; either would
        // spoil the counts and the look at the last child.
        while (root->getNumChildren() > 0) {
            root->removeChildAt(0);
        }
        // A new player for each round, so that no mode or count is carried over from the one
        // before.
        const std::string name = "Player" + std::to_string(++player);
        addUsers({name});
        ASSERT_TRUE(profiles()->switchUser(name));
        if (c.mode) {
            // Written directly to the user's set, because MRK3Save::setMode takes a bool and could
            // not store a word such as "sideways".
            profiles()->getUserSet()->setString("mode", c.mode);
        }
        MRK3Save::setNumPlay(c.plays);
        profiles()->save();
        menu();
        click(kStageX, kPlay);
        ASSERT_EQ(padsOf("chooseModePad"), 1);
        // Started only now, so that the lines counted belong to the choice and not to the making
        // of the menu.
        LogCapture log;
        click(kPadOkX, kModeY);
        EXPECT_EQ(MRK3Save::getMode(), "timed");
        KZEntity* last = root->getChildAt(root->getNumChildren() - 1);
        EXPECT_EQ(last->getComponent<COCinematic>() != nullptr, c.intro);
        EXPECT_EQ(log.count("no world map for mall"), c.intro ? 0 : 1) << log.text();
        // The intro takes the menu's place; the refused map leaves it with the notice.
        EXPECT_EQ(padsOf("mainMenu", root), c.intro ? 0 : 1);
        // The mode pad goes and the notice of damaged data comes with this update, not with the
        // click itself.
        root->update(0.0f);
        if (!c.intro) {
            EXPECT_EQ(padsOf("chooseModePad"), 0);
            EXPECT_EQ(padsOf("gameDataError", root), 1);
        }
    }
}

// On a screen taller than the game, the cinematic still fills the game area alone: its skip
// button, placed from the bottom, stays on it.
TEST_F(MainMenuTest, TheOpeningCinematicFillsTheGameAreaInFullScreen) {
    openWindow(false);
    PLWindow* window = PLWindow::instance();
    // Without this difference in height the check would prove nothing, as filling the window and
    // filling the game area would look the same.
    ASSERT_GT(window->getHeight(), window->getGameHeight());
    addUsers({"Anna"});
    ASSERT_TRUE(profiles()->switchUser("Anna"));
    MRK3Save::setMode(true);
    MRK3Save::setNumPlay(1);
    menu();
    click(kStageX, kPlay);
    click(kPadCancelX, kModeY);
    KZEntity* screen = root->getChildAt(root->getNumChildren() - 1);
    ASSERT_NE(screen->getComponent<COCinematic>(), nullptr);
    EXPECT_FLOAT_EQ(screen->getComponent<CO2DNode>()->getWidth(), float(window->getGameWidth()));
    EXPECT_FLOAT_EQ(screen->getComponent<CO2DNode>()->getHeight(), float(window->getGameHeight()));
}

TEST_F(MainMenuTest, HelpOptionsAndQuitting) {
    addUsers({"Anna"});
    menu();
    click(kStageX, kHelp);
    EXPECT_EQ(padsOf("helpPad", root), 1);
    click(kStageX, kOption);
    ASSERT_EQ(padsOf("optionPad", root), 1);
    KZEntity* options = root->getChildAt(root->getNumChildren() - 1);
    // Opened from the menu, the options hide their own help entry.
    EXPECT_FALSE(isVisible(options->getByKey("pad.help")));
    click(kStageX, kExit);
    click(kPadCancelX, kPadY);
    root->update(0.0f);
    EXPECT_EQ(padsOf("mainMenuExitConfirm"), 0);
    EXPECT_FALSE(windowState.quitPosted);
    // A setting changed since the last save (as from the pause pad's options) is kept by
    // quitting.
    PLProfileSystem::instance()->getGlobalSet()->setInt("musicVolume", 321);
    click(kStageX, kExit);
    click(kPadOkX, kPadY);
    EXPECT_TRUE(windowState.quitPosted);
    // Once the quit is posted, the message loop reports that the game should stop.
    EXPECT_FALSE(PLWindow::instance()->processMessages());
    PLProfileSystem::destroy();
    EXPECT_EQ(PLProfileSystem::instance()->getGlobalSet()->getInt("musicVolume"), 321);
}

TEST_F(MainMenuTest, EnterWithoutAPadDoesNothingAndTheMenuMusicStarts) {
    addUsers({"Anna"});
    menu();
    pressKey(kEnter);
    EXPECT_EQ(list(), nullptr);
    EXPECT_EQ(component()->getNamePad(), nullptr);
    std::vector<std::string> tracks;
    KZMusic::instance()->getTracks(tracks);
    EXPECT_EQ(tracks, std::vector<std::string>{"bgm_5_1"});
}

TEST_F(MainMenuTest, MissingKeysAreErrorLinesAndNothingBreaks) {
    // The keys are there but without their components, and the other buttons are missing
    // altogether, so both kinds of gap are met.
    writeType("mainMenu", "{\"CO2DNode\": {}, \"COMainMenu\": {}, \"children\": [{\"key\": "
                          "\"play\"}, {\"key\": \"usernameText\"}]}");
    writeType("changePlayerPad", "{\"CO2DNode\": {}}");
    writeType("corruptUser", "{\"CO2DNode\": {}}");
    addUsers({"Anna", "Bob"});
    // A damaged save is needed so that the menu opens the notice, whose type here lacks its OK
    // button.
    ASSERT_TRUE(testenv::writeFile(realSavePath("Bob"), "junk"));
    PLProfileSystem::destroy();
    LogCapture log;
    menu();
    EXPECT_GE(log.count("COMainMenu: \"play\" has no CO2DButton"), 1);
    EXPECT_GE(log.count("COMainMenu: \"usernameText\" has no CO2DPLText"), 1);
    EXPECT_EQ(log.count("COMainMenu: no child keyed \"pad.ok\""), 1);
    // Further updates after the errors must run through as well.
    steps(2);
}

// Each colour expected below is the type's fraction times 255, rounded: 0.1 gives 26, 0.3 gives 77
// and 0.6 gives 153.
TEST_F(MainMenuTest, MenuWithThePlayerListAndTheNamePadDraws) {
    addUsers({"Anna", "Bob"});
    ASSERT_TRUE(profiles()->switchUser("Anna"));
    menu();
    click(kChangeX, kChangeY);
    // Bob in slot 2 is hovered while Anna stays selected, so both marks are on screen at once, on
    // different slots.
    hover(kSlotX, slotY(2));
    render("main-menu-player-list");
    expectPixel(kStageX, kPlay, 0, 150, 0);
    expectPixel(202, 380, 26, 26, 77);                           // the list's ground
    // The marks start at x 205 and the slots at 210, so x 207 shows the bare mark without any
    // letters.
    expectPixel(207, slotY(1), 153, 153, 0);                     // highlight on the current player
    expectPixel(207, slotY(2), 77, 77, 153);                     // hover mark
    EXPECT_TRUE(boxHasOtherThan(214, 12, 300, 35, 153, 153, 0)); // "Anna" written
    expectPixel(kListOk, kListY, 0, 0, 200);
    click(kListNew, kListY);
    slide();
    type("Cleo");
    render("main-menu-name-pad");
    // A point on the card left of its text and buttons; it also shows that the slide has reached x
    // 0.
    expectPixel(10, 150, 51, 102, 51); // the card
    expectPixel(kCardOkX, kCardButtonY, 0, 200, 0);
    expectPixel(kCardCancelX, kCardButtonY, 200, 0, 0);
    EXPECT_TRUE(boxHasOtherThan(181, 131, 260, 152, 51, 102, 51)); // "Cleo" typed
}

} // namespace

// Escape answers a pad's No, Back or Cancel, Enter its single or Yes/OK button; a pad without
// such a button keeps the key's usual meaning (Enter on the player list under a confirmation
// is the confirmation's, not the list's).
struct MenuPadKeyCase {
    // The type name of the pad, from which the test knows how to open it.
    const char* pad;
    int key;
    bool padStays;
    // Confirming the exit posts the quit but leaves the pad standing, so this and the field above
    // can both be true.
    bool quits;
    std::vector<std::string> usersAfter;
};

// GoogleTest finds this function through the type of its argument and uses it to print the case,
// instead of the bytes of the struct.
void PrintTo(const MenuPadKeyCase& c, std::ostream* os) {
    *os << c.pad << (c.key == kEnter ? " Enter" : " Escape");
}

// WithParamInterface adds the parameter to a fixture that already exists, so the cases share the
// setup and helpers above.
class MenuPadKeyTest : public MainMenuTest, public ::testing::WithParamInterface<MenuPadKeyCase> {};

TEST_P(MenuPadKeyTest, EscapeAndEnterAnswerThePadOnTop) {
    const MenuPadKeyCase& c = GetParam();
    // A std::string, so that the comparisons below look at the text and not at the address of a
    // literal.
    const std::string pad = c.pad;
    addUsers({"Anna", "Bob"});
    ASSERT_TRUE(profiles()->switchUser("Bob"));
    menu();
    if (pad == "chooseModePad") {
        click(kStageX, kPlay);
    } else if (pad == "mainMenuExitConfirm") {
        click(kStageX, kExit);
    } else if (pad == "deleteUserConfirmPad") {
        click(kChangeX, kChangeY);
        click(kListDelete, kListY);
    } else if (pad == "createUsernamePad") {
        click(kChangeX, kChangeY);
        click(kListNew, kListY);
        slide();
    }
    // The name pad is found through the component and not by its type on the stage, so its count
    // is taken as 1 here; the slide above has already needed the card.
    const int before = pad == "createUsernamePad" ? 1 : padsOf(pad);
    ASSERT_EQ(before, 1);
    // Remembered before the key, as neither Escape nor Enter may choose a mode for the player.
    const std::string mode = MRK3Save::getMode();
    pressKey(c.key);
    steps(1);
    if (pad == "createUsernamePad") {
        // The name card has to slide out before the component lets go of it, where the other pads
        // need a single update.
        slide();
        EXPECT_EQ(component()->getNamePad() != nullptr, c.padStays);
    } else {
        EXPECT_EQ(padsOf(pad), c.padStays ? 1 : 0);
    }
    EXPECT_EQ(windowState.quitPosted, c.quits);
    EXPECT_EQ(MRK3Save::getMode(), mode) << "no mode is chosen by a key";
    EXPECT_EQ(users(), c.usersAfter);
    if (pad == "deleteUserConfirmPad") {
        EXPECT_NE(list(), nullptr) << "the player list stays open under the confirmation";
    }
}

// The code 128 is Escape. Enter leaves the mode choice open, as it has two equal answers and no
// single OK; on the delete confirmation it removes Bob, the selected player. Enter on the name
// card is left to the naming tests above.
INSTANTIATE_TEST_SUITE_P(
    Pads, MenuPadKeyTest,
    ::testing::Values(MenuPadKeyCase{"chooseModePad", 128, false, false, {"Anna", "Bob"}},
                      MenuPadKeyCase{"chooseModePad", kEnter, true, false, {"Anna", "Bob"}},
                      MenuPadKeyCase{"mainMenuExitConfirm", 128, false, false, {"Anna", "Bob"}},
                      MenuPadKeyCase{"mainMenuExitConfirm", kEnter, true, true, {"Anna", "Bob"}},
                      MenuPadKeyCase{"deleteUserConfirmPad", 128, false, false, {"Anna", "Bob"}},
                      MenuPadKeyCase{"deleteUserConfirmPad", kEnter, false, false, {"Anna"}},
                      MenuPadKeyCase{"createUsernamePad", 128, false, false, {"Anna", "Bob"}}));

// The first player, named through the card as a new game starts, leaves the keys with the pads:
// the name box that held the focus is gone once the card has slid away.
TEST_F(MainMenuTest, AfterTheFirstPlayerIsNamedThePadsStillAnswerTheirKeys) {
    menu();
    slide();
    // The focus must really be on the name box first, or its loss after the slide would prove
    // nothing.
    ASSERT_EQ(input->getFocusEntity(), card()->getByKey("text"));
    type("Ada");
    click(20, kCardButtonY); // the OK alone, moved to the card's left edge
    slide();
    ASSERT_EQ(component()->getNamePad(), nullptr);
    ASSERT_EQ(users(), std::vector<std::string>{"Ada"});
    // This menu has no hint tables: the damage notice over it is put away first.
    if (COPadKeys* top = COPadKeys::topPad();
        top && top->owner()->entityTypeName() == "gameDataError") {
        // The notice would otherwise be the pad on top and take the keys meant for the pads below.
        click(kPadOkX, kPadY);
        steps(1);
    }

    click(kStageX, kPlay);
    ASSERT_EQ(padsOf("chooseModePad"), 1);
    pressKey(128);
    steps(1);
    EXPECT_EQ(padsOf("chooseModePad"), 0) << "Escape is the mode choice's Back";

    click(kStageX, kExit);
    ASSERT_EQ(padsOf("mainMenuExitConfirm"), 1);
    // The second pad is answered by the other key, so both Escape and Enter are shown to reach the
    // pads after the naming.
    pressKey(kEnter);
    steps(1);
    EXPECT_TRUE(windowState.quitPosted) << "Enter is the quit confirmation's OK";
}
