#include "play/PlayStandIns.h"

#include "core/KZLog.h"
#include "items/COItemStationWithShowPoint.h"
#include "play/COPlayStage.h"

PlayStandIns& playStandIns() {
    static PlayStandIns standIns;
    return standIns;
}

void resetPlayStandIns() {
    playStandIns() = PlayStandIns();
}

namespace standin {

bool stationShowsGoods(KZEntity* station, const std::string& name, const std::string& color) {
    if (playStandIns().stationShowsGoods) {
        return playStandIns().stationShowsGoods(station, name, color);
    }
    COItemStationWithShowPoint* working = stationOf(station);
    return working && working->showsGoods(name, color);
}

void stationProcessRestockQueue(KZEntity* station) {
    if (playStandIns().stationProcessRestockQueue) {
        playStandIns().stationProcessRestockQueue(station);
    } else if (COItemStationWithShowPoint* working = stationOf(station)) {
        working->processRestockQueue();
    }
}

std::vector<std::pair<std::string, std::string>>
stationAssemblyList(KZEntity* station, const std::string& name, const std::string& color) {
    if (playStandIns().stationAssemblyList) {
        return playStandIns().stationAssemblyList(station, name, color);
    }
    COItemStationWithShowPoint* working = stationOf(station);
    return working ? working->getAssemblyList(name, color)
                   : std::vector<std::pair<std::string, std::string>>();
}

KZEntityPtr stationFindAssembledResult(KZEntity* station, const std::string& name,
                                       const std::string& color) {
    if (playStandIns().stationFindAssembledResult) {
        return playStandIns().stationFindAssembledResult(station, name, color);
    }
    COItemStationWithShowPoint* working = stationOf(station);
    return working ? working->findAssembledResult(name, color) : KZEntityPtr();
}

KZEntityPtr stationLookupAssembledResult(KZEntity* station, const std::string& name,
                                         const std::string& color) {
    if (playStandIns().stationLookupAssembledResult) {
        return playStandIns().stationLookupAssembledResult(station, name, color);
    }
    COItemStationWithShowPoint* working = stationOf(station);
    return working ? working->lookupAssembledResult(name, color) : KZEntityPtr();
}

KZEntityPtr stationShowPendingItem(KZEntity* station) {
    if (playStandIns().stationShowPendingItem) {
        return playStandIns().stationShowPendingItem(station);
    }
    COItemStationWithShowPoint* working = stationOf(station);
    return working ? working->showPendingItem() : KZEntityPtr();
}

KZEntityPtr stationCreateResultItem(KZEntity* station, const std::string& name,
                                    const std::string& color) {
    if (playStandIns().stationCreateResultItem) {
        return playStandIns().stationCreateResultItem(station, name, color);
    }
    COItemStationWithShowPoint* working = stationOf(station);
    return working ? working->createResultItem(name, color) : KZEntityPtr();
}

bool stationAddNpc(KZEntity* station, KZEntity* npc) {
    if (playStandIns().stationAddNpc) {
        return playStandIns().stationAddNpc(station, npc);
    }
    COItemStationWithShowPoint* working = stationOf(station);
    return working && working->addNpc(npc);
}

namespace {
// The current stage for a tutorial's call; null, logged, when no day runs.
COPlayStage* stageFor(const char* what) {
    COPlayStage* stage = currentPlayStage();
    if (!stage) {
        KZLOG_ERROR("%s: no play stage", what);
    }
    return stage;
}
} // namespace

CustomerRequest stagePickRequestOfType(const std::string& type) {
    if (playStandIns().stagePickRequestOfType) {
        return playStandIns().stagePickRequestOfType(type);
    }
    COPlayStage* stage = stageFor("COPlayStage::pickRequestOfType");
    return stage ? stage->pickRequestOfType(type) : CustomerRequest();
}

void stageSetCustomerRequests(const std::string& customer, int slot,
                              const std::vector<CustomerRequest>& requests) {
    if (playStandIns().stageSetCustomerRequests) {
        playStandIns().stageSetCustomerRequests(customer, slot, requests);
    } else if (COPlayStage* stage = stageFor("COPlayStage::setCustomerRequests")) {
        stage->setCustomerRequests(customer, slot, requests);
    }
}

void stageSetComboConst(float value) {
    if (playStandIns().stageSetComboConst) {
        playStandIns().stageSetComboConst(value);
    } else if (COPlayStage* stage = stageFor("COPlayStage::setComboConst")) {
        stage->setComboConst(value);
    }
}

void stageSetStationTimersPaused(bool paused) {
    if (playStandIns().stageSetStationTimersPaused) {
        playStandIns().stageSetStationTimersPaused(paused);
    } else if (COPlayStage* stage = stageFor("COPlayStage::setStationTimersPaused")) {
        stage->setStationTimersPaused(paused);
    }
}

void stageDisableNpcDragging() {
    if (playStandIns().stageDisableNpcDragging) {
        playStandIns().stageDisableNpcDragging();
    } else if (COPlayStage* stage = stageFor("COPlayStage::disableNpcDragging")) {
        stage->disableNpcDragging();
    }
}

void stageGlowAllTags() {
    if (playStandIns().stageGlowAllTags) {
        playStandIns().stageGlowAllTags();
    } else if (COPlayStage* stage = stageFor("COPlayStage::glowAllTags")) {
        stage->glowAllTags();
    }
}

void stageStopTagsGlow() {
    if (playStandIns().stageStopTagsGlow) {
        playStandIns().stageStopTagsGlow();
    } else if (COPlayStage* stage = stageFor("COPlayStage::stopTagsGlow")) {
        stage->stopTagsGlow();
    }
}

void stationSetDyeColorEnabled(KZEntity* station, const std::string& color, bool refused) {
    if (playStandIns().stationSetDyeColorEnabled) {
        playStandIns().stationSetDyeColorEnabled(station, color, refused);
    } else if (COItemStationWithShowPoint* working = stationOf(station)) {
        working->setDyeColorEnabled(color, refused);
    }
}

void stationSetTimersPaused(KZEntity* station, bool paused) {
    if (playStandIns().stationSetTimersPaused) {
        playStandIns().stationSetTimersPaused(station, paused);
    } else if (COItemStationWithShowPoint* real = stationOf(station)) {
        real->setTimersPaused(paused);
    }
}

} // namespace standin
