// A counted hold on an acquired particle description. The emitter and every particle born from
// the description share one; the last holder to let go releases it from the manager, so a
// description outlives a rebinding for as long as particles still read it.
#pragma once

#include "core/KZRefCounted.h"
#include "scene/KZParticleEmitterData.h"

#include <boost/intrusive_ptr.hpp>
#include <string>

class KZParticleDescriptionHandle : public KZRefCounted {
public:
    // name: the manager's name to release by; empty releases nothing.
    KZParticleDescriptionHandle(KZParticleEmitterData* data, const std::string& name)
        : m_data(data), m_name(name) {}
    ~KZParticleDescriptionHandle() override;

    KZParticleEmitterData* data() const { return m_data; }
    const std::string& name() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }

private:
    KZParticleEmitterData* m_data;
    std::string m_name;
};

using KZParticleDescriptionPtr = boost::intrusive_ptr<KZParticleDescriptionHandle>;
