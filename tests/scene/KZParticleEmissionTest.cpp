/*
 * Steps a particle simulation in fixed time steps and checks when an emission ends, which events
 * the host hears and in what order, and what suspending, stopping, restarting or rebinding does to
 * it. Tests bind a description, start the emission, run updates and then compare the host's event
 * list with the simulation's public state. The event list grows over a whole test unless it is
 * cleared, so the expected lists cover everything since the last clear. A last test drives an
 * emitter of its own with extreme rates and rectangles.
 */
#include "ParticleTestSupport.h"

#include "support/LogCapture.h"

#include <cmath>
#include <limits>

using namespace particletest;

namespace {

using Events = std::vector<std::string>;

class Emission : public SimulationTest {
protected:
    // Updates until an event is heard or the limit is reached; the number of updates run.
    int stepsUntilEvent(int limit) {
        // Events heard earlier are left out by comparing with this count, so the helper can be
        // used again in the middle of a test.
        const size_t heard = host.events.size();
        for (int i = 1; i <= limit; ++i) {
            sim.update(kStep);
            if (host.events.size() != heard) {
                return i;
            }
        }
        // No expected count is negative, so an event that never comes fails the comparison and
        // doesn't loop on.
        return -1;
    }
};

TEST_F(Emission, EndsOnceThenTheLastParticleGoesThenItIsFinished) {
    bind(oneKind(0.5f, 60, 0.3f));
    start();
    // The end is checked before the step is added: 0.5 s is 30 steps of 1/60 s, so update 31 finds
    // the time used up.
    EXPECT_EQ(stepsUntilEvent(100), 31);
    EXPECT_EQ(host.events, Events{"emissionFinished"});
    EXPECT_FALSE(sim.emitting);
    EXPECT_EQ(sim.emissionTime, 0);
    EXPECT_GT(sim.particleCount(), 0) << "particles outlive their emission";
    // Particles live 0.3 s, or 18 steps, so 60 updates outlast the last one born.
    steps(60);
    EXPECT_EQ(host.events, (Events{"emissionFinished", "allParticlesGone", "finished"}));
    EXPECT_EQ(sim.particleCount(), 0);
    steps(60);
    EXPECT_EQ(host.events.size(), 3u) << "nothing more without a new start";
}

TEST_F(Emission, AnEmissionThatSpawnsNothingFinishesWithoutAllParticlesGone) {
    const struct {
        const char* name;
        float life;
        float rate;
        int updates; // until the emission ends
    } cases[] = {{"MissingLife", -1, 60, 1}, {"RateZero", 0.25f, 0, 16}};
    for (const auto& c : cases) {
        // The cases share one host, so the events of the case before would count here.
        host.events.clear();
        bind(oneKind(c.life, c.rate, 1));
        start();
        // A life of -1 is already over in the first update. With 0.25 s, 15 steps pass and update
        // 16 ends the emission.
        EXPECT_EQ(stepsUntilEvent(100), c.updates) << c.name;
        steps(100);
        EXPECT_EQ(host.events, (Events{"emissionFinished", "finished"})) << c.name;
        EXPECT_EQ(sim.particleCount(), 0);
    }
}

TEST_F(Emission, StopRaisesNothingAndStartRunsAFullEmissionAgain) {
    bind(oneKind(0.5f, 60, 0.1f));
    start();
    steps(20);
    sim.emitting = false; // stop
    sim.emissionTime = 0;
    steps(30);
    // The stop raises no emissionFinished, but the particles already born still die after 0.1 s
    // and report that.
    EXPECT_EQ(host.events, Events{"allParticlesGone"});
    EXPECT_EQ(sim.particleCount(), 0);
    host.events.clear();
    start();
    EXPECT_EQ(stepsUntilEvent(100), 31);
    steps(30);
    // The stopped emission and the restarted one finish as one.
    EXPECT_EQ(host.events, (Events{"emissionFinished", "allParticlesGone", "finished"}));
}

TEST_F(Emission, EachEmissionFinishesWhenItsOwnParticlesAreGone) {
    bind(oneKind(0.1f, 60, 0.5f));
    start();
    steps(10);
    // The first emission ended in update 7, yet its particles live 30 steps, so those of both
    // emissions are alive together for a while.
    start(); // a second emission while the first one's particles still live
    steps(7);
    EXPECT_EQ(host.events, (Events{"emissionFinished", "emissionFinished"}));
    // That makes 40 updates in all. The first emission's last particle, born by update 7, is gone,
    // while those born after update 10 live on. The particle count hasn't reached 0, so
    // allParticlesGone waits.
    steps(23);
    EXPECT_EQ(host.events, (Events{"emissionFinished", "emissionFinished", "finished"}))
        << "the first emission's particles are gone, the second's are not";
    steps(40);
    EXPECT_EQ(host.events, (Events{"emissionFinished", "emissionFinished", "finished",
                                   "allParticlesGone", "finished"}));
}

TEST_F(Emission, SuspensionHoldsSpawningAndTheEffectWhileTheClockAndParticlesRunOn) {
    auto description = oneKind(0.5f, 60, 2, 60, 0);
    // The whole effect fades from 1 to 0 over the emission, so its opacity is below 1 after ten
    // steps.
    description->globalVisibility = {1, 0};
    bind(std::move(description));
    start();
    steps(10);
    const int born = sim.particleCount();
    const float opacity = host.opacity;
    const float x = particle(0).x;
    sim.suspended = true;
    host.opacity = 0.9f; // nothing re-evaluates it while suspended
    steps(10);
    EXPECT_EQ(sim.particleCount(), born);
    EXPECT_FLOAT_EQ(sim.emissionTime, 20 * kStep);
    EXPECT_FLOAT_EQ(host.opacity, 0.9f);
    EXPECT_GT(particle(0).x, x);
    EXPECT_LT(opacity, 1);
    // 20 updates have run already, and 20 + 11 = 31 is the same length as without suspension.
    EXPECT_EQ(stepsUntilEvent(40), 11) << "the emission ends while suspended";
    EXPECT_EQ(sim.particleCount(), born);
    sim.suspended = false;
}

TEST_F(Emission, RebindingResetsTheEmissionAndKeepsTheSpriteCache) {
    host.sprites["other"] = std::make_unique<TestSprite>(std::vector<int>{10});
    bind(oneKind(1, 60, 1));
    start();
    steps(5);
    auto second = oneKind(1, 60, 1);
    second->start[0].resName = "other";
    // Holds the first description alive through the rebinding, because particles born from it are
    // still in the list.
    auto keep = std::move(data);
    bind(std::move(second));
    EXPECT_FALSE(sim.emitting);
    EXPECT_EQ(sim.emissionTime, 0);
    EXPECT_EQ(sim.spawnAccumulators, std::vector<float>{0});
    EXPECT_EQ(host.acquired, (Events{"dot", "other"}));
    // The simulation outlives the local keep, so the particles must go before their description
    // does.
    sim.list->particles.clear();
}

} // namespace

namespace {

// Descriptions that would spawn without end or past the int range: the emitter fills up to its
// limit once (one error line) and picks spawn points inside a rectangle as wide as int allows.
TEST_F(Emission, RatesAndRectanglesPastWhatCanBeShownStayBounded) {
    // At 1e8 per second one step asks for about 1.7 million particles. The widest rectangle spans
    // 2^32 - 1, which doesn't fit an int32_t.
    const struct {
        const char* name;
        float rate;
        int32_t left, right;
        int atLeast; // live after the first spawning update
        int reports;
    } cases[] = {
        {"HugeRate", 1e8f, 0, 0, COParticleEmitterPrivate::maxParticles, 1},
        {"WidestRectangle", 120, std::numeric_limits<int32_t>::min(),
         std::numeric_limits<int32_t>::max(), 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A simulation of its own per case: particles keep their description to the end.
        auto description = oneKind(1, c.rate, 10);
        description->left = description->top = c.left;
        description->right = description->bottom = c.right;
        // Declared after the description, so it is destroyed first and its particles never outlive
        // what they refer to.
        COParticleEmitterPrivate emitter(&host);
        emitter.setEmitterData(description.get(), "");
        emitter.emitting = true;
        LogCapture log;
        emitter.update(kStep); // the first update only collects time
        emitter.update(kStep);
        EXPECT_GE(emitter.particleCount(), c.atLeast);
        for (int i = 0; i < 30; ++i) {
            emitter.update(kStep);
        }
        EXPECT_LE(emitter.particleCount(), COParticleEmitterPrivate::maxParticles);
        // Particles live 10 s, so the emitter stays full through the 30 further updates and would
        // like to spawn in each, yet the line is logged once.
        EXPECT_EQ(log.count("live particles; spawning waits"), c.reports) << log.text();
        for (const auto& particle : emitter.list->particles) {
            EXPECT_TRUE(std::isfinite(particle->state().x));
        }
    }
}

} // namespace
