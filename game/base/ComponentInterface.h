// Interfaces a lower layer declares and a higher layer's component implements: a lower layer
// finds the component by what it implements, not by its class.
#pragma once

#include "entity/KZComponent.h"
#include "entity/KZEntity.h"

// The component of entity that implements Interface; null when none (or no entity).
template <class Interface> Interface* componentWith(const KZEntity* entity) {
    if (!entity) {
        return nullptr;
    }
    for (int id : entity->getComponents()) {
        if (auto* found = dynamic_cast<Interface*>(entity->getComponent(id))) {
            return found;
        }
    }
    return nullptr;
}
