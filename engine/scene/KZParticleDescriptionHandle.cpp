#include "scene/KZParticleDescriptionHandle.h"

#include "scene/KZParticleMgr.h"

KZParticleDescriptionHandle::~KZParticleDescriptionHandle() {
    // At exit the manager may already be gone, taking its descriptions with it.
    if (!m_name.empty()) {
        if (KZParticleMgr* mgr = KZParticleMgr::existingInstance()) {
            mgr->release(m_name);
        }
    }
}
