// Calls from the between-days screens into parts that come with later work: each logs once
// that it is not built yet. Tests and the parts themselves put the real call in place.
#pragma once

#include "entity/KZEntity.h"

#include <functional>
#include <string>

struct MapHooks {
    // Selects level tutorial n for a new day's stage before its day starts.
    std::function<void(KZEntity* stage, int tutorial)> setLevelTutorial;
    // Starts a script on an entity of the type "tutorial" under parent; `finished` runs once
    // when the script has no further step (possibly before this returns). False when the
    // entity cannot run scripts: the caller carries on as if it had ended, writing nothing.
    std::function<bool(KZEntity* tutorial, const std::string& script, KZEntity* parent,
                       const std::function<void(KZEntity*)>& finished)>
        startTutorial;
};

MapHooks& mapHooks();
// Back to the logging answers (tests).
void resetMapHooks();
