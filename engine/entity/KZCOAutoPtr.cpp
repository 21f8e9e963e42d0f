/*
 * Tracks one component, either found on an entity by class id or set directly, and lets go when it
 * is removed. setEntity drops the old state and listens for additions and removals; a match is
 * stored and announced through notifier, a loss through eventLost. set skips the matching and
 * raises neither.
 */
#include "entity/KZCOAutoPtr.h"

#include "core/KZLog.h"
#include "core/KZType.h"
#include "entity/KZComponent.h"
#include "entity/KZEntity.h"

void KZCOAutoPtrNotifier::onListenerAdded(const FastDelegate<void()>& listener) {
    // A listener that arrives after the match is called at once, so it does not miss it.
    if (m_pointer->m_set) {
        listener();
    }
}

bool KZCOAutoPtrBase::matches(const KZComponent* component) const {
    // Compares ids exactly, unlike tested, which also accepts derived classes through isKindOf.
    return component->getClassTypeId() == m_classId || component->interfaceId() == m_classId;
}

void KZCOAutoPtrBase::disconnectBoth() {
    for (KZEventConnectionRef* connection : {&m_removal, &m_addition}) {
        if (*connection) {
            (*connection)->disconnect();
            connection->reset();
        }
    }
}

void KZCOAutoPtrBase::setEntity(KZEntity* entity) {
    // Old connections go first, so the previous entity can no longer change this pointer.
    disconnectBoth();
    point(nullptr);
    m_set = false;
    if (!entity) {
        return;
    }
    // The notifier replays the entity's present components, so a match is taken here already.
    m_addition = entity->componentNotifier.connect(this, &KZCOAutoPtrBase::onComponentAdded);
    m_removal = entity->eventComponentRemoved.connect(this, &KZCOAutoPtrBase::onComponentRemoved);
}

void KZCOAutoPtrBase::onComponentAdded(KZEntity*, KZComponent* component) {
    if (!matches(component)) {
        return;
    }
    if (m_addition) {
        m_addition->disconnect();
        m_addition.reset();
    }
    m_set = true;
    // Stored before the raise, so listeners already find the new component.
    point(component);
    notifier.raise();
}

void KZCOAutoPtrBase::onComponentRemoved(KZEntity*, KZComponent* component) {
    if (!matches(component)) {
        return;
    }
    disconnectBoth();
    // Cleared before eventLost, so its listeners see an empty pointer.
    point(nullptr);
    eventLost.raise();
    m_set = false;
}

void KZCOAutoPtrBase::set(KZComponent* component) {
    disconnectBoth();
    point(nullptr);
    if (!component) {
        return;
    }
    point(component);
    // Watches the component itself, since no entity is given here.
    m_removal = component->eventRemoved.connect(this, &KZCOAutoPtrBase::onPointedRemoved);
}

void KZCOAutoPtrBase::onPointedRemoved(KZComponent*) {
    disconnectBoth();
    point(nullptr);
}

KZComponent* KZCOAutoPtrBase::tested() const {
    if (!m_component) {
        return nullptr;
    }
    KZClassType* wanted = KZTypeRegistry::instance()->getClassType(m_classId);
    if (!wanted || !m_component->getClassType()->isKindOf(wanted)) {
        return nullptr;
    }
    m_tested = m_component;
    return m_component;
}

KZComponent* KZCOAutoPtrBase::guarded() const {
    if (!m_component) {
        KZLOG_ERROR("Dereferencing invalid component pointer!");
        return nullptr;
    }
    return plain();
}
