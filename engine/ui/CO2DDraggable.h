// Makes an entity draggable with the left mouse button: a press starts the drag, pointer moves
// move the entity's node, hovered drop targets are reported, and the release drops the entity on
// every accepting target under the pointer.
#pragma once

#include "core/FastDelegate.h"
#include "core/KZValueTypes.h"
#include "entity/KZCOAutoPtr.h"
#include "entity/KZComponent.h"
#include "scene/CO2DNode.h"
#include "scene/COMouse.h"
#include "ui/CO2DDropTarget.h"

class CO2DDraggable : public KZComponent {
    KZ_REFLECTED_OBJECT(CO2DDraggable)

    explicit CO2DDraggable(KZEntity* owner);

    // Ends a drag at the point (root space); the entity argument is not used.
    void drop(KZEntity* entity, int x, int y);
    void restoreStartPos();
    // The press that starts a drag; pieces drawn over the entity may forward their own presses.
    void onMouseDown(KZEntity* entity, int x, int y);
    bool isDragging() const { return moveConnection != nullptr; }

    KZCOAutoPtr<COMouse> mouse;
    KZCOAutoPtr<CO2DNode> node;
    // A drag that no target takes puts the node back where the drag began.
    bool returnIfNotDropped = false;
    KZEventConnectionRef moveConnection;
    KZEventConnectionRef releaseConnection;
    KZEventConnectionRef pressConnection;
    KZCOAutoPtr<CO2DDropTarget> currentTarget;
    bool enabled = true;
    KZ2DVec startPos;
    FastDelegate<bool(CO2DDropTarget*)> acceptTarget;

    KZEvent<void(KZEntity*, int, int)> eventDragBegin;
    KZEvent<void(KZEntity*, int, int)> eventDragMove;
    // (entity, target entity or null, x, y)
    KZEvent<void(KZEntity*, KZEntity*, int, int)> eventDragEnd;
    // (entity, target entity)
    KZEvent<void(KZEntity*, KZEntity*)> eventDragOver;
    KZEvent<void(KZEntity*, KZEntity*)> eventDragOut;

private:
    void connectMouseEvents();
    void onMouseMove(int previousX, int previousY, int x, int y);
};
