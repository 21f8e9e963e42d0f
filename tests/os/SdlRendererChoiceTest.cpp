// Which SDL renderer the window's device draws with, and whether its present paces frames.
#include "os/WindowBackend.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

} // namespace
