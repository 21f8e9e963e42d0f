/*
 * Tests particles from the bottom up: angle and polygon helpers, force areas, births, motion,
 * sprite frames and at last the drawn vertices. Angles are in degrees and grow counter-clockwise
 * on a screen whose y axis points down, so 90 means upward and negative y. Motion is kept as a
 * position and the one before it, and an update applies the acceleration that the update before it
 * set. Many tests therefore run one update to prime a particle before they measure. Descriptions
 * must outlive the particles born from them, so loops that bind a new one empty the list first.
 */
#include "ParticleTestSupport.h"

#include "os/test/RecordingRenderDevice.h"
#include "scene/KZParticleForce.h"
#include "scene/KZParticleMath.h"

#include <cmath>
#include <set>

using namespace particletest;

namespace {

// ---- vector helpers and forces

struct AngleCase {
    float x, y, degrees;
};

TEST(ParticleMath, AngleOfVectorInScreenOrientation) {
    // The last two cases pin down the tolerance. A vector of 0.00005 each way counts as zero and
    // reads 0, and a y of 0.00001 counts as 0, so the angle is 180 and not close to -180.
    const AngleCase cases[] = {{1, 0, 0},          {0, -1, 90},   {0, 1, -90},
                               {-1, 0, 180},       {-1, -1, 135}, {-1, 1, -135},
                               {0, 0, 0},          {1, -1, 45},   {0.00005f, 0.00005f, 0},
                               {-3, 0.00001f, 180}};
    for (const AngleCase& c : cases) {
        EXPECT_NEAR(angleOfVector(c.x, c.y), c.degrees, 1e-4) << c.x << "," << c.y;
    }
    // The reverse of angleOfVector: 90 degrees at length 2 points straight up, which is (0, -2).
    const KZ2DVec up = vectorFromAngle(90, 2);
    EXPECT_NEAR(up.x, 0, 1e-6);
    EXPECT_FLOAT_EQ(up.y, -2);
    // A zero vector has no direction and comes back as it is, with no division by its length.
    EXPECT_EQ(normalise(KZ2DVec(0, 0)), KZ2DVec(0, 0));
    EXPECT_FLOAT_EQ(normalise(KZ2DVec(3, -4)).y, -0.8f);
}

TEST(ParticleMath, PointInPolygonCountsUpperAndRightEdgesInside) {
    // Points on the edges at x = 10 and y = 10 are inside, those at x = 0 and y = 0 are not. Of
    // two areas that share an edge, a point on it therefore belongs to one.
    const std::vector<KZ2DVec> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const struct {
        KZ2DVec point;
        bool inside;
    } cases[] = {{{5, 5}, true},  {{5, 10}, true},  {{10, 5}, true}, {{5, 0}, false},
                 {{0, 5}, false}, {{11, 5}, false}, {{5, -1}, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(pointInPolygon(c.point, square), c.inside) << c.point.x << "," << c.point.y;
    }
    EXPECT_FALSE(pointInPolygon(KZ2DVec(0, 0), {}));
}

// A square around the origin that reaches size in each direction, so its sides are twice as long.
KZParticleForceData areaAround(float size) {
    KZParticleForceData data;
    data.polygon = {{-size, -size}, {size, -size}, {size, size}, {-size, size}};
    return data;
}

TEST(ParticleForce, PointForcePushesAwayWithinItsFanOnly) {
    KZParticleForceData data = areaAround(100);
    data.pointForce = true;
    data.str = {4};
    data.angle = {0};
    // The range is the full width of the fan: 90 around angle 0 reaches from -45 to 45. The case
    // (7, -7.1) lies at about 45.4 degrees, just outside.
    data.range = {90};
    KZParticleForce force(data);
    // forceAt works with the values that evaluate has read from the curves, so this has to come
    // first.
    force.evaluate(0.5f);
    const struct {
        KZ2DVec d;
        bool affected;
    } cases[] = {{{10, 0}, true},   {{8.66f, -5}, true}, {{8.66f, 5}, true},
                 {{0, -10}, false}, {{-10, 0}, false},   {{7, -7.1f}, false}};
    for (const auto& c : cases) {
        // Starts at a value that is no valid result, to show that a point out of reach gets a zero
        // written and not the old contents.
        KZ2DVec push(9, 9);
        EXPECT_EQ(force.forceAt(c.d, push), c.affected) << c.d.x << "," << c.d.y;
        if (c.affected) {
            // The strength is the same at each distance: the direction is scaled to length 1
            // before it is multiplied by 4.
            EXPECT_NEAR(std::hypot(push.x, push.y), 4, 1e-5);
            // The cross product of two vectors on one line is 0.
            EXPECT_NEAR(push.x * c.d.y - push.y * c.d.x, 0, 1e-4) << "along d";
        } else {
            EXPECT_EQ(push, KZ2DVec(0, 0));
        }
    }
    KZ2DVec push;
    // The direction is inside the fan here, so it is the area, reaching to 100, that rules the
    // point out.
    EXPECT_FALSE(force.forceAt(KZ2DVec(150, 0), push)) << "outside the area";
}

TEST(ParticleForce, DirectionalForceFollowsItsCurvesOverTheEmission) {
    KZParticleForceData data = areaAround(10);
    data.str = {0, 6};
    data.angle = {90};
    KZParticleForce force(data);
    // Halfway through the emission the strength is halfway from 0 to 6, so the push is 3, and
    // upward is negative y.
    force.evaluate(0.5f);
    KZ2DVec push;
    EXPECT_TRUE(force.forceAt(KZ2DVec(1, 1), push));
    EXPECT_NEAR(push.x, 0, 1e-6);
    EXPECT_FLOAT_EQ(push.y, -3);
    EXPECT_FLOAT_EQ(force.data().currentRange, 0) << "an empty curve reads 0";
}

// ---- spawning

class Spawning : public SimulationTest {};

TEST_F(Spawning, RateTenWithSixtiethStepsSpawnsInTheUpdateThatFindsTheIntervalPassed) {
    bind(oneKind(10, 10, 100));
    start();
    std::vector<int> bornAt;
    for (int update = 1; update <= 15; ++update) {
        const int before = sim.particleCount();
        sim.update(kStep);
        if (sim.particleCount() != before) {
            EXPECT_EQ(sim.particleCount() - before, 1);
            // The interval is 0.1 s. After six updates the sum is 6/60 = 0.1, which doesn't yet
            // count as passed. After seven it is 0.117, so update 8 spawns and keeps 1/60. Six
            // more steps bring it back to 7/60, and update 15 spawns again.
            bornAt.push_back(update);
            // That update adds no time: what is left over is the time before it, less 0.1.
            EXPECT_NEAR(sim.spawnAccumulators[0], 7 * kStep - 0.1f, 1e-6);
        }
    }
    EXPECT_EQ(bornAt, (std::vector<int>{8, 15}));
}

// The interval is one divided by the rate, so zero and negative rates have no usable interval and
// must be caught beforehand.
TEST_F(Spawning, ARateOfZeroOrLessSpawnsNothing) {
    for (float rate : {0.0f, -5.0f}) {
        bind(oneKind(10, rate, 100));
        start();
        steps(200);
        EXPECT_EQ(sim.particleCount(), 0) << rate;
    }
}

TEST_F(Spawning, BirthDirectionsSpreadOverTheFanInWholeDegrees) {
    const struct {
        float angle, range, low, high;
    } cases[] = {{90, 30, 75, 105}, {90, 0, 90, 90}, {-45, 10, -50, -40}};
    for (const auto& c : cases) {
        bind(oneKind(100, 600, 100, 60, c.angle, c.range));
        start();
        // Ten births per step give close to 300 particles, enough for each of up to 31 directions
        // to turn up.
        steps(30);
        std::set<float> seen;
        for (const auto& p : sim.list->particles) {
            const float a = p->state().birth.emissionAngle;
            EXPECT_GE(a, c.low);
            EXPECT_LE(a, c.high);
            EXPECT_EQ(a, std::floor(a));
            seen.insert(a);
        }
        // Both ends of the fan count: 75 to 105 holds 31 whole degrees, and a range of 0 leaves
        // one.
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.high - c.low + 1)) << c.angle;
        sim.list->particles.clear();
    }
}

TEST_F(Spawning, StartFramesStayWithinTheSpriteFrames) {
    // Frame times are in milliseconds. At 5000 each, no frame changes within the 20 steps, so the
    // frames seen are those of birth.
    host.sprites["three"] = std::make_unique<TestSprite>(std::vector<int>{5000, 5000, 5000});
    host.sprites["none"] = std::make_unique<TestSprite>(std::vector<int>{});
    // A fixed start frame is cut to a whole number and held within the sprite: 1.9 gives 1, 7
    // gives the last frame 2, and -1 gives 0. Without frames, or without a sprite, it is 0.
    const struct {
        const char* sprite;
        bool random;
        float startFrame;
        std::set<int> frames;
    } cases[] = {{"three", true, 0, {0, 1, 2}}, {"three", false, 7, {2}}, {"three", false, -1, {0}},
                 {"three", false, 1.9f, {1}},   {"none", true, 0, {0}},   {"none", false, 3, {0}},
                 {"missing", false, 2, {0}}};
    for (const auto& c : cases) {
        auto description = oneKind(100, 600, 100);
        description->start[0].resName = c.sprite;
        description->start[0].randStartFrame = c.random;
        description->start[0].startFrame = {c.startFrame};
        bind(std::move(description));
        start();
        steps(20);
        // A set, because the random case has to show all three frames, not just stay within them.
        std::set<int> frames;
        for (const auto& p : sim.list->particles) {
            frames.insert(p->state().currentFrame);
        }
        EXPECT_EQ(frames, c.frames) << c.sprite << " " << c.startFrame;
        steps(20); // advancing frames on a sprite without frames reads nothing
        sim.list->particles.clear();
    }
}

TEST_F(Spawning, FreeParticlesAreBornInTheLayerSpaceAndAttachedOnesInTheEmitters) {
    host.emitterPos = KZ2DVec(100, 50);
    host.layerPos = KZ2DVec(30, 20);
    for (bool attached : {false, true}) {
        auto description = oneKind(100, 600, 100);
        // The expected positions span the 4 by 2 size of the rectangle from the emitter's own
        // position, so the left edge of 10 is not added.
        description->left = 10;
        description->right = 14;
        description->top = 0;
        description->bottom = 2;
        description->start[0].attachEmitter = attached;
        bind(std::move(description));
        start();
        steps(10);
        ASSERT_GT(sim.particleCount(), 0);
        for (const auto& p : sim.list->particles) {
            const KZParticleState& s = p->state();
            // A free particle starts at the emitter's position less the layer's: 100 - 30 = 70 and
            // 50 - 20 = 30. An attached one moves with its emitter, so its position starts from 0.
            const float dx = attached ? 0 : 70;
            const float dy = attached ? 0 : 30;
            EXPECT_EQ(p->isAttached(), attached);
            EXPECT_GE(s.x, dx);
            EXPECT_LE(s.x, dx + 4);
            EXPECT_GE(s.y, dy);
            EXPECT_LE(s.y, dy + 2);
        }
        sim.list->particles.clear();
    }
}

TEST_F(Spawning, SameSeedSameParticlesInBirthOrder) {
    auto run = [this](std::vector<float>& out) {
        gRandomGenerator.seed(77);
        auto description = oneKind(2, 120, 0.5f, 80, 90, 60);
        // The random motion and the two var curves below add draws to those for the direction, so
        // a change in their order would show up as different positions.
        description->start[0].motionRandom = {5};
        description->start[0].dDegree = 40;
        description->var.push_back(KZParticleParams());
        description->var[0].velocity = {20};
        description->var[0].life = {0.3f};
        bind(std::move(description));
        start();
        steps(50);
        for (const auto& p : sim.list->particles) {
            out.push_back(p->state().x);
            out.push_back(p->state().y);
            out.push_back(p->state().age);
        }
        sim.list->particles.clear();
    };
    std::vector<float> first;
    std::vector<float> second;
    run(first);
    run(second);
    ASSERT_FALSE(first.empty());
    // Compared exactly, without tolerance: the same seed must give the same floats bit for bit.
    EXPECT_EQ(first, second);
    // The list holds x, y and age for each particle, so index 5 is the age of the second one and
    // index 2 that of the first.
    for (size_t i = 5; i < first.size(); i += 3) {
        EXPECT_LE(first[i], first[i - 3]) << "older particles come first";
    }
}

// ---- motion

class Motion : public SimulationTest {
protected:
    // One particle born at once in the first update, the only one of its emission.
    KZParticleState& spawnOne(std::unique_ptr<KZParticleEmitterData> description) {
        description->start[0].number = {1000};
        bind(std::move(description));
        // The birth is made directly. The emission is not started, so no further particle appears
        // and the tests can move this one with updateParticles alone.
        sim.spawnParticle(0, 0);
        return particle(0);
    }
};

TEST_F(Motion, ConstantVelocityMovesStraightAtSpeedTimesStep) {
    auto description = oneKind(10, 0, 10, 120, 30);
    description->change.push_back(KZParticleParams());
    // A change curve is a factor over the particle's life, so a constant 1 leaves the speed as it
    // was at birth.
    description->change[0].velocity = {1};
    KZParticleState& s = spawnOne(std::move(description));
    for (int i = 0; i < 20; ++i) {
        const float x = s.x;
        const float y = s.y;
        sim.updateParticles(kStep);
        // 120 per second over 1/60 s is 2 per update.
        EXPECT_NEAR(std::hypot(s.x - x, s.y - y), 2, 1e-4);
        EXPECT_NEAR(angleOfVector(s.x - x, s.y - y), 30, 1e-2);
    }
}

TEST_F(Motion, WeightAddsItsAccelerationTimesStepSquaredEachUpdate) {
    auto description = oneKind(10, 0, 10);
    description->start[0].weight = {60};
    description->change.push_back(KZParticleParams());
    description->change[0].weight = {1};
    KZParticleState& s = spawnOne(std::move(description));
    sim.updateParticles(kStep); // sets the acceleration that the next update applies
    float motion = s.y - s.prevY;
    for (int i = 0; i < 10; ++i) {
        sim.updateParticles(kStep);
        // The motion in one update grows by 60 / 3600, about 0.0167, downward. Taking y - prevY as
        // the speed shows it without a velocity field.
        EXPECT_NEAR((s.y - s.prevY) - motion, 60 * kStep * kStep, 1e-6);
        motion = s.y - s.prevY;
        EXPECT_EQ(s.x, s.prevX);
    }
}

TEST_F(Motion, ARestingParticleStaysExactlyWhereItIs) {
    // Values that binary floats can't hold exactly, so that rounding in the position update would
    // add up over 500 updates and be seen.
    host.emitterPos = KZ2DVec(0.1f, 0.7f);
    KZParticleState& s = spawnOne(oneKind(10, 0, 100));
    // moveBy shifts the previous position along with the current one. Setting x and y alone would
    // look like motion and send the particle off.
    s.moveBy(13.7f, 2.3f);
    const float x = s.x;
    const float y = s.y;
    for (int i = 0; i < 500; ++i) {
        sim.updateParticles(kStep);
    }
    EXPECT_EQ(s.x, x);
    EXPECT_EQ(s.y, y);
}

TEST_F(Motion, KeepAlignToMotionTurnsTheSpriteAlongItsPath) {
    auto description = oneKind(10, 0, 10, 60, 0);
    description->start[0].alignToMotion = true;
    description->start[0].keepATM = true;
    description->start[0].weight = {600};
    KZParticleState& s = spawnOne(std::move(description));
    for (int i = 0; i < 10; ++i) {
        sim.updateParticles(kStep);
        // The rotation follows the motion of the same update, not that of the one before.
        EXPECT_NEAR(s.rotation, angleOfVector(s.x - s.prevX, s.y - s.prevY), 1e-4);
    }
    // The particle goes 1 to the right per update and gains about 0.167 downward in each update
    // after the first, so it ends near -56 degrees. The limit of -10 leaves ample room.
    EXPECT_LT(s.rotation, -10) << "turned downward by its weight";
}

TEST_F(Motion, AForceAreaPushesOnlyParticlesInsideIt) {
    auto description = oneKind(10, 0, 10);
    KZParticleForceData wind;
    wind.polygon = {{0, 0}, {50, 0}, {50, 50}, {0, 50}};
    wind.str = {120};
    wind.angle = {0};
    description->forces.push_back(std::make_unique<KZParticleForce>(wind));
    // updateParticles runs alone in this test, so the force has to be given its current values by
    // hand.
    description->forces[0]->evaluate(0);
    // With no width or height the sprite is a single point, so its size can't decide whether the
    // particle is inside the area.
    host.sprites["dot"]->width = 0;
    host.sprites["dot"]->height = 0;
    KZParticleState& inside = spawnOne(std::move(description));
    inside.moveBy(10, 10);
    sim.spawnParticle(0, 0);
    KZParticleState& outside = particle(1);
    outside.moveBy(80, 10);
    sim.updateParticles(kStep);
    // The first update just sets the acceleration; the position follows in the next one.
    EXPECT_FLOAT_EQ(inside.accelX, 120);
    EXPECT_FLOAT_EQ(outside.accelX, 0);
    sim.updateParticles(kStep);
    EXPECT_GT(inside.x, 10);
    EXPECT_EQ(outside.x, 80);
}

TEST_F(Motion, OpacityAndColourFollowTheirCurvesTheEffectAndItsTint) {
    auto description = oneKind(10, 0, 1);
    description->start[0].visibility = {0.8f};
    description->start[0].colorR = {1};
    description->start[0].colorG = {0.5f};
    description->start[0].colorB = {0};
    description->change.push_back(KZParticleParams());
    // Fades over the particle's life of 1 s, so the factor at age 0.5 is 0.5.
    description->change[0].visibility = {1, 0};
    KZParticleState& s = spawnOne(std::move(description));
    host.opacity = 0.5f;
    host.tint = KZColor3f(0, 0, 1);
    sim.tintAmount = 0.25f;
    sim.updateParticles(0.5f); // reads at age 0
    sim.updateParticles(0.5f); // reads at age 0.5
    // Birth value, change factor and effect opacity multiply: 0.8 * 0.5 * 0.5 = 0.2.
    EXPECT_FLOAT_EQ(s.alpha, 0.8f * 0.5f * 0.5f);
    // The tint mixes a quarter of the way from the particle's colour to the host's: red 1 goes to
    // 0.75, green 0.5 to 0.375, and blue 0 rises to 0.25.
    EXPECT_FLOAT_EQ(s.r, 0.75f);
    EXPECT_FLOAT_EQ(s.g, 0.375f);
    EXPECT_FLOAT_EQ(s.b, 0.25f);
}

// ---- sprite frames

TEST(ParticleFrames, CountedLoopsRestOnTheLastFrameAndEndlessOnesRestart) {
    // Three frames of 10 ms each, with the loop starting again at frame 1, so frame 0 is shown
    // once.
    TestSprite sprite({10, 10, 10}, 1);
    // The loop count is the number of runs: 2 plays to the end, repeats 1 and 2 and then rests on
    // 2, while 1 never goes back. 0 means endless.
    const struct {
        int loopCount;
        std::vector<int> frames;
    } cases[] = {{2, {0, 1, 2, 1, 2, 2, 2, 2}},
                 {0, {0, 1, 2, 1, 2, 1, 2, 1}},
                 {1, {0, 1, 2, 2, 2, 2, 2, 2}}};
    for (const auto& c : cases) {
        KZParticleState s;
        s.anim = &sprite;
        s.loopCount = c.loopCount;
        std::vector<int> frames;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            frames.push_back(s.currentFrame);
            // Slightly more than one frame time, so each call moves on by one frame. The extra 1
            // ms per call adds up to 8 ms over eight calls, too little to skip a frame.
            s.advanceFrame(0.011f);
        }
        EXPECT_EQ(frames, c.frames) << c.loopCount;
    }
    KZParticleState outside;
    // The loop start of 9 lies beyond the two frames. Used as an index unchecked it would read
    // past them.
    TestSprite far({10, 10}, 9);
    outside.anim = &far;
    for (int i = 0; i < 6; ++i) {
        outside.advanceFrame(0.011f);
        EXPECT_LT(outside.currentFrame, 2) << "a loop start past the frames stays inside";
    }
}

} // namespace

// ---- drawing

namespace {

struct Corner {
    float x, y;
};

// Keeps the order of the recorded vertices: top left, top right, bottom left, bottom right.
std::vector<Corner> cornersOf(const os::RecordedDraw& draw) {
    std::vector<Corner> corners;
    for (const os::Vertex& v : draw.vertices) {
        corners.push_back({v.x, v.y});
    }
    return corners;
}

class Drawing : public SimulationTest {};

TEST_F(Drawing, EachParticleDrawsItsFrameCentredOnItsPositionTurnedAndScaled) {
    auto description = oneKind(10, 0, 10);
    description->start[0].drawMode = true;
    bind(std::move(description));
    sim.spawnParticle(0, 0);
    KZParticleState& s = particle(0);
    s.moveBy(50, 40);
    // The doubled frame covers 20 by 12, so its corners lie 10 and 6 away from the centre (50,
    // 40).
    s.size = 2;
    s.alpha = 0.5f;
    s.r = 1;
    s.g = 0.5f;
    s.b = 0;
    s.currentFrame = 0;

    os::RecordingRenderDevice device;
    {
        PLGraphics graphics(device);
        drawParticles(graphics, *sim.list, false);
        drawParticles(graphics, *sim.list, true); // no attached particle: nothing
        s.rotation = 90;
        drawParticles(graphics, *sim.list, false);
        // What drawing pushes for a particle must be popped again, or its transform would reach
        // whatever is drawn next.
        EXPECT_EQ(graphics.getStackDepth(), 0u);
    }
    // Three calls but two draws, since the call for attached particles finds none.
    ASSERT_EQ(device.draws().size(), 2u);
    const os::RecordedDraw& flat = device.draws()[0];
    const std::vector<Corner> expectedFlat{{40, 34}, {60, 34}, {40, 46}, {60, 46}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(cornersOf(flat)[i].x, expectedFlat[i].x, 1e-3) << i;
        EXPECT_NEAR(cornersOf(flat)[i].y, expectedFlat[i].y, 1e-3) << i;
    }
    // A drawMode of true selects additive blending.
    EXPECT_EQ(flat.blend, os::Blend::Add);
    EXPECT_EQ(flat.vertices[0].r, 255);
    // Colour channels are cut to whole bytes: 0.5 * 255 = 127.5 gives 127.
    EXPECT_EQ(flat.vertices[0].g, 127);
    EXPECT_EQ(flat.vertices[0].b, 0);
    EXPECT_EQ(flat.vertices[0].a, 127);

    // Turned a quarter counter-clockwise: the frame's top-left corner goes to the bottom-left.
    const std::vector<Corner> turned = cornersOf(device.draws()[1]);
    // The top-left corner lies at (-10, -6) from the centre. A quarter turn takes it to (-6, 10),
    // which is (44, 50) on the screen, and the opposite corner goes to (56, 30).
    EXPECT_NEAR(turned[0].x, 44, 1e-3);
    EXPECT_NEAR(turned[0].y, 50, 1e-3);
    EXPECT_NEAR(turned[3].x, 56, 1e-3);
    EXPECT_NEAR(turned[3].y, 30, 1e-3);
}

TEST_F(Drawing, AListWhoseEmitterIsGoneDrawsNothing) {
    bind(oneKind(10, 0, 10));
    sim.spawnParticle(0, 0);
    // The list is held through a shared handle and can outlast its emitter, for example in a layer
    // that still draws it.
    KZParticleListPtr kept = sim.list;
    os::RecordingRenderDevice device;
    PLGraphics graphics(device);
    drawParticles(graphics, *kept, false);
    EXPECT_EQ(device.draws().size(), 1u);
    // The flag alone must stop the drawing, because the particle is still in the list. The draw
    // count stays at 1.
    kept->emitterAlive = false;
    drawParticles(graphics, *kept, false);
    EXPECT_EQ(device.draws().size(), 1u);
}

} // namespace
