/*
 * Ties a station slot to the goods shown on it. Both setGoods and clearGoods change the slot's own
 * link before calling the goods, so a call back from the goods meets the check at the top and
 * returns; the reverse order would let the two call each other without end.
 */
#include "items/COItemShowPoint.h"

#include "items/COItemGoods.h"
#include "items/COItemStationWithShowPoint.h"

void COItemShowPoint::registerClass() {
    declareComponentClass<COItemShowPoint, KZComponent>("COItemShowPoint");
}

COItemShowPoint::COItemShowPoint(KZEntity* owner)
    : KZComponent(owner), d(new COItemShowPointPrivate()) {}

COItemShowPoint::~COItemShowPoint() = default;

void COItemShowPoint::setGoods(KZEntity* goods) {
    if (d->goods || !goods) {
        return;
    }
    d->goods = goods;
    if (COItemGoods* record = goods->getComponent<COItemGoods>()) {
        record->placeOnShowPoint(owner());
    }
}

void COItemShowPoint::clearGoods() {
    if (!d->goods) {
        return;
    }
    // Held: a listener of the removal may let the goods go.
    KZEntityPtr goods(d->goods);
    d->goods = nullptr;
    if (COItemGoods* record = goods->getComponent<COItemGoods>()) {
        record->leaveShowPoint();
    }
    // Raised last, when both sides have been unlinked.
    eventGoodsRemoved.raise(owner(), goods.get());
}

KZEntity* COItemShowPoint::getOwnerStation() {
    COItemStationWithShowPoint* station = stationOf(d->station);
    return station ? station->getOwnerStation(owner()) : nullptr;
}
