// The restock queue: labels waiting for a free slot of the restock station, oldest first.
#include "items/COItem.h"
#include "items/COItemLabel.h"
#include "items/COItemStationWithShowPoint.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"

#include <algorithm>

namespace {
// With this many goods of its kind still on the floor a label is not queued.
constexpr int kEnoughOnFloor = 6;
} // namespace

KZEntity* COPlayStage::restockStation() {
    for (const auto& level : d->stations["restock"]) {
        if (level.second) {
            return level.second;
        }
    }
    return nullptr;
}

bool COPlayStage::queueRestock(KZEntity* label) {
    COItem* item = label ? label->getComponent<COItem>() : nullptr;
    if (!item) {
        return false;
    }
    const std::string name = item->getName();
    const std::string color = item->getColor();
    const bool fewOnFloor = countGoodsOnFloor(name, color) < kEnoughOnFloor;
    const bool notQueued =
        std::find(d->restockQueue.begin(), d->restockQueue.end(), label) == d->restockQueue.end();
    // Without a restock station the label still waits; nothing else takes it.
    COItemStationWithShowPoint* station = stationOf(restockStation());
    const bool busy = station && station->showsGoods(name, color);
    if (fewOnFloor && notQueued && !busy) {
        d->restockQueue.push_back(label);
        if (COItemLabel* tag = label->getComponent<COItemLabel>()) {
            tag->showTempPicture();
        }
        eventRestockQueued.raise(label);
        if (station) {
            station->processRestockQueue();
        }
        return true;
    }
    if (COItemLabel* tag = label->getComponent<COItemLabel>()) {
        tag->highlightMatchingStations(label);
    }
    return false;
}
