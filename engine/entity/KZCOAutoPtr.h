// A member that follows the component of class T on an entity: it picks the component up as soon
// as it exists, tells its owner through a notifier, and empties itself when the component goes,
// so later access gives null with a message instead of a deleted object.
#pragma once

#include "core/KZEvent.h"
#include "core/KZEventConnection.h"

class KZEntity;
class KZComponent;
class KZCOAutoPtrBase;

// Calls a listener added while a component is held at once.
class KZCOAutoPtrNotifier : public KZEvent<void()> {
public:
    explicit KZCOAutoPtrNotifier(const KZCOAutoPtrBase* pointer) : m_pointer(pointer) {}

protected:
    void onListenerAdded(const FastDelegate<void()>& listener) override;

private:
    const KZCOAutoPtrBase* m_pointer;
};

class KZCOAutoPtrBase : public KZEventListener {
public:
    explicit KZCOAutoPtrBase(int classId) : m_classId(classId), notifier(this) {}
    KZCOAutoPtrBase(const KZCOAutoPtrBase&) = delete;
    KZCOAutoPtrBase& operator=(const KZCOAutoPtrBase&) = delete;

    // Follows the matching component of the entity (null: follows nothing).
    void setEntity(KZEntity* entity);
    // Points at one given component until it is removed.
    void set(KZComponent* component);

    bool isSet() const { return m_set; }
    KZComponent* component() const { return m_component; }

protected:
    // The component when it is of the class or derives from it; logs when empty.
    KZComponent* guarded() const;
    // The same without the message. The class test is made once for each component pointed at:
    // it is read several times a frame for every drawn and picked entity.
    KZComponent* plain() const { return m_component == m_tested ? m_component : tested(); }

private:
    friend class KZCOAutoPtrNotifier;
    KZComponent* tested() const;
    // Every change of the component goes through here, forgetting the last class test.
    void point(KZComponent* component) {
        m_component = component;
        m_tested = nullptr;
    }
    bool matches(const KZComponent* component) const;
    void disconnectBoth();
    void onComponentAdded(KZEntity* entity, KZComponent* component);
    void onComponentRemoved(KZEntity* entity, KZComponent* component);
    void onPointedRemoved(KZComponent* component);

    KZComponent* m_component = nullptr;
    // The component that passed the class test; null when none did yet.
    mutable KZComponent* m_tested = nullptr;
    KZEventConnectionRef m_addition;
    KZEventConnectionRef m_removal;
    int m_classId;

public:
    KZCOAutoPtrNotifier notifier;

private:
    bool m_set = false;

public:
    KZEvent<void()> eventLost;
};

template <class T> class KZCOAutoPtr : public KZCOAutoPtrBase {
public:
    KZCOAutoPtr() : KZCOAutoPtrBase(T::classId()) {}

    T* operator->() const { return static_cast<T*>(guarded()); }
    T* get() const { return static_cast<T*>(plain()); }
    explicit operator bool() const { return plain() != nullptr; }
};
