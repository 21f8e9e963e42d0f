/*
 * Exercises the render pass from entity tree to recorded output. A test builds drawables under
 * holder, calls frame() and compares the returned names, in drawing order, with what it expects;
 * drawnAs then gives the state an entity was drawn with, and device.draws() the draws of the
 * latest frame. Changes to the tree show in these records after another frame(), whereas getters
 * and containsPoint answer without one. The last tests destroy and recreate the render system to
 * check how it picks up renderables that already exist.
 */
#include "RenderTestSupport.h"

#include "support/LogCapture.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace scenetest;
using V = std::vector<std::string>;

namespace {

class RenderPassTest : public RenderTest {};

TEST_F(RenderPassTest, SiblingsDrawInZOrderThenIdAndNegativeZBehindTheParent) {
    TestDrawable* parent = drawable(holder, "P", {0, 0, 10, 10});
    parent->setDrawBG(true);
    KZEntity* p = parent->owner();
    drawable(p, "a", {}, 5);
    drawable(p, "b", {}, -1);
    drawable(p, "c", {}, 5);
    EXPECT_EQ(frame(), (V{"b", "P", "a", "c"}));
    // The background fill comes after the child behind and before the parent's content.
    ASSERT_EQ(device.draws().size(), 1u);
    EXPECT_EQ(drawnAs("b")->deviceDrawsBefore, 0u);
    EXPECT_EQ(drawnAs("P")->deviceDrawsBefore, 1u);

    // A z-order change moves the entity at the next frame.
    system->getByName("a")->changeZOrder(-5, false);
    // b rises from -1 to 7, past c at 5. The false argument makes the value absolute: added to a's
    // old 5, the -5 above would give 0, which is not negative and so not behind the parent.
    system->getByName("b")->changeZOrder(7, false);
    EXPECT_EQ(frame(), (V{"a", "P", "c", "b"}));
}

TEST_F(RenderPassTest, HiddenRenderableHidesItsSubtreeWithoutTouchingTheirFlags) {
    TestDrawable* parent = drawable(holder, "P", {});
    TestDrawable* child = drawable(parent->owner(), "C", {});
    TestDrawable* grandchild = drawable(child->owner(), "G", {});
    parent->setVisible(false);
    EXPECT_EQ(frame(), V{});
    // Setting the child's own flag cannot show it while an ancestor is hidden: getVisible and the
    // "visible" property report the combined result, getOwnVisible just the flag.
    child->setVisible(true);
    EXPECT_FALSE(child->getVisible());
    EXPECT_FALSE(grandchild->getVisible());
    EXPECT_TRUE(grandchild->getOwnVisible());
    EXPECT_FALSE(child->getPropertyValue("visible")->as<bool>());
    parent->setVisible(true);
    EXPECT_EQ(frame(), (V{"P", "C", "G"}));
    child->setVisible(false);
    EXPECT_EQ(frame(), V{"P"});
}

TEST_F(RenderPassTest, AnEntityWithoutRenderableContributesOnlyItsNodeTransform) {
    TestDrawable* parent = drawable(holder, "P", {100, 50});
    parent->setOpacity(0.5f);
    parent->setColorize({1, 0.5f, 1});
    KZEntity* middle = parent->owner()->addNewChild(0, "");
    // The values are x, y, width, height, rotation in degrees and scaling. Having no renderable,
    // middle passes on P's opacity and tint unchanged.
    addNode(middle, {10, 20, 0, 0, 90, 2});
    drawable(middle, "C", {1, 2});
    EXPECT_EQ(frame(), (V{"P", "C"}));
    const PLDrawState& s = drawnAs("C")->state;
    EXPECT_FLOAT_EQ(s.opacity, 0.5f);
    EXPECT_FLOAT_EQ(s.tint[1], 0.5f);
    EXPECT_FLOAT_EQ(s.rotation, 90);
    EXPECT_FLOAT_EQ(s.scaling, 2);
    // (1, 2) under a 90-degree turn scaled 2 lands at (4, -2) from the middle's place.
    EXPECT_NEAR(s.transform.tx, 100 + 10 + 4, 1e-3);
    EXPECT_NEAR(s.transform.ty, 50 + 20 - 2, 1e-3);

    // Removing a renderable that still has renderable descendants keeps them drawn through the
    // entity's node; removing the last one prunes the node-only chain.
    parent->owner()->removeComponent(TestDrawable::classId());
    EXPECT_EQ(frame(), V{"C"});
    EXPECT_NEAR(drawnAs("C")->state.transform.tx, 114, 1e-3);
    EXPECT_FLOAT_EQ(drawnAs("C")->state.opacity, 1);
    const size_t before = renderSystem->wrappers.size();
    system->getByName("C")->removeComponent(TestDrawable::classId());
    EXPECT_EQ(renderSystem->wrappers.size(), before - 4); // C, middle, P and the holder
    EXPECT_EQ(frame(), V{});
}

TEST_F(RenderPassTest, OpacityTintAndBlendingComposeDownTheTree) {
    // Both tints are {1, 0.5, 1}, so green alone tells the cases apart: 0.5 * 0.5 = 0.25 when
    // combined, 0.5 when the child keeps its own tint.
    struct Case {
        const char* name;
        float parentOpacity;
        float childOpacity;
        bool childRelativeColour;
        KZBlendMode childBlend;
        float opacity;
        float green;
        KZBlendMode blend;
    };
    // The blend result depends on the combined opacity: a request to disable blending holds at
    // opacity 1 but falls back to normal at 0.5, where the draw must still mix with what is behind
    // it.
    const std::vector<Case> cases = {
        {"opacities multiply", 0.5f, 0.5f, true, KZ_BLEND_NORMAL, 0.25f, 0.25f, KZ_BLEND_NORMAL},
        {"own tint only", 1, 1, false, KZ_BLEND_NORMAL, 1, 0.5f, KZ_BLEND_NORMAL},
        {"translucent draw stays blended", 0.5f, 1, true, KZ_BLEND_DISABLE, 0.5f, 0.25f,
         KZ_BLEND_NORMAL},
        {"opaque draw may switch blending off", 1, 1, true, KZ_BLEND_DISABLE, 1, 0.25f,
         KZ_BLEND_DISABLE},
        {"additive replaces", 1, 1, true, KZ_BLEND_ADDITIVE, 1, 0.25f, KZ_BLEND_ADDITIVE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDrawable* parent = drawable(holder, "P", {});
        parent->setOpacity(c.parentOpacity);
        parent->setColorize({1, 0.5f, 1});
        TestDrawable* child = drawable(parent->owner(), "C", {});
        child->setOpacity(c.childOpacity);
        child->setColorize({1, 0.5f, 1});
        child->drawState.relativeColour = c.childRelativeColour;
        child->drawState.blendMode = c.childBlend;
        frame();
        const PLDrawState& s = drawnAs("C")->state;
        EXPECT_FLOAT_EQ(s.opacity, c.opacity);
        EXPECT_FLOAT_EQ(s.tint[1], c.green);
        EXPECT_EQ(s.blendMode, c.blend);
        holder->clearChildren();
        system->getRoot()->update(0);
    }
}

TEST_F(RenderPassTest, BackgroundFillsTheNodeBoxUnderThePushedState) {
    TestDrawable* box = drawable(holder, "B", {30, 40, 20.9f, 10.5f});
    box->setDrawBG(true);
    box->setBgColor({0, 0, 0});
    box->setOpacity(0.5f);
    frame();
    ASSERT_EQ(device.draws().size(), 1u);
    const os::RecordedDraw& fill = device.draws()[0];
    EXPECT_EQ(fill.texture, nullptr);
    EXPECT_EQ(fill.vertices[0].r, 0);
    // Opacity 0.5 gives 0.5 * 255 = 127.5, cut down to 127.
    EXPECT_EQ(fill.vertices[0].a, 127);
    // Truncated to 20 x 10 at the node's place.
    EXPECT_FLOAT_EQ(fill.vertices[0].x, 30);
    EXPECT_FLOAT_EQ(fill.vertices[0].y, 40);
    EXPECT_FLOAT_EQ(fill.vertices[3].x, 50);
    EXPECT_FLOAT_EQ(fill.vertices[3].y, 50);

    // Without a node there is no box: the fill is skipped, the content still drawn.
    KZEntity* bare = holder->addNewChild(0, "");
    bare->setName("bare");
    TestDrawable* noNode = bare->addComponent<TestDrawable>();
    noNode->setDrawBG(true);
    frame();
    // The one draw is B's fill again: the list covers just the latest frame, and bare adds nothing
    // to it.
    EXPECT_EQ(device.draws().size(), 1u);
    EXPECT_NE(drawnAs("bare"), nullptr);
}

TEST_F(RenderPassTest, ClipContentsCutsDrawingAndHitTestsBelow) {
    TestDrawable* parent = drawable(holder, "P", {0, 0, 100, 100});
    TestDrawable* inside = drawable(parent->owner(), "in", {20, 30, 50, 50});
    TestDrawable* outside = drawable(parent->owner(), "out", {150, 0, 50, 50});
    for (TestDrawable* d : {inside, outside}) {
        d->fill = true;
        d->fillWidth = 50;
        d->fillHeight = 50;
    }
    frame();
    EXPECT_FALSE(drawnAs("out")->clippedOut);
    EXPECT_EQ(device.draws().size(), 2u);
    // containsPoint takes coordinates in the drawable's own space: (10, 10) here is (160, 10) on
    // screen, outside the parent's box but still a hit while nothing clips.
    EXPECT_TRUE(outside->containsPoint(10, 10));

    parent->setClipContents(true);
    frame();
    // Both are drawn under the parent's scissor, which leaves nothing of the outside one.
    ASSERT_EQ(device.draws().size(), 2u);
    const os::ClipRect expected{0, 0, 100, 100};
    for (const os::RecordedDraw& draw : device.draws()) {
        EXPECT_TRUE(draw.clip == expected);
    }
    // The outside draw is still issued, second in order, with its vertices beyond the clip's right
    // edge at 100; the scissor is what removes it.
    EXPECT_GE(device.draws()[1].vertices[0].x, 150);
    EXPECT_FALSE(outside->containsPoint(10, 10));
    EXPECT_TRUE(inside->containsPoint(10, 10));
    // A clipping box cuts the inside child's own box where it sticks out.
    parent->owner()->getComponent<CO2DNode>()->setWidth(40);
    // The parent's right edge is now 40 and the child starts at 20, so local 19 is screen 39 and
    // hits, while local 20 falls on the edge, which is excluded.
    EXPECT_TRUE(inside->containsPoint(19, 10));
    EXPECT_FALSE(inside->containsPoint(20, 10));

    // Nested clips intersect in screen space.
    inside->setClipContents(true);
    TestDrawable* deep = drawable(inside->owner(), "deep", {-10, -10, 30, 30});
    frame();
    // The rectangle is left, top, right, bottom. The parent covers 0 to 40 by 0 to 100 and inside
    // covers 20 to 70 by 30 to 80, which leaves 20, 30, 40, 80.
    const int32_t* clip = drawnAs("deep")->state.clipRect;
    EXPECT_EQ(clip[0], 20);
    EXPECT_EQ(clip[1], 30);
    EXPECT_EQ(clip[2], 40);
    EXPECT_EQ(clip[3], 80);
    // deep starts at (10, 20) on screen, so its (5, 5) is (15, 25), outside the clip, and its (15,
    // 15) is (25, 35), within it.
    EXPECT_FALSE(deep->containsPoint(5, 5));
    EXPECT_TRUE(deep->containsPoint(15, 15));

    // A clipping state that does not overlap the enclosing clip marks everything under it empty.
    outside->setClipContents(true);
    drawable(outside->owner(), "beyond", {});
    frame();
    // The box of "out" runs from 150 to 200 against an enclosing clip that ends at 40, so the
    // intersection is empty and its child is flagged along with it.
    EXPECT_TRUE(drawnAs("out")->clippedOut);
    EXPECT_TRUE(drawnAs("beyond")->clippedOut);
}

TEST_F(RenderPassTest, PixelSnapIsInheritedUnlessSwitchedOff) {
    TestDrawable* parent = drawable(holder, "P", {});
    parent->setPixelSnap(KZ_PIXEL_SNAP);
    TestDrawable* autoChild = drawable(parent->owner(), "auto", {});
    TestDrawable* noSnap = drawable(parent->owner(), "nosnap", {});
    noSnap->setPixelSnap(KZ_PIXEL_NOSNAP);
    drawable(noSnap->owner(), "under", {});
    frame();
    // The getter returns the entity's own setting; the draw state holds the value resolved from
    // the ancestors.
    EXPECT_EQ(autoChild->getPixelSnap(), KZ_PIXEL_AUTO);
    EXPECT_EQ(drawnAs("auto")->state.pixelSnap, KZ_PIXEL_SNAP);
    EXPECT_EQ(drawnAs("nosnap")->state.pixelSnap, KZ_PIXEL_NOSNAP);
    EXPECT_EQ(drawnAs("under")->state.pixelSnap, KZ_PIXEL_NOSNAP);
}

TEST_F(RenderPassTest, DrawStateFollowsTheNodeAndKeepsItsLastValuesWithout) {
    TestDrawable* box = drawable(holder, "B", {5, 6, 30.7f, -2.5f, 45, 3});
    PLDrawState* state = box->getDrawState();
    EXPECT_FLOAT_EQ(state->transform.tx, 5);
    EXPECT_FLOAT_EQ(state->rotation, 45);
    EXPECT_FLOAT_EQ(state->scaling, 3);
    EXPECT_EQ(state->clipRect[2], 30);
    // Sizes are cut toward zero: 30.7 becomes 30 and -2.5 becomes -2, where rounding down would
    // give -3.
    EXPECT_EQ(state->clipRect[3], -2);
    EXPECT_TRUE(state->relativeTransform);
    box->owner()->removeComponent(CO2DNode::classId());
    box->drawState.relativeTransform = false;
    // The state is fetched again to pick up the changed flag; with the node gone, the transform
    // keeps the 5 it last received.
    state = box->getDrawState();
    EXPECT_FLOAT_EQ(state->transform.tx, 5);
    EXPECT_FALSE(state->relativeTransform);
    // Capture starts here so that the count covers the hit test alone, which needs the node:
    // without one it reports once and returns false.
    LogCapture log;
    EXPECT_FALSE(box->containsPoint(0, 0));
    EXPECT_EQ(log.count("Dereferencing invalid component pointer!"), 1);
}

TEST_F(RenderPassTest, SettersClampOpacityAndTint) {
    TestDrawable* box = drawable(holder, "B", {});
    struct Case {
        float in, stored;
    };
    for (const Case& c : std::vector<Case>{{1.5f, 1}, {-0.2f, 0}, {0.3f, 0.3f}}) {
        box->setOpacity(c.in);
        EXPECT_FLOAT_EQ(box->getOpacity(), c.stored);
    }
    // NaN is neither below 0 nor above 1, so it passes through the clamp unchanged.
    box->setOpacity(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(box->getOpacity()));
    box->setColorize({2, 0.5f, -1});
    EXPECT_EQ(box->getColorize(), KZColor3f(1, 0.5f, 0));
    box->setBgColor({2, -1, 0.5f});
    EXPECT_EQ(box->getBgColor(), KZColor3f(2, -1, 0.5f));
}

TEST_F(RenderPassTest, RenderablesFoundAtRegistrationAndParentRenderableSkipsGaps) {
    TestDrawable* top = drawable(holder, "T", {});
    KZEntity* gap = top->owner()->addNewChild(0, "");
    TestDrawable* low = drawable(gap, "L", {});
    // The search upward passes over gap, which has no renderable, and gives null when no ancestor
    // has one.
    EXPECT_EQ(low->getParentRenderable(), top);
    EXPECT_EQ(top->getParentRenderable(), nullptr);
    EXPECT_EQ(CO2DRenderable::classType()->getInterfaceClass(), CO2DRenderable::classType());
    EXPECT_EQ(TestDrawable::classType()->getInterfaceClass(), CO2DRenderable::classType());
    // A render system made after the renderables learns of them when it registers.
    KZCO2DRenderSystem::destroy();
    renderSystem = KZCO2DRenderSystem::instance();
    EXPECT_EQ(frame(), (V{"T", "L"}));
}

// Renderables made on entities outside the tree before the render system exists are drawn
// once their entities join it, whichever part of the detached subtree carries them.
TEST_F(RenderPassTest, RenderablesMadeOutsideTheTreeBeforeTheSystemAreDrawnOnceAttached) {
    struct Case {
        const char* what;
        // Builds the detached subtree under top, which has a node and nothing else.
        std::function<void(RenderPassTest&, KZEntity* top)> build;
        V drawn;
    };
    const std::vector<Case> cases = {
        {"the detached entity draws",
         [](RenderPassTest&, KZEntity* top) {
             top->setName("D");
             top->addComponent<TestDrawable>();
         },
         {"D"}},
        {"a child below a detached entity without renderable",
         [](RenderPassTest& test, KZEntity* top) { test.drawable(top, "C", {}); },
         {"C"}},
        {"both and a grandchild",
         [](RenderPassTest& test, KZEntity* top) {
             top->setName("D");
             top->addComponent<TestDrawable>();
             // This entity has neither node nor renderable, so C and G are drawn only if the
             // search for renderables goes on below it.
             KZEntity* gap = top->appendNewChild("");
             test.drawable(test.drawable(gap, "C", {})->owner(), "G", {});
         },
         {"D", "C", "G"}},
        {"an entity taken out of the tree",
         [](RenderPassTest& test, KZEntity* top) {
             TestDrawable* taken = test.drawable(test.holder, "T", {});
             top->appendChild(taken->owner()->removeFromParent());
         },
         {"T"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The order matters: the old system goes before build runs and the new one is made after
        // it, so the renderables are created with no system to register with.
        KZCO2DRenderSystem::destroy();
        KZEntityPtr top = system->createEntity("");
        addNode(top.get(), {});
        c.build(*this, top.get());
        renderSystem = KZCO2DRenderSystem::instance();
        EXPECT_EQ(frame(), V{});
        holder->appendChild(top);
        EXPECT_EQ(frame(), c.drawn);
        top->removeFromParent();
        EXPECT_EQ(frame(), V{});
        holder->update(0);
    }
}

} // namespace
