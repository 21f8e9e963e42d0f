// Calls from the between-days screens into parts that come with later work: each logs once
// that it is not built yet. Tests and the parts themselves put the real call in place.
#pragma once

#include "entity/KZEntity.h"

class COTutorial;

#include <functional>
#include <string>

struct MapHooks {
    // Selects level tutorial n for a new day's stage before its day starts.
    std::function<void(KZEntity* stage, int tutorial)> setLevelTutorial;
    // Starts a script on the COTutorial of a "tutorial" entity, its host's stage as parent.
    // The caller connects to the tutorial's end first: a script may end before this returns.
    std::function<void(COTutorial* tutorial, const std::string& script, KZEntity* parent)>
        startTutorial;
};

MapHooks& mapHooks();
// Back to the logging answers (tests).
void resetMapHooks();
