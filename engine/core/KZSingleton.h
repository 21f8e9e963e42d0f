// Lazily created engine services. Under KZSingletonAutoDestroy the instance is destroyed at
// exit, in reverse order of the end of construction (a singleton made inside another's
// constructor outlives it); KZSingletonNoDestroy leaves the destruction to the class itself.
#pragma once

#include <cstdlib>

struct KZSingletonAutoDestroy {
    static constexpr bool destroyAtExit = true;
};
struct KZSingletonNoDestroy {
    static constexpr bool destroyAtExit = false;
};

template <class T, class DestroyPolicy = KZSingletonAutoDestroy> class KZSingleton {
public:
    static T* instance() {
        if (!s_instance) {
            T* created = new T();
            s_instance = created;
            // Registered after the constructor returned: the exit order follows construction ends.
            if constexpr (DestroyPolicy::destroyAtExit) {
                std::atexit(&KZSingleton::destroyAtExit);
            }
        }
        return s_instance;
    }

    // The instance when it exists; never creates one.
    static T* existingInstance() { return s_instance; }

    // Without an instance there is nothing to do: making one only to delete it would run its
    // destructor's work (a shutdown step, say) twice.
    static void destroy() {
        if (s_instance) {
            delete s_instance;
            s_instance = nullptr;
        }
    }

protected:
    KZSingleton() = default;
    ~KZSingleton() = default;

    // For classes that destroy themselves (KZSingletonNoDestroy).
    static void forgetInstance() { s_instance = nullptr; }

private:
    static void destroyAtExit() { destroy(); }

    static inline T* s_instance = nullptr;
};
