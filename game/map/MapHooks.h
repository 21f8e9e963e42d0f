// Calls between the map's screens and parts that tests stand in for: the floor upgrade screen
// the map opens, the level tutorials of a play stage and the start of a screen's scripted
// tutorial. The defaults call the real screens; tests may put a stand-in in place of a call.
#pragma once

#include "entity/KZEntity.h"

#include <functional>
#include <string>

class COTutorial;

struct MapHooks {
    // Opens the upgrade screen that leads to the department's day; false when there is none,
    // and the map then opens the day itself.
    std::function<bool(const std::string& department)> openUpgradeStage;
    // Selects the level tutorial of the play count on a new play stage.
    std::function<void(KZEntity* stage, int numPlay)> setLevelTutorial;
    // Starts a script on the COTutorial of a "tutorial" entity, its host's stage as parent.
    // The caller connects to the tutorial's end first: a script may end before this returns.
    std::function<void(COTutorial* tutorial, const std::string& script, KZEntity* parent)>
        startTutorial;
};

MapHooks& mapHooks();
// Back to the defaults (tests).
void resetMapHooks();
