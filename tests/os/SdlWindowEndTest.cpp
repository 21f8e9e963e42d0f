// The SDL window's teardown: an ordinary one destroys the window and stops SDL's video; at the
// program's end both are left to the end of the process, which takes them away without the
// wait for the display server that destroying a shown window costs.
#include "os/OsProcess.h"
#include "os/WindowBackend.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In a child, as the program's end cannot be taken back: 0 when the window and SDL's video
// are still there after the back end went, 1 when both are gone, 2 otherwise.
int windowAfterTeardown(bool programEnding) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::unique_ptr<os::WindowBackend> backend = os::createSdlWindowBackend();
    if (!backend->initGraphics("")) {
        return 2;
    }
    backend->createWindow("end", 0, 0, 320, 200, false, {}, 0);
    backend->show(false);
    Uint32 id = 0;
    for (Uint32 candidate = 1; candidate < 64 && id == 0; ++candidate) {
        if (SDL_GetWindowFromID(candidate)) {
            id = candidate;
        }
    }
    if (id == 0) {
        return 2;
    }
    if (programEnding) {
        os::noteProgramEnding();
    }
    backend.reset();
    const bool videoUp = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    const bool windowThere = videoUp && SDL_GetWindowFromID(id) != nullptr;
    if (videoUp && windowThere) {
        return 0;
    }
    return !videoUp && !windowThere ? 1 : 2;
}

TEST(SdlWindowEnd, TheProgramsEndLeavesTheWindowToTheProcessEnd) {
    const struct {
        const char* what;
        bool programEnding;
        int expected;
    } cases[] = {
        {"an ordinary teardown (a test's, a restart's)", false, 1},
        {"the program's end", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            _exit(windowAfterTeardown(c.programEnding));
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.expected);
    }
}

} // namespace
