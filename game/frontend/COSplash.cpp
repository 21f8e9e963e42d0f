/*
 * Runs the logo pictures in turn and then hands over to the main-menu cinematic. The end of a fade
 * and a left click both lead to showNext, which counts up and either plays the next picture or
 * ends the splash. If there are no pictures, the end is reached inside the constructor and waits
 * for the first update.
 */
#include "frontend/COSplash.h"

#include "frontend/COCinematic.h"
#include "platform/PLWindow.h"
#include "scene/CO2DAnim.h"
#include "scene/COAnimate.h"
#include "scene/COMouse.h"
#include "scene/KZAnimDataMgr.h"

#include <cstdio>

namespace {

KZAnimationPtr makeFade() {
    KZAnimationPtr fade(new KZAnimation());
    // Pairs of time and opacity: up from 0 to 1 by time 2, held until 4, back to 0 at 6.
    const float keys[][2] = {{0, 0}, {2, 1}, {4, 1}, {6, 0}};
    for (const auto& key : keys) {
        KZAnimation::addKey(CO2DAnim::classId(), "opacity", fade.get(), key[0], key[1], 0);
    }
    return fade;
}

// The "splash" entity type is data: a type without these still gets a working logo.
template <class T> T* need(KZEntity* entity) {
    T* component = entity->getComponent<T>();
    return component ? component : entity->addComponent<T>();
}

} // namespace

void COSplash::registerClass() {
    declareComponentClass<COSplash, KZComponent>("COSplash");
}

COSplash::COSplash(KZEntity* owner) : KZComponent(owner) {
    m_logo = owner->appendNewChild("splash");
    // One fade serves all the pictures; it must exist before showNext plays it below.
    m_fade = makeFade();
    need<COAnimate>(m_logo)->eventFinished.connect(this, &COSplash::showNext);
    PLWindow* window = PLWindow::instance();
    window->eventActivated.connect(this, &COSplash::resumeFade);
    window->eventDeactivated.connect(this, &COSplash::pauseFade);
    owner->eventUpdate.connect(this, &COSplash::onUpdate);
    KZAnimDataMgr::instance()->getResourceNames(m_pictureNames, "/assets/splash/");
    showNext();
    need<COMouse>(m_logo)->eventLeftMouseClick.connect(this, &COSplash::showNext);
    m_constructing = false;
}

COSplash::~COSplash() = default;

void COSplash::showNext(KZEntity*) {
    if (m_ended) {
        return;
    }
    ++m_index;
    // The index counts from 1, and only the number of names found matters. With 3 names,
    // logoSplash01 to logoSplash03 are shown and the fourth call ends the splash.
    if (m_index <= m_pictureNames.size()) {
        char name[32];
        std::snprintf(name, sizeof(name), "logoSplash%02u", m_index);
        need<CO2DAnim>(m_logo)->setResourceName(name);
        need<COAnimate>(m_logo)->play(m_fade);
        return;
    }
    if (m_constructing) {
        m_endPending = true;
        return;
    }
    startCinematic();
}

void COSplash::onUpdate(KZEntity*, float) {
    if (m_endPending) {
        m_endPending = false;
        startCinematic();
    }
}

void COSplash::startCinematic() {
    // Set first, so a click or a finished fade that arrives while leaving cannot start the
    // cinematic twice.
    m_ended = true;
    // Held until this returns: leaving the tree may drop the last other reference.
    const KZEntityPtr self = owner()->selfRef();
    COCinematic::playOnNewScreen("cinematicMainMenu");
    owner()->removeFromParent();
}

void COSplash::pauseFade() {
    need<COAnimate>(m_logo)->setPaused(true);
}

void COSplash::resumeFade() {
    need<COAnimate>(m_logo)->setPaused(false);
}
