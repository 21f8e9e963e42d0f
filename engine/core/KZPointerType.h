// Run-time types of pointers T*: the type an object has when it is handed to property and
// method calls. Pointer types take an id but are never entered in the name map.
#pragma once

#include "core/KZValueHolder.h"

#include <type_traits>

class KZPointerType : public KZType {
public:
    KZType* getPointeeType() const { return m_pointee; }

    // The carried address when the holder's type is this very pointer type, else null.
    virtual void* getRawPointer(const KZValueHolderPtr& holder) = 0;

    std::string getName() const override { return m_pointee->getName() + "*"; }
    std::string getBaseName() const override { return m_pointee->getBaseName(); }
    bool fromJson(KZValueHolderPtr& out, const Json::Value& value, KZErrorList& errors) override;
    bool fromString(KZValueHolderPtr& out, const std::string& text, KZErrorList& errors) override;
    void toJson(Json::Value& out, const KZValueHolderPtr& holder) override;
    std::string toString(const KZValueHolderPtr&) override { return getName(); }
    bool isCopyable() override { return true; }
    bool equals(const KZValueHolderPtr& a, const KZValueHolderPtr& b) override;

protected:
    explicit KZPointerType(KZType* pointee) : KZType(KZTypeKindPointer), m_pointee(pointee) {}

    // The address of a pointer holder retyped as a pointer to this type's pointee. Between
    // related classes the address is moved to the right sub-object (multiple inheritance).
    void* retypedAddress(const KZValueHolderPtr& holder) const;

private:
    KZType* m_pointee;
};

template <class P> class KZPointerTypeImpl : public KZPointerType {
    static_assert(std::is_pointer_v<P>, "KZPointerTypeImpl takes a pointer type");
    using Pointee = std::remove_pointer_t<P>;

public:
    static KZPointerTypeImpl* instance() {
        if (!s_instance) {
            // Registering the pointee may itself ask for this pointer type.
            KZType* pointee = typeOf<Pointee>();
            if (!s_instance) {
                s_instance = new KZPointerTypeImpl(pointee);
            }
        }
        return s_instance;
    }

    // A pointer holder of any pointer type becomes a holder of P (0 holder otherwise).
    KZValueHolderPtr convert(const KZValueHolderPtr& holder) override {
        if (!holder || holder->getType()->getKind() != KZTypeKindPointer) {
            return makeValueHolder<int>(0);
        }
        return makeValueHolder<P>(static_cast<P>(retypedAddress(holder)));
    }

    void* getRawPointer(const KZValueHolderPtr& holder) override {
        if (!holder || holder->getType() != this) {
            return nullptr;
        }
        return static_cast<void*>(holder->as<P>());
    }

private:
    explicit KZPointerTypeImpl(KZType* pointee) : KZPointerType(pointee) {}

    static inline KZPointerTypeImpl* s_instance = nullptr;
};
