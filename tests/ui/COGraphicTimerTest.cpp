/*
 * Checks a dial that shows a timer's progress as a frame of a sprite strip. The graphic timer
 * finds the timer and the sprite on its own entity; updating the entity advances the timer, whose
 * ticks pick the frame, and running out hides the sprite and raises the finish event. Tests set
 * the interval and elapsed time directly and count the events. They also cover a start during the
 * global pause, components added in another order, and a missing timer or sprite.
 */
#include "ui/COGraphicTimer.h"

#include "UITestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

class GraphicTimerTest : public uitest::UITest {
public:
    void onFinish(KZEntity* who) { finishes.push_back(who); }
    void onAnimFinished(KZEntity*) { ++animFinished; }

    // A dial entity as stations build it: node, timer, sprite and graphic timer.
    void makeDial(int frames, float interval) {
        // The strip is written before the sprite is given its name, so the frame count is there
        // when it loads.
        writeOpaqueStrip("dial", frames, 8, 8);
        dial = child("dial");
        dial->addComponent<CO2DNode>();
        timer = dial->addComponent<COTimer>();
        anim = dial->addComponent<CO2DAnim>();
        graphic = dial->addComponent<COGraphicTimer>();
        anim->setResourceName("dial");
        timer->interval = interval;
        graphic->eventFinish.connect(&listener, &Listener::onFinish);
        anim->eventFinished.connect(&listener, &Listener::onAnimFinished);
    }

    // Passes both events on to the fixture. Its pointer starts out unset, so SetUp fills it before
    // a test can connect anything.
    struct Listener : public KZEventListener {
        GraphicTimerTest* test;
        void onFinish(KZEntity* who) { test->onFinish(who); }
        void onAnimFinished(KZEntity* who) { test->onAnimFinished(who); }
    };

    void SetUp() override {
        UITest::SetUp();
        listener.test = this;
    }
    void TearDown() override {
        // The pause flag is global. Clearing it here keeps a test that stops early from leaving
        // the next ones paused.
        globalPause = false;
        UITest::TearDown();
    }

    Listener listener;
    KZEntity* dial = nullptr;
    COTimer* timer = nullptr;
    CO2DAnim* anim = nullptr;
    COGraphicTimer* graphic = nullptr;
    std::vector<KZEntity*> finishes;
    int animFinished = 0;
};

TEST_F(GraphicTimerTest, FramesFollowTheTimersShareOfItsInterval) {
    struct Case {
        int frames;
        float interval;
        float elapsed;
        int frame;
    };
    // The frame is frames * elapsed / interval, rounded down and held between 0 and the last
    // frame. 8 * 2.5 / 10 gives 2, 8 * 9.99 / 10 = 7.99 gives 7, and 5 * 1 / 4 = 1.25 gives 1. At
    // 10 the result would be 8, one past the end, so it becomes 7.
    const Case cases[] = {
        {8, 10.0f, 0.0f, 0}, {8, 10.0f, 2.5f, 2},   {8, 10.0f, 9.99f, 7}, {8, 10.0f, 10.0f, 7},
        {5, 4.0f, 1.0f, 1},  {8, 10.0f, -50.0f, 0}, {8, 10.0f, 1e9f, 7},
    };
    writeOpaqueStrip("five", 5, 8, 8);
    makeDial(8, 10.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames at " + std::to_string(c.elapsed));
        anim->setResourceName(c.frames == 8 ? "dial" : "five");
        timer->interval = c.interval;
        // Stopping comes first, so the elapsed time set next is shown as it stands and the timer
        // does not run on.
        timer->stop();
        timer->elapsed = c.elapsed;
        // A stopped timer still ticks its value, so the frame follows it.
        dial->update(0.0f);
        EXPECT_EQ(anim->getCurrentFrame(), c.frame);
    }
}

TEST_F(GraphicTimerTest, StartShowsTheDialAndRunningOutHidesItAndFinishes) {
    makeDial(4, 1.0f);
    // Hidden beforehand, so that the visibility checked below can only come from start.
    anim->setVisible(false);
    graphic->start();
    EXPECT_TRUE(anim->getOwnVisible());
    EXPECT_FALSE(anim->isPlaying());
    // Showing the dial raises the sprite's finished event once, so this counter tells how often
    // the dial was shown.
    EXPECT_EQ(animFinished, 1);
    EXPECT_EQ(timer->state, TIMER_RUNNING);

    dial->update(0.5f);
    // 4 frames * 0.5 / 1.0 = 2.
    EXPECT_EQ(anim->getCurrentFrame(), 2);
    // The crossing tick clamps to the last frame, then the finish handler hides the dial.
    dial->update(0.75f);
    EXPECT_EQ(anim->getCurrentFrame(), 3);
    EXPECT_FALSE(anim->getOwnVisible());
    EXPECT_EQ(finishes, (std::vector<KZEntity*>{dial}));
    EXPECT_EQ(timer->state, TIMER_FINISHED);
    EXPECT_EQ(timer->previousState, TIMER_FINISHED);

    // stop then start restarts from 0 and shows the dial again.
    graphic->stop();
    graphic->start();
    EXPECT_TRUE(anim->getOwnVisible());
    EXPECT_EQ(animFinished, 2);
    dial->update(0.25f);
    // A quarter of the interval on four frames is frame 1. Had the earlier 1.25 seconds been kept,
    // the last frame would show.
    EXPECT_EQ(anim->getCurrentFrame(), 1);
    graphic->stop();
    EXPECT_FALSE(anim->getOwnVisible());
    EXPECT_EQ(timer->state, TIMER_FINISHED);
    // stop leaves the elapsed time in place; it is the next start that resets it.
    EXPECT_EQ(timer->elapsed, 0.25f);
}

TEST_F(GraphicTimerTest, AStartDuringTheGlobalPauseShowsAtThePauseChangeOnce) {
    makeDial(4, 1.0f);
    anim->setVisible(false);
    globalPause = true;
    graphic->start();
    graphic->start();
    EXPECT_FALSE(anim->getOwnVisible());
    // The timer's state changes at once, even though the dial stays hidden and no time passes
    // until the pause ends.
    EXPECT_EQ(timer->state, TIMER_RUNNING);
    dial->update(0.5f);
    EXPECT_EQ(timer->elapsed, 0.0f);

    globalPause = false;
    // Clearing the flag notifies nobody, so the event is raised by hand. The flag has to change
    // first, as listeners may read it.
    eventGlobalPauseChanged.raise();
    EXPECT_TRUE(anim->getOwnVisible());
    // The second start replaced the first wait: the dial was shown once.
    EXPECT_EQ(animFinished, 1);
    // The wait is used up by the first change, so a second one does not show the dial again.
    eventGlobalPauseChanged.raise();
    EXPECT_EQ(animFinished, 1);
}

TEST_F(GraphicTimerTest, ComponentsAddedInAnyOrderAreWired) {
    writeOpaqueStrip("dial", 4, 8, 8);
    dial = child("dial");
    // Added before the sprite and the timer it needs, so it cannot depend on finding them when it
    // is created.
    graphic = dial->addComponent<COGraphicTimer>();
    anim = dial->addComponent<CO2DAnim>();
    timer = dial->addComponent<COTimer>();
    anim->setResourceName("dial");
    timer->interval = 2.0f;
    graphic->start();
    dial->update(1.0f);
    EXPECT_EQ(anim->getCurrentFrame(), 2);
}

TEST_F(GraphicTimerTest, MissingTimerOrSpriteIsLoggedAndNothingBreaks) {
    LogCapture log;
    KZEntity* bare = child("bare");
    auto* lonely = bare->addComponent<COGraphicTimer>();
    lonely->start();
    lonely->stop();
    // One message from start and one from stop: each gives up at the missing timer.
    EXPECT_EQ(log.count("Dereferencing invalid component pointer!"), 2);

    // A timer without a sprite: ticks and the finish stop at the missing sprite.
    COTimer* clock = bare->addComponent<COTimer>();
    clock->interval = 0.5f;
    lonely->eventFinish.connect(&listener, &Listener::onFinish);
    lonely->start();
    bare->update(1.0f);
    // The missing sprite is met before the finish event would be raised, so listeners hear nothing
    // although the timer itself has finished.
    EXPECT_TRUE(finishes.empty());
    EXPECT_EQ(clock->state, TIMER_FINISHED);
    // A lower bound, since the start, the tick and the finish may each add messages.
    EXPECT_GE(log.count("Dereferencing invalid component pointer!"), 4);
}

} // namespace
