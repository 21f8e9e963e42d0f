// Connections between events and their listeners. Each subscription is one counted
// KZEventConnection held by both of its end points; destroying either end point cuts it on both
// sides, so nothing has to unsubscribe by hand before it dies.
#pragma once

#include "core/KZClass.h"
#include "core/KZRefCounted.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class KZEventConnection;
using KZEventConnectionRef = boost::intrusive_ptr<KZEventConnection>;

// An end point's connections by id. Ids only grow, so they are kept in one array in id order:
// adding appends, and cutting finds the id by halving and leaves a hole, closed up once holes
// outnumber the rest. A screen of thousands of entities cuts as many connections when it goes,
// without a node to allocate or free for each.
class KZEventConnectionTable {
public:
    size_t size() const { return m_live; }
    bool empty() const { return m_live == 0; }
    size_t count(int32_t id) const { return find(id) ? 1 : 0; }
    // The connection with the lowest id; null when there is none.
    KZEventConnection* first() const;

private:
    friend class KZEventConnectionEndPoint;
    friend class KZEventConnection;

    void append(int32_t id, KZEventConnection* connection);
    // Drops the id's connection; false when it is not there.
    bool erase(int32_t id);
    const KZEventConnectionRef* find(int32_t id) const;

    std::vector<std::pair<int32_t, KZEventConnectionRef>> m_entries; // holes are null
    size_t m_live = 0;
    size_t m_head = 0; // no live entry before it
};

// Base of everything that can own connections: events and listeners.
class KZEventConnectionEndPoint : private boost::noncopyable {
public:
    KZEventConnectionEndPoint() = default;
    // Cuts every remaining connection. By now the derived parts are gone, so this end point's
    // own connectionRemoved is the no-op below and only the other ends hear of the cut.
    virtual ~KZEventConnectionEndPoint();

    // Told after one of this end point's connections was cut, with its id here.
    virtual void connectionRemoved(int32_t id);

    // Cuts every connection of this end point, lowest id first.
    void disconnectAll();

    const KZEventConnectionTable& connections() const { return m_connections; }
    int32_t nextId() const { return m_nextId; }

private:
    friend class KZEventConnection;

    // Stores the connection under a new id (ids start at 1 and are never reused).
    int32_t registerConnection(KZEventConnection* connection);

    KZEventConnectionTable m_connections;
    int32_t m_nextId = 0;
};

// Base of every listener: entities, components, registries, the application.
class KZEventListener : public KZEventConnectionEndPoint {};

// One subscription of a listener end point to an event end point.
class KZEventConnection : public KZRefCounted {
    // Reflected as "KZEventConnection", without members.
    KZ_REFLECTED_CLASS(KZEventConnection)

    // Creates the connection and registers it at the event first, then at the listener.
    static KZEventConnection* create(KZEventConnectionEndPoint* event,
                                     KZEventConnectionEndPoint* listener);

    // Cuts the connection at both ends: each end point drops it and is told through
    // connectionRemoved. A connection already cut (kept alive by a KZEventConnectionRef after
    // one of its ends died) is left alone.
    void disconnect();

    bool connected() const { return m_event != nullptr; }

    // Null once the connection is cut.
    KZEventConnectionEndPoint* eventEndPoint() const { return m_event; }
    KZEventConnectionEndPoint* listenerEndPoint() const { return m_listener; }
    int32_t eventId() const { return m_eventId; }
    int32_t listenerId() const { return m_listenerId; }

private:
    KZEventConnection() = default;

    KZEventConnectionEndPoint* m_event = nullptr;
    int32_t m_eventId = 0;
    KZEventConnectionEndPoint* m_listener = nullptr;
    int32_t m_listenerId = 0;
};

// Cuts a held connection, if any, and lets go of it.
inline void cutConnection(KZEventConnectionRef& connection) {
    if (connection) {
        connection->disconnect();
        connection.reset();
    }
}
