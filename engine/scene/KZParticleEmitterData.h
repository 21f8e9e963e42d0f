// A particle effect description read from a "vfx" property set: the emission length, the spawn
// rectangle, per particle kind its "start", "var" and "change" entries, emission-wide "percent"
// factors, "global" opacity and tint curves, and force areas.
#pragma once

#include "scene/KZParticleForce.h"
#include "scene/KZParticleParams.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KZPropertySet;

struct KZParticleEmitterData {
    KZParticleEmitterData() = default;
    KZParticleEmitterData(const KZParticleEmitterData&) = delete;
    KZParticleEmitterData& operator=(const KZParticleEmitterData&) = delete;

    // Always gives a description; a file that cannot be read gives one without particle kinds.
    static std::unique_ptr<KZParticleEmitterData> load(const std::string& path);
    void read(const KZPropertySet& set);

    int kindCount() const { return static_cast<int>(start.size()); }
    // The "var" and "change" entries of a kind; a group shorter than "start" gives an empty
    // entry, which adds nothing and changes nothing.
    const KZParticleParams& varOf(int kind) const;
    const KZParticleParams& changeOf(int kind) const;

    std::string name;
    float life = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    KZParticleParams percent;
    std::vector<KZParticleParams> start;
    std::vector<KZParticleParams> var;
    std::vector<KZParticleParams> change;
    KZParticleCurve globalVisibility;
    KZParticleCurve globalTint;
    float tintR = 0;
    float tintG = 0;
    float tintB = 0;
    std::vector<std::unique_ptr<KZParticleForce>> forces;
};
