// The one run through the whole demo, from a new player's first start through the second mall
// to the end of the game, and a second run of the same player.
#include "WholeGameSupport.h"

#include <filesystem>
#include <vector>

namespace {

// Pictures of an earlier run, numbered otherwise, would mix with this run's.
void removeEarlierPictures() {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(MERCANTO_BINARY_DIR) / "test-pictures";
    std::error_code error;
    std::vector<fs::path> earlier;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().filename().string().rfind("wholegame-", 0) == 0) {
            earlier.push_back(entry.path());
        }
    }
    for (const fs::path& picture : earlier) {
        fs::remove(picture, error);
    }
}

TEST_F(WholeGameTest, FromANewPlayerToTheEndOfTheGameAndBack) {
    removeEarlierPictures();
    firstDay();
    ASSERT_FALSE(HasFatalFailure());
    sportDepartment();
    ASSERT_FALSE(HasFatalFailure());
    firstMallCompleted();
    ASSERT_FALSE(HasFatalFailure());
    secondMallMinigames();
    ASSERT_FALSE(HasFatalFailure());
    endOfTheGame();
    ASSERT_FALSE(HasFatalFailure());
    secondRun();
}

} // namespace
