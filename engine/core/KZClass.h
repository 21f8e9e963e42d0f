// Class types: the run-time description of a reflected class (properties, methods, static
// functions, constructor, bases, serializer) and the builders its registration chains.
//
// A reflected class puts KZ_REFLECTED_CLASS(T) in its body (KZ_REFLECTED_OBJECT for KZObject
// classes) and defines T::registerClass, which starts with KZClassTypeImpl<T>::instance()->
// declare("T") and chains the builders.
#pragma once

#include "core/KZClassSerializer.h"
#include "core/KZValueHolder.h"

#include <map>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

using KZHolderList = std::vector<KZValueHolderPtr>;

// ---- methods -------------------------------------------------------------------------------

class KZMethod : public KZRefCounted {
public:
    KZType* getResultType() const { return m_resultType; }
    KZClassType* getOwnerType() const { return m_ownerType; }
    const std::vector<KZType*>& getParameterTypes() const { return m_parameterTypes; }

    // Checks the object and the exact argument types first; any mismatch gives the empty
    // holder without a call.
    KZValueHolderPtr call(const KZValueHolderPtr& object, const KZHolderList& arguments);

    virtual KZValueHolderPtr invoke(const KZValueHolderPtr& object,
                                    const KZHolderList& arguments) = 0;

protected:
    KZMethod(KZType* resultType, KZClassType* ownerType, std::vector<KZType*> parameterTypes)
        : m_resultType(resultType), m_ownerType(ownerType),
          m_parameterTypes(std::move(parameterTypes)) {}

private:
    KZType* m_resultType;
    KZClassType* m_ownerType;
    std::vector<KZType*> m_parameterTypes;
};

using KZMethodPtr = boost::intrusive_ptr<KZMethod>;

template <class F, class R, class T, class... A> class KZMethodCaller : public KZMethod {
public:
    explicit KZMethodCaller(F function)
        : KZMethod(typeOf<R>(), T::classType(), {typeOf<A>()...}), m_function(function) {}

    KZValueHolderPtr invoke(const KZValueHolderPtr& object,
                            const KZHolderList& arguments) override {
        if (arguments.size() != sizeof...(A)) {
            return emptyHolder();
        }
        T* self = object->as<T*>();
        return invokeWith(self, arguments, std::index_sequence_for<A...>{});
    }

private:
    template <size_t... I>
    KZValueHolderPtr invokeWith(T* self, const KZHolderList& arguments, std::index_sequence<I...>) {
        if constexpr (std::is_void_v<R>) {
            (self->*m_function)(arguments[I]->template as<KZBareType<A>>()...);
            return emptyHolder();
        } else {
            return makeValueHolder<KZBareType<R>>(
                (self->*m_function)(arguments[I]->template as<KZBareType<A>>()...));
        }
    }

    F m_function;
};

template <class F> class KZMethodImpl;
template <class R, class T, class... A>
class KZMethodImpl<R (T::*)(A...)> : public KZMethodCaller<R (T::*)(A...), R, T, A...> {
public:
    using KZMethodCaller<R (T::*)(A...), R, T, A...>::KZMethodCaller;
};
template <class R, class T, class... A>
class KZMethodImpl<R (T::*)(A...) const> : public KZMethodCaller<R (T::*)(A...) const, R, T, A...> {
public:
    using KZMethodCaller<R (T::*)(A...) const, R, T, A...>::KZMethodCaller;
};

// A method object owned by class T for a member function of T or of one of its bases.
template <class T, class R, class U, class... A> KZMethod* makeMethodOf(R (U::*function)(A...)) {
    return new KZMethodImpl<R (T::*)(A...)>(function);
}
template <class T, class R, class U, class... A>
KZMethod* makeMethodOf(R (U::*function)(A...) const) {
    return new KZMethodImpl<R (T::*)(A...) const>(function);
}

// ---- static functions and constructors -----------------------------------------------------

class KZFunction : public KZRefCounted {
public:
    KZType* getResultType() const { return m_resultType; }
    const std::vector<KZType*>& getParameterTypes() const { return m_parameterTypes; }

    // A wrong number of arguments gives the empty holder; a wrong argument type throws.
    virtual KZValueHolderPtr invoke(const KZHolderList& arguments) = 0;

protected:
    KZFunction(KZType* resultType, std::vector<KZType*> parameterTypes)
        : m_resultType(resultType), m_parameterTypes(std::move(parameterTypes)) {}

private:
    KZType* m_resultType;
    std::vector<KZType*> m_parameterTypes;
};

using KZFunctionPtr = boost::intrusive_ptr<KZFunction>;

template <class F> class KZFunctionImpl;
template <class R, class... A> class KZFunctionImpl<R (*)(A...)> : public KZFunction {
public:
    explicit KZFunctionImpl(R (*function)(A...))
        : KZFunction(typeOf<R>(), {typeOf<A>()...}), m_function(function) {}

    KZValueHolderPtr invoke(const KZHolderList& arguments) override {
        if (arguments.size() != sizeof...(A)) {
            return emptyHolder();
        }
        return invokeWith(arguments, std::index_sequence_for<A...>{});
    }

private:
    template <size_t... I>
    KZValueHolderPtr invokeWith(const KZHolderList& arguments, std::index_sequence<I...>) {
        if constexpr (std::is_void_v<R>) {
            m_function(arguments[I]->template as<KZBareType<A>>()...);
            return emptyHolder();
        } else {
            return makeValueHolder<KZBareType<R>>(
                m_function(arguments[I]->template as<KZBareType<A>>()...));
        }
    }

    R (*m_function)(A...);
};

template <class T> class KZConstructorImplBase : public KZFunction {
protected:
    explicit KZConstructorImplBase(std::vector<KZType*> parameterTypes)
        : KZFunction(typeOf<T*>(), std::move(parameterTypes)) {}
};

// Creates new T(arguments...) and answers a holder of the T*.
template <class T, class... A> class KZConstructorImpl : public KZConstructorImplBase<T> {
public:
    KZConstructorImpl() : KZConstructorImplBase<T>({typeOf<A>()...}) {}

    KZValueHolderPtr invoke(const KZHolderList& arguments) override {
        if (arguments.size() != sizeof...(A)) {
            return emptyHolder();
        }
        return create(arguments, std::index_sequence_for<A...>{});
    }

private:
    template <size_t... I>
    KZValueHolderPtr create(const KZHolderList& arguments, std::index_sequence<I...>) {
        return makeValueHolder<T*>(new T(arguments[I]->template as<KZBareType<A>>()...));
    }
};

template <class T, class A1> using KZConstructorImpl1 = KZConstructorImpl<T, A1>;
template <class T, class A1, class A2> using KZConstructorImpl2 = KZConstructorImpl<T, A1, A2>;

// ---- properties ----------------------------------------------------------------------------

class KZProp : public KZRefCounted {
public:
    bool isReadOnly() const { return m_readOnly; }

    // The object holder carries a pointer to the object.
    virtual KZValueHolderPtr get(const KZValueHolderPtr& object) = 0;
    virtual void set(const KZValueHolderPtr& object, const KZValueHolderPtr& value) = 0;
    virtual KZType* getType() = 0;
    virtual KZClassType* getOwnerType() = 0;

protected:
    explicit KZProp(bool readOnly) : m_readOnly(readOnly) {}

private:
    bool m_readOnly;
};

using KZPropPtr = boost::intrusive_ptr<KZProp>;

// A property read and written through a getter and a setter method (no setter: read-only).
class KZPropGetSet : public KZProp {
public:
    KZPropGetSet(KZMethod* getter, KZMethod* setter)
        : KZProp(setter == nullptr), m_setter(setter), m_getter(getter) {}

    KZValueHolderPtr get(const KZValueHolderPtr& object) override;
    void set(const KZValueHolderPtr& object, const KZValueHolderPtr& value) override;
    KZType* getType() override { return m_getter->getResultType(); }
    KZClassType* getOwnerType() override { return m_getter->getOwnerType(); }

private:
    KZMethodPtr m_setter;
    KZMethodPtr m_getter;
};

// A reference holder of a data member of the object a holder points to (kept alive with it);
// the empty holder when the holder cannot be taken as a pointer to T.
template <class M, class T>
KZValueHolderPtr memberReference(const KZValueHolderPtr& object, M T::*member) {
    KZValueHolderPtr pointer;
    if (!castToClassPointer(object, pointer, T::classType())) {
        return emptyHolder();
    }
    auto* reference = new KZReferenceHolderImpl<M>(pointer->as<T*>()->*member);
    reference->setOwner(pointer);
    return KZValueHolderPtr(reference);
}

template <class P> class KZPropImpl;

// A data member read as a reference to the member and written from any compatible value.
template <class M, class T> class KZPropImpl<M T::*> : public KZProp {
public:
    explicit KZPropImpl(M T::*member) : KZProp(false), m_member(member) {}

    KZValueHolderPtr get(const KZValueHolderPtr& object) override {
        return memberReference(object, m_member);
    }

    void set(const KZValueHolderPtr& object, const KZValueHolderPtr& value) override {
        KZValueHolderPtr pointer;
        KZType* memberType = typeOf<M>();
        if (!value || !castToClassPointer(object, pointer, T::classType()) ||
            !memberType->isCompatible(value->getType())) {
            return;
        }
        KZValueHolderPtr converted = memberType->convert(value);
        if (converted && converted->getType() == memberType) {
            pointer->as<T*>()->*m_member = converted->as<M>();
        }
    }

    KZType* getType() override { return typeOf<M>(); }
    KZClassType* getOwnerType() override { return T::classType(); }

private:
    M T::*m_member;
};

template <class P> class KZPropROImpl;

// A data member exposed read-only, as a reference to it (event members).
template <class M, class T> class KZPropROImpl<M T::*> : public KZProp {
public:
    explicit KZPropROImpl(M T::*member) : KZProp(true), m_member(member) {}

    KZValueHolderPtr get(const KZValueHolderPtr& object) override {
        return memberReference(object, m_member);
    }

    void set(const KZValueHolderPtr&, const KZValueHolderPtr&) override {
        throw KZException("cannot set read-only property!");
    }

    KZType* getType() override { return typeOf<M>(); }
    KZClassType* getOwnerType() override { return T::classType(); }

private:
    M T::*m_member;
};

// ---- class types ---------------------------------------------------------------------------

class KZClassType : public KZType {
public:
    // One direct base with the address conversions between the class and it.
    struct Base {
        KZClassType* type;
        void* (*upcast)(void*);
        void* (*downcast)(void*);
    };

    std::string getName() const override { return KZType::getName(); }
    KZValueHolderPtr convert(const KZValueHolderPtr& holder) override;
    bool fromJson(KZValueHolderPtr& out, const Json::Value& value, KZErrorList& errors) override;
    bool fromString(KZValueHolderPtr& out, const std::string& text, KZErrorList& errors) override;
    void toJson(Json::Value& out, const KZValueHolderPtr& holder) override;
    std::string toString(const KZValueHolderPtr& holder) override;
    bool isCopyable() override;
    bool equals(const KZValueHolderPtr& a, const KZValueHolderPtr& b) override;

    // Frees the object a holder of T* points to.
    virtual void deleteInstance(const KZValueHolderPtr& holder) = 0;
    virtual KZPointerType* getPointerType() = 0;
    // A holder of a pointer to a new heap copy (value types only; others throw).
    virtual KZValueHolderPtr copy(const KZValueHolderPtr& holder) = 0;

    // Lookups through the class and its bases: own entries win, then bases in order.
    KZProp* findProperty(const std::string& name) const;
    bool hasProperty(const std::string& name) const { return findProperty(name) != nullptr; }
    KZType* getPropertyType(const std::string& name) const;
    KZMethod* findMethod(const std::string& name) const;
    KZFunction* findStaticFunction(const std::string& name) const;
    // Throws when the class has no such property.
    KZValueHolderPtr getPropertyValue(const KZValueHolderPtr& object, const std::string& name);
    // An unknown name is ignored; a read-only property is logged and ignored.
    void setPropertyValue(const std::string& name, const KZValueHolderPtr& object,
                          const KZValueHolderPtr& value);
    bool isKindOf(const KZClassType* other) const;
    // The class on the chain below base that derives directly from base (or base itself).
    KZClassType* findInterfaceClass(KZClassType* base);
    // Own and inherited property names, each once, byte-wise order.
    std::vector<std::string> getPropertyNames() const;

    KZFunction* getConstructor() const { return m_constructor.get(); }
    const std::vector<Base>& getBases() const { return m_bases; }
    KZClassType* getInterfaceClass() const { return m_interfaceClass; }
    KZClassSerializer* getSerializer() const { return m_serializer.get(); }
    const std::map<std::string, KZPropPtr>& ownProperties() const { return m_properties; }
    const std::map<std::string, KZMethodPtr>& ownMethods() const { return m_methods; }

    KZClassType& setConstructor(KZFunction* constructor);
    KZClassType& setSerializer(KZClassSerializer* serializer);
    KZClassType& setInterfaceClass(KZClassType* interfaceClass);
    KZClassType& addStaticFunction(const std::string& name, KZFunction* function);
    KZClassType& addPropertyObject(const std::string& name, KZProp* property);
    KZClassType& addMethodObject(const std::string& name, KZMethod* method);
    KZClassType& addBaseType(const Base& base);

    // The address of an object seen as from, seen as to: up or down the registered bases.
    // Unrelated classes leave it unchanged.
    static void* castAddress(void* address, KZClassType* from, KZClassType* to);

protected:
    KZClassType() : KZType(KZTypeKindClass), m_serializer(new KZClassSerializer()) {}

private:
    // The entry of that name in one of the tables: this class's own first, then each base's
    // in declaration order, depth first.
    template <class V>
    V* findEntry(std::map<std::string, boost::intrusive_ptr<V>> KZClassType::*table,
                 const std::string& name) const {
        auto found = (this->*table).find(name);
        if (found != (this->*table).end()) {
            return found->second.get();
        }
        for (const Base& base : m_bases) {
            if (V* entry = base.type->findEntry(table, name)) {
                return entry;
            }
        }
        return nullptr;
    }

    bool upcast(void* address, const KZClassType* to, void*& out) const;
    bool downcast(void* address, const KZClassType* from, void*& out) const;
    void collectPropertyNames(std::vector<std::string>& names) const;

    std::map<std::string, KZPropPtr> m_properties;
    std::map<std::string, KZMethodPtr> m_methods;
    std::map<std::string, KZFunctionPtr> m_staticFunctions;
    KZFunctionPtr m_constructor;
    std::vector<Base> m_bases;
    KZClassType* m_interfaceClass = nullptr;
    KZClassSerializerPtr m_serializer;
};

template <class T> class KZClassTypeImpl : public KZClassType {
public:
    // The one class type object of T, empty until T::registerClass fills it.
    static KZClassTypeImpl* instance() {
        static KZClassTypeImpl* type = new KZClassTypeImpl();
        return type;
    }

    // What T::classType answers: the object, registered on first use.
    static KZClassTypeImpl* registeredInstance() {
        KZClassTypeImpl* type = instance();
        if (!type->isRegistered()) {
            T::registerClass();
        }
        return type;
    }

    // ---- registration builders, chained from declare --------------------------------------

    KZClassTypeImpl& declare(const std::string& name) {
        if (getKind() != KZTypeKindClass) {
            throw KZException("registering class on a non-class type!");
        }
        declareName(name);
        return *this;
    }

    template <class... A> KZClassTypeImpl& addConstructor() {
        setConstructor(new KZConstructorImpl<T, A...>());
        return *this;
    }

    template <class B> KZClassTypeImpl& addBase() {
        static_assert(std::is_base_of_v<B, T>, "a reflected base must be a base class");
        Base base;
        base.type = B::classType();
        base.upcast = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
        base.downcast = [](void* p) -> void* { return static_cast<T*>(static_cast<B*>(p)); };
        addBaseType(base);
        return *this;
    }

    KZClassTypeImpl& storeInterfaceClass(KZClassType* base) {
        setInterfaceClass(findInterfaceClass(base));
        return *this;
    }

    KZClassTypeImpl& setSerializer(KZClassSerializer* serializer) {
        KZClassType::setSerializer(serializer);
        return *this;
    }

    KZClassTypeImpl& addStaticFunction(const std::string& name, KZFunction* function) {
        KZClassType::addStaticFunction(name, function);
        return *this;
    }
    template <class R, class... A>
    KZClassTypeImpl& addStaticFunction(const std::string& name, R (*function)(A...)) {
        return addStaticFunction(name, new KZFunctionImpl<R (*)(A...)>(function));
    }

    template <class G, class S>
    KZClassTypeImpl& addProperty(const std::string& name, G getter, S setter) {
        addPropertyObject(name, new KZPropGetSet(makeMethodOf<T>(getter), makeMethodOf<T>(setter)));
        return *this;
    }

    template <class G> KZClassTypeImpl& addReadOnlyProperty(const std::string& name, G getter) {
        addPropertyObject(name, new KZPropGetSet(makeMethodOf<T>(getter), nullptr));
        return *this;
    }

    template <class M, class U> KZClassTypeImpl& addMember(const std::string& name, M U::*member) {
        addPropertyObject(name, new KZPropImpl<M T::*>(member));
        return *this;
    }

    template <class F> KZClassTypeImpl& addMethod(const std::string& name, F function) {
        addMethodObject(name, makeMethodOf<T>(function));
        return *this;
    }

    template <class E, class U> KZClassTypeImpl& addEvent(const std::string& name, E U::*event) {
        addPropertyObject(name, new KZPropROImpl<E T::*>(event));
        return *this;
    }

    // ---- per-class slots ------------------------------------------------------------------

    void deleteInstance(const KZValueHolderPtr& holder) override {
        T* object = holder->as<T*>();
        if constexpr (std::is_destructible_v<T>) {
            delete object;
        } else {
            throw KZException("Can't delete this type!");
        }
    }

    KZPointerType* getPointerType() override { return KZPointerTypeImpl<T*>::instance(); }

    KZValueHolderPtr copy(const KZValueHolderPtr& holder) override {
        if (!holder || holder->getType() != this) {
            return makeValueHolder<int>(0);
        }
        if constexpr (std::is_copy_constructible_v<T>) {
            if (isCopyable()) {
                return makeValueHolder<T*>(new T(holder->as<T>()));
            }
        }
        throw KZException("Can't copy this type!");
    }

private:
    KZClassTypeImpl() = default;
};

// Whether T has a run-time type: built-in types, enums, reflected classes and pointers to them.
template <class T, class = void> struct KZHasClassType : std::false_type {};
template <class T>
struct KZHasClassType<T, std::void_t<decltype(T::classType())>> : std::true_type {};

template <class T> constexpr bool hasRunTimeType() {
    using Bare = KZBareType<T>;
    if constexpr (std::is_pointer_v<Bare>) {
        return hasRunTimeType<std::remove_pointer_t<Bare>>();
    } else if constexpr (std::is_enum_v<Bare> || std::is_same_v<Bare, void> ||
                         std::is_same_v<Bare, bool> || std::is_same_v<Bare, int> ||
                         std::is_same_v<Bare, float> || std::is_same_v<Bare, std::string>) {
        return true;
    } else {
        return KZHasClassType<Bare>::value;
    }
}

// The base name of T's run-time type; "unknown" for a type the reflection does not know
// (containers passed to event listeners, for example).
template <class T> std::string typeBaseNameOf() {
    if constexpr (hasRunTimeType<T>()) {
        return typeOf<T>()->getBaseName();
    } else {
        return "unknown";
    }
}

// In the body of a reflected class T: T::classType, T::classId and the registration function
// that T's source file defines. Leaves the access at public.
#define KZ_REFLECTED_CLASS(T)                                                                      \
public:                                                                                            \
    static KZClassType* classType() {                                                              \
        return KZClassTypeImpl<T>::registeredInstance();                                           \
    }                                                                                              \
    static int classId() {                                                                         \
        return classType()->getId();                                                               \
    }                                                                                              \
    static void registerClass();
