#include "support/ImageFiles.h"
#include "support/OggEncoder.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string perUserFolder(const std::string& dataHome) {
    return dataHome + "/Norvantis/Mercanto Promenadia";
}

// Starts the program in a child on SDL's headless drivers with its own per-user folder.
pid_t startProgram(const std::string& program, const std::string& dataHome) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Without EGL the offscreen driver draws into a plain software framebuffer; Mesa's EGL
        // keeps allocations that the leak checker would report against this program.
        setenv("SDL_VIDEO_EGL_DRIVER", "no-egl.so", 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Waits for the child to end; -1 when it has not ended within the time.
int waitForExit(pid_t pid, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// Whether the global settings have been saved in the per-user folder.
bool settingsSavedIn(const std::string& dataHome) {
    std::error_code ec;
    for (const auto& file : std::filesystem::directory_iterator(perUserFolder(dataHome), ec)) {
        if (file.path().filename().string().rfind("global_", 0) == 0) {
            return true;
        }
    }
    return false;
}

// The real executable starts up and shows its window (on SDL's headless driver) frame after
// frame; asked to quit as a desktop asks it, it shuts down cleanly, logging into the per-user
// folder that the test environment points at a temporary folder.
TEST(GameStart, RunsUntilAskedToQuitAndEndsCleanlyWithItsLog) {
    const std::string program = std::string(MERCANTO_BINARY_DIR) + "/bin/mercanto";
    const std::string dataHome = testenv::makeTempDir("data");
    const std::string logPath = perUserFolder(dataHome) + "/kzlib.log";
    const pid_t pid = startProgram(program, dataHome);
    ASSERT_GE(pid, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (testenv::readFile(logPath).find("run from: ") == std::string::npos &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Still running: the frame loop goes on until the window is closed.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0);
    kill(pid, SIGTERM);
    ASSERT_EQ(waitForExit(pid, std::chrono::seconds(60)), 0);
    const std::string log = testenv::readFile(logPath);
    EXPECT_NE(log.find("PLWindow::initSettings"), std::string::npos);
    EXPECT_NE(log.find("profile results:\n"), std::string::npos);
}

// The real executable, linked into a folder of its own beside a small asset tree: one logo
// picture, an opening cinematic of one scene with its skip button, the menu's entity type and a
// common sound.
class GameRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testenv::makeTempDir("run");
        program = folder + "/mercanto";
        const std::string built = std::string(MERCANTO_BINARY_DIR) + "/bin/mercanto";
        std::error_code ec;
        std::filesystem::create_hard_link(built, program, ec);
        if (ec) {
            std::filesystem::copy_file(built, program, ec);
        }
        ASSERT_FALSE(ec) << ec.message();
        write("entityTypes/splash.kze",
              R"({"CO2DNode": {"width": 64, "height": 64}, "CO2DAnim": {}, "COAnimate": {}})");
        // The menu with its four buttons, and what it opens and reads as it first shows: the
        // name pad of a first start, its pads and the game's tables.
        std::string buttons;
        for (const char* key : {"play", "option", "help", "exit"}) {
            buttons += std::string(buttons.empty() ? "" : ", ") + "{\"key\": \"" + key +
                       "\", \"CO2DNode\": {}, \"COMouse\": {}, \"CO2DButton\": {}}";
        }
        write("entityTypes/mainMenu.kze",
              "{\"CO2DNode\": {}, \"COMainMenu\": {}, \"children\": [" + buttons + "]}");
        write("entityTypes/createUsernamePad.kze",
              R"({"CO2DNode": {}, "children": [{"CO2DNode": {}, "COAnimate": {}, "children": [
                  {"key": "buttonOk", "CO2DNode": {}, "COMouse": {}, "CO2DButton": {}},
                  {"key": "buttonCancel", "CO2DNode": {}, "CO2DRenderable": {}, "COMouse": {},
                   "CO2DButton": {}},
                  {"key": "text", "CO2DNode": {}, "CO2DPLText": {}, "CO2DTextbox": {},
                   "COMouse": {}, "COKeyboard": {}}]}]})");
        for (const char* pad :
             {"saveError", "gameDataError", "corruptUser", "soundError", "optionPad", "helpPad",
              "chooseModePad", "changePlayerPad", "deleteUserConfirmPad", "mainMenuExitConfirm"}) {
            write(std::string("entityTypes/") + pad + ".kze", "{}");
        }
        write("entityTypes/textboxCursor.kze", R"({"CO2DNode": {}, "COAnimate": {}})");
        const std::string table = "<?xml version=\"1.0\"?><Workbook><Worksheet><Table><Row><Cell>"
                                  "<Data>key</Data></Cell></Row></Table></Worksheet></Workbook>";
        write("floor/hintLimit.xml", table);
        write("floor/world.xml", table);
        write("entityTypes/saleBalance.kzc", "isNeedThisPieceOnly=0;\n");
        write("music/bgm_5_1.ogg", testenv::encodeOgg(std::vector<int16_t>(4410), 1, 44100));
        write("entityTypes/cinematicSkipButton.kze",
              R"({"CO2DNode": {"width": 40, "height": 20}, "CO2DAnim": {}, "CO2DButton": {}})");
        write("splash/logoSplash01.png",
              testimg::encodeRgbaPng(64, 64, std::vector<uint8_t>(64 * 64 * 4, 200)));
        write("pics/star.png", testimg::encodeRgbaPng(8, 8, std::vector<uint8_t>(256, 255)));
        write("Cinematics/cinematicMainMenu/scene_1.kzfe",
              R"({"name": "sceneRoot", "children": [{"name": "star", "components":
                  [{"class": "kz.co.COImage", "resourceName": "star"}]}]})");
        write("Cinematics/cinematicMainMenu/anim_1.kzfa",
              R"({"channels": [{"name": "sceneRoot:/star:x", "keyFrames": [[0, 0], [1, 300]]}]})");
        write("common/audio/click.ogg", testenv::encodeOgg(std::vector<int16_t>(4410), 1, 44100));
    }

    void write(const std::string& relative, const std::string& contents) {
        ASSERT_TRUE(testenv::writeFile(folder + "/assets/" + relative, contents));
    }

    // The end of the opening cinematic saves the global settings.
    bool settingsSaved() const { return settingsSavedIn(dataHome); }

    std::string folder;
    std::string program;
    std::string dataHome = testenv::makeTempDir("data");
};

TEST_F(GameRunTest, TheSplashLeadsIntoTheOpeningCinematicAndTheMenu) {
    const pid_t pid = startProgram(program, dataHome);
    ASSERT_GE(pid, 0);
    // One picture of 6 s, then a cinematic of 1 s.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!settingsSaved() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(settingsSaved());
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0);
    kill(pid, SIGTERM);
    ASSERT_EQ(waitForExit(pid, std::chrono::seconds(60)), 0);
    const std::string log = testenv::readFile(perUserFolder(dataHome) + "/kzlib.log");
    EXPECT_NE(log.find("run from: " + program), std::string::npos) << log;
    EXPECT_NE(log.find("KZSoundMgr::KZSoundMgr"), std::string::npos);
    EXPECT_EQ(log.find("non-existant"), std::string::npos) << log;
    EXPECT_EQ(log.find("[error]"), std::string::npos) << log;
    EXPECT_NE(log.find("profile results:\n"), std::string::npos);
}

// A display nobody can open ends the real executable at once, whether SDL_VIDEODRIVER names the
// X11 driver or names none, unset or empty as a launcher passes an unset variable on (where SDL
// would fall back to a headless driver and the game would play its music to nobody): status 1,
// and one line naming the display, in the log and on standard error.
TEST(GameStart, ADisplayThatCannotBeOpenedEndsTheGameNamingIt) {
    const std::string program = std::string(MERCANTO_BINARY_DIR) + "/bin/mercanto";
    const std::string noX = "[error] Cannot open the X display \":99999\" (DISPLAY)\n";
    const std::string notSet = "[error] Cannot open an X display (DISPLAY is not set)\n";
    const std::string none = "[error] Mercanto Promenadia needs a display: neither DISPLAY nor "
                             "WAYLAND_DISPLAY is set.";
    const struct {
        const char* what;
        const char* videoDriver; // null: unset
        const char* display;     // null: unset
        const std::string& line;
    } cases[] = {
        {"the X11 driver named", "x11", ":99999", noX},
        {"no driver named", nullptr, ":99999", noX},
        {"an empty driver name", "", ":99999", noX},
        {"the X11 driver named, DISPLAY unset", "x11", nullptr, notSet},
        {"the X11 driver named, DISPLAY empty", "x11", "", notSet},
        {"an empty driver name, DISPLAY unset", "", nullptr, none},
        {"an empty driver name, DISPLAY empty", "", "", none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dataHome = testenv::makeTempDir("data");
        const std::string runtime = testenv::makeTempDir("runtime");
        const std::string errors = testenv::makeTempDir("stderr") + "/stderr.txt";
        const std::string suppressions = testenv::makeTempDir("lsan") + "/lsan.supp";
        ASSERT_TRUE(testenv::writeFile(suppressions, "leak:libdbus-1.so\n"));
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            if (c.display) {
                setenv("DISPLAY", c.display, 1);
            } else {
                unsetenv("DISPLAY");
            }
            unsetenv("WAYLAND_DISPLAY");
            if (c.videoDriver) {
                setenv("SDL_VIDEODRIVER", c.videoDriver, 1);
            } else {
                unsetenv("SDL_VIDEODRIVER");
            }
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            // The session bus library keeps what it allocated when the video gave up.
            setenv("LSAN_OPTIONS", ("suppressions=" + suppressions).c_str(), 1);
            const int out = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, STDERR_FILENO);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GE(pid, 0);
        EXPECT_EQ(waitForExit(pid, std::chrono::seconds(30)), 1);
        const std::string log = testenv::readFile(perUserFolder(dataHome) + "/kzlib.log");
        const std::string stderrText = testenv::readFile(errors);
        for (const std::string* text : {&log, &stderrText}) {
            EXPECT_NE(text->find(c.line), std::string::npos) << *text;
            EXPECT_EQ(text->find("[error]"), text->rfind("[error]")) << "one error line";
            EXPECT_EQ(text->find("supports "), std::string::npos) << "no desktop was measured";
        }
        EXPECT_EQ(stderrText.find("Crash!"), std::string::npos) << stderrText;
        EXPECT_EQ(log.find("KZSoundMgr::KZSoundMgr"), std::string::npos) << "no sound started";
    }
}

// One line of a /proc status file ("Cpus_allowed_list", "VmRSS"), without its name.
std::string procStatus(const std::string& file, const std::string& field) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(field + ":", 0) == 0) {
            const size_t value = line.find_first_not_of(" \t", field.size() + 1);
            return value == std::string::npos ? "" : line.substr(value);
        }
    }
    return "";
}

// SIGTERM at any moment (the start-up, the splash, the opening cinematic, the menu) ends the
// program within moments, with exit code 0 and its shutdown in the log. At the menu no thread
// of the program is held to fewer processors than the test itself may use.
TEST_F(GameRunTest, TerminationAtAnyMomentEndsCleanly) {
    enum class Phase { StartUp, Splash, Cinematic, Menu };
    const struct {
        Phase phase;
        const char* name;
    } cases[] = {{Phase::StartUp, "start-up"},
                 {Phase::Splash, "splash"},
                 {Phase::Cinematic, "cinematic"},
                 {Phase::Menu, "menu"}};
    // A cinematic of a minute, whose animation names a node the scene lacks: that line in the
    // log says the cinematic has begun.
    const std::string longCinematic =
        R"({"channels": [{"name": "sceneRoot:/star:x", "keyFrames": [[0, 0], [60, 300]]},
                         {"name": "sceneRoot:/ghost:x", "keyFrames": [[0, 0], [60, 1]]}]})";
    const std::string ownCpus = procStatus("/proc/self/status", "Cpus_allowed_list");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dataHome = testenv::makeTempDir("data");
        const std::string logPath = perUserFolder(dataHome) + "/kzlib.log";
        write(
            "Cinematics/cinematicMainMenu/anim_1.kzfa",
            c.phase == Phase::Cinematic
                ? longCinematic
                : R"({"channels": [{"name": "sceneRoot:/star:x", "keyFrames": [[0, 0], [1, 300]]}]})");
        const pid_t pid = startProgram(program, dataHome);
        ASSERT_GE(pid, 0);
        auto reached = [&] {
            const std::string log = testenv::readFile(logPath);
            switch (c.phase) {
            case Phase::StartUp:
                return std::filesystem::exists(logPath);
            case Phase::Splash:
                return log.find("run from: ") != std::string::npos;
            case Phase::Cinematic:
                return log.find("couldn't find entity ghost") != std::string::npos;
            case Phase::Menu:
                return settingsSaved();
            }
            return false;
        };
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (!reached() && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(
                std::chrono::milliseconds(c.phase == Phase::StartUp ? 1 : 20));
        }
        EXPECT_TRUE(reached());
        if (c.phase != Phase::StartUp) {
            // Well inside the phase: a few frames on.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "ended by itself";
        if (c.phase == Phase::Menu) {
            std::cout << "[ figures  ] resident at the menu (this build): "
                      << procStatus("/proc/" + std::to_string(pid) + "/status", "VmRSS") << "\n";
            std::error_code ec;
            for (const auto& task : std::filesystem::directory_iterator(
                     "/proc/" + std::to_string(pid) + "/task", ec)) {
                EXPECT_EQ(procStatus(task.path().string() + "/status", "Cpus_allowed_list"),
                          ownCpus)
                    << "thread " << task.path().filename().string();
            }
        }
        const auto signalled = std::chrono::steady_clock::now();
        kill(pid, SIGTERM);
        // The watchdog only catches a program that does not end; "within moments" is a few
        // seconds here, for loaded machines and sanitised builds.
        EXPECT_EQ(waitForExit(pid, std::chrono::seconds(30)), 0);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
        std::cout << "[ figures  ] " << c.name << ": ended " << seconds << " s after SIGTERM\n";
        EXPECT_LT(seconds, 10.0);
        const std::string log = testenv::readFile(logPath);
        EXPECT_NE(log.find("PLWindow::~PLWindow"), std::string::npos) << log;
        EXPECT_NE(log.find("profile results:\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("[error]"), std::string::npos) << log;
    }
}

// An X server of this test's own, on the first free display number; display -1 when none
// could be started (no Xvfb on this machine).
struct PrivateXServer {
    pid_t pid = -1;
    int display = -1;
};

bool holdsASocket(const std::string& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.is_socket(ec)) {
            return true;
        }
    }
    return false;
}

PrivateXServer startXServer() {
    int numberPipe[2];
    if (pipe(numberPipe) != 0) {
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(numberPipe[0]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        const std::string fd = std::to_string(numberPipe[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
               "1920x1080x24", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(numberPipe[1]);
    PrivateXServer server;
    server.pid = pid;
    // The server writes its display number once it listens; nothing when it cannot start.
    std::string number;
    pollfd wait{numberPipe[0], POLLIN, 0};
    char c = 0;
    while (poll(&wait, 1, 30000) == 1 && read(numberPipe[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(numberPipe[0]);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return {};
    }
    server.display = std::stoi(number);
    return server;
}

// Killed or ended under a running game, the X server takes the game with it within moments:
// the game saves what a quit saves, gives up its instance socket and leaves without touching the
// dead connection again (its window is never torn down, which would wait on it forever).
TEST(GameOnAnXServer, TheGameEndsWithItsSaveWhenTheXServerGoes) {
    const std::string program = std::string(MERCANTO_BINARY_DIR) + "/bin/mercanto";
    const struct {
        const char* what;
        int signal;
    } cases[] = {{"killed", SIGKILL}, {"ended", SIGTERM}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PrivateXServer server = startXServer();
        if (server.display < 0) {
            GTEST_SKIP() << "no Xvfb to start";
        }
        const std::string dataHome = testenv::makeTempDir("data");
        const std::string runtime = testenv::makeTempDir("runtime");
        const std::string logPath = perUserFolder(dataHome) + "/kzlib.log";
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            setenv("DISPLAY", (":" + std::to_string(server.display)).c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            unsetenv("WAYLAND_DISPLAY");
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GE(pid, 0);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (testenv::readFile(logPath).find("first frame presented") == std::string::npos &&
               std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << testenv::readFile(logPath);
        // At the splash nothing has been saved yet.
        ASSERT_FALSE(settingsSavedIn(dataHome));
        ASSERT_TRUE(holdsASocket(runtime)) << "the instance socket";

        const auto lost = std::chrono::steady_clock::now();
        kill(server.pid, c.signal);
        waitpid(server.pid, nullptr, 0);
        EXPECT_EQ(waitForExit(pid, std::chrono::seconds(30)), 0);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - lost).count();
        std::cout << "[ figures  ] X server " << c.what << ": the game ended " << seconds
                  << " s later\n";
        EXPECT_LT(seconds, 10.0);
        EXPECT_TRUE(settingsSavedIn(dataHome));
        EXPECT_FALSE(holdsASocket(runtime)) << "the instance socket is left";
        const std::string log = testenv::readFile(logPath);
        EXPECT_NE(log.find("the display is gone; the program ends"), std::string::npos) << log;
        EXPECT_EQ(log.find("PLWindow::~PLWindow"), std::string::npos) << log;
    }
}

} // namespace
