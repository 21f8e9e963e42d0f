/*
 * Checks how a press on an item becomes either a click or a drag, and how a drag ends. The fixture
 * writes the entity types, connects its counters to the drag begin, drop and click events, and the
 * tests then steer the pointer with press, moveTo and release. A press that travels far enough
 * raises the item to z-order 2000 and reports the begin; the release reports one drop, with the
 * target or null, and the item gets its old z-order back. The tutorial locks can take away the
 * click, the drag or both.
 */
#include "items/ItemTestSupport.h"

#include "items/COItemDraggable.h"
#include "play/COPlayStage.h"
#include "ui/CO2DDraggable.h"

namespace items {
namespace {

class DraggableTest : public ItemTest {
protected:
    // The locks are cleared here and again in TearDown, so a test may end with them set without
    // changing what the next one sees.
    void SetUp() override {
        ItemTest::SetUp();
        tutorialLockDrag = tutorialLockClick = false;
        writePicture("mall1_dept1_goods_red_apple", 20, 20, 200, 0, 0);
        // Types are read when the first entity is made: all of them are written up front.
        for (bool sourceFirst : {true, false}) {
            // The two types differ in one thing: draggedLate lacks the CO2DDraggable, which
            // makeDraggable then adds after the COItemDraggable is already in place.
            writeType(sourceFirst ? "dragged" : "draggedLate",
                      "{\"CO2DNode\": {\"width\": 20, \"height\": 20}, \"COItem\": "
                      "{\"picName\": \"mall1_dept1_goods_red_apple\", \"x\": 10, \"y\": "
                      "10}, \"COMouse\": {}, " +
                          std::string(sourceFirst ? "\"CO2DDraggable\": {}, " : "") +
                          "\"COItemDraggable\": {}}");
        }
        // The target covers (100, 100) to (150, 150), well away from the goods' resting place.
        writeType("target", frontend::box("", 100, 100, 50, 50, frontend::rgb(0, 0, 1),
                                          "\"COMouse\": {}, \"CO2DDropTarget\": {}"));
    }
    void TearDown() override {
        tutorialLockDrag = tutorialLockClick = false;
        ItemTest::TearDown();
    }

    // Goods 20 x 20 at (10, 10), resting at z-order 5.
    KZEntity* makeDraggable(bool sourceFirst = true) {
        KZEntity* entity = root->addNewChild(5, sourceFirst ? "dragged" : "draggedLate");
        if (!sourceFirst) {
            entity->addComponent<CO2DDraggable>();
        }
        COItemDraggable* drag = entity->getComponent<COItemDraggable>();
        drag->eventDragBegin.connect(this, &DraggableTest::onBegin);
        drag->eventDrop.connect(this, &DraggableTest::onDrop);
        drag->eventClick.connect(this, &DraggableTest::onClick);
        return entity;
    }
    void onBegin(KZEntity*) { ++begins; }
    // The target is null when nothing took the drop.
    void onDrop(KZEntity*, KZEntity* target) {
        ++drops;
        dropTarget = target;
    }
    void onClick(KZEntity*) { ++clicks; }

    int begins = 0;
    int drops = 0;
    int clicks = 0;
    KZEntity* dropTarget = nullptr;
};

TEST_F(DraggableTest, NinePixelsAreAClickTenADrag) {
    struct Case {
        int dx, dy;
        bool drag;
    };
    // The horizontal and vertical distances are added up, signs dropped: 5 + 4 and 9 + 0 stay at 9
    // and are clicks, 6 + 4 and 0 + 10 reach 10 and are drags. In a straight line (6, -4) is only
    // about 7.2 pixels away, so a change to that measure would fail here.
    const Case cases[] = {{5, 4, false}, {-9, 0, false}, {6, -4, true}, {0, 10, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        begins = drops = clicks = 0;
        KZEntity* entity = makeDraggable();
        CO2DNode* node = entity->getComponent<CO2DNode>();
        // The goods cover (10, 10) to (30, 30), so the press is at their centre.
        press(20, 20);
        moveTo(20 + c.dx, 20 + c.dy);
        EXPECT_EQ(entity->zOrder(), c.drag ? 2000 : 5);
        if (c.drag) {
            // The centre is under the pointer.
            EXPECT_EQ(node->getRefPosType(), CO2D_CENTER);
            EXPECT_FLOAT_EQ(node->getPos().x, 20.0f + c.dx);
            moveTo(60, 60);
            moveTo(70, 65);
        } else {
            EXPECT_FLOAT_EQ(node->getPos().x, 10.0f);
            EXPECT_FLOAT_EQ(node->getPos().y, 10.0f);
        }
        // In the click cases the item never left its place, and the release still counts as a
        // click although it comes at (70, 65).
        release(70, 65);
        EXPECT_EQ(begins, c.drag ? 1 : 0);
        EXPECT_EQ(clicks, c.drag ? 0 : 1);
        EXPECT_EQ(drops, c.drag ? 1 : 0);
        EXPECT_EQ(dropTarget, nullptr);
        // Nobody took it: back where it was picked up, with its anchor and z-order.
        EXPECT_EQ(entity->zOrder(), 5);
        EXPECT_EQ(node->getRefPosType(), CO2D_TOPLEFT);
        EXPECT_FLOAT_EQ(node->getPos().x, 10.0f);
        EXPECT_FLOAT_EQ(node->getPos().y, 10.0f);
        // Taken away before the next case, or two items would lie under the press at (20, 20).
        KZEntityPtr gone = entity->removeFromParent();
    }
}

TEST_F(DraggableTest, ADropOnATargetEndsTheDragOnce) {
    KZEntity* target = root->addNewChild(1, "target");
    KZEntity* entity = makeDraggable();
    press(20, 20);
    moveTo(40, 40);
    // The pointer moves onto the target before the release, and the target must then be reported
    // exactly once.
    moveTo(120, 120);
    release(120, 120);
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(dropTarget, target);
    EXPECT_EQ(entity->zOrder(), 5);
    const COItemDraggablePrivate* p = entity->getComponent<COItemDraggable>()->priv();
    // The release place is kept as the pointer's position, not as the item's corner.
    EXPECT_FLOAT_EQ(p->releaseX, 120.0f);
    EXPECT_FLOAT_EQ(p->releaseY, 120.0f);
}

TEST_F(DraggableTest, TutorialLocksTakeTheDragOrTheClick) {
    KZEntity* entity = makeDraggable();
    tutorialLockClick = true;
    press(20, 20);
    release(20, 20);
    EXPECT_EQ(clicks, 0);

    // The drag lock turns a press into a click at once; the item cannot be lifted.
    tutorialLockClick = false;
    tutorialLockDrag = true;
    // With dragging locked the click is reported on the press. The release further down must not
    // add a second one.
    press(20, 20);
    EXPECT_EQ(clicks, 1);
    moveTo(60, 60);
    EXPECT_EQ(begins, 0);
    EXPECT_EQ(entity->zOrder(), 5);
    release(60, 60);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(drops, 0);

    // With both locks set neither path is left, so the count stays at 1 from before.
    tutorialLockClick = true;
    press(20, 20);
    release(20, 20);
    EXPECT_EQ(clicks, 1);
}

TEST_F(DraggableTest, ADragSourceAddedLaterIsArmed) {
    KZEntity* entity = makeDraggable(false);
    // Already set before the first press: the item's drag component arms the source when it
    // appears, whichever of the two was added first.
    EXPECT_TRUE(entity->getComponent<CO2DDraggable>()->returnIfNotDropped);
    press(20, 20);
    moveTo(40, 20);
    release(40, 20);
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(drops, 1);
}

} // namespace
} // namespace items
