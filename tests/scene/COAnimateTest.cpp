/*
 * Checks how an animation component advances time, writes values to a sibling component and
 * reports its end. The fixture puts the target and the player on one entity and counts the
 * finished events; step updates that entity directly, so the time passed is exact. The tests play
 * a linear fade of "alpha" and cover finishing, looping, pausing, replacing and waking. The
 * target's value thus shows the elapsed share of the length.
 */
#include "SceneTestComponents.h"

#include "entity/EntityTestSupport.h"
#include "scene/COAnimate.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class COAnimateTest : public entitytest::EntityTest, public KZEventListener {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        entity = holder->appendNewChild("");
        target = entity->addComponent<COTweenTarget>();
        animate = entity->addComponent<COAnimate>();
        animate->eventFinished.connect(this, &COAnimateTest::onFinished);
    }

    // A fade of "alpha" from 0 to 1 over the given time.
    static KZAnimationPtr fade(float seconds) {
        KZAnimationPtr animation(new KZAnimation());
        KZAnimation::addKey(COTweenTarget::classId(), "alpha", animation.get(), 0, 0);
        KZAnimation::addKey(COTweenTarget::classId(), "alpha", animation.get(), seconds, 1);
        return animation;
    }

    void step(float seconds) { entity->update(seconds); }
    void onFinished(KZEntity* who) {
        EXPECT_EQ(who, entity);
        ++finishedCount;
    }

    KZEntity* entity = nullptr;
    COTweenTarget* target = nullptr;
    COAnimate* animate = nullptr;
    int finishedCount = 0;
};

TEST_F(COAnimateTest, PlayShowsTheFirstValuesAndFinishesOnceWhenTheEndIsReached) {
    target->alpha = 0.7f;
    animate->play(fade(1.0f));
    // play writes the values for time 0 itself; no update has run yet.
    EXPECT_FLOAT_EQ(target->alpha, 0.0f);
    EXPECT_FLOAT_EQ(animate->length(), 1.0f);

    // The float sum of sixtieths passes 1.0 at a known step; count to it.
    float sum = 0.0f;
    // Sixty steps of a rounded 1/60 may add up to slightly less or more than 1. The same float sum
    // is built here so that no step count has to be assumed.
    int expectedSteps = 0;
    while (sum < 1.0f) {
        sum += 1.0f / 60.0f;
        ++expectedSteps;
    }
    int steps = 0;
    // The cap of 100 keeps a player that never finishes from hanging the test.
    while (finishedCount == 0 && steps < 100) {
        step(1.0f / 60.0f);
        ++steps;
    }
    EXPECT_EQ(steps, expectedSteps);
    EXPECT_FLOAT_EQ(target->alpha, 1.0f);
    EXPECT_TRUE(animate->isFinished());

    const int writes = target->alphaWrites;
    step(1.0f / 60.0f);
    EXPECT_EQ(finishedCount, 1);
    // Once finished, a further update neither raises the event again nor writes the value.
    EXPECT_EQ(target->alphaWrites, writes);
}

TEST_F(COAnimateTest, ALengthZeroAnimationFinishesAtOnceOrAlternatesWhenLooping) {
    KZAnimationPtr still(new KZAnimation());
    KZAnimation::addKey(COTweenTarget::classId(), "alpha", still.get(), 0, 0.5f);
    animate->play(still);
    step(0.1f);
    EXPECT_EQ(finishedCount, 1);

    animate->setLoop(true);
    animate->play(still);
    for (int i = 0; i < 4; ++i) {
        step(0.1f);
        // The restart rule, length minus elapsed, gives 0 - 0.1 = -0.1. The next step brings it
        // back to 0, so the two values alternate.
        EXPECT_FLOAT_EQ(animate->elapsed(), i % 2 == 0 ? -0.1f : 0.0f);
    }
    EXPECT_EQ(finishedCount, 1);
}

TEST_F(COAnimateTest, LoopingStartsTheNextPassFromLengthMinusElapsed) {
    animate->setLoop(true);
    animate->play(fade(1.0f));
    step(0.75f);
    step(0.5f); // 1.25: written at the end value, then -0.25
    EXPECT_FLOAT_EQ(target->alpha, 1.0f);
    // The new pass starts at 1 - 1.25 = -0.25, so the overshoot delays the next pass instead of
    // being credited to it. The following 0.5 step then reaches 0.25.
    EXPECT_FLOAT_EQ(animate->elapsed(), -0.25f);
    step(0.5f);
    EXPECT_FLOAT_EQ(target->alpha, 0.25f);
    EXPECT_EQ(finishedCount, 0);

    // Turning the loop off ends at the next end of a pass.
    animate->setLoop(false);
    step(1.0f);
    EXPECT_EQ(finishedCount, 1);
    // Turning the loop on again does not revive a finished animation; that takes another play.
    animate->setLoop(true);
    step(0.5f);
    EXPECT_TRUE(animate->isFinished());
}

TEST_F(COAnimateTest, PauseKeepsTheElapsedTimeAndAPausedEntityFreezesToo) {
    animate->play(fade(1.0f));
    step(0.25f);
    animate->setPaused(true);
    step(0.25f);
    EXPECT_FLOAT_EQ(animate->elapsed(), 0.25f);
    animate->setPaused(false);
    step(0.25f);
    EXPECT_FLOAT_EQ(target->alpha, 0.5f);

    entity->setPaused(true);
    // The update goes through the parent here, so the entity's own pause decides whether the
    // component gets any time.
    holder->update(0.25f);
    EXPECT_FLOAT_EQ(animate->elapsed(), 0.5f);
}

TEST_F(COAnimateTest, PlayAgainRestartsWithTheNewAnimationAndReleasesTheOld) {
    KZAnimationPtr first = fade(1.0f);
    animate->setLoop(true);
    animate->setPaused(true);
    animate->play(first);
    // play clears an earlier pause but leaves the loop setting alone.
    EXPECT_FALSE(animate->isPaused());
    EXPECT_TRUE(animate->isLooping());
    step(0.5f);
    const int held = first->refCount();

    KZAnimationPtr second = fade(2.0f);
    animate->play(second);
    // The test still holds first, so exactly one reference, the player's, goes away.
    EXPECT_EQ(first->refCount(), held - 1);
    EXPECT_FLOAT_EQ(animate->elapsed(), 0.0f);
    EXPECT_FLOAT_EQ(animate->length(), 2.0f);
    step(1.0f);
    EXPECT_FLOAT_EQ(target->alpha, 0.5f);
    // Replacing an animation halfway does not count as finishing it.
    EXPECT_EQ(finishedCount, 0);
}

// An animation with nothing to play leaves its entity's updates until it is played or unpaused.
TEST_F(COAnimateTest, AnIdleAnimationRunsAgainOnTheUpdateAfterPlayOrUnpause) {
    struct Case {
        const char* name;
        std::function<void(COAnimate*)> idle, wake;
        float alpha; // after one update once woken
    };
    const Case cases[] = {
        {"never played", [](COAnimate*) {}, [](COAnimate* a) { a->play(fade(1.0f)); }, 0.25f},
        {"finished",
         [this](COAnimate* a) {
             a->play(fade(0.5f));
             step(1.0f);
         },
         [](COAnimate* a) { a->play(fade(1.0f)); }, 0.25f},
        {"paused",
         [this](COAnimate* a) {
             a->play(fade(1.0f));
             step(0.25f);
             a->setPaused(true);
         },
         [](COAnimate* a) { a->setPaused(false); }, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh entity per case. step reads the entity member, so it now drives this one, while
        // the fixture's animate member still refers to the first entity.
        entity = holder->appendNewChild("");
        target = entity->addComponent<COTweenTarget>();
        COAnimate* idle = entity->addComponent<COAnimate>();
        c.idle(idle);
        // Time passed while idle must not count. The paused case therefore goes on from 0.25 to
        // 0.5, and the others reach 0.25 from zero.
        for (int i = 0; i < 3; ++i) {
            step(0.25f);
        }
        c.wake(idle);
        step(0.25f);
        EXPECT_FLOAT_EQ(target->alpha, c.alpha);
    }
}

TEST_F(COAnimateTest, KeysAddedAfterPlayAreEvaluatedButTheLengthStays) {
    KZAnimationPtr animation = fade(1.0f);
    animate->play(animation);
    KZAnimation::addKey(COTweenTarget::classId(), "alpha", animation.get(), 2.0f, 3.0f);
    step(1.0f);
    EXPECT_FLOAT_EQ(target->alpha, 1.0f);
    // The length of 1 was taken at play, so the later key at 2 seconds does not postpone the end.
    EXPECT_EQ(finishedCount, 1);
}

} // namespace
