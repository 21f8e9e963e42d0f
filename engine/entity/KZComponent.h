// Base of every component: behaviour attached to one owning entity, at most one component per
// interface (the class on its reflected base chain that derives directly from KZComponent).
#pragma once

#include "core/KZEvent.h"
#include "core/KZObject.h"
#include "entity/KZEntity.h"

#include <string>

class KZComponent : public KZObject, public KZEventListener {
    KZ_REFLECTED_OBJECT(KZComponent)

    // The component is entered into its entity only by KZEntity::addComponent.
    explicit KZComponent(KZEntity* owner) : m_owner(owner) {}
    KZComponent(const KZComponent&) = delete;
    KZComponent& operator=(const KZComponent&) = delete;

    // The interface class of the component's own class.
    virtual KZClassType* getInterfaceClass() const { return getClassType()->getInterfaceClass(); }

    KZEntity* owner() const { return m_owner; }
    // Called as the component leaves its entity, before its eventRemoved.
    virtual void leavingOwner() {}
    int interfaceId() const;
    std::string interfaceName() const;

private:
    KZEntity* m_owner;

public:
    KZEvent<void(KZComponent*)> eventRemoved;
};

// The static function "get" of a component class: the T component of an entity.
template <class T> T* getComponentOf(KZEntity* entity) {
    return entity ? entity->getComponent<T>() : nullptr;
}

// The registration every component class starts with: name, constructor from the owner, the
// reflected base, the interface class, the serializer and "get". Properties, methods and
// events follow in the class's own registerClass.
template <class T, class Base> KZClassTypeImpl<T>& declareComponentClass(const std::string& name) {
    return KZClassTypeImpl<T>::instance()
        ->declare(name)
        .template addConstructor<KZEntity*>()
        .template addBase<Base>()
        .storeInterfaceClass(KZComponent::classType())
        .setSerializer(new KZComponentSerializer())
        .addStaticFunction("get", &getComponentOf<T>);
}
