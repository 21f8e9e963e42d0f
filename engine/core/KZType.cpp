/*
 * Implements the type objects behind value holders, for void, bool, int, float and std::string,
 * and the registry that numbers, names and owns them. A type comes into being on the first call of
 * its instance(): the base constructor enters it in the registry and gives it an id, then its own
 * constructor declares the name. A holder points to its type, and conversion, parsing, printing
 * and comparison go through that type object. Failures show in different ways: parsing returns
 * false with a message, a conversion answers with a holder of another type or a zero value, and
 * void throws.
 */
#include "core/KZType.h"

#include "core/KZClass.h"
#include "core/KZValueHolder.h"

#include <cmath>
#include <limits>
#include <sstream>

// ---- KZType and the registry -----------------------------------------------------------------

KZType::KZType(int kind) : m_kind(kind) {
    KZTypeRegistry* registry = KZTypeRegistry::instance();
    // Ids are dense: the type with id n stands at index n - 1.
    registry->m_types.push_back(this);
    // Read after the push, so the first type gets id 1 and no type gets 0.
    m_id = static_cast<int>(registry->m_types.size());
}

void KZType::declareName(const std::string& name) {
    // The name has to be set before registerName, which reads it back from the type as the key.
    m_name = name;
    m_registered = true;
    KZTypeRegistry::instance()->registerName(this);
}

// Tests by kind whether values may pass between two types. Two different types of one kind match,
// and integral and float match both ways; bool and int do not, and a class type matches only
// itself here.
bool KZType::isCompatible(const KZType* other) const {
    if (other == this) {
        return true;
    }
    // Comes after the identity test, so void still matches void, and before the lines that read
    // other's kind, so null never gets that far.
    if (m_kind == KZTypeKindVoid || other == nullptr) {
        return false;
    }
    if (m_kind == other->m_kind && m_kind != KZTypeKindClass) {
        return true;
    }
    return (m_kind == KZTypeKindIntegral && other->m_kind == KZTypeKindFloat) ||
           (m_kind == KZTypeKindFloat && other->m_kind == KZTypeKindIntegral);
}

// The registry owns the types made with new in the instance() functions. Their static pointers are
// not reset, so no type may be used once the registry is gone.
KZTypeRegistry::~KZTypeRegistry() {
    for (KZType* type : m_types) {
        delete type;
    }
}

void KZTypeRegistry::registerName(KZType* type) {
    // A second type of the same name takes over the name; the earlier one can still be found by
    // its id.
    m_names[type->getName()] = type;
}

KZType* KZTypeRegistry::getTypeByName(const std::string& name) const {
    auto found = m_names.find(name);
    return found == m_names.end() ? nullptr : found->second;
}

KZType* KZTypeRegistry::getType(int id) const {
    const int index = id - 1;
    // Ids of 0 or less and ids not yet given out answer null; id 1 is index 0.
    if (index < 0 || index >= static_cast<int>(m_types.size())) {
        return nullptr;
    }
    return m_types[static_cast<size_t>(index)];
}

KZClassType* KZTypeRegistry::getClassType(int id) const {
    KZType* type = getType(id);
    // The kind is what makes the cast below valid, so only class types may carry KZTypeKindClass.
    if (!type || type->getKind() != KZTypeKindClass) {
        return nullptr;
    }
    return static_cast<KZClassType*>(type);
}

bool valuesEqual(const KZValueHolderPtr& a, const KZValueHolderPtr& b) {
    // The types must be the very same object: int 1 and float 1 are unequal, and so are two null
    // holders. After this test equals receives two holders of its own type.
    if (!a || !b || a->getType() != b->getType()) {
        return false;
    }
    return a->getType()->equals(a, b);
}

namespace {

bool isKind(const KZValueHolderPtr& holder, int kind) {
    return holder && holder->getType()->getKind() == kind;
}

// int, float and std::string write, print, compare and give out only holders of their very own
// type; bool and the string equality accept any type of their kind.
bool isOwn(const KZType* type, const KZValueHolderPtr& holder) {
    // Comparing addresses is enough, because instance() hands out one object per type.
    return holder && holder->getType() == type;
}

// JsonT is the type the value is cast to before it goes into the JSON value. For a null holder or
// one of another type, out keeps what the caller had in it.
template <class T, class JsonT = T>
void writeOwn(const KZType* type, Json::Value& out, const KZValueHolderPtr& holder) {
    if (isOwn(type, holder)) {
        out = Json::Value(static_cast<JsonT>(holder->as<T>()));
    }
}

template <class T> std::string printOwn(const KZType* type, const KZValueHolderPtr& holder) {
    if (!isOwn(type, holder)) {
        return "N/A";
    }
    std::ostringstream stream;
    // The stream's default precision is six significant digits: 1234567.0f prints as 1.23457e+06,
    // so printing a float and reading it back can change it.
    stream << holder->as<T>();
    return stream.str();
}

template <class T>
bool ownValuesEqual(const KZType* type, const KZValueHolderPtr& a, const KZValueHolderPtr& b) {
    // Null or foreign holders are unequal to everything, themselves included. Floats are compared
    // exactly, and NaN is not equal to itself.
    return isOwn(type, a) && isOwn(type, b) && a->as<T>() == b->as<T>();
}

// The fallback looks like a real value to the caller; whoever must tell them apart has to check
// the holder's type first.
template <class T> T ownValueOr(const KZType* type, const KZValueHolderPtr& holder, T fallback) {
    return isOwn(type, holder) ? holder->as<T>() : fallback;
}

// Reads a number the way a standard input stream does: leading blanks skipped, reading stops at
// the first character that cannot continue it, no number gives 0.
template <class T> KZValueHolderPtr readNumber(const std::string& text) {
    std::istringstream stream(text);
    T value{};
    // As an int "12abc" gives 12, "3.7" gives 3 and "abc" gives 0. A number too large for T is
    // stored as the largest value of T.
    stream >> value;
    return makeValueHolder<T>(value);
}

// Truncated toward zero; values beyond the int range stop at its ends and NaN gives 0 (a plain
// cast is undefined for them).
int truncateToInt(float value) {
    // NaN fails both comparisons below and would reach the cast, so it is sorted out first.
    if (std::isnan(value)) {
        return 0;
    }
    // The bound is 2^31, which a float holds exactly; 2147483647 has no float of its own and would
    // round up to it. The largest float below is 2147483520, which fits.
    if (value >= 2147483648.0f) {
        return std::numeric_limits<int>::max();
    }
    // Strictly less, because -2^31 is both an exact float and a valid int.
    if (value < -2147483648.0f) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

// The value of an integral or float holder as T (int or float); false for any other holder.
template <class T> bool numberOf(const KZValueHolderPtr& holder, T& value) {
    // Asks the holder's own type for the number, so every integral or float type works here, not
    // just int and float. When the answer is false, value is left as the caller set it.
    if (isKind(holder, KZTypeKindIntegral)) {
        // An int turned into a float can be rounded: 16777217 becomes 16777216.
        value = static_cast<T>(static_cast<KZIntegralType*>(holder->getType())->getValue(holder));
        return true;
    }
    if (isKind(holder, KZTypeKindFloat)) {
        const float number = static_cast<KZFloatType*>(holder->getType())->getFloat(holder);
        if constexpr (std::is_same_v<T, int>) {
            value = truncateToInt(number);
        } else {
            value = number;
        }
        return true;
    }
    return false;
}

} // namespace

// ---- void ------------------------------------------------------------------------------------

KZVoidType::KZVoidType() : KZType(KZTypeKindVoid) {
    declareName("void");
}

KZVoidType* KZVoidType::instance() {
    // Created on the first call and never deleted here, since the registry deletes it. The other
    // instance() functions work the same way.
    static KZVoidType* type = new KZVoidType();
    return type;
}

// There are no void values, so each operation on them throws rather than report an ordinary
// failure.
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
    // A bool holder is passed on as it is, not copied. Numbers are not turned into bools.
    return isKind(holder, KZTypeKindBool) ? holder : emptyHolder();
}

bool KZBoolType::fromJson(KZValueHolderPtr& out, const Json::Value& value, KZErrorList& errors) {
    // Strict: the JSON numbers 0 and 1 are refused, though fromString takes the texts "0" and "1".
    // On failure out is not touched.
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
        // Only the four exact spellings count, so "True" or " true" ends here.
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
    // The kinds are tested first, so as<bool>() is read only from bool holders.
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
    int value = 0;
    // The result can be ignored because value already holds the 0 meant for holders without a
    // number. A float 3.9 gives 3, and a bool holder gives 0 even when true, as its kind is not a
    // number.
    numberOf(holder, value);
    return makeValueHolder<int>(value);
}

bool KZIntegralTypeImpl<int>::fromJson(KZValueHolderPtr& out, const Json::Value& value,
                                       KZErrorList& errors) {
    // JsonCpp's isInt also accepts a real with a whole value such as 3.0; the test of the stored
    // type keeps those out. isInt then checks the range, so 3000000000 is refused.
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
    // Cannot fail: text without a number is read as 0 and no error is added.
    out = readNumber<int>(text);
    return true;
}

void KZIntegralTypeImpl<int>::toJson(Json::Value& out, const KZValueHolderPtr& holder) {
    writeOwn<int>(this, out, holder);
}

std::string KZIntegralTypeImpl<int>::toString(const KZValueHolderPtr& holder) {
    return printOwn<int>(this, holder);
}

bool KZIntegralTypeImpl<int>::equals(const KZValueHolderPtr& a, const KZValueHolderPtr& b) {
    return ownValuesEqual<int>(this, a, b);
}

int KZIntegralTypeImpl<int>::getValue(const KZValueHolderPtr& holder) {
    // numberOf calls this through the holder's own type, so the 0 is met only when a caller passes
    // a foreign or null holder.
    return ownValueOr<int>(this, holder, 0);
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
    float value = 0.0f;
    // Unlike the conversion to int, a failure can be seen here, so a caller must check the
    // result's type before reading a float from it. Bools and strings fail.
    if (numberOf(holder, value)) {
        return makeValueHolder<float>(value);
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
    // Read as a double and then narrowed, so 0.1 becomes the nearest float.
    const double number = value.isBool() ? (value.asBool() ? 1.0 : 0.0) : value.asDouble();
    out = makeValueHolder<float>(static_cast<float>(number));
    return true;
}

bool KZFloatTypeImpl<float>::fromString(KZValueHolderPtr& out, const std::string& text,
                                        KZErrorList&) {
    out = readNumber<float>(text);
    return true;
}

void KZFloatTypeImpl<float>::toJson(Json::Value& out, const KZValueHolderPtr& holder) {
    // Stored as a double, which shows the float's exact value: 0.1f is written as about
    // 0.100000001490116.
    writeOwn<float, double>(this, out, holder);
}

std::string KZFloatTypeImpl<float>::toString(const KZValueHolderPtr& holder) {
    return printOwn<float>(this, holder);
}

bool KZFloatTypeImpl<float>::equals(const KZValueHolderPtr& a, const KZValueHolderPtr& b) {
    return ownValuesEqual<float>(this, a, b);
}

float KZFloatTypeImpl<float>::getFloat(const KZValueHolderPtr& holder) {
    return ownValueOr<float>(this, holder, 0.0f);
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
    // An own holder is shared with the caller; another string type's text is put into a new
    // std::string holder.
    if (isOwn(this, holder)) {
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
    // The text is taken as it stands, with no quotes or escapes interpreted, and cannot fail.
    out = makeValueHolder<std::string>(text);
    return true;
}

void KZStdStringType::toJson(Json::Value& out, const KZValueHolderPtr& holder) {
    writeOwn<std::string>(this, out, holder);
}

std::string KZStdStringType::toString(const KZValueHolderPtr& holder) {
    // A string that really reads "N/A" gives the same answer as a holder of another type.
    return ownValueOr<std::string>(this, holder, "N/A");
}

bool KZStdStringType::equals(const KZValueHolderPtr& a, const KZValueHolderPtr& b) {
    // The kind tests keep stringOf from throwing. Strings of different string types can be equal
    // here, while valuesEqual turns such a pair away before asking.
    return isKind(a, KZTypeKindString) && isKind(b, KZTypeKindString) && stringOf(a) == stringOf(b);
}

const char* KZStdStringType::getCString(const KZValueHolderPtr& holder) {
    // Null marks a foreign holder, which getString cannot tell from an empty string.
    return isOwn(this, holder) ? holder->as<std::string>().c_str() : nullptr;
}

std::string KZStdStringType::getString(const KZValueHolderPtr& holder) {
    return ownValueOr<std::string>(this, holder, std::string());
}
