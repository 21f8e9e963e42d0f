// A station's staff: the helpers it holds, where they stand and how fast they work.
#include "items/COItemStationWithShowPoint.h"

#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "items/COItem.h"
#include "items/CONpc.h"
#include "items/StationHelpers.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "ui/COTimer.h"

#include <algorithm>
#include <cstdlib>

using stationhelp::timerOf;
using stationhelp::contains;

namespace {

// The speed factor a timer starts with.
constexpr float kOwnPace = 1.0f;

} // namespace

// Links both sides: the NPC learns its home station and the station its home NPC. Null, or an
// entity without CONpc, leaves the present home NPC in place.
void COItemStationWithShowPoint::setHomeNpc(KZEntity* npc) {
    CONpc* staff = npc ? npc->getComponent<CONpc>() : nullptr;
    if (!staff) {
        return;
    }
    staff->priv()->homeStation = owner();
    d->homeNpc = npc;
    d->sideFlag = staff->priv()->facingLeft;
}

// Staff belong to the station that staffStation names, so slots of a group share one staff list of
// at most three. An NPC still assigned to a station is refused and must leave it first; a refusal
// changes nothing.
bool COItemStationWithShowPoint::addNpc(KZEntity* npc) {
    COItemStationWithShowPoint* target = staffStation();
    CONpc* staff = npc ? npc->getComponent<CONpc>() : nullptr;
    // A 3x3 station takes no staff either: the lever makes its goods.
    if (!target || !staff || target->d->staff.size() >= 3 || contains(target->d->staff, npc) ||
        staff->priv()->currentStation || d->saleRecord || d->dyeRecord || d->record3x3) {
        return false;
    }
    // Assigned before being listed, since checkNpcLinks logs a listed NPC whose currentStation is
    // another station.
    staff->tryAssignToStation(target->owner(), true);
    target->d->staff.push_back(npc);
    applyNpcSpeed();
    layoutNpcs();
    return true;
}

void COItemStationWithShowPoint::removeNpc(KZEntity* npc) {
    auto found = std::find(d->staff.begin(), d->staff.end(), npc);
    if (found != d->staff.end()) {
        d->staff.erase(found);
    }
    // Speed and places depend on the number of staff, so both are worked out again for those who
    // remain.
    applyNpcSpeed();
    layoutNpcs();
}

void COItemStationWithShowPoint::releaseNpcs() {
    COItemStationWithShowPoint* target = staffStation();
    if (target && !isBusy()) {
        // A copy is walked because returning a helper can change the staff list.
        const std::vector<KZEntity*> staff = target->d->staff;
        for (KZEntity* npc : staff) {
            CONpc* member = npc->getComponent<CONpc>();
            COItemStationWithShowPoint* home =
                member ? stationOf(member->priv()->homeStation) : nullptr;
            // Only helpers whose home station has work go back; one whose home is idle stays here.
            if (home && home->isBusy()) {
                member->returnToStation();
            }
        }
    }
    applyNpcSpeed();
    layoutNpcs();
}

// Brings the home NPC only when nobody is on the staff, and leaves it where it is if the station
// it works at is busy.
void COItemStationWithShowPoint::callHomeNpc() {
    COItemStationWithShowPoint* target = staffStation();
    if (!target || !target->d->staff.empty() || !target->d->homeNpc) {
        return;
    }
    CONpc* home = target->d->homeNpc->getComponent<CONpc>();
    if (!home) {
        return;
    }
    COItemStationWithShowPoint* current = stationOf(home->priv()->currentStation);
    if (current && current->isBusy()) {
        return;
    }
    // Leaving comes first, because addNpc refuses an NPC that still has a current station.
    home->leaveStation();
    addNpc(target->d->homeNpc);
}

// With no station to hold staff the answer is also true, so callers need no separate check.
bool COItemStationWithShowPoint::isStaffFull() const {
    const COItemStationWithShowPoint* target = staffStation();
    if (!target) {
        return true;
    }
    return target->d->saleRecord || target->d->dyeRecord || target->d->record3x3 ||
           target->d->staff.size() >= 3;
}

// Helpers add up: multipliers of 1.0 and 1.5 run each timer at 2.5 with the picture timeCountLV02.
// With a home NPC but no staff the sum stays 0. Treat and dye stations keep their timers' own
// speed.
void COItemStationWithShowPoint::applyNpcSpeed() {
    COItemStationWithShowPoint* target = staffStation();
    if (!target || target->d->treatItems || target->d->dyeRecord) {
        return;
    }
    float speed = 0.0f;
    for (KZEntity* npc : target->d->staff) {
        if (CONpc* member = npc->getComponent<CONpc>()) {
            speed += member->priv()->speedMultiplier;
        }
    }
    // A station without a home NPC works on its own at the pace its timers start with (timer
    // types set no speed factor): no staff must not stop it for the rest of the day.
    if (target->d->staff.empty() && !target->d->homeNpc) {
        speed = kOwnPace;
    }
    // At least 1, so a station without staff still shows timeCountLV01 rather than a level 00.
    const int shown = std::max(1, static_cast<int>(target->d->staff.size()));
    for (KZEntity* timer : target->d->timers) {
        if (COTimer* clock = timerOf(timer)) {
            clock->speed = speed;
        }
        if (CO2DAnim* picture = timer ? timer->getComponent<CO2DAnim>() : nullptr) {
            picture->setResourceName(formatString("timeCountLV%02d", shown));
        }
    }
}

// A spot belongs to a pair of position and staff size, so the same helper can stand elsewhere when
// the staff grows. Positions count from 1; setting a pair again overwrites it.
void COItemStationWithShowPoint::setNpcSpot(int index, int npcCount, int zOrder, float x, float y) {
    NpcPlace& place = d->npcPlaces[std::make_pair(index, npcCount)];
    place.x = x;
    place.y = y;
    place.zOrder = zOrder;
}

void COItemStationWithShowPoint::layoutNpcs() {
    COItemStationWithShowPoint* target = staffStation();
    if (!target) {
        return;
    }
    const int count = static_cast<int>(target->d->staff.size());
    // Read once before the loop, so the whole staff gets the same animation.
    const bool busy = isBusy();
    for (int i = 0; i < count; ++i) {
        checkNpcLinks();
        KZEntity* npc = target->d->staff[i];
        // With two helpers the keys are (1, 2) and (2, 2). A pair that was never set is created
        // here with position and z-order 0.
        const NpcPlace& place = target->d->npcPlaces[std::make_pair(i + 1, count)];
        if (CO2DNode* node = npc->getComponent<CO2DNode>()) {
            node->setPos(place.x, place.y);
        }
        npc->changeZOrder(place.zOrder, false);
        if (CONpc* member = npc->getComponent<CONpc>()) {
            member->setAnimation(busy ? "working" : "idle1");
        }
    }
    eventNpcsLaidOut.raise(target->owner(), target->d->staff);
}

// Only reports a mismatch between the staff list and an NPC's currentStation; it repairs nothing
// and the layout goes on.
void COItemStationWithShowPoint::checkNpcLinks() {
    for (KZEntity* npc : d->staff) {
        CONpc* member = npc ? npc->getComponent<CONpc>() : nullptr;
        if (!member || member->priv()->currentStation != owner()) {
            KZLOG_ERROR("COItemStationWithShowPoint: %s lists an NPC that works elsewhere",
                        owner()->name().c_str());
        }
    }
}
