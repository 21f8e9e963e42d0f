// Pauses: the two counts, the global flag and the stage's events, freezing and thawing the
// floor's animations, sprites and emitters, entities removed while frozen, and the focus.
#include "PlayTestSupport.h"

#include "scene/KZAnimDataMgr.h"

using play::PlayStageTest;

namespace {

struct EventCounter : public KZEventListener {
    void paused() { ++pausedCount; }
    void resumed() { ++resumedCount; }
    int pausedCount = 0;
    int resumedCount = 0;
};

} // namespace

class PlayPauseTest : public PlayStageTest {
protected:
    void SetUp() override {
        PlayStageTest::SetUp();
        writePicture("frames", 8, 8, 255, 0, 0);
        writeAsset("slow.vfx", play::burst().replace(0, 10, "life=5;\n"));
        stage = makeStageWithoutDay();
        stage->eventPaused.connect(&counter, &EventCounter::paused);
        stage->eventResumed.connect(&counter, &EventCounter::resumed);
    }

    // A floor child with a property animation (2 s on pos.x), a sprite and an emitter.
    KZEntity* addAnimated(KZEntity* parent) {
        KZEntity* entity = parent->appendNewChild("");
        entity->addComponent<CO2DNode>();
        KZAnimationPtr move = new KZAnimation();
        KZAnimation::addKey(CO2DNode::classId(), "pos.x", move.get(), 0.0f, 0.0f);
        KZAnimation::addKey(CO2DNode::classId(), "pos.x", move.get(), 2.0f, 200.0f);
        entity->addComponent<COAnimate>()->play(move);
        KZEntity* sprite = entity->appendNewChild("");
        sprite->addComponent<CO2DNode>();
        sprite->addComponent<CO2DAnim>()->setResourceName("frames");
        KZEntity* effect = entity->appendNewChild("KZParticleEmitter");
        COParticleEmitter* emitter = effect->getComponent<COParticleEmitter>();
        emitter->setEmitter("slow");
        emitter->start();
        return entity;
    }

    COPlayStage* stage = nullptr;
    EventCounter counter;
};

TEST_F(PlayPauseTest, PausesAreCountedAndOnlyTheEdgesRaiseEvents) {
    COPlayStagePrivate* d = stage->priv();
    stage->pause(false);
    stage->pause(false);
    stage->resume(false);
    EXPECT_EQ(d->pauseCount, 1);
    EXPECT_TRUE(globalPause);
    EXPECT_EQ(counter.pausedCount, 1);
    EXPECT_EQ(counter.resumedCount, 0);
    stage->resume(false);
    EXPECT_FALSE(globalPause);
    EXPECT_EQ(counter.resumedCount, 1);
    // A resume with nothing to resume clears the flag and says so again.
    globalPause = true;
    stage->resume(false);
    EXPECT_EQ(d->pauseCount, 0);
    EXPECT_FALSE(globalPause);
    EXPECT_EQ(counter.resumedCount, 2);
}

TEST_F(PlayPauseTest, TheFloorFreezesAndThawsWithTheAnimationCount) {
    KZEntity* animated = addAnimated(stageEntity);
    KZEntity* sprite = animated->getChildAt(0);
    KZEntity* effect = animated->getChildAt(1);
    COAnimate* animate = animated->getComponent<COAnimate>();
    CO2DAnim* anim = sprite->getComponent<CO2DAnim>();
    COParticleEmitter* emitter = effect->getComponent<COParticleEmitter>();
    steps(30);
    const float x = animated->getComponent<CO2DNode>()->getPos().x;

    stage->pause(true);
    stage->pause(false);
    EXPECT_TRUE(animate->isPaused());
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_TRUE(emitter->state->suspended);
    steps(30);
    EXPECT_FLOAT_EQ(animated->getComponent<CO2DNode>()->getPos().x, x);

    // The first resume brings the animation count to 0 and thaws; the stage stays paused.
    stage->resume(true);
    EXPECT_FALSE(animate->isPaused());
    EXPECT_TRUE(anim->isPlaying());
    EXPECT_EQ(anim->getCurrentFrame(), 0);
    EXPECT_FALSE(emitter->state->suspended);
    EXPECT_TRUE(globalPause);
    EXPECT_EQ(counter.resumedCount, 0);
    stage->resume(false);
    EXPECT_FALSE(globalPause);
    EXPECT_EQ(counter.resumedCount, 1);
    // The property animation goes on from where it stopped.
    steps(1);
    EXPECT_NEAR(animated->getComponent<CO2DNode>()->getPos().x, x + 200.0f / 120.0f, 0.01f);
    EXPECT_TRUE(stage->priv()->pausedAnimations.empty());
    EXPECT_TRUE(stage->priv()->pausedAnimationWatches.empty());
}

TEST_F(PlayPauseTest, OnlyWhatRanIsFrozenAndEachEntityIsWatchedOnce) {
    KZEntity* animated = addAnimated(stageEntity);
    // Listeners of the entity's removal other than the stage's (a drawing system's, say).
    const size_t others = animated->eventRemovedFromParent.listenerCount();
    COAnimate* animate = animated->getComponent<COAnimate>();
    COParticleEmitter* emitter = animated->getChildAt(1)->getComponent<COParticleEmitter>();
    // Paused by someone else: not ours to restart.
    animate->setPaused(true);
    emitter->stop();
    stage->pause(true);
    COPlayStagePrivate* d = stage->priv();
    EXPECT_EQ(d->pausedAnimations.count(animated), 0u);
    EXPECT_EQ(d->pausedAnimations.count(animated->getChildAt(1)), 0u);
    // A second freeze while the count is 1 (the day set-up does this) records again, one watch.
    animate->setPaused(false);
    stage->stopAnimations(stageEntity);
    EXPECT_EQ(d->pausedAnimations.at(animated), std::vector<std::string>{"COAnimate"});
    animated->getChildAt(0)->getComponent<CO2DAnim>()->play();
    stage->stopAnimations(stageEntity);
    // The stage's own background, the sprite and the animated entity.
    EXPECT_EQ(d->pausedAnimationWatches.size(), 3u);
    EXPECT_EQ(animated->eventRemovedFromParent.listenerCount() +
                  animated->eventRemovedFromParent.pendingChangeCount(),
              others + 1);
    stage->resume(true);
    EXPECT_FALSE(animate->isPaused());
    EXPECT_EQ(animated->eventRemovedFromParent.listenerCount(), others);
}

TEST_F(PlayPauseTest, AnEntityRemovedWhileFrozenIsForgotten) {
    KZEntity* kept = addAnimated(stageEntity);
    KZEntity* removed = addAnimated(stageEntity);
    stage->pause(true);
    KZEntityPtr held = removed->removeFromParent();
    EXPECT_EQ(stage->priv()->pausedAnimations.count(removed), 0u);
    // Its children go when it goes.
    KZEntity* removedSprite = removed->getChildAt(0);
    held = nullptr;
    root->update(0.0f);
    EXPECT_EQ(stage->priv()->pausedAnimations.count(removedSprite), 0u);
    stage->resume(true);
    EXPECT_FALSE(kept->getComponent<COAnimate>()->isPaused());
}

TEST_F(PlayPauseTest, TheStageGoingWhilePausedLetsGoOfTheFlag) {
    stage->pause(true);
    stage->pause(false);
    ASSERT_TRUE(globalPause);
    KZEntityPtr gone = stageEntity->removeFromParent();
    gone = nullptr;
    root->update(0.0f);
    EXPECT_FALSE(globalPause);
}

TEST_F(PlayPauseTest, LosingTheFocusOpensThePausePadOnce) {
    PLWindow* window = openWindow(true);
    stage->connectFocusHandlers();
    COPlayStagePrivate* d = stage->priv();
    d->subMenu = stageEntity->appendNewChild("");
    d->subMenu->addComponent<CO2DRenderable>()->setVisible(false);
    window->eventDeactivated.raise();
    EXPECT_TRUE(isVisible(d->subMenu));
    EXPECT_EQ(d->pauseCount, 2);
    window->eventActivated.raise();
    EXPECT_EQ(d->pauseCount, 1);
    EXPECT_TRUE(globalPause);
    stage->hideSubMenu();
    EXPECT_FALSE(globalPause);

    // Under the intro pad: paused once more, no pause pad.
    d->introPad = stageEntity->appendNewChild("");
    d->introPad->addComponent<CO2DRenderable>();
    stage->pause(false);
    window->eventDeactivated.raise();
    EXPECT_FALSE(isVisible(d->subMenu));
    EXPECT_EQ(d->pauseCount, 2);
    window->eventActivated.raise();
    EXPECT_EQ(d->pauseCount, 1);
}

TEST_F(PlayPauseTest, TimersStopWhileTheStageIsPaused) {
    KZEntity* timed = stageEntity->appendNewChild("");
    COTimer* timer = timed->addComponent<COTimer>();
    timer->interval = 10.0f;
    timer->start();
    steps(6);
    const float before = timer->elapsed;
    stage->pause(false);
    steps(30);
    EXPECT_FLOAT_EQ(timer->elapsed, before);
    stage->resume(false);
    steps(6);
    EXPECT_NEAR(timer->elapsed, before + 0.1f, 1e-4f);
}
