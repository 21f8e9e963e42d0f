// Value holders: counted boxes that carry one value with its run-time type. A holder either
// holds a copy (ints, texts, value types, pointers) or refers to an object that lives elsewhere.
#pragma once

#include "core/KZRefCounted.h"
#include "core/KZType.h"

#include <string>
#include <type_traits>

class KZValueHolder : public KZRefCounted {
public:
    KZType* getType() const { return m_type; }

    virtual bool isReference() const = 0;
    // A new holder of a pointer to the carried value.
    virtual KZValueHolderPtr addressOf() = 0;
    // A new holder referring to the object a carried pointer points to.
    virtual KZValueHolderPtr dereference() = 0;
    virtual void* getData() = 0;

    // The carried value; no conversion is made, a holder of another type throws.
    template <class T> T& as() {
        if (m_type != typeOf<T>()) {
            throw KZException("invalid as request");
        }
        return *static_cast<T*>(getData());
    }

protected:
    explicit KZValueHolder(KZType* type) : m_type(type) {}

    // Keeps the holder whose storage this one points into alive as long as this one.
    void keepAlive(const KZValueHolderPtr& owner) { m_owner = owner; }

private:
    template <class T> friend class KZValueHolderImpl;
    template <class T> friend class KZReferenceHolderImpl;

    KZType* m_type;
    KZValueHolderPtr m_owner;
};

inline void intrusive_ptr_add_ref(KZValueHolder* p) {
    p->addRef();
}
inline void intrusive_ptr_release(KZValueHolder* p) {
    p->releaseRef();
}

// Failed calls answer with it; every user tests a result for null.
inline const KZValueHolderPtr& emptyHolder() {
    static const KZValueHolderPtr empty;
    return empty;
}

template <class T> class KZValueHolderImplBase : public KZValueHolder {
protected:
    KZValueHolderImplBase() : KZValueHolder(typeOf<T>()) {}
};

template <class T> class KZReferenceHolderImpl;

template <class T> class KZValueHolderImpl : public KZValueHolderImplBase<T> {
public:
    explicit KZValueHolderImpl(const T& value) : m_value(value) {}

    bool isReference() const override { return false; }

    KZValueHolderPtr addressOf() override {
        if constexpr (std::is_pointer_v<T>) {
            throw KZException("trying to create pointer to pointer!");
        } else {
            KZValueHolderPtr pointer(new KZValueHolderImpl<T*>(&m_value));
            pointer->keepAlive(KZValueHolderPtr(this));
            return pointer;
        }
    }

    KZValueHolderPtr dereference() override {
        if constexpr (std::is_pointer_v<T>) {
            if (!m_value) {
                throw KZException("trying to dereference null pointer!");
            }
            KZValueHolderPtr reference(
                new KZReferenceHolderImpl<std::remove_pointer_t<T>>(*m_value));
            reference->keepAlive(this->m_owner);
            return reference;
        } else {
            throw KZException("trying to make reference from pointer that is not pointer!");
        }
    }

    void* getData() override { return &m_value; }

private:
    T m_value;
};

template <class T> class KZReferenceHolderImpl : public KZValueHolderImplBase<T> {
public:
    explicit KZReferenceHolderImpl(T& object) : m_object(&object) {}

    bool isReference() const override { return true; }

    KZValueHolderPtr addressOf() override {
        KZValueHolderPtr pointer(new KZValueHolderImpl<T*>(m_object));
        pointer->keepAlive(this->m_owner);
        return pointer;
    }

    KZValueHolderPtr dereference() override {
        throw KZException("can't make references from references");
    }

    void* getData() override { return m_object; }

    // For holders of a member inside an object that another holder carries.
    void setOwner(const KZValueHolderPtr& owner) { this->keepAlive(owner); }

private:
    T* m_object;
};

template <class T> KZValueHolderPtr makeValueHolder(const T& value) {
    using Bare = KZBareType<T>;
    if constexpr (std::is_pointer_v<Bare>) {
        return KZValueHolderPtr(new KZValueHolderImpl<Bare>(const_cast<Bare>(value)));
    } else {
        return KZValueHolderPtr(new KZValueHolderImpl<Bare>(value));
    }
}

// The holder does not own the object, which must outlive it.
template <class T> KZValueHolderPtr makeReferenceHolder(T& object) {
    using Bare = std::remove_cv_t<T>;
    return KZValueHolderPtr(new KZReferenceHolderImpl<Bare>(const_cast<Bare&>(object)));
}

// A holder of a pointer to what the holder carries; a pointer holder throws.
KZValueHolderPtr makePointerHolder(const KZValueHolderPtr& holder);

// Makes out a holder of a pointer to the given class when in carries a pointer to it or to a
// class derived from it; false (out unchanged) otherwise.
bool castToClassPointer(const KZValueHolderPtr& in, KZValueHolderPtr& out, KZClassType* classType);

#include "core/KZEnum.h"
#include "core/KZPointerType.h"
