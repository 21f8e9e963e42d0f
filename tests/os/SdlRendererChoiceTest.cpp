// Which SDL renderer the window's device draws with, and whether its present paces frames.
#include "os/WindowBackend.h"
#include "os/sdl/SdlRendererProbe.h"

#include <gtest/gtest.h>

#include "support/TestEnv.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The waits for a child this program made that could block.
std::atomic<int> g_blockingWaits{0};

} // namespace

// Every wait of this program for a child comes through here, so that a test can tell whether the
// probe ever blocked on its child: a busy machine may not run the child for seconds.
extern "C" pid_t waitpid(pid_t pid, int* status, int options) {
    if ((options & WNOHANG) == 0) {
        ++g_blockingWaits;
    }
    return pid_t(syscall(SYS_wait4, pid, status, options, nullptr));
}

namespace {

// Whether the condition comes true within 30 s: a bound against waiting for ever, not a timing.
bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 3000; ++i) {
        if (condition()) {
            return true;
        }
        usleep(10000);
    }
    return condition();
}

// Whether every child of this process ends and is reaped: the probe leaves a child it ended to
// be reaped later, so this reaps what is left, without blocking.
bool noChildLeft() {
    return eventually([] {
        const pid_t reaped = waitpid(-1, nullptr, WNOHANG);
        return reaped < 0 && errno == ECHILD;
    });
}

// The processes whose parent is this one, reaped or not.
std::vector<pid_t> childProcesses() {
    std::vector<pid_t> children;
    const std::string self = std::to_string(getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        // pid (name) state ppid ...: the name may hold blanks, so read after its ")".
        std::istringstream rest(stat.substr(stat.rfind(')') + 1));
        std::string state;
        std::string parent;
        if (rest >> state >> parent && parent == self) {
            children.push_back(pid_t(std::stoi(name)));
        }
    }
    return children;
}

TEST(SdlRendererChoice, SoftwareOnHeadlessDriversAndOnSoftwareGl) {
    const struct {
        const char* driver;
        const char* glRenderer;
        bool software;
    } rows[] = {
        {"offscreen", nullptr, true},
        {"dummy", nullptr, true},
        {"x11", "llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"wayland", "softpipe", true},
        {"x11", "Software Rasterizer", true},
        {"x11", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"x11", "NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
        {"x11", nullptr, false}, // not a GL renderer
    };
    for (const auto& row : rows) {
        EXPECT_EQ(os::wantsSoftwareRenderer(row.driver, row.glRenderer), row.software)
            << row.driver << " / " << (row.glRenderer ? row.glRenderer : "no GL");
    }
}

// On the offscreen driver the device draws in software, whose present waits for nothing: the
// frame loop must pace itself there.
TEST(SdlRendererChoice, TheOffscreenDriversPresentDoesNotWaitForADisplay) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::unique_ptr<os::WindowBackend> backend = os::createSdlWindowBackend();
    ASSERT_TRUE(backend->initGraphics(""));
    backend->createWindow("renderer", 0, 0, 320, 200, false, {}, 0);
    ASSERT_TRUE(backend->hasWindow());
    os::GfxStatus status = os::GfxStatus::Failed;
    std::unique_ptr<os::GfxDevice> device = backend->createDevice({true, 320, 200}, status);
    ASSERT_TRUE(device);
    EXPECT_EQ(status, os::GfxStatus::Ok);
    EXPECT_FALSE(device->presentWaitsForDisplay());
    EXPECT_EQ(device->present(), os::GfxStatus::Ok);
}

// SDL_VIDEODRIVER for the length of a test.
class VideoDriver {
public:
    explicit VideoDriver(const char* name) {
        if (const char* old = std::getenv("SDL_VIDEODRIVER")) {
            m_old = old;
            m_had = true;
        }
        setenv("SDL_VIDEODRIVER", name, 1);
    }
    ~VideoDriver() {
        if (m_had) {
            setenv("SDL_VIDEODRIVER", m_old.c_str(), 1);
        } else {
            unsetenv("SDL_VIDEODRIVER");
        }
    }

private:
    std::string m_old;
    bool m_had = false;
};

// The renderer is chosen by a child process, which answers through a pipe and is gone
// afterwards; what it cannot tell comes back as unknown.
TEST(SdlRendererChoice, TheProbesChildAnswersOrSaysItCannotTell) {
    const struct {
        const char* driver;
        os::RendererVerdict verdict;
    } rows[] = {
        {"offscreen", os::RendererVerdict::Software},              // known without asking
        {"nosuchdriver,offscreen", os::RendererVerdict::Software}, // the child finds offscreen
        {"nosuchdriver", os::RendererVerdict::Unknown},            // the child has no video
    };
    for (const auto& row : rows) {
        VideoDriver driver(row.driver);
        os::RendererProbe probe;
        probe.start();
        EXPECT_TRUE(probe.started()) << row.driver;
        EXPECT_EQ(probe.verdict(30000), row.verdict) << row.driver;
        EXPECT_EQ(probe.verdict(0), row.verdict) << row.driver << " asked again";
    }
    // No child is left behind, finished or not.
    EXPECT_TRUE(noChildLeft());
}

class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
            m_had = true;
        }
        setenv(name, value, 1);
    }
    ~ScopedEnvironment() {
        if (m_had) {
            setenv(m_name.c_str(), m_old.c_str(), 1);
        } else {
            unsetenv(m_name.c_str());
        }
    }

private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};

// A display that accepts the connection and never answers: an X client opening it hangs.
class SilentDisplay {
public:
    SilentDisplay() {
        for (int number = 90; number < 140 && m_listener < 0; ++number) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(uint16_t(6000 + number));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                listen(fd, 4) == 0) {
                m_listener = fd;
                m_name = "127.0.0.1:" + std::to_string(number);
            } else {
                close(fd);
            }
        }
    }
    ~SilentDisplay() {
        if (m_client >= 0) {
            close(m_client);
        }
        if (m_listener >= 0) {
            close(m_listener);
        }
    }
    const std::string& name() const { return m_name; }
    // Whether a client connected within the time; the connection is then held unanswered.
    bool clientConnected(int milliseconds) {
        pollfd readable{m_listener, POLLIN, 0};
        if (m_listener < 0 || poll(&readable, 1, milliseconds) != 1) {
            return false;
        }
        if (m_client >= 0) {
            close(m_client);
        }
        m_client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        return m_client >= 0;
    }

private:
    int m_listener = -1;
    int m_client = -1;
    std::string m_name;
};

// The window's renderer never waits for the probe and never loads GL here on the probe's
// failure: only a probe that found GL on real hardware gives the accelerated renderer.
TEST(SdlRendererChoice, TheWindowDrawsInSoftwareUntilTheProbeFindsHardwareGl) {
    {
        VideoDriver driver("offscreen");
        os::RendererProbe probe; // never started: the driver alone decides
        EXPECT_EQ(os::chooseRenderer("offscreen", probe), os::RendererChoice::Software);
        EXPECT_EQ(os::chooseRenderer("dummy", probe), os::RendererChoice::Software);
    }
    {
        VideoDriver driver("nosuchdriver"); // the child has no video and says so
        os::RendererProbe probe;
        probe.start();
        ASSERT_EQ(probe.verdict(30000), os::RendererVerdict::Unknown);
        EXPECT_EQ(os::chooseRenderer("x11", probe), os::RendererChoice::Software);
    }
    SilentDisplay display;
    ASSERT_FALSE(display.name().empty());
    {
        ScopedEnvironment displayName("DISPLAY", display.name().c_str());
        VideoDriver driver("x11");
        os::RendererProbe probe;
        probe.start();
        if (!display.clientConnected(30000)) {
            GTEST_SKIP() << "SDL here has no X11 driver to hang in";
        }
        EXPECT_FALSE(probe.answered());
        EXPECT_EQ(os::chooseRenderer("x11", probe), os::RendererChoice::SoftwareForNow);
        EXPECT_GE(probe.millisecondsWaiting(), 0);
        // Given up on, the hung child is ended and the window stays in software.
        EXPECT_EQ(probe.verdict(0), os::RendererVerdict::Unknown);
        EXPECT_TRUE(probe.answered());
        EXPECT_EQ(os::chooseRenderer("x11", probe), os::RendererChoice::Software);
    }
    EXPECT_TRUE(noChildLeft());
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return in ? text.str() : std::string();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

bool childLeft() {
    return !noChildLeft();
}

// A verdict the child gave is kept; a later start on the same display and driver reads it and
// forks no child. A kept file that is damaged, or kept for another display, is asked again and
// written anew; an answer the child could not give is never kept.
TEST(SdlRendererChoice, AVerdictIsKeptForLaterStartsOnTheSameDisplay) {
    const std::string folder = testenv::makeTempDir("verdict");
    const std::string kept = folder + "/renderer.txt";
    ScopedEnvironment displayName("DISPLAY", ":7");
    VideoDriver driver("nosuchdriver,offscreen"); // the child finds offscreen: software
    {
        os::RendererProbe probe;
        probe.keepVerdictIn(kept);
        probe.start();
        EXPECT_FALSE(probe.answeredFromKeptVerdict());
        EXPECT_EQ(probe.verdict(30000), os::RendererVerdict::Software);
    }
    const std::string good = fileText(kept);
    ASSERT_FALSE(good.empty());
    {
        os::RendererProbe probe;
        probe.keepVerdictIn(kept);
        probe.start();
        EXPECT_TRUE(probe.answeredFromKeptVerdict());
        EXPECT_TRUE(probe.answered());
        EXPECT_FALSE(childLeft()) << "no child for a kept verdict";
        EXPECT_EQ(probe.verdict(0), os::RendererVerdict::Software);
    }

    const std::string accelerated = good.substr(0, good.size() - 2) + "A\n";
    const struct {
        const char* what;
        std::string text;
        bool fromKept;
    } rows[] = {
        {"kept accelerated", accelerated, true},
        {"empty", "", false},
        {"not ours", "hello\n", false},
        {"header only", good.substr(0, good.find('\n') + 1), false},
        {"no verdict", good.substr(0, good.size() - 2), false},
        {"cut off", good.substr(0, good.size() - 1), false},
        {"an unknown verdict", good.substr(0, good.size() - 2) + "?\n", false},
        {"another verdict letter", good.substr(0, good.size() - 2) + "X\n", false},
        {"trailing bytes", good + "S\n", false},
        {"a long file", good + std::string(4000, 'S'), false},
        {"another key", "renderer verdict 1\ndriver=x11 display=:7 wayland=\nS\n", false},
    };
    for (const auto& row : rows) {
        writeFile(kept, row.text);
        os::RendererProbe probe;
        probe.keepVerdictIn(kept);
        probe.start();
        EXPECT_EQ(probe.answeredFromKeptVerdict(), row.fromKept) << row.what;
        const os::RendererVerdict verdict = probe.verdict(30000);
        if (row.fromKept) {
            EXPECT_EQ(verdict, os::RendererVerdict::Accelerated) << row.what;
            EXPECT_EQ(fileText(kept), row.text) << row.what << ": left as it was";
        } else {
            EXPECT_EQ(verdict, os::RendererVerdict::Software) << row.what;
            EXPECT_EQ(fileText(kept), good) << row.what << ": written anew";
        }
    }

    {
        ScopedEnvironment otherDisplay("DISPLAY", ":8");
        os::RendererProbe probe;
        probe.keepVerdictIn(kept);
        probe.start();
        EXPECT_FALSE(probe.answeredFromKeptVerdict()) << "kept for another display";
        probe.verdict(30000);
    }

    // A kept verdict whose renderer failed is dropped; the next start asks again.
    writeFile(kept, good);
    {
        os::RendererProbe probe;
        probe.keepVerdictIn(kept);
        probe.start();
        ASSERT_TRUE(probe.answeredFromKeptVerdict());
        probe.forgetKeptVerdict();
    }
    EXPECT_TRUE(fileText(kept).empty());

    {
        VideoDriver noVideo("nosuchdriver"); // the child cannot tell
        os::RendererProbe probe;
        probe.keepVerdictIn(kept);
        probe.start();
        EXPECT_EQ(probe.verdict(30000), os::RendererVerdict::Unknown);
    }
    EXPECT_TRUE(fileText(kept).empty()) << "an unknown answer is not kept";
    EXPECT_FALSE(childLeft());
}

// A probe never read still ends its child.
TEST(SdlRendererChoice, AnUnreadProbeEndsItsChild) {
    VideoDriver driver("nosuchdriver,offscreen");
    {
        os::RendererProbe probe;
        probe.start();
    }
    EXPECT_TRUE(noChildLeft());
}

// The probe's life until the run ends: a quit never waits for the child, whatever it is doing,
// and the child still ends; an answer already in when the run ends is kept, however short the
// run, so that the next start needs no child.
TEST(SdlRendererChoice, AQuitNeverWaitsForTheProbesChildAndKeepsAnAnswerAlreadyIn) {
    enum class Life { Answered, NotYetAnswered, GivenUp, Killed, Stopped };
    const struct {
        const char* what;
        Life life;
        bool kept;
    } rows[] = {
        {"answered, not yet read", Life::Answered, true},
        {"not yet answered", Life::NotYetAnswered, false},
        {"given up on by a frame", Life::GivenUp, false},
        {"killed before answering", Life::Killed, false},
        {"stopped: never scheduled", Life::Stopped, false},
    };
    SilentDisplay display;
    ASSERT_FALSE(display.name().empty());
    const std::string folder = testenv::makeTempDir("quit");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string kept = folder + "/" + std::to_string(int(row.life)) + ".txt";
        const bool answers = row.life == Life::Answered;
        // The child answers at once on the offscreen driver, and hangs on the silent display.
        ScopedEnvironment displayName("DISPLAY", answers ? ":7" : display.name().c_str());
        VideoDriver driver(answers ? "nosuchdriver,offscreen" : "x11");
        const int waitsBefore = g_blockingWaits;
        {
            os::RendererProbe probe;
            probe.keepVerdictIn(kept);
            probe.start();
            const std::vector<pid_t> children = childProcesses();
            ASSERT_EQ(children.size(), 1u);
            if (answers) {
                ASSERT_TRUE(eventually([&] { return probe.answered(); }));
            } else if (!display.clientConnected(30000)) {
                GTEST_SKIP() << "SDL here has no X11 driver to hang in";
            }
            switch (row.life) {
            case Life::GivenUp:
                EXPECT_EQ(probe.verdict(0), os::RendererVerdict::Unknown);
                break;
            case Life::Killed:
                kill(children[0], SIGKILL);
                EXPECT_TRUE(eventually([&] { return probe.answered(); }));
                break;
            case Life::Stopped:
                kill(children[0], SIGSTOP);
                break;
            default:
                break;
            }
        } // the quit
        EXPECT_EQ(g_blockingWaits, waitsBefore) << "the probe waited for its child";
        EXPECT_EQ(!fileText(kept).empty(), row.kept);
        if (row.kept) {
            os::RendererProbe next;
            next.keepVerdictIn(kept);
            next.start();
            EXPECT_TRUE(next.answeredFromKeptVerdict());
            EXPECT_EQ(next.verdict(0), os::RendererVerdict::Software);
        }
        EXPECT_TRUE(noChildLeft());
    }
}

} // namespace
