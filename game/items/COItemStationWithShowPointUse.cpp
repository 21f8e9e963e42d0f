// A station in use: what a drop on it does, its hover glow, and the slots it has free.
#include "items/COItemStationWithShowPoint.h"

#include "items/COItem.h"
#include "items/COItemShowPoint.h"
#include "items/CONpc.h"
#include "items/ShopFloor.h"
#include "items/StationHelpers.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/KZCOInputSystem.h"

#include <algorithm>
#include <cstdlib>

using stationhelp::itemOf;
using stationhelp::kindOf;

namespace {

// Kinds without a case come out as "none". That includes the treat and sale stations, whose drops
// onDrop records all the same.
const char* actionName(int kind) {
    switch (kind) {
    case ITEM_RESTOCK_STATION:
        return "restock";
    case ITEM_ASSEMBLY_STATION:
        return "assembly";
    case ITEM_GROUP_SLOT:
        return "addAddition";
    case ITEM_ADDON_STATION:
        return "addOn";
    case ITEM_DYE_STATION:
        return "dye";
    case ITEM_REPAIR_STATION:
        return "repair";
    default:
        return "none";
    }
}

// Glow every carried item used by a station, and the station.
void glow(KZEntity* entity, float opacity) {
    // An entity without a COItem has nothing to light and is passed over, so callers need not
    // check first.
    if (COItem* item = itemOf(entity)) {
        item->setGlowOpacity(opacity);
    }
}

void unglow(KZEntity* entity) {
    if (COItem* item = itemOf(entity)) {
        item->hideGlow();
    }
}

} // namespace

// Two kinds steer a drop: the station's own kind decides whether a carried NPC is taken as staff,
// while the kind of the target decides what happens to carried items. The staff path comes first
// and returns, so one call never does both.
void COItemStationWithShowPoint::onDrop(KZEntity* target) {
    ShopFloor* playStage = stage();
    if (!playStage) {
        return;
    }
    KZEntity* npc = findCarriedNpc();
    const int kind = getKind();
    if (npc && kind != ITEM_TREAT_STATION && kind != ITEM_SALE_STATION &&
        kind != ITEM_DYE_STATION) {
        // A group slot passes the drop on to the station that keeps the group's staff. The test
        // against this keeps a slot that is its own staff station from calling itself without end;
        // such a drop does nothing.
        if (kind == ITEM_GROUP_SLOT) {
            if (COItemStationWithShowPoint* group = staffStation()) {
                if (group != this) {
                    group->onDrop(target);
                }
            }
            return;
        }
        // The NPC leaves the hand and its old station before addNpc is asked, so the old station
        // no longer lists it when the new one takes it. After a refusal returnToStation can still
        // find the way back, because leaveStation keeps the station it left in previousStation.
        playStage->putDownItem(npc, false);
        CONpc* staff = npc->getComponent<CONpc>();
        if (staff) {
            staff->leaveStation();
        }
        if (!addNpc(npc) && staff) {
            staff->returnToStation();
        }
        playStage->checkNpcLinks();
        // This path returns before the hover refresh at the end, so a station with three or more
        // staff has its glow put out here.
        if (d->staff.size() >= 3) {
            unglow(owner());
        }
        return;
    }
    const int targetKind = kindOf(target);
    if (targetKind == ITEM_RESTOCK_STATION) {
        if (COItemStationWithShowPoint* station = stationOf(target)) {
            station->restockFromHand();
        }
        // Recorded even when the target has no station component or the hand held nothing that
        // fits: the record marks the drop, not its success.
        playStage->recordAction(actionName(targetKind));
    } else if (targetKind == ITEM_TREAT_STATION || targetKind == ITEM_SALE_STATION ||
               targetKind == ITEM_GROUP_SLOT) {
        if (COItemStationWithShowPoint* station = stationOf(target)) {
            if (targetKind == ITEM_TREAT_STATION) {
                station->returnTreatFromHand();
            } else if (targetKind == ITEM_SALE_STATION) {
                station->saleFromHand();
            } else {
                station->addAdditionFromHand();
            }
        }
        playStage->recordAction(actionName(targetKind));
    } else if (targetKind == ITEM_REPAIR_STATION) {
        if (COItemStationWithShowPoint* station = stationOf(target)) {
            station->repairFromHand();
        }
        playStage->recordAction(actionName(targetKind));
    } else if (targetKind == ITEM_ASSEMBLY_STATION || targetKind == ITEM_ADDON_STATION ||
               targetKind == ITEM_DYE_STATION) {
        if (COItemStationWithShowPoint* station = stationOf(target)) {
            if (targetKind == ITEM_ASSEMBLY_STATION) {
                station->assembleFromHand();
            } else if (targetKind == ITEM_ADDON_STATION) {
                station->addOnFromHand();
            } else {
                station->dyeFromHand();
            }
        }
        playStage->recordAction(actionName(targetKind));
    }
    layoutNpcs();
    // The drop may have changed the hand, so the glow is worked out afresh. Clearing must come
    // first, as onHoverOut would otherwise darken what onHoverIn has just lit.
    onHoverOut(owner());
    onHoverIn(owner());
}

// Searches from the item picked up last and skips treats; the first other item decides. A hand of
// NPC, treat, treat gives the NPC, while NPC, label gives null because the label lies on top.
KZEntity* COItemStationWithShowPoint::findCarriedNpc() const {
    ShopFloor* playStage = stage();
    if (!playStage) {
        return nullptr;
    }
    const std::vector<KZEntity*>& hand = playStage->carriedItems();
    for (auto at = hand.rbegin(); at != hand.rend(); ++at) {
        const int kind = kindOf(*at);
        if (kind == ITEM_TREAT) {
            continue;
        }
        return kind == ITEM_NPC ? *at : nullptr;
    }
    return nullptr;
}

void COItemStationWithShowPoint::onHoverIn(KZEntity*) {
    ShopFloor* playStage = stage();
    if (!playStage) {
        return;
    }
    const std::vector<KZEntity*>& hand = playStage->carriedItems();
    // A dragged NPC is lit through CONpc::onDragOver and showNpcHighlight instead. The empty test
    // must stay ahead of front().
    if (playStage->isDragging() && !hand.empty() && kindOf(hand.front()) == ITEM_NPC) {
        return;
    }
    std::vector<KZEntity*> usable;
    KZEntity* highlight = nullptr;
    const int kind = getKind();
    // The three kinds left out here are the ones for which onDrop skips its staff path. With them,
    // or with a full staff, the search goes on to carried items.
    if (!isStaffFull() && kind != ITEM_TREAT_STATION && kind != ITEM_SALE_STATION &&
        kind != ITEM_DYE_STATION) {
        highlight = findCarriedNpc();
    }
    // An NPC ready to work hides any usable goods, just as onDrop takes the NPC before it looks at
    // items. Restock and assembly can use several items and fill the list; the other kinds light
    // one.
    if (!highlight) {
        switch (kind) {
        case ITEM_RESTOCK_STATION:
            usable = getRestockCandidates();
            break;
        case ITEM_ASSEMBLY_STATION:
            usable = findAssembly(nullptr);
            break;
        case ITEM_ADDON_STATION:
            highlight = findAddOnItem(nullptr);
            break;
        case ITEM_DYE_STATION:
            highlight = findDyeItem(nullptr);
            break;
        case ITEM_GROUP_SLOT:
            highlight = findAdditionItem();
            break;
        case ITEM_SALE_STATION:
            highlight = findFreeSlot() ? findSaleItem() : nullptr;
            break;
        case ITEM_REPAIR_STATION:
            // Only what a drop would take: the slot must be free.
            highlight = findFreeSlot() ? findRepairItem() : nullptr;
            break;
        default:
            break;
        }
    }
    if (!usable.empty()) {
        glow(owner(), 0.5f);
        for (KZEntity* item : usable) {
            glow(item, 0.5f);
        }
    }
    if (highlight) {
        const COItemStationWithShowPoint* group = staffStation();
        // Staff dropped on one slot goes to the whole group, so every slot of the group is lit.
        // For goods only this slot glows.
        if (kind == ITEM_GROUP_SLOT && kindOf(highlight) == ITEM_NPC && group &&
            group->d->groupSlots) {
            for (const auto& slot : *group->d->groupSlots) {
                glow(slot.second, 0.5f);
            }
        } else {
            glow(owner(), 0.5f);
        }
        glow(highlight, 0.5f);
    }
}

void COItemStationWithShowPoint::onHoverOut(KZEntity*) {
    ShopFloor* playStage = stage();
    if (!playStage) {
        return;
    }
    // During a drag an out event can come while the pointer is still over the sprite. The mouse
    // position is turned into the node's own coordinates for the hit test, and on a hit the glow
    // stays.
    if (playStage->isDragging()) {
        CO2DNode* node = owner()->getComponent<CO2DNode>();
        CO2DAnim* sprite = owner()->getComponent<CO2DAnim>();
        KZCOInputSystem* input = KZCOInputSystem::instance();
        if (node && sprite && input) {
            const KZ2DVec at = node->screenToLocal(KZ2DVec(static_cast<float>(input->getMouseX()),
                                                           static_cast<float>(input->getMouseY())));
            if (sprite->hitTest(static_cast<int>(at.x), static_cast<int>(at.y))) {
                return;
            }
        }
        const std::vector<KZEntity*>& hand = playStage->carriedItems();
        // The glow for a dragged NPC belongs to hideNpcHighlight, which CONpc::onDragOut calls.
        if (!hand.empty() && kindOf(hand.front()) == ITEM_NPC) {
            return;
        }
    }
    const COItemStationWithShowPoint* group = staffStation();
    // onHoverIn may have lit every slot of the group, so all of them are darkened and not just
    // this one.
    if (d->groupSlotRecord && group && group->d->groupSlots) {
        for (const auto& slot : *group->d->groupSlots) {
            unglow(slot.second);
        }
    }
    unglow(owner());
    // The repair item may be lit while set aside by a drag: it goes dark with the rest.
    for (KZEntity* item : playStage->getCarriedAndDraggedItems()) {
        unglow(item);
    }
}

// A station that holds the group's slots does not light up itself; a slot lights all slots of its
// group, and any other station lights only its own entity.
void COItemStationWithShowPoint::showNpcHighlight() {
    if (d->groupSlots) {
        return;
    }
    const COItemStationWithShowPoint* group = staffStation();
    if (d->groupSlotRecord && group && group->d->groupSlots) {
        for (const auto& slot : *group->d->groupSlots) {
            glow(slot.second, 0.5f);
        }
        return;
    }
    glow(owner(), 0.5f);
}

void COItemStationWithShowPoint::hideNpcHighlight() {
    const COItemStationWithShowPoint* group = staffStation();
    if (d->groupSlotRecord && group && group->d->groupSlots) {
        for (const auto& slot : *group->d->groupSlots) {
            unglow(slot.second);
        }
        return;
    }
    unglow(owner());
}

// A slot of a group searches the points in its group record, any other station its own show
// points. The first empty point in list order wins, and null means none is free. countFreeSlots
// uses the same list and the same test, so the two agree.
KZEntity* COItemStationWithShowPoint::findFreeSlot() const {
    const std::vector<KZEntity*>& slots =
        d->groupSlotRecord ? d->groupSlotRecord->slotShowPoints : d->showPoints;
    for (KZEntity* slot : slots) {
        COItemShowPoint* point = slot->getComponent<COItemShowPoint>();
        if (point && !point->getGoods()) {
            return slot;
        }
    }
    return nullptr;
}

int COItemStationWithShowPoint::countFreeSlots() const {
    const std::vector<KZEntity*>& slots =
        d->groupSlotRecord ? d->groupSlotRecord->slotShowPoints : d->showPoints;
    int free = 0;
    for (KZEntity* slot : slots) {
        COItemShowPoint* point = slot->getComponent<COItemShowPoint>();
        if (point && !point->getGoods()) {
            ++free;
        }
    }
    return free;
}

// Picks the labels a restock could place now, from the last one carried backwards. A label counts
// if goods of its name and colour have been removed and it does not already stand in one of the
// show points. With two free slots and three fitting labels, the two carried last are returned.
std::vector<KZEntity*> COItemStationWithShowPoint::getRestockCandidates() const {
    std::vector<KZEntity*> labels;
    ShopFloor* playStage = stage();
    if (!playStage) {
        return labels;
    }
    int free = countFreeSlots();
    const std::vector<KZEntity*>& hand = playStage->carriedItems();
    for (auto at = hand.rbegin(); at != hand.rend() && free > 0; ++at) {
        COItem* item = itemOf(*at);
        if (!item || item->getKind() != ITEM_LABEL ||
            playStage->countRemovedGoods(item->getName(), item->getColor()) <= 0 ||
            slotIndexOfItem(*at) >= 0) {
            continue;
        }
        labels.push_back(*at);
        // Each chosen label uses up one free slot, which ends the loop when none remain.
        --free;
    }
    return labels;
}

// Returns the place in showPoints, or -1 when the item stands in none. Pass a real item: null
// would match the first empty point.
int COItemStationWithShowPoint::slotIndexOfItem(KZEntity* item) const {
    for (std::size_t i = 0; i < d->showPoints.size(); ++i) {
        COItemShowPoint* point = d->showPoints[i]->getComponent<COItemShowPoint>();
        if (point && point->getGoods() == item) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
