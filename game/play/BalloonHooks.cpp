/*
 * Passes the balloon's requests to the heart and customer components, or to a replacement function
 * set in the one shared BalloonHooks object. Each function checks its own hook, so a test can
 * replace one and leave the others real.
 */
#include "play/BalloonHooks.h"

#include "play/COCustomer.h"
#include "play/COCustomerBalloon.h"
#include "play/COCustomerHeart.h"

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
    COCustomerHeart* component = heart ? heart->getComponent<COCustomerHeart>() : nullptr;
    if (!component) {
        return false;
    }
    component->setFill(fill);
    // Read after setFill, so it tells whether this fill changed the picture.
    return component->priv()->changed;
}

void heartPop(KZEntity* heart, bool force) {
    if (balloonHooks().heartPop) {
        balloonHooks().heartPop(heart, force);
    } else if (COCustomerHeart* component = heart ? heart->getComponent<COCustomerHeart>() : nullptr) {
        component->pop(force);
    }
}

// An empty slot has no figure to tell.
void customerPlayAnimation(KZEntity* customer, int group) {
    if (!customer) {
        return;
    }
    if (balloonHooks().customerPlayAnimation) {
        balloonHooks().customerPlayAnimation(customer, group);
    } else if (COCustomer* figure = customer->getComponent<COCustomer>()) {
        figure->playAnimation(group);
    }
}

} // namespace balloonhook
