/*
 * Runs goods from shelf to hand to customer or station and back. A click or drag puts goods in the
 * stage's hand, sending a shelf item's copy in its place; a drop is passed from target to target
 * until a balloon, station or bin takes it, and the first carried goods are then settled on their
 * show point. The state field, the show point link and the last show point tie these steps
 * together: leaving a point records what putting back later reads. Products also hold a stack of
 * hidden pieces that are removed or picked up with them.
 */
#include "items/COItemGoods.h"

#include "base/EntityHelpers.h"
#include "core/KZLog.h"
#include "core/KZMath.h"
#include "items/COItem.h"
#include "items/COItemAddition.h"
#include "items/COItemDraggable.h"
#include "items/COItemShowPoint.h"
#include "items/COItemStation.h"
#include "items/COItemStationWithShowPoint.h"
#include "items/CONpc.h"
#include "items/ShopCustomer.h"
#include "items/ShopFloor.h"
#include "items/StationHelpers.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/COAnimate.h"
#include "scene/COMouse.h"
#include "scene/KZAnimation.h"
#include "ui/CO2DDraggable.h"
#include "ui/CO2DDropTarget.h"

#include <map>

namespace {

using entityhelp::ownOrNew;
using entityhelp::setVisible;
using stationhelp::kindOf;

// Replaces whatever is playing with an empty animation pointer. An entity without COAnimate is
// left as it is.
void stopAnimation(KZEntity* entity) {
    if (COAnimate* animate = entity->getComponent<COAnimate>()) {
        animate->play(KZAnimationPtr());
    }
}

} // namespace

// Accepts null and entities that are not goods; both answer false, so callers need no check of
// their own.
bool goodsOnSale(KZEntity* entity) {
    COItemGoods* goods = entity ? entity->getComponent<COItemGoods>() : nullptr;
    return goods && goods->priv()->onSale;
}

void COItemGoods::registerClass() {
    declareComponentClass<COItemGoods, KZComponent>("COItemGoods");
}

// Goods are given a drop target as well as being draggable, which is why dispatchDrop has a case
// for goods dropped on other goods.
COItemGoods::COItemGoods(KZEntity* owner) : KZComponent(owner), d(new COItemGoodsPrivate()) {
    ownOrNew<COAnimate>(owner);
    ownOrNew<CO2DDropTarget>(owner);
}

COItemGoods::~COItemGoods() = default;

// Wires the pointer and drag events to the handlers below, then takes the goods' kind from token
// 5. With "dye" there the item becomes ITEM_GOODS_DYE; with a word outside the table the kind the
// item already has stays.
void COItemGoods::setup(const std::vector<std::string>& tokens) {
    COMouse* mouse = ownOrNew<COMouse>(owner());
    mouse->eventRightMouseClick.connect(this, &COItemGoods::onRightClick);
    // It reads the goods' own picture, visibility and add-on pictures, all below the goods.
    mouse->setSubtreeHitTest(
        FastDelegate<bool(KZEntity*, float, float)>(this, &COItemGoods::hitTest));
    mouse->eventMouseIn.connect(this, &COItemGoods::onMouseIn);
    mouse->eventMouseOut.connect(this, &COItemGoods::onMouseOut);
    // These two keep m_sprite and m_additions in step with the owner's components, so hitTest can
    // use them without a lookup.
    owner()->componentNotifier.connect(this, &COItemGoods::onComponentAdded);
    owner()->eventComponentRemoved.connect(this, &COItemGoods::onComponentRemoved);

    ownOrNew<CO2DDraggable>(owner());
    COItemDraggable* drag = ownOrNew<COItemDraggable>(owner());
    drag->eventClick.connect(this, &COItemGoods::onClick);
    drag->eventDragBegin.connect(this, &COItemGoods::onDragBegin);
    drag->eventDrop.connect(this, &COItemGoods::onDrop);
    drag->eventDragOver.connect(this, &COItemGoods::onDragOver);
    drag->eventDragOut.connect(this, &COItemGoods::onDragOut);

    static const std::pair<const char*, int> kKinds[] = {{"assembled", ITEM_GOODS_ASSEMBLED},
                                                         {"addOn", ITEM_GOODS_ADDON},
                                                         {"dye", ITEM_GOODS_DYE},
                                                         {"repair", ITEM_GOODS_REPAIR},
                                                         {"3x3", ITEM_GOODS_3X3}};
    COItem* item = owner()->getComponent<COItem>();
    for (const auto& kind : kKinds) {
        // The first match wins. Without a COItem there is nowhere to store the kind, and the loop
        // runs through without effect.
        if (item && hasStringAt(tokens, 5, kind.first)) {
            item->priv()->kind = kind.second;
            break;
        }
    }
}

// ---- picking up

void COItemGoods::onClick(KZEntity* item) {
    ShopFloor* stage = currentShopFloor();
    if (!stage || !item) {
        return;
    }
    if (stage->isDragging() || !d->shelfGoods || item == stage->currentRepairItem()) {
        // Removed goods are hidden and off the floor, so a late click must not bring them into the
        // hand.
        if (d->state != GOODS_REMOVED) {
            stopAnimation(item);
            stage->pickUpItem(item);
            // Also when the hand refused it.
            d->state = GOODS_CARRIED;
        }
        return;
    }
    if (d->state == GOODS_REMOVED) {
        return;
    }
    COItem* shelf = item->getComponent<COItem>();
    KZEntity* copy = g_playStageEntity->appendNewChild("");
    COItem* copyItem = copy->addComponent<COItem>();
    // The picture name is what turns the bare item into goods, so it has to be set before
    // COItemGoods is looked up on the copy.
    copyItem->setPicName(shelf->getPicName());
    // The copy's home is the shelf's: put back, it lands where its goods stood rather than at
    // the corner of the floor.
    COItemPrivate* from = shelf->priv();
    COItemPrivate* to = copyItem->priv();
    to->x = from->x;
    to->y = from->y;
    to->restX = from->restX;
    to->restY = from->restY;
    to->restRefPosType = from->restRefPosType;
    to->restZOrder = from->restZOrder;
    COItemGoods* copyGoods = copy->getComponent<COItemGoods>();
    if (!copyGoods) {
        // A picture name that does not make goods again: nothing to carry.
        KZEntityPtr gone = copy->removeFromParent();
        return;
    }
    // The copy starts bare: add-ons already attached to the shelf goods are attached again by
    // name, so that the carried goods match what was clicked.
    if (COItemAddition* additions = item->getComponent<COItemAddition>()) {
        COItemAddition* copied = ownOrNew<COItemAddition>(copy);
        for (const std::string& name : additions->getAdditions()) {
            copied->attachAddition(name);
        }
    }
    // Marks the copy as no shelf goods, so a later click on it picks up the copy itself instead of
    // making a copy of a copy.
    copyGoods->d->shelfGoods = false;
    copyGoods->d->shelfOrigin = item;
    stopAnimation(item);
    // Read before leaveShowPoint, which sets d->showPoint to null; the value is needed for the
    // hand-over and again if the hand refuses.
    KZEntity* showPoint = d->showPoint;
    if (showPoint) {
        // The shelf goods leave first and the copy is placed second. The other way round, clearing
        // the point would wipe out the copy just entered there.
        leaveShowPoint();
        copyGoods->placeOnShowPoint(showPoint);
    }
    if (stage->pickUpItem(copy)) {
        // The shelf goods have already left their show point, so this hides them without releasing
        // the slot the copy now holds. When there was a point, lastShowPoint still names it, and
        // putBack relies on that.
        removeFromFloor();
        return;
    }
    // Refused: the show point is handed back before the copy goes, so it never names it.
    if (showPoint) {
        copyGoods->leaveShowPoint();
        placeOnShowPoint(showPoint);
    }
    KZEntityPtr gone = copy->removeFromParent();
}

// A drag picks up by the same path as a click. The glow is hidden here because the pointer may not
// leave the goods while they travel with it.
void COItemGoods::onDragBegin(KZEntity* item) {
    ShopFloor* stage = currentShopFloor();
    if (!stage) {
        return;
    }
    stage->startGroupDrag();
    onClick(item);
    if (COItem* shopItem = item->getComponent<COItem>()) {
        shopItem->hideGlow();
    }
}

// All or nothing: the room is checked for the whole stack before a piece is touched. With a limit
// of 6, 2 carried and 5 pieces, the room is 4, so it returns false and the stack stays as it was.
bool COItemGoods::pickUpStack() {
    ShopFloor* stage = currentShopFloor();
    if (!stage) {
        return false;
    }
    const int room = stage->maxCarriedItems() - static_cast<int>(stage->carriedItems().size());
    if (room < static_cast<int>(d->stackedGoods.size())) {
        return false;
    }
    // A copy: picking up may run listeners that restack.
    const std::vector<KZEntity*> stacked = d->stackedGoods;
    for (KZEntity* entity : stacked) {
        setVisible(entity, true);
        COItemGoods* goods = entity->getComponent<COItemGoods>();
        if (goods) {
            // The piece lets go of its show point before it is carried; otherwise
            // settleFirstCarried could send it back to the slot it was used on.
            goods->leaveShowPoint();
        }
        stage->pickUpItem(entity);
        if (goods) {
            goods->d->state = GOODS_CARRIED;
        }
    }
    return true;
}

// Does a whole pick-up, serve and put-down in one call, with no pointer release to wait for, so it
// must end the drag itself. It is ignored during a drag, which has its own end in onDrop.
void COItemGoods::onRightClick(KZEntity* item) {
    ShopFloor* stage = currentShopFloor();
    if (!stage || tutorialLockRightClick || stage->isDragging()) {
        return;
    }
    stage->startGroupDrag();
    stage->pickUpItem(item);
    stage->serveCustomers(item, 0, 0);
    settleFirstCarried();
    stage->endDrag();
}

// ---- pointer

void COItemGoods::onMouseIn(KZEntity*) {
    if (COItem* item = owner()->getComponent<COItem>()) {
        item->setGlowOpacity(0.2f);
    }
}

void COItemGoods::onMouseOut(KZEntity*) {
    if (COItem* item = owner()->getComponent<COItem>()) {
        item->hideGlow();
    }
}

void COItemGoods::onComponentAdded(KZEntity*, KZComponent* component) {
    if (auto* sprite = dynamic_cast<CO2DAnim*>(component)) {
        m_sprite = sprite;
    } else if (auto* additions = dynamic_cast<COItemAddition*>(component)) {
        m_additions = additions;
    }
}

// Compares pointers, not types, so only the removal of the cached component clears the cache. Left
// uncleared, the next hit test would use a component that is gone.
void COItemGoods::onComponentRemoved(KZEntity*, KZComponent* component) {
    if (component == m_sprite) {
        m_sprite = nullptr;
    } else if (component == m_additions) {
        m_additions = nullptr;
    }
}

// Can be asked about the owner or another entity: the owner's sprite comes from the cache,
// another's is looked up. Null or an entity without a sprite is no hit.
bool COItemGoods::hitTest(KZEntity* entity, float x, float y) {
    const bool own = entity == owner();
    CO2DAnim* sprite = own ? m_sprite : entity ? entity->getComponent<CO2DAnim>() : nullptr;
    if (!sprite) {
        return false;
    }
    // Visibility walks every ancestor: asked last, of the few goods whose pixels are hit.
    return hitsPicture(entity, sprite, x, y) && sprite->getVisible();
}

// The goods' own picture is tried first, then each add-on's, so a part that sticks out beyond the
// goods still catches the pointer.
bool COItemGoods::hitsPicture(KZEntity* entity, CO2DAnim* sprite, float x, float y) {
    if (sprite->hitTest(truncateToInt(x), truncateToInt(y))) {
        return true;
    }
    COItemAddition* additions =
        entity == owner() ? m_additions : entity->getComponent<COItemAddition>();
    if (!additions) {
        return false;
    }
    for (const auto& entry : additions->priv()->visuals) {
        KZEntity* visual = entry.second;
        CO2DAnim* picture = visual->getComponent<CO2DAnim>();
        CO2DNode* node = visual->getComponent<CO2DNode>();
        if (!picture || !node) {
            continue;
        }
        // In the add-on's own space: on a thumbnail it sits away from the goods' origin.
        const KZ2DVec local = node->parentToLocal(KZ2DVec(x, y));
        if (picture->hitTest(truncateToInt(local.x), truncateToInt(local.y))) {
            return true;
        }
    }
    return false;
}

// ---- drops

void COItemGoods::onDragOver(KZEntity*, KZEntity* target) {
    walkToStation(target, true);
}

void COItemGoods::onDragOut(KZEntity*, KZEntity* target) {
    walkToStation(target, false);
}

// Follows links from whatever is under the pointer to the station behind it: an NPC leads to its
// current station, goods to their show point, a show point to its owner station. Goods on a show
// point thus take two steps to reach the station. A null link or an entity of another sort ends
// the walk with no reaction.
void COItemGoods::walkToStation(KZEntity* target, bool over) {
    KZEntity* at = target;
    while (at) {
        if (CONpc* npc = at->getComponent<CONpc>()) {
            at = npc->priv()->currentStation;
            continue;
        }
        if (COItemShowPoint* showPoint = at->getComponent<COItemShowPoint>()) {
            at = showPoint->getOwnerStation();
            continue;
        }
        // Tested before the plain station, so an entity with both components gets the show point
        // station's hover and not the bin's.
        if (COItemStationWithShowPoint* working = stationOf(at)) {
            if (over) {
                working->onHoverIn(at);
            } else {
                working->onHoverOut(at);
            }
            return;
        }
        // The plain station shell reacts only as the bin.
        if (COItemStation* station = at->getComponent<COItemStation>()) {
            if (over) {
                station->onBinHoverIn(at);
            } else {
                station->onBinHoverOut(at);
            }
            return;
        }
        if (COItemGoods* goods = at->getComponent<COItemGoods>()) {
            at = goods->d->showPoint;
            continue;
        }
        return;
    }
}

// Dispatches the drop, settles the first carried goods, and ends the drag unless dispatchDrop has
// done so. dispatchDrop calls back into it with a new target when the one hit only stands for
// another; a null target skips the dispatch and just settles and ends.
void COItemGoods::onDrop(KZEntity* item, KZEntity* target) {
    // The carried items are laid out by the stage; the goods themselves go back to the press.
    if (CO2DDraggable* draggable = owner()->getComponent<CO2DDraggable>()) {
        draggable->restoreStartPos();
    }
    ShopFloor* stage = currentShopFloor();
    if (!stage) {
        return;
    }
    // Held: a serve or the bin may let the goods go.
    KZEntityPtr keep(owner());
    bool ended = false;
    if (target) {
        KZLOG_DEBUG("target : %p", static_cast<void*>(target));
        ended = dispatchDrop(item, target);
    }
    KZLOG_DEBUG("3.9");
    settleFirstCarried();
    if (!ended) {
        stage->endDrag();
    }
}

// Returns true when it has ended the stage's drag itself and false when that is left to onDrop.
// The order of the cases matters: balloons and customers come before stations, and the goods case
// comes after the bin. Cases that stand for another target hand over to onDrop and return false.
bool COItemGoods::dispatchDrop(KZEntity* item, KZEntity* target) {
    ShopFloor* stage = currentShopFloor();
    // Served by a drop, the customer would be gone before the step that serves her: the goods
    // go back as from a drop on nothing.
    if (tutorialLockDropServe && (shopBalloonOf(target) || shopBalloonOf(target->getParent()) ||
                                  shopCustomerOf(target))) {
        return false;
    }
    if (ShopBalloon* balloon = shopBalloonOf(target)) {
        KZLOG_DEBUG("3.1");
        balloon->serveCarriedItems(target);
        return false;
    }
    if (shopBalloonOf(target->getParent())) {
        KZLOG_DEBUG("3.2");
        // The hit was on a child of the balloon, so the drop is repeated with the balloon itself
        // as the target.
        onDrop(item, target->getParent());
        return false;
    }
    if (ShopCustomer* customer = shopCustomerOf(target)) {
        KZLOG_DEBUG("3.3");
        // A customer without a balloon is not served, but the drop still counts as handled and the
        // drag ends.
        if (ShopBalloon* balloon = shopBalloonOf(customer->balloonEntity())) {
            balloon->serveCarriedItems(target);
        }
        stage->endDrag();
        return true;
    }
    if (CONpc* npc = target->getComponent<CONpc>()) {
        KZLOG_DEBUG("3.4");
        onDrop(item, npc->priv()->currentStation);
        return false;
    }
    if (COItemStationWithShowPoint* station = stationOf(target)) {
        KZLOG_DEBUG("3.5");
        station->onDrop(target);
        // Settled before endDrag, while the stage still has its carried list for
        // settleFirstCarried to read.
        settleFirstCarried();
        stage->endDrag();
        return true;
    }
    // Repair goods are kept out of the bin: they fall past this case and are settled like goods
    // dropped on something that takes nothing.
    if (kindOf(target) == ITEM_BIN && kindOf(item) != ITEM_GOODS_REPAIR) {
        KZLOG_DEBUG("3.6");
        if (COItemStation* bin = target->getComponent<COItemStation>()) {
            bin->onBinClick(target);
        }
        stage->endDrag();
        return true;
    }
    if (COItemGoods* goods = target->getComponent<COItemGoods>()) {
        KZLOG_DEBUG("3.7");
        KZEntity* point = goods->d->showPoint;
        COItemShowPoint* shown = point ? point->getComponent<COItemShowPoint>() : nullptr;
        // Goods that stand on a working station's show point pass the drop on to that station.
        // Goods elsewhere take nothing, and onDrop settles the carried ones.
        if (shown && stationOf(shown->priv()->station)) {
            onDrop(item, shown->getOwnerStation());
        }
        return false;
    }
    KZLOG_DEBUG("3.8");
    settleFirstCarried();
    stage->endDrag();
    return true;
}

// Looks only at the front of the carried list, and acts only when those goods still belong to a
// show point of a station with show points. With an empty hand or loose goods it does nothing, so
// the drop code can call it more than once.
void COItemGoods::settleFirstCarried() {
    ShopFloor* stage = currentShopFloor();
    if (!stage || stage->carriedItems().empty()) {
        return;
    }
    KZEntity* first = stage->carriedItems().front();
    COItemGoods* goods = first->getComponent<COItemGoods>();
    KZEntity* point = goods ? goods->d->showPoint : nullptr;
    COItemShowPoint* shown = point ? point->getComponent<COItemShowPoint>() : nullptr;
    COItemStationWithShowPoint* station = shown ? stationOf(shown->priv()->station) : nullptr;
    COItem* item = first->getComponent<COItem>();
    if (!station || !item) {
        return;
    }
    switch (kindOf(point)) {
    // On assembly and add-on points the work resumes and the goods return to rest with their full
    // picture; they are not put down here, unlike in the cases below.
    case ITEM_ASSEMBLY_SHOW_POINT:
        station->resumeSlot(point);
        item->returnToRestPlace();
        item->showPicture();
        break;
    case ITEM_ADDON_SHOW_POINT:
        station->resumeSlot(point);
        item->showPicture();
        item->returnToRestPlace();
        break;
    case ITEM_GROUP_SHOW_POINT:
    case ITEM_DYE_SHOW_POINT:
    case ITEM_SALE_SHOW_POINT:
        // A sale point has no work to resume, so it shares only the putting down and the
        // thumbnail.
        if (kindOf(point) != ITEM_SALE_SHOW_POINT) {
            station->resumeSlot(point);
        }
        stage->putDownItem(first, false);
        item->showThumbnail();
        item->returnToRestPlace();
        // One above the point so the goods are drawn over it: a point at order 40 gives goods at
        // 41.
        first->changeZOrder(point->zOrder() + 1, false);
        break;
    default:
        break;
    }
}

// ---- the floor

void COItemGoods::removeFromFloor() {
    KZEntity* item = owner();
    COItem* shopItem = item->getComponent<COItem>();
    setVisible(item, false);
    if (shopItem) {
        shopItem->returnToPlace();
    }
    d->state = GOODS_REMOVED;
    d->repaired = false;
    ShopFloor* stage = currentShopFloor();
    if (!d->stackedGoods.empty()) {
        if (stage) {
            // Only goods with a stack count as a finished product, so the stage is told before the
            // stack is emptied.
            stage->removeFinishedProduct(item);
        }
        std::vector<KZEntity*> pieces;
        while (!d->stackedGoods.empty()) {
            KZEntity* first = d->stackedGoods.front();
            if (COItemGoods* goods = first->getComponent<COItemGoods>()) {
                goods->removeFromFloor();
            }
            // The recursive call may already have changed the list, so the front is erased only if
            // it is still the same piece. Erasing blindly could drop a piece that was not yet
            // removed; never erasing would keep the loop from ending.
            if (!d->stackedGoods.empty() && d->stackedGoods.front() == first) {
                d->stackedGoods.erase(d->stackedGoods.begin());
            }
            // Collected first and destroyed after the loop, so no piece goes away while the stack
            // is still being walked.
            pieces.push_back(first);
        }
        // Pieces made during the day (a dye job's work copy) go with their product.
        if (stage) {
            for (KZEntity* piece : pieces) {
                stage->destroySpawnedItem(piece);
            }
        }
    }
    // Only the goods the slot works on: a piece's back reference may name a slot busy with others.
    COItemShowPoint* point = d->showPoint ? d->showPoint->getComponent<COItemShowPoint>() : nullptr;
    COItemStationWithShowPoint* station = point ? stationOf(point->priv()->station) : nullptr;
    if (station && point->getGoods() == item) {
        // Has to come before leaveShowPoint, which clears the d->showPoint that is passed here.
        station->releaseSlot(d->showPoint);
    }
    leaveShowPoint();
    d->onSale = false;
    if (d->saleIcon) {
        KZEntity* icon = d->saleIcon;
        d->saleIcon = nullptr;
        if (icon->getParent()) {
            KZEntityPtr gone = icon->removeFromParent();
        }
    }
    // Reported only for plain ITEM_GOODS; products and the other goods kinds do not go through
    // this notice.
    if (shopItem && shopItem->getKind() == ITEM_GOODS && stage) {
        stage->onGoodsRemoved(shopItem->getName(), shopItem->getColor());
    }
    if (shopItem && !d->shelfGoods) {
        // Copies and products have no shelf place to wait in, so they are parked far outside the
        // floor. Shelf goods stay at the place returnToPlace gave them.
        shopItem->setY(-1000);
    }
}

// Brings removed goods back as fresh stock: shown, at their rest place and draw order, without
// add-ons. Goods in another state are left alone unless force is set. It forgets the last station,
// show point and progress, so a caller that needs them must read them first.
void COItemGoods::restoreToFloor(bool force) {
    if (d->state != GOODS_REMOVED && !force) {
        return;
    }
    KZEntity* item = owner();
    setVisible(item, true);
    COItem* shopItem = item->getComponent<COItem>();
    if (shopItem) {
        shopItem->showPicture();
    }
    if (COAnimate* animate = item->getComponent<COAnimate>()) {
        animate->setPaused(true);
    }
    if (shopItem) {
        item->changeZOrder(shopItem->priv()->restZOrder, false);
        shopItem->returnToPlace();
    }
    if (COItemAddition* additions = item->getComponent<COItemAddition>()) {
        // The pictures go before the component, since it is the component that knows which ones
        // belong to it.
        additions->removeAdditionVisuals();
        item->removeComponent(COItemAddition::classId());
    }
    d->lastStation = nullptr;
    d->lastShowPoint = nullptr;
    d->lastProgress = 0.0f;
    d->state = GOODS_ON_FLOOR;
}

// Puts carried goods back where they came from, in three ways: a product returns to its slot,
// goods that are no copy are simply put down, and a copy is exchanged for its shelf goods. False
// means nothing was changed and the goods are still where they were.
bool COItemGoods::putBack() {
    ShopFloor* stage = currentShopFloor();
    KZEntity* item = owner();
    COItem* shopItem = item->getComponent<COItem>();
    if (!stage || !shopItem) {
        return false;
    }
    // Held: a copy leaves the tree here.
    KZEntityPtr keep(item);
    if (!d->stackedGoods.empty()) {
        // A product: one per slot, so it goes back onto the slot it was made on, or not at all.
        KZEntity* slot = d->lastShowPoint;
        COItemShowPoint* point = slot ? slot->getComponent<COItemShowPoint>() : nullptr;
        // Another item has taken the slot in the meantime, so the product is refused before
        // anything is moved.
        if (point && point->getGoods() && point->getGoods() != item) {
            return false;
        }
        // On the slot before it is put down, so that it lands showing what the slot shows, and
        // at the slot's draw order as when it was made: taking it off the slot gave it its
        // pieces' order, which lies under the slot's card.
        placeOnShowPoint(slot);
        if (slot) {
            shopItem->priv()->restZOrder = slot->zOrder();
        }
        stage->putDownItem(item, false);
        return true;
    }
    if (d->shelfGoods || !d->shelfOrigin) {
        stage->putDownItem(item, false);
        return true;
    }
    // A copy stands for the shelf goods it was taken from: those come back and the copy goes,
    // so the floor, the label and a restock count them once.
    const std::string name = shopItem->getName();
    const std::string color = shopItem->getColor();
    KZEntity* shelf = nullptr;
    for (KZEntity* entity : stage->getGoodsItems(name, color)) {
        COItemGoods* goods = entity->getComponent<COItemGoods>();
        if (!goods || goods->d->state != GOODS_REMOVED) {
            continue;
        }
        // Takes the first removed match, but the copy's own origin replaces it when found. With A,
        // B and C all removed and B the origin, the choice goes from A to B and C does not
        // displace it. If the origin is already back, another removed one stands in.
        if (!shelf || entity == d->shelfOrigin) {
            shelf = entity;
        }
    }
    stage->putDownItem(item, false);
    // Saved before leaveShowPoint clears it, to be compared with the point the shelf goods last
    // left.
    KZEntity* showPoint = d->showPoint;
    leaveShowPoint();
    if (COItemGoods* goods = shelf ? shelf->getComponent<COItemGoods>() : nullptr) {
        // Only the show point the shelf goods handed to the copy, never a station's slot.
        if (showPoint && goods->d->lastShowPoint == showPoint) {
            // Must run before restoreToFloor, which forgets lastShowPoint, and after the copy has
            // left the point.
            goods->placeOnShowPoint(showPoint);
        }
        goods->restoreToFloor(false);
    }
    stage->destroySpawnedItem(item);
    if (item->getParent()) {
        KZEntityPtr gone = item->removeFromParent();
    }
    stage->onGoodsRemoved(name, color);
    return true;
}

// ---- show points and stacks

void COItemGoods::placeOnShowPoint(KZEntity* showPoint) {
    if (d->showPoint || !showPoint) {
        return;
    }
    d->showPoint = showPoint;
    d->keepShowPoint = false;
    if (COItemShowPoint* point = showPoint->getComponent<COItemShowPoint>()) {
        point->setGoods(owner());
    }
}

// Undoes the link and records station, point and elapsed work for a later return. With
// keepShowPoint set, the point goes on naming these goods although they no longer name it; the
// next placeOnShowPoint resets that flag.
void COItemGoods::leaveShowPoint() {
    if (!d->showPoint) {
        return;
    }
    KZEntity* former = d->showPoint;
    // Cleared before the point is told, so a call that comes back here finds nothing left to do.
    d->showPoint = nullptr;
    COItemShowPoint* point = former->getComponent<COItemShowPoint>();
    if (!point) {
        return;
    }
    COItemStationWithShowPoint* station = stationOf(point->priv()->station);
    d->lastStation = point->getOwnerStation();
    d->lastShowPoint = former;
    // The elapsed work is read while the point still holds the goods; a point without a show point
    // station gives 0.
    d->lastProgress = station ? station->getSlotElapsed(former) : 0.0f;
    if (!d->keepShowPoint) {
        point->clearGoods();
    }
}

// Adds a piece to this product and hides it. The piece keeps its own show point link, which
// pickUpStack and removeFromFloor deal with later. The stack holds plain pointers and does not
// keep the pieces alive.
void COItemGoods::stackGoods(KZEntity* other) {
    if (!other) {
        return;
    }
    d->stackedGoods.push_back(other);
    setVisible(other, false);
    if (COItemGoods* goods = other->getComponent<COItemGoods>()) {
        goods->d->state = GOODS_STACKED;
    }
}

// ---- looks

void COItemGoods::playBounce() {
    CO2DNode* node = owner()->getComponent<CO2DNode>();
    COAnimate* animate = owner()->getComponent<COAnimate>();
    if (!node || !animate) {
        return;
    }
    const float y0 = node->getPos().y;
    KZAnimationPtr bounce(new KZAnimation());
    const int classId = CO2DNode::classId();
    const std::pair<float, float> keys[] = {{0.0f, y0}, {0.3f, y0},         {0.5f, y0 - 20.0f},
                                            {0.7f, y0}, {0.9f, y0 - 15.0f}, {1.1f, y0}};
    for (const auto& key : keys) {
        KZAnimation::addKey(classId, "pos.y", bounce.get(), key.first, key.second, 0);
    }
    animate->play(bounce);
}

void COItemGoods::setOnSale(bool on) {
    d->onSale = on;
    if (!on) {
        if (d->saleIcon) {
            KZEntity* icon = d->saleIcon;
            // The field is cleared before the icon leaves the tree, so it never names an icon that
            // is gone.
            d->saleIcon = nullptr;
            if (icon->getParent()) {
                KZEntityPtr gone = icon->removeFromParent();
            }
        }
        return;
    }
    // One icon: a second one would outlive every way of taking it off.
    if (d->saleIcon) {
        return;
    }
    d->saleIcon = owner()->appendNewChild("iconSale");
    CO2DNode* node = owner()->getComponent<CO2DNode>();
    CO2DNode* icon = d->saleIcon->getComponent<CO2DNode>();
    if (node && icon) {
        // Sets the icon's right edge 35 past the middle of the goods. For goods 100 by 120 and an
        // icon 40 wide, x is 50 + 35 - 40 = 45 and y is 60 - 45 = 15.
        icon->setPos(node->getWidth() * 0.5f + 35.0f - icon->getWidth(),
                     node->getHeight() * 0.5f - 45.0f);
    }
}
