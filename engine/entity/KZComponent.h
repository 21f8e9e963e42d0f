// Base of every component: behaviour attached to one owning entity, at most one component per
// interface.
#pragma once

#include "core/KZEvent.h"
#include "core/KZRefCounted.h"

class KZEntity;

class KZComponent : public KZRefCounted, public KZEventListener {
public:
    // The component is entered into its entity only by KZEntity::addComponent.
    explicit KZComponent(KZEntity* owner) : m_owner(owner) {}
    KZComponent(const KZComponent&) = delete;
    KZComponent& operator=(const KZComponent&) = delete;

    KZEntity* owner() const { return m_owner; }

private:
    KZEntity* m_owner;

public:
    KZEvent<void(KZComponent*)> eventRemoved;
};
