// One entry of a particle description's parameter groups. The same record serves the "start"
// entry of a particle kind (the values it is born with), its "var" entry (random additions), its
// "change" entry (factors over the particle's life) and the emission-wide "percent" entry; each
// group fills only some fields and leaves the others empty.
#pragma once

#include "scene/KZParticleCurve.h"

#include <string>

struct KZParticleParams {
    std::string name;
    std::string resName;        // sprite animation the particles show
    bool drawMode = false;      // additive blending
    bool attachEmitter = false; // particles live in the emitter's own space
    float zOrder = 0;           // read, not used
    KZParticleCurve number;     // particles per second
    KZParticleCurve life;
    KZParticleCurve size;
    KZParticleCurve velocity;
    KZParticleCurve weight;
    KZParticleCurve spin;
    KZParticleCurve motionRandom;
    KZParticleCurve align;
    bool alignToMotion = false;
    bool keepATM = false;
    KZParticleCurve visibility;
    KZParticleCurve colorR;
    KZParticleCurve colorG;
    KZParticleCurve colorB;
    float dDegree = 0; // fan of random direction changes
    KZParticleCurve startFrame;
    KZParticleCurve animLoopCount;
    bool randStartFrame = false;
    KZParticleCurve emissionAngle;
    KZParticleCurve emissionRange;
};
