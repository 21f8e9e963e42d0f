// The particle effect descriptions of the asset tree ("vfx" files): loaded by name on first
// acquire, shared by every emitter of that name and freed with the last release. A changed file
// takes effect only when its description is loaded anew.
#pragma once

#include "core/KZSingleton.h"
#include "entity/KZResourceManager.h"
#include "scene/KZParticleEmitterData.h"

#include <string>
#include <vector>

class KZParticleMgr : public KZSingleton<KZParticleMgr, KZSingletonAutoDestroy>,
                      public KZResourceManager<KZParticleEmitterData*> {
public:
    void getExtensions(std::vector<std::string>& out) override;

protected:
    KZParticleEmitterData* loadResource(const std::string& name) override;
    void freeResource(KZParticleEmitterData* data) override;
    void reloadResource(KZParticleEmitterData* data, const std::string& path) override;

private:
    friend class KZSingleton<KZParticleMgr, KZSingletonAutoDestroy>;
    KZParticleMgr();
    ~KZParticleMgr() override;
};
