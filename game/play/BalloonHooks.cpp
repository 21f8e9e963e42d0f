#include "play/BalloonHooks.h"

#include "play/PlayHooks.h"

BalloonHooks& balloonHooks() {
    static BalloonHooks hooks;
    return hooks;
}

void resetBalloonHooks() {
    balloonHooks() = BalloonHooks();
}

namespace balloonhook {

bool heartSetFill(KZEntity* heart, float fill) {
    if (balloonHooks().heartSetFill) {
        return balloonHooks().heartSetFill(heart, fill);
    }
    notBuiltYet("COCustomerHeart::setFill");
    return false;
}

void heartPop(KZEntity* heart, bool force) {
    if (balloonHooks().heartPop) {
        balloonHooks().heartPop(heart, force);
    } else {
        notBuiltYet("COCustomerHeart::pop");
    }
}

// An empty slot has no figure to tell.
void customerPlayAnimation(KZEntity* customer, int group) {
    if (!customer) {
        return;
    }
    if (balloonHooks().customerPlayAnimation) {
        balloonHooks().customerPlayAnimation(customer, group);
    } else {
        notBuiltYet("COCustomer::playAnimation");
    }
}

void customerSetAngry(KZEntity* customer, bool angry) {
    if (!customer) {
        return;
    }
    if (balloonHooks().customerSetAngry) {
        balloonHooks().customerSetAngry(customer, angry);
    } else {
        notBuiltYet("COCustomer::setAngry");
    }
}

} // namespace balloonhook
