/*
 * Checks which points a drop target accepts and from what it judges them: a delegate if one is
 * set, else the entity's picture or its box, else nothing. Entities are built under the fixture's
 * tree, and the targets are asked directly through containsPoint, so no real drag takes place. The
 * last test covers a node that arrives after the target, and the reflected events.
 */
#include "ui/CO2DDropTarget.h"

#include "UITestSupport.h"
#include "scene/CO2DAnim.h"

#include <gtest/gtest.h>

namespace {

class DropTargetTest : public uitest::UITest {};

TEST_F(DropTargetTest, HitTestByDelegatePictureBoxOrNothing) {
    // Left half opaque, right half clear.
    writeStrip("half", 1, 10, 10, [](int x, int) { return x < 5 ? 255 : 0; });
    KZEntity* pictured = boxed("pictured", 0, 0, 10, 10);
    pictured->addComponent<CO2DAnim>()->setResourceName("half");
    CO2DDropTarget* onPicture = pictured->addComponent<CO2DDropTarget>();
    CO2DDropTarget* onBox = boxed("box", 0, 0, 10, 20)->addComponent<CO2DDropTarget>();
    // With neither a picture nor a box, this target refuses even the point (0, 0).
    CO2DDropTarget* bare = child("bare")->addComponent<CO2DDropTarget>();

    struct Case {
        CO2DDropTarget* target;
        float x, y;
        bool hit;
    };
    // The picture accepts x = -0.5, which truncates to pixel column 0, but not -1. The box refuses
    // -0.5 and its own far edges at 10 and 20. 1e20 does not fit an int and must still be a plain
    // miss.
    const Case cases[] = {
        {onPicture, 2, 2, true},      {onPicture, 7, 2, false},      {onPicture, -0.5f, 3, true},
        {onPicture, -1.0f, 3, false}, {onPicture, 4.9f, 9.9f, true}, {onBox, 0, 0, true},
        {onBox, 9.99f, 19.99f, true}, {onBox, 10, 5, false},         {onBox, 5, 20, false},
        {onBox, -0.5f, 5, false},     {bare, 0, 0, false},           {onPicture, 1e20f, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target->owner()->name() + " " + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        EXPECT_EQ(c.target->containsPoint(nullptr, c.x, c.y), c.hit);
    }

    struct Always : KZEventListener {
        KZEntity* seen = nullptr;
        bool hit(KZEntity* dragged, float, float) {
            seen = dragged;
            return true;
        }
    } always;
    // The delegate decides alone: (500, 500) is accepted though this target has no area, and the
    // dragged entity reaches the delegate unchanged.
    bare->hitTest = FastDelegate<bool(KZEntity*, float, float)>(&always, &Always::hit);
    EXPECT_TRUE(bare->containsPoint(pictured, 500, 500));
    EXPECT_EQ(always.seen, pictured);
}

TEST_F(DropTargetTest, FollowsANodeAddedLaterAndIsReflectedWithItsEvents) {
    KZEntity* entity = child("late");
    CO2DDropTarget* target = entity->addComponent<CO2DDropTarget>();
    EXPECT_FALSE(target->containsPoint(nullptr, 1, 1));
    CO2DNode* node = entity->addComponent<CO2DNode>();
    node->setWidth(5);
    node->setHeight(5);
    // The target was added before the node, so this passes only if the node is found later than at
    // the time of adding.
    EXPECT_TRUE(target->containsPoint(nullptr, 1, 1));
    KZClassType* type = CO2DDropTarget::classType();
    for (const char* name : {"eventDragOver", "eventDragOut", "eventDragDrop"}) {
        EXPECT_TRUE(type->hasProperty(name)) << name;
    }
    EXPECT_NE(type->findStaticFunction("get"), nullptr);
}

} // namespace
