// A bound member-function call: an object pointer, the member function and a thunk that knows
// the object's class. Events store these as their listeners; copying one is copying three words.
#pragma once

#include <cstddef>
#include <tuple>

template <class Sig> class FastDelegate;

template <class R, class... Args> class FastDelegate<R(Args...)> {
public:
    using Signature = R(Args...);
    using Arguments = std::tuple<Args...>;

    FastDelegate() = default;

    // Binds method to object. The static_cast to the method's class does the pointer adjustment
    // a base-class method needs when object is of a derived class.
    template <class T, class X>
    FastDelegate(T* object, R (X::*method)(Args...))
        : m_object(static_cast<X*>(object)), m_method(reinterpret_cast<GenericMethod>(method)),
          m_thunk(&callMethod<X, R (X::*)(Args...)>) {}

    template <class T, class X>
    FastDelegate(const T* object, R (X::*method)(Args...) const)
        : m_object(const_cast<X*>(static_cast<const X*>(object))),
          m_method(reinterpret_cast<GenericMethod>(method)),
          m_thunk(&callMethod<const X, R (X::*)(Args...) const>) {}

    R operator()(Args... args) const { return m_thunk(m_object, m_method, args...); }

    bool empty() const { return m_thunk == nullptr; }
    explicit operator bool() const { return m_thunk != nullptr; }

    // The object the delegate calls, already adjusted to the method's class.
    void* object() const { return m_object; }

private:
    // Member-function pointers of any class share one representation, so the method is kept as a
    // pointer to a member of this stand-in class and cast back to its own type in the thunk.
    class Generic {};
    using GenericMethod = R (Generic::*)(Args...);
    using Thunk = R (*)(void*, GenericMethod, Args...);

    template <class X, class Method>
    static R callMethod(void* object, GenericMethod method, Args... args) {
        X* self = static_cast<X*>(object);
        return (self->*reinterpret_cast<Method>(method))(static_cast<Args&&>(args)...);
    }

    void* m_object = nullptr;
    GenericMethod m_method = nullptr;
    Thunk m_thunk = nullptr;
};
