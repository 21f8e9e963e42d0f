#include "ui/COTimer.h"

bool globalPause = false;
// Its construction may declare "KZEvent" and "KZEvent_void" during static initialisation; that
// needs only the type registry, which is made on first use.
KZEvent<void()> eventGlobalPauseChanged;

namespace {
// A start counts while elapsed is still at the very beginning of a run.
const float kStartWindow = 0.001f;
} // namespace

COTimer::COTimer(KZEntity* owner) : KZComponent(owner) {
    owner->eventUpdate.connect(this, &COTimer::update);
}

void COTimer::update(KZEntity*, float dt) {
    step = dt * speed;
    if (globalPause) {
        return;
    }
    if (state != TIMER_RUNNING) {
        eventTick.raise(owner(), elapsed);
        return;
    }
    if (elapsed >= 0.0f && elapsed <= kStartWindow) {
        eventStart.raise();
    }
    elapsed = elapsed + step;
    eventTick.raise(owner(), elapsed);
    if (elapsed >= interval) {
        elapsed = interval;
        previousState = TIMER_RUNNING;
        state = TIMER_FINISHED;
        eventFinish.raise(owner());
    }
}

void COTimer::start() {
    if (state == TIMER_FINISHED) {
        elapsed = 0.0f;
        eventStart.raise();
    }
    previousState = state;
    state = TIMER_RUNNING;
}

void COTimer::registerClass() {
    declareComponentClass<COTimer, KZComponent>("COTimer").addProperty(
        "interval", &COTimer::getInterval, &COTimer::setInterval);
}
