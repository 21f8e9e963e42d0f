// Marks an entity as a place where dragged entities can be dropped: answers whether a point lies
// on it, lets its owner veto draggables and drops, and carries the drag events of the entity.
#pragma once

#include "core/FastDelegate.h"
#include "entity/KZComponent.h"

#include <memory>

class CO2DDraggable;
struct CO2DDropTargetPrivate;

class CO2DDropTarget : public KZComponent {
    KZ_REFLECTED_OBJECT(CO2DDropTarget)

    explicit CO2DDropTarget(KZEntity* owner);
    ~CO2DDropTarget() override;

    // Whether the point (in the target's own node space) lies on the target.
    bool containsPoint(KZEntity* dragged, float x, float y);

    // Each is optional; an empty one accepts.
    FastDelegate<bool(CO2DDraggable*)> acceptDraggable;
    FastDelegate<bool(KZEntity*)> acceptDrop;
    FastDelegate<bool(KZEntity*, float, float)> hitTest;

private:
    std::unique_ptr<CO2DDropTargetPrivate> m_private;

public:
    // (target entity, dragged entity)
    KZEvent<void(KZEntity*, KZEntity*)> eventDragOver;
    KZEvent<void(KZEntity*, KZEntity*)> eventDragOut;
    KZEvent<void(KZEntity*, KZEntity*)> eventDragDrop;
};
