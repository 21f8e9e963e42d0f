/*
 * Builds one object per component class on first request and answers each later request for that
 * class from the same object's properties.
 */
#include "entity/KZComponentDefaults.h"

#include "core/KZLog.h"
#include "entity/KZEntitySystem.h"

KZComponentDefaults::KZComponentDefaults() {
    makeScratchEntity();
}

KZComponentDefaults::~KZComponentDefaults() {
    onEntitySystemDestroying();
}

void KZComponentDefaults::makeScratchEntity() {
    KZEntitySystem* system = KZEntitySystem::instance();
    m_scratchEntity = system->createEntity("");
    system->eventDestroyStarted.connect(this, &KZComponentDefaults::onEntitySystemDestroying);
}

void KZComponentDefaults::onEntitySystemDestroying() {
    // The objects go first, since each was constructed with a raw pointer to the scratch entity.
    m_instances.clear();
    m_scratchEntity = nullptr;
}

KZValueHolderPtr KZComponentDefaults::getDefaultValue(int classId, const std::string& name) {
    auto found = m_instances.find(classId);
    if (found == m_instances.end()) {
        if (!m_scratchEntity) {
            makeScratchEntity();
        }
        KZClassType* type = KZTypeRegistry::instance()->getClassType(classId);
        KZFunction* constructor = type ? type->getConstructor() : nullptr;
        if (!constructor) {
            return emptyHolder();
        }
        // The constructor is invoked directly instead of through addComponent, so the object is
        // never entered into the scratch entity and no registry or listener hears of it.
        KZValueHolderPtr created =
            constructor->invoke({makeValueHolder<KZEntity*>(m_scratchEntity.get())});
        KZValueHolderPtr object;
        if (!castToClassPointer(created, object, KZObject::classType())) {
            return emptyHolder();
        }
        found = m_instances.emplace(classId, object->as<KZObject*>()).first;
    }
    KZClassType* type = found->second->getClassType();
    if (!type->findProperty(name)) {
        return emptyHolder();
    }
    return found->second->getPropertyValue(name);
}
