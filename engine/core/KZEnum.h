// Reflected enums: named integer types whose values have names, so enum-typed properties are
// read from and written to JSON and text by value name.
#pragma once

#include "core/KZValueHolder.h"

#include <map>
#include <string>
#include <type_traits>

class KZEnumType : public KZType {
public:
    std::string getName() const override { return KZType::getName(); }
    bool fromJson(KZValueHolderPtr& out, const Json::Value& value, KZErrorList& errors) override;
    bool fromString(KZValueHolderPtr& out, const std::string& text, KZErrorList& errors) override;
    void toJson(Json::Value& out, const KZValueHolderPtr& holder) override;
    std::string toString(const KZValueHolderPtr& holder) override;
    bool isCopyable() override { return true; }
    bool equals(const KZValueHolderPtr& a, const KZValueHolderPtr& b) override;

    // The held value of a holder of this very type; another holder throws.
    virtual int getValue(const KZValueHolderPtr& holder) = 0;

    // A later pair with the same value or name replaces the earlier entry of that map.
    void addValueName(int value, const std::string& name);
    const std::map<int, std::string>& valueNames() const { return m_valueNames; }
    const std::map<std::string, int>& nameValues() const { return m_nameValues; }

protected:
    KZEnumType() : KZType(KZTypeKindEnum) {}

    // A holder of this type carrying value.
    virtual KZValueHolderPtr makeHolder(int value) = 0;

private:
    std::map<int, std::string> m_valueNames;
    std::map<std::string, int> m_nameValues;
};

template <class E> class KZEnumTypeImpl : public KZEnumType {
    static_assert(std::is_enum_v<E>, "KZEnumTypeImpl takes an enum");

public:
    static KZEnumTypeImpl* instance() {
        static KZEnumTypeImpl* type = new KZEnumTypeImpl();
        return type;
    }

    // Names the enum and enters it in the registry; values follow with addValue.
    KZEnumTypeImpl& declare(const std::string& name) {
        if (getKind() != KZTypeKindEnum) {
            throw KZException("registering enum on a non-enum type!");
        }
        declareName(name);
        return *this;
    }

    KZEnumTypeImpl& addValue(E value, const std::string& name) {
        addValueName(static_cast<int>(value), name);
        return *this;
    }

    // Any integer becomes a value of E, named or not; other kinds give the int 0 holder.
    KZValueHolderPtr convert(const KZValueHolderPtr& holder) override {
        if (holder && holder->getType() == this) {
            return holder;
        }
        if (holder && holder->getType()->getKind() == KZTypeKindIntegral) {
            const int value = static_cast<KZIntegralType*>(holder->getType())->getValue(holder);
            return makeHolder(value);
        }
        return makeValueHolder<int>(0);
    }

    int getValue(const KZValueHolderPtr& holder) override {
        if (!holder) {
            throw KZException("invalid as request");
        }
        return static_cast<int>(holder->as<E>());
    }

protected:
    KZValueHolderPtr makeHolder(int value) override {
        return makeValueHolder<E>(static_cast<E>(value));
    }

private:
    KZEnumTypeImpl() = default;
};
