// Shared main of the test executables: points the per-user and runtime folders at a
// temporary folder so no test touches the real ones, and selects SDL's headless drivers.
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    const std::string root = testenv::rootDir();
    std::filesystem::create_directories(root + "/data");
    std::filesystem::create_directories(root + "/runtime");
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (std::getenv("MERCANTO_KEEP_TEST_DIR") == nullptr) {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    return result;
}
