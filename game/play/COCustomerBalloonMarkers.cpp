// The marker beside a customer: while the pointer rests on a crafted request's pad, the
// product a station can make for it; once the pointer leaves, its timer or a click ends it.
#include "play/COCustomerBalloon.h"

#include "core/KZLog.h"
#include "play/COPlayStage.h"
#include "scene/CO2DNode.h"
#include "scene/COMouse.h"
#include "ui/COTimer.h"

#include <algorithm>

namespace {

constexpr int kMarkerZOrder = 700;
// A timer this close to its end fires anyway; stopping it would only skip the removal.
constexpr float kTimerEndWindow = 0.001f;

} // namespace

// A pad's position in d->pads doubles as the index of its request, so both lists must keep the
// same order. A null pad, or one this balloon does not own, is ignored. The hover event goes out
// for each known pad, even when no request stands behind it and no marker is asked for.
void COCustomerBalloon::onPadMouseIn(KZEntity* pad) {
    auto at = std::find(d->pads.begin(), d->pads.end(), pad);
    if (!pad || at == d->pads.end()) {
        return;
    }
    const size_t index = static_cast<size_t>(at - d->pads.begin());
    COPlayStage* stage = playStageOf(owner());
    if (stage && index < d->requests.size()) {
        stage->showRequestMarker(d->requests[index], owner(), pad);
    }
    eventPadHovered.raise(owner(), pad);
}

// Leaving the pad does not take the marker away. It arms the two ways to end it, a click or the
// timer running out, and both lead through onMarkerDone to removeMarker.
void COCustomerBalloon::onPadMouseOut(KZEntity*) {
    KZEntity* marker = getMarker();
    if (!marker) {
        return;
    }
    COMouse* mouse = marker->getComponent<COMouse>();
    COTimer* timer = marker->getComponent<COTimer>();
    // Old connections go first. Without this, a pointer that leaves the pad twice would hook
    // onMarkerDone up twice.
    for (KZEventConnectionRef& connection : d->markerConnections) {
        if (connection) {
            connection->disconnect();
            connection.reset();
        }
    }
    if (mouse) {
        d->markerConnections[0] =
            mouse->eventLeftMouseClick.connect(this, &COCustomerBalloon::onMarkerDone);
    }
    if (timer) {
        d->markerConnections[1] =
            timer->eventFinish.connect(this, &COCustomerBalloon::onMarkerDone);
        timer->start();
    }
}

void COCustomerBalloon::showMarker(KZEntity* pad, const KZEntityPtr& marker) {
    COPlayStage* stage = playStageOf(owner());
    if (!marker || !stage) {
        return;
    }
    // A marker already placed elsewhere, or one that could never end, is not taken.
    if (marker->getParent() || !marker->getComponent<COTimer>()) {
        KZLOG_ERROR("COCustomerBalloon: a request marker %s; not shown",
                    marker->getParent() ? "already has a parent" : "has no COTimer");
        return;
    }
    // Set once the marker has passed the checks above. serveCarriedItems compares it with the pad
    // being served to decide whether the marker must go.
    d->hoveredPad = pad;
    KZEntity* stageEntity = stage->owner();
    stageEntity->addChild(marker, kMarkerZOrder);
    // getMarker finds the marker again by this key, which is built from the balloon's own entity,
    // so both sides must use requestMarkerKey.
    stageEntity->setKeyToChild(requestMarkerKey(owner()), marker.get());
    KZEntity* spot = owner()->getByKey("onoverAssembly");
    CO2DNode* spotNode = spot ? spot->getComponent<CO2DNode>() : nullptr;
    CO2DNode* balloonNode = owner()->getComponent<CO2DNode>();
    KZ2DVec at = spotNode ? spotNode->getGlobalPos() : KZ2DVec(0.0f, 0.0f);
    at.x += balloonNode ? balloonNode->getWidth() * 0.5f : 0.0f;
    if (CO2DNode* node = marker->getComponent<CO2DNode>()) {
        node->setScreenPos(at.x, at.y);
    }
}

KZEntity* COCustomerBalloon::getMarker() const {
    COPlayStage* stage = playStageOf(owner());
    return stage ? stage->owner()->getByKey(requestMarkerKey(owner())) : nullptr;
}

void COCustomerBalloon::removeMarker() {
    KZEntity* marker = getMarker();
    if (!marker) {
        return;
    }
    // The handlers are cut before the timer is touched, so nothing that happens while it stops can
    // lead back into this method through onMarkerDone.
    for (KZEventConnectionRef& connection : d->markerConnections) {
        if (connection) {
            connection->disconnect();
            connection.reset();
        }
    }
    if (COTimer* timer = marker->getComponent<COTimer>()) {
        // With an interval of 2 and 1.5 elapsed, 0.5 is left and the timer is stopped; at 1.9995
        // elapsed it is left alone.
        if (timer->state == TIMER_RUNNING && timer->interval - timer->elapsed > kTimerEndWindow) {
            timer->stop();
        }
    }
    if (marker->getParent()) {
        KZEntityPtr gone = marker->removeFromParent();
    }
    d->hoveredPad = nullptr;
}

void COCustomerBalloon::onMarkerDone(KZEntity*) {
    removeMarker();
}
