// The count-up timer behind every timed process of the game, and the process-wide pause that
// holds all timers. Game code reads and writes the public fields directly; after changing
// elapsed it calls update(owner, 0) so the change is ticked and can finish the timer.
#pragma once

#include "core/KZEvent.h"
#include "entity/KZComponent.h"

#include <cstdint>

enum COTimerState : int32_t { TIMER_RUNNING = 0, TIMER_FINISHED = 1, TIMER_PAUSED = 2 };

// While set, no timer advances and no timer event fires.
extern bool globalPause;
// Raised by whoever writes globalPause, right after every write; listeners read the flag.
extern KZEvent<void()> eventGlobalPauseChanged;

class COTimer : public KZComponent {
    KZ_REFLECTED_OBJECT(COTimer)

    explicit COTimer(KZEntity* owner);

    void update(KZEntity* entity, float dt);
    // Restarts a finished timer from 0, resumes a paused one.
    void start();
    void stop() {
        previousState = state;
        state = TIMER_FINISHED;
    }
    void pause() {
        previousState = state;
        state = TIMER_PAUSED;
    }

    float getInterval() const { return interval; }
    void setInterval(float value) { interval = value; }

    int32_t state = TIMER_FINISHED;
    int32_t previousState = 0;
    float elapsed = 0.0f;
    float interval = 0.0f;
    float step = 0.0f;
    float speed = 1.0f;

    KZEvent<void(KZEntity*)> eventFinish;
    KZEvent<void(KZEntity*, float)> eventTick;
    KZEvent<void()> eventStart;
};
