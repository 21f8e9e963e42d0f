#include "items/COItemDraggable.h"

#include "items/COItem.h"
#include "items/ShopFloor.h"
#include "scene/CO2DNode.h"
#include "scene/KZCOInputSystem.h"
#include "ui/CO2DDraggable.h"

#include <cmath>

namespace {
constexpr float kDragDistance = 10.0f;
constexpr int kDraggedZOrder = 2000;

} // namespace

void COItemDraggable::registerClass() {
    declareComponentClass<COItemDraggable, KZComponent>("COItemDraggable");
}

COItemDraggable::COItemDraggable(KZEntity* owner)
    : KZComponent(owner), d(new COItemDraggablePrivate()) {
    // Works whether the drag source comes before or after this component.
    d->setEntity(owner);
    d->notifier.connect(this, &COItemDraggable::onDraggableReady);
}

COItemDraggable::~COItemDraggable() {
    cutConnections();
}

void COItemDraggable::cutConnections() {
    cutConnection(d->dragEndConnection);
    cutConnection(d->mouseMoveConnection);
    cutConnection(d->dragOverConnection);
    cutConnection(d->dragOutConnection);
}

void COItemDraggable::onDraggableReady() {
    CO2DDraggable* draggable = d->get();
    if (!draggable) {
        return;
    }
    draggable->returnIfNotDropped = true;
    draggable->eventDragBegin.connect(this, &COItemDraggable::onDragBegin);
}

void COItemDraggable::onDragBegin(KZEntity* item, int x, int y) {
    CO2DDraggable* draggable = d->get();
    if (!draggable) {
        return;
    }
    // A press whose release was lost leaves no connections behind.
    cutConnections();
    d->dragEndConnection = draggable->eventDragEnd.connect(this, &COItemDraggable::onDragEnd);
    d->mouseMoveConnection =
        KZCOInputSystem::instance()->eventMouseMove.connect(this, &COItemDraggable::onMouseMove);
    d->dragOverConnection = draggable->eventDragOver.connect(this, &COItemDraggable::onDragOver);
    d->dragOutConnection = draggable->eventDragOut.connect(this, &COItemDraggable::onDragOut);
    d->pressX = static_cast<float>(x);
    d->pressY = static_cast<float>(y);
    d->moved = false;
    ShopFloor* stage = currentShopFloor();
    d->pressedOnPausedDay = stage && stage->isPaused();
    if (tutorialLockDrag) {
        draggable->drop(item, x, y);
    }
}

void COItemDraggable::onMouseMove(int, int, int x, int y) {
    if (d->moved) {
        return;
    }
    CO2DDraggable* draggable = d->get();
    CO2DNode* node = owner()->getComponent<CO2DNode>();
    if (!draggable || !node) {
        return;
    }
    const float distance =
        std::fabs(d->pressX - static_cast<float>(x)) + std::fabs(d->pressY - static_cast<float>(y));
    if (distance < kDragDistance) {
        // The item stays put for its first pixels: a shaky click is still a click.
        draggable->restoreStartPos();
        return;
    }
    owner()->changeZOrder(kDraggedZOrder, false);
    d->savedRefPosType = node->getRefPosType();
    node->setRefPosType(CO2D_CENTER);
    node->setScreenPos(x, y);
    eventDragBegin.raise(owner());
    if (!d->movesToPointer) {
        draggable->restoreStartPos();
    }
    d->moved = true;
}

void COItemDraggable::onDragOver(KZEntity* item, KZEntity* target) {
    eventDragOver.raise(item, target);
}

void COItemDraggable::onDragOut(KZEntity* item, KZEntity* target) {
    eventDragOut.raise(item, target);
}

void COItemDraggable::onDragEnd(KZEntity* item, KZEntity* target, int, int) {
    cutConnections();
    if (COItem* shopItem = owner()->getComponent<COItem>()) {
        owner()->changeZOrder(shopItem->priv()->restZOrder, false);
    }
    if (d->moved) {
        if (CO2DNode* node = owner()->getComponent<CO2DNode>()) {
            node->setRefPosType(static_cast<CO2DPosType>(d->savedRefPosType));
            d->releaseX = node->getPos().x;
            d->releaseY = node->getPos().y;
        }
        if (tutorialLockDrag) {
            if (ShopFloor* stage = currentShopFloor()) {
                stage->endDrag();
            }
        } else {
            // A drag pressed before a pause and released under its pad lands on nothing: a
            // paused day takes no drop.
            ShopFloor* stage = currentShopFloor();
            eventDrop.raise(item, stage && stage->isPaused() ? nullptr : target);
        }
    } else if (!tutorialLockClick && !pausedSincePress()) {
        eventClick.raise(item);
    }
}

// A press made while the day ran and released once it stopped (the day's summary, a pause pad)
// clicks nothing: the paused floor takes no click, as it takes no drop.
bool COItemDraggable::pausedSincePress() const {
    const ShopFloor* stage = currentShopFloor();
    return !d->pressedOnPausedDay && stage && stage->isPaused();
}

bool COItemDraggable::isLifted() const {
    const CO2DDraggable* draggable = d->get();
    return d->moved && draggable && draggable->isDragging();
}

void COItemDraggable::dropAtPointer() {
    d->moved = true;
    if (CO2DDraggable* draggable = d->get()) {
        KZCOInputSystem* input = KZCOInputSystem::instance();
        draggable->drop(owner(), input->getMouseX(), input->getMouseY());
    }
}
