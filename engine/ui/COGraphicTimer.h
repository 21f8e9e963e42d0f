// Shows the progress of its entity's COTimer as frames of the entity's sprite animation: frame 0
// at the start, the last frame at the end. Stations use it for their work dials.
#pragma once

#include "entity/KZCOAutoPtr.h"
#include "entity/KZComponent.h"
#include "scene/CO2DAnim.h"
#include "ui/COTimer.h"

class COGraphicTimer : public KZComponent {
    KZ_REFLECTED_OBJECT(COGraphicTimer)

    explicit COGraphicTimer(KZEntity* owner);

    // Starts (or resumes) the timer and shows the animation, after the global pause if one is on.
    void start();
    // Stops the timer and hides the animation.
    void stop();

    KZCOAutoPtr<COTimer> timer;
    KZCOAutoPtr<CO2DAnim> anim;
    KZEventConnectionRef resumeConnection;

    KZEvent<void(KZEntity*)> eventFinish;

private:
    void onTimerBound();
    void onTimerTick(KZEntity* entity, float value);
    void onTimerFinish(KZEntity* entity);
    void onPauseEnd();
    void show();
};
