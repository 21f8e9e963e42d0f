// Plays one property animation on its own entity: advances it on every update, writes the
// animated values each step, and at the end starts over or stops and says so.
#pragma once

#include "entity/KZComponent.h"
#include "scene/KZAnimation.h"

class COAnimate : public KZComponent {
    KZ_REFLECTED_OBJECT(COAnimate)

    explicit COAnimate(KZEntity* owner);
    ~COAnimate() override;

    // Restarts at time 0 with this animation and shows its first values at once; the length is
    // taken now, so keys added later past it are not reached.
    void play(const KZAnimationPtr& animation);
    void setLoop(bool loop) { m_loop = loop; }
    void setPaused(bool paused);
    // Moves the play position without writing values; the next update writes them.
    void setElapsed(float elapsed) { m_elapsed = elapsed; }

    float elapsed() const { return m_elapsed; }
    float length() const { return m_length; }
    bool isFinished() const { return m_finished; }
    bool isLooping() const { return m_loop; }
    bool isPaused() const { return m_paused; }
    KZAnimation* animation() const { return m_animation.get(); }

private:
    void onUpdate(KZEntity* entity, float step);

    float m_elapsed = 0.0f;
    float m_length = 0.0f;
    bool m_finished = false;
    bool m_loop = false;
    bool m_paused = false;
    KZAnimationPtr m_animation;
    int32_t m_updateId = 0;

public:
    KZEvent<void(KZEntity*)> eventFinished;
};
