// The zoomed-out world view of the map (a balloon group per mall, travel to another reached
// mall, clouds, the end-game fireworks and tip), the airship caption's alternating invitation and
// the particles of a department purchase.
#include "map/COMap.h"
#include "map/COMapPrivate.h"

#include "base/COPadKeys.h"
#include "base/EntityHelpers.h"
#include "base/FrontEnd.h"
#include "base/MRK3Save.h"
#include "core/KZLog.h"
#include "core/KZMath.h"
#include "core/KZStringUtil.h"
#include "entity/KZEntitySystem.h"
#include "files/PLProfileSystem.h"
#include "map/WorldMap.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"
#include "scene/COMouse.h"
#include "scene/COParticleEmitter.h"
#include "scene/KZAnimation.h"
#include "scene/KZCOInputSystem.h"
#include "ui/CO2DButton.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

using MRK3Save::kLastMall;

struct ZoomPoint {
    float x, y;
};
// Where the view zooms in when it opens on a mall, and where it zooms out after a travel there.
constexpr ZoomPoint kZoomIn[kLastMall] = {
    {416, 509}, {365, 206}, {930, 174}, {905, 500}, {622, 363}};
constexpr ZoomPoint kZoomOut[kLastMall] = {
    {769, 256}, {575, 350}, {637, 326}, {611, 284}, {592, 395}};

constexpr float kZoomTime = 0.75f;
// The end-game view is there at once: the tip and the fireworks follow it.
constexpr float kEndGameZoomTime = 0.0001f;

using entityhelp::randomIndex;

// The point of a mall; a mall out of range takes the nearest one.
ZoomPoint pointOf(const ZoomPoint (&points)[kLastMall], int mall) {
    return points[std::min(std::max(mall, 1), kLastMall) - 1];
}

void placeOn(KZEntity* view, ZoomPoint point) {
    if (auto* node = view->getComponent<CO2DNode>()) {
        node->setRefPos(KZ2DVec(point.x, point.y));
        node->setPos(point.x, point.y);
    }
}

COAnimate* animateOf(KZEntity* entity) {
    COAnimate* animate = entity->getComponent<COAnimate>();
    return animate ? animate : entity->addComponent<COAnimate>();
}

// Scaling and opacity of the view from one pair of values to the other over the time.
KZAnimationPtr zoomAnimation(float scaleFrom, float scaleTo, float opacityFrom, float opacityTo,
                             float time) {
    KZAnimationPtr zoom(new KZAnimation());
    const int nodeClass = CO2DNode::classId();
    const int renderClass = CO2DRenderable::classId();
    KZAnimation::addKey(nodeClass, "scaling", zoom.get(), 0.0f, scaleFrom, 1);
    KZAnimation::addKey(nodeClass, "scaling", zoom.get(), time, scaleTo, 0);
    KZAnimation::addKey(renderClass, "opacity", zoom.get(), 0.0f, opacityFrom, 0);
    KZAnimation::addKey(renderClass, "opacity", zoom.get(), time, opacityTo, 0);
    return zoom;
}

using entityhelp::setOpacity;

} // namespace

// ---- the world view

KZEntity* COMap::worldViewGroup(int mall) {
    return d->need(d->zoomOutView, formatString("%d", mall));
}

void COMap::cutBalloonConnections() {
    for (const KZEventConnectionRef& connection : d->balloonConnections) {
        connection->disconnect();
    }
    d->balloonConnections.clear();
}

void COMap::forgetWorldView() {
    cutBalloonConnections();
    if (d->worldViewConnection) {
        d->worldViewConnection->disconnect();
        d->worldViewConnection.reset();
    }
    d->worldViewState.clear();
}

void COMap::openWorldView(KZEntity*) {
    KZEntity* view = d->have(d->zoomOutView, "mapZoomOut");
    if (!view) {
        return;
    }
    // A view opened again starts from nothing: no balloon listens until its zoom has ended.
    forgetWorldView();
    d->worldViewOpen = true;

    mapui::setVisible(view, true);
    setOpacity(view, 0.5f);
    const int mall = MRK3Save::getMall();
    const int reached = MRK3Save::getReachedMall();
    placeOn(view, pointOf(kZoomIn, mall));

    // Malls past the last one this build carries have no balloons.
    const int shownUpTo = std::min(reached, d->lastMall);
    for (int m = 1; m <= shownUpTo; ++m) {
        KZEntity* group = worldViewGroup(m);
        if (!group) {
            continue;
        }
        mapui::setVisible(group, true);
        mapui::setVisible(group->getByKey("icon"), false);
        mapui::setVisible(group->getByKey("play"), false);
        if (m != reached) {
            mapui::setVisible(group->getByKey("shadow"), false);
            mapui::setVisible(group->getByKey("reachBalloon"), false);
            // The mall the player is in is no place to fly to: it keeps its marker, no "play".
            KZEntity* play = m != mall ? d->need(group, "play") : nullptr;
            if (play) {
                d->worldViewState[play] = group;
            }
            mapui::setVisible(group->getByKey("currentBalloon"), m == mall);
        } else if (m == mall) {
            // The player is in the reached mall: it is where they are, not a place to fly to.
            mapui::setVisible(group->getByKey("reachBalloon"), false);
            mapui::setVisible(group->getByKey("currentBalloon"), true);
        } else {
            mapui::setVisible(group->getByKey("currentBalloon"), false);
            mapui::setVisible(group->getByKey("reachBalloon"), true);
            if (KZEntity* button = d->need(group, "reachBalloon.button")) {
                mapui::setEnabled(button, false);
                d->worldViewState[button] = group;
            }
        }
    }
    for (int m = shownUpTo + 1; m <= kLastMall; ++m) {
        mapui::setVisible(view->getByKey(formatString("%d", m)), false);
    }

    if (KZEntity* clouds = d->need(view, "clouds")) {
        setOpacity(clouds, 0.8f);
        startClouds(clouds);
    }

    const float time = d->endGamePending ? kEndGameZoomTime : kZoomTime;
    d->endGamePending = false;
    COAnimate* animate = animateOf(view);
    animate->setLoop(false);
    animate->play(zoomAnimation(10.0f, 1.0f, 0.2f, 1.0f, time));
    d->worldViewConnection = animate->eventFinished.connect(this, &COMap::onWorldViewOpened);
    d->fireworksOn = false;
}

void COMap::closeWorldView(KZEntity*) {
    if (!d->worldViewOpen || !d->zoomOutView) {
        return;
    }
    d->worldViewOpen = false;
    forgetWorldView();
    d->fireworksOn = false;
    clearFireworks();
    mapui::setVisible(d->zoomOutView, false);
}

void COMap::clearFireworks() {
    for (KZEntity* firework : d->fireworks) {
        KZEntity* emitter = mapui::firstChild(firework);
        if (auto* particles = emitter ? emitter->getComponent<COParticleEmitter>() : nullptr) {
            particles->setVisible(false);
        }
        firework->removeFromParent();
    }
    d->fireworks.clear();
}

void COMap::connectBalloons() {
    for (const auto& [clickable, group] : d->worldViewState) {
        if (CO2DButton* button = requireComponent<CO2DButton>(clickable, "balloon", kWho)) {
            d->balloonConnections.push_back(button->eventClick.connect(this, &COMap::travelToMall));
        }
    }
    const int reached = MRK3Save::getReachedMall();
    auto* input = KZCOInputSystem::instance();
    const KZ2DVec pointer(static_cast<float>(input->getMouseX()),
                          static_cast<float>(input->getMouseY()));
    const int mall = MRK3Save::getMall();
    for (int m = 1; m <= std::min(reached - 1, d->lastMall); ++m) {
        if (m == mall) {
            continue;
        }
        KZEntity* group = worldViewGroup(m);
        COMouse* mouse = requireComponent<COMouse>(group, formatString("%d", m), kWho);
        if (!mouse) {
            continue;
        }
        d->balloonConnections.push_back(
            mouse->eventMouseIn.connect(this, &COMap::onBalloonMouseIn));
        d->balloonConnections.push_back(
            mouse->eventMouseOut.connect(this, &COMap::onBalloonMouseOut));
        // The pointer may rest on the group already: it gets no entering of its own then.
        auto* node = group->getComponent<CO2DNode>();
        if (node) {
            const KZ2DVec local = node->screenToLocal(pointer);
            if (mouse->hitTest(local.x, local.y)) {
                mouse->eventMouseIn.raise(group);
            }
        }
    }
}

void COMap::onWorldViewOpened(KZEntity*) {
    if (d->worldViewConnection) {
        d->worldViewConnection->disconnect();
        d->worldViewConnection.reset();
    }
    connectBalloons();
    const int reached = MRK3Save::getReachedMall();
    if (reached <= d->lastMall && reached != MRK3Save::getMall()) {
        KZEntity* group = worldViewGroup(reached);
        KZEntity* balloon = group ? d->need(group, "reachBalloon") : nullptr;
        mapui::setEnabled(group ? group->getByKey("reachBalloon.button") : nullptr, true);
        if (auto* node = balloon ? balloon->getComponent<CO2DNode>() : nullptr) {
            COAnimate* animate = animateOf(balloon);
            // A bob from an earlier opening goes back to its rest first, or the balloon would
            // creep upwards with every opening.
            if (animate->animation()) {
                KZAnimation::applyAt(animate->animation(), balloon, 0.0f);
            }
            const float y = node->getPos().y;
            KZAnimationPtr bob(new KZAnimation());
            const int nodeClass = CO2DNode::classId();
            KZAnimation::addKey(nodeClass, "pos.y", bob.get(), 0.0f, y, 0);
            KZAnimation::addKey(nodeClass, "pos.y", bob.get(), 0.5f, y - 20.0f, 0);
            KZAnimation::addKey(nodeClass, "pos.y", bob.get(), 1.0f, y, 0);
            animate->play(bob);
            animate->setLoop(true);
        }
    }
    if (reached > d->lastMall) {
        if (!MRK3Save::isEndGameAnimShown()) {
            showEndGameTip();
        }
        d->fireworksOn = true;
    }
}

void COMap::onBalloonMouseIn(KZEntity* group) {
    mapui::setVisible(group->getByKey("icon"), true);
    mapui::setVisible(group->getByKey("play"), true);
}

void COMap::onBalloonMouseOut(KZEntity* group) {
    mapui::setVisible(group->getByKey("icon"), false);
    mapui::setVisible(group->getByKey("play"), false);
}

// ---- travel

void COMap::travelToMall(KZEntity* button) {
    // One click travels once: a second one during the zoom-out would open a third map.
    cutBalloonConnections();
    auto found = d->worldViewState.find(button);
    KZEntity* group = found != d->worldViewState.end() ? found->second : nullptr;
    const int mall = group ? std::atoi(group->getKey().c_str()) : 0;
    if (mall < 1 || mall > d->lastMall) {
        KZLOG_ERROR("%s: a balloon without its mall (key \"%s\"); no travel", kWho,
                    group ? group->getKey().c_str() : "");
        connectBalloons();
        return;
    }
    // Held: the old map goes only at the end of the zoom-out, but its view and stage must
    // outlive this handler whatever the new map does.
    KZEntityPtr self = owner()->selfRef();
    KZEntityPtr view = d->zoomOutView ? d->zoomOutView->selfRef() : KZEntityPtr();
    if (worldMapType(mall).empty()) {
        // No map for that mall: the player stays here, free to choose again.
        KZLOG_ERROR("%s: no world map for mall %d; no travel", kWho, mall);
        connectBalloons();
        return;
    }
    // The saved mall, which may differ from the one played: put back as it was.
    const int previous = MRK3Save::playedMalls().savedMall;
    MRK3Save::setMall(mall);
    if (!enterWorldMap()) {
        // No map for that mall: the player stays here, free to choose again.
        MRK3Save::setMall(previous);
        connectBalloons();
        return;
    }
    d->worldViewOpen = false;
    PLProfileSystem::instance()->save();
    if (!view) {
        leaveScreen();
        return;
    }
    // Above the new map while it zooms away. The move takes the view off the root for a moment,
    // which the map hears as the view leaving: it is still this map's, to go with it.
    if (currentMapEntity && currentMapEntity != owner()) {
        view->changeZOrder(currentMapEntity->zOrder() + 1, false);
        d->zoomOutView = view.get();
        d->fireworkContainer = view->getByKey("fireworkContainer");
    }
    placeOn(view.get(), pointOf(kZoomOut, mall));
    COAnimate* animate = animateOf(view.get());
    animate->setLoop(false);
    animate->play(zoomAnimation(1.0f, 10.0f, 1.0f, 0.2f, kZoomTime));
    d->travelConnection = animate->eventFinished.connect(this, &COMap::onTravelZoomFinished);
    for (int m = 1; m <= kLastMall; ++m) {
        mapui::setVisible(view->getByKey(formatString("%d", m)), false);
    }
    d->fireworksOn = false;
    clearFireworks();
}

void COMap::onTravelZoomFinished(KZEntity* view) {
    // The old map goes with its view; both are held until this handler, run by the view's own
    // animation, has returned.
    KZEntityPtr keepView = view ? view->selfRef() : KZEntityPtr();
    KZEntityPtr self = leaveScreen();
}

// ---- clouds

void COMap::startClouds(KZEntity* clouds) {
    if (!clouds) {
        return;
    }
    const int nodeClass = CO2DNode::classId();
    // A layer given a height keeps its clouds within it (the map's sky, above the departments'
    // names); one without drifts them anywhere from 0 to 400.
    auto* band = clouds->getComponent<CO2DNode>();
    const float bandHeight = band ? band->getHeight() : 0.0f;
    for (int i = 0; i < clouds->getNumChildren(); ++i) {
        KZEntity* cloud = clouds->getChildAt(i);
        auto* node = cloud->getComponent<CO2DNode>();
        const int lowest = bandHeight > 0.0f && node
                               ? std::max(0, static_cast<int>(bandHeight - node->getHeight()))
                               : 400;
        // Three draws a cloud whatever it carries, so the others keep their numbers.
        const int y = randomIndex(lowest + 1);
        const float crossing = 25.0f + static_cast<float>(randomIndex(31));
        const int start = randomIndex(26);
        if (!node) {
            continue;
        }
        node->setPosY(static_cast<float>(y));
        KZAnimationPtr drift(new KZAnimation());
        KZAnimation::addKey(nodeClass, "pos.x", drift.get(), 0.0f, -node->getWidth(), 0);
        KZAnimation::addKey(nodeClass, "pos.x", drift.get(), crossing, 1280.0f, 0);
        COAnimate* animate = animateOf(cloud);
        animate->play(drift);
        animate->setLoop(true);
        animate->setElapsed(static_cast<float>(start));
        KZAnimation::applyAt(drift.get(), cloud, static_cast<float>(start));
    }
}

// ---- the end of the game

void COMap::showEndGameTip() {
    KZEntity* tip = KZEntitySystem::instance()->getRoot()->appendNewChild("tipEndGame");
    KZAnimationPtr fadeIn(new KZAnimation());
    const int renderClass = CO2DRenderable::classId();
    KZAnimation::addKey(renderClass, "opacity", fadeIn.get(), 0.0f, 0.0f, 0);
    KZAnimation::addKey(renderClass, "opacity", fadeIn.get(), 1.25f, 0.0f, 0);
    KZAnimation::addKey(renderClass, "opacity", fadeIn.get(), 2.0f, 1.0f, 0);
    COAnimate* animate = animateOf(tip);
    animate->play(fadeIn);
    if (d->endGameTipConnection) {
        d->endGameTipConnection->disconnect();
    }
    d->endGameTipConnection = animate->eventFinished.connect(this, &COMap::onEndGameTipShown);
}

void COMap::onEndGameTipShown(KZEntity* tip) {
    // The same animation component later fades the tip out: this listener hears only the fade-in.
    if (d->endGameTipConnection) {
        d->endGameTipConnection->disconnect();
        d->endGameTipConnection.reset();
    }
    KZEntity* ok = d->need(tip, "pad.ok");
    CO2DButton* button = requireComponent<CO2DButton>(ok, "pad.ok", kWho);
    if (button && !(d->endGameTipOkConnection && d->endGameTipOkConnection->connected())) {
        d->endGameTipOkConnection = button->eventClick.connect(this, &COMap::onEndGameTipOk);
    }
    // Enter answers it once it stands, as a click does.
    COPadKeys::answer(tip, "pad.ok", "");
}

void COMap::onEndGameTipOk(KZEntity* button) {
    // Once: a second click while the tip fades out changes nothing.
    if (d->endGameTipOkConnection) {
        d->endGameTipOkConnection->disconnect();
        d->endGameTipOkConnection.reset();
    }
    KZEntity* pad = button ? button->getParent() : nullptr;
    KZEntity* tip = pad ? pad->getParent() : nullptr;
    if (!tip) {
        return;
    }
    KZAnimationPtr fadeOut(new KZAnimation());
    const int renderClass = CO2DRenderable::classId();
    KZAnimation::addKey(renderClass, "opacity", fadeOut.get(), 0.0f, 1.0f, 0);
    KZAnimation::addKey(renderClass, "opacity", fadeOut.get(), 0.5f, 0.0f, 0);
    COAnimate* animate = animateOf(tip);
    animate->play(fadeOut);
    d->endGameTipConnection = animate->eventFinished.connect(this, &COMap::onEndGameTipHidden);
}

void COMap::onEndGameTipHidden(KZEntity* tip) {
    if (d->endGameTipConnection) {
        d->endGameTipConnection->disconnect();
        d->endGameTipConnection.reset();
    }
    MRK3Save::setEndGameAnimShown();
    PLProfileSystem::instance()->save();
    // Removed from inside its own animation's event: held until the handler returns.
    KZEntityPtr keep = tip->removeFromParent();
}

// ---- the airship caption

void COMap::onAirshipCaptionAnimated(KZEntity* caption) {
    if (!caption) {
        return;
    }
    d->airshipTextToggle = !d->airshipTextToggle;
    if (d->airshipTextToggle) {
        mapui::setFont(caption, "txtMapDepartmentName");
        mapui::setTextST(caption, "map.minigames");
    } else {
        mapui::setFont(caption, "txtAirshipInvite");
        mapui::setTextST(caption, "map.minigames2");
    }
    KZAnimationPtr pulse(new KZAnimation());
    const int renderClass = CO2DRenderable::classId();
    KZAnimation::addKey(renderClass, "opacity", pulse.get(), 0.0f, 0.0f, 0);
    KZAnimation::addKey(renderClass, "opacity", pulse.get(), 0.125f, 1.0f, 0);
    KZAnimation::addKey(renderClass, "opacity", pulse.get(), 3.125f, 1.0f, 0);
    KZAnimation::addKey(renderClass, "opacity", pulse.get(), 3.25f, 0.0f, 0);
    // Its end calls this again: the two invitations alternate for the life of the map.
    animateOf(caption)->play(pulse);
}

// ---- purchase particles

void COMap::playBuyDepartmentParticles() {
    KZEntity* place = d->have(d->buyDeptParticle, "buyDeptParticle");
    if (!place) {
        return;
    }
    const char* effects[] = {"buyDept1", "buyDept2"};
    for (int i = 0; i < 2; ++i) {
        if (i >= place->getNumChildren()) {
            if (d->missingReported.insert("buyDeptParticle children").second) {
                KZLOG_ERROR("%s: \"buyDeptParticle\" has fewer than two children; no \"%s\"", kWho,
                            effects[i]);
            }
            continue;
        }
        KZEntity* emitterEntity = place->getChildAt(i)->appendNewChild("KZParticleEmitter");
        auto* emitter = emitterEntity->getComponent<COParticleEmitter>();
        if (!emitter) {
            KZLOG_ERROR("%s: \"KZParticleEmitter\" has no COParticleEmitter", kWho);
            continue;
        }
        emitter->setEmitter(effects[i]);
        emitter->start();
    }
}
