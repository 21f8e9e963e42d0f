// SIGTERM and SIGINT, once caught, only note a request to end, which the SDL message pump
// hands over as its quit message. Run in a child, so the test process keeps its own signals.
#include "os/OsProcess.h"
#include "os/WindowBackend.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The child's exit code: 0 when every step held, else the number of the step that failed.
int exitCodeOfChild(int (*body)()) {
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(TerminationRequest, SignalsAreNotedOnceAndEndTheMessagePump) {
    EXPECT_EQ(exitCodeOfChild([] {
                  os::catchTerminationRequests();
                  if (os::takeTerminationRequest()) {
                      return 1;
                  }
                  raise(SIGTERM);
                  if (!os::takeTerminationRequest()) {
                      return 2;
                  }
                  if (os::takeTerminationRequest()) {
                      return 3; // taken once
                  }
                  raise(SIGINT);
                  if (!os::takeTerminationRequest()) {
                      return 4;
                  }

                  // Caught before SDL starts, the signal still reaches the pump afterwards.
                  raise(SIGTERM);
                  setenv("SDL_VIDEODRIVER", "offscreen", 1);
                  auto backend = os::createSdlWindowBackend();
                  if (!backend->initGraphics("")) {
                      return 5;
                  }
                  raise(SIGTERM); // SDL left the handler alone
                  os::WindowMessage message;
                  if (!backend->pollMessage(message) || message.message != os::Msg::Quit) {
                      return 6;
                  }
                  while (backend->pollMessage(message)) {
                      if (message.message == os::Msg::Quit) {
                          return 7; // one quit for the request
                      }
                  }
                  return 0;
              }),
              0);
}

} // namespace
