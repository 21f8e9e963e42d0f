// What the front-end screens share: the click handler that closes a pad, lookups by key path
// that report what is missing instead of handing out null.
#pragma once

#include "entity/KZEntity.h"

#include <string>

// Closes the pad that holds the button: pads keep their buttons in a child keyed "pad", so the
// button's grandparent is the pad.
void closePadOfButton(KZEntity* button);

// The entity at a key path below root; null with an error line naming the caller.
KZEntity* findKeyed(KZEntity* root, const std::string& path, const char* who);

void logMissingComponent(const char* who, const std::string& path, const std::string& className);

// The T component of the entity at a key path below root; null with an error line.
template <class T> T* findKeyedComponent(KZEntity* root, const std::string& path, const char* who) {
    KZEntity* entity = findKeyed(root, path, who);
    if (!entity) {
        return nullptr;
    }
    T* component = entity->getComponent<T>();
    if (!component) {
        logMissingComponent(who, path, T::classType()->getName());
    }
    return component;
}

// The T component of an entity already found; null with an error line.
template <class T> T* requireComponent(KZEntity* entity, const std::string& path, const char* who) {
    T* component = entity ? entity->getComponent<T>() : nullptr;
    if (entity && !component) {
        logMissingComponent(who, path, T::classType()->getName());
    }
    return component;
}
