/*
 * Tests dragging an entity with the pointer and dropping it on targets, with the events of both
 * sides written to one log so that their order can be compared. drag() presses at its first point,
 * moves along the rest and leaves the button held; releaseAt() finishes the drag. Both return the
 * lines logged so far and empty the log. While moving, the topmost target under the pointer is
 * current; a drop goes to the accepting targets there, front to back. Some tests query
 * KZCODropTargetSystem directly to check which targets are found and in what order.
 */
#include "ui/CO2DDraggable.h"

#include "UITestSupport.h"
#include "scene/CO2DAnim.h"
#include "scene/COMouse.h"
#include "ui/KZCODropTargetSystem.h"

#include <gtest/gtest.h>

namespace {

using uitest::label;
using Log = std::vector<std::string>;

// "D" lines come from the draggable and "T" lines from a target. The two name their entities in
// opposite order: a "D" line has the dragged item first, a "T" line the target.
class DragLog : public uitest::Recorder {
public:
    static std::string at(int x, int y) {
        return " " + std::to_string(x) + "," + std::to_string(y);
    }
    void begin(KZEntity* e, int x, int y) { log.push_back("D begin " + label(e) + at(x, y)); }
    void moved(KZEntity* e, int x, int y) { log.push_back("D move " + label(e) + at(x, y)); }
    void end(KZEntity* e, KZEntity* t, int x, int y) {
        log.push_back("D end " + label(e) + " " + label(t) + at(x, y));
    }
    void over(KZEntity* e, KZEntity* t) { log.push_back("D over " + label(e) + " " + label(t)); }
    void out(KZEntity* e, KZEntity* t) { log.push_back("D out " + label(e) + " " + label(t)); }
    void targetOver(KZEntity* t, KZEntity* e) {
        log.push_back("T over " + label(t) + " " + label(e));
    }
    void targetOut(KZEntity* t, KZEntity* e) {
        log.push_back("T out " + label(t) + " " + label(e));
    }
    void targetDrop(KZEntity* t, KZEntity* e) {
        log.push_back("T drop " + label(t) + " " + label(e));
    }
    // Used as a hitTest that accepts any point, to show that a target is left out for another
    // reason than a missed hit.
    bool alwaysHit(KZEntity*, float, float) { return true; }
};

class DragTest : public uitest::UITest {
public:
    // The dragged item: 20 x 20 at (10, 10).
    CO2DDraggable* makeItem() {
        // Tests grab the item at (15, 15), which is 5, 5 inside it, and that offset is kept: a
        // pointer at (105, 105) puts the item at (100, 100).
        item = boxed("item", 10, 10, 20, 20);
        item->addComponent<COMouse>();
        CO2DDraggable* drag = item->addComponent<CO2DDraggable>();
        drag->eventDragBegin.connect(&log, &DragLog::begin);
        drag->eventDragMove.connect(&log, &DragLog::moved);
        drag->eventDragEnd.connect(&log, &DragLog::end);
        drag->eventDragOver.connect(&log, &DragLog::over);
        drag->eventDragOut.connect(&log, &DragLog::out);
        return drag;
    }
    CO2DDropTarget* makeTarget(KZEntity* entity) {
        CO2DDropTarget* target = entity->addComponent<CO2DDropTarget>();
        target->eventDragOver.connect(&log, &DragLog::targetOver);
        target->eventDragOut.connect(&log, &DragLog::targetOut);
        target->eventDragDrop.connect(&log, &DragLog::targetDrop);
        return target;
    }
    // Two overlapping targets: "low" (100..150) and "high" above it (120..170).
    void makeTargets() {
        low = makeTarget(boxed("low", 100, 100, 50, 50));
        high = makeTarget(boxed("high", 120, 120, 50, 50));
    }
    CO2DNode* itemNode() { return item->getComponent<CO2DNode>(); }
    // The path needs at least one point, as the first is read without a check. All its moves are
    // delivered by a single route() at the end.
    Log drag(std::initializer_list<std::pair<int, int>> path) {
        auto point = path.begin();
        move(point->first, point->second);
        press(point->first, point->second);
        for (++point; point != path.end(); ++point) {
            move(point->first, point->second);
        }
        route();
        return log.take();
    }
    Log releaseAt(int x, int y) {
        release(x, y);
        route();
        return log.take();
    }

    DragLog log;
    KZEntity* item = nullptr;
    CO2DDropTarget* low = nullptr;
    CO2DDropTarget* high = nullptr;
};

TEST_F(DragTest, PressAndReleaseWithoutMovementBeginAndEndOnly) {
    makeItem();
    EXPECT_EQ(drag({{15, 15}}), (Log{"D begin item 15,15"}));
    EXPECT_EQ(releaseAt(15, 15), (Log{"D end item null 15,15"}));
    EXPECT_EQ(itemNode()->getPos(), KZ2DVec(10, 10));
}

// Hover and drop differ on purpose in reach: at (125, 125) only "high" gets the over event, but
// the drop goes to "high" and then "low", with one "D end" for each. On a change of target the old
// one is left before the new one is entered, and the target hears of it before the draggable.
TEST_F(DragTest, HoverReportsTheTopmostTargetAndTheDropReachesAllTopmostFirst) {
    CO2DDraggable* draggable = makeItem();
    makeTargets();
    EXPECT_EQ(drag({{15, 15}, {105, 105}}), (Log{"D begin item 15,15", "D move item 105,105",
                                                 "T over low item", "D over item low"}));
    EXPECT_EQ(itemNode()->getPos(), KZ2DVec(100, 100));
    move(125, 125);
    route();
    EXPECT_EQ(log.take(), (Log{"D move item 125,125", "T out low item", "D out item low",
                               "T over high item", "D over item high"}));
    EXPECT_EQ(draggable->currentTarget.get(), high);
    EXPECT_EQ(releaseAt(125, 125), (Log{"T drop high item", "D end item high 125,125",
                                        "T drop low item", "D end item low 125,125"}));
    EXPECT_FALSE(draggable->isDragging());
}

TEST_F(DragTest, VetoesFilterHoverAndDrop) {
    CO2DDraggable* draggable = makeItem();
    makeTargets();
    // Three separate hooks can refuse a pairing: the target's acceptDrop and acceptDraggable, and
    // the draggable's acceptTarget. Refusing "high" does not end the search, so "low" behind it
    // still gets the drop.
    struct Veto : KZEventListener {
        bool refuseDrop(KZEntity*) { return false; }
        bool refuseDraggable(CO2DDraggable*) { return false; }
        bool onlyLow(CO2DDropTarget* target) { return target->owner()->name() == "low"; }
    } veto;
    high->acceptDrop = FastDelegate<bool(KZEntity*)>(&veto, &Veto::refuseDrop);
    drag({{15, 15}, {125, 125}});
    EXPECT_EQ(releaseAt(125, 125), (Log{"T drop low item", "D end item low 125,125"}));

    // An empty delegate means no veto. Each is cleared before the next is tried, so that one hook
    // at a time decides the result.
    high->acceptDrop = {};
    draggable->acceptTarget = FastDelegate<bool(CO2DDropTarget*)>(&veto, &Veto::onlyLow);
    // The earlier drop left the item at (120, 120), so the next drag has to start at (125, 125) to
    // pick it up.
    drag({{125, 125}, {126, 126}});
    EXPECT_EQ(releaseAt(126, 126), (Log{"T drop low item", "D end item low 126,126"}));

    draggable->acceptTarget = {};
    low->acceptDraggable = FastDelegate<bool(CO2DDraggable*)>(&veto, &Veto::refuseDraggable);
    // With both targets refusing, the drag ends as if over nothing: one "D end" with a null
    // target.
    high->acceptDraggable = low->acceptDraggable;
    drag({{126, 126}, {127, 127}});
    EXPECT_EQ(releaseAt(127, 127), (Log{"D end item null 127,127"}));
}

// First drop: pointer at (65, 75) less the grab offset of 5 leaves the item at (60, 70), where it
// stays. With the flag set, the second drag returns it to (60, 70), the start of that drag and not
// its first position.
TEST_F(DragTest, ADropOnNothingReturnsOnlyWhenAsked) {
    CO2DDraggable* draggable = makeItem();
    drag({{15, 15}, {65, 75}});
    EXPECT_EQ(releaseAt(65, 75), (Log{"D end item null 65,75"}));
    EXPECT_EQ(itemNode()->getPos(), KZ2DVec(60, 70));
    draggable->returnIfNotDropped = true;
    drag({{65, 75}, {300, 300}});
    releaseAt(300, 300);
    EXPECT_EQ(itemNode()->getPos(), KZ2DVec(60, 70));
    // Called with no drag in progress, drop does nothing and raises no event.
    draggable->drop(nullptr, 1, 1);
    EXPECT_TRUE(log.take().empty());
}

TEST_F(DragTest, TheSearchSkipsTheDraggedEntityAndNodelessTargetsButNotWhatIsBelowThem) {
    CO2DDraggable* draggable = makeItem();
    makeTarget(item);
    // Lies at (0, 0) within the item, so it covers 10 to 15 on the screen and contains the point
    // (12, 12).
    KZEntity* part = boxed("part", 0, 0, 5, 5, item);
    makeTarget(part);
    // No node: never found itself, but its child is searched with the point unchanged.
    KZEntity* group = child("group");
    // Even a hit test that accepts all points does not get "group" into the result; having no node
    // is enough to leave it out.
    makeTarget(group)->hitTest =
        FastDelegate<bool(KZEntity*, float, float)>(&log, &DragLog::alwaysHit);
    makeTarget(boxed("inner", 200, 200, 10, 10, group));
    // Hidden and paused targets still count.
    writeOpaqueStrip("ghostpic", 1, 10, 10);
    KZEntity* ghost = boxed("ghost", 300, 300, 10, 10);
    CO2DAnim* picture = ghost->addComponent<CO2DAnim>();
    picture->setResourceName("ghostpic");
    picture->setVisible(false);
    ghost->setPaused(true);
    makeTarget(ghost);

    KZCODropTargetSystem* system = KZCODropTargetSystem::instance();
    // The item at (10, 10): its own target is skipped, its child's is found.
    EXPECT_EQ(system->getTargetsAt(draggable, 12, 12),
              (std::vector<CO2DDropTarget*>{part->getComponent<CO2DDropTarget>()}));
    EXPECT_EQ(system->getTargetsAt(draggable, 205, 205).size(), 1u);
    EXPECT_EQ(system->getTargetsAt(draggable, 205, 205)[0]->owner()->name(), "inner");
    EXPECT_EQ(system->getTargetsAt(draggable, 305, 305).size(), 1u);
}

TEST_F(DragTest, TargetsBehindTheirParentComeAfterIt) {
    CO2DDraggable* draggable = makeItem();
    KZEntity* panel = boxed("panel", 400, 400, 100, 100);
    makeTarget(panel);
    // The children get 1 and -1 as their order, one on each side of the panel. All three contain
    // (410, 410), so only that order decides the result.
    KZEntity* front = panel->addNewChild(1, "");
    front->setName("front");
    KZEntity* back = panel->addNewChild(-1, "");
    back->setName("back");
    for (KZEntity* e : {front, back}) {
        CO2DNode* node = e->addComponent<CO2DNode>();
        node->setWidth(50);
        node->setHeight(50);
        makeTarget(e);
    }
    std::vector<std::string> names;
    for (CO2DDropTarget* t : KZCODropTargetSystem::instance()->getTargetsAt(draggable, 410, 410)) {
        names.push_back(t->owner()->name());
    }
    EXPECT_EQ(names, (Log{"front", "panel", "back"}));
}

// The drop does not clear the current target. The next drag begins and moves within "low", so
// nothing has changed for the hover check and no over event comes.
TEST_F(DragTest, AfterADropTheLastTargetStaysCurrentWithoutEvents) {
    makeItem();
    makeTargets();
    drag({{15, 15}, {105, 105}});
    EXPECT_EQ(releaseAt(105, 105), (Log{"T drop low item", "D end item low 105,105"}));
    EXPECT_EQ(drag({{105, 105}, {106, 106}}), (Log{"D begin item 105,105", "D move item 106,106"}));
    releaseAt(106, 106);
}

TEST_F(DragTest, WithoutANodeTheDragStillBeginsAndEndsOnTargets) {
    makeItem();
    makeTargets();
    EXPECT_EQ(drag({{15, 15}}), (Log{"D begin item 15,15"}));
    // The node goes during the drag: moves change nothing and report nothing.
    item->removeComponent(CO2DNode::classId());
    move(105, 105);
    move(106, 106);
    route();
    EXPECT_EQ(log.take(), Log{});
    EXPECT_EQ(releaseAt(106, 106), (Log{"T drop low item", "D end item low 106,106"}));
}

// Both targets are under the pointer when the drop starts, but "high" is served first and its
// listener removes the component of "low". "low" must then be passed over: neither a "T drop" nor
// a "D end" may name it.
TEST_F(DragTest, AListenerRemovingATargetDuringTheDropIsSafe) {
    makeItem();
    makeTargets();
    struct Remover : KZEventListener {
        // Has no initial value and must be set before the drop, since onDrop follows it without a
        // check.
        CO2DDropTarget* victim;
        void onDrop(KZEntity*, KZEntity*) {
            victim->owner()->removeComponent(CO2DDropTarget::classId());
        }
    } remover;
    remover.victim = low;
    high->eventDragDrop.connect(&remover, &Remover::onDrop);
    drag({{15, 15}, {125, 125}});
    EXPECT_EQ(releaseAt(125, 125), (Log{"T drop high item", "D end item high 125,125"}));
}

TEST_F(DragTest, ASecondPressDuringADragEndsItSilently) {
    CO2DDraggable* draggable = makeItem();
    drag({{15, 15}});
    // Disabling does not itself end the running drag in this test; the next press does, without a
    // "D end" line, so a listener cannot count on one end for each begin. The later release finds
    // no drag and logs nothing.
    draggable->enabled = false;
    press(15, 15);
    route();
    EXPECT_FALSE(draggable->isDragging());
    EXPECT_TRUE(log.take().empty());
    EXPECT_EQ(releaseAt(15, 15), Log{});
    // Disabled, a press starts nothing.
    EXPECT_EQ(drag({{15, 15}}), Log{});
}

} // namespace
