// Intrusive reference count under entities, components, connections, value holders, files
// and resources. Holders use boost::intrusive_ptr; the last release deletes the object.
#pragma once

#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>

class KZRefCounted : private boost::noncopyable {
public:
    KZRefCounted() = default;
    virtual ~KZRefCounted() = default;

    int refCount() const { return m_refCount; }

    void addRef() { ++m_refCount; }
    void releaseRef() {
        if (--m_refCount == 0) {
            delete this;
        }
    }

    // Drops the reference a raw counted pointer holds and clears it; null is left alone.
    template <class T> static void release(T*& ptr) {
        if (ptr) {
            T* p = ptr;
            ptr = nullptr;
            p->releaseRef();
        }
    }

private:
    int m_refCount = 0;
};

inline void intrusive_ptr_add_ref(KZRefCounted* p) {
    p->addRef();
}
inline void intrusive_ptr_release(KZRefCounted* p) {
    p->releaseRef();
}
