// Component registries: for one component interface T, a tree of wrappers mirroring the part of
// the entity tree that leads to T components, kept in child order, so systems (drawing, hit
// tests, input) can walk every T component in tree order.
#pragma once

#include "core/KZEvent.h"
#include "core/KZLog.h"
#include "core/KZRefCounted.h"
#include "core/KZVector.h"
#include "entity/KZEntity.h"
#include "entity/KZEntitySystem.h"

#include <boost/intrusive_ptr.hpp>
#include <map>

class KZComponent;

class KZCOSubSystemBase {
public:
    KZCOSubSystemBase() = default;
    KZCOSubSystemBase(const KZCOSubSystemBase&) = delete;
    KZCOSubSystemBase& operator=(const KZCOSubSystemBase&) = delete;
    virtual ~KZCOSubSystemBase() = default;

    // A component of the registry's interface was created on the entity.
    virtual void componentAdded(KZEntity* entity, KZComponent* component) = 0;
    // The entity's component of the registry's interface is being removed.
    virtual void componentRemoved(KZEntity* parent, KZEntity* entity) = 0;
};

template <class T> class KZCOWrapper;

// The order of an entity's child set: z-order, then id.
template <class T> struct KZCOWrapperCompare {
    bool operator()(const KZCOWrapper<T>* a, const KZCOWrapper<T>* b) const {
        if (a->entity->zOrder() != b->entity->zOrder()) {
            return a->entity->zOrder() < b->entity->zOrder();
        }
        return a->entity->id() < b->entity->id();
    }
};

template <class T> class KZCOWrapper : public KZRefCounted {
public:
    KZCOWrapper(KZEntity* wrappedEntity, T* wrappedComponent)
        : entity(wrappedEntity), component(wrappedComponent) {}

    KZEntity* entity;
    // Null for a placeholder that only links descendants.
    T* component;
    KZVecSet<const KZCOWrapper<T>*, KZCOWrapperCompare<T>> children;
    KZEventConnection* parentConnection = nullptr;
    KZEventConnection* removedConnection = nullptr;
    KZEventConnection* destroyedConnection = nullptr;

    void disconnect() {
        for (KZEventConnection** connection :
             {&parentConnection, &removedConnection, &destroyedConnection}) {
            if (*connection) {
                (*connection)->disconnect();
                *connection = nullptr;
            }
        }
    }
};

template <class T> class KZCOSubSystem : public KZCOSubSystemBase, public KZEventListener {
public:
    using Wrapper = KZCOWrapper<T>;
    using WrapperPtr = boost::intrusive_ptr<Wrapper>;

    KZCOSubSystem() {
        KZEntity* root = KZEntitySystem::instance()->getRoot();
        WrapperPtr wrapper(new Wrapper(root, root->getComponent<T>()));
        wrappers[root->id()] = wrapper;
        rootWrapper = wrapper.get();
    }

    ~KZCOSubSystem() override { wrappers.clear(); }

    void componentAdded(KZEntity* entity, KZComponent* component) override {
        T* typed = static_cast<T*>(component);
        treeChanged(entity);
        auto found = wrappers.find(entity->id());
        if (found != wrappers.end()) {
            found->second->component = typed;
            return;
        }
        WrapperPtr wrapper(new Wrapper(entity, typed));
        wrappers[entity->id()] = wrapper;
        // The parent notifier replays the current parent, linking the wrapper at once.
        wrapper->parentConnection =
            entity->parentNotifier.connect(this, &KZCOSubSystem::onParentSet);
        wrapper->removedConnection =
            entity->eventRemovedFromParent.connect(this, &KZCOSubSystem::onRemovedFromParent);
        wrapper->destroyedConnection =
            entity->eventEntityDestroyed.connect(this, &KZCOSubSystem::onEntityDestroyed);
    }

    void componentRemoved(KZEntity* parent, KZEntity* entity) override {
        treeChanged(entity);
        Wrapper* wrapper = find(entity);
        if (!wrapper) {
            KZLOG_ERROR("component removed on entity not in KZCOSubSystem!");
            return;
        }
        if (!wrapper->children.empty() || wrapper == rootWrapper) {
            wrapper->component = nullptr;
            return;
        }
        Wrapper* parentWrapper = nullptr;
        if (parent) {
            parentWrapper = find(parent);
            if (!parentWrapper) {
                KZLOG_ERROR("component removed on entity with parent not in KZCOSubSystem!");
                return;
            }
            parentWrapper->children.remove(wrapper);
        }
        drop(wrapper);
        if (parentWrapper && parentWrapper->children.empty() && !parentWrapper->component &&
            parentWrapper != rootWrapper) {
            componentRemoved(parent->getParent(), parent);
        }
    }

    Wrapper* rootWrapper = nullptr;
    std::map<int, WrapperPtr> wrappers;

protected:
    // The entity joined, left or moved in the registry's tree, or changed its component.
    virtual void treeChanged(KZEntity*) {}

    Wrapper* find(const KZEntity* entity) const {
        auto found = wrappers.find(entity->id());
        return found == wrappers.end() ? nullptr : found->second.get();
    }

private:
    void drop(Wrapper* wrapper) {
        WrapperPtr keep(wrapper);
        wrappers.erase(wrapper->entity->id());
        wrapper->disconnect();
    }

    void onParentSet(KZEntity* child, KZEntity* parent) {
        Wrapper* childWrapper = find(child);
        if (!childWrapper) {
            KZLOG_ERROR("entity added on entity not in KZCOSubSystem!");
            return;
        }
        Wrapper* parentWrapper = find(parent);
        if (!parentWrapper) {
            componentAdded(parent, parent->getComponent<T>());
            parentWrapper = find(parent);
        }
        parentWrapper->children.insert(childWrapper);
        treeChanged(child);
    }

    void onRemovedFromParent(KZEntity* child, KZEntity* parent) {
        Wrapper* parentWrapper = find(parent);
        if (!parentWrapper) {
            KZLOG_ERROR("entity removed on entity with parent not in KZCOSubSystem!");
            return;
        }
        Wrapper* childWrapper = find(child);
        if (!childWrapper) {
            KZLOG_ERROR("entity removed on entity not in KZCOSubSystem!");
            return;
        }
        parentWrapper->children.remove(childWrapper);
        treeChanged(child);
    }

    // A placeholder has no component whose removal would drop it; without this it would outlive
    // its entity. A wrapper with a component goes with the component's removal that follows.
    void onEntityDestroyed(KZEntity* entity) {
        Wrapper* wrapper = find(entity);
        if (wrapper && !wrapper->component && wrapper != rootWrapper) {
            treeChanged(entity);
            drop(wrapper);
        }
    }
};
