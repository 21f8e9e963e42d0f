/*
 * Connects a tag entity's mouse and drag events to the shop floor. A click puts the tag in the
 * hand, a drop serves the balloon or customer under it or sends the tag back, and the drag start
 * and right click are passed to COItemHeartFiller. The constructor makes all connections, so the
 * handlers work from then on, while the floor learns of the tag only when it gets a parent.
 */
#include "items/COItemTag.h"

#include "base/EntityHelpers.h"
#include "items/COItem.h"
#include "items/COItemDraggable.h"
#include "items/COItemHeartFiller.h"
#include "items/ShopCustomer.h"
#include "items/ShopFloor.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COMouse.h"
#include "ui/CO2DDraggable.h"

#include <algorithm>

namespace {

using entityhelp::ownOrNew;

} // namespace

void COItemTag::registerClass() {
    declareComponentClass<COItemTag, KZComponent>("COItemTag");
}

COItemTag::COItemTag(KZEntity* owner) : KZComponent(owner) {
    COMouse* mouse = ownOrNew<COMouse>(owner);
    ownOrNew<CO2DDraggable>(owner);
    COItemDraggable* drag = ownOrNew<COItemDraggable>(owner);
    mouse->eventRightMouseClick.connect(this, &COItemTag::onRightClick);
    mouse->eventMouseIn.connect(this, &COItemTag::onMouseIn);
    mouse->eventMouseOut.connect(this, &COItemTag::onMouseOut);
    drag->eventClick.connect(this, &COItemTag::onClick);
    drag->eventDragBegin.connect(this, &COItemTag::onDragBegin);
    drag->eventDrop.connect(this, &COItemTag::onDrop);
    // The stage's list is reached once the tag stands on its floor.
    owner->parentNotifier.connect(this, &COItemTag::onParentSet);
}

void COItemTag::onParentSet(KZEntity*, KZEntity* parent) {
    // Without a parent, or with one that is not on a shop floor, nothing is registered; a later
    // parent change tries again.
    ShopFloor* stage = parent ? findShopFloor(owner()) : nullptr;
    if (!stage) {
        return;
    }
    stage->addTagItem(owner());
}

void COItemTag::onClick(KZEntity* item) {
    CO2DRenderable* renderable = owner()->getComponent<CO2DRenderable>();
    ShopFloor* stage = currentShopFloor();
    if (stage && renderable && renderable->getOwnVisible()) {
        stage->pickUpItem(item);
    }
}

void COItemTag::onDrop(KZEntity* item, KZEntity* target) {
    ShopFloor* stage = currentShopFloor();
    COItem* tag = owner()->getComponent<COItem>();
    ShopBalloon* balloon = shopBalloonOf(target);
    ShopCustomer* customer = shopCustomerOf(target);
    // A balloon is tried before a customer, so a target that yields both is served through its
    // balloon.
    if (balloon) {
        balloon->serveCarriedItems(target);
    } else if (customer) {
        customer->serve(target);
    } else if (tag) {
        tag->returnToPlace();
    }
    (void)item;
    // The drag has moved the node, so its offset is reset after every outcome, served or sent
    // back. The stage ends the drag last.
    if (CO2DNode* node = owner()->getComponent<CO2DNode>()) {
        node->setRefPos(KZ2DVec(0.0f, 0.0f));
        node->setRefPosType(CO2D_TOPLEFT);
    }
    if (stage) {
        stage->endDrag();
    }
}

void COItemTag::onMouseIn(KZEntity*) {
    if (COItem* item = owner()->getComponent<COItem>()) {
        item->setGlowOpacity(0.2f);
    }
}

void COItemTag::onMouseOut(KZEntity*) {
    if (COItem* item = owner()->getComponent<COItem>()) {
        item->hideGlow();
    }
}

void COItemTag::onDragBegin(KZEntity* item) {
    COItemHeartFiller::beginDragOf(item);
}

void COItemTag::onRightClick(KZEntity* item) {
    COItemHeartFiller::serveAtOnce(item);
}
