/*
 * Runs a drag as a pair of connections to the input system's move and release events, made by a
 * press and cut by the release or by a second press. Each move shifts the node by the pointer's
 * step and compares the top drop target with the remembered one, raising out and over events on a
 * change. The release offers the entity to the targets under the point and reports the outcome
 * through eventDragEnd.
 */
#include "ui/CO2DDraggable.h"

#include "scene/KZCOInputSystem.h"
#include "ui/KZCODropTargetSystem.h"

CO2DDraggable::CO2DDraggable(KZEntity* owner) : KZComponent(owner) {
    node.setEntity(owner);
    mouse.notifier.connect(this, &CO2DDraggable::connectMouseEvents);
    mouse.setEntity(owner);
}

void CO2DDraggable::connectMouseEvents() {
    // A repeated call must leave one press handler: with two, the first would start the drag and
    // the second would take it for a lost release and end it.
    cutConnection(pressConnection);
    pressConnection = mouse.get()->eventLeftMouseDown.connect(this, &CO2DDraggable::onMouseDown);
}

void CO2DDraggable::onMouseDown(KZEntity*, int x, int y) {
    // A press during a drag (its release was lost) ends it silently.
    if (moveConnection) {
        cutConnection(moveConnection);
        cutConnection(releaseConnection);
        return;
    }
    if (!enabled) {
        return;
    }
    // Listening to the input system instead of the entity's own mouse lets the drag go on when the
    // pointer leaves the entity.
    KZCOInputSystem* input = KZCOInputSystem::instance();
    moveConnection = input->eventMouseMove.connect(this, &CO2DDraggable::onMouseMove);
    releaseConnection = input->eventLeftMouseUp.connect(this, &CO2DDraggable::drop);
    if (CO2DNode* box = node.get()) {
        startPos = box->getPos();
    }
    eventDragBegin.raise(owner(), x, y);
}

void CO2DDraggable::onMouseMove(int previousX, int previousY, int x, int y) {
    CO2DNode* box = node.get();
    if (!box) {
        return;
    }
    const KZ2DVec pos = box->getPos();
    // Adding the step keeps the grab offset: a move from (100, 50) to (104, 47) shifts the node by
    // (4, -3).
    box->setPos(pos.x + static_cast<float>(x - previousX),
                pos.y + static_cast<float>(y - previousY));
    eventDragMove.raise(owner(), x, y);

    KZCODropTargetSystem* targets = KZCODropTargetSystem::instance();
    KZCODropTargetSystem::Wrapper* top = targets->findTopTargetAt(
        this, targets->rootWrapper, KZ2DVec(static_cast<float>(x), static_cast<float>(y)));
    CO2DDropTarget* found = top ? top->component : nullptr;
    CO2DDropTarget* previous = currentTarget.get();
    if (found == previous) {
        return;
    }
    // Listeners may remove the draggable's entity from the tree; it stays alive until we are done.
    KZEntityPtr keep = owner()->selfRef();
    // The out listeners below may remove the new target; it then gets no over event and
    // currentTarget becomes null.
    KZCOAutoPtr<CO2DDropTarget> next;
    next.set(found);
    if (previous) {
        KZEntity* left = previous->owner();
        previous->eventDragOut.raise(left, owner());
        eventDragOut.raise(owner(), left);
    }
    if (CO2DDropTarget* entered = next.get()) {
        entered->eventDragOver.raise(entered->owner(), owner());
        eventDragOver.raise(owner(), entered->owner());
    }
    currentTarget.set(next.get());
}

void CO2DDraggable::drop(KZEntity*, int x, int y) {
    // Both connections are cut before any event, so a drop() called again from a listener returns
    // early.
    cutConnection(moveConnection);
    if (!releaseConnection) {
        return;
    }
    cutConnection(releaseConnection);

    KZEntity* dragged = owner();
    KZEntityPtr keep = dragged->selfRef();
    // Listeners may remove the draggable or any target; each is watched through a pointer.
    KZCOAutoPtr<CO2DDraggable> self;
    self.set(this);
    std::vector<CO2DDropTarget*> found = KZCODropTargetSystem::instance()->getTargetsAt(this, x, y);
    std::vector<std::unique_ptr<KZCOAutoPtr<CO2DDropTarget>>> targets;
    for (CO2DDropTarget* target : found) {
        targets.emplace_back(new KZCOAutoPtr<CO2DDropTarget>());
        targets.back()->set(target);
    }
    bool taken = false;
    // Each accepting target gets its own drop and end events: of three targets with the second
    // refusing, two of each are raised. If the draggable goes away on the way, the remaining
    // targets still get the drop, without an end event.
    for (const auto& watched : targets) {
        CO2DDropTarget* target = watched->get();
        if (!target || (target->acceptDrop && !target->acceptDrop(dragged))) {
            continue;
        }
        target->eventDragDrop.raise(target->owner(), dragged);
        taken = true;
        target = watched->get();
        if (self.get() && target) {
            eventDragEnd.raise(dragged, target->owner(), x, y);
        }
    }
    if (taken || !self.get()) {
        return;
    }
    // Reached only when no target took the entity. The node goes back before the single end event
    // with a null target, so listeners see the final position.
    if (returnIfNotDropped) {
        if (CO2DNode* box = node.get()) {
            box->setPos(startPos.x, startPos.y);
        }
    }
    eventDragEnd.raise(dragged, nullptr, x, y);
}

void CO2DDraggable::restoreStartPos() {
    if (CO2DNode* box = node.operator->()) {
        box->setPos(startPos.x, startPos.y);
    }
}

void CO2DDraggable::registerClass() {
    declareComponentClass<CO2DDraggable, KZComponent>("CO2DDraggable")
        .addEvent("eventDragBegin", &CO2DDraggable::eventDragBegin)
        .addEvent("eventDragMove", &CO2DDraggable::eventDragMove)
        .addEvent("eventDragEnd", &CO2DDraggable::eventDragEnd)
        .addEvent("eventDragOver", &CO2DDraggable::eventDragOver)
        .addEvent("eventDragOut", &CO2DDraggable::eventDragOut);
}
