#include "map/MapHooks.h"

#include "play/PlayHooks.h"

namespace {

MapHooks defaults() {
    MapHooks hooks;
    hooks.openUpgradeStage = [](const std::string&) {
        notBuiltYet("upgradeStage");
        return false;
    };
    hooks.setLevelTutorial = [](KZEntity*, int) { notBuiltYet("COPlayStage::setTutorial"); };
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
