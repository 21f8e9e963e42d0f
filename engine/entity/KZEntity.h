// The node of the program's one object tree: an entity has an id, a place among its siblings
// (z-order, then id), counted children, components (one per interface) and keyed children.
#pragma once

#include "core/KZEvent.h"
#include "core/KZObject.h"
#include "core/KZVector.h"
#include "entity/KZEntityNotifiers.h"
#include "entity/KZLuaComponent.h"

#include <boost/intrusive_ptr.hpp>
#include <map>
#include <string>
#include <vector>

class KZComponent;
class KZCOSubSystemBase;
class KZEntityType;
class KZEntityTypeChange;

class KZEntity;
using KZEntityPtr = boost::intrusive_ptr<KZEntity>;

// Children are sorted by z-order, then by id, so equal z-orders keep creation order.
struct KZEntityCompare {
    bool operator()(const KZEntityPtr& a, const KZEntityPtr& b) const;
};

// Components are sorted by the id of their own class.
struct KZComponentCompare {
    bool operator()(const KZComponent* a, const KZComponent* b) const;
};

class KZEntity : public KZObject, public KZEventListener {
    KZ_REFLECTED_OBJECT(KZEntity)

    // Only KZEntitySystem::createEntity constructs entities.
    explicit KZEntity(int id);
    ~KZEntity() override;

    // Entity trees are built from entity types, never from object JSON.
    bool fromJson(const Json::Value& value, KZErrorList& errors) override;

    // Tree queries
    KZEntity* getParent() const { return m_parent; }
    int getNumChildren() const { return static_cast<int>(m_children.size()); }
    KZEntity* getChildAt(int index) const;
    int getChildIndex(const KZEntity* child) const;
    KZEntityPtr getChildReference(const KZEntity* child) const;
    KZEntityPtr selfRef() const;
    int id() const { return m_id; }
    const std::string& name() const { return m_name; }
    int zOrder() const { return m_zOrder; }
    const std::string& entityTypeName() const { return m_entityTypeName; }
    KZEntityType* entityType() const { return m_entityType; }

    // Attaching
    void addChild(const KZEntityPtr& child, int zOrder);
    void insertChild(const KZEntityPtr& child, int zOrder);
    void appendChild(const KZEntityPtr& child);
    void prependChild(const KZEntityPtr& child);
    KZEntity* addNewChild(int zOrder, const std::string& typeName);
    KZEntity* insertNewChild(int zOrder, const std::string& typeName);
    KZEntity* appendNewChild(const std::string& typeName);
    KZEntity* prependNewChild(const std::string& typeName);

    // Detaching; a removed child stays alive until this entity's next update.
    KZEntityPtr removeChildAt(int index);
    KZEntityPtr removeChild(const KZEntity* child);
    KZEntityPtr removeFromParent();
    void clearChildren();

    void changeZOrder(int zOrder, bool insert);
    void update(float timeStep);

    void setEntityType(const std::string& typeName);
    void attachEntityType(KZEntityType* type);

    // The name is unique program-wide; the entity system stores it.
    void setName(const std::string& name);

    // Nothing in the engine pauses a subtree; this is the switch for code that needs to.
    void setPaused(bool paused) { m_paused = paused; }
    bool isPaused() const { return m_paused; }
    bool isBeingDestroyed() const { return m_beingDestroyed; }

    // Keys and key paths
    void setKeyToChild(const std::string& key, KZEntity* child);
    KZEntity* getByKey(const std::string& path);
    std::string getKey() const;
    std::string getChildKey(const KZEntity* child) const;

    // Components
    KZComponent* addComponent(int classId);
    template <class T> T* addComponent() { return static_cast<T*>(addComponent(T::classId())); }
    KZComponent* createComponent(const std::string& className);
    KZComponent* getComponent(int classId) const;
    template <class T> T* getComponent() const {
        return static_cast<T*>(getComponent(T::classId()));
    }
    KZComponent* getCO(const std::string& name) const;
    bool removeComponent(int classId);
    KZComponent* getComponentInAncestors(int classId) const;
    void collectComponents(int interfaceId, KZCOSubSystemBase* subSystem);
    std::vector<int> getComponents() const;

    KZLuaTable getLuaCO(const std::string& name) const;

private:
    friend class KZEntitySystem;
    friend class KZComponentNotifier;
    friend class KZLuaComponentNotifier;
    KZEntity(const KZEntity&) = delete;
    KZEntity& operator=(const KZEntity&) = delete;

    // A counted reference that keeps this entity alive while its own events run; none while it
    // is being constructed into its first owner or destroyed.
    KZEntityPtr keepAlive();
    // The component held for the id or for the interface of the id's class.
    KZComponent* findHeld(int classId, int* interfaceId) const;
    int lowerBound(int zOrder, int id) const;
    void notifyKeyPath(KZEntity* descendant, const std::string& path);
    void announceKeyedSubtree(KZEntity* entity, const std::string& prefix);
    void onEntityTypeChanged(KZEntityType* type,
                             const std::vector<boost::intrusive_ptr<KZEntityTypeChange>>& changes);

    int m_id;
    int m_zOrder = 0;
    KZEntity* m_parent = nullptr;
    // Beside the children: every update reads them together.
    bool m_beingDestroyed = false;
    bool m_paused = false;
    KZVecSet<KZEntityPtr, KZEntityCompare> m_children;
    std::vector<KZEntityPtr> m_removedChildren;
    std::vector<boost::intrusive_ptr<KZComponent>> m_removedComponents;

public:
    // Beside what the update walk reads with it, every frame for every entity. Its listeners
    // are components, which the destructor removes before any member goes.
    KZEvent<void(KZEntity*, float)> eventUpdate;

private:
    std::map<std::string, KZEntity*> m_keys;
    std::map<int, std::string> m_childKeys;
    KZVecSet<KZComponent*, KZComponentCompare> m_components;
    std::map<int, boost::intrusive_ptr<KZComponent>> m_interfaces;
    std::map<std::string, KZLuaComponent*> m_luaComponents;
    std::string m_name;
    std::string m_entityTypeName;
    KZEntityType* m_entityType = nullptr;

    // Declared last so they are destroyed first, cutting their listeners before the rest goes.
public:
    KZComponentNotifier componentNotifier;
    KZLuaComponentNotifier luaComponentNotifier;
    KZChildNotifier childNotifier;
    KZParentNotifier parentNotifier;
    KZEvent<void(KZEntity*, KZComponent*)> eventComponentRemoved;
    KZEvent<void(KZEntity*, KZLuaComponent*)> eventLuaComponentRemoved;
    KZEvent<void(KZEntity*, KZEntity*)> eventChildRemoved;
    KZEvent<void(KZEntity*, KZEntity*)> eventRemovedFromParent;
    KZEvent<void(KZEntity*)> eventZOrderChanged;
    KZEvent<void(KZEntity*, KZEntity*)> eventChildZOrderChanged;
    KZEvent<void(KZEntity*)> eventEntityDestroyed;
    KZEvent<void(KZEntity*, KZEntity*, const std::string&)> eventKeyPathSet;
};

inline bool KZEntityCompare::operator()(const KZEntityPtr& a, const KZEntityPtr& b) const {
    if (a->zOrder() != b->zOrder()) {
        return a->zOrder() < b->zOrder();
    }
    return a->id() < b->id();
}
