// The end of the day: the rating against the targets, the summary chosen, what is recorded,
// the clock stopped, and the day-end check.
#include "PlayTestSupport.h"

#include "base/ScreenChanges.h"

using play::PlayStageTest;

// Drives rateDay() and the day-end check on a stage built without a day, writing takings, targets
// and flags straight into its private state. The outcome is read back from the summary pointer,
// the last rating, the saved progress and the children of the root. That pointer also marks a day
// as rated: while it is set, another rateDay() adds no second summary.
class DayEndTest : public PlayStageTest {
protected:
    void SetUp() override {
        PlayStageTest::SetUp();
        stage = makeStageWithoutDay();
        d = stage->priv();
    }
    COPlayStage* stage = nullptr;
    COPlayStagePrivate* d = nullptr;
};

// A target counts as reached when the takings equal it: with master at 40, takings of 40 rate 3
// and 39 rate 2. A goal of 0 is met by takings of 0, so that day passes with rating 1.
TEST_F(DayEndTest, TheTakingsRateTheDay) {
    const struct {
        int goal, expert, master, takings, rating;
        const char* summary;
    } cases[] = {
        {10, 20, 40, 40, 3, "summaryScreenNoItem"}, {10, 20, 40, 39, 2, "summaryScreenNoItem"},
        {10, 20, 40, 20, 2, "summaryScreenNoItem"}, {10, 20, 40, 10, 1, "summaryScreenNoItem"},
        {10, 20, 40, 9, 0, "summaryScreenFail"},    {0, 20, 40, 0, 1, "summaryScreenNoItem"}};
    for (const auto& c : cases) {
        // Without this reset the later cases would count as already rated and keep the first
        // result.
        d->summary = nullptr;
        d->goal = c.goal;
        d->expert = c.expert;
        d->master = c.master;
        d->takings = c.takings;
        const int variant = MRK3Save::getMusicVariant();
        stage->rateDay();
        EXPECT_EQ(stage->lastRating(), c.rating) << c.takings;
        ASSERT_TRUE(d->summary);
        EXPECT_EQ(d->summary->entityTypeName(), c.summary);
        EXPECT_EQ(d->summary->getParent(), root);
        // The music variant moves on only after a passed day.
        EXPECT_EQ(MRK3Save::getMusicVariant() != variant, c.rating > 0) << c.takings;
    }
}

// A summary whose type is not made would leave the day paused behind nothing: the day goes,
// the player is told, and the menu takes over (the fixture has no map).
TEST_F(DayEndTest, ASummaryThatCannotBeMadeLeavesTheDayForTheMenu) {
    writeType("summaryScreenNoItem", "[]");
    // Holds the entity so that its parent can still be checked after the day has left the root.
    const KZEntityPtr stageHeld(stageEntity);
    const int reportsBefore = gameDataDamageCount();
    d->takings = 50;
    stage->rateDay();
    EXPECT_EQ(d->summary, nullptr);
    EXPECT_EQ(countChildrenOfType(root, "summaryScreenNoItem"), 0);
    EXPECT_GT(gameDataDamageCount(), reportsBefore);
    EXPECT_EQ(stageEntity->getParent(), nullptr);
    EXPECT_EQ(countChildrenOfType(root, "mainMenu"), 1);
}

TEST_F(DayEndTest, TheDayIsRatedOnceAndTheClockStops) {
    COTimer* clock = stageEntity->getComponent<COTimer>();
    // Started first, so that the previous state shows a running clock was stopped.
    clock->start();
    d->takings = 50;
    stage->rateDay();
    KZEntity* summary = d->summary;
    EXPECT_EQ(clock->state, TIMER_FINISHED);
    EXPECT_EQ(clock->previousState, TIMER_RUNNING);
    stage->rateDay();
    EXPECT_EQ(d->summary, summary);
    EXPECT_EQ(countChildrenOfType(root, "summaryScreenNoItem"), 1);
}

TEST_F(DayEndTest, LaterDaysGetTheFullSummaryAndRecordTheirIntroduction) {
    MRK3Save::setNumPlay(4);
    d->assemblyIntroName = "juicer";
    d->addOnIntroName = "ribbon";
    d->takings = 10;
    // Four scores summing to 3.0 average 0.75. With both introductions set, only the assembly's is
    // recorded.
    d->satisfactionCount = 4;
    d->satisfactionSum = 3.0f;
    stage->rateDay();
    EXPECT_EQ(d->summary->entityTypeName(), "summaryScreen");
    EXPECT_TRUE(MRK3Save::isAssemblyShown("Rio_Fruit", "juicer"));
    EXPECT_FALSE(MRK3Save::isAddOnShown("Rio_Fruit", "ribbon"));
    EXPECT_FLOAT_EQ(stage->lastSatisfaction(), 0.75f);
}

TEST_F(DayEndTest, AFailedDayRecordsNothing) {
    d->assemblyIntroName = "juicer";
    d->takings = 1;
    stage->rateDay();
    EXPECT_FALSE(MRK3Save::isAssemblyShown("Rio_Fruit", "juicer"));
    EXPECT_FLOAT_EQ(stage->lastSatisfaction(), 0.0f);
}

TEST_F(DayEndTest, TheDayEndsWhenClosedWithNoCustomerLeft) {
    // No customers are present, but the department is still open, so the day goes on.
    stage->checkDayEnd();
    EXPECT_EQ(d->summary, nullptr);
    d->departmentClosed = true;
    stage->openShop();
    EXPECT_NE(d->summary, nullptr);
}
