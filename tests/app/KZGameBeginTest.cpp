#include "app/KZGameBegin.h"
#include "app/KZGameApp.h"
#include "files/KZFileSystem.h"
#include "files/PLFileSystem.h"
#include "os/OsSingleInstance.h"
#include "os/sdl/SdlRendererProbe.h"

#include "BuildConfig.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// An application that notes each call on standard error, where the test reads it back.
class ScriptedApp : public KZGameApp {
public:
    explicit ScriptedApp(std::string title, bool startOk = true, int framesWanted = 0)
        : m_title(std::move(title)), m_startOk(startOk), m_framesWanted(framesWanted) {}

    std::string getTitle() override { return m_title; }
    bool startUp() override {
        note("startUp");
        return m_startOk;
    }
    bool update() override {
        note("update");
        return ++m_frames < m_framesWanted;
    }
    void shutDown() override { note("shutDown"); }

private:
    static void note(const char* call) { std::fprintf(stderr, "app %s\n", call); }

    std::string m_title;
    bool m_startOk;
    int m_framesWanted;
    int m_frames = 0;
};

struct ChildRun {
    int exitCode;
    std::string output; // standard error of the child
};

// The entry point touches process-wide state (singletons, the application pointer, the exit
// list), so every run happens in a child process of its own.
ChildRun runInChild(const std::function<int()>& body) {
    const std::string errPath = testenv::makeTempDir("child") + "/stderr.txt";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDERR_FILENO);
        const int code = body();
        std::fflush(nullptr);
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testenv::readFile(errPath)};
}

int runGame(KZGameApp* app) {
    // The child must start like a fresh process: earlier tests may have made the file system.
    KZFileSystem::destroy();
    PLFileSystem::destroy();
    KZGameApp::setApplication(app);
    char program[] = "mercanto";
    char* argv[] = {program, nullptr};
    return KZGameMain(1, argv);
}

const std::string kReportHead = "profile results:\ncall tree";

std::string perUserFolder(const std::string& title) {
    return std::string(std::getenv("XDG_DATA_HOME")) + "/Norvantis/" + title;
}

} // namespace

TEST(KZGameBeginTest, ApplicationDefaults) {
    struct TitledApp : KZGameApp {
        std::string getTitle() override { return "Some Title"; }
    };
    KZGameApp* before = KZGameApp::getApplication();
    {
        TitledApp app;
        EXPECT_EQ(KZGameApp::getApplication(), &app);
        EXPECT_EQ(app.getWindowClassName(), "Some Title");
        EXPECT_TRUE(app.startUp());
        EXPECT_FALSE(app.update());
        EXPECT_FLOAT_EQ(app.getFixedTimeStep(), 0.01f);
        const std::string key = app.getAppKey();
        EXPECT_EQ(key, MERCANTO_ENGINE_APP_KEY);
        EXPECT_EQ(key.size(), 5u);
        EXPECT_EQ(key.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos);
    }
    KZGameApp::setApplication(before);
}

TEST(KZGameBeginTest, FirstFrameEndingStillShutsDownAndReports) {
    const ChildRun run = runInChild([] {
        ScriptedApp app("Frame Test One Frame");
        return runGame(&app);
    });
    EXPECT_EQ(run.exitCode, 0);
    const size_t shutDown = run.output.find("app startUp\napp update\napp shutDown\n");
    ASSERT_NE(shutDown, std::string::npos) << run.output;
    EXPECT_NE(run.output.find(kReportHead, shutDown), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("app update", run.output.find("app shutDown")), std::string::npos);
    EXPECT_TRUE(testenv::fileExists(perUserFolder("Frame Test One Frame")))
        << "start-up made the file system";
}

TEST(KZGameBeginTest, LoopRunsUntilUpdateReturnsFalse) {
    const ChildRun run = runInChild([] {
        ScriptedApp app("Frame Test Three Frames", true, 3);
        return runGame(&app);
    });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("app startUp\napp update\napp update\napp update\napp shutDown\n"),
              std::string::npos)
        << run.output;
}

// The application's start-up starts threads (picture decoders, the asset watcher): the renderer
// probe's child must be forked before it, and a video driver that asks a child is used here.
TEST(KZGameBeginTest, TheRendererProbeIsStartedBeforeTheApplicationStarts) {
    const ChildRun run = runInChild([] {
        setenv("SDL_VIDEODRIVER", "nosuchdriver,offscreen", 1);
        struct ProbeApp : ScriptedApp {
            ProbeApp() : ScriptedApp("Frame Test Probe") {}
            bool startUp() override {
                std::fprintf(stderr, "probe %s\n",
                             os::rendererProbe().started() ? "started" : "not started");
                return ScriptedApp::startUp();
            }
        } app;
        return runGame(&app);
    });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("probe started\napp startUp\n"), std::string::npos) << run.output;
}

// A shut-down that hangs (a window waiting on a display that has gone) can still be ended: once
// no frame is left to take a request to end, SIGTERM ends the process, whether the loop ended or
// a library called exit in the middle of a frame.
TEST(KZGameBeginTest, SigtermEndsAShutDownThatHangs) {
    const struct {
        const char* what;
        bool exitInFrame;
    } cases[] = {{"after the loop", false}, {"exit called in a frame", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string errPath = testenv::makeTempDir("child") + "/stderr.txt";
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            const int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, STDERR_FILENO);
            struct HangingApp : ScriptedApp {
                explicit HangingApp(bool exitInFrame)
                    : ScriptedApp("Frame Test Hanging"), m_exitInFrame(exitInFrame) {}
                bool update() override {
                    if (m_exitInFrame) {
                        std::exit(0);
                    }
                    return false;
                }
                void shutDown() override {
                    std::fprintf(stderr, "app shutDown\n");
                    for (;;) {
                        pause();
                    }
                }
                bool m_exitInFrame;
            };
            static HangingApp app(c.exitInFrame);
            _exit(runGame(&app));
        }
        ASSERT_GT(pid, 0);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (testenv::readFile(errPath).find("app shutDown") == std::string::npos &&
               std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_NE(testenv::readFile(errPath).find("app shutDown"), std::string::npos);
        kill(pid, SIGTERM);
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
            << "status " << status << "\n"
            << testenv::readFile(errPath);
    }
}

TEST(KZGameBeginTest, FailedStartUpExitsWithOneWithoutShutDown) {
    const ChildRun run = runInChild([] {
        ScriptedApp app("Frame Test Failing", false);
        return runGame(&app);
    });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("app startUp"), std::string::npos);
    EXPECT_EQ(run.output.find("app update"), std::string::npos);
    EXPECT_EQ(run.output.find("app shutDown"), std::string::npos);
    EXPECT_EQ(run.output.find("profile results"), std::string::npos);
}

TEST(KZGameBeginTest, MissingApplicationIsReportedAndExitsWithOne) {
    const ChildRun run = runInChild([] { return runGame(nullptr); });
    EXPECT_EQ(run.exitCode, 1);
    // No display in tests: the box text goes to standard error.
    EXPECT_NE(run.output.find("Error: KZLib: No KZGameApp class defined!"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("profile results"), std::string::npos);
}

// Without a display server SDL would fall back to a driver nobody sees, and the game would run
// unseen until killed; a driver named in SDL_VIDEODRIVER is taken as asked, an empty one is
// none.
TEST(KZGameBeginTest, WithoutADisplayTheGameSaysSoAndExitsWithOne) {
    struct Case {
        const char* driver;  // SDL_VIDEODRIVER, or nullptr for unset
        const char* x11;     // DISPLAY
        const char* wayland; // WAYLAND_DISPLAY
        bool starts;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, false},    {"", "", "", false},
        {"", nullptr, nullptr, false},         {nullptr, ":5", nullptr, true},
        {nullptr, nullptr, "wayland-0", true}, {"offscreen", nullptr, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.driver ? c.driver : "-") + " " + (c.x11 ? c.x11 : "-") + " " +
                     (c.wayland ? c.wayland : "-"));
        const std::string title = "Frame Test Display " + std::to_string(&c - cases);
        const ChildRun run = runInChild([&] {
            const std::pair<const char*, const char*> env[] = {
                {"SDL_VIDEODRIVER", c.driver}, {"DISPLAY", c.x11}, {"WAYLAND_DISPLAY", c.wayland}};
            for (const auto& [name, value] : env) {
                if (value) {
                    setenv(name, value, 1);
                } else {
                    unsetenv(name);
                }
            }
            ScriptedApp app(title);
            return runGame(&app);
        });
        const bool said = run.output.find(title + " needs a display") != std::string::npos;
        if (c.starts) {
            EXPECT_EQ(run.exitCode, 0);
            EXPECT_FALSE(said) << run.output;
            EXPECT_NE(run.output.find("app startUp"), std::string::npos) << run.output;
        } else {
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_TRUE(said) << run.output;
            EXPECT_NE(run.output.find("SDL_VIDEODRIVER"), std::string::npos);
            EXPECT_EQ(run.output.find("app startUp"), std::string::npos);
            // Also in the log, which is all a launcher's user may find.
            const std::string log = testenv::readFile(perUserFolder(title) + "/kzlib.log");
            EXPECT_NE(log.find("[error] " + title + " needs a display"), std::string::npos) << log;
            EXPECT_EQ(log.find("[error]"), log.rfind("[error]")) << log;
        }
    }
}

TEST(KZGameBeginTest, SecondStartActivatesTheFirstAndLeavesNoTrace) {
    const std::string windowClass = "Frame Test Single Instance";
    os::SingleInstance first;
    ASSERT_EQ(first.claim(windowClass, ""), os::SingleInstance::Claim::First);
    int activations = 0;
    first.setActivateHandler([&] { ++activations; });

    const ChildRun run = runInChild([&] {
        ScriptedApp app(windowClass);
        return runGame(&app);
    });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "") << "the second start runs nothing and logs nothing";
    EXPECT_FALSE(testenv::fileExists(perUserFolder(windowClass)));

    // The child sent its request before it exited, so it is waiting already.
    EXPECT_EQ(first.pollActivate(), 1);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(first.pollActivate(), 0);
}

TEST(KZGameBeginTest, ExitListRunsTheShutdownStepOnce) {
    auto count = [](const std::string& text, const std::string& word) {
        size_t n = 0;
        for (size_t pos = text.find(word); pos != std::string::npos;
             pos = text.find(word, pos + 1)) {
            ++n;
        }
        return n;
    };
    // Ending the process while the guard still exists runs the step from the exit list.
    const ChildRun midRun = runInChild([] {
        static ScriptedApp app("Frame Test Exit Mid Run");
        KZGameApp::setApplication(&app);
        if (KZLib() == 0) {
            std::exit(0);
        }
        return 3;
    });
    EXPECT_EQ(midRun.exitCode, 0);
    EXPECT_EQ(count(midRun.output, "app shutDown"), 1u) << midRun.output;
    EXPECT_EQ(count(midRun.output, "profile results:"), 1u) << midRun.output;

    // After a normal end the exit list finds nothing left to do.
    const ChildRun normal = runInChild([] {
        static ScriptedApp app("Frame Test Exit After Run");
        std::exit(runGame(&app));
        return 3;
    });
    EXPECT_EQ(normal.exitCode, 0);
    EXPECT_EQ(count(normal.output, "app shutDown"), 1u) << normal.output;
    EXPECT_EQ(count(normal.output, "profile results:"), 1u) << normal.output;
}
