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
    std::function<void(KZEntity* customer, bool angry)> customerSetAngry;

    // Serving's calls into billing and money (tests watch them here).
    std::function<void(KZEntity* balloon)> markSatisfied;
    std::function<void(KZEntity* balloon, int delivered, int streak, int requestsLeft)>
        showServeAtOnceBonus;
    std::function<void(KZEntity* balloon)> scheduleBilling;
    std::function<void(KZEntity* balloon)> collectMoney;
};

BalloonHooks& balloonHooks();
// Back to the real components only (tests).
void resetBalloonHooks();

namespace balloonhook {
bool heartSetFill(KZEntity* heart, float fill);
void heartPop(KZEntity* heart, bool force);
void customerPlayAnimation(KZEntity* customer, int group);
void customerSetAngry(KZEntity* customer, bool angry);
void markSatisfied(KZEntity* balloon);
void showServeAtOnceBonus(KZEntity* balloon, int delivered, int streak, int requestsLeft);
void scheduleBilling(KZEntity* balloon);
void collectMoney(KZEntity* balloon);
} // namespace balloonhook
