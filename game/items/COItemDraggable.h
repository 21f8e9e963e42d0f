// The shop's drag and drop of items on top of the engine's drag source: a press is a click
// unless the pointer travels 10 pixels, which lifts the item above the floor, centres it on the
// pointer and drags it; the release reports a drop or a click. The tutorial's locks can take
// the drag or the click away.
#pragma once

#include "core/KZEvent.h"
#include "core/KZEventConnection.h"
#include "entity/KZCOAutoPtr.h"
#include "entity/KZComponent.h"

#include <memory>

class CO2DDraggable;

struct COItemDraggablePrivate : public KZCOAutoPtr<CO2DDraggable> {
    KZEventConnectionRef dragEndConnection;
    KZEventConnectionRef mouseMoveConnection;
    KZEventConnectionRef dragOutConnection;
    KZEventConnectionRef dragOverConnection;
    bool moved = false;
    // The day was already paused at the press: nothing covered the item, its release clicks.
    bool pressedOnPausedDay = false;
    // Cleared only for the magical box's item, which goes back to the press point as it lifts.
    bool movesToPointer = true;
    float pressX = 0.0f;
    float pressY = 0.0f;
    int savedRefPosType = 0;
    // Where the last drag was let go (parent space), after its anchor came back.
    float releaseX = 0.0f;
    float releaseY = 0.0f;
};

class COItemDraggable : public KZComponent {
    KZ_REFLECTED_OBJECT(COItemDraggable)

    explicit COItemDraggable(KZEntity* owner);
    ~COItemDraggable() override;

    COItemDraggablePrivate* priv() const { return d.get(); }

    // Ends the current press as a drop at the pointer.
    void dropAtPointer();
    // A press on the item has become a drag that is not released yet.
    bool isLifted() const;

    KZEvent<void(KZEntity*)> eventDragBegin;
    KZEvent<void(KZEntity*, KZEntity*)> eventDragOver;
    KZEvent<void(KZEntity*, KZEntity*)> eventDragOut;
    // (item, accepting target or null)
    KZEvent<void(KZEntity*, KZEntity*)> eventDrop;
    KZEvent<void(KZEntity*)> eventClick;

private:
    void onDraggableReady();
    void onDragBegin(KZEntity* item, int x, int y);
    void onMouseMove(int previousX, int previousY, int x, int y);
    void onDragOver(KZEntity* item, KZEntity* target);
    void onDragOut(KZEntity* item, KZEntity* target);
    void onDragEnd(KZEntity* item, KZEntity* target, int x, int y);
    void cutConnections();
    bool pausedSincePress() const;

    std::unique_ptr<COItemDraggablePrivate> d;
};
