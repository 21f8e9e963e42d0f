/*
 * Turns the ticks of a COTimer into frames of a CO2DAnim and passes the timer's finish on through
 * eventFinish. Both components are reached through auto pointers bound to the same entity, and the
 * timer's events are connected once the timer pointer reports its binding. start() and stop()
 * drive the clock and the picture's visibility together.
 */
#include "ui/COGraphicTimer.h"

#include "scene/KZAnimData.h"

#include <algorithm>

COGraphicTimer::COGraphicTimer(KZEntity* owner) : KZComponent(owner) {
    timer.setEntity(owner);
    anim.setEntity(owner);
    timer.notifier.connect(this, &COGraphicTimer::onTimerBound);
}

void COGraphicTimer::onTimerBound() {
    timer.get()->eventTick.connect(this, &COGraphicTimer::onTimerTick);
    timer.get()->eventFinish.connect(this, &COGraphicTimer::onTimerFinish);
}

void COGraphicTimer::onTimerTick(KZEntity*, float) {
    // The pointers' operator-> logs the missing component; the tick then stops there.
    COTimer* clock = timer.operator->();
    CO2DAnim* picture = clock ? anim.operator->() : nullptr;
    if (!picture) {
        return;
    }
    const KZAnimData* data = picture->getData();
    const int frameCount = data ? data->getFrameCount() : 0;
    // Without a length or frames there is no progress to show.
    if (clock->interval <= 0.0f || frameCount <= 0) {
        return;
    }
    // With interval 10 and elapsed 2.5, remaining is 75 and passed is 25; for 8 frames each covers
    // 12.5 percent, which gives frame 2. At elapsed 10 the result would be 8, and the clamp holds
    // it to 7, the last frame. COTimer ticks before it cuts elapsed back to interval, so values
    // past the end do arrive.
    const float remaining =
        static_cast<float>((clock->interval - clock->elapsed) / clock->interval * 100.0);
    const float passed = static_cast<float>(100.0 - remaining);
    // Clamped before the conversion, so a far-off value cannot overflow the integer.
    const double frame = std::clamp(passed / (100.0 / frameCount), 0.0, frameCount - 1.0);
    picture->setFrame(static_cast<int>(frame));
}

void COGraphicTimer::onTimerFinish(KZEntity*) {
    CO2DAnim* picture = anim.operator->();
    if (!picture) {
        return;
    }
    picture->setVisible(false);
    COTimer* clock = timer.operator->();
    if (!clock) {
        return;
    }
    // Stopping comes before the event, so a listener may call start() from eventFinish; the other
    // way round, this stop would end the new run.
    clock->stop();
    eventFinish.raise(owner());
}

void COGraphicTimer::start() {
    COTimer* clock = timer.operator->();
    if (!clock) {
        return;
    }
    // The clock is started even during a global pause: COTimer::update() returns early while the
    // flag is set, so elapsed stays put until the pause is over.
    clock->start();
    if (globalPause) {
        // Only one start waits for the end of a pause.
        if (resumeConnection) {
            resumeConnection->disconnect();
        }
        resumeConnection = eventGlobalPauseChanged.connect(this, &COGraphicTimer::onPauseEnd);
        return;
    }
    show();
}

void COGraphicTimer::onPauseEnd() {
    // Disconnecting makes this a one-time call; otherwise later changes of the pause flag would
    // show the picture again.
    if (resumeConnection) {
        resumeConnection->disconnect();
        resumeConnection.reset();
    }
    show();
}

void COGraphicTimer::show() {
    if (CO2DAnim* picture = anim.operator->()) {
        picture->setVisible(true);
        picture->finish();
    }
}

void COGraphicTimer::stop() {
    COTimer* clock = timer.operator->();
    if (!clock) {
        return;
    }
    clock->stop();
    if (CO2DAnim* picture = anim.operator->()) {
        picture->setVisible(false);
    }
}

void COGraphicTimer::registerClass() {
    declareComponentClass<COGraphicTimer, KZComponent>("COGraphicTimer");
}
