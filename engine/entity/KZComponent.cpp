/*
 * Reads a component's interface id and name from its class's reflection data, and registers the
 * members every component shares.
 */
#include "entity/KZComponent.h"

int KZComponent::interfaceId() const {
    KZClassType* interface = getInterfaceClass();
    // A class with no interface recorded gives id 0 here and an empty name below.
    return interface ? interface->getId() : 0;
}

std::string KZComponent::interfaceName() const {
    KZClassType* interface = getInterfaceClass();
    return interface ? interface->getName() : "";
}

void KZComponent::registerClass() {
    KZClassTypeImpl<KZComponent>::instance()
        ->declare("KZComponent")
        .addConstructor<KZEntity*>()
        .addBase<KZObject>()
        .setSerializer(new KZComponentSerializer())
        .addReadOnlyProperty("interfaceName", &KZComponent::interfaceName)
        .addReadOnlyProperty("interfaceId", &KZComponent::interfaceId)
        .addReadOnlyProperty("owner", &KZComponent::owner)
        .addEvent("eventRemoved", &KZComponent::eventRemoved);
}
