/*
 * Spawns, ages and draws the particles of one emitter. While an emission lasts, update lets
 * spawnStep turn the description's rate curves into births, with one time accumulator per particle
 * kind; it then advances the live particles and takes out the dead. Each particle is counted under
 * the emission it was born in, which is how onFinished waits for both the end of that emission and
 * the death of its last particle.
 */
#include "scene/COParticleEmitterPrivate.h"

#include "core/KZLog.h"
#include "core/KZMath.h"
#include "platform/PLGraphics.h"
#include "scene/KZParticleMath.h"
#include "scene/KZParticleSprite.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Time between two births, in the unit of dt: a rate of 50 gives 0.02. The negated test also
// catches NaN, and no accumulator can exceed the infinity returned then.
float spawnInterval(float rate) {
    // A rate of 0 or less (or none that can be counted) never spawns.
    if (!(rate > 0.0f) || std::isinf(rate)) {
        return std::numeric_limits<float>::infinity();
    }
    return 1.0f / rate;
}

int startFrameOf(const KZParticleParams& start, const KZParticleParams& var, float t,
                 int frameCount) {
    if (start.randStartFrame) {
        return randomInt(frameCount - 1);
    }
    const int frame = truncateToInt(evaluateCurve(t, start.startFrame, nullptr, &var.startFrame));
    // The order of the bounds matters: with no frames, frameCount - 1 is -1, and the outer max
    // still gives 0.
    return std::max(0, std::min(frame, frameCount - 1));
}

} // namespace

// The owner is called right into the destructor, so it must outlive this object.
COParticleEmitterPrivate::COParticleEmitterPrivate(KZParticleHost* owner)
    : owner(owner), list(new KZParticleList()) {}

COParticleEmitterPrivate::~COParticleEmitterPrivate() {
    // Particles go before the sprites and the description, because their states point into both.
    // Drawers may still hold the list, hence the flag.
    list->particles.clear();
    list->emitterAlive = false;
    for (const auto& cached : animCache) {
        owner->releaseSprite(cached.first);
    }
    animCache.clear();
    descriptionHandle.reset();
}

void COParticleEmitterPrivate::setEmitterData(KZParticleEmitterData* data,
                                              const std::string& releaseName) {
    // The earlier description stays with the particles born from it.
    descriptionHandle = data ? new KZParticleDescriptionHandle(data, releaseName) : nullptr;
    emitting = false;
    emissionTime = 0;
    name = data ? data->name : "";
    tintAmount = 0;
    spawnAccumulators.clear();
    m_reportedFull = false;
    if (!data) {
        return;
    }
    // Fills the sprite cache now, so that later births find their sprites there. Entries of
    // earlier descriptions stay, since particles born from those may still use them.
    for (const KZParticleParams& start : data->start) {
        spriteFor(start.resName);
    }
    spawnAccumulators.assign(data->start.size(), 0.0f);
}

void COParticleEmitterPrivate::update(float dt) {
    KZParticleEmitterData* data = description();
    if (!data) {
        return;
    }
    if (emitting) {
        if (m_emission == 0) {
            openEmission();
        }
        // With a life of 1 and a dt of 0.4, births are possible at times 0, 0.4 and 0.8; the
        // fourth update finds 1.2 and ends the emission.
        if (emissionTime < data->life) {
            spawnStep(emissionTime, dt);
            emissionTime += dt;
        } else {
            // Reset before endEmission raises its events, so a listener that starts the emitter
            // again is not overruled afterwards.
            emitting = false;
            emissionTime = 0;
            endEmission();
        }
    }
    updateParticles(dt);
}

void COParticleEmitterPrivate::spawnStep(float time, float dt) {
    KZParticleEmitterData* data = description();
    if (suspended || !data) {
        return;
    }
    const float t = time / data->life;
    spawnAccumulators.resize(data->start.size(), 0.0f);
    for (int i = 0; i < data->kindCount(); ++i) {
        const KZParticleParams& var = data->varOf(i);
        const float rate =
            evaluateCurve(t, data->start[i].number, &data->percent.number, &var.number);
        const float interval = spawnInterval(rate);
        // A step either collects time or spends it. At a rate of 10 and a dt of 0.25, the first
        // step collects 0.25; the second spawns twice, leaving 0.15 and then 0.05, and does not
        // add its own dt.
        if (!(spawnAccumulators[i] > interval)) {
            spawnAccumulators[i] += dt;
            continue;
        }
        while (spawnAccumulators[i] > interval) {
            // A rate far past what a screen can show would spawn without end within one step:
            // once the emitter is full the collected time is dropped.
            if (particleCount() >= maxParticles) {
                // Told once per bound description; setEmitterData clears the flag.
                if (!m_reportedFull) {
                    KZLOG_ERROR("Particle effect %s reached %d live particles; spawning waits",
                                name.c_str(), maxParticles);
                    m_reportedFull = true;
                }
                spawnAccumulators[i] = 0;
                break;
            }
            spawnParticle(i, t);
            const float left = spawnAccumulators[i] - interval;
            // An interval too small to change the sum any more would never end the loop.
            if (left == spawnAccumulators[i]) {
                spawnAccumulators[i] = 0;
            } else {
                spawnAccumulators[i] = left;
            }
        }
    }
    tintAmount = evaluateCurve(t, data->globalTint);
    owner->setEffectOpacity(std::clamp(evaluateCurve(t, data->globalVisibility), 0.0f, 1.0f));
    owner->setEffectTint(KZColor3f(data->tintR, data->tintG, data->tintB));
    for (const auto& force : data->forces) {
        force->evaluate(t);
    }
}

void COParticleEmitterPrivate::spawnParticle(int kind, float t) {
    KZParticleEmitterData* data = description();
    if (!data || kind < 0 || kind >= data->kindCount()) {
        return;
    }
    // A direct call may come while no emission is open. The one opened here stays open, and the
    // next emitting run continues and ends it.
    if (m_emission == 0) {
        openEmission();
    }
    const KZParticleParams& s = data->start[kind];
    const KZParticleParams& v = data->varOf(kind);
    const KZParticleParams& p = data->percent;

    const float range = evaluateCurve(t, s.emissionRange);
    const float centre = evaluateCurve(t, s.emissionAngle);
    // A range of 90 around a centre of 180 starts at 135 and adds a random whole number.
    const float angle = centre - range * 0.5f + static_cast<float>(randomInt(truncateToInt(range)));

    auto particle =
        std::make_unique<KZParticleActiveData>(descriptionHandle, s.attachEmitter, m_emission);
    KZParticleState& state = particle->state();
    KZParticleState::Birth& birth = state.birth;
    birth.emissionAngle = angle;
    birth.life = evaluateCurve(t, s.life, &p.life, &v.life);
    birth.weight = evaluateCurve(t, s.weight, &p.weight, &v.weight);
    birth.size = evaluateCurve(t, s.size, &p.size, &v.size);
    birth.spin = evaluateCurve(t, s.spin, &p.spin, &v.spin);
    birth.align = evaluateCurve(t, s.align, nullptr, &v.align);
    birth.velocity = evaluateCurve(t, s.velocity, &p.velocity, &v.velocity);
    birth.motionRandom = evaluateCurve(t, s.motionRandom, &p.motionRandom, &v.motionRandom);
    birth.visibility = evaluateCurve(t, s.visibility, &p.visibility, &v.visibility);
    birth.colorR = evaluateCurve(t, s.colorR, &p.colorR, &v.colorR);
    birth.colorG = evaluateCurve(t, s.colorG, &p.colorG, &v.colorG);
    birth.colorB = evaluateCurve(t, s.colorB, &p.colorB, &v.colorB);
    birth.keepATM = s.alignToMotion && s.keepATM;
    birth.dDegree = s.dDegree;

    // Without a sprite the particle still lives and counts towards its emission; drawParticles
    // skips it.
    state.anim = spriteFor(s.resName);
    const int frameCount = state.anim ? state.anim->getFrameCount() : 0;
    if (state.anim) {
        state.pivotX = state.anim->getFrameWidth() * 0.5f;
        state.pivotY = state.anim->getFrameHeight() * 0.5f;
    }
    // Points into the description, which the handle given to the particle keeps alive.
    state.change = &data->changeOf(kind);
    state.life = birth.life;
    state.weight = birth.weight;
    state.size = birth.size;
    state.rotation = birth.spin;
    state.alpha = birth.visibility;
    state.r = birth.colorR;
    state.g = birth.colorG;
    state.b = birth.colorB;
    state.setVelocity(angle, birth.velocity);
    state.blend = s.drawMode ? 2 : 0;
    state.loopCount =
        truncateToInt(evaluateCurve(t, s.animLoopCount, &p.animLoopCount, &v.animLoopCount));
    state.currentFrame = startFrameOf(s, v, t, frameCount);

    // The rectangle's sides may lie at opposite ends of the int range.
    float x = static_cast<float>(randomInt(truncateToInt(double(data->right) - data->left)));
    float y = static_cast<float>(randomInt(truncateToInt(double(data->bottom) - data->top)));
    if (!s.attachEmitter) {
        // Free particles are drawn in the layer's space, so the offset between emitter and layer
        // is added: 10 in x for an emitter at (100, 50) and a layer at (90, 50). Attached ones
        // already live in the emitter's space.
        const KZ2DVec emitterPos = owner->getEmitterPos();
        const KZ2DVec layerPos = owner->getLayerPos();
        x += emitterPos.x - layerPos.x;
        y += emitterPos.y - layerPos.y;
    }
    state.moveBy(x, y);
    ++m_emissions[m_emission].live;
    list->particles.push_back(std::move(particle));
}

void COParticleEmitterPrivate::updateParticles(float dt) {
    if (list->particles.empty()) {
        return;
    }
    KZParticleUpdateContext context;
    context.emitterPos = owner->getEmitterPos();
    context.effectOpacity = owner->getEffectOpacity();
    context.effectTint = owner->getEffectTint();
    context.tintAmount = tintAmount;
    std::vector<KZParticleActiveData*> dead;
    for (const auto& particle : list->particles) {
        particle->update(dt, context, dead);
    }
    if (dead.empty()) {
        return;
    }
    // The dead leave the list before any event is raised, so listeners see only live particles.
    // One pass can finish several emissions.
    const std::vector<int> finished = removeDead(dead);
    if (list->particles.empty()) {
        owner->onAllParticlesGone();
    }
    for (size_t i = 0; i < finished.size(); ++i) {
        owner->onFinished();
    }
}

std::vector<int>
COParticleEmitterPrivate::removeDead(const std::vector<KZParticleActiveData*>& dead) {
    std::vector<int> finished;
    auto& particles = list->particles;
    size_t next = 0; // the dead are listed in birth order, like the particles
    size_t kept = 0;
    for (size_t i = 0; i < particles.size(); ++i) {
        // Survivors close the gaps: of A, B, C, D with B and D dead, C moves to slot 1 and the
        // list shrinks to 2. A dead entry out of order would block all those after it.
        if (next < dead.size() && particles[i].get() == dead[next]) {
            ++next;
            auto found = m_emissions.find(particles[i]->emission());
            // An emission still open is kept at 0 live particles, since it may spawn more.
            if (found != m_emissions.end() && --found->second.live == 0 && found->second.ended) {
                finished.push_back(found->first);
                m_emissions.erase(found);
            }
            particles[i].reset();
            continue;
        }
        particles[kept++] = std::move(particles[i]);
    }
    particles.resize(kept);
    return finished;
}

const KZParticleSprite* COParticleEmitterPrivate::spriteFor(const std::string& resName) {
    auto found = animCache.find(resName);
    if (found != animCache.end()) {
        return found->second;
    }
    const KZParticleSprite* sprite = owner->acquireSprite(resName);
    // A null answer is cached too, so a missing sprite is asked for only once.
    animCache.emplace(resName, sprite);
    return sprite;
}

void COParticleEmitterPrivate::openEmission() {
    m_emission = ++m_lastEmission;
    m_emissions[m_emission];
}

void COParticleEmitterPrivate::endEmission() {
    const int ended = m_emission;
    m_emission = 0;
    auto found = m_emissions.find(ended);
    // With nothing alive the emission finishes here. Otherwise it is only marked as ended, and
    // removeDead reports it when its last particle dies.
    const bool empty = found == m_emissions.end() || found->second.live == 0;
    if (found != m_emissions.end()) {
        if (empty) {
            m_emissions.erase(found);
        } else {
            found->second.ended = true;
        }
    }
    owner->onEmissionFinished();
    if (empty) {
        owner->onFinished();
    }
}

void drawParticles(PLGraphics& graphics, const KZParticleList& list, bool attached) {
    if (!list.emitterAlive) {
        return;
    }
    for (const auto& particle : list.particles) {
        const KZParticleState& s = particle->state();
        if (particle->isAttached() != attached || !s.anim) {
            continue;
        }
        PLDrawState state;
        s.makeDrawState(state);
        // Popped again after the frame, so one particle's state does not carry over to the next.
        graphics.pushState(state);
        s.anim->drawFrame(graphics, s.currentFrame);
        graphics.popState();
    }
}
