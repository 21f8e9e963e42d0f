#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

int runGame() {
    const std::string command = std::string("\"") + MERCANTO_BINARY_DIR + "/bin/mercanto\"";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The real executable starts up, runs its frame and shuts down, logging into the per-user
// folder that the test environment points at a temporary folder.
TEST(GameStart, RunsAndEndsCleanlyWithItsLog) {
    ASSERT_EQ(runGame(), 0);
    const std::string log = testenv::readFile(std::string(std::getenv("XDG_DATA_HOME")) +
                                              "/Norvantis/Mercanto Promenadia/kzlib.log");
    EXPECT_NE(log.find("run from: "), std::string::npos);
    EXPECT_NE(log.find("profile results:\n"), std::string::npos);
}

} // namespace
