#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::string logPath() {
    return std::string(std::getenv("XDG_DATA_HOME")) + "/Norvantis/Mercanto Promenadia/kzlib.log";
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

// The real executable starts up and shows its window (on SDL's headless driver) frame after
// frame; asked to quit as a desktop asks it, it shuts down cleanly, logging into the per-user
// folder that the test environment points at a temporary folder.
TEST(GameStart, RunsUntilAskedToQuitAndEndsCleanlyWithItsLog) {
    const std::string program = std::string(MERCANTO_BINARY_DIR) + "/bin/mercanto";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (testenv::readFile(logPath()).find("run from: ") == std::string::npos &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Still running: the frame loop goes on until the window is closed.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0);
    kill(pid, SIGTERM);
    ASSERT_EQ(waitForExit(pid, std::chrono::seconds(60)), 0);
    const std::string log = testenv::readFile(logPath());
    EXPECT_NE(log.find("PLWindow::initSettings"), std::string::npos);
    EXPECT_NE(log.find("profile results:\n"), std::string::npos);
}

} // namespace
