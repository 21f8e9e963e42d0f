// Shared main of the test executables: points the per-user and runtime folders at a
// temporary folder so no test touches the real ones, selects SDL's headless drivers, and starts
// every test from the same process-wide state, whether it runs alone, with the others of its
// executable or shuffled among them.
#include "TestEnv.h"

#include "core/KZLog.h"
#include "core/KZMath.h"
#include "play/COComboCounter.h"
#include "play/COPlayStage.h"
#include "play/PlayStageTables.h"
#include "ui/COTimer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// Tests capture standard error to read the log; a sanitizer's report written while a capture
// runs would end in the capture's file and the test would die without a word.
void keepSanitizerReportsOnTheConsole() {
#if defined(__SANITIZE_ADDRESS__)
    const int console = dup(STDERR_FILENO);
    if (console >= 0) {
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(console)));
    }
#endif
}

// The globals a test may change and a later test of the same process would otherwise inherit.
class FreshProcessState : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        // The cap on error lines is per process: a test after many errors would see none.
        restartLog();
        // As the program's registration leaves it.
        gRandomGenerator.seed(4357);
        globalPause = false;
        tutorialLockDrag = tutorialLockClick = tutorialLockServe = tutorialLockRightClick = false;
        g_additionStepFactor = 1.0f;
        // Read from an asset by each combo gauge when the asset is there.
        COMBO_TIME_CONST = 2.5f;
        COMBO_MULTIPLIER = 0.4f;
        COMBO_CONSUMTION_DECREASE_RATE = 0.1f;
    }
};

} // namespace

int main(int argc, char** argv) {
    const std::string root = testenv::rootDir();
    std::filesystem::create_directories(root + "/data");
    std::filesystem::create_directories(root + "/runtime");
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    keepSanitizerReportsOnTheConsole();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProcessState);
    const int result = RUN_ALL_TESTS();
    if (std::getenv("MERCANTO_KEEP_TEST_DIR") == nullptr) {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    return result;
}
