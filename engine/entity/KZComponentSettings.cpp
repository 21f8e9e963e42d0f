/*
 * Holds the property values an entity type sets on one component class, and carries them from JSON
 * to live components. A block is read once, then copied and merged while types are built;
 * comparing two blocks gives the change records of a reload. The list of names and the table of
 * values must stay in step: every listed name has an entry in the table. Changing or clearing a
 * single value edits both and then raises the owner type's eventChanged with one record.
 */
#include "entity/KZComponentSettings.h"

#include "core/KZLog.h"
#include "core/KZObject.h"
#include "entity/KZComponent.h"
#include "entity/KZComponentDefaults.h"
#include "entity/KZEntity.h"
#include "entity/KZEntitySystem.h"
#include "entity/KZEntityType.h"

#include <algorithm>

struct KZComponentSettings::Private {
    KZEntityType* ownerType = nullptr;
    std::string componentClassName;
    int componentClassId = 0;
    KZClassType* componentClassType = nullptr;
    std::vector<std::string> propertyNames;
    KZPropertyTable propertyValues;
};

bool holdsValue(const KZValueHolderPtr& current, const KZValueHolderPtr& value) {
    // Two null holders count as equal and a null against a value as different, so valuesEqual only
    // ever gets two real holders.
    if (!current || !value) {
        return !current && !value;
    }
    return valuesEqual(current, value);
}

KZComponentSettings::KZComponentSettings() : d(std::make_unique<Private>()) {}
KZComponentSettings::~KZComponentSettings() = default;

int KZComponentSettings::interfaceIdOf(KZClassType* classType) {
    if (!classType) {
        return 0;
    }
    KZClassType* interfaceClass = classType->getInterfaceClass();
    // The fallback to the class's own id makes isInterfaceClass true for a class with no interface
    // recorded.
    return interfaceClass ? interfaceClass->getId() : classType->getId();
}

bool KZComponentSettings::readBlock(const std::string& className, const Json::Value& block,
                                    KZErrorList& errors) {
    // Starting from fresh state means a second read keeps nothing of the first, the owner type
    // included.
    d = std::make_unique<Private>();
    KZType* type = KZTypeRegistry::instance()->getTypeByName(className);
    if (!type || type->getKind() != KZTypeKindClass ||
        !KZEntitySystem::isComponentClassId(type->getId())) {
        appendError(errors, "%s is not a valid component name!", className.c_str());
        return false;
    }
    d->componentClassId = type->getId();
    d->componentClassType = static_cast<KZClassType*>(type);
    d->componentClassName = className;
    KZClassSerializer* serializer = d->componentClassType->getSerializer();
    if (!serializer ||
        !serializer->valueTableFromJson(d->propertyValues, d->componentClassType, block, errors)) {
        return false;
    }
    for (const auto& entry : d->propertyValues) {
        d->propertyNames.push_back(entry.first);
    }
    return true;
}

KZComponentSettingsPtr KZComponentSettings::copyFor(KZEntityType* type) const {
    KZComponentSettingsPtr copy(new KZComponentSettings());
    *copy->d = *d;
    // The copied state brought the source's owner along, so it is replaced here.
    copy->d->ownerType = type;
    return copy;
}

void KZComponentSettings::mergeFrom(const KZComponentSettings& other) {
    // A bare interface in other never replaces a more specific class. If this block names
    // interface 5 and other names class 9 derived from it, the result is 9; the other way round, 9
    // stays.
    if (other.d->componentClassId != d->componentClassId && !other.isInterfaceClass()) {
        d->componentClassId = other.d->componentClassId;
        d->componentClassName = other.d->componentClassName;
        d->componentClassType = other.d->componentClassType;
    }
    for (const std::string& name : other.d->propertyNames) {
        // Values set here win: with a=1 here and a=2, b=3 in other, the result is a=1, b=3.
        if (d->propertyValues.count(name) == 0) {
            d->propertyNames.push_back(name);
            d->propertyValues[name] = other.getSettingValue(name);
        }
    }
}

void KZComponentSettings::diff(const KZComponentSettings& old,
                               KZEntityTypeChangeList& changes) const {
    if (old.d->componentClassId != d->componentClassId) {
        KZLOG_ERROR("Trying to compare component settings on different types!");
        return;
    }
    const std::vector<std::string>& oldNames = old.d->propertyNames;
    const std::vector<std::string>& newNames = d->propertyNames;
    auto has = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    std::vector<std::string> common;
    // Equal lists, order included, skip the searches below. Otherwise old names a, b against new
    // names b, c give a cleared record for a, an added record for c, and leave b to be compared by
    // value.
    if (oldNames == newNames) {
        common = newNames;
    } else {
        for (const std::string& name : oldNames) {
            if (!has(newNames, name)) {
                changes.emplace_back(new KZETComponentPropCleared(d->componentClassId, name,
                                                                  old.getSettingValue(name)));
            }
        }
        for (const std::string& name : newNames) {
            if (!has(oldNames, name)) {
                changes.emplace_back(
                    new KZETComponentPropAdded(d->componentClassId, name, getSettingValue(name)));
            } else {
                common.push_back(name);
            }
        }
    }
    for (const std::string& name : common) {
        const KZValueHolderPtr oldValue = old.getSettingValue(name);
        const KZValueHolderPtr newValue = getSettingValue(name);
        if (!holdsValue(oldValue, newValue)) {
            changes.emplace_back(
                new KZETComponentPropChanged(d->componentClassId, name, oldValue, newValue));
        }
    }
}

void KZComponentSettings::applyToEntity(KZEntity* entity) const {
    KZComponent* component = entity->getComponent(d->componentClassId);
    if (!component) {
        component = entity->addComponent(d->componentClassId);
    }
    // Null here means the class could not be built, or the entity already has this interface
    // through a class that does not derive from the one named. Nothing is set then.
    if (!component) {
        return;
    }
    // The component found may be of a class derived from the one named, so properties and defaults
    // are looked up on its own class.
    KZClassType* type = component->getClassType();
    for (const std::string& name : d->propertyNames) {
        KZProp* property = type->findProperty(name);
        if (!property || property->isReadOnly()) {
            continue;
        }
        const KZValueHolderPtr defaultValue =
            KZComponentDefaults::instance()->getDefaultValue(type->getId(), name);
        // A value that differs from the class default is taken as the game's own and kept. With
        // default 1 and setting 5, a component at 1 goes to 5, while one at 3 stays at 3.
        if (holdsValue(component->getPropertyValue(name), defaultValue)) {
            component->setPropertyValue(name, getSettingValue(name));
        }
    }
}

void KZComponentSettings::setIncludedValue(const std::string& name, const KZValueHolderPtr& value) {
    auto found = d->propertyValues.find(name);
    KZEntityTypeChangeList changes;
    if (found == d->propertyValues.end()) {
        // Listed like a value mergeFrom takes, so copies, merges and diffs of these settings
        // carry it on.
        d->propertyNames.push_back(name);
        d->propertyValues[name] = value;
        changes.emplace_back(new KZETComponentPropAdded(d->componentClassId, name, value));
    } else if (!holdsValue(found->second, value)) {
        KZValueHolderPtr old = found->second;
        // The holder is replaced, not written into, because copies of these settings share the old
        // one and the change record still needs it.
        found->second = value;
        changes.emplace_back(new KZETComponentPropChanged(d->componentClassId, name, old, value));
    } else {
        // An equal value changes nothing, so no event is raised.
        return;
    }
    if (d->ownerType) {
        d->ownerType->eventChanged.raise(d->ownerType, changes);
    }
}

void KZComponentSettings::clearValue(const std::string& name) {
    auto found = d->propertyValues.find(name);
    if (found == d->propertyValues.end()) {
        return;
    }
    // Taken before the erase, which invalidates the iterator; the record carries the old value to
    // the listeners.
    KZValueHolderPtr old = found->second;
    d->propertyValues.erase(found);
    d->propertyNames.erase(std::remove(d->propertyNames.begin(), d->propertyNames.end(), name),
                           d->propertyNames.end());
    KZEntityTypeChangeList changes;
    changes.emplace_back(new KZETComponentPropCleared(d->componentClassId, name, old));
    if (d->ownerType) {
        d->ownerType->eventChanged.raise(d->ownerType, changes);
    }
}

KZValueHolderPtr KZComponentSettings::getSettingValue(const std::string& name) const {
    auto found = d->propertyValues.find(name);
    // An unset name gives the empty holder; hasSettingValue tells it from a name that is set to an
    // empty value.
    return found == d->propertyValues.end() ? emptyHolder() : found->second;
}

bool KZComponentSettings::hasSettingValue(const std::string& name) const {
    return d->propertyValues.count(name) != 0;
}

std::string KZComponentSettings::getClassName() const {
    return d->componentClassName;
}
int KZComponentSettings::getClassId() const {
    return d->componentClassId;
}
KZClassType* KZComponentSettings::getClassType() const {
    return d->componentClassType;
}
int KZComponentSettings::getInterfaceId() const {
    // Before a block is read both ids are 0, so the settings count as an interface class and
    // mergeFrom takes no class from them.
    return d->componentClassType ? interfaceIdOf(d->componentClassType) : d->componentClassId;
}
const std::vector<std::string>& KZComponentSettings::getPropertyNames() const {
    return d->propertyNames;
}
const KZPropertyTable& KZComponentSettings::getPropertyValues() const {
    return d->propertyValues;
}
KZEntityType* KZComponentSettings::getOwnerType() const {
    return d->ownerType;
}
void KZComponentSettings::setOwnerType(KZEntityType* type) {
    d->ownerType = type;
}
