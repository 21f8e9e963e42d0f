// Addition groups (a group station whose sub-stations each put one add-on on goods) and the
// sale station, which shows a copy of carried goods on sale.
#include "items/COItemStationWithShowPoint.h"

#include "base/MRK3Save.h"
#include "items/COItem.h"
#include "items/COItemAddition.h"
#include "items/COItemGoods.h"
#include "items/COItemShowPoint.h"
#include "items/COItemStation.h"
#include "items/ShopFloor.h"
#include "items/StationHelpers.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "ui/COGraphicTimer.h"
#include "ui/COTimer.h"

#include <algorithm>

namespace {

using stationhelp::kindOf;

COItemGoods* goodsOf(KZEntity* entity) {
    return entity ? entity->getComponent<COItemGoods>() : nullptr;
}

COItemShowPoint* pointOf(KZEntity* entity) {
    return entity ? entity->getComponent<COItemShowPoint>() : nullptr;
}

bool isGoodsKind(int kind) {
    return kind == ITEM_GOODS || kind == ITEM_GOODS_ASSEMBLED || kind == ITEM_GOODS_ADDON ||
           kind == ITEM_GOODS_DYE;
}

// The station whose slot the goods sit on; null when they sit on none.
COItemStationWithShowPoint* slotStationOf(COItemGoods* goods) {
    COItemShowPoint* point = goods ? pointOf(goods->priv()->showPoint) : nullptr;
    return point ? stationOf(point->priv()->station) : nullptr;
}

// Finished, its previous state kept, its dial hidden.
void finishTimer(KZEntity* timer) {
    if (COTimer* clock = timer ? timer->getComponent<COTimer>() : nullptr) {
        clock->stop();
    }
    if (CO2DAnim* picture = timer ? timer->getComponent<CO2DAnim>() : nullptr) {
        picture->setVisible(false);
    }
}

std::vector<std::string> additionsOf(KZEntity* goods) {
    COItemAddition* additions = goods ? goods->getComponent<COItemAddition>() : nullptr;
    return additions ? additions->getAdditions() : std::vector<std::string>();
}

} // namespace

// ---- addition groups

KZEntity* COItemStationWithShowPoint::groupTimerOfSlot(KZEntity* slot) const {
    const COItemStationWithShowPoint* group = staffStation();
    return group ? group->timerOfSlot(slot) : nullptr;
}

KZEntity* COItemStationWithShowPoint::findAdditionItem() const {
    ShopFloor* playStage = stage();
    if (!d->groupSlotRecord || !playStage || !findFreeSlot()) {
        return nullptr;
    }
    const std::string& addition = d->groupSlotRecord->slotName;
    const std::vector<KZEntity*> hand = playStage->getCarriedItems();
    for (auto at = hand.rbegin(); at != hand.rend(); ++at) {
        const int kind = kindOf(*at);
        COItemGoods* goods = goodsOf(*at);
        if (!isGoodsKind(kind) || !goods || goods->priv()->onSale) {
            continue;
        }
        COItemAddition* additions = (*at)->getComponent<COItemAddition>();
        if (additions && additions->hasAddition(addition)) {
            continue;
        }
        if (kind == ITEM_GOODS || !goods->priv()->showPoint) {
            return *at;
        }
        // A product on a slot is taken only once no one works on it there.
        COItemStationWithShowPoint* station = slotStationOf(goods);
        const int stationKind = station ? station->getKind() : -1;
        if (((stationKind == ITEM_ASSEMBLY_STATION || stationKind == ITEM_ADDON_STATION) &&
             !station->getRunningSlotTimer(goods->priv()->showPoint)) ||
            stationKind == ITEM_GROUP_STATION) {
            return *at;
        }
    }
    return nullptr;
}

void COItemStationWithShowPoint::placeOnSlot(KZEntity* goods, KZEntity* slot) {
    COItem* item = goods->getComponent<COItem>();
    CO2DNode* node = goods->getComponent<CO2DNode>();
    CO2DNode* place = slot->getComponent<CO2DNode>();
    if (!item || !node || !place) {
        return;
    }
    const int z = slot->zOrder() + 1;
    goods->changeZOrder(z, false);
    item->priv()->restZOrder = z;
    item->showThumbnail();
    const KZ2DVec at = place->getGlobalPos();
    const int x = static_cast<int>(at.x + (place->getWidth() - node->getWidth()) * 0.5f);
    const int y = static_cast<int>(at.y + (place->getHeight() - node->getHeight()));
    item->setX(x);
    item->setY(y);
}

void COItemStationWithShowPoint::addAdditionFromHand() {
    ShopFloor* playStage = stage();
    KZEntity* goods = findAdditionItem();
    if (!playStage || !goods) {
        return;
    }
    if (COItemGoods* record = goodsOf(goods)) {
        record->leaveShowPoint();
    }
    if (playStage->isRegisteredGoods(goods)) {
        goods = cloneForWork(goods);
    }
    KZEntity* slot = findFreeSlot();
    COItemShowPoint* point = pointOf(slot);
    if (!point) {
        return;
    }
    point->setGoods(goods);
    KZEntity* timer = groupTimerOfSlot(slot);
    COTimer* clock = timer ? timer->getComponent<COTimer>() : nullptr;
    if (clock) {
        clock->stop();
        if (CO2DAnim* picture = timer->getComponent<CO2DAnim>()) {
            picture->setVisible(true);
        }
        clock->interval = d->groupSlotRecord->additionTimer;
        timer->getComponent<COGraphicTimer>()->start();
        // Work begun here before goes on where it stopped.
        COItemGoods* record = goodsOf(goods);
        if (record && record->priv()->lastStation &&
            record->priv()->lastStation == getOwnerStation(slot)) {
            clock->elapsed += record->priv()->lastProgress;
            clock->update(timer, 0.0f);
        }
    }
    playStage->putDownItem(goods, false);
    placeOnSlot(goods, slot);
    callHomeNpc();
    if (COItemStationWithShowPoint* group = staffStation()) {
        group->eventWorkStarted.raise(group->owner(), goods);
    }
}

KZEntity* COItemStationWithShowPoint::cloneForWork(KZEntity* goods) {
    ShopFloor* playStage = stage();
    COItem* from = goods ? goods->getComponent<COItem>() : nullptr;
    if (!playStage || !from) {
        return goods;
    }
    KZEntity* copy = playStage->floorEntity()->appendNewChild("");
    COItem* item = copy->addComponent<COItem>();
    item->setPicName(from->getFirstPicName());
    if (COItemGoods* record = goodsOf(copy)) {
        record->priv()->onSale = false;
        record->priv()->shelfGoods = false;
        // Put back, the work copy stands for the same shelf goods as what it was made from.
        if (COItemGoods* source = goodsOf(goods)) {
            record->priv()->shelfOrigin =
                source->priv()->shelfGoods ? goods : source->priv()->shelfOrigin;
        }
    }
    item->priv()->x = from->priv()->restX;
    item->priv()->y = from->priv()->restY;
    item->priv()->restX = from->priv()->restX;
    item->priv()->restY = from->priv()->restY;
    item->priv()->restZOrder = goods->zOrder();
    copy->changeZOrder(goods->zOrder(), false);
    item->showThumbnail();
    const std::vector<std::string> names = additionsOf(goods);
    if (!names.empty()) {
        COItemAddition* additions = copy->getComponent<COItemAddition>();
        if (!additions) {
            additions = copy->addComponent<COItemAddition>();
        }
        for (const std::string& name : names) {
            additions->attachAddition(name);
        }
    }
    playStage->addSpawnedItem(copy);

    KZEntityPtr keep(goods);
    if (COItemGoods* record = goodsOf(goods)) {
        record->removeFromFloor();
    }
    playStage->putDownItem(goods, true);
    if (KZEntity* box = playStage->magicalBoxStation()) {
        if (COItemStation* station = box->getComponent<COItemStation>()) {
            station->updateMagicalBox();
        }
    }
    playStage->destroySpawnedItem(goods);
    return copy;
}

void COItemStationWithShowPoint::onAdditionTimerFinished(KZEntity* timer) {
    COItemStationWithShowPoint* group = staffStation();
    ShopFloor* playStage = stage();
    if (!group || group == this || !playStage) {
        return;
    }
    KZEntity* slot = group->slotOfTimer(timer);
    COItemShowPoint* point = pointOf(slot);
    KZEntity* goods = point ? point->getGoods() : nullptr;
    if (!goods || !d->groupSlotRecord) {
        return;
    }
    COItemAddition* additions = goods->getComponent<COItemAddition>();
    if (!additions) {
        additions = goods->addComponent<COItemAddition>();
    }
    additions->attachAddition(d->groupSlotRecord->slotName);
    COItem* item = goods->getComponent<COItem>();
    if (item && playStage->countOpenAssemblyRequests(item->getName(), item->getColor(),
                                                     additions->getAdditions()) > 0) {
        if (COItemGoods* record = goodsOf(goods)) {
            record->playBounce();
        }
        item->pulseGlow(0.1f, 0.1f, 0.1f, 0.3f, 2, 0.1f);
    }
    playSound("stationComplete");
    releaseNpcs();
    group->eventWorkFinished.raise(group->owner(), goods);
}

void COItemStationWithShowPoint::onGroupItemPickedUp(KZEntity* item) {
    ShopFloor* playStage = stage();
    if (!playStage || !item) {
        return;
    }
    const bool dragging = playStage->isDragging();
    for (KZEntity* slot : d->showPoints) {
        COItemShowPoint* point = pointOf(slot);
        if (!point || point->getGoods() != item) {
            continue;
        }
        KZEntity* timer = timerOfSlot(slot);
        COTimer* clock = timer ? timer->getComponent<COTimer>() : nullptr;
        if (!dragging) {
            if (COItemGoods* goods = goodsOf(item)) {
                goods->leaveShowPoint();
            }
            finishTimer(timer);
        } else if (clock && clock->interval - clock->elapsed > 0.0001f) {
            clock->pause();
            if (CO2DAnim* picture = timer->getComponent<CO2DAnim>()) {
                picture->setVisible(false);
            }
        }
    }
    layoutNpcs();
}

void COItemStationWithShowPoint::completeGroupWork() {
    clearSlotGoods();
    for (KZEntity* timer : d->timers) {
        finishTimer(timer);
    }
}

// ---- sale

KZEntity* COItemStationWithShowPoint::findSaleItem() const {
    ShopFloor* playStage = stage();
    if (!playStage) {
        return nullptr;
    }
    const bool onlySpecial = MRK3Save::isOnlySpecialCanDrop();
    const std::vector<KZEntity*> hand = playStage->getCarriedItems();
    for (auto at = hand.rbegin(); at != hand.rend(); ++at) {
        COItemGoods* goods = goodsOf(*at);
        if (!goods || goods->priv()->onSale) {
            continue;
        }
        COItemStationWithShowPoint* station = slotStationOf(goods);
        if (station && station->getRunningSlotTimer(goods->priv()->showPoint)) {
            continue;
        }
        const int kind = kindOf(*at);
        if (kind == ITEM_GOODS_ASSEMBLED || kind == ITEM_GOODS_ADDON || kind == ITEM_GOODS_DYE ||
            kind == ITEM_GOODS_3X3 || (kind == ITEM_GOODS && !onlySpecial)) {
            return *at;
        }
    }
    return nullptr;
}

void COItemStationWithShowPoint::saleFromHand() {
    ShopFloor* playStage = stage();
    KZEntity* slot = findFreeSlot();
    KZEntity* goods = slot ? findSaleItem() : nullptr;
    if (!playStage || !goods) {
        return;
    }
    KZEntityPtr keep(goods);
    playStage->putDownItem(goods, false);
    if (COItemGoods* record = goodsOf(goods)) {
        record->leaveShowPoint();
    }
    KZEntity* copy = cloneForWork(goods);
    COItemShowPoint* point = pointOf(slot);
    if (!point || copy == goods) {
        return;
    }
    point->setGoods(copy);
    placeOnSlot(copy, slot);
    if (COItemGoods* record = goodsOf(copy)) {
        record->setOnSale(true);
    }
    eventWorkStarted.raise(owner(), copy);
}

void COItemStationWithShowPoint::completeSales() {
    clearSlotGoods();
}

void COItemStationWithShowPoint::clearSlotGoods() {
    for (KZEntity* slot : d->showPoints) {
        COItemShowPoint* point = pointOf(slot);
        KZEntity* goods = point ? point->getGoods() : nullptr;
        if (!goods) {
            continue;
        }
        KZEntityPtr keep(goods);
        if (COItemGoods* record = goodsOf(goods)) {
            record->removeFromFloor();
        }
        point->clearGoods();
    }
}
