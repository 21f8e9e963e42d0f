/*
 * Routes two calls on a station entity. Each function first looks in the one shared table from
 * playStandIns and, if a replacement is set there, returns its result. Otherwise it calls the
 * station's own component, or returns an empty pointer when stationOf finds none.
 */
#include "play/PlayStandIns.h"

#include "items/COItemStationWithShowPoint.h"

PlayStandIns& playStandIns() {
    static PlayStandIns standIns;
    return standIns;
}

void resetPlayStandIns() {
    playStandIns() = PlayStandIns();
}

namespace standin {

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

} // namespace standin
