// Run-time types of reflected values: the type base, the built-in types (void, bool, int, float,
// std::string) and the registry that numbers every type and finds types by name.
#pragma once

#include "core/KZErrorList.h"
#include "core/KZException.h"
#include "core/KZSingleton.h"

#include <boost/intrusive_ptr.hpp>
#include <json/value.h>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

class KZValueHolder;
using KZValueHolderPtr = boost::intrusive_ptr<KZValueHolder>;

// The kind tells which subclass a KZType pointer may be cast down to. castToClassPointer, for
// instance, checks for KZTypeKindPointer before its static_cast to KZPointerType. A type built
// with the wrong kind would make such a cast undefined.
enum KZTypeKind {
    KZTypeKindVoid = 0,
    KZTypeKindBool = 1,
    KZTypeKindIntegral = 2,
    KZTypeKindFloat = 3,
    KZTypeKindString = 4,
    KZTypeKindClass = 5,
    KZTypeKindEnum = 6,
    KZTypeKindPointer = 7,
};

class KZClassType;

// Types are compared by address: KZValueHolder::as throws unless the holder's type pointer equals
// typeOf<T>(), and valuesEqual wants the same object on both sides. A value type must therefore
// have a single type object. The conversions work on holders, so code can handle a value without
// knowing its C++ type.
class KZType {
public:
    // A copy would have another address and so would not match holders made with the first object.
    KZType(const KZType&) = delete;
    KZType& operator=(const KZType&) = delete;
    virtual ~KZType() = default;

    virtual std::string getName() const { return m_name; }
    virtual std::string getBaseName() const { return getName(); }
    virtual KZValueHolderPtr convert(const KZValueHolderPtr& holder) = 0;
    // The value comes back through out, success through the return value. Pointer types throw from
    // fromJson, fromString and toJson instead, so check the kind first where one may turn up.
    virtual bool fromJson(KZValueHolderPtr& out, const Json::Value& value, KZErrorList& errors) = 0;
    virtual bool fromString(KZValueHolderPtr& out, const std::string& text,
                            KZErrorList& errors) = 0;
    virtual void toJson(Json::Value& out, const KZValueHolderPtr& holder) = 0;
    virtual std::string toString(const KZValueHolderPtr& holder) = 0;
    virtual bool isCopyable() = 0;
    // valuesEqual asks this only once both type objects are the same. Asked directly, the pointer
    // version also compares holders of two different pointer types.
    virtual bool equals(const KZValueHolderPtr& a, const KZValueHolderPtr& b) = 0;

    int getId() const { return m_id; }
    bool isRegistered() const { return m_registered; }
    int getKind() const { return m_kind; }

    // Whether a value of type other may be used where this type is expected.
    bool isCompatible(const KZType* other) const;

protected:
    explicit KZType(int kind);

    // Gives the type its name and enters it in the registry's name map.
    void declareName(const std::string& name);

private:
    int m_id;
    bool m_registered = false;
    // The base getName answers this until a name is set. registerName files a type under getName,
    // so entering it too early would put it under "unknown".
    std::string m_name = "unknown";
    int m_kind;
};

// Shared by the whole program through the singleton, so an id or name can be stored and resolved
// later. KZCOAutoPtrBase, for example, keeps only a class id and looks up the class when it tests
// its pointer.
class KZTypeRegistry : public KZSingleton<KZTypeRegistry> {
public:
    // Enters the type under its getName; a type registered earlier under that name is replaced.
    void registerName(KZType* type);
    KZType* getTypeByName(const std::string& name) const;
    KZType* getType(int id) const;
    // Be ready for null here: KZCOAutoPtrBase::tested treats it as a failed test.
    KZClassType* getClassType(int id) const;
    int typeCount() const { return static_cast<int>(m_types.size()); }

private:
    // The constructor and destructor are private, so the singleton base needs friendship to create
    // and destroy the registry.
    friend class KZSingleton<KZTypeRegistry>;
    friend class KZType;
    KZTypeRegistry() = default;
    ~KZTypeRegistry();

    std::vector<KZType*> m_types;
    std::map<std::string, KZType*> m_names;
};

class KZVoidType : public KZType {
public:
    static KZVoidType* instance();
    KZValueHolderPtr convert(const KZValueHolderPtr& holder) override;
    bool fromJson(KZValueHolderPtr& out, const Json::Value& value, KZErrorList& errors) override;
    bool fromString(KZValueHolderPtr& out, const std::string& text, KZErrorList& errors) override;
    void toJson(Json::Value& out, const KZValueHolderPtr& holder) override;
    std::string toString(const KZValueHolderPtr& holder) override;
    bool isCopyable() override { return true; }
    bool equals(const KZValueHolderPtr& a, const KZValueHolderPtr& b) override;

private:
    // Private, so that outside code must go through instance() and comparison by address keeps
    // working. The other concrete types here do the same.
    KZVoidType();
};

class KZBoolType : public KZType {
public:
    static KZBoolType* instance();
    KZValueHolderPtr convert(const KZValueHolderPtr& holder) override;
    bool fromJson(KZValueHolderPtr& out, const Json::Value& value, KZErrorList& errors) override;
    bool fromString(KZValueHolderPtr& out, const std::string& text, KZErrorList& errors) override;
    void toJson(Json::Value& out, const KZValueHolderPtr& holder) override;
    std::string toString(const KZValueHolderPtr& holder) override;
    bool isCopyable() override { return true; }
    bool equals(const KZValueHolderPtr& a, const KZValueHolderPtr& b) override;

private:
    KZBoolType();
};

// Lets code that has checked for KZTypeKindIntegral read an int without naming the concrete
// template type.
class KZIntegralType : public KZType {
public:
    virtual int getValue(const KZValueHolderPtr& holder) = 0;

protected:
    KZIntegralType() : KZType(KZTypeKindIntegral) {}
};

// Left undefined on purpose of the specialisation below: only int has a body here, so using
// another T without its own specialisation fails to compile.
template <class T> class KZIntegralTypeImpl;

template <> class KZIntegralTypeImpl<int> : public KZIntegralType {
public:
    static KZIntegralTypeImpl* instance();
    KZValueHolderPtr convert(const KZValueHolderPtr& holder) override;
    bool fromJson(KZValueHolderPtr& out, const Json::Value& value, KZErrorList& errors) override;
    bool fromString(KZValueHolderPtr& out, const std::string& text, KZErrorList& errors) override;
    void toJson(Json::Value& out, const KZValueHolderPtr& holder) override;
    std::string toString(const KZValueHolderPtr& holder) override;
    bool isCopyable() override { return true; }
    bool equals(const KZValueHolderPtr& a, const KZValueHolderPtr& b) override;
    int getValue(const KZValueHolderPtr& holder) override;

private:
    KZIntegralTypeImpl();
};

class KZFloatType : public KZType {
public:
    virtual float getFloat(const KZValueHolderPtr& holder) = 0;
    virtual float getValue(const KZValueHolderPtr& holder) = 0;

protected:
    KZFloatType() : KZType(KZTypeKindFloat) {}
};

template <class T> class KZFloatTypeImpl;

template <> class KZFloatTypeImpl<float> : public KZFloatType {
public:
    static KZFloatTypeImpl* instance();
    KZValueHolderPtr convert(const KZValueHolderPtr& holder) override;
    bool fromJson(KZValueHolderPtr& out, const Json::Value& value, KZErrorList& errors) override;
    bool fromString(KZValueHolderPtr& out, const std::string& text, KZErrorList& errors) override;
    void toJson(Json::Value& out, const KZValueHolderPtr& holder) override;
    std::string toString(const KZValueHolderPtr& holder) override;
    bool isCopyable() override { return true; }
    bool equals(const KZValueHolderPtr& a, const KZValueHolderPtr& b) override;
    float getFloat(const KZValueHolderPtr& holder) override;
    // Forwards to getFloat, so a change there reaches both readers.
    float getValue(const KZValueHolderPtr& holder) override { return getFloat(holder); }

private:
    KZFloatTypeImpl();
};

class KZStringType : public KZType {
public:
    // The result is a bare pointer without ownership, so use it only while the text behind it
    // lives. getString returns a string of its own.
    virtual const char* getCString(const KZValueHolderPtr& holder) = 0;
    virtual std::string getString(const KZValueHolderPtr& holder) = 0;

    // The text of a holder whose type is of kind string.
    static std::string stringOf(const KZValueHolderPtr& holder);

protected:
    KZStringType() : KZType(KZTypeKindString) {}
};

class KZStdStringType : public KZStringType {
public:
    static KZStdStringType* instance();
    KZValueHolderPtr convert(const KZValueHolderPtr& holder) override;
    bool fromJson(KZValueHolderPtr& out, const Json::Value& value, KZErrorList& errors) override;
    bool fromString(KZValueHolderPtr& out, const std::string& text, KZErrorList& errors) override;
    void toJson(Json::Value& out, const KZValueHolderPtr& holder) override;
    std::string toString(const KZValueHolderPtr& holder) override;
    bool isCopyable() override { return true; }
    bool equals(const KZValueHolderPtr& a, const KZValueHolderPtr& b) override;
    const char* getCString(const KZValueHolderPtr& holder) override;
    std::string getString(const KZValueHolderPtr& holder) override;

private:
    KZStdStringType();
};

// True when both holders carry the same type object and that type finds the values equal.
bool valuesEqual(const KZValueHolderPtr& a, const KZValueHolderPtr& b);

// The run-time type of T. Built-in types are fixed; pointers, enums and reflected classes get
// their type object on first use (a class is registered by its first T::classType).
template <class T> class KZPointerTypeImpl;
// A declaration is enough here because KZTypeOf names these templates only in dependent code. The
// full definition must be visible where typeOf is instantiated for a pointer or an enum.
template <class E> class KZEnumTypeImpl;

// The type a value of T is held as: no const, volatile or reference, and no const pointee.
template <class T> struct KZBareTypeOf {
    using Decayed = std::remove_cv_t<std::remove_reference_t<T>>;
    using type =
        std::conditional_t<std::is_pointer_v<Decayed>,
                           std::add_pointer_t<std::remove_cv_t<std::remove_pointer_t<Decayed>>>,
                           Decayed>;
};
// For example, const int& becomes int, and const KZ2DVec* const& loses the reference, the outer
// const and then the pointee's const, giving KZ2DVec*. Only one pointer level is stripped: const
// int** stays as it is.
template <class T> using KZBareType = typename KZBareTypeOf<T>::type;

// Expects a T already stripped by KZBareType. The explicit specialisations below win over this
// general case, so the built-in types never reach the branches here.
template <class T> struct KZTypeOf {
    static KZType* get() {
        // The test must be if constexpr: the branches not taken are discarded, and T::classType()
        // would not compile for a pointer or an enum.
        if constexpr (std::is_pointer_v<T>) {
            return KZPointerTypeImpl<T>::instance();
        } else if constexpr (std::is_enum_v<T>) {
            return KZEnumTypeImpl<T>::instance();
        } else {
            // Any remaining T must offer a static classType(). typeOf<double>() therefore fails at
            // compile time rather than at run time.
            return T::classType();
        }
    }
};
template <> struct KZTypeOf<void> {
    static KZType* get() { return KZVoidType::instance(); }
};
template <> struct KZTypeOf<bool> {
    static KZType* get() { return KZBoolType::instance(); }
};
template <> struct KZTypeOf<int> {
    static KZType* get() { return KZIntegralTypeImpl<int>::instance(); }
};
template <> struct KZTypeOf<float> {
    static KZType* get() { return KZFloatTypeImpl<float>::instance(); }
};
template <> struct KZTypeOf<std::string> {
    static KZType* get() { return KZStdStringType::instance(); }
};

// Stripping T first makes int, const int and const int& share one type object. Without it,
// as<const int>() would not match a holder made for int.
template <class T> KZType* typeOf() {
    return KZTypeOf<KZBareType<T>>::get();
}
