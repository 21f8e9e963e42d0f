#include "map/MapHooks.h"

#include "map/COTutorial.h"
#include "play/PlayHooks.h"

namespace {

MapHooks defaults() {
    MapHooks hooks;
    hooks.setLevelTutorial = [](KZEntity*, int) { notBuiltYet("COPlayStage::setTutorial"); };
    hooks.startTutorial = [](COTutorial* tutorial, const std::string& script, KZEntity* parent) {
        COTutorial::start(script, tutorial, parent);
    };
    return hooks;
}

MapHooks& current() {
    static MapHooks hooks = defaults();
    return hooks;
}

} // namespace

MapHooks& mapHooks() {
    return current();
}

void resetMapHooks() {
    current() = defaults();
}
