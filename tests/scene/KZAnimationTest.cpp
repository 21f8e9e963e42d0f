/*
 * Checks how keyframe animations store, evaluate and apply float tracks. Animations are built
 * through KZAnimation::addKey, which turns a class id and a property path into a track. The first
 * tests evaluate tracks directly, with no entity involved, and cover interpolation, key order,
 * path lookup and length. The later ones attach components to an entity, call applyAt and read the
 * properties back.
 */
#include "SceneTestComponents.h"
#include "SceneTestSupport.h"

#include "entity/EntityTestSupport.h"
#include "scene/CO2DAnim.h"
#include "scene/KZAnimation.h"
#include "support/LogCapture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using entitytest::EntityTest;

// A one-track animation on "alpha" from keys (time, value, method).
KZAnimationPtr alphaTrack(std::initializer_list<std::tuple<float, float, int>> keys) {
    KZAnimationPtr animation(new KZAnimation());
    for (const auto& [time, value, method] : keys) {
        KZAnimation::addKey(COTweenTarget::classId(), "alpha", animation.get(), time, value,
                            method);
    }
    return animation;
}

// Looks at the first track alone, so the animation must hold at least one; begin() of an empty
// container cannot be dereferenced.
float valueAt(KZAnimation* animation, float time) {
    return animation->tracks().begin()->second->evaluate(time);
}

// The second key alone carries the method under test, because a segment is shaped by the key that
// ends it. Halfway from 0 to 10, method 1 gives 10 * 0.25 = 2.5 and method 3 gives 10 * 0.125 =
// 1.25.
TEST(KZAnimationTest, EachMethodInterpolatesTheSegmentByTheLaterKey) {
    struct Case {
        int method;
        float atHalf;
    };
    const float pi = 3.1415927f;
    // Keys (0, 0), (1, 10); methods 5 and 6 mirror the slope outside the track, so both
    // are linear at the midpoint of a lone segment.
    const Case cases[] = {{0, 5.0f},
                          {1, 2.5f},
                          {2, 10.0f * std::sqrt(0.5f)},
                          {3, 1.25f},
                          {4, 10.0f * (1.0f - std::cos(0.5f * pi)) * 0.5f},
                          {5, 5.0f},
                          {6, 5.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        KZAnimationPtr animation = alphaTrack({{0.0f, 0.0f, 0}, {1.0f, 10.0f, c.method}});
        EXPECT_FLOAT_EQ(valueAt(animation.get(), 0.5f), c.atHalf);
        // Keys are hit exactly, whatever the method.
        EXPECT_FLOAT_EQ(valueAt(animation.get(), 1.0f), 10.0f);
        EXPECT_FLOAT_EQ(valueAt(animation.get(), 0.0f), 0.0f);
    }
    EXPECT_NEAR(valueAt(alphaTrack({{0, 0, 0}, {1, 10, 2}}).get(), 0.5f), 7.0711f, 1e-4f);
}

TEST(KZAnimationTest, CurvedMethodsReadTheNeighbouringKeys) {
    // Keys 0, 10, 30, 0 at 0..3: the middle segment sees y0 = 0 and y3 = 0.
    for (int method : {5, 6}) {
        SCOPED_TRACE(method);
        // Time 1.5 lies between the keys at 1 and 2, so the key at time 2 carries the method; the
        // segment runs from 10 to 30 at t = 0.5.
        KZAnimationPtr animation = alphaTrack({{0, 0, 0}, {1, 10, 0}, {2, 30, method}, {3, 0, 0}});
        // Method 5 has a0 = -20, a1 = 10 and a2 = 30, so -2.5 + 2.5 + 15 + 10 = 25. Method 6 is a
        // Catmull-Rom form: 0.5 * (20 + 15 + 17.5 - 7.5) = 22.5. A straight line would give 20, so
        // both results show that the outer keys count.
        const float expected = method == 5 ? [] {
            const float a0 = 0 - 30 - 0 + 10, a1 = 0 - 10 - a0, a2 = 30 - 0;
            return a0 * 0.125f + a1 * 0.25f + a2 * 0.5f + 10;
        }()
                                           : 0.5f * (20 + 30 * 0.5f + (0 - 50 + 120 - 0) * 0.25f +
                                                     (30 - 0 - 90 + 0) * 0.125f);
        EXPECT_FLOAT_EQ(valueAt(animation.get(), 1.5f), expected);
    }
}

TEST(KZAnimationTest, OutsideTheKeysTheEndValuesHold) {
    KZAnimationPtr animation = alphaTrack({{0, 0, 0}, {1, 1, 0}});
    EXPECT_FLOAT_EQ(valueAt(animation.get(), -1.0f), 0.0f);
    EXPECT_FLOAT_EQ(valueAt(animation.get(), 0.25f), 0.25f);
    EXPECT_FLOAT_EQ(valueAt(animation.get(), 2.0f), 1.0f);

    // With one key there is no segment to interpolate, so its value holds before, at and after its
    // time and its method plays no part.
    KZAnimationPtr single = alphaTrack({{0.5f, 7, 3}});
    for (float t : {-5.0f, 0.5f, 9.0f}) {
        EXPECT_FLOAT_EQ(valueAt(single.get(), t), 7.0f);
    }
}

TEST(KZAnimationTest, UnknownMethodReportsAndGivesTheLaterValue) {
    LogCapture log;
    KZAnimationPtr animation = alphaTrack({{0, 0, 0}, {1, 10, 7}});
    // A single evaluation is made, so exactly one report is expected, and the result jumps to 10
    // instead of blending to 5.
    EXPECT_FLOAT_EQ(valueAt(animation.get(), 0.5f), 10.0f);
    EXPECT_EQ(log.count("invalid interpolation method!"), 1);
}

TEST(KZAnimationTest, KeysStayInTimeOrderAndAKeyAtTheSameTimeOnlyTakesTheValue) {
    // Added out of order, with the replaced key's method (1) kept over the new one (0).
    KZAnimationPtr animation = alphaTrack({{2, 20, 0}, {0, 0, 0}, {1, 10, 1}, {1, 4, 0}});
    const auto& keys = animation->tracks().begin()->second->keys();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_FLOAT_EQ(keys[0]->time, 0.0f);
    EXPECT_FLOAT_EQ(keys[1]->time, 1.0f);
    EXPECT_FLOAT_EQ(keys[2]->time, 2.0f);
    EXPECT_FLOAT_EQ(keys[1]->value, 4.0f);
    EXPECT_EQ(keys[1]->method, 1);
    EXPECT_FLOAT_EQ(valueAt(animation.get(), 0.5f), 1.0f); // quadratic: 4 * 0.25
}

TEST(KZAnimationTest, PathsResolveOnlyToFloatCompatibleProperties) {
    // A path names a property, optionally followed by one member of a class-valued property. The
    // two flags expect, in turn, that the path can be animated and that a member was resolved.
    struct Case {
        int classId;
        const char* path;
        bool usable;
        bool withMember;
    };
    const int target = COTweenTarget::classId();
    const Case cases[] = {
        {target, "alpha", true, false},
        {target, "count", true, false}, // integral types are compatible
        {target, "pos.x", true, true},
        {target, ".pos..y.", true, true},                // empty pieces are dropped
        {COTweenChild::classId(), "alpha", true, false}, // inherited
        {target, "label", false, false},
        {target, "pos", false, false}, // a class value without a member
        {target, "pos.z", false, false},
        {target, "pos.x.y", false, false},
        {target, "alpha.x", false, false},
        {target, "missing", false, false},
        {target, "", false, false},
        {typeOf<float>()->getId(), "alpha", false, false}, // not a class
        {-1, "alpha", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const KZResolvedProperty resolved = KZAnimation::resolvePath(c.path, c.classId);
        EXPECT_EQ(resolved.usable(), c.usable);
        EXPECT_EQ(resolved.member != nullptr, c.withMember);
    }
    KZAnimationPtr animation(new KZAnimation());
    // An unusable path must leave nothing behind, not even an empty track, and an animation
    // without tracks has length zero.
    KZAnimation::addKey(target, "label", animation.get(), 0, 1);
    EXPECT_TRUE(animation->tracks().empty());
    EXPECT_FLOAT_EQ(KZAnimation::length(animation.get()), 0.0f);
}

TEST(KZAnimationTest, LengthIsTheLatestLastKey) {
    KZAnimationPtr animation(new KZAnimation());
    const int id = COTweenTarget::classId();
    // The tracks end at 1.5, 2.0 and 0.5. The longest is added in the middle, so taking the first
    // or the last track would fail here.
    KZAnimation::addKey(id, "alpha", animation.get(), 1.5f, 0);
    KZAnimation::addKey(id, "pos.y", animation.get(), 2.0f, 0);
    KZAnimation::addKey(id, "pos.x", animation.get(), 0.5f, 0);
    EXPECT_FLOAT_EQ(KZAnimation::length(animation.get()), 2.0f);
    EXPECT_EQ(animation->tracks().size(), 3u);
}

class KZAnimationApplyTest : public EntityTest {};

TEST_F(KZAnimationApplyTest, ApplyWritesThroughTheSettersAndAMemberPathKeepsTheOtherMember) {
    KZEntity* entity = holder->appendNewChild("");
    // The keys below use COTweenTarget's class id while the entity carries a COTweenChild, so
    // applyAt has to find the component through its base class.
    auto* target = entity->addComponent<COTweenChild>();
    target->pos = KZ2DVec(3, 4);

    KZAnimationPtr animation(new KZAnimation());
    const int id = COTweenTarget::classId();
    KZAnimation::addKey(id, "alpha", animation.get(), 0, 0);
    KZAnimation::addKey(id, "alpha", animation.get(), 1, 1);
    KZAnimation::addKey(id, "pos.x", animation.get(), 0, 10);
    KZAnimation::addKey(id, "pos.x", animation.get(), 1, 20);

    KZAnimation::applyAt(animation.get(), entity, 0.5f);
    EXPECT_FLOAT_EQ(target->alpha, 0.5f);
    // One apply writes the property once, even though the track has two keys.
    EXPECT_EQ(target->alphaWrites, 1);
    EXPECT_EQ(target->pos, KZ2DVec(15, 4));

    // y set meanwhile is kept on the next write.
    target->pos.y = 9;
    KZAnimation::applyAt(animation.get(), entity, 1.0f);
    EXPECT_EQ(target->pos, KZ2DVec(20, 9));
}

TEST_F(KZAnimationApplyTest, AnEntityWithoutTheComponentIsLeftAlone) {
    KZEntity* entity = holder->appendNewChild("");
    KZAnimationPtr animation = alphaTrack({{0, 0.25f, 0}});
    KZAnimation::applyAt(animation.get(), entity, 0.0f);
    EXPECT_TRUE(entity->getComponents().empty());
}

} // namespace

namespace {

TEST_F(KZAnimationApplyTest, NodePositionMembersAndInheritedRenderableOpacity) {
    KZEntity* entity = holder->appendNewChild("");
    CO2DNode* node = entity->addComponent<CO2DNode>();
    node->setPos(3, 4);
    CO2DAnim* sprite = entity->addComponent<CO2DAnim>();

    KZAnimationPtr animation(new KZAnimation());
    KZAnimation::addKey(CO2DNode::classId(), "pos.x", animation.get(), 0, 10);
    KZAnimation::addKey(CO2DNode::classId(), "pos.x", animation.get(), 1, 20);
    // "opacity" is declared by the renderable base and found through the sprite's class.
    KZAnimation::addKey(CO2DAnim::classId(), "opacity", animation.get(), 0, 1);
    KZAnimation::addKey(CO2DAnim::classId(), "opacity", animation.get(), 1, 0);
    KZAnimation::addKey(CO2DNode::classId(), "scaling", animation.get(), 1, 2);
    // A path that failed to resolve would add no track, so this catches it before values are
    // compared.
    ASSERT_EQ(animation->tracks().size(), 3u);

    KZAnimation::applyAt(animation.get(), entity, 0.25f);
    // At 0.25 the x track gives 10 + 0.25 * 10 = 12.5 and opacity falls to 0.75. Scaling is
    // already 2, because its single key at time 1 also covers earlier times.
    scenetest::expectNear(node->getPos(), 12.5f, 4);
    EXPECT_FLOAT_EQ(sprite->getOpacity(), 0.75f);
    EXPECT_FLOAT_EQ(node->getScaling(), 2);

    node->setPosY(9);
    KZAnimation::applyAt(animation.get(), entity, 2.0f);
    scenetest::expectNear(node->getPos(), 20, 9);
    EXPECT_FLOAT_EQ(sprite->getOpacity(), 0);
}

} // namespace
