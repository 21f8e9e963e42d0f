// The emission state of one particle emitter and the simulation that runs on it: the emission
// schedule that turns a description into newborn particles, the per-update pass over the live
// particles, and the bookkeeping behind the emitter's events. It reaches its component only
// through KZParticleHost, so it runs as plain logic as well.
#pragma once

#include "core/KZRefCounted.h"
#include "core/KZValueTypes.h"
#include "scene/KZParticleActiveData.h"
#include "scene/KZParticleDescriptionHandle.h"

#include <boost/intrusive_ptr.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

class KZEntity;
class KZParticleSprite;
class PLGraphics;

// What the simulation needs of the component it runs in.
class KZParticleHost {
public:
    virtual ~KZParticleHost() = default;

    // The pos of the emitter's node and of its layer's node; (0, 0) without one.
    virtual KZ2DVec getEmitterPos() const = 0;
    virtual KZ2DVec getLayerPos() const = 0;
    // The emitter's own opacity and colorize colour; the setters clamp into 0..1.
    virtual float getEffectOpacity() const = 0;
    virtual void setEffectOpacity(float opacity) = 0;
    virtual KZColor3f getEffectTint() const = 0;
    virtual void setEffectTint(const KZColor3f& tint) = 0;
    // A sprite animation by resource name; held until released by the same name.
    virtual const KZParticleSprite* acquireSprite(const std::string& name) = 0;
    virtual void releaseSprite(const std::string& name) = 0;

    virtual void onEmissionFinished() = 0;
    virtual void onAllParticlesGone() = 0;
    // An emission has ended and none of its particles is left.
    virtual void onFinished() = 0;
};

// The live particles of one emitter in birth order, shared with the drawers of its layers. The
// emitter empties it and marks it dead when it goes, so a drawer left behind draws nothing.
class KZParticleList : public KZRefCounted {
public:
    std::vector<std::unique_ptr<KZParticleActiveData>> particles;
    bool emitterAlive = true;
};
using KZParticleListPtr = boost::intrusive_ptr<KZParticleList>;

// Draws the attached or the free particles of a list in birth order, each under its own state
// pushed onto the current one.
void drawParticles(PLGraphics& graphics, const KZParticleList& list, bool attached);

class COParticleEmitterPrivate {
public:
    // Live particles of one emitter at most; far more than any effect shows.
    static constexpr int maxParticles = 10000;

    explicit COParticleEmitterPrivate(KZParticleHost* owner);
    ~COParticleEmitterPrivate();
    COParticleEmitterPrivate(const COParticleEmitterPrivate&) = delete;
    COParticleEmitterPrivate& operator=(const COParticleEmitterPrivate&) = delete;

    // Binds an acquired description, released by releaseName once neither the emitter nor any
    // particle holds it (an empty name releases nothing).
    void setEmitterData(KZParticleEmitterData* data, const std::string& releaseName);
    void update(float dt);
    void spawnStep(float time, float dt);
    void spawnParticle(int kind, float t);
    void updateParticles(float dt);

    KZParticleEmitterData* description() const {
        return descriptionHandle ? descriptionHandle->data() : nullptr;
    }
    int particleCount() const { return static_cast<int>(list->particles.size()); }

    KZParticleHost* owner;
    KZEntity* layer = nullptr;
    std::string name;
    KZParticleDescriptionPtr descriptionHandle;
    std::map<std::string, const KZParticleSprite*> animCache;
    bool emitting = false;
    bool suspended = false;
    float emissionTime = 0;
    std::vector<float> spawnAccumulators;
    KZParticleListPtr list;
    float tintAmount = 0;

private:
    struct Emission {
        int live = 0;
        bool ended = false;
    };

    const KZParticleSprite* spriteFor(const std::string& resName);
    void openEmission();
    void endEmission();
    // Takes the dead out in one pass, keeping birth order; returns the emissions they finish.
    std::vector<int> removeDead(const std::vector<KZParticleActiveData*>& dead);

    int m_emission = 0; // the open emission; 0 when none
    int m_lastEmission = 0;
    bool m_reportedFull = false;
    std::map<int, Emission> m_emissions;
};
