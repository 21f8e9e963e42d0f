// What the balloon asks of the customer figure and its hearts: each call goes to the entity's
// COCustomer or COCustomerHeart (nothing without one) unless a test puts a stand-in in place.
#pragma once

#include "entity/KZEntity.h"

#include <functional>

struct BalloonHooks {
    // Shows a heart's fill; true when its picture changed.
    std::function<bool(KZEntity* heart, float fill)> heartSetFill;
    std::function<void(KZEntity* heart, bool force)> heartPop;
    std::function<void(KZEntity* customer, int group)> customerPlayAnimation;
};

BalloonHooks& balloonHooks();
// Back to the real components only (tests).
void resetBalloonHooks();

namespace balloonhook {
bool heartSetFill(KZEntity* heart, float fill);
void heartPop(KZEntity* heart, bool force);
void customerPlayAnimation(KZEntity* customer, int group);
} // namespace balloonhook
