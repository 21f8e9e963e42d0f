// Shared pieces of the entity tests: a fresh parent per test under the root, and a listener
// that records the events it hears as short texts.
#pragma once

#include "core/KZEvent.h"
#include "entity/KZEntity.h"
#include "entity/KZEntitySystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace entitytest {

inline std::string label(const KZEntity* entity) {
    return entity ? (entity->name().empty() ? "#" + std::to_string(entity->id()) : entity->name())
                  : "null";
}

// A detached entity with a name, so event logs read well.
inline KZEntityPtr named(const std::string& name) {
    KZEntityPtr entity = KZEntitySystem::instance()->createEntity("");
    entity->setName(name);
    return entity;
}

class Recorder : public KZEventListener {
public:
    std::vector<std::string> log;
    std::function<void(KZEntity*)> onUpdate;

    void childAdded(KZEntity* parent, KZEntity* child) {
        log.push_back("childNotifier " + label(parent) + " " + label(child));
    }
    void parentSet(KZEntity* child, KZEntity* parent) {
        log.push_back("parentNotifier " + label(child) + " " + label(parent));
    }
    void removedFromParent(KZEntity* child, KZEntity* parent) {
        log.push_back("removedFromParent " + label(child) + " " + label(parent));
    }
    void childRemoved(KZEntity* parent, KZEntity* child) {
        log.push_back("childRemoved " + label(parent) + " " + label(child));
    }
    void zOrderChanged(KZEntity* entity) { log.push_back("zOrderChanged " + label(entity)); }
    void childZOrderChanged(KZEntity* parent, KZEntity* child) {
        log.push_back("childZOrderChanged " + label(parent) + " " + label(child));
    }
    void destroyed(KZEntity* entity) { log.push_back("destroyed " + label(entity)); }
    void updated(KZEntity* entity, float) {
        log.push_back("update " + label(entity));
        if (onUpdate) {
            onUpdate(entity);
        }
    }
    void keyPathSet(KZEntity* entity, KZEntity* descendant, const std::string& path) {
        log.push_back("keyPath " + label(entity) + " " + label(descendant) + " " + path);
    }

    // Every tree event of the entity.
    void watch(KZEntity* entity) {
        entity->childNotifier.connect(this, &Recorder::childAdded);
        entity->parentNotifier.connect(this, &Recorder::parentSet);
        entity->eventRemovedFromParent.connect(this, &Recorder::removedFromParent);
        entity->eventChildRemoved.connect(this, &Recorder::childRemoved);
        entity->eventZOrderChanged.connect(this, &Recorder::zOrderChanged);
        entity->eventChildZOrderChanged.connect(this, &Recorder::childZOrderChanged);
        entity->eventEntityDestroyed.connect(this, &Recorder::destroyed);
    }
};

// Each test works below its own parent, attached to the root and detached afterwards.
class EntityTest : public ::testing::Test {
public:
    void SetUp() override {
        system = KZEntitySystem::instance();
        holder = system->getRoot()->appendNewChild("");
    }
    void TearDown() override {
        holder->removeFromParent();
        system->getRoot()->update(0.0f);
    }

    KZEntitySystem* system = nullptr;
    KZEntity* holder = nullptr;
};

} // namespace entitytest
