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
    std::function<bool(KZEntity* station, const std::string& name, const std::string& color)>
        stationShowsGoods;
    std::function<void(KZEntity* station)> stationProcessRestockQueue;
    std::function<std::vector<std::pair<std::string, std::string>>(
        KZEntity* station, const std::string& name, const std::string& color)>
        stationAssemblyList;
    std::function<KZEntityPtr(KZEntity* station, const std::string& name, const std::string& color)>
        stationFindAssembledResult;
    std::function<KZEntityPtr(KZEntity* station, const std::string& name, const std::string& color)>
        stationLookupAssembledResult;
    std::function<KZEntityPtr(KZEntity* station)> stationShowPendingItem;
    std::function<KZEntityPtr(KZEntity* station, const std::string& name, const std::string& color)>
        stationCreateResultItem;
    std::function<bool(KZEntity* station, KZEntity* npc)> stationAddNpc;

    // The stage's tutorial operations and the dye station's colour switch. The stage's own
    // operations answer when none is set.
    std::function<CustomerRequest(const std::string& type)> stagePickRequestOfType;
    std::function<void(const std::string& customer, int slot,
                       const std::vector<CustomerRequest>& requests)>
        stageSetCustomerRequests;
    std::function<void(float value)> stageSetComboConst;
    std::function<void(bool paused)> stageSetStationTimersPaused;
    std::function<void()> stageDisableNpcDragging;
    std::function<void()> stageGlowAllTags;
    std::function<void()> stageStopTagsGlow;
    std::function<void(KZEntity* station, const std::string& color, bool refused)>
        stationSetDyeColorEnabled;
    // A station's timers held or let run again (the tutorial's frozen restock stations).
    std::function<void(KZEntity* station, bool paused)> stationSetTimersPaused;
};

// The stand-ins in use; empty members call the real components.
PlayStandIns& playStandIns();
// Back to the real components only (tests).
void resetPlayStandIns();

namespace standin {
bool stationShowsGoods(KZEntity* station, const std::string& name, const std::string& color);
void stationProcessRestockQueue(KZEntity* station);
std::vector<std::pair<std::string, std::string>>
stationAssemblyList(KZEntity* station, const std::string& name, const std::string& color);
// The products a station would show for goods; null when none.
KZEntityPtr stationFindAssembledResult(KZEntity* station, const std::string& name,
                                       const std::string& color);
KZEntityPtr stationLookupAssembledResult(KZEntity* station, const std::string& name,
                                         const std::string& color);
KZEntityPtr stationShowPendingItem(KZEntity* station);
KZEntityPtr stationCreateResultItem(KZEntity* station, const std::string& name,
                                    const std::string& color);
bool stationAddNpc(KZEntity* station, KZEntity* npc);

CustomerRequest stagePickRequestOfType(const std::string& type);
void stageSetCustomerRequests(const std::string& customer, int slot,
                              const std::vector<CustomerRequest>& requests);
void stageSetComboConst(float value);
void stageSetStationTimersPaused(bool paused);
void stageDisableNpcDragging();
void stageGlowAllTags();
void stageStopTagsGlow();
void stationSetDyeColorEnabled(KZEntity* station, const std::string& color, bool refused);
void stationSetTimersPaused(KZEntity* station, bool paused);
} // namespace standin
