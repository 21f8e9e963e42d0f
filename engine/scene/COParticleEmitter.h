// Plays a particle effect description on its entity: binds a description by name, runs the
// emission and the particles on every update of the entity, and draws the particles that live
// in its own node space. The other particles are drawn by a COParticleDrawer on a "layer" entity
// it makes next to its own entity and keeps at its position.
#pragma once

#include "core/KZEvent.h"
#include "core/KZEventConnection.h"
#include "scene/CO2DRenderable.h"
#include "scene/COParticleEmitterPrivate.h"

#include <memory>
#include <string>
#include <vector>

class COParticleEmitter : public CO2DRenderable, public KZParticleHost {
    KZ_REFLECTED_OBJECT(COParticleEmitter)

    explicit COParticleEmitter(KZEntity* owner);
    ~COParticleEmitter() override;

    // Acquires the description of that name and binds it; does not start the emission.
    void setEmitter(const std::string& name);
    // Binds a description acquired from KZParticleMgr; the emitter releases it by its name.
    void setEmitterData(KZParticleEmitterData* data);

    void start() {
        state->emitting = true;
        state->suspended = false;
    }
    void stop() {
        state->emitting = false;
        state->emissionTime = 0;
    }
    void suspend() { state->suspended = true; }
    void resume() { state->suspended = false; }

    void update(KZEntity* entity, float dt);
    void draw(PLGraphics& graphics) override;

    void spawnStep(float emissionTime, float dt) { state->spawnStep(emissionTime, dt); }
    void spawnParticle(int kind, float fraction) { state->spawnParticle(kind, fraction); }
    void updateParticles(float dt) { state->updateParticles(dt); }

    // The emission state; game code writes emitting, suspended and emissionTime directly.
    std::unique_ptr<COParticleEmitterPrivate> state;
    KZEventConnectionRef nodePosConnection;

    KZEvent<void(KZEntity*)> eventEmissionFinished;
    KZEvent<void(KZEntity*)> eventAllParticlesGone;
    // An emission has ended and none of its particles is left; also after an emission that
    // spawned nothing, so whoever waits for the effect is always told.
    KZEvent<void(KZEntity*)> eventFinished;

private:
    void onParentSet(KZEntity* entity, KZEntity* parent);
    void onNodeBound();
    void onNodePosChanged(KZEntity* entity, float oldX, float oldY);
    void followNode();

    // KZParticleHost
    KZ2DVec getEmitterPos() const override;
    KZ2DVec getLayerPos() const override;
    float getEffectOpacity() const override { return getOpacity(); }
    void setEffectOpacity(float opacity) override { setOpacity(opacity); }
    KZColor3f getEffectTint() const override { return getColorize(); }
    void setEffectTint(const KZColor3f& tint) override { setColorize(tint); }
    const KZParticleSprite* acquireSprite(const std::string& name) override;
    void releaseSprite(const std::string& name) override;
    void onEmissionFinished() override { eventEmissionFinished.raise(owner()); }
    void onAllParticlesGone() override { eventAllParticlesGone.raise(owner()); }
    void onFinished() override { eventFinished.raise(owner()); }

    // Every layer made so far; removed with the emitter.
    std::vector<KZEntityPtr> m_layers;
    std::vector<std::unique_ptr<KZParticleSprite>> m_sprites;
};
