// Draws the free particles of an emitter on the emitter's layer entity, in the layer's space.
// It shares the emitter's particle list, which tells it when the emitter is gone.
#pragma once

#include "scene/CO2DRenderable.h"
#include "scene/COParticleEmitterPrivate.h"

class COParticleDrawer : public CO2DRenderable {
    KZ_REFLECTED_OBJECT(COParticleDrawer)

    explicit COParticleDrawer(KZEntity* owner) : CO2DRenderable(owner) {}

    void draw(PLGraphics& graphics) override;

    // The particles to draw; none until the emitter sets them.
    KZParticleListPtr particles;
};
