#include "scene/KZParticleMgr.h"

#include "core/KZLog.h"

KZParticleMgr::KZParticleMgr() {
    KZLOG_DEBUG("KZParticleMgr::KZParticleMgr");
    scanAssets();
}

KZParticleMgr::~KZParticleMgr() {
    KZLOG_DEBUG("KZParticleMgr::~KZParticleMgr");
    destroyResources();
}

void KZParticleMgr::getExtensions(std::vector<std::string>& out) {
    out.push_back("vfx");
}

KZParticleEmitterData* KZParticleMgr::loadResource(const std::string& name) {
    return KZParticleEmitterData::load(getResourcePath(name)).release();
}

void KZParticleMgr::freeResource(KZParticleEmitterData* data) {
    delete data; // its forces go with it
}

void KZParticleMgr::reloadResource(KZParticleEmitterData*, const std::string&) {
    // Emitters and their particles keep reading the description they hold.
}
