#include "scene/COAnimate.h"

void COAnimate::registerClass() {
    declareComponentClass<COAnimate, KZComponent>("COAnimate");
}

COAnimate::COAnimate(KZEntity* owner) : KZComponent(owner) {
    m_updateId = owner->eventUpdate.connect(this, &COAnimate::onUpdate)->eventId();
}

COAnimate::~COAnimate() = default;

void COAnimate::play(const KZAnimationPtr& animation) {
    m_finished = false;
    m_paused = false;
    m_animation = animation;
    m_elapsed = 0.0f;
    KZAnimation::applyAt(m_animation.get(), owner(), 0.0f);
    m_length = KZAnimation::length(m_animation.get());
    owner()->eventUpdate.wakeListener(m_updateId);
}

void COAnimate::setPaused(bool paused) {
    m_paused = paused;
    owner()->eventUpdate.wakeListener(m_updateId);
}

void COAnimate::onUpdate(KZEntity*, float step) {
    // Idle until played or unpaused: hundreds of finished ones would be called every frame.
    if (!m_animation || m_finished || m_paused) {
        owner()->eventUpdate.restListener(m_updateId);
        return;
    }
    m_elapsed += step;
    // Held while the values are written: a listener may hand this component a new animation.
    const KZAnimationPtr animation = m_animation;
    KZAnimation::applyAt(animation.get(), owner(), m_elapsed);
    if (m_elapsed < m_length) {
        return;
    }
    if (m_loop) {
        // length - elapsed, not elapsed - length: the next pass starts at zero or just below it.
        m_elapsed = m_length - m_elapsed;
        return;
    }
    m_finished = true;
    eventFinished.raise(owner());
}
