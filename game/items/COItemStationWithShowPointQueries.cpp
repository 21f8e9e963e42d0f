// What a station answers about the goods it shows and the products it makes.
#include "items/COItemStationWithShowPoint.h"

#include "base/MRK3Save.h"
#include "core/KZLog.h"
#include "items/COItem.h"
#include "items/COItemAssembled.h"
#include "items/COItemShowPoint.h"
#include "items/StationHelpers.h"
#include "ui/COTimer.h"

#include <algorithm>
#include <cstdlib>

using stationhelp::itemOf;
using stationhelp::timerOf;
using stationhelp::contains;

// Both name and colour must match exactly, on the goods a slot holds at this moment. A slot that
// is empty, or whose goods carry no item, is passed over, so it can never match.
bool COItemStationWithShowPoint::showsGoods(const std::string& name,
                                            const std::string& color) const {
    for (KZEntity* slot : d->showPoints) {
        COItemShowPoint* point = slot->getComponent<COItemShowPoint>();
        COItem* item = point ? itemOf(point->getGoods()) : nullptr;
        if (item && item->getName() == name && item->getColor() == color) {
            return true;
        }
    }
    return false;
}

std::vector<KZEntity*> COItemStationWithShowPoint::getShownGoods() const {
    std::vector<KZEntity*> shown;
    // While isAffectRandom is false the list comes back empty even when slots hold goods, so an
    // empty answer doesn't prove that the slots are free.
    if (!MRK3Save::isAffectRandom()) {
        return shown;
    }
    for (KZEntity* slot : d->showPoints) {
        COItemShowPoint* point = slot->getComponent<COItemShowPoint>();
        if (point && point->getGoods()) {
            shown.push_back(point->getGoods());
        }
    }
    return shown;
}

// The names are the outer keys of productMap, that is, the first part's name of each recipe, not
// the name of the finished goods. Coming from a map they are sorted and free of duplicates; a
// station without a dye record gives an empty list.
std::vector<std::string> COItemStationWithShowPoint::getProductNames() const {
    std::vector<std::string> names;
    if (d->dyeRecord) {
        for (const auto& byName : d->dyeRecord->productMap) {
            names.push_back(byName.first);
        }
    }
    return names;
}

void COItemStationWithShowPoint::registerDyeProduct(KZEntity* product) {
    COItemAssembled* recipe = product ? product->getComponent<COItemAssembled>() : nullptr;
    if (!d->dyeRecord || !recipe) {
        KZLOG_ERROR("COItemStationWithShowPoint: %s takes no dye product",
                    owner()->name().c_str());
        return;
    }
    d->dyeRecord->products.push_back(product);
    // A recipe with first part "shirt", "white" and goods colour "red" is found at
    // ["shirt"]["white"]["red"]. Missing levels are created on the way. A second recipe with the
    // same three keys replaces the first here, while the products list keeps both.
    d->dyeRecord->productMap[recipe->getFirstPartName()][recipe->getFirstPartColor()]
                            [recipe->getGoodsColor()] = product;
}

KZEntityPtr COItemStationWithShowPoint::lookupAssembledResult(const std::string& name,
                                                               const std::string& color) const {
    if (!d->dyeRecord) {
        return KZEntityPtr();
    }
    // Only searched: a missing entry answers null and enters nothing.
    auto byName = d->dyeRecord->productMap.find(name);
    // The empty test matters: the code below dereferences begin() of this inner map.
    if (byName == d->dyeRecord->productMap.end() || byName->second.empty()) {
        return KZEntityPtr();
    }
    const auto& byDye = byName->second.begin()->second;
    auto product = byDye.find(color);
    if (product == byDye.end() || !product->second) {
        return KZEntityPtr();
    }
    // Finding an entry isn't enough: the recipe itself decides through getResultIfMatches, and may
    // still answer null.
    COItemAssembled* recipe = product->second->getComponent<COItemAssembled>();
    return recipe ? recipe->getResultIfMatches(name, color) : KZEntityPtr();
}

std::vector<std::string> COItemStationWithShowPoint::collectGroupNames() const {
    std::vector<std::string> names;
    if (!d->groupSlots) {
        return names;
    }
    for (const auto& slot : *d->groupSlots) {
        // Names follow the order of the groupSlots keys, not of the slot names themselves, and
        // entries whose station has no group slot record are left out.
        COItemStationWithShowPoint* station = stationOf(slot.second);
        if (station && station->d->groupSlotRecord) {
            names.push_back(station->d->groupSlotRecord->slotName);
        }
    }
    return names;
}

// A station with a record of its own mode answers with itself, whatever entity is passed. Only
// group stations and their sub-stations look the entity up. startRestock compares two of these
// answers to decide whether progress carries over.
KZEntity* COItemStationWithShowPoint::getOwnerStation(KZEntity* entity) const {
    if (d->productRecord || d->restockRecord || d->dyeRecord || d->saleRecord || d->record3x3 ||
        d->repairRecord) {
        return owner();
    }
    if (d->groupSlots) {
        for (const auto& slot : *d->groupSlots) {
            COItemStationWithShowPoint* station = stationOf(slot.second);
            if (station && station->d->groupSlotRecord &&
                contains(station->d->groupSlotRecord->slotShowPoints, entity)) {
                // The answer is the sub-station that holds the slot, not the group, so two slots
                // of one group can have different owners.
                return slot.second;
            }
        }
        return nullptr;
    }
    if (d->groupSlotRecord && contains(d->groupSlotRecord->slotShowPoints, entity)) {
        return owner();
    }
    return nullptr;
}

float COItemStationWithShowPoint::getSlotElapsed(KZEntity* slot) const {
    // Goods on sale report no progress, even if the slot has a timer; a slot without a timer also
    // gives 0.
    if (d->saleRecord) {
        return 0.0f;
    }
    COTimer* clock = timerOf(timerOfSlot(slot));
    return clock ? clock->elapsed : 0.0f;
}
