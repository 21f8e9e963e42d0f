/*
 * Carries the differences of a reloaded entity type to live entities and to the types that include
 * it. On an entity, a property record writes only while the current value matches the one the old
 * definition would have left, so other values the game set since survive. On an including type,
 * component and property records pass no values: the type merges the affected slot or property
 * again from its own sources.
 */
#include "entity/KZEntityTypeChange.h"

#include "core/KZObject.h"
#include "entity/KZComponent.h"
#include "entity/KZComponentDefaults.h"
#include "entity/KZComponentSettings.h"
#include "entity/KZEntity.h"
#include "entity/KZEntityType.h"

namespace {
// The entity's component of the class when it has the property; null otherwise, so records
// about components or properties an entity lacks are skipped for it.
KZComponent* componentWithProperty(KZEntity* entity, int classId, const std::string& name) {
    KZComponent* component = entity->getComponent(classId);
    if (!component || !component->getClassType()->findProperty(name)) {
        return nullptr;
    }
    return component;
}

// Asks by the component's own class, not the record's class id, so the default fits the component
// actually found in the slot.
KZValueHolderPtr classDefault(KZComponent* component, const std::string& name) {
    return KZComponentDefaults::instance()->getDefaultValue(component->getClassTypeId(), name);
}
} // namespace

KZETComponentAdded::KZETComponentAdded(KZComponentSettings* settings) : m_settings(settings) {}
KZETComponentAdded::~KZETComponentAdded() = default;

void KZETComponentAdded::applyToEntity(KZEntity* entity) {
    m_settings->applyToEntity(entity);
}

void KZETComponentAdded::applyToType(KZEntityType* type) {
    type->refreshComponentSlot(m_settings->getClassId());
}

KZETComponentRemoved::KZETComponentRemoved(KZComponentSettings* settings) : m_settings(settings) {}
KZETComponentRemoved::~KZETComponentRemoved() = default;

void KZETComponentRemoved::applyToEntity(KZEntity* entity) {
    // Whatever class the game put in the slot since, the interface's component goes.
    const int interfaceId = m_settings->getInterfaceId();
    if (entity->getComponent(interfaceId)) {
        entity->removeComponent(interfaceId);
    }
}

// The slot is merged again rather than dropped, since the type's own block or another include may
// still supply the component.
void KZETComponentRemoved::applyToType(KZEntityType* type) {
    type->refreshComponentSlot(m_settings->getClassId());
}

void KZETComponentPropChange::applyToType(KZEntityType* type) {
    type->refreshProperty(m_classId, m_name);
}

// The old definition set nothing, so an untouched entity holds the class default. With default 1
// and new value 5, an entity at 1 goes to 5 and one at 3 stays.
void KZETComponentPropAdded::applyToEntity(KZEntity* entity) {
    if (KZComponent* component = componentWithProperty(entity, m_classId, m_name)) {
        if (holdsValue(component->getPropertyValue(m_name), classDefault(component, m_name))) {
            component->setPropertyValue(m_name, m_value);
        }
    }
}

void KZETComponentPropCleared::applyToEntity(KZEntity* entity) {
    if (KZComponent* component = componentWithProperty(entity, m_classId, m_name)) {
        if (holdsValue(component->getPropertyValue(m_name), m_oldValue)) {
            const KZValueHolderPtr defaultValue = classDefault(component, m_name);
            // Without a known default the entity keeps the old value.
            if (defaultValue) {
                component->setPropertyValue(m_name, defaultValue);
            }
        }
    }
}

void KZETComponentPropChanged::applyToEntity(KZEntity* entity) {
    if (KZComponent* component = componentWithProperty(entity, m_classId, m_name)) {
        if (holdsValue(component->getPropertyValue(m_name), m_oldValue)) {
            component->setPropertyValue(m_name, m_value);
        }
    }
}

KZETChildAdded::KZETChildAdded(KZEntityType* child) : m_child(child) {}
KZETChildAdded::~KZETChildAdded() = default;

void KZETChildAdded::applyToEntity(KZEntity* entity) {
    KZEntityType::createChildEntity(m_child.get(), entity);
}

// The entity passed is the child to be removed, not its parent.
void KZETRemoved::applyToEntity(KZEntity* entity) {
    entity->removeFromParent();
}

KZChildTypeComparison::KZChildTypeComparison(KZEntityType* newChild, KZEntityType* oldChild)
    : newChild(newChild), oldChild(oldChild) {}
KZChildTypeComparison::~KZChildTypeComparison() = default;
