/*
 * Keeps one table of replaceable calls, filled with functions that reach the real screens. Callers
 * go through the reference from mapHooks(), so a field assigned there serves later calls until
 * resetMapHooks() puts the defaults back.
 */
#include "map/MapHooks.h"

#include "core/KZLog.h"
#include "entity/KZEntitySystem.h"
#include "map/COTutorial.h"
#include "map/COUpgradeStage.h"
#include "play/COPlayStage.h"

namespace {

// The upgrade screen under the root, handed the day it leads to.
bool openUpgradeStage(const std::string& department) {
    KZEntity* stage = KZEntitySystem::instance()->getRoot()->appendNewChild("upgradeStage");
    COUpgradeStage* upgrade = stage->getComponent<COUpgradeStage>();
    if (!upgrade) {
        KZLOG_ERROR("MapHooks: \"upgradeStage\" has no COUpgradeStage; the day opens directly");
        // The entity is already under the root, so it must go before false is returned, or it
        // would stay there beneath the day.
        stage->removeFromParent();
        return false;
    }
    upgrade->setNextStage(department);
    return true;
}

MapHooks defaults() {
    MapHooks hooks;
    hooks.openUpgradeStage = &openUpgradeStage;
    hooks.setLevelTutorial = [](KZEntity* day, int numPlay) {
        // A null day takes the same error branch as one without the component.
        if (COPlayStage* stage = day ? day->getComponent<COPlayStage>() : nullptr) {
            stage->setTutorial(numPlay);
        } else {
            KZLOG_ERROR("MapHooks: the day has no COPlayStage to choose a tutorial for");
        }
    };
    hooks.startTutorial = [](COTutorial* tutorial, const std::string& script, KZEntity* parent) {
        COTutorial::start(script, tutorial, parent);
    };
    return hooks;
}

} // namespace

MapHooks& mapHooks() {
    static MapHooks hooks = defaults();
    return hooks;
}

void resetMapHooks() {
    mapHooks() = defaults();
}
