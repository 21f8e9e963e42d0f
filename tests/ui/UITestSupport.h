// Shared pieces of the widget tests: a fresh parent entity per test under the root, and a
// listener that records the events it hears as short texts.
#pragma once

#include "core/KZEvent.h"
#include "entity/KZEntity.h"
#include "entity/KZEntitySystem.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace uitest {

inline std::string label(const KZEntity* entity) {
    return entity ? (entity->name().empty() ? "#" + std::to_string(entity->id()) : entity->name())
                  : "null";
}

inline std::string num(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// Each listener method appends one line to log; tests connect only what they watch.
class Recorder : public KZEventListener {
public:
    std::vector<std::string> log;

    std::vector<std::string> take() {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }
};

// Each test works below its own parent, attached to the root and detached afterwards.
class UITest : public ::testing::Test {
public:
    void SetUp() override {
        system = KZEntitySystem::instance();
        holder = system->getRoot()->appendNewChild("");
    }
    void TearDown() override {
        holder->removeFromParent();
        system->getRoot()->update(0.0f);
    }

    // A named child of the test's parent.
    KZEntity* child(const std::string& name, KZEntity* parent = nullptr) {
        KZEntity* entity = (parent ? parent : holder)->appendNewChild("");
        entity->setName(name);
        return entity;
    }

    KZEntitySystem* system = nullptr;
    KZEntity* holder = nullptr;
};

} // namespace uitest
