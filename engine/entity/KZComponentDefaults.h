// The value each property of a component class has right after construction, read from one
// default-constructed object per class, so a reload can tell a value a component still has from
// its type from one the game changed. The objects belong to a scratch entity that never joins
// the tree; they go when the entity system starts its destruction.
#pragma once

#include "core/KZEvent.h"
#include "core/KZObject.h"
#include "core/KZSingleton.h"
#include "entity/KZEntity.h"

#include <map>
#include <string>

class KZComponentDefaults : public KZSingleton<KZComponentDefaults, KZSingletonAutoDestroy>,
                            public KZEventListener {
public:
    KZValueHolderPtr getDefaultValue(int classId, const std::string& name);
    void onEntitySystemDestroying();

    size_t instanceCount() const { return m_instances.size(); }
    bool hasScratchEntity() const { return m_scratchEntity != nullptr; }

private:
    friend class KZSingleton<KZComponentDefaults, KZSingletonAutoDestroy>;
    KZComponentDefaults();
    ~KZComponentDefaults();

    // Made again on first need after the entity system that owned the last one went away.
    void makeScratchEntity();

    std::map<int, boost::intrusive_ptr<KZObject>> m_instances;
    KZEntityPtr m_scratchEntity;
};
