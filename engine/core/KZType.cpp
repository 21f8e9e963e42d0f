#include "core/KZType.h"

#include "core/KZClass.h"
#include "core/KZValueHolder.h"

#include <sstream>

// ---- KZType and the registry -----------------------------------------------------------------

KZType::KZType(int kind) : m_kind(kind) {
    KZTypeRegistry* registry = KZTypeRegistry::instance();
    // Ids are dense: the type with id n stands at index n - 1.
    registry->m_types.push_back(this);
    m_id = static_cast<int>(registry->m_types.size());
}

void KZType::declareName(const std::string& name) {
    m_name = name;
    m_registered = true;
    KZTypeRegistry::instance()->registerName(this);
}

bool KZType::isCompatible(const KZType* other) const {
    if (other == this) {
        return true;
    }
    if (m_kind == KZTypeKindVoid || other == nullptr) {
        return false;
    }
    if (m_kind == other->m_kind && m_kind != KZTypeKindClass) {
        return true;
    }
    return (m_kind == KZTypeKindIntegral && other->m_kind == KZTypeKindFloat) ||
           (m_kind == KZTypeKindFloat && other->m_kind == KZTypeKindIntegral);
}

KZTypeRegistry::~KZTypeRegistry() {
    for (KZType* type : m_types) {
        delete type;
    }
}

void KZTypeRegistry::registerName(KZType* type) {
    m_names[type->getName()] = type;
}

KZType* KZTypeRegistry::getTypeByName(const std::string& name) const {
    auto found = m_names.find(name);
    return found == m_names.end() ? nullptr : found->second;
}

KZType* KZTypeRegistry::getType(int id) const {
    const int index = id - 1;
    if (index < 0 || index >= static_cast<int>(m_types.size())) {
        return nullptr;
    }
    return m_types[static_cast<size_t>(index)];
}

KZClassType* KZTypeRegistry::getClassType(int id) const {
    KZType* type = getType(id);
    if (!type || type->getKind() != KZTypeKindClass) {
        return nullptr;
    }
    return static_cast<KZClassType*>(type);
}

bool valuesEqual(const KZValueHolderPtr& a, const KZValueHolderPtr& b) {
    if (!a || !b || a->getType() != b->getType()) {
        return false;
    }
    return a->getType()->equals(a, b);
}

namespace {
bool isKind(const KZValueHolderPtr& holder, int kind) {
    return holder && holder->getType()->getKind() == kind;
}
} // namespace

// ---- void ------------------------------------------------------------------------------------

KZVoidType::KZVoidType() : KZType(KZTypeKindVoid) {
    declareName("void");
}

KZVoidType* KZVoidType::instance() {
    static KZVoidType* type = new KZVoidType();
    return type;
}

KZValueHolderPtr KZVoidType::convert(const KZValueHolderPtr&) {
    throw KZException("cannot convert anything to void type!");
}
bool KZVoidType::fromJson(KZValueHolderPtr&, const Json::Value&, KZErrorList&) {
    throw KZException("cannot convert anything to/from void type!");
}
bool KZVoidType::fromString(KZValueHolderPtr&, const std::string&, KZErrorList&) {
    throw KZException("cannot convert anything to/from void type!");
}
void KZVoidType::toJson(Json::Value&, const KZValueHolderPtr&) {
    throw KZException("cannot convert anything to/from void type!");
}
std::string KZVoidType::toString(const KZValueHolderPtr&) {
    throw KZException("cannot convert anything to/from void type!");
}
bool KZVoidType::equals(const KZValueHolderPtr&, const KZValueHolderPtr&) {
    throw KZException("cannot compare void types!");
}

// ---- bool ------------------------------------------------------------------------------------

KZBoolType::KZBoolType() : KZType(KZTypeKindBool) {
    declareName("bool");
}

KZBoolType* KZBoolType::instance() {
    static KZBoolType* type = new KZBoolType();
    return type;
}

KZValueHolderPtr KZBoolType::convert(const KZValueHolderPtr& holder) {
    return isKind(holder, KZTypeKindBool) ? holder : emptyHolder();
}

bool KZBoolType::fromJson(KZValueHolderPtr& out, const Json::Value& value, KZErrorList& errors) {
    if (!value.isBool()) {
        errors.push_back("value type is not bool");
        return false;
    }
    out = makeValueHolder<bool>(value.asBool());
    return true;
}

bool KZBoolType::fromString(KZValueHolderPtr& out, const std::string& text, KZErrorList& errors) {
    if (text == "true" || text == "1") {
        out = makeValueHolder<bool>(true);
    } else if (text == "false" || text == "0") {
        out = makeValueHolder<bool>(false);
    } else {
        errors.push_back("string is not valid bool");
        return false;
    }
    return true;
}

void KZBoolType::toJson(Json::Value& out, const KZValueHolderPtr& holder) {
    if (isKind(holder, KZTypeKindBool)) {
        out = Json::Value(holder->as<bool>());
    }
}

std::string KZBoolType::toString(const KZValueHolderPtr& holder) {
    if (!isKind(holder, KZTypeKindBool)) {
        return "N/A";
    }
    return holder->as<bool>() ? "true" : "false";
}

bool KZBoolType::equals(const KZValueHolderPtr& a, const KZValueHolderPtr& b) {
    return isKind(a, KZTypeKindBool) && isKind(b, KZTypeKindBool) && a->as<bool>() == b->as<bool>();
}

// ---- int -------------------------------------------------------------------------------------

KZIntegralTypeImpl<int>::KZIntegralTypeImpl() {
    declareName("int");
}

KZIntegralTypeImpl<int>* KZIntegralTypeImpl<int>::instance() {
    static KZIntegralTypeImpl* type = new KZIntegralTypeImpl();
    return type;
}

KZValueHolderPtr KZIntegralTypeImpl<int>::convert(const KZValueHolderPtr& holder) {
    if (isKind(holder, KZTypeKindIntegral)) {
        return makeValueHolder<int>(
            static_cast<KZIntegralType*>(holder->getType())->getValue(holder));
    }
    if (isKind(holder, KZTypeKindFloat)) {
        const float value = static_cast<KZFloatType*>(holder->getType())->getFloat(holder);
        return makeValueHolder<int>(static_cast<int>(value));
    }
    return makeValueHolder<int>(0);
}

bool KZIntegralTypeImpl<int>::fromJson(KZValueHolderPtr& out, const Json::Value& value,
                                       KZErrorList& errors) {
    const bool integral =
        (value.type() == Json::intValue || value.type() == Json::uintValue) && value.isInt();
    if (!integral && !value.isBool()) {
        // Integers that do not fit an int are refused too (JsonCpp would throw on them).
        errors.push_back("value type is not integral");
        return false;
    }
    out = makeValueHolder<int>(value.isBool() ? (value.asBool() ? 1 : 0) : value.asInt());
    return true;
}

bool KZIntegralTypeImpl<int>::fromString(KZValueHolderPtr& out, const std::string& text,
                                         KZErrorList&) {
    std::istringstream stream(text);
    int value = 0;
    stream >> value;
    out = makeValueHolder<int>(value);
    return true;
}

void KZIntegralTypeImpl<int>::toJson(Json::Value& out, const KZValueHolderPtr& holder) {
    if (holder && holder->getType() == this) {
        out = Json::Value(holder->as<int>());
    }
}

std::string KZIntegralTypeImpl<int>::toString(const KZValueHolderPtr& holder) {
    if (!holder || holder->getType() != this) {
        return "N/A";
    }
    std::ostringstream stream;
    stream << holder->as<int>();
    return stream.str();
}

bool KZIntegralTypeImpl<int>::equals(const KZValueHolderPtr& a, const KZValueHolderPtr& b) {
    return a && b && a->getType() == this && b->getType() == this && a->as<int>() == b->as<int>();
}

int KZIntegralTypeImpl<int>::getValue(const KZValueHolderPtr& holder) {
    return holder && holder->getType() == this ? holder->as<int>() : 0;
}

// ---- float -----------------------------------------------------------------------------------

KZFloatTypeImpl<float>::KZFloatTypeImpl() {
    declareName("float");
}

KZFloatTypeImpl<float>* KZFloatTypeImpl<float>::instance() {
    static KZFloatTypeImpl* type = new KZFloatTypeImpl();
    return type;
}

KZValueHolderPtr KZFloatTypeImpl<float>::convert(const KZValueHolderPtr& holder) {
    if (isKind(holder, KZTypeKindFloat)) {
        return makeValueHolder<float>(
            static_cast<KZFloatType*>(holder->getType())->getFloat(holder));
    }
    if (isKind(holder, KZTypeKindIntegral)) {
        const int value = static_cast<KZIntegralType*>(holder->getType())->getValue(holder);
        return makeValueHolder<float>(static_cast<float>(value));
    }
    // The shared failure result: an int 0, so callers can tell by the type.
    return makeValueHolder<int>(0);
}

bool KZFloatTypeImpl<float>::fromJson(KZValueHolderPtr& out, const Json::Value& value,
                                      KZErrorList& errors) {
    if (!value.isNumeric() && !value.isBool()) {
        errors.push_back("value type is not numeric");
        return false;
    }
    const double number = value.isBool() ? (value.asBool() ? 1.0 : 0.0) : value.asDouble();
    out = makeValueHolder<float>(static_cast<float>(number));
    return true;
}

bool KZFloatTypeImpl<float>::fromString(KZValueHolderPtr& out, const std::string& text,
                                        KZErrorList&) {
    std::istringstream stream(text);
    float value = 0.0f;
    stream >> value;
    out = makeValueHolder<float>(value);
    return true;
}

void KZFloatTypeImpl<float>::toJson(Json::Value& out, const KZValueHolderPtr& holder) {
    if (holder && holder->getType() == this) {
        out = Json::Value(static_cast<double>(holder->as<float>()));
    }
}

std::string KZFloatTypeImpl<float>::toString(const KZValueHolderPtr& holder) {
    if (!holder || holder->getType() != this) {
        return "N/A";
    }
    std::ostringstream stream;
    stream << holder->as<float>();
    return stream.str();
}

bool KZFloatTypeImpl<float>::equals(const KZValueHolderPtr& a, const KZValueHolderPtr& b) {
    return a && b && a->getType() == this && b->getType() == this &&
           a->as<float>() == b->as<float>();
}

float KZFloatTypeImpl<float>::getFloat(const KZValueHolderPtr& holder) {
    return holder && holder->getType() == this ? holder->as<float>() : 0.0f;
}

// ---- std::string -----------------------------------------------------------------------------

std::string KZStringType::stringOf(const KZValueHolderPtr& holder) {
    if (!isKind(holder, KZTypeKindString)) {
        throw KZException("invalid as request");
    }
    return static_cast<KZStringType*>(holder->getType())->getString(holder);
}

KZStdStringType::KZStdStringType() {
    declareName("std::string");
}

KZStdStringType* KZStdStringType::instance() {
    static KZStdStringType* type = new KZStdStringType();
    return type;
}

KZValueHolderPtr KZStdStringType::convert(const KZValueHolderPtr& holder) {
    if (holder && holder->getType() == this) {
        return holder;
    }
    if (isKind(holder, KZTypeKindString)) {
        return makeValueHolder<std::string>(stringOf(holder));
    }
    return emptyHolder();
}

bool KZStdStringType::fromJson(KZValueHolderPtr& out, const Json::Value& value,
                               KZErrorList& errors) {
    if (!value.isString()) {
        errors.push_back("value type is not string");
        return false;
    }
    out = makeValueHolder<std::string>(value.asString());
    return true;
}

bool KZStdStringType::fromString(KZValueHolderPtr& out, const std::string& text, KZErrorList&) {
    out = makeValueHolder<std::string>(text);
    return true;
}

void KZStdStringType::toJson(Json::Value& out, const KZValueHolderPtr& holder) {
    if (holder && holder->getType() == this) {
        out = Json::Value(holder->as<std::string>());
    }
}

std::string KZStdStringType::toString(const KZValueHolderPtr& holder) {
    if (!holder || holder->getType() != this) {
        return "N/A";
    }
    return holder->as<std::string>();
}

bool KZStdStringType::equals(const KZValueHolderPtr& a, const KZValueHolderPtr& b) {
    return isKind(a, KZTypeKindString) && isKind(b, KZTypeKindString) && stringOf(a) == stringOf(b);
}

const char* KZStdStringType::getCString(const KZValueHolderPtr& holder) {
    return holder && holder->getType() == this ? holder->as<std::string>().c_str() : nullptr;
}

std::string KZStdStringType::getString(const KZValueHolderPtr& holder) {
    return holder && holder->getType() == this ? holder->as<std::string>() : std::string();
}
