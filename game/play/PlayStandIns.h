// What the stage asks of the stations, in one place: each call goes to the real component.
// Tests may put a stand-in in place of a call to see the stage's side of it.
#pragma once

#include "entity/KZEntity.h"
#include "play/CustomerRequest.h"

#include <functional>
#include <string>
#include <vector>

struct PlayStandIns {
    // Stations.
    std::function<KZEntityPtr(KZEntity* station)> stationShowPendingItem;
    std::function<KZEntityPtr(KZEntity* station, const std::string& name, const std::string& color)>
        stationCreateResultItem;
};

// The stand-ins in use; empty members call the real components.
PlayStandIns& playStandIns();
// Back to the real components only (tests).
void resetPlayStandIns();

namespace standin {
KZEntityPtr stationShowPendingItem(KZEntity* station);
KZEntityPtr stationCreateResultItem(KZEntity* station, const std::string& name,
                                    const std::string& color);
} // namespace standin
