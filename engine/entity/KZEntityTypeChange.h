// Change records of an entity-type reload: each brings one live entity of the changed type, or
// one type that includes it, up to date with one difference.
#pragma once

#include "core/KZRefCounted.h"
#include "core/KZValueHolder.h"

#include <boost/intrusive_ptr.hpp>
#include <string>
#include <vector>

// KZEntityType.h includes this header, so these types are only declared here. A record that holds
// a counted pointer to one needs the complete type to release it, which is why its destructor is
// defined in the cpp.
class KZEntity;
class KZEntityType;
class KZComponentSettings;

// Applying a record does not alter it, so one list can serve many entities and including types in
// turn.
class KZEntityTypeChange : public KZRefCounted {
public:
    virtual void applyToEntity(KZEntity* entity) = 0;
    virtual void applyToType(KZEntityType* type) = 0;
};

using KZEntityTypeChangePtr = boost::intrusive_ptr<KZEntityTypeChange>;
using KZEntityTypeChangeList = std::vector<KZEntityTypeChangePtr>;

class KZETComponentAdded : public KZEntityTypeChange {
public:
    explicit KZETComponentAdded(KZComponentSettings* settings);
    ~KZETComponentAdded() override;
    void applyToEntity(KZEntity* entity) override;
    void applyToType(KZEntityType* type) override;
    KZComponentSettings* settings() const { return m_settings.get(); }

private:
    boost::intrusive_ptr<KZComponentSettings> m_settings;
};

// Applying it reads only the ids of the settings, not their values; the reference keeps them
// readable after the type has dropped them.
class KZETComponentRemoved : public KZEntityTypeChange {
public:
    explicit KZETComponentRemoved(KZComponentSettings* settings);
    ~KZETComponentRemoved() override;
    void applyToEntity(KZEntity* entity) override;
    void applyToType(KZEntityType* type) override;
    KZComponentSettings* settings() const { return m_settings.get(); }

private:
    boost::intrusive_ptr<KZComponentSettings> m_settings;
};

// Base of the three property records: the class and the property they are about.
class KZETComponentPropChange : public KZEntityTypeChange {
public:
    // Shared by the three records: whatever happened to the property, an including type works out
    // its merged value afresh.
    void applyToType(KZEntityType* type) override;
    int classId() const { return m_classId; }
    const std::string& propertyName() const { return m_name; }

protected:
    KZETComponentPropChange(int classId, const std::string& name)
        : m_classId(classId), m_name(name) {}

    int m_classId;
    std::string m_name;
};

// Needs no old value: the class default, looked up when the record is applied, stands in for it.
class KZETComponentPropAdded : public KZETComponentPropChange {
public:
    KZETComponentPropAdded(int classId, const std::string& name, const KZValueHolderPtr& value)
        : KZETComponentPropChange(classId, name), m_value(value) {}
    void applyToEntity(KZEntity* entity) override;
    const KZValueHolderPtr& value() const { return m_value; }

private:
    KZValueHolderPtr m_value;
};

// Carries no new value, as the entity falls back to the class default; the old value tells whether
// the game has changed the property since.
class KZETComponentPropCleared : public KZETComponentPropChange {
public:
    KZETComponentPropCleared(int classId, const std::string& name, const KZValueHolderPtr& old)
        : KZETComponentPropChange(classId, name), m_oldValue(old) {}
    void applyToEntity(KZEntity* entity) override;
    const KZValueHolderPtr& oldValue() const { return m_oldValue; }

private:
    KZValueHolderPtr m_oldValue;
};

// A cleared and an added record in its place would also overwrite an entity the game had set to
// the class default; this one leaves it alone unless the old value equals that default.
class KZETComponentPropChanged : public KZETComponentPropChange {
public:
    // The old value comes first; both have the same type, so swapped arguments would compile and
    // turn the change round.
    KZETComponentPropChanged(int classId, const std::string& name, const KZValueHolderPtr& old,
                             const KZValueHolderPtr& value)
        : KZETComponentPropChange(classId, name), m_oldValue(old), m_value(value) {}
    void applyToEntity(KZEntity* entity) override;
    const KZValueHolderPtr& oldValue() const { return m_oldValue; }
    const KZValueHolderPtr& value() const { return m_value; }

private:
    KZValueHolderPtr m_oldValue;
    KZValueHolderPtr m_value;
};

class KZETChildAdded : public KZEntityTypeChange {
public:
    explicit KZETChildAdded(KZEntityType* child);
    ~KZETChildAdded() override;
    void applyToEntity(KZEntity* entity) override;
    void applyToType(KZEntityType*) override {}
    KZEntityType* child() const { return m_child.get(); }

private:
    boost::intrusive_ptr<KZEntityType> m_child;
};

// Holds no data: the caller picks the live child to remove by passing it to applyToEntity.
class KZETRemoved : public KZEntityTypeChange {
public:
    void applyToEntity(KZEntity* entity) override;
    void applyToType(KZEntityType*) override {}
};

// A difference that live entities cannot follow (includes, unmatched children while comparing).
class KZETOther : public KZEntityTypeChange {
public:
    void applyToEntity(KZEntity*) override {}
    void applyToType(KZEntityType*) override {}
};

// One candidate pairing of a new and an old child definition while children are matched.
class KZChildTypeComparison : public KZRefCounted {
public:
    KZChildTypeComparison(KZEntityType* newChild, KZEntityType* oldChild);
    ~KZChildTypeComparison() override;

    boost::intrusive_ptr<KZEntityType> newChild;
    boost::intrusive_ptr<KZEntityType> oldChild;
    // Starts empty; the constructor compares nothing.
    KZEntityTypeChangeList changes;
};
