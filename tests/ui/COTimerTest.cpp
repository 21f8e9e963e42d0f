/*
 * Checks which start, tick and finish events a timer raises, in what order and with what values,
 * as it is started, stopped, paused and stepped. The fixture puts one timer on a child entity and
 * connects a recorder to its events; each event appends a line to a log, and taking the log
 * empties it. Tests step the entity, or the holder above it, and compare the lines with an
 * expected list. They then read the timer's fields for what the events don't show, such as the
 * clamped elapsed time.
 */
#include "ui/COTimer.h"

#include "UITestSupport.h"

#include <gtest/gtest.h>

using uitest::num;

namespace {

class TimerRecorder : public uitest::Recorder {
public:
    void started() { log.push_back("start"); }
    void ticked(KZEntity* entity, float value) {
        log.push_back("tick " + uitest::label(entity) + " " + num(value));
    }
    void finished(KZEntity* entity) { log.push_back("finish " + uitest::label(entity)); }
    void pauseChanged() { log.push_back(std::string("pause ") + (globalPause ? "on" : "off")); }

    // Several timers can share one recorder: tick and finish lines carry the entity's label, but
    // start lines don't say which timer started.
    void watch(COTimer* timer) {
        timer->eventStart.connect(this, &TimerRecorder::started);
        timer->eventTick.connect(this, &TimerRecorder::ticked);
        timer->eventFinish.connect(this, &TimerRecorder::finished);
    }
};

class COTimerTest : public uitest::UITest {
public:
    void SetUp() override {
        UITest::SetUp();
        entity = child("t");
        timer = entity->addComponent<COTimer>();
        // A fatal assertion returns from SetUp here, before watch() would dereference a null
        // timer.
        ASSERT_NE(timer, nullptr);
        recorder.watch(timer);
    }
    void TearDown() override {
        // The flag outlives the fixture, so a test that stops early while paused would otherwise
        // silence the timers of later tests.
        globalPause = false;
        UITest::TearDown();
    }

    // Steps the timer the way the frame loop does, through its entity's update.
    std::vector<std::string> step(float dt) {
        entity->update(dt);
        return recorder.take();
    }

    KZEntity* entity = nullptr;
    COTimer* timer = nullptr;
    TimerRecorder recorder;
};

using Log = std::vector<std::string>;

TEST_F(COTimerTest, AFreshTimerOnlyTicksItsZero) {
    EXPECT_EQ(timer->state, TIMER_FINISHED);
    EXPECT_EQ(timer->interval, 0.0f);
    EXPECT_EQ(timer->previousState, 0);
    // A finished timer still ticks at each update, but its elapsed time stands still and finish
    // isn't raised again.
    EXPECT_EQ(step(0.5f), (Log{"tick t 0"}));
    EXPECT_EQ(step(0.5f), (Log{"tick t 0"}));
    EXPECT_EQ(timer->step, 0.5f);
}

TEST_F(COTimerTest, StartAnnouncesTwiceThenTicksUntilTheIntervalIsReached) {
    timer->interval = 1.0f;
    timer->start();
    EXPECT_EQ(recorder.take(), (Log{"start"}));
    EXPECT_EQ(timer->previousState, TIMER_FINISHED);
    // The start window is tested on the elapsed time before the step is added: this update finds 0
    // and announces the start a second time, the next finds 0.25 and only ticks.
    EXPECT_EQ(step(0.25f), (Log{"start", "tick t 0.25"}));
    EXPECT_EQ(step(0.5f), (Log{"tick t 0.75"}));
    // The tick carries the unclamped value, then the timer clamps and finishes.
    EXPECT_EQ(step(0.5f), (Log{"tick t 1.25", "finish t"}));
    EXPECT_EQ(timer->elapsed, 1.0f);
    EXPECT_EQ(timer->state, TIMER_FINISHED);
    EXPECT_EQ(timer->previousState, TIMER_RUNNING);
    EXPECT_EQ(step(0.5f), (Log{"tick t 1"}));
}

// One running timer stepped a few times: what each update raises.
struct RunCase {
    const char* name;
    float interval;
    float speed;
    float startElapsed;
    float dt;
    int updates;
    Log expected;
};

TEST_F(COTimerTest, RunningTimerTable) {
    // In the tiny-step row the updates begin at 0, 0.0004, 0.0008 and 0.0012; the first three
    // announce a start and the fourth doesn't, so the window ends between the last two values.
    // With speed 0 the elapsed time stays at 0 and the start is announced at every update.
    const RunCase cases[] = {
        {"speed 0 never finishes",
         1.0f,
         0.0f,
         0.0f,
         0.5f,
         3,
         {"start", "tick t 0", "start", "tick t 0", "start", "tick t 0"}},
        {"tiny steps announce a start until past the window",
         1.0f,
         1.0f,
         0.0f,
         0.0004f,
         4,
         {"start", "tick t 0.0004", "start", "tick t 0.0008", "start", "tick t 0.0012",
          "tick t 0.0016"}},
        {"crossing the interval", 1.0f, 1.0f, 0.99f, 0.02f, 1, {"tick t 1.01", "finish t"}},
        {"speed scales the step", 10.0f, 2.0f, 1.0f, 0.5f, 2, {"tick t 2", "tick t 3"}},
        {"interval 0 finishes at once",
         0.0f,
         1.0f,
         0.0f,
         0.1f,
         1,
         {"start", "tick t 0.1", "finish t"}},
        {"negative interval finishes at once",
         -1.0f,
         1.0f,
         0.5f,
         0.1f,
         1,
         {"tick t 0.6", "finish t"}},
        {"a negative elapsed is outside the start window",
         1.0f,
         1.0f,
         -0.5f,
         0.25f,
         1,
         {"tick t -0.25"}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The state is set directly because start() would raise its own start event. Each row
        // overwrites all four fields, so nothing carries over from the row before.
        timer->state = TIMER_RUNNING;
        timer->interval = c.interval;
        timer->speed = c.speed;
        timer->elapsed = c.startElapsed;
        Log heard;
        for (int i = 0; i < c.updates; ++i) {
            for (const std::string& line : step(c.dt)) {
                heard.push_back(line);
            }
        }
        EXPECT_EQ(heard, c.expected);
    }
}

TEST_F(COTimerTest, GlobalPauseSilencesEveryStateButStillRecordsTheStep) {
    TimerRecorder pauseListener;
    // A separate recorder keeps the pause lines out of the timer log, which has to stay empty
    // during the pause.
    eventGlobalPauseChanged.connect(&pauseListener, &TimerRecorder::pauseChanged);
    KZEntity* other = child("u");
    COTimer* paused = other->addComponent<COTimer>();
    recorder.watch(paused);
    paused->interval = 5.0f;
    paused->start();
    paused->pause();
    timer->interval = 1.0f;
    timer->start();
    // Half a second is past the start window, so the tick after the pause comes without a start
    // line.
    timer->elapsed = 0.5f;
    recorder.take();

    globalPause = true;
    // The flag is changed before the event is raised because the listener reads it to choose
    // between "on" and "off".
    eventGlobalPauseChanged.raise();
    holder->update(0.25f);
    holder->update(0.25f);
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_EQ(timer->elapsed, 0.5f);
    EXPECT_EQ(timer->step, 0.25f);
    EXPECT_EQ(paused->step, 0.25f);

    globalPause = false;
    eventGlobalPauseChanged.raise();
    EXPECT_EQ(pauseListener.take(), (Log{"pause on", "pause off"}));
    holder->update(0.25f);
    // The two updates under the pause aren't made up for: 0.5 + 0.25 gives 0.75. The timer paused
    // on its own keeps ticking its unchanged 0.
    EXPECT_EQ(recorder.take(), (Log{"tick t 0.75", "tick u 0"}));
}

TEST_F(COTimerTest, StopRestartsFromZeroWhilePauseResumes) {
    timer->interval = 10.0f;
    timer->start();
    step(1.0f);
    timer->stop();
    EXPECT_EQ(timer->previousState, TIMER_RUNNING);
    // Stopping leaves the elapsed time at 1; it's the next start() that sets it back to 0.
    EXPECT_EQ(step(1.0f), (Log{"tick t 1"}));
    timer->start();
    EXPECT_EQ(timer->elapsed, 0.0f);
    EXPECT_EQ(recorder.take(), (Log{"start"}));

    step(2.0f);
    recorder.take();
    timer->pause();
    EXPECT_EQ(timer->state, TIMER_PAUSED);
    EXPECT_EQ(step(1.0f), (Log{"tick t 2"}));
    timer->start();
    EXPECT_EQ(timer->previousState, TIMER_PAUSED);
    // Resuming from a pause raises no start and keeps the 2 seconds, so the next step reaches 3.
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_EQ(step(1.0f), (Log{"tick t 3"}));

    timer->start();
    EXPECT_EQ(timer->previousState, TIMER_RUNNING);
    EXPECT_EQ(timer->elapsed, 3.0f);
}

TEST_F(COTimerTest, AddedTimeIsAppliedByAZeroUpdate) {
    timer->interval = 2.0f;
    timer->start();
    step(0.5f);
    timer->elapsed += 1.0f;
    // The added second counts at an update of length 0: 0.5 + 1 ticks 1.5, below the interval of
    // 2. The next one ticks 2.5 and finishes. The tick still names "t" although no entity is
    // passed in.
    timer->update(nullptr, 0.0f);
    EXPECT_EQ(recorder.take(), (Log{"tick t 1.5"}));
    timer->elapsed += 1.0f;
    timer->update(nullptr, 0.0f);
    EXPECT_EQ(recorder.take(), (Log{"tick t 2.5", "finish t"}));
    EXPECT_EQ(timer->elapsed, 2.0f);
}

TEST_F(COTimerTest, APausedEntityFreezesItsTimerSilently) {
    timer->interval = 1.0f;
    timer->start();
    recorder.take();
    entity->setPaused(true);
    holder->update(0.5f);
    // Unlike timer->pause(), which leaves the timer ticking a fixed value, pausing the entity
    // raises nothing at all.
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_EQ(timer->elapsed, 0.0f);
}

TEST_F(COTimerTest, IntervalIsAReflectedProperty) {
    KZClassType* type = COTimer::classType();
    EXPECT_EQ(type->getName(), "COTimer");
    EXPECT_EQ(type->getInterfaceClass(), type);
    KZValueHolderPtr self = timer->makeTypedHolder();
    // Writing by name reaches the same field the code uses directly, and raises no timer event.
    type->setPropertyValue("interval", self, makeValueHolder<float>(2.5f));
    EXPECT_EQ(timer->interval, 2.5f);
    EXPECT_EQ(type->getPropertyValue(self, "interval")->as<float>(), 2.5f);
    EXPECT_TRUE(recorder.take().empty());
    KZFunction* get = type->findStaticFunction("get");
    ASSERT_NE(get, nullptr);
}

} // namespace
