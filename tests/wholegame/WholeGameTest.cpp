// The one run through the whole demo, from a new player's first start to the second mall and
// a second run of the same player.
#include "WholeGameSupport.h"

namespace {

TEST_F(WholeGameTest, FromANewPlayerToTheSecondMallAndBack) {
    firstDay();
    ASSERT_FALSE(HasFatalFailure());
    sportDepartment();
    ASSERT_FALSE(HasFatalFailure());
    firstMallCompleted();
    ASSERT_FALSE(HasFatalFailure());
    secondRun();
}

} // namespace
