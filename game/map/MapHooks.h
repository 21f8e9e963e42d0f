// Calls from the map into screens that come with later work (the floor upgrade screen, the
// level tutorials of a play stage). Each default says once in the log that it is not built yet;
// tests may put a stand-in in place of a call.
#pragma once

#include "entity/KZEntity.h"

#include <functional>
#include <string>

struct MapHooks {
    // Opens the upgrade screen that leads to the department's day; false when there is none,
    // and the map then opens the day itself.
    std::function<bool(const std::string& department)> openUpgradeStage;
    // Selects the level tutorial of the play count on a new play stage.
    std::function<void(KZEntity* stage, int numPlay)> setLevelTutorial;
};

MapHooks& mapHooks();
// Back to the defaults (tests).
void resetMapHooks();
