/*
 * Finds the drop targets under a point by walking the tree of entity wrappers from front to back.
 * One recursive search does the walking and the coordinate changes, qualifies() decides on each
 * entity, and a visitor passed in by the caller either stops at the first match or collects them
 * all. The system registers itself for the CO2DDropTarget class on construction and is destroyed
 * when the root is released.
 */
#include "ui/KZCODropTargetSystem.h"

#include "scene/CO2DNode.h"
#include "ui/CO2DDraggable.h"

KZCODropTargetSystem::KZCODropTargetSystem() {
    KZEntitySystem* entities = KZEntitySystem::instance();
    entities->registerSubSystem(CO2DDropTarget::classId(), this);
    entities->eventRootReleased.connect(this, &KZCODropTargetSystem::onRootReleased);
}

KZCODropTargetSystem::~KZCODropTargetSystem() {
    // The entity system may already be gone, hence the null test. The comparison with this keeps
    // the destructor from removing another system registered for the same class.
    if (KZEntitySystem* entities = KZEntitySystem::existingInstance()) {
        if (entities->getSubSystem(CO2DDropTarget::classId()) == this) {
            entities->unregisterSubSystem(CO2DDropTarget::classId());
        }
    }
}

void KZCODropTargetSystem::onRootReleased() {
    destroy();
}

bool KZCODropTargetSystem::qualifies(CO2DDraggable* draggable, Wrapper* wrapper,
                                     const KZ2DVec& point) {
    CO2DDropTarget* target = wrapper->component;
    KZEntity* dragged = draggable ? draggable->owner() : nullptr;
    if (!target || wrapper->entity == dragged) {
        return false;
    }
    // The cheap refusals and the hit test come first, so the delegates run just for targets under
    // the point. An unset delegate accepts. Without a draggable, acceptDraggable is called with
    // null and must cope with that.
    return target->containsPoint(dragged, point.x, point.y) &&
           (!target->acceptDraggable || target->acceptDraggable(draggable)) &&
           (!draggable || !draggable->acceptTarget || draggable->acceptTarget(target));
}

template <class Visit>
bool KZCODropTargetSystem::search(CO2DDraggable* draggable, Wrapper* wrapper, KZ2DVec point,
                                  Visit& visit) {
    // The point arrives in the parent's coordinates and is a copy, so changing it does not disturb
    // the siblings. The root takes it as given. An entity without a node cannot match, but its
    // children are still searched, with the point unchanged.
    CO2DNode* node = wrapper->entity->getComponent<CO2DNode>();
    if (node && wrapper != rootWrapper) {
        point = node->parentToLocal(point);
    }
    // Children drawn above the entity first, then the entity, then those drawn behind it. The
    // index is checked against the size at every step: delegates run user code.
    int index = static_cast<int>(wrapper->children.size()) - 1;
    for (; index >= 0 && index < static_cast<int>(wrapper->children.size()); --index) {
        auto* child = const_cast<Wrapper*>(wrapper->children[index]);
        if (child->entity->zOrder() < 0) {
            break;
        }
        if (search(draggable, child, point, visit)) {
            return true;
        }
    }
    if (node && qualifies(draggable, wrapper, point) && visit(wrapper)) {
        return true;
    }
    for (; index >= 0 && index < static_cast<int>(wrapper->children.size()); --index) {
        if (search(draggable, const_cast<Wrapper*>(wrapper->children[index]), point, visit)) {
            return true;
        }
    }
    return false;
}

KZCODropTargetSystem::Wrapper*
KZCODropTargetSystem::findTopTargetAt(CO2DDraggable* draggable, Wrapper* wrapper, KZ2DVec point) {
    Wrapper* found = nullptr;
    // Returning true ends the whole search, so the frontmost match is kept; with no match the
    // result stays null.
    auto first = [&found](Wrapper* match) {
        found = match;
        return true;
    };
    search(draggable, wrapper, point, first);
    return found;
}

void KZCODropTargetSystem::collectTargetsAt(CO2DDraggable* draggable, Wrapper* wrapper,
                                            KZ2DVec point, std::vector<Wrapper*>& found) {
    // Returning false lets the search go on, so the matches are gathered in front-to-back order.
    auto all = [&found](Wrapper* match) {
        found.push_back(match);
        return false;
    };
    search(draggable, wrapper, point, all);
}

std::vector<CO2DDropTarget*> KZCODropTargetSystem::getTargetsAt(CO2DDraggable* draggable, int x,
                                                                int y) {
    std::vector<Wrapper*> found;
    collectTargetsAt(draggable, rootWrapper, KZ2DVec(static_cast<float>(x), static_cast<float>(y)),
                     found);
    std::vector<CO2DDropTarget*> targets;
    for (Wrapper* wrapper : found) {
        targets.push_back(wrapper->component);
    }
    return targets;
}
