/*
 * Keeps the entity tree and each entity's components, and tells registries and listeners of every
 * change. Children are sorted by z-order, then id, and found by binary search, so a child's
 * z-order may change only while it is outside the set or when the siblings behind it shift along.
 * Components sit in a map by interface id, at most one for each. What is removed from a living
 * entity is parked until a later update, so code still running on it keeps a valid object.
 * Listeners may drop the entity itself, which is why methods hold it through keepAlive while
 * raising events.
 */
#include "entity/KZEntity.h"

#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "core/KZType.h"
#include "core/KZValueHolder.h"
#include "entity/KZCOSubSystem.h"
#include "entity/KZComponent.h"
#include "entity/KZEntitySystem.h"
#include "entity/KZEntityType.h"
#include "entity/KZEntityTypeMgr.h"

KZEntity::KZEntity(int id)
    : m_id(id), componentNotifier(this), luaComponentNotifier(this), childNotifier(this),
      parentNotifier(this) {}

KZEntity::~KZEntity() {
    // Set first: from here keepAlive gives null and removeChildAt parks nothing. A counted
    // reference taken now would fall back to zero and delete the entity a second time.
    m_beingDestroyed = true;
    while (!m_children.empty()) {
        removeChildAt(getNumChildren() - 1);
    }
    m_removedChildren.clear();
    // Raised while the components are still held. A registry drops its placeholder for the entity
    // on this event, while a wrapper with a component waits for removeComponent below.
    eventEntityDestroyed.raise(this);
    while (!m_interfaces.empty()) {
        // Each call erases its own map entry, so begin() is a different component on every turn.
        removeComponent(m_interfaces.begin()->first);
    }
    if (KZEntitySystem* system = KZEntitySystem::existingInstance()) {
        system->unregisterEntity(this);
    }
}

KZEntityPtr KZEntity::keepAlive() {
    // With a count of zero no counted pointer owns the entity, and a temporary one would delete it
    // on release. Callers take the null and simply run without the extra hold.
    if (m_beingDestroyed || refCount() == 0) {
        return nullptr;
    }
    return KZEntityPtr(this);
}

// ---- tree queries

KZEntity* KZEntity::getChildAt(int index) const {
    if (index < 0 || index >= getNumChildren()) {
        KZLOG_ERROR("Trying to get child out of bounds!");
        return nullptr;
    }
    return m_children[index].get();
}

int KZEntity::getChildIndex(const KZEntity* child) const {
    // Binary search on z-order, then id, giving -1 for an entity that is not a child. Among
    // children (1,7), (2,3), (2,9), looking for (2,9) tries index 1, moves right because 9 is
    // above 3, and returns 2.
    int low = 0;
    int high = getNumChildren() - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        const KZEntity* candidate = m_children[middle].get();
        if (child->m_zOrder < candidate->m_zOrder ||
            (child->m_zOrder == candidate->m_zOrder && child->m_id < candidate->m_id)) {
            high = middle - 1;
        } else if (child->m_zOrder > candidate->m_zOrder || child->m_id > candidate->m_id) {
            low = middle + 1;
        } else {
            return middle;
        }
    }
    return -1;
}

KZEntityPtr KZEntity::getChildReference(const KZEntity* child) const {
    int index = getChildIndex(child);
    return index < 0 ? nullptr : m_children[index];
}

KZEntityPtr KZEntity::selfRef() const {
    // The reference comes from the parent's own slot, so an entity without a parent gets null.
    return m_parent ? m_parent->getChildReference(this) : nullptr;
}

int KZEntity::lowerBound(int zOrder, int id) const {
    // Finds the first index whose z-order and id do not sort before the given pair, or the child
    // count if all do. Among (1,7), (2,3), (2,9), the pair (2,5) gives 2.
    int low = 0;
    int high = getNumChildren();
    while (low < high) {
        int middle = (low + high) / 2;
        const KZEntity* candidate = m_children[middle].get();
        bool less =
            candidate->m_zOrder < zOrder || (candidate->m_zOrder == zOrder && candidate->m_id < id);
        if (less) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

// ---- attaching

void KZEntity::addChild(const KZEntityPtr& child, int zOrder) {
    if (child->m_parent) {
        KZLOG_ERROR("Trying to add child that already has parent!");
        return;
    }
    // A listener below may drop the last outside reference to this entity, so it is held until the
    // end.
    KZEntityPtr self = keepAlive();
    // The z-order must be in place before the insert, which sorts by it, and the parent before the
    // events, whose listeners may read it.
    child->m_zOrder = zOrder;
    child->m_parent = this;
    m_children.insert(child);
    childNotifier.raise(this, child.get());
    // Raised after the parent's own listeners. This is the event through which registries link the
    // child's wrapper under the parent's.
    child->parentNotifier.raise(child.get(), this);
}

void KZEntity::insertChild(const KZEntityPtr& child, int zOrder) {
    // Tested here as well as in addChild, because the siblings would already be shifted by the
    // time addChild refused.
    if (child->m_parent) {
        KZLOG_ERROR("Trying to add child that already has parent!");
        return;
    }
    // Shifting every sibling from the insert position keeps their relative order, so the set
    // stays sorted without re-inserting them.
    for (int i = lowerBound(zOrder, child->m_id); i < getNumChildren(); ++i) {
        // Registry child sets sort on the same two values, so they stay in order too. The shifted
        // siblings raise no z-order event.
        ++m_children[i]->m_zOrder;
    }
    addChild(child, zOrder);
}

void KZEntity::appendChild(const KZEntityPtr& child) {
    // One above the last child's z-order: after children at 1 and 4 the new one gets 5, and a
    // first child gets 1.
    int zOrder = m_children.empty() ? 1 : m_children[m_children.size() - 1]->m_zOrder + 1;
    addChild(child, zOrder);
}

void KZEntity::prependChild(const KZEntityPtr& child) {
    insertChild(child, 0);
}

KZEntity* KZEntity::addNewChild(int zOrder, const std::string& typeName) {
    KZEntityPtr child = KZEntitySystem::instance()->createEntity(typeName);
    addChild(child, zOrder);
    // The local reference ends here; the returned raw pointer relies on the parent's hold on the
    // child.
    return child.get();
}

KZEntity* KZEntity::insertNewChild(int zOrder, const std::string& typeName) {
    KZEntityPtr child = KZEntitySystem::instance()->createEntity(typeName);
    insertChild(child, zOrder);
    return child.get();
}

KZEntity* KZEntity::appendNewChild(const std::string& typeName) {
    KZEntityPtr child = KZEntitySystem::instance()->createEntity(typeName);
    appendChild(child);
    return child.get();
}

KZEntity* KZEntity::prependNewChild(const std::string& typeName) {
    KZEntityPtr child = KZEntitySystem::instance()->createEntity(typeName);
    prependChild(child);
    return child.get();
}

// ---- detaching

KZEntityPtr KZEntity::removeChildAt(int index) {
    if (index < 0 || index >= getNumChildren()) {
        KZLOG_ERROR("Trying to remove child out of bounds!");
        return nullptr;
    }
    KZEntityPtr self = keepAlive();
    KZEntityPtr child = m_children[index];
    m_children.removeAt(index);
    // Parked until update, so callers and listeners with a raw pointer to the child can finish.
    // During destruction there is no later update to release it.
    if (!m_beingDestroyed) {
        m_removedChildren.push_back(child);
    }
    // The key maps do not own the child, so a key left behind would let getByKey return a dead
    // pointer.
    auto key = m_childKeys.find(child->m_id);
    if (key != m_childKeys.end()) {
        m_keys.erase(key->second);
        m_childKeys.erase(key);
    }
    // Cleared before the events, so a listener may attach the child elsewhere at once. The old
    // parent is passed along for those who need it.
    child->m_parent = nullptr;
    child->eventRemovedFromParent.raise(child.get(), this);
    eventChildRemoved.raise(this, child.get());
    return child;
}

KZEntityPtr KZEntity::removeChild(const KZEntity* child) {
    // A null child takes the same path as a stranger: it is logged and null is returned.
    int index = child ? getChildIndex(child) : -1;
    if (index < 0) {
        KZLOG_ERROR("Trying to remove non-existing child");
        return nullptr;
    }
    return removeChildAt(index);
}

KZEntityPtr KZEntity::removeFromParent() {
    return m_parent ? m_parent->removeChild(this) : nullptr;
}

void KZEntity::clearChildren() {
    // The count is read afresh on each turn, since listeners may add or remove children meanwhile.
    while (!m_children.empty()) {
        removeChildAt(getNumChildren() - 1);
    }
}

void KZEntity::changeZOrder(int zOrder, bool insert) {
    // Kept in a local because the removal below clears m_parent.
    KZEntity* parent = m_parent;
    if (!parent) {
        return;
    }
    KZEntityPtr parentRef = parent->keepAlive();
    // The child leaves the set before its z-order changes, since this set and those of the
    // registries are searched by the old value. Listeners therefore see a full removal and
    // attachment before the z-order events.
    KZEntityPtr self = parent->removeChild(this);
    if (self) {
        if (insert) {
            parent->insertChild(self, zOrder);
        } else {
            parent->addChild(self, zOrder);
        }
    }
    eventZOrderChanged.raise(this);
    parent->eventChildZOrderChanged.raise(parent, this);
}

// ---- update

void KZEntity::update(float timeStep) {
    // A paused entity skips its whole subtree, and its parked children and components also stay
    // until it runs again.
    if (m_paused) {
        return;
    }
    KZEntityPtr self = keepAlive();
    while (!m_removedChildren.empty()) {
        // Each entry leaves the list before its reference is dropped, because a destructor's
        // listeners may remove further children and append to this same list.
        KZEntityPtr released = m_removedChildren.front();
        m_removedChildren.erase(m_removedChildren.begin());
        released.reset();
    }
    if (!m_removedComponents.empty()) {
        std::vector<boost::intrusive_ptr<KZComponent>> released;
        // Swapped out as a whole, so a component destructor that removes another component appends
        // to the emptied member and not to the list being released.
        released.swap(m_removedComponents);
    }
    // The entity's own listeners run before its children, and may change the child set that is
    // tested next.
    eventUpdate.raise(this, timeStep);
    if (m_children.empty()) {
        return;
    }
    // The registered iterator follows insertions and removals made by the children's updates;
    // the counted reference keeps a child alive through its own update.
    KZVector<KZEntityPtr>::ScopedIterator walk(m_children);
    while (walk.position < getNumChildren()) {
        KZEntityPtr child = m_children[walk.position];
        child->update(timeStep);
        ++walk.position;
    }
}

// ---- entity type and name

void KZEntity::setEntityType(const std::string& typeName) {
    if (m_entityType) {
        KZLOG_ERROR("Trying to set entity type on entity that already has an entity type!");
        return;
    }
    KZEntityTypeMgr* manager = KZEntityTypeMgr::instance();
    if (!manager->hasResource(typeName)) {
        KZLOG_ERROR("Trying to set non-existant entity type %s", typeName.c_str());
        return;
    }
    m_entityTypeName = typeName;
    attachEntityType(manager->acquire(typeName, true));
    // An entity that has no name yet gets one from its type and id: type "door" on entity 12 gives
    // "door12".
    if (m_name.empty()) {
        KZEntitySystem::instance()->setEntityName(
            m_id, formatString("%s%d", typeName.c_str(), m_id), false);
    }
}

void KZEntity::attachEntityType(KZEntityType* type) {
    if (m_entityType) {
        KZLOG_ERROR("Trying to set entity type on entity that already has an entity type!");
        return;
    }
    if (!type) {
        return;
    }
    // Set before applyTo, so an attempt to attach another type while this one is being applied is
    // refused.
    m_entityType = type;
    type->applyTo(this);
    // Connected only after applying, so the entity takes the type's whole state once and then just
    // the changes.
    type->eventChanged.connect(this, &KZEntity::onEntityTypeChanged);
}

void KZEntity::onEntityTypeChanged(
    KZEntityType*, const std::vector<boost::intrusive_ptr<KZEntityTypeChange>>& changes) {
    // A record may detach this entity, dropping the last reference to it.
    KZEntityPtr self = keepAlive();
    for (const auto& change : changes) {
        change->applyToEntity(this);
    }
}

bool KZEntity::fromJson(const Json::Value&, KZErrorList&) {
    return false;
}

void KZEntity::setName(const std::string& name) {
    KZEntitySystem::instance()->setEntityName(m_id, name, false);
}

// ---- keys and key paths

void KZEntity::setKeyToChild(const std::string& key, KZEntity* child) {
    if (!child || getChildIndex(child) < 0) {
        KZLOG_ERROR("Trying to set key %s on entity that isn't a child", key.c_str());
        return;
    }
    // Keys and children map one to one, so both old links go first. With "a" on child 5 and "b" on
    // child 6, setting "a" to child 6 leaves child 5 without a key and removes "b".
    auto held = m_keys.find(key);
    if (held != m_keys.end()) {
        m_childKeys.erase(held->second->m_id);
        m_keys.erase(held);
    }
    auto old = m_childKeys.find(child->m_id);
    if (old != m_childKeys.end()) {
        m_keys.erase(old->second);
        m_childKeys.erase(old);
    }
    m_keys[key] = child;
    m_childKeys[child->m_id] = key;

    KZEntityPtr self = keepAlive();
    KZEntityPtr keyed = getChildReference(child);
    notifyKeyPath(child, key);
    // Keyed descendants become reachable from here only through this new key, so their paths are
    // announced too, after the child's own.
    announceKeyedSubtree(child, key);
}

void KZEntity::announceKeyedSubtree(KZEntity* entity, const std::string& prefix) {
    for (int i = 0; i < entity->getNumChildren(); ++i) {
        KZEntityPtr child = entity->m_children[i];
        auto key = entity->m_childKeys.find(child->m_id);
        // A child without a key breaks the path, so nothing below it can be named and its subtree
        // is skipped.
        if (key == entity->m_childKeys.end()) {
            continue;
        }
        // With key "door" given to a child that itself has a child keyed "lock", the path becomes
        // "door.lock".
        std::string path = prefix + "." + key->second;
        notifyKeyPath(child.get(), path);
        announceKeyedSubtree(child.get(), path);
    }
}

void KZEntity::notifyKeyPath(KZEntity* descendant, const std::string& path) {
    // Walk up iteratively, holding each ancestor while its listeners run.
    KZEntityPtr current = keepAlive();
    KZEntity* entity = this;
    std::string relative = path;
    while (entity) {
        // Each ancestor gets the path as seen from itself. If this entity is keyed "hall" in its
        // parent, "door.lock" here is raised on the parent as "hall.door.lock".
        entity->eventKeyPathSet.raise(entity, descendant, relative);
        KZEntity* parent = entity->m_parent;
        if (!parent) {
            break;
        }
        auto key = parent->m_childKeys.find(entity->m_id);
        // The climb ends at the first entity without a key in its parent, since no path from
        // higher up leads through it.
        if (key == parent->m_childKeys.end()) {
            break;
        }
        relative = key->second + "." + relative;
        // The new ancestor is held before the assignment releases the one below it.
        current = parent->keepAlive();
        entity = parent;
    }
}

KZEntity* KZEntity::getByKey(const std::string& path) {
    size_t dot = path.find('.');
    if (dot == std::string::npos) {
        auto found = m_keys.find(path);
        return found == m_keys.end() ? nullptr : found->second;
    }
    std::string head = path.substr(0, dot);
    std::string rest = path.substr(dot + 1);
    // "parent" steps up only in front of a dot; as a whole path or as the last part it is looked
    // up like any other key. For "door.lock", the child "door" is found first and then asked for
    // "lock".
    KZEntity* next = head == "parent" ? m_parent : getByKey(head);
    return next ? next->getByKey(rest) : nullptr;
}

std::string KZEntity::getKey() const {
    return m_parent ? m_parent->getChildKey(this) : "";
}

std::string KZEntity::getChildKey(const KZEntity* child) const {
    if (!child) {
        return "";
    }
    auto found = m_childKeys.find(child->m_id);
    return found == m_childKeys.end() ? "" : found->second;
}

KZLuaTable KZEntity::getLuaCO(const std::string& name) const {
    auto found = m_luaComponents.find(name);
    return found == m_luaComponents.end() ? KZLuaTable() : found->second->table();
}

// ---- notifier replays

void KZComponentNotifier::onListenerAdded(
    const FastDelegate<void(KZEntity*, KZComponent*)>& listener) {
    // The listener may add or remove components: each step looks up the next interface id in
    // the live map, so a component removed meanwhile is not reported and one added behind the
    // current id still is.
    auto& interfaces = m_entity->m_interfaces;
    for (auto next = interfaces.begin(); next != interfaces.end();) {
        const int interfaceId = next->first;
        // The counted reference keeps the component alive if the listener removes it.
        boost::intrusive_ptr<KZComponent> component = next->second;
        listener(m_entity, component.get());
        // Continues at the first id above the one just reported: with ids 3 and 7, the walk
        // reaches 7 even if 3 was erased during its call.
        next = interfaces.upper_bound(interfaceId);
    }
}

void KZParentNotifier::onListenerAdded(const FastDelegate<void(KZEntity*, KZEntity*)>& listener) {
    // A listener connected before the entity has a parent is not called now; addChild raises the
    // event for it later.
    if (KZEntity* parent = m_entity->getParent()) {
        listener(m_entity, parent);
    }
}

void KZChildNotifier::onListenerAdded(const FastDelegate<void(KZEntity*, KZEntity*)>& listener) {
    for (int i = 0; i < m_entity->getNumChildren(); ++i) {
        listener(m_entity, m_entity->getChildAt(i));
    }
}

void KZLuaComponentNotifier::onListenerAdded(
    const FastDelegate<void(KZEntity*, KZLuaComponent*)>& listener) {
    for (auto& entry : m_entity->m_luaComponents) {
        listener(m_entity, entry.second);
    }
}

// ---- components

namespace {
KZClassType* classTypeOf(int classId) {
    return KZTypeRegistry::instance()->getClassType(classId);
}

int interfaceIdOf(int classId) {
    KZClassType* type = classTypeOf(classId);
    KZClassType* interface = type ? type->getInterfaceClass() : nullptr;
    // Gives 0 for an unknown class or one without an interface; there is no fallback to the
    // class's own id here.
    return interface ? interface->getId() : 0;
}
} // namespace

bool KZComponentCompare::operator()(const KZComponent* a, const KZComponent* b) const {
    // Two components of one entity cannot tie, since addComponent refuses a second one of the same
    // interface and so of the same class.
    return a->getClassType()->getId() < b->getClassType()->getId();
}

KZComponent* KZEntity::addComponent(int classId) {
    KZClassType* type = classTypeOf(classId);
    KZClassType* interface = type ? type->getInterfaceClass() : nullptr;
    if (!interface) {
        KZLOG_ERROR("Invalid component type: %d", classId);
        return nullptr;
    }
    int interfaceId = interface->getId();
    auto held = m_interfaces.find(interfaceId);
    // The test is by interface, so a different class of the same interface is refused too and the
    // held component stays.
    if (held != m_interfaces.end()) {
        KZLOG_ERROR(
            "Trying to create component %s on entity which already has interface %s named %s",
            type->getName().c_str(), interface->getName().c_str(),
            held->second->getClassName().c_str());
        return nullptr;
    }
    KZFunction* constructor = type->getConstructor();
    if (!constructor) {
        KZLOG_ERROR("Invalid component type: %d", classId);
        return nullptr;
    }
    KZEntityPtr self = keepAlive();
    // The constructor runs before the component is entered, so it cannot find itself through
    // getComponent on the owner.
    KZValueHolderPtr created = constructor->invoke(KZHolderList{makeValueHolder<KZEntity*>(this)});
    KZValueHolderPtr asComponent;
    if (!created || !castToClassPointer(created, asComponent, KZComponent::classType())) {
        KZLOG_ERROR("Invalid component type: %d", classId);
        return nullptr;
    }
    boost::intrusive_ptr<KZComponent> component(asComponent->as<KZComponent*>());
    // Entered in both containers before anyone is told, so a registry or listener that asks the
    // entity finds the component.
    m_interfaces[interfaceId] = component;
    m_components.insert(component.get());
    if (KZEntitySystem* system = KZEntitySystem::existingInstance()) {
        if (KZCOSubSystemBase* subSystem = system->getSubSystem(interfaceId)) {
            // The registry hears first, so listeners of componentNotifier already see its tree
            // with the component in it.
            subSystem->componentAdded(this, component.get());
        }
    }
    componentNotifier.raise(this, component.get());
    return component.get();
}

KZComponent* KZEntity::createComponent(const std::string& className) {
    KZType* type = KZTypeRegistry::instance()->getTypeByName(className);
    if (!type || type->getKind() != KZTypeKindClass) {
        KZLOG_ERROR("Invalid component name %s", className.c_str());
        return nullptr;
    }
    return addComponent(type->getId());
}

KZComponent* KZEntity::getCO(const std::string& name) const {
    KZType* type = KZTypeRegistry::instance()->getTypeByName(name);
    if (!type || type->getKind() != KZTypeKindClass) {
        // Only an unknown name is logged; an entity that merely lacks the component gives a quiet
        // null.
        KZLOG_ERROR("Invalid component or interface name %s", name.c_str());
        return nullptr;
    }
    return getComponent(type->getId());
}

KZComponent* KZEntity::findHeld(int classId, int* interfaceId) const {
    // The id is tried as an interface first, then through its class's interface. What is found may
    // be of another class of that interface: getComponent tests for this, while removeComponent
    // takes whatever holds the interface.
    auto found = m_interfaces.find(classId);
    if (found == m_interfaces.end()) {
        found = m_interfaces.find(interfaceIdOf(classId));
    }
    if (found == m_interfaces.end()) {
        return nullptr;
    }
    if (interfaceId) {
        *interfaceId = found->first;
    }
    return found->second.get();
}

KZComponent* KZEntity::getComponent(int classId) const {
    KZComponent* component = findHeld(classId, nullptr);
    if (!component) {
        return nullptr;
    }
    KZClassType* own = component->getClassType();
    KZClassType* interface = component->getInterfaceClass();
    if (own->getId() == classId || (interface && interface->getId() == classId)) {
        return component;
    }
    KZClassType* asked = classTypeOf(classId);
    // With interface 5, class 8 derived from it and class 9 derived from 8, a held 9 answers to 9
    // and 5 above and to 8 here. A held 8 asked for 9 gives null.
    return asked && own->isKindOf(asked) ? component : nullptr;
}

bool KZEntity::removeComponent(int classId) {
    int interfaceId = 0;
    boost::intrusive_ptr<KZComponent> component(findHeld(classId, &interfaceId));
    if (!component) {
        KZLOG_ERROR("Removing non-existing component interface!");
        return false;
    }
    KZEntityPtr self = keepAlive();
    if (KZEntitySystem* system = KZEntitySystem::existingInstance()) {
        if (KZCOSubSystemBase* subSystem = system->getSubSystem(interfaceId)) {
            // The registry is told while the component is still in the map and the parent still
            // known; a detached entity passes a null parent.
            subSystem->componentRemoved(m_parent, this);
        }
    }
    component->leavingOwner();
    eventComponentRemoved.raise(this, component.get());
    component->eventRemoved.raise(component.get());
    m_components.remove(component.get());
    // Parked, because the removal may have been called from one of the component's own methods,
    // which must be able to return.
    m_removedComponents.push_back(component);
    // Erased last, so leavingOwner and both events can still find the component through the
    // entity.
    m_interfaces.erase(interfaceId);
    return true;
}

KZComponent* KZEntity::getComponentInAncestors(int classId) const {
    // The search starts at the parent, so the entity's own component is not considered and the
    // nearest ancestor wins.
    for (KZEntity* ancestor = m_parent; ancestor; ancestor = ancestor->m_parent) {
        if (KZComponent* component = ancestor->getComponent(classId)) {
            return component;
        }
    }
    return nullptr;
}

void KZEntity::collectComponents(int interfaceId, KZCOSubSystemBase* subSystem) {
    auto found = m_interfaces.find(interfaceId);
    if (found != m_interfaces.end()) {
        // The entity is reported before its children, so its wrapper is there when theirs link to
        // it. For an ancestor without the component, the registry makes a placeholder.
        subSystem->componentAdded(this, found->second.get());
    }
    for (int i = 0; i < getNumChildren(); ++i) {
        m_children[i]->collectComponents(interfaceId, subSystem);
    }
}

std::vector<int> KZEntity::getComponents() const {
    std::vector<int> ids;
    for (auto& entry : m_interfaces) {
        // These are interface ids in ascending order, not the ids of the components' own classes.
        ids.push_back(entry.first);
    }
    return ids;
}

// ---- reflection

void KZEntity::registerClass() {
    // Members are looked up by these strings and not by their C++ names, so a string may change
    // only together with whatever refers to it. Calls such as addChild, removeChild and
    // removeComponent are not listed.
    KZClassTypeImpl<KZEntity>::instance()
        ->declare("KZEntity")
        .setSerializer(new KZObjectSerializer())
        .addReadOnlyProperty("zOrder", &KZEntity::zOrder)
        .addProperty("name", &KZEntity::name, &KZEntity::setName)
        .addReadOnlyProperty("id", &KZEntity::id)
        .addMethod("getCO", &KZEntity::getCO)
        .addMethod("getLuaCO", &KZEntity::getLuaCO)
        .addMethod("addNewChild", &KZEntity::addNewChild)
        .addMethod("insertNewChild", &KZEntity::insertNewChild)
        .addMethod("appendNewChild", &KZEntity::appendNewChild)
        .addMethod("prependNewChild", &KZEntity::prependNewChild)
        .addMethod("getChildAt", &KZEntity::getChildAt)
        .addMethod("getNumChildren", &KZEntity::getNumChildren)
        .addMethod("setKeyToChild", &KZEntity::setKeyToChild)
        .addMethod("getByKey", &KZEntity::getByKey)
        .addMethod("changeZOrder", &KZEntity::changeZOrder)
        .addMethod("clearChildren", &KZEntity::clearChildren)
        .addMethod("getParent", &KZEntity::getParent)
        .addMethod("createComponent", &KZEntity::createComponent)
        .addEvent("componentNotifier", &KZEntity::componentNotifier)
        .addEvent("childNotifier", &KZEntity::childNotifier)
        .addEvent("parentNotifier", &KZEntity::parentNotifier)
        .addEvent("eventComponentRemoved", &KZEntity::eventComponentRemoved)
        .addEvent("eventChildRemoved", &KZEntity::eventChildRemoved)
        .addEvent("eventRemovedFromParent", &KZEntity::eventRemovedFromParent)
        .addEvent("eventZOrderChanged", &KZEntity::eventZOrderChanged)
        .addEvent("eventChildZOrderChanged", &KZEntity::eventChildZOrderChanged)
        .addEvent("eventEntityDestroyed", &KZEntity::eventEntityDestroyed)
        .addEvent("eventUpdate", &KZEntity::eventUpdate);
    KZLuaComponentNotifier::classType();
    KZComponentNotifier::classType();
    KZParentNotifier::classType();
    KZChildNotifier::classType();
}

// The types from here on register a name and no members.
void KZLuaComponentNotifier::registerClass() {
    KZClassTypeImpl<KZLuaComponentNotifier>::instance()->declare("KZLuaComponentNotifier");
}
void KZComponentNotifier::registerClass() {
    KZClassTypeImpl<KZComponentNotifier>::instance()->declare("KZComponentNotifier");
}
void KZParentNotifier::registerClass() {
    KZClassTypeImpl<KZParentNotifier>::instance()->declare("KZParentNotifier");
}
void KZChildNotifier::registerClass() {
    KZClassTypeImpl<KZChildNotifier>::instance()->declare("KZChildNotifier");
}
void KZLuaTable::registerClass() {
    KZClassTypeImpl<KZLuaTable>::instance()->declare("KZLuaTable");
}
void KZLuaComponent::registerClass() {
    KZClassTypeImpl<KZLuaComponent>::instance()->declare("KZLuaComponent");
}
