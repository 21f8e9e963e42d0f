// Events of an entity that first call a newly connected listener once for every item that
// already exists, so a late listener learns the current state (components, parent, children).
#pragma once

#include "core/KZClass.h"
#include "core/KZEvent.h"

class KZEntity;
class KZComponent;
class KZLuaComponent;

class KZComponentNotifier : public KZEvent<void(KZEntity*, KZComponent*)> {
    KZ_REFLECTED_CLASS(KZComponentNotifier)

    explicit KZComponentNotifier(KZEntity* entity) : m_entity(entity) {}

protected:
    void onListenerAdded(const FastDelegate<void(KZEntity*, KZComponent*)>& listener) override;

private:
    KZEntity* m_entity;
};

class KZParentNotifier : public KZEvent<void(KZEntity*, KZEntity*)> {
    KZ_REFLECTED_CLASS(KZParentNotifier)

    explicit KZParentNotifier(KZEntity* entity) : m_entity(entity) {}

protected:
    void onListenerAdded(const FastDelegate<void(KZEntity*, KZEntity*)>& listener) override;

private:
    KZEntity* m_entity;
};

class KZChildNotifier : public KZEvent<void(KZEntity*, KZEntity*)> {
    KZ_REFLECTED_CLASS(KZChildNotifier)

    explicit KZChildNotifier(KZEntity* entity) : m_entity(entity) {}

protected:
    void onListenerAdded(const FastDelegate<void(KZEntity*, KZEntity*)>& listener) override;

private:
    KZEntity* m_entity;
};

// Script components are never created here; the notifier exists for the reflected interface.
class KZLuaComponentNotifier : public KZEvent<void(KZEntity*, KZLuaComponent*)> {
    KZ_REFLECTED_CLASS(KZLuaComponentNotifier)

    explicit KZLuaComponentNotifier(KZEntity* entity) : m_entity(entity) {}

protected:
    void onListenerAdded(const FastDelegate<void(KZEntity*, KZLuaComponent*)>& listener) override;

private:
    KZEntity* m_entity;
};
