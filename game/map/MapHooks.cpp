#include "map/MapHooks.h"

#include "play/PlayHooks.h"

namespace {

MapHooks defaults() {
    MapHooks hooks;
    hooks.setLevelTutorial = [](KZEntity*, int) { notBuiltYet("COPlayStage::setTutorial"); };
    hooks.startTutorial = [](KZEntity*, const std::string&, KZEntity*,
                             const std::function<void(KZEntity*)>&) {
        notBuiltYet("COTutorial::start");
        return false;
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
