/*
 * Lets the player carry a treat to a customer by click or drag, or serve it at once with a right
 * click. The constructor adds the mouse and drag components and connects their events to the
 * handlers here; setState then decides how the treat looks and whether it can be dragged or
 * right-clicked. Each drag opened by beginDragOf has to be closed with endDrag, which onDrop does
 * for a drag and serveAtOnce does for itself.
 */
#include "items/COItemHeartFiller.h"

#include "base/EntityHelpers.h"
#include "items/COItem.h"
#include "items/COItemDraggable.h"
#include "items/ShopCustomer.h"
#include "items/ShopFloor.h"
#include "scene/CO2DRenderable.h"
#include "scene/COMouse.h"
#include "ui/CO2DDraggable.h"

namespace {

using entityhelp::ownOrNew;

} // namespace

void COItemHeartFiller::registerClass() {
    declareComponentClass<COItemHeartFiller, KZComponent>("COItemHeartFiller");
}

COItemHeartFiller::COItemHeartFiller(KZEntity* owner)
    : KZComponent(owner), d(new COItemHeartFillerPrivate()) {
    COMouse* mouse = ownOrNew<COMouse>(owner);
    ownOrNew<CO2DDraggable>(owner);
    COItemDraggable* drag = ownOrNew<COItemDraggable>(owner);
    // This connection is kept because setState takes it away and makes it again; the others stay
    // as connected here.
    d->rightClickConnection =
        mouse->eventRightMouseClick.connect(this, &COItemHeartFiller::onRightClick);
    mouse->eventMouseIn.connect(this, &COItemHeartFiller::onMouseIn);
    mouse->eventMouseOut.connect(this, &COItemHeartFiller::onMouseOut);
    drag->eventClick.connect(this, &COItemHeartFiller::onClick);
    drag->eventDragBegin.connect(this, &COItemHeartFiller::onDragBegin);
    drag->eventDrop.connect(this, &COItemHeartFiller::onDrop);
}

COItemHeartFiller::~COItemHeartFiller() = default;

// The stored connection doubles as a flag: a second TREAT_READY finds it set and adds no second
// listener, and a second TREAT_DIMMED finds it null. TREAT_USED matches neither branch, so the
// number changes while look and listeners stay as they were.
void COItemHeartFiller::setState(int state) {
    d->treatState = state;
    CO2DRenderable* renderable = owner()->getComponent<CO2DRenderable>();
    CO2DDraggable* draggable = owner()->getComponent<CO2DDraggable>();
    COMouse* mouse = owner()->getComponent<COMouse>();
    if (state == TREAT_READY) {
        if (renderable) {
            renderable->setOpacity(1.0f);
        }
        if (draggable) {
            draggable->enabled = true;
        }
        if (!d->rightClickConnection && mouse) {
            d->rightClickConnection =
                mouse->eventRightMouseClick.connect(this, &COItemHeartFiller::onRightClick);
        }
    } else if (state == TREAT_DIMMED || state == TREAT_NOT_AVAILABLE) {
        if (renderable) {
            renderable->setOpacity(state == TREAT_DIMMED ? 0.5f : 0.0f);
        }
        if (draggable) {
            draggable->enabled = false;
        }
        if (d->rightClickConnection) {
            d->rightClickConnection->disconnect();
            d->rightClickConnection = nullptr;
        }
    }
}

// TREAT_USED is the one state refused here; the others rely on the draggable being switched off.
void COItemHeartFiller::onClick(KZEntity* item) {
    ShopFloor* stage = currentShopFloor();
    if (stage && d->treatState != TREAT_USED) {
        stage->pickUpItem(item);
    }
}

// A balloon is used directly and a customer leads to their own balloon, so both targets end in the
// same call. A null or other target only ends the drag.
void COItemHeartFiller::onDrop(KZEntity*, KZEntity* target) {
    ShopFloor* stage = currentShopFloor();
    if (!stage) {
        return;
    }
    if (target) {
        if (ShopBalloon* balloon = shopBalloonOf(target)) {
            balloon->useHeartFiller();
        } else if (ShopCustomer* customer = shopCustomerOf(target)) {
            if (ShopBalloon* its = shopBalloonOf(customer->balloonEntity())) {
                its->useHeartFiller();
            }
        }
    }
    stage->endDrag();
}

void COItemHeartFiller::onMouseIn(KZEntity*) {
    if (d->treatState != TREAT_READY) {
        return;
    }
    if (COItem* item = owner()->getComponent<COItem>()) {
        item->setGlowOpacity(0.2f);
    }
}

// Works in every state, unlike the hover in: the treat may have stopped being ready while the
// pointer was over it.
void COItemHeartFiller::onMouseOut(KZEntity*) {
    if (COItem* item = owner()->getComponent<COItem>()) {
        item->hideGlow();
    }
}

void COItemHeartFiller::onDragBegin(KZEntity* item) {
    beginDragOf(item);
}

void COItemHeartFiller::onRightClick(KZEntity* item) {
    serveAtOnce(item);
}

void COItemHeartFiller::beginDragOf(KZEntity* item) {
    ShopFloor* stage = currentShopFloor();
    if (!stage) {
        return;
    }
    stage->startGroupDrag();
    stage->pickUpItem(item);
}

// Unlike goods, the tutorial's right-click lock does not stop it; the serve decides.
void COItemHeartFiller::serveAtOnce(KZEntity* item) {
    ShopFloor* stage = currentShopFloor();
    if (!stage) {
        return;
    }
    beginDragOf(item);
    stage->serveCustomers(item, 0, 0);
    stage->endDrag();
}
