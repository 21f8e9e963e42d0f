// The console's gauges: the takings bar's widths and slides, segments without span, the jump to
// 0 during a restart (which also ends a running slide), and the needle's property.
#include "PlayTestSupport.h"

using play::PlayStageTest;

class ProgressBarTest : public PlayStageTest {
protected:
    // The node's width at this point is the full width of the bar. Slides later change that same
    // width, yet a bar that has already moved still fills to shares of the original 200.
    COProgressBar* makeBar(int goal, int expert, int master, float width = 200.0f) {
        KZEntity* entity = root->appendNewChild("");
        entity->addComponent<CO2DNode>()->setWidth(width);
        entity->addComponent<CO2DRenderable>();
        COProgressBar* bar = entity->addComponent<COProgressBar>();
        bar->setThresholds(goal, expert, master);
        return bar;
    }
};

TEST_F(ProgressBarTest, TheBarFillsFortyThirtyThirty) {
    COProgressBar* bar = makeBar(100, 200, 400);
    // The goal stands at 40 % of the width, the expert target at 70 % and the master target at 100
    // %, linear in between. On 200 pixels, 300 is halfway from 200 to 400 and gives 140 + 30 =
    // 170; 500 stays at the full 200.
    const struct {
        int value;
        float width;
    } cases[] = {{0, 0}, {50, 40}, {100, 80}, {200, 140}, {300, 170}, {400, 200}, {500, 200}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(bar->widthFor(c.value), c.width) << c.value;
    }
}

TEST_F(ProgressBarTest, ASegmentWithoutSpanIsFullOnceReached) {
    // Equal targets leave a segment with nothing to divide by, so reaching its start fills it at
    // once. With goal and expert both 100, 99 gives 80 * 0.99 = 79.2, while 100 gives 80 + 60 =
    // 140. With all targets 0, even a value of 0 fills the bar.
    const struct {
        int goal, expert, master, value;
        float width;
    } cases[] = {{0, 0, 0, 0, 200},
                 {100, 100, 200, 99, 79.2f},
                 {100, 100, 200, 100, 140},
                 {100, 200, 200, 250, 200},
                 {100, 200, 200, 199, 139.4f}};
    for (const auto& c : cases) {
        COProgressBar* bar = makeBar(c.goal, c.expert, c.master);
        EXPECT_NEAR(bar->widthFor(c.value), c.width, 1e-3)
            << c.goal << " " << c.expert << " " << c.master << " " << c.value;
    }
}

TEST_F(ProgressBarTest, TheBarSlidesFromWhereItWasLastSent) {
    COProgressBar* bar = makeBar(100, 200, 400);
    CO2DNode* node = bar->owner()->getComponent<CO2DNode>();
    EXPECT_TRUE(bar->owner()->getComponent<CO2DRenderable>()->getClipContents());
    bar->setValue(100);
    // Fifteen frames are about half of the slide, hence 40 of the 80 pixels; 31 frames are enough
    // to finish it.
    steps(15);
    EXPECT_NEAR(node->getWidth(), 40.0f, 1.0f);
    // The second slide starts at the first one's target, not at the width shown now.
    bar->setValue(200);
    EXPECT_NEAR(node->getWidth(), 80.0f, 0.01f);
    steps(31);
    EXPECT_NEAR(node->getWidth(), 140.0f, 0.01f);
    EXPECT_FLOAT_EQ(bar->getCurrentWidth(), 140.0f);
}

TEST_F(ProgressBarTest, DuringARestartTheBarJumpsToZero) {
    COPlayStage* stage = makeStageWithoutDay();
    COProgressBar* bar = makeBar(100, 200, 400);
    bar->setValue(400);
    steps(31);
    stage->priv()->restarting = true;
    bar->setValue(0);
    // No frame runs between setting the value and this check, so the width has to change inside
    // setValue itself.
    EXPECT_FLOAT_EQ(bar->owner()->getComponent<CO2DNode>()->getWidth(), 0.0f);
    EXPECT_FLOAT_EQ(bar->getCurrentWidth(), 0.0f);
}

// A restart at any moment of the last payment's slide leaves the bar at 0 for good.
TEST_F(ProgressBarTest, ARestartStopsTheRunningSlide) {
    COPlayStage* stage = makeStageWithoutDay();
    // The frame counts cover a slide that has not moved yet, one under way, one at its last frames
    // and one that is over.
    for (int frames : {0, 1, 15, 29, 30, 31}) {
        COProgressBar* bar = makeBar(100, 200, 400);
        bar->setValue(200);
        steps(frames);
        stage->priv()->restarting = true;
        bar->setValue(0);
        // The flag is cleared before the 60 frames run, so a slide that had survived would be free
        // to move the bar away from 0 again.
        stage->priv()->restarting = false;
        steps(60);
        EXPECT_FLOAT_EQ(bar->owner()->getComponent<CO2DNode>()->getWidth(), 0.0f) << frames;
        EXPECT_FLOAT_EQ(bar->getCurrentWidth(), 0.0f) << frames;
        // The next payment slides up from 0.
        bar->setValue(100);
        steps(15);
        EXPECT_NEAR(bar->owner()->getComponent<CO2DNode>()->getWidth(), 40.0f, 1.0f) << frames;
    }
}

TEST_F(PlayStageTest, TheNeedleTurnsByItsMaximum) {
    writeType("needle", "{\"CO2DNode\": {}, \"COTimerNeedle\": {\"maxRotation\": 90}}");
    KZEntity* entity = root->appendNewChild("needle");
    COTimerNeedle* needle = entity->getComponent<COTimerNeedle>();
    ASSERT_TRUE(needle);
    EXPECT_FLOAT_EQ(needle->getMaxRotation(), 90.0f);
    // The needle turns to minus the missing share of its maximum: at 50 of 100 that is -(1 - 0.5)
    // * 90 = -45 degrees, and at 100 it stands at 0.
    needle->turn(50.0f);
    EXPECT_NEAR(entity->getComponent<CO2DNode>()->getRotation(), -45.0f, 0.01f);
    needle->turn(100.0f);
    EXPECT_NEAR(entity->getComponent<CO2DNode>()->getRotation(), 0.0f, 0.01f);
    // Unset, the needle stays where it is.
    KZEntity* plain = root->appendNewChild("");
    plain->addComponent<CO2DNode>();
    COTimerNeedle* still = plain->addComponent<COTimerNeedle>();
    EXPECT_FLOAT_EQ(still->getMaxRotation(), 0.0f);
    still->turn(0.0f);
    EXPECT_FLOAT_EQ(plain->getComponent<CO2DNode>()->getRotation(), 0.0f);
    EXPECT_TRUE(root->appendNewChild("")->addComponent<COMenuBar>());
}
