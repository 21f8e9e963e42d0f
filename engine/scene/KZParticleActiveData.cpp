/*
 * Advances one live particle by a time step and turns its state into a draw state. Velocity is
 * never stored: it is the gap between the current and previous position, so steering means
 * rewriting the previous point. Each update moves the particle with the acceleration left by the
 * call before, rescales its birth values by curves over age / life, then computes the acceleration
 * for the next call. An expired particle is only added to the caller's dead list, and is added
 * again on every further call.
 */
#include "scene/KZParticleActiveData.h"

#include "core/KZApplicationInfo.h"
#include "core/KZMath.h"
#include "platform/PLGraphics.h"
#include "scene/CO2DNode.h"
#include "scene/KZParticleMath.h"
#include "scene/KZParticleSprite.h"

#include <algorithm>
#include <cmath>

namespace {

float applicationStep() {
    KZApplicationInfo* app = KZApplicationInfo::get();
    return app ? app->getFixedTimeStep() : 0.01f;
}

// Verlet step of one axis; a resting axis stays exactly where it is.
void integrate(float& pos, float& prev, float accel, float dt) {
    if (pos == prev && accel == 0.0f) {
        return;
    }
    const float next = 2.0f * pos - prev + accel * dt * dt;
    prev = pos;
    pos = next;
}

float blendColour(float birth, const KZParticleCurve& change, float t, double keep, float tint,
                  float amount) {
    // With amount 0.25, a faded birth colour of 0.8 and a tint of 0.4 give 0.8 * 0.75 + 0.4 * 0.25
    // = 0.7.
    return static_cast<float>(birth * sampleFactor(change, t) * keep + tint * amount);
}

} // namespace

KZParticleState::KZParticleState() : step(applicationStep()) {}

// Places the previous point one step behind. With step 0.01, speed 100 and angle 90, prevY becomes
// y + 1, so the next move takes y down by 1.
void KZParticleState::setVelocity(float angle, float speed) {
    const float s = step * speed;
    const float a = angle * kParticleDegToRad;
    prevX = x - s * std::cos(a);
    prevY = y - s * -std::sin(a);
}

// Turns the motion but keeps its speed: the distance is divided by step here and multiplied by it
// again in setVelocity.
void KZParticleState::setDirection(float angle) {
    const float dx = x - prevX;
    const float dy = y - prevY;
    setVelocity(angle, std::sqrt(dx * dx + dy * dy) / step);
}

// Both points shift together; moving only the current one would add the shift to the velocity.
void KZParticleState::moveBy(float dx, float dy) {
    x += dx;
    prevX += dx;
    y += dy;
    prevY += dy;
}

void KZParticleState::makeDrawState(PLDrawState& out) const {
    const float degrees = rotation + birth.align;
    out.blendMode = static_cast<KZBlendMode>(blend);
    out.rotation = degrees;
    out.scaling = size;
    out.opacity = alpha;
    out.tint[0] = r;
    out.tint[1] = g;
    out.tint[2] = b;
    const float radians = -degrees * kParticleDegToRad;
    const float a = size * std::cos(radians);
    const float bb = -size * std::sin(radians);
    const float c = size * std::sin(radians);
    const float e = size * std::cos(radians);
    // The translation terms cancel the rotated and scaled pivot, so the pivot lands exactly on x,
    // y.
    out.transform =
        PLTransform2D{a, bb, x - a * pivotX - bb * pivotY, c, e, y - c * pivotX - e * pivotY};
}

void KZParticleState::advanceFrame(float dt) {
    const int frameCount = anim ? anim->getFrameCount() : 0;
    if (animDone || frameCount <= 0) {
        return;
    }
    frameTime += dt;
    // Delays are in milliseconds, frameTime in seconds. At most one frame passes per call, and
    // leftover time is dropped.
    if (!(frameTime > anim->getFrameDelay(currentFrame) / 1000.0)) {
        return;
    }
    if (currentFrame < frameCount - 1) {
        ++currentFrame;
        frameTime = 0;
        return;
    }
    ++loopsDone;
    // A loopCount of 0 repeats forever, with the counter held at 1. A count of 2 restarts once,
    // then stops on the last frame.
    if (loopCount == 0) {
        loopsDone = 1;
    } else if (loopCount == loopsDone) {
        animDone = true;
        return;
    }
    frameTime = 0;
    // A loop start outside the frames would read delays that do not exist.
    currentFrame = std::clamp(anim->getLoopBeginFrame(), 0, frameCount - 1);
}

void KZParticleActiveData::update(float dt, const KZParticleUpdateContext& context,
                                  std::vector<KZParticleActiveData*>& dead) {
    KZParticleState& s = m_state;
    // Testing age first also keeps a life of 0 from reaching the division below.
    if (s.age >= s.life || !m_description) {
        dead.push_back(this);
        return;
    }
    integrate(s.x, s.prevX, s.accelX, dt);
    integrate(s.y, s.prevY, s.accelY, dt);
    const float t = s.age / s.life;
    const KZParticleParams& change = *s.change;
    s.weight = s.birth.weight * sampleFactor(change.weight, t);
    s.size = s.birth.size * sampleFactor(change.size, t);
    s.rotation += s.birth.spin * sampleFactor(change.spin, t);
    updateMotion(t, context);
    if (s.birth.keepATM) {
        s.rotation = angleOfVector(s.x - s.prevX, s.y - s.prevY) + s.birth.align;
    }
    s.alpha = s.birth.visibility * sampleFactor(change.visibility, t) * context.effectOpacity;
    const float k = context.tintAmount;
    const double keep = 1.0 - static_cast<double>(k);
    s.r = blendColour(s.birth.colorR, change.colorR, t, keep, context.effectTint.r, k);
    s.g = blendColour(s.birth.colorG, change.colorG, t, keep, context.effectTint.g, k);
    s.b = blendColour(s.birth.colorB, change.colorB, t, keep, context.effectTint.b, k);
    s.age += dt;
    s.motionTimer += dt;
    s.advanceFrame(dt);
}

void KZParticleActiveData::updateMotion(float t, const KZParticleUpdateContext& context) {
    KZParticleState& s = m_state;
    const KZParticleParams& change = *s.change;
    // Only the change from birth speed acts as acceleration: birth velocity 100 at factor 0.5
    // gives -50 along the emission angle, and factor 1 gives none.
    const float dv = s.birth.velocity * sampleFactor(change.velocity, t) - s.birth.velocity;
    const float a = s.birth.emissionAngle * kParticleDegToRad;
    float fx = dv * std::cos(a);
    float fy = dv * -std::sin(a) + s.weight;
    const KZ2DVec q(s.x + s.pivotX + context.emitterPos.x, s.y + s.pivotY + context.emitterPos.y);
    for (const auto& force : m_description->data()->forces) {
        KZ2DVec push;
        force->forceAt(q, push);
        fx += push.x;
        fy += push.y;
    }
    s.accelX = fx;
    s.accelY = fy;

    const float m = s.birth.motionRandom * sampleFactor(change.motionRandom, t);
    // A motionRandom of 4 allows a turn about every 0.25 seconds; 0 makes the period infinite, so
    // no turn happens.
    const float period = 1.0f / m;
    if (s.motionTimer > period) {
        const float spread = s.birth.dDegree * s.motionTimer / period;
        const float direction = angleOfVector(s.x - s.prevX, s.y - s.prevY) +
                                (randomInt(truncateToInt(spread)) - spread * 0.5f);
        s.setDirection(direction);
        s.motionTimer = 0;
    }
}
