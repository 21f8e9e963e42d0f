/*
 * Does the run-time work of reflected classes: calling methods, reading and writing properties by
 * name, comparing objects and converting addresses along the base chain. The builders fill a
 * class's own tables, and lookups search those first and then recurse into the bases, so an entry
 * in a derived class hides one of the same name below it. A get/set property goes through the
 * checked method call, which first casts the object to the class that owns the method.
 */
#include "core/KZClass.h"

#include "core/KZLog.h"

#include <algorithm>

// ---- methods and getter/setter properties ----------------------------------------------------

KZValueHolderPtr KZMethod::call(const KZValueHolderPtr& object, const KZHolderList& arguments) {
    // Receives the object as a pointer to the owner class, the form invoke reads back with
    // as<T*>().
    KZValueHolderPtr self;
    if (!castToClassPointer(object, self, m_ownerType)) {
        return emptyHolder();
    }
    if (arguments.size() != m_parameterTypes.size()) {
        return emptyHolder();
    }
    // Types are compared by identity and nothing is converted: an int holder passed for a float
    // parameter ends the call here. invoke relies on this, because it reads each argument directly
    // as its parameter type.
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (!arguments[i] || arguments[i]->getType() != m_parameterTypes[i]) {
            return emptyHolder();
        }
    }
    return invoke(self, arguments);
}

KZValueHolderPtr KZPropGetSet::get(const KZValueHolderPtr& object) {
    return m_getter->call(object, {});
}

void KZPropGetSet::set(const KZValueHolderPtr& object, const KZValueHolderPtr& value) {
    // The result of the call is dropped, so a value whose type is not exactly the setter's
    // parameter type leaves the object unchanged without any report.
    if (m_setter) {
        m_setter->call(object, {value});
    }
}

// ---- KZType slots ----------------------------------------------------------------------------

KZValueHolderPtr KZClassType::convert(const KZValueHolderPtr& holder) {
    // Only the exact class passes; a holder of a derived class gives the empty holder.
    return holder && holder->getType() == this ? holder : emptyHolder();
}

bool KZClassType::fromJson(KZValueHolderPtr& out, const Json::Value& value, KZErrorList& errors) {
    return m_serializer->fromJson(out, value, errors);
}

bool KZClassType::fromString(KZValueHolderPtr& out, const std::string& text, KZErrorList& errors) {
    return m_serializer->fromString(out, text, errors);
}

void KZClassType::toJson(Json::Value& out, const KZValueHolderPtr& holder) {
    m_serializer->toJson(out, holder, emptyHolder());
}

std::string KZClassType::toString(const KZValueHolderPtr& holder) {
    return m_serializer->toString(holder);
}

bool KZClassType::isCopyable() {
    return m_serializer->isCopyable();
}

// Equality is decided by the registered properties alone, inherited ones included, so two objects
// of a class without properties are equal.
bool KZClassType::equals(const KZValueHolderPtr& a, const KZValueHolderPtr& b) {
    if (!a || !b || a->getType() != this || b->getType() != this) {
        return false;
    }
    // Properties expect a holder of a pointer to the object, not of the object itself.
    KZValueHolderPtr pointerA = makePointerHolder(a);
    KZValueHolderPtr pointerB = makePointerHolder(b);
    for (const std::string& name : getPropertyNames()) {
        KZValueHolderPtr valueA = getPropertyValue(pointerA, name);
        KZValueHolderPtr valueB = getPropertyValue(pointerB, name);
        if (!valueA || !valueB) {
            // At least one value is null here, so they match only when both are.
            if (valueA != valueB) {
                return false;
            }
            continue;
        }
        // A value that is itself of a class type comes back into this method through its own type.
        if (valueA->getType() != valueB->getType() || !valueA->getType()->equals(valueA, valueB)) {
            return false;
        }
    }
    return true;
}

// ---- lookups ---------------------------------------------------------------------------------

KZProp* KZClassType::findProperty(const std::string& name) const {
    return findEntry(&KZClassType::m_properties, name);
}

KZType* KZClassType::getPropertyType(const std::string& name) const {
    KZProp* property = findProperty(name);
    return property ? property->getType() : nullptr;
}

KZMethod* KZClassType::findMethod(const std::string& name) const {
    return findEntry(&KZClassType::m_methods, name);
}

KZFunction* KZClassType::findStaticFunction(const std::string& name) const {
    return findEntry(&KZClassType::m_staticFunctions, name);
}

KZValueHolderPtr KZClassType::getPropertyValue(const KZValueHolderPtr& object,
                                               const std::string& name) {
    KZProp* property = findProperty(name);
    if (!property) {
        throw KZException("Error: getting non-existing property type!");
    }
    return property->get(object);
}

void KZClassType::setPropertyValue(const std::string& name, const KZValueHolderPtr& object,
                                   const KZValueHolderPtr& value) {
    KZProp* property = findProperty(name);
    if (!property) {
        return;
    }
    // Must come before set, which throws for members exposed read-only.
    if (property->isReadOnly()) {
        KZLOG_ERROR("trying to set read-only property!");
        return;
    }
    property->set(object, value);
}

bool KZClassType::isKindOf(const KZClassType* other) const {
    if (other == this) {
        return true;
    }
    return std::any_of(m_bases.begin(), m_bases.end(),
                       [other](const Base& base) { return base.type->isKindOf(other); });
}

// With C derived from B and B from A, asking C for A finds no direct match, recurses into B and
// returns B. The result is null when base is not reached, so the bases must be registered before
// storeInterfaceClass is called.
KZClassType* KZClassType::findInterfaceClass(KZClassType* base) {
    if (base == this) {
        return this;
    }
    for (const Base& direct : m_bases) {
        if (direct.type == base) {
            return this;
        }
        if (KZClassType* found = direct.type->findInterfaceClass(base)) {
            return found;
        }
    }
    return nullptr;
}

void KZClassType::collectPropertyNames(std::vector<std::string>& names) const {
    for (const auto& entry : m_properties) {
        names.push_back(entry.first);
    }
    for (const Base& base : m_bases) {
        base.type->collectPropertyNames(names);
    }
}

std::vector<std::string> KZClassType::getPropertyNames() const {
    std::vector<std::string> names;
    collectPropertyNames(names);
    // unique removes only neighbouring duplicates, so the names are sorted first: b, a, b becomes
    // a, b, b and then a, b. Duplicates arise when a class redefines an inherited name or reaches
    // a base by two paths.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// ---- registration ----------------------------------------------------------------------------

KZClassType& KZClassType::setConstructor(KZFunction* constructor) {
    m_constructor = constructor;
    return *this;
}

KZClassType& KZClassType::setSerializer(KZClassSerializer* serializer) {
    m_serializer = serializer;
    return *this;
}

KZClassType& KZClassType::setInterfaceClass(KZClassType* interfaceClass) {
    m_interfaceClass = interfaceClass;
    return *this;
}

KZClassType& KZClassType::addStaticFunction(const std::string& name, KZFunction* function) {
    // The table shares ownership through the reference count; registering a name again replaces
    // the earlier entry.
    m_staticFunctions[name] = function;
    return *this;
}

KZClassType& KZClassType::addPropertyObject(const std::string& name, KZProp* property) {
    m_properties[name] = property;
    return *this;
}

KZClassType& KZClassType::addMethodObject(const std::string& name, KZMethod* method) {
    m_methods[name] = method;
    return *this;
}

KZClassType& KZClassType::addBaseType(const Base& base) {
    // The order matters: lookups and address conversions take the first base that leads to a
    // match.
    m_bases.push_back(base);
    return *this;
}

// ---- address conversions ---------------------------------------------------------------------

bool KZClassType::upcast(void* address, const KZClassType* to, void*& out) const {
    if (to == this) {
        out = address;
        return true;
    }
    for (const Base& base : m_bases) {
        // Each step may shift the address: if a second base lies 8 bytes into the object, 0x1000
        // becomes 0x1008 before the search goes on from that base. out is written only on success.
        if (base.type->upcast(base.upcast(address), to, out)) {
            return true;
        }
    }
    return false;
}

// Recurses to the class from with the address unchanged, then converts while returning. For D
// derived from C and C from A, an A address becomes a C address and then a D address. The steps
// are static casts without a run-time check, so the object must really be of this class.
bool KZClassType::downcast(void* address, const KZClassType* from, void*& out) const {
    if (from == this) {
        out = address;
        return true;
    }
    for (const Base& base : m_bases) {
        void* inBase = nullptr;
        if (base.type->downcast(address, from, inBase)) {
            out = base.downcast(inBase);
            return true;
        }
    }
    return false;
}

void* KZClassType::castAddress(void* address, KZClassType* from, KZClassType* to) {
    void* out = address;
    if (from == to || !address) {
        return address;
    }
    // A class knows only its bases, so the path up is searched from the source class and the path
    // down from the target class.
    if (from->upcast(address, to, out) || to->downcast(address, from, out)) {
        return out;
    }
    return address;
}
