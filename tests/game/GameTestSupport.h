// Fixture of the tests that start the game in-process: a working folder of its own with an
// "assets" folder the test fills, the window on the test back end, a clock the test sets, and
// a count of the fixed steps the root entity runs.
#pragma once

#include "app/Game.h"
#include "app/KZRegistration.h"
#include "base/MRK3Save.h"
#include "core/KZLog.h"
#include "entity/KZEntitySystem.h"
#include "entity/KZEntityTypeMgr.h"
#include "files/KZFileSystem.h"
#include "files/PLFileSystem.h"
#include "files/PLProfileSystem.h"
#include "files/PLStringTable.h"
#include "frontend/COMainMenu.h"
#include "map/COMap.h"
#include "minigames/COMinigames.h"
#include "os/RenderDevice.h"
#include "os/test/TestWindowBackend.h"
#include "platform/KZMusic.h"
#include "platform/KZSoundMgr.h"
#include "platform/PLGraphics.h"
#include "platform/PLInputSystem.h"
#include "platform/PLWindow.h"
#include "play/PlayStageTables.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/KZAnimDataMgr.h"
#include "scene/KZCO2DRenderSystem.h"
#include "scene/KZParticleMgr.h"
#include "support/TestEnv.h"
#include "ui/COTimer.h"
#include "ui/PLFontMgr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

class GameStartUpTest : public ::testing::Test, public KZEventListener {
protected:
    void SetUp() override {
        // Entity types name their components; the program registers every class first.
        registerEngineClasses(&registerGameClasses);
        // The file system moves to the executable's folder when first made; the game's
        // relative "assets" folder is then found in the test's own folder.
        // Fresh services and per-user folder, so each test's assets are mounted and scanned
        // afresh and no test sees settings another saved.
        const char* home = std::getenv("XDG_DATA_HOME");
        dataHomeBefore = home ? std::optional<std::string>(home) : std::nullopt;
        setenv("XDG_DATA_HOME", testenv::makeTempDir("data").c_str(), 1);
        // The music of an earlier game holds sounds that the fresh sound manager would free.
        KZMusic::destroy();
        // Fonts scanned from an earlier test's assets would hide this test's own.
        PLFontMgr::destroy();
        KZFileSystem::destroy();
        PLFileSystem::destroy();
        KZAnimDataMgr::destroy();
        KZSoundMgr::destroy();
        KZEntityTypeMgr::destroy();
        PLProfileSystem::destroy();
        // Tables read from the assets once per process: each test reads its own.
        PLStringTable::destroy();
        GameDataTables::destroy();
        AdditionList::destroy();
        delete g_playStageStatic;
        g_playStageStatic = nullptr;
        KZFileSystem::instance();
        PLFileSystem::instance();
        // The log file is made afresh in the new "/saves/".
        restartLog();
        work = testenv::makeTempDir("game");
        std::filesystem::create_directories(work + "/assets/splash");
        ASSERT_EQ(chdir(work.c_str()), 0);
        KZGameApp::setApplication(&game);
        game.setClock([this] { return now; });
    }
    void TearDown() override {
        if (started) {
            game.shutDown();
        }
        KZGameApp::setApplication(nullptr);
        // The file services keep this test's data folder mounted at "/saves/"; later tests in
        // the process would read this game's saves, written with its key, beside their own.
        if (dataHomeBefore) {
            setenv("XDG_DATA_HOME", dataHomeBefore->c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
        // The music lets go of its streams first: releasing one can read its file again.
        KZMusic::destroy();
        PLProfileSystem::destroy();
        KZFileSystem::destroy();
        PLFileSystem::destroy();
    }

    void writeAsset(const std::string& relative, const std::string& contents) {
        ASSERT_TRUE(testenv::writeFile(work + "/assets/" + relative, contents));
    }

    void start() {
        PLWindow::destroy();
        if (!onSdlWindow) {
            PLWindow::useBackend(std::make_unique<os::TestWindowBackend>(window));
        }
        ASSERT_TRUE(game.startUp());
        started = true;
        KZEntitySystem::instance()->getRoot()->eventUpdate.connect(this, &GameStartUpTest::onStep);
    }

    // One frame after the clock moved on by seconds; returns the steps it ran.
    int frame(double seconds, bool* result = nullptr) {
        now += seconds;
        steps = 0;
        const bool running = game.update();
        if (result) {
            *result = running;
        }
        return steps;
    }

    // The game's sleeps kept in `sleeps` rather than slept, each moving the test's clock (and
    // `alsoMoved`, when given) on by what it would have slept.
    void recordSleeps(double* alsoMoved = nullptr) {
        game.setSleep([this, alsoMoved](double seconds) {
            sleeps.push_back(seconds);
            now += seconds;
            if (alsoMoved) {
                *alsoMoved += seconds;
            }
        });
    }

    void onStep(KZEntity*, float step) {
        EXPECT_FLOAT_EQ(step, 1.0f / 60.0f);
        ++steps;
    }

    std::string work;
    std::optional<std::string> dataHomeBefore;
    os::TestWindowState window;
    Game game;
    double now = 0.0;
    std::vector<double> sleeps;
    int steps = 0;
    bool started = false;
    // The window on SDL's own back end (its offscreen driver) rather than the test's.
    bool onSdlWindow = false;
};

// The game in-process on the tree the build generated, as it runs beside the executable, with
// no player from an earlier test of this process; drawn through SDL's software renderer.
class GeneratedAssetsTest : public GameStartUpTest {
protected:
    void SetUp() override {
        // Whatever starts SDL's video in this process starts it on the driver the software
        // canvas of the pictures needs.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        GameStartUpTest::SetUp();
        const std::string folder = PLFileSystem::instance()->getUserDataPath();
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext == ".kpf" || ext == ".kzs") {
                std::filesystem::remove(entry.path());
            }
        }
        COMainMenuRunChecks::profileCheckDone = false;
        COMainMenuRunChecks::soundCheckDone = false;
        COMainMenuRunChecks::padCheckDone = false;
        std::filesystem::remove_all(work + "/assets");
        std::filesystem::copy(std::filesystem::path(MERCANTO_BINARY_DIR) / "bin" / "assets",
                              work + "/assets", std::filesystem::copy_options::recursive);
    }

    void run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
            frame(1.0 / 60.0);
        }
    }

    // The program ended and started again on the same per-user folder, as a player starts it
    // after closing it: the game shuts down, what the process held goes with it (the music
    // first, as it holds sounds) and a new Game starts where the first stood.
    void startTheProgramAgain() {
        if (started) {
            game.shutDown();
        }
        started = false;
        KZMusic::destroy();
        PLProfileSystem::destroy();
        KZEntityTypeMgr::destroy();
        KZSoundMgr::destroy();
        KZAnimDataMgr::destroy();
        PLFontMgr::destroy();
        KZParticleMgr::destroy();
        PLStringTable::destroy();
        GameDataTables::destroy();
        PLInputSystem::destroy();
        PLFileSystem::destroy();
        KZFileSystem::destroy();
        COMainMenuRunChecks::profileCheckDone = false;
        COMainMenuRunChecks::soundCheckDone = false;
        COMainMenuRunChecks::padCheckDone = false;
        window = os::TestWindowState{};
        // The fixture's frames drive this member.
        game.~Game();
        new (&game) Game();
        KZGameApp::setApplication(&game);
        game.setClock([this] { return now; });
        // The file system moves to the executable's folder when made; the test's folder holds
        // the assets.
        KZFileSystem::instance();
        PLFileSystem::instance();
        ASSERT_EQ(chdir(work.c_str()), 0);
        start();
    }

    // Frames until the game's update says it has ended, up to seconds; false when it still
    // runs.
    bool untilTheGameEnds(double seconds = 1.0) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
            bool running = true;
            frame(1.0 / 60.0, &running);
            if (!running) {
                return true;
            }
        }
        return false;
    }
    // The window closed by the player: the game ends through its own exit path.
    void closeTheWindow() {
        window.messages.push_back(os::WindowMessage{os::Msg::Destroy, 0, 0});
        ASSERT_TRUE(untilTheGameEnds());
    }
    // The program killed: nothing of its exit path reaches the player's files, which stay as
    // they stand now.
    void killTheGame() {
        std::vector<std::pair<std::string, std::string>> files;
        const std::string folder = PLFileSystem::instance()->getUserDataPath();
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() == ".kpf") {
                files.emplace_back(entry.path().string(), testenv::readFile(entry.path().string()));
            }
        }
        ASSERT_FALSE(files.empty());
        closeTheWindow();
        for (const auto& [path, bytes] : files) {
            ASSERT_TRUE(testenv::writeFile(path, bytes));
        }
    }
    // The program started again on the same per-user folder after it ended, at the main menu
    // with the player it remembers greeted.
    void startAtTheMainMenuAgain() {
        startTheProgramAgain();
        clickPastTheOpening();
        ASSERT_NE(childOfType(root(), "mainMenu"), nullptr);
    }
    // The game ended by "close" (the window) or "kill", started again and its Play pressed on
    // the main menu.
    void playAgainAfter(const std::string& way) {
        if (way == "kill") {
            killTheGame();
        } else {
            closeTheWindow();
        }
        ASSERT_FALSE(HasFatalFailure());
        startAtTheMainMenuAgain();
        ASSERT_FALSE(HasFatalFailure());
        clickOn(childOfType(root(), "mainMenu"), "play");
        run(0.5);
    }

    // Input through the queue, as a player gives it; each event is routed by the next frame.
    void pushInput(int32_t device, int32_t action, int32_t x, int32_t y, uint32_t code) {
        INEVENTPtr event(new INEVENT);
        event->device = device;
        event->action = action;
        event->x = x;
        event->y = y;
        event->prevX = x;
        event->prevY = y;
        event->code = code;
        PLInputSystem::instance()->pushEvent(event);
    }
    // A key (128 Escape, 115 Enter) pressed and released, and a moment for what it opens or
    // closes.
    void pressKey(uint32_t code) {
        pushInput(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_DOWN, 0, 0, code);
        pushInput(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_UP, 0, 0, code);
        run(0.2);
    }
    void pressEscape() { pressKey(128); }
    // A press and release of the left (code 0) or right (code 1) button, a frame each.
    void click(int x, int y, uint32_t button = 0) {
        pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, x, y, 0);
        pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_DOWN, x, y, button);
        frame(1.0 / 60.0);
        pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_UP, x, y, button);
        frame(1.0 / 60.0);
    }
    // A press at one point, a move and the release at another, a frame each.
    void drag(int x0, int y0, int x1, int y1) {
        pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, x0, y0, 0);
        pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_DOWN, x0, y0, 0);
        frame(1.0 / 60.0);
        pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, (x0 + x1) / 2, (y0 + y1) / 2, 0);
        frame(1.0 / 60.0);
        pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, x1, y1, 0);
        frame(1.0 / 60.0);
        pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_UP, x1, y1, 0);
        frame(1.0 / 60.0);
    }
    void type(const std::string& text) {
        for (char c : text) {
            pushInput(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_CHAR, 0, 0,
                      static_cast<uint8_t>(c));
            frame(1.0 / 60.0);
        }
    }
    static KZEntity* root() { return KZEntitySystem::instance()->getRoot(); }
    // The last child of that type, or null.
    static KZEntity* childOfType(KZEntity* parent, const std::string& type) {
        for (int i = parent ? parent->getNumChildren() - 1 : -1; i >= 0; --i) {
            if (parent->getChildAt(i)->entityTypeName() == type) {
                return parent->getChildAt(i);
            }
        }
        return nullptr;
    }
    // The minigame screens under the root.
    static int minigamesOpen() {
        int count = 0;
        for (int i = 0; i < root()->getNumChildren(); ++i) {
            count += root()->getChildAt(i)->getComponent<COMinigames>() != nullptr;
        }
        return count;
    }
    static KZ2DVec centreOf(KZEntity* entity) {
        CO2DNode* node = entity->getComponent<CO2DNode>();
        return node->localToScreen(KZ2DVec(node->getWidth() / 2, node->getHeight() / 2));
    }
    // A click on the middle of an entity's node.
    void clickOn(KZEntity* entity, uint32_t button = 0) {
        ASSERT_NE(entity, nullptr);
        ASSERT_NE(entity->getComponent<CO2DNode>(), nullptr);
        const KZ2DVec centre = centreOf(entity);
        click(static_cast<int>(centre.x), static_cast<int>(centre.y), button);
    }
    void clickOn(KZEntity* from, const std::string& path) {
        ASSERT_NE(from, nullptr) << path;
        clickOn(from->getByKey(path));
    }
    // Frames until the game runs again, as after an intro pad's OK (its opening banner plays
    // paused); false when it is still paused ten seconds on.
    bool untilUnpaused() {
        for (int i = 0; i < 600 && globalPause; ++i) {
            frame(1.0 / 60.0);
        }
        return !globalPause;
    }
    // The two logos and the opening cinematic clicked past, as the game starts.
    void clickPastTheOpening() {
        click(640, 300); // first logo
        click(640, 300); // second logo: the opening cinematic
        run(0.5);
        click(640, 600);
        click(640, 600);
        run(1.0);
    }
    // A new player named at the main menu, as a first start asks for one; the menu then
    // leaves the root, as play leaves it.
    void newPlayer(const std::string& name) {
        start();
        clickPastTheOpening();
        KZEntity* menu = childOfType(root(), "mainMenu");
        ASSERT_NE(menu, nullptr);
        type(name);
        click(640, 462);
        run(1.0);
        ASSERT_EQ(PLProfileSystem::instance()->getCurrentUser(), name);
        root()->removeChild(menu);
        run(0.1);
        // The floors' tests start past the stations' introductions; theirs ask for them.
        for (const char* station : {"giftStation", "treat", "magicalBox", "3x3", "repair",
                                    "ribbon", "sale", "dyeStation"}) {
            MRK3Save::setStationIntroShown(station, true);
        }
    }

    struct Rgb {
        int r, g, b;
    };

    // The whole tree drawn into `pixels` (RGBA rows) on a canvas of the layout's size divided
    // by scale.
    void drawTree(int scale) {
        pixels.clear();
        shotScale = scale;
        std::unique_ptr<os::OffscreenCanvas> canvas =
            os::createOffscreenCanvas(kLayoutWidth / scale, kLayoutHeight / scale);
        ASSERT_TRUE(canvas);
        canvas->clear(0, 0, 0, 255);
        {
            // The frame's drawing scales the layout to the canvas it is given.
            PLGraphics graphics(*canvas);
            KZCO2DRenderSystem::instance()->drawTree(graphics);
        }
        ASSERT_TRUE(canvas->readPixels(pixels));
    }

    // The last picture's colour at a point given in layout coordinates.
    Rgb at(int x, int y) const {
        const int width = kLayoutWidth / shotScale;
        const uint8_t* p = &pixels[(size_t(y / shotScale) * width + x / shotScale) * 4];
        return Rgb{p[0], p[1], p[2]};
    }
    void expectNear(int x, int y, Rgb want, int tolerance, const std::string& what) {
        const Rgb got = at(x, y);
        EXPECT_NEAR(got.r, want.r, tolerance) << what << " at " << x << "," << y;
        EXPECT_NEAR(got.g, want.g, tolerance) << what << " at " << x << "," << y;
        EXPECT_NEAR(got.b, want.b, tolerance) << what << " at " << x << "," << y;
    }

    // Pixels of the last picture, within a box of the layout, lighter than the sum given (of
    // red, green and blue): light text on a dark ground.
    int lightPixels(int x0, int y0, int x1, int y1, int threshold = 650) const {
        int count = 0;
        for (int y = y0; y < y1; y += shotScale) {
            for (int x = x0; x < x1; x += shotScale) {
                const Rgb c = at(x, y);
                count += c.r + c.g + c.b > threshold;
            }
        }
        return count;
    }

    // Pictures below `from` that would draw the missing-picture placeholder (the red square):
    // shown (visible up the tree, not faded out) with a name that has no picture, or a sheet
    // that has none.
    static std::vector<std::string> placeholdersShown(KZEntity* from = root()) {
        std::vector<std::string> names;
        for (int i = 0; from && i < from->getNumChildren(); ++i) {
            KZEntity* child = from->getChildAt(i);
            auto* anim = child->getComponent<CO2DAnim>();
            KZAnimData* data = anim ? anim->getData() : nullptr;
            if (data && anim->getVisible() && anim->getOpacity() > 0.0f &&
                (!data->isValid() ||
                 (data->usesSheet() && data->getSheet() && !data->getSheet()->isValid()))) {
                names.push_back(anim->getResourceName());
            }
            for (std::string& name : placeholdersShown(child)) {
                names.push_back(std::move(name));
            }
        }
        return names;
    }

    static constexpr int kLayoutWidth = 1280, kLayoutHeight = 768;
    int shotScale = 1;
    std::vector<uint8_t> pixels;
};

// The keys the purchase of the second mall writes for its player.
inline void writeSecondMallOpening() {
    MRK3Save::setReachedMall(2);
    writeNewMallKeys(2);
}
