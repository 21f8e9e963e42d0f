// The game in-process on the generated assets, driven by scripted input at simulated times
// through its screens; each screen reached is drawn in software and kept as a picture.
#include "ScriptedPlayer.h"

#include "app/Game.h"
#include "app/KZRegistration.h"
#include "base/MRK3Save.h"
#include "base/ScreenChanges.h"
#include "core/KZMath.h"
#include "entity/KZEntity.h"
#include "files/KZEncryptedData.h"
#include "files/KZPropertySet.h"
#include "files/PLFileSystem.h"
#include "files/PLProfileSystem.h"
#include "frontend/COMainMenu.h"
#include "frontend/COSaveNotice.h"
#include "items/COItem.h"
#include "items/COItemGoods.h"
#include "os/RenderDevice.h"
#include "platform/PLGraphics.h"
#include "platform/PLInputSystem.h"
#include "play/COCustomer.h"
#include "play/COCustomerBalloon.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DRenderable.h"
#include "scene/KZCO2DRenderSystem.h"
#include "support/ImageFiles.h"
#include "support/LogCapture.h"
#include "ui/CO2DButton.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class PlayThroughTest : public ScriptedPlayerTest {
protected:
    void key(int32_t action, uint32_t code) {
        INEVENTPtr event(new INEVENT);
        event->device = INEVENT::DEVICE_KEYBOARD;
        event->action = action;
        event->code = code;
        PLInputSystem::instance()->pushEvent(event);
    }
    void backspaces(int n) {
        for (int i = 0; i < n; ++i) {
            key(INEVENT::ACTION_DOWN, 113);
            key(INEVENT::ACTION_UP, 113);
            frame(1.0 / 60.0);
        }
    }
    KZEntity* onRootOrMenu(const std::string& type) {
        if (KZEntity* found = screenOfType(type)) {
            return found;
        }
        KZEntity* menu = screenOfType("mainMenu");
        for (int i = 0; menu && i < menu->getNumChildren(); ++i) {
            if (menu->getChildAt(i)->entityTypeName() == type) {
                return menu->getChildAt(i);
            }
        }
        return nullptr;
    }
    std::vector<std::string> players() {
        std::vector<std::string> names;
        PLProfileSystem::instance()->getUserNames(names);
        return names;
    }

    // The root's child that carries the named component, or null.
    KZEntity* screenWith(const std::string& component) {
        KZEntity* root = KZEntitySystem::instance()->getRoot();
        for (int i = 0; i < root->getNumChildren(); ++i) {
            if (root->getChildAt(i)->getCO(component)) {
                return root->getChildAt(i);
            }
        }
        return nullptr;
    }
    KZEntity* screenOfType(const std::string& type) {
        KZEntity* root = KZEntitySystem::instance()->getRoot();
        for (int i = 0; i < root->getNumChildren(); ++i) {
            if (root->getChildAt(i)->entityTypeName() == type) {
                return root->getChildAt(i);
            }
        }
        return nullptr;
    }

    // Draws the whole tree through SDL's software renderer at the layout's size and keeps it
    // as test-pictures/playthrough-<name>.png.
    void shoot(const std::string& name) {
        draw();
        EXPECT_TRUE(testimg::saveTestPicture("playthrough-" + name + ".png", kWidth / kScale,
                                             kHeight / kScale, pixels));
        EXPECT_GT(distinctColours(), 50) << name << " is nearly one flat colour";
    }

    // Draws the whole tree through SDL's software renderer at the layout's size.
    void draw() { drawTree(kScale); }

    // Skips the splash and the opening cinematic; the menu opens with the name pad.
    void toTheFirstMenu() {
        start();
        click(640, 300);
        click(640, 300);
        run(0.5);
        click(640, 600);
        click(640, 600);
        run(1.0);
    }

    static constexpr int kWidth = 1280, kHeight = 768, kScale = 1;

    // Light pixels of the picture inside a box of the layout: a caption drawn there.
    int lightPixels(int x0, int y0, int x1, int y1, int threshold = 650) const {
        int count = 0;
        for (int y = y0; y < y1; y += kScale) {
            for (int x = x0; x < x1; x += kScale) {
                const Rgb c = at(x, y);
                count += c.r + c.g + c.b > threshold;
            }
        }
        return count;
    }
    // Dark pixels of the picture inside a box of the layout: text on a light ground.
    int darkPixels(int x0, int y0, int x1, int y1) const {
        int count = 0;
        for (int y = y0; y < y1; y += kScale) {
            for (int x = x0; x < x1; x += kScale) {
                const Rgb c = at(x, y);
                count += c.r + c.g + c.b < 450;
            }
        }
        return count;
    }
    int distinctColours() const {
        std::vector<bool> seen(1 << 15);
        int count = 0;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4 * 7) {
            const int key = (pixels[i] >> 3) << 10 | (pixels[i + 1] >> 3) << 5 | pixels[i + 2] >> 3;
            count += !seen[key];
            seen[key] = true;
        }
        return count;
    }
};

// Splash (the first logo skipped by a click), the opening cinematic (clicked through scene by
// scene; it has no skip button), and the main menu with its buttons where the entity type puts
// them; the log holds no error line on the way.
TEST_F(PlayThroughTest, SplashCinematicAndMainMenu) {
    LogCapture log;
    start();
    ASSERT_NE(screenWith("COSplash"), nullptr);

    run(3.0);
    shoot("splash-1");
    expectNear(640, 130, Rgb{13, 33, 51}, 12, "night sky of the first logo");
    expectNear(60, 30, Rgb{12, 30, 48}, 6, "the logo fills the screen");
    expectNear(560, 250, Rgb{235, 125, 88}, 30, "the emblem");
    EXPECT_GT(lightPixels(420, 460, 860, 515), 400) << "the studio name";

    click(640, 300);
    run(3.0);
    ASSERT_NE(screenWith("COSplash"), nullptr);
    shoot("splash-2");
    expectNear(640, 130, Rgb{232, 114, 83}, 20, "the second logo's warm sky");

    run(3.5); // the second logo fades out; the opening cinematic starts
    EXPECT_EQ(screenWith("COSplash"), nullptr);
    ASSERT_NE(screenWith("COCinematic"), nullptr);
    run(3.0);
    shoot("cinematic-1");
    expectNear(20, 20, Rgb{72, 125, 159}, 25, "the morning sky");
    expectNear(20, 700, Rgb{100, 140, 120}, 35, "the lawn");
    EXPECT_GT(lightPixels(300, 60, 980, 120), 120) << "the scene's line of text";

    click(640, 600); // no wait intervals: on to scene 2
    run(2.0);
    ASSERT_NE(screenWith("COCinematic"), nullptr);
    shoot("cinematic-2");
    click(640, 600); // past the last scene: the main menu
    run(1.0);
    EXPECT_EQ(screenWith("COCinematic"), nullptr);
    ASSERT_NE(screenOfType("mainMenu"), nullptr);
    // No player yet: the name pad slides in with the focus on its text box.
    ASSERT_NE(onRootOrMenu("createUsernamePad"), nullptr);
    shoot("name-pad");
    expectNear(640, 250, Rgb{254, 248, 236}, 12, "the name card");
    // The box drops what it does not take without a word: a line under it says what it takes.
    const int ruleInk = darkPixels(440, 376, 840, 420);
    EXPECT_GT(darkPixels(440, 380, 840, 410), 150) << "the line under the name box";
    EXPECT_EQ(darkPixels(440, 368, 840, 376), 0) << "clear of the box";
    EXPECT_EQ(darkPixels(440, 240, 840, 292), 0) << "no name taken yet";
    expectNear(20, 20, Rgb{82, 111, 119}, 20, "the sky dimmed behind the card");
    type("Ann");
    click(640, 462); // OK, alone and centred without the cancel button
    run(1.0);
    EXPECT_EQ(onRootOrMenu("createUsernamePad"), nullptr);
    EXPECT_EQ(players(), std::vector<std::string>{"Ann"});
    EXPECT_EQ(PLProfileSystem::instance()->getCurrentUser(), "Ann");
    shoot("mainmenu");
    expectNear(20, 20, Rgb{168, 218, 220}, 12, "the menu's sky");
    const struct {
        const char* name;
        int y;
    } buttons[] = {{"play", 330}, {"options", 420}, {"help", 510}, {"quit", 600}};
    for (const auto& b : buttons) {
        expectNear(500, b.y + 14, Rgb{235, 125, 85}, 45, std::string("button ") + b.name);
        EXPECT_GT(lightPixels(560, b.y - 20, 720, b.y + 20), 35) << b.name << " caption";
    }
    EXPECT_GT(lightPixels(420, 120, 860, 210), 700) << "the title";

    // Options: mute, then the music slider (which unmutes), then OK saves.
    click(640, 420);
    run(0.5);
    ASSERT_NE(onRootOrMenu("optionPad"), nullptr);
    shoot("options");
    KZPropertySet* global = PLProfileSystem::instance()->getGlobalSet();
    click(612, 474);
    EXPECT_TRUE(global->getBoolOr("mute", false));
    const int music = global->getInt("musicVolumeTmp");
    drag(590 + music * 360 / 1000, 254, 770, 254);
    EXPECT_FALSE(global->getBoolOr("mute", true));
    EXPECT_LT(global->getInt("musicVolume"), music) << "the knob moved left";
    EXPECT_GT(global->getInt("musicVolume"), 0);
    click(870, 610);
    run(0.2);
    EXPECT_EQ(onRootOrMenu("optionPad"), nullptr);

    // Help: forward and back, then closed.
    click(640, 510);
    run(0.5);
    KZEntity* help = onRootOrMenu("helpPad");
    ASSERT_NE(help, nullptr);
    shoot("help-1");
    click(950, 618);
    run(0.2);
    shoot("help-2");
    expectNear(640, 250, Rgb{240, 240, 240}, 200, "page 2 drawn");
    click(330, 618);
    run(0.2);
    click(640, 622);
    run(0.2);
    EXPECT_EQ(onRootOrMenu("helpPad"), nullptr);

    // Credits from the options, closed, then the options closed.
    click(640, 420);
    run(0.5);
    click(410, 610);
    run(3.0);
    ASSERT_NE(onRootOrMenu("creditsPad"), nullptr);
    shoot("credits");
    click(640, 610);
    run(0.2);
    EXPECT_EQ(onRootOrMenu("creditsPad"), nullptr);
    click(870, 610);
    run(0.2);

    // The player list: rename Ann to Bob, then delete Bob; the name pad asks for a new player.
    click(160, 734);
    run(0.5);
    ASSERT_NE(onRootOrMenu("changePlayerPad"), nullptr);
    shoot("players");
    click(640, 594);
    run(1.0);
    backspaces(3);
    type("Bob");
    click(520, 462);
    run(1.0);
    EXPECT_EQ(players(), std::vector<std::string>{"Bob"});
    // A name already taken is said above the box, clear of the line under it.
    click(460, 594); // New
    run(1.0);
    ASSERT_NE(onRootOrMenu("createUsernamePad"), nullptr);
    type("Bob");
    run(0.2);
    shoot("name-taken");
    EXPECT_GT(darkPixels(440, 240, 840, 292), 150) << "the warning above the box";
    EXPECT_EQ(darkPixels(440, 376, 840, 420), ruleInk) << "the line under the box alone";
    click(760, 462); // Cancel
    run(1.0);
    ASSERT_EQ(onRootOrMenu("createUsernamePad"), nullptr);
    EXPECT_EQ(players(), std::vector<std::string>{"Bob"});
    click(820, 594);
    run(0.5);
    ASSERT_NE(onRootOrMenu("deleteUserConfirmPad"), nullptr);
    shoot("delete");
    click(520, 502);
    run(1.0);
    EXPECT_TRUE(players().empty());
    ASSERT_NE(onRootOrMenu("createUsernamePad"), nullptr);
    type("Cy");
    click(640, 462);
    run(1.0);
    EXPECT_EQ(players(), std::vector<std::string>{"Cy"});
    click(640, 664); // the list's OK
    run(0.5);
    EXPECT_EQ(onRootOrMenu("changePlayerPad"), nullptr);

    // The profile written decrypts and holds a new player's starting keys.
    KZPropertySet saved;
    ASSERT_TRUE(KZEncryptedData::instance()->loadPropertySet(
        PLProfileSystem::instance()->userFileName("Cy"), saved));
    const std::string text = saved.write();
    for (const char* key : {".user.reachedMall=1;", ".user.mall=1;", ".user.numPlay_1=1;",
                            ".user.hint=10;", ".user.Upgraded_Rio_Fruit=1;"}) {
        EXPECT_NE(text.find(key), std::string::npos) << key << " in\n" << text;
    }

    // Quit, confirmed: the next frame ends the game.
    click(640, 600);
    run(0.3);
    ASSERT_NE(onRootOrMenu("mainMenuExitConfirm"), nullptr);
    shoot("quit");
    click(520, 502);
    bool running = true;
    for (int i = 0; i < 5 && running; ++i) {
        frame(1.0 / 60.0, &running);
    }
    EXPECT_FALSE(running);
    EXPECT_EQ(log.count("[error]"), 0) << log.text();
    EXPECT_EQ(log.count("non-existant"), 0);
}

// A new player's Play: the mode choice, then the intro cinematic, which pauses in its wait
// interval until a click and offers its skip button.
TEST_F(PlayThroughTest, ANewPlayerChoosesAModeAndSeesTheIntro) {
    LogCapture log;
    start();
    clickPastTheOpening();
    ASSERT_NE(onRootOrMenu("createUsernamePad"), nullptr);
    type("Dee");
    click(640, 462);
    run(1.0);
    ASSERT_EQ(players(), std::vector<std::string>{"Dee"});

    click(640, 330); // Play
    run(0.3);
    ASSERT_NE(onRootOrMenu("chooseModePad"), nullptr);
    shoot("mode");
    click(460, 284); // Timed
    run(0.5);
    EXPECT_EQ(screenOfType("mainMenu"), nullptr);
    ASSERT_NE(screenWith("COCinematic"), nullptr);
    KZPropertySet* user = PLProfileSystem::instance()->getUserSet();
    EXPECT_EQ(user->getString("mode"), "timed");
    run(5.0); // past the wait interval's end: the scene holds
    shoot("intro-1");
    expectNear(20, 20, Rgb{33, 57, 91}, 25, "the dusk sky");
    EXPECT_GT(lightPixels(300, 60, 980, 120), 120) << "the intro's first line";
    // The skip button is shown (it stands at the cinematic node's bottom-left corner, which
    // the test window's size puts out of the picture).
    KZEntity* cinematic = screenWith("COCinematic");
    KZEntity* skip = nullptr;
    for (int i = 0; i < cinematic->getNumChildren(); ++i) {
        if (cinematic->getChildAt(i)->entityTypeName() == "cinematicSkipButton") {
            skip = cinematic->getChildAt(i);
        }
    }
    ASSERT_NE(skip, nullptr);
    ASSERT_NE(skip->getComponent<CO2DRenderable>(), nullptr);
    EXPECT_TRUE(skip->getComponent<CO2DRenderable>()->getVisible());
    EXPECT_EQ(log.count("[error]"), 0) << log.text();
}

// Every pad of the menu lies on a veil that darkens the whole screen once, the bottom strip with
// its "Change player" button included; the greeting waits for the first player.
TEST_F(PlayThroughTest, EveryMenuPadVeilsTheWholeScreenAndTheGreetingWaitsForAPlayer) {
    LogCapture log;
    toTheFirstMenu();
    KZEntity* menu = screenOfType("mainMenu");
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(onRootOrMenu("createUsernamePad"), nullptr);
    // Corners, the bottom strip's middle and the "Change player" button.
    const std::vector<std::pair<int, int>> points = {{4, 4},      {1274, 4},  {4, 762},
                                                     {1274, 762}, {640, 762}, {160, 734}};
    std::vector<std::vector<Rgb>> veiled;
    const auto sample = [&] {
        std::vector<Rgb> colours;
        for (const auto& [x, y] : points) {
            colours.push_back(at(x, y));
        }
        return colours;
    };
    shoot("veil-name-pad");
    veiled.push_back(sample());
    // The greeting's light letters stay lighter than the strip under the veil.
    const int greetingBefore = lightPixels(40, 640, 300, 672, 300);
    type("Ann");
    click(640, 462);
    run(1.0);
    ASSERT_EQ(players(), std::vector<std::string>{"Ann"});
    shoot("veil-bare-menu");
    const std::vector<Rgb> bare = sample();
    EXPECT_EQ(greetingBefore, 0) << "no greeting without a player";
    EXPECT_GT(lightPixels(40, 640, 300, 672), 60) << "the greeting";

    struct Pad {
        const char* type;
        bool onRoot;
    };
    const Pad pads[] = {{"changePlayerPad", false},
                        {"deleteUserConfirmPad", false},
                        {"mainMenuExitConfirm", false},
                        {"chooseModePad", false},
                        {"corruptUser", false},
                        {"soundError", false},
                        {"gameDataError", false},
                        {"optionPad", true},
                        {"helpPad", true}};
    for (const Pad& pad : pads) {
        KZEntity* parent = pad.onRoot ? KZEntitySystem::instance()->getRoot() : menu;
        KZEntity* entity = parent->appendNewChild(pad.type);
        run(0.1);
        shoot(std::string("veil-") + pad.type);
        veiled.push_back(sample());
        entity->removeFromParent();
        run(0.1);
    }
    // The veil's colour at its opacity over what the bare menu shows.
    const double opacity = 0.55;
    const Rgb veil{13, 26, 41};
    for (size_t p = 0; p < veiled.size(); ++p) {
        const std::string what = p == 0 ? "createUsernamePad" : pads[p - 1].type;
        for (size_t i = 0; i < points.size(); ++i) {
            const Rgb want{int(bare[i].r * (1 - opacity) + veil.r * opacity),
                           int(bare[i].g * (1 - opacity) + veil.g * opacity),
                           int(bare[i].b * (1 - opacity) + veil.b * opacity)};
            const std::string where = what + " at " + std::to_string(points[i].first) + "," +
                                      std::to_string(points[i].second);
            EXPECT_NEAR(veiled[p][i].r, want.r, 4) << where;
            EXPECT_NEAR(veiled[p][i].g, want.g, 4) << where;
            EXPECT_NEAR(veiled[p][i].b, want.b, 4) << where;
        }
    }
    EXPECT_EQ(log.count("[error]"), 0) << log.text();
}

// The credits scroll inside the frame and vanish above the OK button: over a whole pass, the
// frame beside and above the button never shows a line, while the upper part does.
TEST_F(PlayThroughTest, TheCreditsEndAboveTheirButton) {
    LogCapture log;
    toTheFirstMenu();
    type("Ann");
    click(640, 462);
    run(1.0);
    click(640, 420); // options
    run(0.5);
    click(410, 610); // credits
    run(0.5);
    ASSERT_NE(onRootOrMenu("creditsPad"), nullptr);
    int framesWithText = 0;
    std::vector<double> leaks; // times at which a line showed in the band
    // One pass: 2.5 s still, about 17 s up, 14 s back up from below.
    for (int i = 0; i < 70; ++i) {
        run(0.5);
        draw();
        // Between the last visible row and the frame's bottom edge, beside the button and in
        // the gap above it.
        const int below = darkPixels(280, 572, 530, 654) + darkPixels(750, 572, 990, 654) +
                          darkPixels(280, 570, 990, 578);
        if (below > 0) {
            leaks.push_back((i + 1) * 0.5);
        }
        const int above = darkPixels(280, 110, 990, 560);
        framesWithText += above > 0;
        if (i == 3) {
            shoot("credits-clipped");
        }
    }
    EXPECT_TRUE(leaks.empty()) << leaks.size() << " frames, the first after " << leaks.front()
                               << " s";
    EXPECT_GT(framesWithText, 40) << "the credits are drawn above the band";
    EXPECT_EQ(log.count("[error]"), 0) << log.text();
}

// A new player's intro cinematic leads into the fruit department's first day: the intro pad
// that introduces today's new customer, the opening banner, the console's running clock, and
// the pause pad on Escape.
TEST_F(PlayThroughTest, ANewPlayersFirstDayOpensBehindItsIntroPad) {
    LogCapture log;
    toTheFirstMenu();
    type("Eve");
    click(640, 462);
    run(1.0);
    click(640, 330); // Play
    run(0.3);
    click(460, 284); // Timed
    run(0.5);
    ASSERT_NE(screenWith("COCinematic"), nullptr);
    // Clicked through the intro's scenes.
    for (int i = 0; i < 12 && !screenOfType("Rio_Fruit"); ++i) {
        run(2.5);
        click(640, 600);
    }
    KZEntity* stageEntity = screenOfType("Rio_Fruit");
    ASSERT_NE(stageEntity, nullptr);
    EXPECT_EQ(screenWith("COCinematic"), nullptr);
    run(0.5);
    COPlayStagePrivate* d = stageEntity->getComponent<COPlayStage>()->priv();
    ASSERT_TRUE(d->dayBuilt);
    ASSERT_NE(d->introPad, nullptr);
    EXPECT_EQ(d->introPad->entityTypeName(), "beforePlayIntroNewCustomer");
    EXPECT_TRUE(globalPause);
    shoot("day-intro");
    expectNear(640, 250, Rgb{253, 248, 236}, 12, "the intro card");
    // The first step's veil of the day's tutorial already lies over the floor as well.
    expectNear(20, 20, Rgb{39, 59, 71}, 25, "the floor dimmed twice behind the card");
    EXPECT_GT(darkPixels(420, 130, 860, 170), 60) << "the department's name";
    EXPECT_GT(darkPixels(330, 360, 620, 520), 150) << "the targets";
    expectNear(850, 270, Rgb{246, 205, 166}, 20, "the new customer's face");
    EXPECT_GT(lightPixels(560, 590, 720, 630), 40) << "the start button's caption";

    click(640, 612); // Open shop: the first day's tutorial shows
    run(0.3);
    ASSERT_NE(d->tutorialSkip, nullptr);
    click(1060, 44); // Skip
    run(1.2);
    EXPECT_EQ(d->tutorial, nullptr);
    EXPECT_FALSE(d->introPad->getComponent<CO2DRenderable>()->getOwnVisible());
    shoot("day-banner");
    expectNear(640, 272, Rgb{225, 108, 79}, 25, "the opening banner, at rest in the middle");
    EXPECT_GT(lightPixels(480, 280, 800, 320), 80) << "the banner's caption";
    EXPECT_TRUE(globalPause) << "the shop opens when the banner has gone";

    run(2.5);
    EXPECT_FALSE(globalPause);
    ASSERT_NE(d->dayTimer.get(), nullptr);
    const float opened = d->dayTimer->elapsed;
    draw();
    const std::vector<uint8_t> early = pixels;
    run(30.0);
    EXPECT_NEAR(d->dayTimer->elapsed - opened, 30.0f, 0.5f);
    shoot("day-clock");
    expectNear(176, 700, Rgb{253, 246, 227}, 20, "the clock face");
    int moved = 0;
    for (int y = 680; y < 760; ++y) {
        for (int x = 136; x < 216; ++x) {
            const size_t i = (size_t(y) * kWidth + x) * 4;
            moved += std::abs(pixels[i] - early[i]) + std::abs(pixels[i + 1] - early[i + 1]) > 60;
        }
    }
    EXPECT_GT(moved, 20) << "the needle turned";
    EXPECT_GT(lightPixels(590, 700, 710, 750), 30) << "the takings";

    key(INEVENT::ACTION_DOWN, 128);
    key(INEVENT::ACTION_UP, 128);
    run(0.3);
    ASSERT_NE(d->subMenu, nullptr);
    EXPECT_EQ(d->subMenu->entityTypeName(), "subMenuFirstTime");
    EXPECT_TRUE(d->subMenu->getComponent<CO2DRenderable>()->getOwnVisible());
    EXPECT_TRUE(globalPause);
    const float paused = d->dayTimer->elapsed;
    shoot("day-pause");
    expectNear(640, 215, Rgb{253, 248, 236}, 12, "the pause card");
    expectNear(20, 20, Rgb{96, 116, 112}, 40, "the floor dimmed around the card");
    for (int y : {262, 344, 426}) {
        expectNear(560, y, Rgb{100, 180, 165}, 30, "a button of the pause pad");
        EXPECT_GT(lightPixels(570, y - 12, 710, y + 16), 60) << "its caption at " << y;
    }
    expectNear(560, 508, Rgb{189, 196, 204}, 30, "the main-menu button, set apart");
    run(2.0);
    EXPECT_FLOAT_EQ(d->dayTimer->elapsed, paused) << "the clock waits under the pause pad";
    click(640, 262); // Resume
    run(0.5);
    EXPECT_FALSE(d->subMenu->getComponent<CO2DRenderable>()->getOwnVisible());
    EXPECT_FALSE(globalPause);

    // The console's menu button opens the same pad; restarting asks first.
    click(500, 741);
    run(0.3);
    EXPECT_TRUE(d->subMenu->getComponent<CO2DRenderable>()->getOwnVisible());
    click(640, 344); // Restart day
    run(0.3);
    EXPECT_TRUE(d->optionPadShown);
    shoot("day-confirm-restart");
    expectNear(640, 300, Rgb{253, 248, 236}, 12, "the confirmation card");
    expectNear(640, 130, Rgb{119, 117, 118}, 15, "the pause card darkened under it");
    EXPECT_GT(darkPixels(380, 300, 900, 380), 100) << "the question";
    click(760, 512); // No
    run(0.3);
    EXPECT_FALSE(d->optionPadShown);
    EXPECT_TRUE(d->subMenu->getComponent<CO2DRenderable>()->getOwnVisible());
    click(640, 262);
    run(0.3);
    EXPECT_FALSE(globalPause);

    // Parts of the day still to come say so; nothing else is an error.
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

// The fruit department's second day, opened as the map opens it: the plain intro pad with the
// day's featured goods, the pause pad with the map, whose confirmation leads to the map and
// the map back to the day, and the way back to the main menu.
void hideDrawings(KZEntity* entity) {
    if (auto* renderable = entity->getComponent<CO2DRenderable>()) {
        renderable->setVisible(false);
    }
    for (int i = 0; i < entity->getNumChildren(); ++i) {
        hideDrawings(entity->getChildAt(i));
    }
}

// Hides every drawing below the entities of that key; false when there is none.
bool hideDescendantsKeyed(KZEntity* entity, const std::string& name) {
    bool found = false;
    for (int i = 0; i < entity->getNumChildren(); ++i) {
        KZEntity* child = entity->getChildAt(i);
        if (child->getKey() == name) {
            hideDrawings(child);
            found = true;
        } else {
            found = hideDescendantsKeyed(child, name) || found;
        }
    }
    return found;
}

TEST_F(PlayThroughTest, ASecondDayOffersTheMapAndTheWayBackToTheMenu) {
    LogCapture log;
    toTheFirstMenu();
    type("Flo");
    click(640, 462);
    run(1.0);
    ASSERT_EQ(players(), std::vector<std::string>{"Flo"});
    MRK3Save::setMode(true);
    MRK3Save::setNumPlay(2);
    // The map's tutorials of the second day are played elsewhere.
    MRK3Save::setMapTutorialDone(1);
    MRK3Save::setMapTutorialDone(8);
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    screenOfType("mainMenu")->removeFromParent();
    KZEntity* stageEntity = root->appendNewChild("Rio_Fruit");
    run(0.5);
    COPlayStagePrivate* d = stageEntity->getComponent<COPlayStage>()->priv();
    ASSERT_NE(d->introPad, nullptr);
    EXPECT_EQ(d->introPad->entityTypeName(), "beforePlayIntro");
    shoot("day2-intro");
    // Today's featured goods in place of the basket.
    EXPECT_FALSE(d->featuredGoodsName.empty());
    int coloured = 0;
    for (int y = 256; y < 316; ++y) {
        for (int x = 610; x < 670; ++x) {
            const Rgb c = at(x, y);
            coloured += std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 100;
        }
    }
    EXPECT_GT(coloured, 150) << "the featured goods' thumbnail";
    EXPECT_GT(darkPixels(380, 360, 720, 500), 150) << "the targets";
    EXPECT_GT(lightPixels(560, 590, 720, 630), 40) << "the start button's caption";

    click(640, 612);
    run(3.5);
    EXPECT_FALSE(globalPause);
    key(INEVENT::ACTION_DOWN, 128);
    key(INEVENT::ACTION_UP, 128);
    run(0.3);
    EXPECT_EQ(d->subMenu->entityTypeName(), "subMenu");
    shoot("day2-pause");
    // The buttons' glossy tops, above their captions.
    for (int y : {230, 312, 394, 476}) {
        expectNear(560, y, Rgb{100, 180, 165}, 30, "a button of the pause pad");
    }
    expectNear(560, 558, Rgb{189, 196, 204}, 30, "the main-menu button, set apart");

    click(640, 408); // World map
    run(0.3);
    shoot("day2-confirm-map");
    expectNear(640, 300, Rgb{253, 248, 236}, 12, "the confirmation card");
    KZEntityPtr firstDay = stageEntity->selfRef();
    click(520, 502); // Yes: the map takes the day's place
    run(0.5);
    EXPECT_EQ(firstDay->getParent(), nullptr);
    firstDay.reset();
    ASSERT_NE(screenOfType("Rio_Map"), nullptr);
    // The drifting clouds start where the game's generator puts them: out of the picture, so
    // that the lot under them reads the same every run.
    ASSERT_TRUE(hideDescendantsKeyed(screenOfType("Rio_Map"), "clouds"));
    run(0.1);
    shoot("day2-map");
    expectNear(560, 372, Rgb{0xad, 0xb5, 0xbd}, 14, "the map's unbuilt sports lot");

    // The fruit department on the map opens its day again.
    click(300, 300);
    run(0.5);
    EXPECT_EQ(screenOfType("Rio_Map"), nullptr);
    stageEntity = screenOfType("Rio_Fruit");
    ASSERT_NE(stageEntity, nullptr);
    d = stageEntity->getComponent<COPlayStage>()->priv();
    ASSERT_NE(d->introPad, nullptr);
    click(640, 612);
    run(3.5);
    key(INEVENT::ACTION_DOWN, 128);
    key(INEVENT::ACTION_UP, 128);
    run(0.3);
    EXPECT_EQ(d->subMenu->entityTypeName(), "subMenu");

    click(640, 572); // Main menu
    run(0.3);
    shoot("day2-confirm-menu");
    expectNear(640, 420, Rgb{246, 238, 218}, 15, "the confirmation card");
    EXPECT_GT(darkPixels(400, 320, 880, 395), 150) << "the question";
    click(520, 502); // Yes
    run(1.0);
    EXPECT_EQ(screenOfType("Rio_Fruit"), nullptr);
    ASSERT_NE(screenOfType("mainMenu"), nullptr);
    EXPECT_EQ(g_playStageEntity, nullptr);
    EXPECT_FALSE(globalPause);
    shoot("day2-back-in-menu");
    expectNear(20, 20, Rgb{168, 218, 220}, 12, "the menu's sky");

    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

// A shop day on a seeded generator: a customer comes, the player clicks the floor's goods and
// then the balloon for each request; the pads are checked off, the last serve makes the
// customer happy, the bill shows and its money reaches the takings.
TEST_F(PlayThroughTest, AShopDayServesItsCustomers) {
    LogCapture log;
    toTheFirstMenu();
    type("Gus");
    click(640, 462);
    run(1.0);
    MRK3Save::setMode(true);
    MRK3Save::setNumPlay(2);
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    screenOfType("mainMenu")->removeFromParent();
    KZEntity* stageEntity = root->appendNewChild("Rio_Fruit");
    gRandomGenerator.seed(2024);
    run(0.5);
    COPlayStagePrivate* d = stageEntity->getComponent<COPlayStage>()->priv();
    click(640, 612); // Open shop
    run(3.5);
    ASSERT_FALSE(globalPause);

    // The first customer whose every request is plain goods lying on the floor.
    KZEntity* balloonEntity = nullptr;
    for (int wait = 0; wait < 40 && !balloonEntity; ++wait) {
        run(0.5);
        balloonEntity = servableCustomer(d);
    }
    ASSERT_NE(balloonEntity, nullptr) << "no customer came with plain requests";
    COCustomerBalloonPrivate* b = balloonEntity->getComponent<COCustomerBalloon>()->priv();
    shoot("day-customer");

    const size_t count = b->requests.size();
    const int takings = d->takings;
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        KZEntity* goods = goodsOnFloor(d, b->requests[i]);
        ASSERT_NE(goods, nullptr);
        // A point the goods' picture covers: fruit is not square.
        int px = -1, py = -1;
        ASSERT_TRUE(pointOn(goods, px, py)) << "the goods' picture";
        click(px, py);
        run(0.1);
        ASSERT_EQ(d->carriedItems.size(), 1u) << "the goods' copy in the hand";
        if (i == 0) {
            shoot("day-carrying");
        }
        clickOn(balloonEntity);
        EXPECT_TRUE(b->requests[i].fulfilled);
        EXPECT_TRUE(d->carriedItems.empty());
        ASSERT_EQ(b->pendingServes.size(), 1u) << "the picture flies to its pad";
        if (i + 1 < count) {
            run(0.45);
            EXPECT_EQ(b->soldChecks.size(), i + 1) << "checked 0.4 s after the serve";
            EXPECT_EQ(b->state, 0);
        }
    }
    KZEntity* figure = b->customerEntity;
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->getComponent<COCustomer>()->priv()->currentGroup, CUSTOMER_COMPLETED_HAPPY);
    run(0.45);
    EXPECT_EQ(b->soldChecks.size(), count);
    EXPECT_EQ(b->state, 1) << "satisfied after the last serve's checks";
    shoot("day-served");
    // The checks' teal over the served customer's pads.
    CO2DNode* balloonNode = balloonEntity->getComponent<CO2DNode>();
    const KZ2DVec topLeft = balloonNode->localToScreen(KZ2DVec(0.0f, 0.0f));
    int teal = 0;
    for (int y = static_cast<int>(topLeft.y); y < static_cast<int>(topLeft.y) + 90; ++y) {
        for (int x = static_cast<int>(topLeft.x); x < static_cast<int>(topLeft.x) + 220; ++x) {
            const Rgb c = at(x, y);
            // Teal, also where the combo gauge's veil darkens it.
            teal += c.g > c.r + 40 && c.b > c.r + 40;
        }
    }
    EXPECT_GT(teal, 40 * static_cast<int>(count)) << "a check on every pad";
    run(0.35);
    ASSERT_NE(b->billingEntity, nullptr) << "the bill 0.3 s after";
    const int bill = b->bill;
    EXPECT_GT(bill, 0);
    for (int wait = 0; wait < 20 && d->takings == takings; ++wait) {
        run(0.1);
    }
    EXPECT_GE(d->takings - takings, bill) << "the bill and its bonuses in the takings";
    shoot("day-paid");
    EXPECT_GT(darkPixels(static_cast<int>(topLeft.x), static_cast<int>(topLeft.y),
                         static_cast<int>(topLeft.x) + 220, static_cast<int>(topLeft.y) + 90),
              40)
        << "the bill's amount over the balloon";

    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

// A screen whose type is damaged, or whose tables cannot be read, never opens as an empty
// screen: the player gets the notice of damaged data, with a line naming the file, on a screen
// that its OK button leaves (back to the menu, or out of the game when the menu is what fails).
enum class Way {
    kMenu,     // the menu opens
    kOptions,  // a player's Options
    kPlay,     // a returning player's Play
    kFirstDay, // a new player's Play, through the intro
    kCredits,  // a player's Options, then Credits
};
// What the notice's OK leaves: the menu, nothing (the game ends), or the screen it was raised
// over, built on what could be read; or no notice at all, the day opening without the table.
enum class After { kBackAtMenu, kGameEnds, kScreenStays, kDayOpens };

// A file damaged: replaced by text, removed (text null), edited (from -> to) or cut in half.
struct Damage {
    const char* file;
    const char* text;
    const char* from = nullptr;
    const char* to = nullptr;
    bool cut = false;
};

struct DamageCase {
    const char* name;
    std::vector<Damage> damages;
    const char* named; // the file the line names
    Way way;
    After after;
    int errorLines = 0; // when set, every error line the run logs
};

std::string damageCaseName(const testing::TestParamInfo<DamageCase>& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c) {
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name;
}

class GameDataDamageTest : public PlayThroughTest, public testing::WithParamInterface<DamageCase> {
protected:
    void damage(const Damage& d) {
        const std::string path = work + "/assets/" + d.file;
        if (d.cut) {
            const std::string text = testenv::readFile(path);
            ASSERT_TRUE(testenv::writeFile(path, text.substr(0, text.size() / 2)));
        } else if (d.from) {
            std::string text = testenv::readFile(path);
            const size_t found = text.find(d.from);
            ASSERT_NE(found, std::string::npos) << d.file;
            text.replace(found, std::string(d.from).size(), d.to);
            ASSERT_TRUE(testenv::writeFile(path, text));
        } else if (d.text) {
            ASSERT_TRUE(testenv::writeFile(path, d.text));
        } else {
            ASSERT_TRUE(fs::remove(path)) << d.file;
        }
    }
    KZEntity* notice() {
        auto* guard = KZEntitySystem::instance()->getRoot()->getComponent<COGameDataNotice>();
        return guard ? guard->notice() : nullptr;
    }
    // The notice drawn and kept; its OK button lies inside the columns every screen shows and
    // stands out from the veil.
    void expectLeavableNotice(const std::string& name) {
        ASSERT_NE(notice(), nullptr);
        KZEntity* ok = notice()->getByKey("pad.ok");
        ASSERT_NE(ok, nullptr);
        const KZ2DVec centre = centreOf(ok);
        EXPECT_GE(centre.x, 128 + 20);
        EXPECT_LE(centre.x, 1152 - 20);
        draw();
        EXPECT_TRUE(testimg::saveTestPicture("damage-" + name + ".png", kWidth, kHeight, pixels));
        const Rgb button = at(int(centre.x), int(centre.y) - 12);
        const Rgb veil = at(20, 20);
        EXPECT_GT(std::abs(button.r - veil.r) + std::abs(button.g - veil.g) +
                      std::abs(button.b - veil.b),
                  60)
            << "the OK button does not show";
    }
    void closeNotice() {
        clickOn(notice()->getByKey("pad.ok"));
        run(0.3);
    }
};

TEST_P(GameDataDamageTest, AScreenThatCannotBeMadeGivesALeavableNotice) {
    const DamageCase& c = GetParam();
    for (const Damage& d : c.damages) {
        damage(d);
    }
    LogCapture log;
    toTheFirstMenu();
    if (c.way != Way::kMenu) {
        // A damaged pad of the menu is told at the start already.
        if (notice()) {
            closeNotice();
        }
        type("Eve");
        click(640, 462);
        run(1.0);
        ASSERT_EQ(notice(), nullptr);
    }
    if (c.way == Way::kOptions || c.way == Way::kCredits) {
        click(640, 420);
        if (c.way == Way::kCredits) {
            run(0.5);
            ASSERT_NE(onRootOrMenu("optionPad"), nullptr);
            click(410, 610);
        }
    } else if (c.way == Way::kPlay) {
        MRK3Save::setMode(true);
        MRK3Save::setNumPlay(2);
        click(640, 330);
    } else if (c.way == Way::kFirstDay) {
        click(640, 330); // Play
        run(0.3);
        click(460, 284); // Timed
        run(0.5);
        for (int i = 0; i < 12 && screenWith("COCinematic"); ++i) {
            run(2.5);
            click(640, 600);
        }
    }
    run(0.3);
    if (c.after == After::kDayOpens) {
        EXPECT_EQ(notice(), nullptr);
        KZEntity* floor = screenWith("COPlayStage");
        ASSERT_NE(floor, nullptr);
        EXPECT_NE(floor->getComponent<COPlayStage>()->priv()->introPad, nullptr);
        // Not a word of damage about it (a floor with staff still says it lacks their speeds).
        std::istringstream lines(log.text());
        for (std::string line; std::getline(lines, line);) {
            EXPECT_FALSE(countOf(line, "[error]") && countOf(line, c.named)) << line;
        }
        return;
    }
    expectLeavableNotice(c.name);
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_GE(log.count(c.named), 1) << log.text();
    if (c.errorLines) {
        EXPECT_EQ(log.count("[error]"), c.errorLines) << log.text();
    }
    if (c.after == After::kGameEnds) {
        EXPECT_EQ(screenOfType("mainMenu"), nullptr);
        clickOn(notice()->getByKey("pad.ok"));
        bool running = true;
        frame(1.0 / 60.0, &running);
        EXPECT_FALSE(running) << "the game ends: it has nothing to show";
        return;
    }
    closeNotice();
    EXPECT_EQ(notice(), nullptr);
    if (c.after == After::kScreenStays) {
        EXPECT_EQ(screenOfType("mainMenu"), nullptr);
        run(1.0);
        EXPECT_EQ(notice(), nullptr) << "told once";
        return;
    }
    KZEntity* menu = screenOfType("mainMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu->getByKey("play")->getComponent<CO2DButton>(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Types, GameDataDamageTest,
    testing::Values(
        DamageCase{"first-day-list",
                   {{"entityTypes/play/Rio_Fruit.kze", "[]"}},
                   "Rio_Fruit.kze",
                   Way::kFirstDay,
                   After::kBackAtMenu},
        DamageCase{"menu-empty",
                   {{"entityTypes/mainMenu.kze", ""}},
                   "mainMenu.kze",
                   Way::kMenu,
                   After::kGameEnds},
        DamageCase{"menu-wrong-field",
                   {{"entityTypes/mainMenu.kze", "", "\"width\": 1280", "\"width\": \"wide\""}},
                   "mainMenu.kze",
                   Way::kMenu,
                   After::kGameEnds},
        DamageCase{"menu-button-cycle",
                   {{"entityTypes/buttonBase.kze", "", "{", "{\"includes\": \"menuButton\","}},
                   "menuButton",
                   Way::kMenu,
                   After::kGameEnds},
        DamageCase{"save-notice",
                   {{"entityTypes/saveError.kze", "\x89\x01 not json"}},
                   "saveError.kze",
                   Way::kMenu,
                   After::kBackAtMenu},
        DamageCase{"options",
                   {{"entityTypes/optionPad.kze", "\x89\x01 not json"}},
                   "optionPad.kze",
                   Way::kOptions,
                   After::kBackAtMenu},
        DamageCase{"data-notice-empty-and-no-world",
                   {{"entityTypes/gameDataError.kze", ""}, {"floor/world.xml", nullptr}},
                   "world.xml",
                   Way::kPlay,
                   After::kBackAtMenu},
        // The notice's OK drawn as a button but without the mouse that takes its clicks.
        DamageCase{"data-notice-ok-without-mouse",
                   {{"entityTypes/gameDataError.kze", "", "{ \"includes\": \"padButton\", ",
                     "{ \"CO2DAnim\": {}, "},
                    {"floor/world.xml", nullptr}},
                   "world.xml",
                   Way::kPlay,
                   After::kBackAtMenu},
        // The game's own notice stands in for a notice type that cannot serve: told once, as
        // is the missing table that raised it (its reader's line and the notice's).
        DamageCase{"data-notice-unusable-told",
                   {{"entityTypes/gameDataError.kze", "", "{ \"includes\": \"padButton\", ",
                     "{ \"CO2DAnim\": {}, "},
                    {"floor/world.xml", nullptr}},
                   "gameDataError.kze has no \"pad.ok\" button that takes clicks; the game's own "
                   "notice stands in",
                   Way::kPlay,
                   After::kBackAtMenu,
                   3},
        DamageCase{"data-notice-missing",
                   {{"entityTypes/gameDataError.kze", nullptr}, {"floor/world.xml", nullptr}},
                   "gameDataError.kze is missing",
                   Way::kPlay,
                   After::kBackAtMenu,
                   3},
        DamageCase{"credits-cut",
                   {{"entityTypes/creditsPad.kze", nullptr, nullptr, nullptr, true}},
                   "creditsPad.kze",
                   Way::kCredits,
                   After::kBackAtMenu},
        DamageCase{"credits-freeze-nan",
                   {{"entityTypes/creditsPad.kze", "", "\"freeze\": 2.5", "\"freeze\": \"nan\""}},
                   "creditsPad.kze",
                   Way::kCredits,
                   After::kBackAtMenu},
        DamageCase{
            "credits-container-renamed",
            {{"entityTypes/creditsPad.kze", "", "\"key\": \"container\"", "\"key\": \"contents\""}},
            "creditsPad.kze",
            Way::kCredits,
            After::kBackAtMenu,
            1}),
    damageCaseName);

// The customer weights with the first floor's row as given.
std::string availabilityWith(const std::vector<const char*>& fruitWeights) {
    const char* const customers[] = {"girl",      "grandma",  "housewife", "richMan",
                                     "detective", "negative", "repairGirl"};
    auto cell = [](const std::string& text) {
        return "<Cell><Data ss:Type=\"String\">" + text + "</Data></Cell>";
    };
    std::string head = cell("stage");
    std::string fruit = cell("Rio_Fruit");
    for (size_t i = 0; i < std::size(customers); ++i) {
        head += cell(customers[i]);
        fruit += cell(i < fruitWeights.size() ? fruitWeights[i] : "0");
    }
    return "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:"
           "spreadsheet\" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet "
           "ss:Name=\"t\"><Table><Row>" +
           head + "</Row><Row>" + fruit + "</Row></Table></Worksheet></Workbook>";
}
const std::string kNoWeights = availabilityWith({"0", "0", "0", "0", "0", "0", "0"});
const std::string kNegativeWeight = availabilityWith({"4", "-3", "3", "1"});

INSTANTIATE_TEST_SUITE_P(
    Tables, GameDataDamageTest,
    testing::Values(DamageCase{"hint-limit-not-xml",
                               {{"floor/hintLimit.xml", "<Workbook><Row>"}},
                               "hintLimit.xml",
                               Way::kMenu,
                               After::kBackAtMenu},
                    DamageCase{"hint-limit-negative",
                               {{"floor/hintLimit.xml", "", "<Data ss:Type=\"Number\">10</Data>",
                                 "<Data ss:Type=\"Number\">-10</Data>"}},
                               "hintLimit.xml",
                               Way::kMenu,
                               After::kBackAtMenu},
                    DamageCase{"customers-cut",
                               {{"customer/customerData.xml", nullptr, nullptr, nullptr, true}},
                               "customerData.xml",
                               Way::kFirstDay,
                               After::kBackAtMenu},
                    DamageCase{"departments-missing",
                               {{"floor/stageDB.xml", nullptr}},
                               "stageDB.xml",
                               Way::kPlay,
                               After::kBackAtMenu},
                    // One department under two rows, or a row that lost its name.
                    DamageCase{"departments-twice",
                               {{"floor/stageDB.xml", "", "\">Rio_Sport<", "\">Rio_Fruit<"}},
                               "stageDB.xml",
                               Way::kPlay,
                               After::kBackAtMenu},
                    DamageCase{"departments-nameless",
                               {{"floor/stageDB.xml", "", "\">Rio_Sport<", "\"><"}},
                               "stageDB.xml",
                               Way::kPlay,
                               After::kBackAtMenu},
                    // A name with a line break typed into its cell would break save keys.
                    DamageCase{"departments-name-of-two-lines",
                               {{"floor/stageDB.xml", "", "\">Rio_Sport<", "\">Rio_Sport&#10;<"}},
                               "stageDB.xml",
                               Way::kPlay,
                               After::kBackAtMenu},
                    // A floor no customer could ever come to.
                    DamageCase{"customer-weights-all-0",
                               {{"customer/customerAvailability.xml", kNoWeights.c_str()}},
                               "customerAvailability.xml",
                               Way::kFirstDay,
                               After::kBackAtMenu},
                    DamageCase{"customer-weight-negative",
                               {{"customer/customerAvailability.xml", kNegativeWeight.c_str()}},
                               "customerAvailability.xml",
                               Way::kFirstDay,
                               After::kBackAtMenu},
                    DamageCase{"worlds-cut",
                               {{"floor/world.xml", nullptr, nullptr, nullptr, true}},
                               "world.xml",
                               Way::kMenu,
                               After::kBackAtMenu},
                    DamageCase{"map-upgrade-costs-cut",
                               {{"Upgrade/Rio_upgradeCost.xml", nullptr, nullptr, nullptr, true}},
                               "Rio_upgradeCost.xml",
                               Way::kPlay,
                               After::kScreenStays},
                    // Tables only some floors need: without them a day opens; there but
                    // unreadable, they are damage.
                    DamageCase{"prices-3x3-missing",
                               {{"floor/3x3Price.xml", nullptr}},
                               "3x3Price.xml",
                               Way::kFirstDay,
                               After::kDayOpens},
                    DamageCase{"prices-3x3-cut",
                               {{"floor/3x3Price.xml", nullptr, nullptr, nullptr, true}},
                               "3x3Price.xml",
                               Way::kFirstDay,
                               After::kBackAtMenu},
                    DamageCase{"repair-prices-missing",
                               {{"floor/repairPrice.xml", nullptr}},
                               "repairPrice.xml",
                               Way::kFirstDay,
                               After::kDayOpens},
                    DamageCase{"repair-prices-cut",
                               {{"floor/repairPrice.xml", nullptr, nullptr, nullptr, true}},
                               "repairPrice.xml",
                               Way::kFirstDay,
                               After::kBackAtMenu},
                    DamageCase{"staff-speeds-missing",
                               {{"station/npcMultiplier.xml", nullptr}},
                               "npcMultiplier.xml",
                               Way::kFirstDay,
                               After::kDayOpens},
                    DamageCase{"staff-speeds-cut",
                               {{"station/npcMultiplier.xml", nullptr, nullptr, nullptr, true}},
                               "npcMultiplier.xml",
                               Way::kFirstDay,
                               After::kBackAtMenu},
                    DamageCase{"station-unlocks-missing",
                               {{"floor/stationUnlock.xml", nullptr}},
                               "stationUnlock.xml",
                               Way::kFirstDay,
                               After::kDayOpens},
                    DamageCase{"station-unlocks-cut",
                               {{"floor/stationUnlock.xml", nullptr, nullptr, nullptr, true}},
                               "stationUnlock.xml",
                               Way::kFirstDay,
                               After::kBackAtMenu}),
    damageCaseName);

} // namespace
