/*
 * Checks a see-through view that releasing key 129 switches on and off: on, it puts the
 * renderables below the debugger's entity at opacity 0.5, and off, it gives each one its earlier
 * opacity back. The fixture adds the debugger to the inherited holder, hangs drawn entities under
 * it and sends key events through the two input systems. The tests compare opacities around each
 * switch, also for entities that come or go in between.
 */
#include "game/ScreenTestSupport.h"

#include "frontend/CODebugger.h"
#include "platform/PLInputSystem.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/KZCOInputSystem.h"

namespace {

class DebuggerTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        debugger = holder->addComponent<CODebugger>();
    }

    CO2DRenderable* drawn(KZEntity* parent, float opacity) {
        KZEntity* entity = parent->appendNewChild("");
        entity->addComponent<CO2DNode>();
        CO2DRenderable* renderable = entity->addComponent<CO2DRenderable>();
        renderable->setOpacity(opacity);
        return renderable;
    }

    // A key as the window delivers it, routed by the input system.
    void key(INEVENT::Action action, uint32_t code) {
        INEVENTPtr event(new INEVENT());
        event->device = INEVENT::DEVICE_KEYBOARD;
        event->action = action;
        event->code = code;
        PLInputSystem::instance()->pushEvent(event);
        // Routing right after the push means the key has taken effect when this returns, so the
        // tests can check without stepping a frame.
        KZCOInputSystem::instance()->update();
    }
    void pressF1() {
        key(INEVENT::ACTION_DOWN, 129);
        key(INEVENT::ACTION_UP, 129);
    }

    CODebugger* debugger = nullptr;
};

TEST_F(DebuggerTest, F1ReleasedShowsEverythingHalfSeenAndGivesEachItsOpacityBack) {
    // 0.0 shows that unseen entities are raised to 0.5 too, and 0.5 that one already at that value
    // comes through unchanged.
    const float opacities[] = {1.0f, 0.5f, 0.0f, 0.3f};
    std::vector<CO2DRenderable*> renderables;
    for (float opacity : opacities) {
        renderables.push_back(drawn(holder, opacity));
    }
    // A drawn grandchild below a node without a renderable is reached as well.
    KZEntity* plain = holder->appendNewChild("");
    renderables.push_back(drawn(plain, 0.8f));

    key(INEVENT::ACTION_DOWN, 129);
    EXPECT_FALSE(debugger->isSeeThrough());
    EXPECT_EQ(renderables[0]->getOpacity(), 1.0f);
    key(INEVENT::ACTION_UP, 128); // another key
    EXPECT_FALSE(debugger->isSeeThrough());
    key(INEVENT::ACTION_UP, 129);
    EXPECT_TRUE(debugger->isSeeThrough());
    for (CO2DRenderable* renderable : renderables) {
        EXPECT_EQ(renderable->getOpacity(), 0.5f);
    }
    pressF1();
    EXPECT_FALSE(debugger->isSeeThrough());
    // The fifth renderable is the grandchild, which has no entry in opacities, so it is checked on
    // its own below.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(renderables[i]->getOpacity(), opacities[i]) << i;
    }
    EXPECT_EQ(renderables[4]->getOpacity(), 0.8f);
}

TEST_F(DebuggerTest, EntitiesThatLeaveOrLoseTheirRenderableAreLeftAlone) {
    CO2DRenderable* stays = drawn(holder, 0.9f);
    CO2DRenderable* leaves = drawn(holder, 0.7f);
    CO2DRenderable* loses = drawn(holder, 0.6f);
    // The held reference keeps the entity and its renderable alive once it is off the tree, so it
    // can be read and attached again.
    const KZEntityPtr left = leaves->owner()->selfRef();
    KZEntity* stripped = loses->owner();
    pressF1();
    left->removeFromParent();
    stripped->removeComponent(CO2DRenderable::classId());
    root->update(kStep);
    CO2DRenderable* created = drawn(holder, 0.2f);
    pressF1();
    EXPECT_EQ(stays->getOpacity(), 0.9f);
    EXPECT_EQ(leaves->getOpacity(), 0.5f);  // forgotten when it left the tree
    EXPECT_EQ(created->getOpacity(), 0.2f); // made while the view was on: untouched
    // Switched on again, the one that left and came back is seen through like the rest.
    holder->appendChild(left);
    pressF1();
    // It came back still at 0.5, so that is now its own opacity: switching off returns 0.5 and not
    // the first 0.7.
    EXPECT_EQ(leaves->getOpacity(), 0.5f);
    pressF1();
    EXPECT_EQ(leaves->getOpacity(), 0.5f);
    EXPECT_EQ(stays->getOpacity(), 0.9f);
}

} // namespace
