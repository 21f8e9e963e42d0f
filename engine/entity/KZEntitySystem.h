// Owner of the root entity and of the program-wide maps: entities by id, unique names, and
// the component registry of each component interface. Every entity is created here.
#pragma once

#include "core/KZClass.h"
#include "core/KZEvent.h"
#include "core/KZSingleton.h"
#include "entity/KZEntity.h"

#include <map>
#include <memory>
#include <string>

class KZCOSubSystemBase;

class KZEntitySystem : public KZSingleton<KZEntitySystem, KZSingletonAutoDestroy> {
    KZ_REFLECTED_CLASS(KZEntitySystem)

    KZEntitySystem(const KZEntitySystem&) = delete;
    KZEntitySystem& operator=(const KZEntitySystem&) = delete;
    virtual ~KZEntitySystem();

    // The caller holds the only reference: dropping it unattached destroys the entity.
    KZEntityPtr createEntity(const std::string& typeName);

    KZEntity* getById(int id) const;
    KZEntity* getByName(const std::string& name) const;
    bool exists(const std::string& name) const;
    KZEntity* getRoot() const;
    bool isDestroying() const;

    void setEntityName(int id, const std::string& name, bool force);
    void unregisterEntity(KZEntity* entity);

    void registerSubSystem(int interfaceId, KZCOSubSystemBase* subSystem);
    void unregisterSubSystem(int interfaceId);
    KZCOSubSystemBase* getSubSystem(int interfaceId) const;

    // True for the root of a live entity system, false when there is none.
    static bool isRootEntity(const KZEntity* entity);
    static bool isComponentClassId(int typeId);
    static bool isComponentClassName(const std::string& name);

    KZEvent<void()> eventDestroyStarted;
    KZEvent<void()> eventRootReleased;

private:
    friend class KZSingleton<KZEntitySystem, KZSingletonAutoDestroy>;
    KZEntitySystem();

    struct Data {
        std::map<int, KZEntity*> entitiesById;
        std::map<std::string, int> idsByName;
        std::map<int, KZCOSubSystemBase*> subSystems;
        KZEntityPtr root;
        int lastId = 0;
        bool destroying = false;
    };
    std::unique_ptr<Data> m_data;
};
