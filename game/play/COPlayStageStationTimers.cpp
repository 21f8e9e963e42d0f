// The pause of every station's slot timers that the tutorials switch.
#include "items/COItemStationWithShowPoint.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"

#include <set>

void COPlayStage::setStationTimersPaused(bool paused) {
    // The sale, repair and 3x3 stations stand outside the registry by name.
    std::set<KZEntity*> seen;
    auto apply = [&seen, paused](KZEntity* entity) {
        COItemStationWithShowPoint* station = stationOf(entity);
        if (station && seen.insert(entity).second) {
            station->setTimersPaused(paused);
        }
    };
    for (const auto& byName : d->stations) {
        for (const auto& byLevel : byName.second) {
            apply(byLevel.second);
        }
    }
    apply(d->saleStation);
    apply(d->repairStation);
    apply(d->station3x3);
}
