// One component block of an entity type: the component class it names and the property values
// it sets, each in a shared value holder. Types copy, merge and compare these when they are
// built and reloaded.
#pragma once

#include "core/KZClassSerializer.h"
#include "core/KZErrorList.h"
#include "core/KZRefCounted.h"
#include "entity/KZEntityTypeChange.h"

#include <boost/intrusive_ptr.hpp>
#include <json/json.h>
#include <memory>
#include <string>
#include <vector>

class KZClassType;
class KZEntity;
class KZEntityType;
class KZComponentSettings;

using KZComponentSettingsPtr = boost::intrusive_ptr<KZComponentSettings>;

class KZComponentSettings : public KZRefCounted {
public:
    KZComponentSettings();
    ~KZComponentSettings() override;

    // Reads the block of the named component class; false with messages in errors.
    bool readBlock(const std::string& className, const Json::Value& block, KZErrorList& errors);
    // Same class and values (the same holders), owned by type.
    KZComponentSettingsPtr copyFor(KZEntityType* type) const;
    // Takes a specialized class from other and the values this one does not set.
    void mergeFrom(const KZComponentSettings& other);
    // Appends the property records that lead from old to these settings.
    void diff(const KZComponentSettings& old, KZEntityTypeChangeList& changes) const;
    // Gets or creates the component and sets the values it still holds at their class defaults.
    void applyToEntity(KZEntity* entity) const;
    // Changes one value that an include gives, telling the owner type's listeners.
    void setIncludedValue(const std::string& name, const KZValueHolderPtr& value);
    void clearValue(const std::string& name);

    KZValueHolderPtr getSettingValue(const std::string& name) const;
    bool hasSettingValue(const std::string& name) const;
    std::string getClassName() const;

    int getClassId() const;
    KZClassType* getClassType() const;
    // The id of the class's interface (its ancestor derived directly from KZComponent).
    int getInterfaceId() const;
    bool isInterfaceClass() const { return getInterfaceId() == getClassId(); }
    const std::vector<std::string>& getPropertyNames() const;
    const KZPropertyTable& getPropertyValues() const;
    KZEntityType* getOwnerType() const;
    void setOwnerType(KZEntityType* type);

    // The interface id of a component class, or the class's own id when it has none recorded.
    static int interfaceIdOf(KZClassType* classType);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Whether the holder's value equals the other's: same type object and that type says so.
bool holdsValue(const KZValueHolderPtr& current, const KZValueHolderPtr& value);
