// The treat station's row of treats and its one timer, and the pause of a station's slot timers.
#include "items/COItemStationWithShowPoint.h"

#include "base/EntityHelpers.h"
#include "items/COItem.h"
#include "items/COItemHeartFiller.h"
#include "items/COItemShowPoint.h"
#include "items/ShopFloor.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "ui/COGraphicTimer.h"
#include "ui/COTimer.h"

#include <algorithm>

namespace {

COItemHeartFiller* fillerOf(KZEntity* entity) {
    return entity ? entity->getComponent<COItemHeartFiller>() : nullptr;
}

bool isReady(KZEntity* treat) {
    COItemHeartFiller* filler = fillerOf(treat);
    return filler && filler->getState() == TREAT_READY;
}

void setTreatState(KZEntity* treat, int state) {
    if (COItemHeartFiller* filler = fillerOf(treat)) {
        filler->setState(state);
    }
}

using entityhelp::timerOf;

} // namespace

void COItemStationWithShowPoint::addTreat(KZEntity* treat) {
    if (!d->treatItems || !fillerOf(treat)) {
        return;
    }
    d->treatItems->push_back(treat);
    if (d->treatItems->size() == 1) {
        setTreatState(treat, TREAT_READY);
    }
}

void COItemStationWithShowPoint::makeTreatsReady() {
    if (!d->treatItems) {
        return;
    }
    for (KZEntity* treat : *d->treatItems) {
        setTreatState(treat, TREAT_READY);
    }
}

KZEntity* COItemStationWithShowPoint::treatTimer() const {
    return d->timers.empty() ? nullptr : d->timers.front();
}

void COItemStationWithShowPoint::startTreatTimer() {
    KZEntity* timer = treatTimer();
    if (COGraphicTimer* graphic = timer ? timer->getComponent<COGraphicTimer>() : nullptr) {
        graphic->start();
    }
}

void COItemStationWithShowPoint::onTreatTimerFinished(KZEntity*) {
    if (!d->treatItems) {
        return;
    }
    auto& treats = *d->treatItems;
    for (std::size_t i = 0; i < treats.size(); ++i) {
        if (isReady(treats[i])) {
            continue;
        }
        setTreatState(treats[i], TREAT_READY);
        const bool more = std::any_of(treats.begin() + static_cast<long>(i) + 1, treats.end(),
                                      [](KZEntity* treat) { return !isReady(treat); });
        if (more) {
            startTreatTimer();
        }
        break;
    }
    playSound("stationComplete");
    layoutTreats();
}

void COItemStationWithShowPoint::onTreatTaken(KZEntity* treat) {
    startTreatTimer();
    setTreatState(treat, TREAT_NOT_AVAILABLE);
    layoutTreats();
}

void COItemStationWithShowPoint::layoutTreats() {
    if (!d->treatItems) {
        return;
    }
    const auto& treats = *d->treatItems;
    const std::size_t ready =
        static_cast<std::size_t>(std::count_if(treats.begin(), treats.end(), isReady));
    for (std::size_t i = 0; i < treats.size(); ++i) {
        if (i < ready) {
            setTreatState(treats[i], TREAT_READY);
        } else if (i == ready) {
            setTreatState(treats[i], TREAT_DIMMED);
            placeTreatTimerOn(i);
        } else {
            setTreatState(treats[i], TREAT_NOT_AVAILABLE);
        }
    }
}

void COItemStationWithShowPoint::placeTreatTimerOn(std::size_t index) {
    KZEntity* timer = treatTimer();
    CO2DNode* node = timer ? timer->getComponent<CO2DNode>() : nullptr;
    CO2DNode* slot = index < d->showPoints.size() && d->showPoints[index]
                         ? d->showPoints[index]->getComponent<CO2DNode>()
                         : nullptr;
    if (!node || !slot) {
        return;
    }
    const KZ2DVec at = slot->getPos();
    node->setPos(at.x + slot->getWidth() * 0.5f - node->getWidth() * 0.5f,
                 at.y + slot->getHeight() * 0.5f - node->getHeight() * 0.5f);
}

void COItemStationWithShowPoint::finishTreats() {
    KZEntity* timer = treatTimer();
    if (!timer) {
        return;
    }
    if (COTimer* clock = timerOf(timer)) {
        clock->stop();
    }
    if (CO2DAnim* picture = timer->getComponent<CO2DAnim>()) {
        picture->setVisible(false);
    }
    makeTreatsReady();
}

void COItemStationWithShowPoint::returnTreatFromHand() {
    ShopFloor* playStage = stage();
    if (!playStage) {
        return;
    }
    const std::vector<KZEntity*> hand = playStage->getCarriedItems();
    for (auto at = hand.rbegin(); at != hand.rend(); ++at) {
        COItem* item = (*at)->getComponent<COItem>();
        if (item && item->getKind() == ITEM_TREAT) {
            playStage->putDownItem(*at, false);
            return;
        }
    }
}

bool COItemStationWithShowPoint::timerHasWork(KZEntity* timer) const {
    if (std::find(d->timers.begin(), d->timers.end(), timer) == d->timers.end()) {
        return false;
    }
    if (d->treatItems) {
        return std::any_of(d->treatItems->begin(), d->treatItems->end(),
                           [](KZEntity* treat) { return !isReady(treat); });
    }
    KZEntity* slot = slotOfTimer(timer);
    COItemShowPoint* point = slot ? slot->getComponent<COItemShowPoint>() : nullptr;
    return point && point->getGoods();
}

// A resume restarts from 0 only what its pause stopped: a timer idle or held then is left as
// it was, and a second pause cannot take over the first one's list.
void COItemStationWithShowPoint::setTimersPaused(bool paused) {
    if (paused) {
        if (d->timersPaused) {
            return;
        }
        d->timersPaused = true;
        d->pausedTimers.clear();
        for (KZEntity* timer : d->timers) {
            COTimer* clock = timerOf(timer);
            if (clock && clock->state == TIMER_RUNNING) {
                clock->stop();
                d->pausedTimers.push_back(timer);
            }
        }
        return;
    }
    if (!d->timersPaused) {
        return;
    }
    d->timersPaused = false;
    for (KZEntity* timer : d->pausedTimers) {
        COTimer* clock = timerOf(timer);
        // A completion or a restart since the pause leaves nothing to restart.
        if (!clock || clock->state != TIMER_FINISHED || !timerHasWork(timer)) {
            continue;
        }
        clock->elapsed = 0.0f;
        clock->eventStart.raise();
        clock->previousState = clock->state;
        clock->state = TIMER_RUNNING;
    }
    d->pausedTimers.clear();
}
