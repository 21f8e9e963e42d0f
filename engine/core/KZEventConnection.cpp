#include "core/KZEventConnection.h"

KZEventConnectionEndPoint::~KZEventConnectionEndPoint() {
    disconnectAll();
}

void KZEventConnectionEndPoint::connectionRemoved(int32_t) {}

void KZEventConnectionEndPoint::disconnectAll() {
    while (!m_connections.empty()) {
        // Every connection in the map is still connected, so disconnect erases this entry.
        KZEventConnectionRef connection = m_connections.begin()->second;
        connection->disconnect();
    }
}

int32_t KZEventConnectionEndPoint::registerConnection(KZEventConnection* connection) {
    const int32_t id = m_nextId + 1;
    // Ids only grow, so every new entry goes at the end of the map.
    m_connections.emplace_hint(m_connections.end(), id, KZEventConnectionRef(connection));
    m_nextId = id;
    return id;
}

KZEventConnection* KZEventConnection::create(KZEventConnectionEndPoint* event,
                                             KZEventConnectionEndPoint* listener) {
    KZEventConnection* connection = new KZEventConnection();
    connection->m_event = event;
    connection->m_eventId = event->registerConnection(connection);
    connection->m_listener = listener;
    connection->m_listenerId = listener->registerConnection(connection);
    return connection;
}

void KZEventConnection::disconnect() {
    if (!m_event) {
        return;
    }
    // The end points hold the only counted references; keep this alive until both are told.
    KZEventConnectionRef self(this);
    KZEventConnectionEndPoint* event = m_event;
    KZEventConnectionEndPoint* listener = m_listener;
    const int32_t eventId = m_eventId;
    const int32_t listenerId = m_listenerId;
    m_event = nullptr;
    m_listener = nullptr;

    event->m_connections.erase(eventId);
    event->connectionRemoved(eventId);
    listener->m_connections.erase(listenerId);
    listener->connectionRemoved(listenerId);
}

void KZEventConnection::registerClass() {
    KZClassTypeImpl<KZEventConnection>::instance()->declare("KZEventConnection");
}
