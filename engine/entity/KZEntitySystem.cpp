/*
 * Creates entities and keeps the program-wide lookups for them: id to entity, name to id, and
 * interface id to component registry. The maps hold raw pointers, and only the root is kept alive
 * here by a counted reference. An entity enters the id map in createEntity and leaves it in
 * unregisterEntity, while setEntityName keeps the name map and the entity's own name in step. All
 * of this state sits in m_data, which exists from construction until the end of the destructor.
 */
#include "entity/KZEntitySystem.h"

#include "core/KZLog.h"
#include "entity/KZCOSubSystem.h"
#include "entity/KZComponent.h"

#include <vector>

void KZEntitySystem::registerClass() {
    KZClassTypeImpl<KZEntitySystem>::instance()
        ->declare("KZEntitySystem")
        .addMethod("getRoot", &KZEntitySystem::getRoot)
        .addMethod("getByName", &KZEntitySystem::getByName)
        .addMethod("getById", &KZEntitySystem::getById)
        .addMethod("exists", &KZEntitySystem::exists);
}

bool KZEntitySystem::isComponentClassId(int typeId) {
    KZClassType* type = KZTypeRegistry::instance()->getClassType(typeId);
    return type && type->isKindOf(KZComponent::classType());
}

bool KZEntitySystem::isComponentClassName(const std::string& name) {
    KZType* type = KZTypeRegistry::instance()->getTypeByName(name);
    return type && isComponentClassId(type->getId());
}

// The root is created without a type, and as the first entity it takes id 1.
KZEntitySystem::KZEntitySystem() : m_data(new Data()) {
    classType();
    m_data->root = createEntity("");
    m_data->root->m_name = "root";
    setEntityName(m_data->root->id(), "root", true);
}

KZEntitySystem::~KZEntitySystem() {
    KZLOG_DEBUG("KZEntitySystem::~KZEntitySystem");
    // Listeners run here while the tree and the maps are still whole and isDestroying() is still
    // false.
    eventDestroyStarted.raise();
    m_data->destroying = true;
    // The root goes before m_data, so entities destroyed with it can still take themselves out of
    // the maps.
    m_data->root.reset();
    eventRootReleased.raise();
    m_data.reset();
}

KZEntityPtr KZEntitySystem::createEntity(const std::string& typeName) {
    int id = ++m_data->lastId;
    KZEntityPtr entity(new KZEntity(id));
    // Registered before the type is set, so code that runs while the type is applied can already
    // find the entity by id.
    m_data->entitiesById[id] = entity.get();
    if (!typeName.empty()) {
        entity->setEntityType(typeName);
    }
    return entity;
}

KZEntity* KZEntitySystem::getById(int id) const {
    auto found = m_data->entitiesById.find(id);
    return found == m_data->entitiesById.end() ? nullptr : found->second;
}

KZEntity* KZEntitySystem::getByName(const std::string& name) const {
    auto found = m_data->idsByName.find(name);
    return found == m_data->idsByName.end() ? nullptr : getById(found->second);
}

bool KZEntitySystem::exists(const std::string& name) const {
    return getByName(name) != nullptr;
}

KZEntity* KZEntitySystem::getRoot() const {
    return m_data->root.get();
}

bool KZEntitySystem::isRootEntity(const KZEntity* entity) {
    KZEntitySystem* system = existingInstance();
    return system && entity == system->getRoot();
}

bool KZEntitySystem::isDestroying() const {
    return m_data->destroying;
}

// Moves a name to an entity; without force, a name already in the map is refused. With force, if
// entity 5 holds "door" and entity 7 is "gate", giving 7 "door" clears 5's name, erases "gate" and
// maps "door" to 7.
void KZEntitySystem::setEntityName(int id, const std::string& name, bool force) {
    KZEntity* entity = getById(id);
    if (!entity) {
        return;
    }
    auto held = m_data->idsByName.find(name);
    if (held != m_data->idsByName.end()) {
        if (!force) {
            KZLOG_ERROR("Entity name %s already exists on another entity id", name.c_str());
            return;
        }
        KZEntity* holder = getById(held->second);
        if (!holder) {
            KZLOG_ERROR("this shouldn't happen (name assigned to non-existing entity)!");
            return;
        }
        holder->m_name.clear();
    }
    if (!entity->m_name.empty()) {
        m_data->idsByName.erase(entity->m_name);
    }
    // The empty name means "unnamed": it is never registered, so it cannot be held or clash.
    if (!name.empty()) {
        m_data->idsByName[name] = id;
    }
    entity->m_name = name;
}

void KZEntitySystem::unregisterEntity(KZEntity* entity) {
    if (!m_data) {
        return;
    }
    m_data->entitiesById.erase(entity->id());
    auto named = m_data->idsByName.find(entity->name());
    // A name is erased only while it still maps to this id, so an entry that belongs to another
    // entity stays.
    if (!entity->name().empty() && named != m_data->idsByName.end() &&
        named->second == entity->id()) {
        m_data->idsByName.erase(named);
    }
}

void KZEntitySystem::registerSubSystem(int interfaceId, KZCOSubSystemBase* subSystem) {
    m_data->subSystems[interfaceId] = subSystem;
    m_data->root->collectComponents(interfaceId, subSystem);
    // Entities built apart from the tree join it later, and their registry must know them by
    // then, as it would have had it existed when their components came.
    std::vector<KZEntityPtr> detached;
    // Gathers counted references first, because collecting directly in this loop would break the
    // iteration if it led to entities being created or destroyed.
    for (const auto& entry : m_data->entitiesById) {
        KZEntity* entity = entry.second;
        if (!entity->getParent() && entity != m_data->root.get()) {
            // None for an entity on its way out.
            if (KZEntityPtr held = entity->keepAlive()) {
                detached.push_back(held);
            }
        }
    }
    for (const KZEntityPtr& top : detached) {
        top->collectComponents(interfaceId, subSystem);
    }
}

void KZEntitySystem::unregisterSubSystem(int interfaceId) {
    m_data->subSystems.erase(interfaceId);
}

// Null means either that no registry is set for the interface or that m_data is already gone.
KZCOSubSystemBase* KZEntitySystem::getSubSystem(int interfaceId) const {
    if (!m_data) {
        return nullptr;
    }
    auto found = m_data->subSystems.find(interfaceId);
    return found == m_data->subSystems.end() ? nullptr : found->second;
}
