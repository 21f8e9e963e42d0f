/*
 * Links an event and a listener through a shared connection that each end keeps in its own table
 * under its own id. create registers the connection with both ends; disconnect, called directly or
 * from disconnectAll when an end is destroyed, erases both entries and notifies both ends. Tables
 * stay sorted by id, and an erased entry remains as an empty slot until the table is compacted.
 */
#include "core/KZEventConnection.h"

#include <algorithm>

KZEventConnection* KZEventConnectionTable::first() const {
    return m_live == 0 ? nullptr : m_entries[m_head].second.get();
}

void KZEventConnectionTable::append(int32_t id, KZEventConnection* connection) {
    // With nothing live, the rest are empty slots, so they are dropped before the new entry
    // becomes the head.
    if (m_live == 0) {
        m_entries.clear();
        m_head = 0;
    }
    m_entries.emplace_back(id, KZEventConnectionRef(connection));
    ++m_live;
}

const KZEventConnectionRef* KZEventConnectionTable::find(int32_t id) const {
    const auto at = std::lower_bound(m_entries.begin() + static_cast<std::ptrdiff_t>(m_head),
                                     m_entries.end(), id,
                                     [](const std::pair<int32_t, KZEventConnectionRef>& entry,
                                        int32_t key) { return entry.first < key; });
    return at != m_entries.end() && at->first == id && at->second ? &at->second : nullptr;
}

bool KZEventConnectionTable::erase(int32_t id) {
    auto* found = const_cast<KZEventConnectionRef*>(find(id));
    if (!found) {
        return false;
    }
    // Only the reference goes; the id stays in its slot, so the binary search in find still works.
    found->reset();
    --m_live;
    while (m_head < m_entries.size() && !m_entries[m_head].second) {
        ++m_head;
    }
    // Compacts once empty slots clearly outnumber live ones: with 3 live, at 15 entries. remove_if
    // keeps the order, so ids remain sorted.
    if (m_entries.size() > 2 * m_live + 8) {
        m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                       [](const std::pair<int32_t, KZEventConnectionRef>& entry) {
                                           return !entry.second;
                                       }),
                        m_entries.end());
        m_head = 0;
    }
    return true;
}

KZEventConnectionEndPoint::~KZEventConnectionEndPoint() {
    // The derived part is already gone, so this end gets the base connectionRemoved, while the
    // other end still gets its override.
    disconnectAll();
}

void KZEventConnectionEndPoint::connectionRemoved(int32_t) {}

void KZEventConnectionEndPoint::disconnectAll() {
    while (!m_connections.empty()) {
        // Every connection in the table is still connected, so disconnect erases this entry.
        KZEventConnectionRef connection = m_connections.first();
        connection->disconnect();
    }
}

int32_t KZEventConnectionEndPoint::registerConnection(KZEventConnection* connection) {
    const int32_t id = m_nextId + 1;
    // Ids only grow, so every new entry goes at the end of the table.
    m_connections.append(id, connection);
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
    // Cleared before either end is told, so a nested disconnect from a callback returns at once;
    // the locals above carry what is still needed.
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
