// A station's restocking: labels placed on its slots, the restock queue and its timers.
#include "items/COItemStationWithShowPoint.h"

#include "items/COItem.h"
#include "items/COItemDraggable.h"
#include "items/COItemLabel.h"
#include "items/COItemShowPoint.h"
#include "items/ShopFloor.h"
#include "items/StationHelpers.h"
#include "platform/KZSoundMgr.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "ui/COGraphicTimer.h"
#include "ui/COTimer.h"

#include <algorithm>
#include <cstdlib>

using stationhelp::itemOf;
using stationhelp::timerOf;
using stationhelp::setShown;
using stationhelp::detach;
using stationhelp::contains;

// Passing false marks the labels as coming from the hand, so startRestock puts each one down.
void COItemStationWithShowPoint::restockFromHand() {
    startRestock(getRestockCandidates(), false);
}

// Gives each label a free slot, starts that slot's timer, leaves a temporary label at the item's
// own position and connects the drag, click and drop handlers. Labels that find no free slot are
// passed over unchanged.
void COItemStationWithShowPoint::startRestock(std::vector<KZEntity*> labels, bool fromQueue) {
    ShopFloor* playStage = stage();
    if (!playStage || !d->restockRecord) {
        return;
    }
    for (KZEntity* label : labels) {
        COItemLabel* tag = label ? label->getComponent<COItemLabel>() : nullptr;
        COItem* item = itemOf(label);
        // A label already on one of the slots is skipped, so it can't take up a second one.
        if (!tag || !item || slotIndexOfItem(label) >= 0) {
            continue;
        }
        KZEntity* slot = findFreeSlot();
        if (!slot) {
            continue;
        }
        // The slot is filled before the loop goes on, so the next label's search for a free slot
        // sees it as taken.
        slot->getComponent<COItemShowPoint>()->setGoods(label);
        KZEntity* timer = timerOfSlot(slot);
        if (COGraphicTimer* graphic = timer ? timer->getComponent<COGraphicTimer>() : nullptr) {
            graphic->start();
        }
        COItemLabelPrivate* lp = tag->priv();
        // Progress carries over only to a slot of the same station; the zero-step update
        // that shows it runs once the placement is whole.
        bool carried = false;
        if (lp->restockShowPoint) {
            COItemShowPoint* old = lp->restockShowPoint->getComponent<COItemShowPoint>();
            COItemStationWithShowPoint* oldStation = old ? stationOf(old->priv()->station) : nullptr;
            KZEntity* oldOwner =
                oldStation ? oldStation->getOwnerStation(lp->restockShowPoint) : nullptr;
            // The null test comes first because two unknown owners would otherwise compare equal.
            // With restockElapsed at 4 and the same owner, the new slot's timer gains 4; with
            // another owner it gains nothing.
            if (oldOwner && oldOwner == getOwnerStation(slot) && timerOf(timer)) {
                timerOf(timer)->elapsed += lp->restockElapsed;
                carried = true;
            }
        }
        // Must follow the check above, which still reads the label's previous slot from this
        // field.
        lp->restockShowPoint = slot;
        KZEntity* temp = playStage->floorEntity()->appendNewChild("tempLabel");
        if (CO2DAnim* picture = temp->getComponent<CO2DAnim>()) {
            picture->setResourceName(tag->getTempPictureName());
        }
        if (CO2DNode* node = temp->getComponent<CO2DNode>()) {
            node->setPos(static_cast<float>(item->getX()), static_cast<float>(item->getY()));
        }
        temp->changeZOrder(item->priv()->restZOrder, false);
        COItemDraggable* draggable = label->getComponent<COItemDraggable>();
        // Connections are kept by slot, not by label, so that cutRestockConnections can end them
        // knowing only the slot. A new label on the slot overwrites the former references.
        StationRestockRecord& r = *d->restockRecord;
        if (draggable) {
            r.dragBeginConnections[slot] = draggable->eventDragBegin.connect(
                this, &COItemStationWithShowPoint::onRestockLabelDragBegin);
            r.clickConnections[slot] = draggable->eventClick.connect(
                this, &COItemStationWithShowPoint::onRestockLabelClick);
            r.dropConnections[slot] = draggable->eventDrop.connect(
                this, &COItemStationWithShowPoint::onRestockLabelDrop);
        }
        lp->tempLabel = temp;
        // A queued label comes from the stage's queue rather than the hand, so there is nothing to
        // put down.
        if (!fromQueue) {
            playStage->putDownItem(label, false);
        }
        item->showPicture();
        lp->temporary = false;
        item->showThumbnail();
        placeLabelOnSlot(label, slot);
        // The drag, drop and click handlers find the label's slot through this entry and do
        // nothing without it. Placing the same label again replaces its earlier pair.
        r.placements[label] = std::make_pair(slot, temp);
        callHomeNpc();
        eventLabelPlaced.raise(label);
        if (carried) {
            timerOf(timer)->update(timer, 0.0f);
        }
    }
}

void COItemStationWithShowPoint::placeLabelOnSlot(KZEntity* label, KZEntity* slot) {
    ShopFloor* playStage = stage();
    COItem* item = itemOf(label);
    CO2DNode* node = label->getComponent<CO2DNode>();
    CO2DNode* place = slot->getComponent<CO2DNode>();
    if (!playStage || !item || !node || !place) {
        return;
    }
    const KZ2DVec offset = playStage->getLabelEntry(item->getName(), item->getColor());
    const KZ2DVec at = place->getPos();
    // The label's bottom centre stands on the slot's position, shifted by the entry's offset. A
    // label 40 wide and 60 high on a slot at (100, 200) with no offset goes to (80, 140).
    node->setPos(at.x - node->getWidth() * 0.5f + offset.x, at.y - node->getHeight() + offset.y);
    label->changeZOrder(slot->zOrder() + 1, false);
}

void COItemStationWithShowPoint::processRestockQueue() {
    ShopFloor* playStage = stage();
    if (!playStage) {
        return;
    }
    // The free slot is tested first, so no label leaves the queue without a place to go. Each pass
    // takes one label off the queue, so the loop ends when either slots or labels run out.
    while (findFreeSlot() && playStage->hasQueuedRestock()) {
        KZEntity* label = playStage->takeQueuedRestock();
        startRestock(std::vector<KZEntity*>{label}, true);
    }
    layoutNpcs();
    playStage->markHandChanged();
}

// Disconnects the handlers but leaves the entries in the maps, where the next label on the slot
// overwrites them. The caller must make sure that restockRecord exists.
void COItemStationWithShowPoint::cutRestockConnections(KZEntity* slot) {
    StationRestockRecord& r = *d->restockRecord;
    for (auto* connections : {&r.dragBeginConnections, &r.clickConnections, &r.dropConnections}) {
        auto found = connections->find(slot);
        if (found != connections->end() && found->second) {
            found->second->disconnect();
        }
    }
}

// Restocks the goods, sends the label back to its place and frees the slot for the next queued
// label. It is reached from completeRestocks too, so it can't assume that the timer ran its full
// time.
void COItemStationWithShowPoint::onRestockTimerFinished(KZEntity* timer) {
    ShopFloor* playStage = stage();
    KZEntity* slot = slotOfTimer(timer);
    COItemShowPoint* point = slot ? slot->getComponent<COItemShowPoint>() : nullptr;
    if (!playStage || !point || !point->getGoods() || !d->restockRecord) {
        return;
    }
    KZEntity* label = point->getGoods();
    COItem* item = itemOf(label);
    COItemLabel* tag = label->getComponent<COItemLabel>();
    if (item) {
        playStage->restockGoods(item->getName(), item->getColor());
    }
    if (tag) {
        tag->showNormal();
    }
    if (item) {
        item->returnToPlace();
    }
    if (tag) {
        // Forgetting the slot and the progress makes the label's next restock start from nothing
        // instead of carrying over finished work.
        tag->priv()->restockShowPoint = nullptr;
        tag->priv()->restockElapsed = 0.0f;
    }
    point->clearGoods();
    // During a restart the goods are still restocked, but without alert or sound.
    if (!playStage->isRestarting()) {
        if (tag) {
            tag->showRestockedAlert();
        }
        playSound("stationComplete");
    }
    auto placement = d->restockRecord->placements.find(label);
    if (placement != d->restockRecord->placements.end()) {
        detach(placement->second.second);
        // The tag's pointer is cleared only if it still names the label just detached, so a newer
        // temporary label isn't lost.
        if (tag && tag->priv()->tempLabel == placement->second.second) {
            tag->priv()->tempLabel = nullptr;
        }
        placement->second.second = nullptr;
    }
    // The cut has to come before the queue runs: a queued label may land on this same slot, and
    // its fresh connections would be the ones cut.
    cutRestockConnections(slot);
    processRestockQueue();
    // Staff are released only after the queue has had its turn, because releaseNpcs sends helpers
    // back only from a station that isn't busy.
    releaseNpcs();
    playStage->markHandChanged();
}

void COItemStationWithShowPoint::playSound(const std::string& name) {
    if (KZSoundMgr* sounds = KZSoundMgr::instance()) {
        sounds->play(name, true);
    }
}

// The timer is only paused and hidden, and the slot keeps the label as its goods, so no other
// label can take the slot during the drag.
void COItemStationWithShowPoint::onRestockLabelDragBegin(KZEntity* label) {
    auto placement = d->restockRecord->placements.find(label);
    if (placement == d->restockRecord->placements.end()) {
        return;
    }
    KZEntity* timer = timerOfSlot(placement->second.first);
    if (COTimer* clock = timerOf(timer)) {
        clock->pause();
        setShown(timer, false);
    }
}

// The drop target is ignored: wherever the label is let go, it returns to its slot, its timer is
// started again and it is shown as a thumbnail.
void COItemStationWithShowPoint::onRestockLabelDrop(KZEntity* label, KZEntity*) {
    auto placement = d->restockRecord->placements.find(label);
    if (placement == d->restockRecord->placements.end()) {
        return;
    }
    KZEntity* slot = placement->second.first;
    KZEntity* timer = timerOfSlot(slot);
    if (COGraphicTimer* graphic = timer ? timer->getComponent<COGraphicTimer>() : nullptr) {
        graphic->start();
    }
    if (COItem* item = itemOf(label)) {
        item->showThumbnail();
    }
    placeLabelOnSlot(label, slot);
    layoutNpcs();
}

// Cancels a restock: a carried label that is clicked gives up its slot, and no goods are
// restocked. A label that isn't carried ignores the click.
void COItemStationWithShowPoint::onRestockLabelClick(KZEntity* label) {
    ShopFloor* playStage = stage();
    if (!playStage || !contains(playStage->carriedItems(), label)) {
        return;
    }
    auto placement = d->restockRecord->placements.find(label);
    if (placement == d->restockRecord->placements.end()) {
        return;
    }
    KZEntity* slot = placement->second.first;
    cutRestockConnections(slot);
    KZEntity* timer = timerOfSlot(slot);
    if (COTimer* clock = timerOf(timer)) {
        clock->stop();
        setShown(timer, false);
    }
    if (COItemShowPoint* point = slot->getComponent<COItemShowPoint>()) {
        // Cleared only while the slot still holds this label, so other goods on it stay.
        if (point->getGoods() == label) {
            point->clearGoods();
        }
    }
    detach(placement->second.second);
    placement->second.second = nullptr;
    // The slot is free by now and its old connections are cut, so a waiting label can take it over
    // at once.
    processRestockQueue();
    playStage->arrangeCarriedItems(0, 0, 0, 0);
}

void COItemStationWithShowPoint::completeRestocks() {
    // A copy is walked because the finish handler runs the queue and staff code in the middle of
    // the loop.
    const std::vector<KZEntity*> slots = d->showPoints;
    for (KZEntity* slot : slots) {
        COItemShowPoint* point = slot->getComponent<COItemShowPoint>();
        if (!point || !point->getGoods()) {
            continue;
        }
        KZEntity* timer = timerOfSlot(slot);
        if (COTimer* clock = timerOf(timer)) {
            clock->stop();
            setShown(timer, false);
        }
        if (timer) {
            // The finish handler is called directly, so each restock ends by the same path as one
            // whose time ran out. Goods on a slot without a timer are left alone.
            onRestockTimerFinished(timer);
        }
    }
}
