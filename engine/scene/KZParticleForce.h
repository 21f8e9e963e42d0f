// A force area of a particle description: inside its polygon it pushes particles in one
// direction, or away from a source point within a fan of directions. Its current values are
// evaluated over the emission and shared by every emitter of the description.
#pragma once

#include "core/KZValueTypes.h"
#include "scene/KZParticleCurve.h"

#include <string>
#include <vector>

struct KZParticleForceData {
    std::string name;
    bool pointForce = false;
    std::vector<KZ2DVec> polygon = std::vector<KZ2DVec>(4); // in the emitter's parent space
    float fX = 0;                                           // source of a point force
    float fY = 0;
    KZParticleCurve str;
    KZParticleCurve angle;
    KZParticleCurve range;
    float strength = 0;
    float currentAngle = 0;
    float currentRange = 0;
    KZ2DVec edgeLow;
    KZ2DVec edgeHigh;
    KZ2DVec centre;
};

class KZParticleForce {
public:
    explicit KZParticleForce(const KZParticleForceData& data) : m_data(data) {}

    const KZParticleForceData& data() const { return m_data; }

    // Reads strength, direction and fan width at the emission fraction t.
    void evaluate(float t);
    // The push at point (zero when unaffected); true when the point is affected.
    bool forceAt(const KZ2DVec& point, KZ2DVec& out) const;
    // Whether d lies in the current fan, edges included.
    bool inSector(const KZ2DVec& d) const;

private:
    KZParticleForceData m_data;
};
