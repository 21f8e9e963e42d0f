/*
 * Draws the particles that are not attached to the emitter, and nothing without a list.
 */
#include "scene/COParticleDrawer.h"

void COParticleDrawer::registerClass() {
    declareComponentClass<COParticleDrawer, CO2DRenderable>("COParticleDrawer");
}

void COParticleDrawer::draw(PLGraphics& graphics) {
    if (particles) {
        drawParticles(graphics, *particles, false);
    }
}
