// A place on a station where one goods item is shown. The show point and the goods name each
// other; either side may bind or unbind, and each acts only while its own link allows it, so
// the call one side makes into the other comes straight back.
#pragma once

#include "core/KZEvent.h"
#include "entity/KZComponent.h"

#include <memory>

struct COItemShowPointPrivate {
    KZEntity* goods = nullptr;
    // Set by the station that owns the show point.
    KZEntity* station = nullptr;
};

class COItemShowPoint : public KZComponent {
    KZ_REFLECTED_OBJECT(COItemShowPoint)

    explicit COItemShowPoint(KZEntity* owner);
    ~COItemShowPoint() override;

    COItemShowPointPrivate* priv() const { return d.get(); }

    // An occupied show point keeps the goods it has.
    void setGoods(KZEntity* goods);
    void clearGoods();
    KZEntity* getGoods() const { return d->goods; }
    // The station that serves this show point; null when none.
    KZEntity* getOwnerStation();

    // (show point, goods) whenever goods leave.
    KZEvent<void(KZEntity*, KZEntity*)> eventGoodsRemoved;

private:
    std::unique_ptr<COItemShowPointPrivate> d;
};
