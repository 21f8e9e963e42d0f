// A customer leaves its slot: the figure and the request display go, the goods points come
// back to the stage and the next customer is called.
#include "play/COCustomerBalloon.h"

#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"

#include <algorithm>

namespace {

void removeAndForget(KZEntity*& entity) {
    if (entity) {
        KZEntityPtr keep = entity->removeFromParent();
        entity = nullptr;
    }
}

} // namespace

void COCustomerBalloon::leave() {
    COPlayStage* stage = playStageOf(owner());
    COPlayStagePrivate* s = stage ? stage->priv() : nullptr;
    const bool restarting = s && s->restarting;
    if (restarting) {
        flushPendingServes();
    }
    removeAndForget(d->customerEntity);
    d->voicePrefix.clear();
    if (CO2DRenderable* shadow =
            d->shadowEntity ? d->shadowEntity->getComponent<CO2DRenderable>() : nullptr) {
        shadow->setVisible(false);
    }
    d->state = 3;
    if (s) {
        s->goodsPoint = std::min(s->goodsPoint + d->goodsPointShare, s->baseGoodsPoint);
    }
    d->goodsPointShare = 0;
    removeAndForget(d->tagX2);
    clearRequestDisplay();
    d->bill = 0;
    if (s && !s->departmentClosed && !restarting && !m_noNextCustomer) {
        callNextCustomer();
    }
    eventCustomerLeft.raise();
}

void COCustomerBalloon::flushPendingServes() {
    while (!d->pendingServes.empty()) {
        const size_t before = d->pendingServes.size();
        onServeTimer(d->pendingServes.front().timer);
        // A serve that cannot complete is dropped rather than looped on.
        if (d->pendingServes.size() == before) {
            d->pendingServes.erase(d->pendingServes.begin());
        }
    }
    removeAndForget(d->scoreDisplay);
    clearRequestDisplay();
    if (CO2DRenderable* renderable = owner()->getComponent<CO2DRenderable>()) {
        renderable->setOpacity(0.0f);
    }
    if (COAnimate* animate = owner()->getComponent<COAnimate>()) {
        animate->play(KZAnimationPtr());
    }
}

void COCustomerBalloon::dropFlights() {
    for (PendingServe& serve : d->pendingServes) {
        for (auto& flown : serve.items) {
            removeAndForget(flown.first);
        }
    }
    // Treats and tags under way land nowhere either.
    for (auto& flight : d->flights) {
        removeAndForget(flight.first);
    }
    d->flights.clear();
}

void COCustomerBalloon::dismissCustomer() {
    // Nobody to send away.
    if (!d->customerEntity) {
        return;
    }
    if (COAnimate* animate = owner()->getComponent<COAnimate>()) {
        animate->setPaused(true);
    }
    removeAndForget(d->scoreDisplay);
    removeHearts(owner());
}
