// Whether the SDL window can be seen, which decides whether a frame is drawn at all.
#include "os/WindowBackend.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(SdlWindowVisibility, AWindowIsVisibleOnlyOnceShown) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::unique_ptr<os::WindowBackend> backend = os::createSdlWindowBackend();
    ASSERT_TRUE(backend->initGraphics(""));
    EXPECT_FALSE(backend->isVisible()) << "no window yet";
    backend->createWindow("visibility", 0, 0, 320, 200, false, {}, 0);
    ASSERT_TRUE(backend->hasWindow());
    EXPECT_FALSE(backend->isVisible()) << "made hidden";
    backend->show(false);
    EXPECT_TRUE(backend->isVisible());
}

} // namespace
