/*
 * Drives a COParticleEmitter through small scenes and checks three things: the order and number of
 * its events, the drawer entity kept beside its own entity, and the release of shared
 * descriptions. A test binds a description with setEmitter, calls start and advances time with
 * steps, which updates only what hangs under parent. Results are read from emitter->state and from
 * the managers' entries, where a null resource shows that the last reference was given back. The
 * step counts follow from the lifetimes the fixture writes, so changing a description there means
 * recounting the steps here.
 */
#include "EmitterTestSupport.h"

using namespace particletest;

namespace {

using Events = std::vector<std::string>;

class EmitterEvents : public EmitterTest {};

// At 60 steps a second the 0.5 s emission of burst spans 30 steps, so it is over by step 31 (2 + 1
// + 28). A particle lives 0.3 s, or 18 steps, hence some remain at step 31 and none at step 61.
TEST_F(EmitterEvents, AnEmissionEndsOnceAndFinishesWhenItsLastParticleIsGone) {
    COParticleEmitter* emitter = makeEmitter();
    emitter->setEmitter("burst");
    steps(5);
    EXPECT_EQ(emitter->state->particleCount(), 0) << "binding does not start the emission";
    emitter->start();
    steps(2);
    EXPECT_EQ(emitter->state->particleCount(), 0);
    steps(1);
    EXPECT_EQ(emitter->state->particleCount(), 1) << "once more than 1/60 s is collected";
    steps(28);
    EXPECT_EQ(log.events, Events{"emissionFinished"});
    EXPECT_GT(emitter->state->particleCount(), 0);
    steps(30);
    EXPECT_EQ(log.events, (Events{"emissionFinished", "allParticlesGone", "finished"}));
    steps(30);
    EXPECT_EQ(log.events.size(), 3u);
}

// Without a life key the emission is over in its first step, before a particle is born, so the log
// goes straight from emissionFinished to finished.
TEST_F(EmitterEvents, AMissingLifeEndsAtOnceAndStillFinishes) {
    LogCapture capture;
    COParticleEmitter* emitter = makeEmitter();
    emitter->setEmitter("nolife");
    emitter->start();
    steps(1);
    EXPECT_EQ(log.events, (Events{"emissionFinished", "finished"}));
    steps(60);
    EXPECT_EQ(log.events.size(), 2u) << "no allParticlesGone without particles";
    EXPECT_EQ(emitter->state->particleCount(), 0);
}

TEST_F(EmitterEvents, StopRaisesNothingAndSuspensionHoldsOnlySpawning) {
    COParticleEmitter* emitter = makeEmitter();
    emitter->setEmitter("slow");
    emitter->start();
    steps(10);
    emitter->suspend();
    const int born = emitter->state->particleCount();
    // A particle of slow lives 60 steps, so none can die in these 20, and an unchanged count
    // proves that none was born either.
    steps(10);
    EXPECT_EQ(emitter->state->particleCount(), born);
    // The emission clock runs on during the suspension: 10 steps before it and 10 within it make
    // 20.
    EXPECT_FLOAT_EQ(emitter->state->emissionTime, 20 * kStep);
    emitter->resume();
    steps(2);
    EXPECT_GT(emitter->state->particleCount(), born);
    emitter->stop();
    EXPECT_FALSE(emitter->state->emitting);
    EXPECT_EQ(emitter->state->emissionTime, 0);
    // 70 steps outlast the 60-step life of the youngest particle. After stop neither
    // emissionFinished nor finished follows, only the notice that the particles are gone.
    steps(70);
    EXPECT_EQ(log.events, Events{"allParticlesGone"});
}

// ---- layers

class EmitterLayers : public EmitterTest {};

TEST_F(EmitterLayers, TheLayerIsASiblingThatFollowsTheEmittersNode) {
    COParticleEmitter* emitter = makeEmitter(true, 100, 50);
    const std::vector<KZEntity*> layers = layersOf(parent);
    ASSERT_EQ(layers.size(), 1u);
    CO2DNode* layerNode = layers[0]->getComponent<CO2DNode>();
    ASSERT_NE(layerNode, nullptr);
    EXPECT_EQ(layerNode->getPos(), KZ2DVec(100, 50));
    // The drawer holds the emitter's own list object, so births and deaths reach it without
    // copying.
    EXPECT_EQ(layers[0]->getComponent<COParticleDrawer>()->particles, emitter->state->list);

    emitterEntity->getComponent<CO2DNode>()->setPos(130, 40);
    EXPECT_EQ(layerNode->getPos(), KZ2DVec(130, 40));
    // Free particles are born where the emitter is, in the layer's space.
    emitter->setEmitter("slow");
    emitter->start();
    steps(3);
    ASSERT_GT(emitter->state->particleCount(), 0);
    // slow sets no velocity0, so the particle still has its birth position. That is 0 and not 130
    // because the layer's node already carries the emitter's offset.
    EXPECT_EQ(emitter->state->list->particles[0]->state().x, 0);
}

TEST_F(EmitterLayers, WithoutANodeItEmitsAtTheOriginAndFollowsANodeThatArrivesLater) {
    COParticleEmitter* emitter = makeEmitter(false);
    emitter->setEmitter("slow");
    emitter->start();
    steps(3);
    ASSERT_GT(emitter->state->particleCount(), 0);
    CO2DNode* node = emitterEntity->addComponent<CO2DNode>();
    node->setPos(40, 30);
    KZEntity* layer = layersOf(parent).at(0);
    EXPECT_EQ(layer->getComponent<CO2DNode>()->getPos(), KZ2DVec(40, 30));
    node->setPos(45, 30);
    EXPECT_EQ(layer->getComponent<CO2DNode>()->getPos(), KZ2DVec(45, 30));
}

TEST_F(EmitterLayers, ANewParentGetsANewLayerAndAZOrderChangeDoesNot) {
    COParticleEmitter* emitter = makeEmitter(true, 10, 10);
    emitterEntity->changeZOrder(-3, false);
    EXPECT_EQ(layersOf(parent).size(), 1u);

    KZEntity* other = KZEntitySystem::instance()->getRoot()->appendNewChild("");
    // The returned pointer keeps the entity alive while it has no parent.
    KZEntityPtr moved = emitterEntity->removeFromParent();
    other->appendChild(moved);
    ASSERT_EQ(layersOf(other).size(), 1u);
    const std::vector<KZEntity*> old = layersOf(parent);
    ASSERT_EQ(old.size(), 1u) << "the earlier layer stays";
    EXPECT_EQ(old[0]->getComponent<COParticleDrawer>()->particles, emitter->state->list);
    // state->layer names the newest layer, while the drawer of the earlier one still shares the
    // same list.
    EXPECT_EQ(emitter->state->layer, layersOf(other)[0]);
    moved->removeFromParent();
    // other hangs under the root and not under parent, so the fixture's TearDown would not remove
    // it.
    other->removeFromParent();
}

TEST_F(EmitterLayers, RemovingTheEmitterRemovesItsLayersAndEmptiesTheirDrawers) {
    COParticleEmitter* emitter = makeEmitter(true, 10, 10);
    emitter->setEmitter("slow");
    emitter->start();
    steps(5);
    // Holding the layer and the list here keeps both readable after the emitter has let them go.
    KZEntityPtr layer = layersOf(parent).at(0)->selfRef();
    KZParticleListPtr list = emitter->state->list;
    ASSERT_GT(list->particles.size(), 0u);
    emitterEntity->removeComponent(COParticleEmitter::classId());
    emitterEntity->update(0); // lets the removed component go
    EXPECT_EQ(layer->getParent(), nullptr);
    EXPECT_TRUE(layersOf(parent).empty());
    EXPECT_FALSE(list->emitterAlive);
    EXPECT_TRUE(list->particles.empty());
    EXPECT_EQ(KZParticleMgr::instance()->getEntry("slow")->resource, nullptr);
    EXPECT_EQ(KZAnimDataMgr::instance()->getEntry("spark")->resource, nullptr);
}

TEST_F(EmitterLayers, DestroyingTheParentTakesEmitterAndLayerDown) {
    COParticleEmitter* emitter = makeEmitter(true, 10, 10);
    emitter->setEmitter("slow");
    emitter->start();
    steps(5);
    KZEntity* inner = parent->appendNewChild("");
    KZEntityPtr moved = emitterEntity->removeFromParent();
    inner->appendChild(moved);
    // Drops the test's own reference, so that taking inner away can destroy the emitter.
    moved.reset();
    inner->removeFromParent();
    parent->update(0);
    EXPECT_TRUE(layersOf(parent).empty()) << "the earlier layer went with the emitter";
    EXPECT_EQ(KZParticleMgr::instance()->getEntry("slow")->resource, nullptr);
}

// ---- shared descriptions

class EmitterDescriptions : public EmitterTest {};

TEST_F(EmitterDescriptions, ShareOneAndReleaseTheEarlierOneWhenItsParticlesAreGone) {
    COParticleEmitter* first = makeEmitter();
    COParticleEmitter* second = makeEmitter();
    // makeEmitter left the second entity as the expected one, but the log hears both emitters, so
    // the check is turned off.
    log.expectedEntity = nullptr;
    first->setEmitter("burst");
    second->setEmitter("burst");
    KZParticleMgr* mgr = KZParticleMgr::instance();
    EXPECT_EQ(mgr->getEntry("burst")->refCount, 2);
    EXPECT_EQ(first->state->description(), second->state->description());

    first->start();
    steps(10);
    ASSERT_GT(first->state->particleCount(), 0);
    first->setEmitter("slow");
    EXPECT_EQ(mgr->getEntry("burst")->refCount, 2) << "its particles still read it";
    // 30 steps outlast burst's 18-step particles. slow is bound but not started, so the count can
    // fall to 0.
    steps(30);
    EXPECT_EQ(first->state->particleCount(), 0);
    EXPECT_EQ(mgr->getEntry("burst")->refCount, 1);
    // second was never started and has no particles to wait for, so its hold on burst ends at
    // once.
    second->setEmitter("slow");
    EXPECT_EQ(mgr->getEntry("burst")->resource, nullptr);
    EXPECT_EQ(mgr->getEntry("slow")->refCount, 2);
    // The sprites of the first binding stay cached until the emitter goes.
    EXPECT_EQ(KZAnimDataMgr::instance()->getEntry("spark")->refCount, 2);
}

} // namespace
