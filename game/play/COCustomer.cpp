/*
 * Drives a customer figure's animations and turns clicks on it into serves. A group number leads
 * to a randomly drawn name, which play() joins to the customer's prefix and starts on the sprite;
 * when an animation ends, onAnimationEnd picks the next from the completed and angry flags.
 * setup() has to run first, because it supplies the prefix and the balloon. Sprite and mouse are
 * reached through auto pointers whose notifiers connect the handlers.
 */
#include "play/COCustomer.h"

#include "base/EntityHelpers.h"
#include "core/KZLog.h"
#include "core/KZMath.h"
#include "play/COCustomerBalloon.h"
#include "scene/KZAnimData.h"
#include "ui/CO2DDropTarget.h"
#include "ui/COTimer.h"

#include <cstdint>
#include <cstdlib>

namespace {
using entityhelp::ownOrNew;

// One of 0 .. n - 1 from the shared generator: the draw as a signed number, its remainder by
// n, made positive.
using entityhelp::pickAmong;

} // namespace

const std::vector<std::string>& customerAnimationGroup(int group) {
    static const std::vector<std::vector<std::string>> groups = {
        {"Idle1", "Blink", "Idle2"}, {"Correct"},       {"Angry"}, {"Leave"},
        {"CompletedAngry"},          {"CompletedHappy"}};
    static const std::vector<std::string> none;
    // An unknown group gets the static empty list, so the returned reference stays valid and
    // callers test for empty instead of checking the range themselves.
    return group >= 0 && group < static_cast<int>(groups.size()) ? groups[group] : none;
}

void playCustomerAnimation(KZEntity* customer, int group) {
    if (COCustomer* figure = customer ? customer->getComponent<COCustomer>() : nullptr) {
        figure->playAnimation(group);
    }
}

void COCustomer::registerClass() {
    declareComponentClass<COCustomer, KZComponent>("COCustomer");
}

COCustomer::COCustomer(KZEntity* owner) : KZComponent(owner), d(new COCustomerPrivate()) {
    // Works whether the mouse and the sprite come before or after this component.
    d->mouse.setEntity(owner);
    d->mouse.notifier.connect(this, &COCustomer::onMouseReady);
    d->anim.setEntity(owner);
    d->anim.notifier.connect(this, &COCustomer::onAnimReady);
    d->idleTimer = ownOrNew<COTimer>(owner);
    if (d->idleTimer) {
        d->idleTimer->eventFinish.connect(this, &COCustomer::onIdleTimer);
    }
    // Goods can be dropped on the customer as on the balloon.
    ownOrNew<CO2DDropTarget>(owner);
}

COCustomer::~COCustomer() = default;

void COCustomer::onMouseReady() {
    if (COMouse* mouse = d->mouse.get()) {
        mouse->eventLeftMouseClick.connect(this, &COCustomer::serve);
    }
}

void COCustomer::onAnimReady() {
    if (CO2DAnim* anim = d->anim.get()) {
        anim->eventFinished.connect(this, &COCustomer::onAnimationEnd);
    }
}

void COCustomer::serve(KZEntity* clicked) {
    // Until setup() has named a balloon, or if that entity has no balloon component, a click does
    // nothing.
    COCustomerBalloon* balloon =
        d->balloonEntity ? d->balloonEntity->getComponent<COCustomerBalloon>() : nullptr;
    if (!balloon) {
        return;
    }
    balloon->serveCarriedItems(clicked);
    balloon->useHeartFiller();
}

void COCustomer::setup(const std::string& customerName, KZEntity* balloon) {
    // The prefix must be stored before the idle animation starts, since play() builds the resource
    // name from it: prefix "Anna" and "Blink" give "AnnaBlink".
    d->animationPrefix = customerName;
    playAnimation(CUSTOMER_IDLE);
    d->balloonEntity = balloon;
}

void COCustomer::playAnimation(int group) {
    d->currentGroup = group;
    // Stopping the timer first keeps an earlier still pose's timeout from cutting into the
    // animation about to start.
    if (d->idleTimer) {
        d->idleTimer->stop();
    }
    const std::vector<std::string>& names = customerAnimationGroup(group);
    if (names.empty()) {
        KZLOG_ERROR("COCustomer: no animation group %d", group);
        return;
    }
    play(names[pickAmong(static_cast<int>(names.size()))]);
}

void COCustomer::play(const std::string& animationName) {
    CO2DAnim* anim = d->anim.operator->();
    if (!anim) {
        return;
    }
    anim->setResourceName(d->animationPrefix + animationName);
    if (animationName != "Idle1") {
        // Once, so that its end chooses what comes next.
        anim->setLoopCount(1);
    }
    // Once set, this flag makes onAnimationEnd repeat "Blink", whatever the angry flag says;
    // nothing here clears it.
    if (animationName == "CompletedAngry" || animationName == "CompletedHappy") {
        d->completed = true;
    }
    if (animationName == "Idle1") {
        // The pose is set up but the restart below shows the loop from its start again, and
        // nothing starts the idle timer: the customer keeps looping instead of standing still.
        showStillPose();
    }
    anim->play();
}

void COCustomer::onAnimationEnd(KZEntity*) {
    // Completed is tested before angry, so a finished customer no longer returns to the angry or
    // idle group. Blink is played once each time, and its end leads back here, which keeps it
    // going.
    if (d->completed) {
        play("Blink");
    } else if (d->angry) {
        playAnimation(CUSTOMER_ANGRY);
    } else {
        playAnimation(CUSTOMER_IDLE);
    }
}

void COCustomer::showStillPose() {
    CO2DAnim* anim = d->anim.get();
    const int frames = anim && anim->getData() ? anim->getData()->getFrameCount() : 0;
    const int frame = pickAmong(frames);
    if (anim && frames > 0) {
        anim->stop();
        anim->setFrame(frame);
    }
    if (d->idleTimer) {
        // The draw of 0 to 15 gives 1.5 to 3.0 seconds in steps of a tenth: 7 gives 22 / 10 = 2.2.
        d->idleTimer->interval = static_cast<float>(15 + pickAmong(16)) / 10.0f;
    }
}

void COCustomer::onIdleTimer(KZEntity*) {
    // Three draws in four hold another random frame; the fourth goes back to the idle group.
    if (pickAmong(4) != 0) {
        showStillPose();
    } else {
        playAnimation(CUSTOMER_IDLE);
    }
}

void COCustomer::setAngry(bool angry) {
    // The flag takes effect when the current animation ends; only the mark changes at once.
    // Without a first child the flag is still kept.
    d->angry = angry;
    KZEntity* mark = owner()->getChildAt(0);
    if (CO2DRenderable* renderable = mark ? mark->getComponent<CO2DRenderable>() : nullptr) {
        renderable->setVisible(angry);
    }
}
