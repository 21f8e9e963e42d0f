// The counted handle of one open file. The back end that opened it is its owner and carries
// out every operation on it; releasing the last reference to a file still open closes it.
#pragma once

#include "core/KZRefCounted.h"

#include <boost/intrusive_ptr.hpp>

class KZFSAbstract;

class KZFile : public KZRefCounted {
public:
    explicit KZFile(KZFSAbstract* owner) : m_owner(owner) {}
    // Derived handles close themselves in their own destructors, while they are still whole;
    // this one only covers a handle class that does not.
    ~KZFile() override;

    // The back end that opened the file; null once it is closed.
    KZFSAbstract* owner() const { return m_owner; }
    void setOwner(KZFSAbstract* owner) { m_owner = owner; }

protected:
    // Closes the file through its owner when it is still open.
    void closeIfOpen();

private:
    KZFSAbstract* m_owner;
};

using KZFilePtr = boost::intrusive_ptr<KZFile>;
