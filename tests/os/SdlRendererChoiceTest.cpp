// Which SDL renderer the window's device draws with, and whether its present paces frames.
#include "os/WindowBackend.h"
#include "os/sdl/SdlRendererProbe.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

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
// afterwards; what it cannot tell is left to this process.
TEST(SdlRendererChoice, TheProbesChildAnswersOrLeavesTheQuestionHere) {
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
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

// A probe never read still ends its child.
TEST(SdlRendererChoice, AnUnreadProbeEndsItsChild) {
    VideoDriver driver("nosuchdriver,offscreen");
    {
        os::RendererProbe probe;
        probe.start();
    }
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

} // namespace
