// Typed multicast events. Owners declare KZEvent<void(Args...)> members; listeners are member
// functions of KZEventListener objects. Listeners run in the order they were added, an addition
// takes effect at the next raise, and a removal takes effect at once without making a raise skip
// or repeat another listener.
#pragma once

#include "core/FastDelegate.h"
#include "core/KZClass.h"
#include "core/KZEventConnection.h"
#include "core/KZLog.h"
#include "core/KZRefCounted.h"
#include "core/KZVector.h"

#include <algorithm>
#include <boost/intrusive_ptr.hpp>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

// A queued change of an event, run by the event's next raise.
class KZEventChange : public KZRefCounted {
public:
    virtual void apply() = 0;
};

// Base of every event; reflected as "KZEvent".
class KZEventBase : public KZEventConnectionEndPoint {
    KZ_REFLECTED_CLASS(KZEventBase)

    KZEventBase() = default;

    // Cuts one listener by its connection id at this event; flag set means "active listeners
    // only", leaving queued additions alone.
    virtual void removeListener(int32_t id, bool flag);

    // Runs the queued changes in the order they were queued, then drops them.
    void applyChanges() {
        if (!m_pendingChanges.empty()) {
            applyPendingChanges();
        }
    }

    size_t pendingChangeCount() const { return m_pendingChanges.size(); }

    // The reflected class name of an event whose listeners take arguments of these base type
    // names: "KZEvent_" followed by the names joined by "_", or "KZEvent_void" without arguments.
    static std::string makeClassName(const std::vector<std::string>& argumentBaseNames);

protected:
    void queueChange(KZEventChange* change) { m_pendingChanges.emplace_back(change); }

    std::vector<boost::intrusive_ptr<KZEventChange>> m_pendingChanges;

private:
    void applyPendingChanges();
};

template <class Delegate> class KZEventImpl;

// The queued addition of one listener.
template <class Delegate> class KZEventAddListenerChange : public KZEventChange {
public:
    KZEventAddListenerChange(int32_t id, KZEventImpl<Delegate>* event, const Delegate& delegate)
        : m_id(id), m_event(event), m_delegate(delegate) {}

    void apply() override { m_event->activateListener(m_id, m_delegate); }

    int32_t connectionId() const { return m_id; }

private:
    int32_t m_id;
    KZEventImpl<Delegate>* m_event;
    Delegate m_delegate;
};

// The listener table of one listener signature.
template <class Delegate> class KZEventImpl : public KZEventBase {
public:
    void connectionRemoved(int32_t id) override { removeListener(id, false); }

    void removeListener(int32_t id, bool flag) override {
        const int active = findListener(id);
        if (active >= 0) {
            // Moves any raise's registered iterator back when the id is at or before it.
            m_listeners.removeAt(active);
            return;
        }
        const auto resting = findResting(id);
        if (resting != m_resting.end()) {
            m_resting.erase(resting);
            return;
        }
        if (!flag) {
            // Queued in the order of their ids, which only grow.
            const auto queued = std::lower_bound(
                m_pendingChanges.begin(), m_pendingChanges.end(), id,
                [](const boost::intrusive_ptr<KZEventChange>& change, int32_t key) {
                    return addition(change)->connectionId() < key;
                });
            if (queued != m_pendingChanges.end() && addition(*queued)->connectionId() == id) {
                m_pendingChanges.erase(queued);
                return;
            }
        }
        KZLOG_ERROR("trying to remove non-existing connection!");
    }

    // Runs first whenever a listener is added; events that replay state to new listeners
    // override it.
    virtual void onListenerAdded(const Delegate&) {}

    // Active and resting listeners.
    size_t listenerCount() const { return m_listeners.size() + m_resting.size(); }

    // Takes an active listener out of the raises while it has nothing to do: an idle sprite
    // among hundreds would otherwise be called every frame only to return. It keeps its place;
    // false when the id is not active.
    bool restListener(int32_t id) {
        const int active = findListener(id);
        if (active < 0) {
            return false;
        }
        m_resting.push_back(m_listeners[static_cast<size_t>(active)]);
        m_listeners.removeAt(active);
        return true;
    }

    // Puts a resting listener back in its place at once, as if it had never left: a raise under
    // way still reaches it when its place lies ahead. Anything else is left alone.
    void wakeListener(int32_t id) {
        const auto resting = findResting(id);
        if (resting == m_resting.end()) {
            return;
        }
        const Listener listener = *resting;
        m_resting.erase(resting);
        const auto& listeners = m_listeners.elements();
        const auto at =
            std::lower_bound(listeners.begin(), listeners.end(), id,
                             [](const Listener& other, int32_t key) { return other.id < key; });
        m_listeners.insertAt(static_cast<int>(at - listeners.begin()), listener);
    }

protected:
    friend class KZEventAddListenerChange<Delegate>;

    // An active listener: its connection's id and what it calls.
    struct Listener {
        int32_t id;
        Delegate delegate;
        bool operator==(const Listener& other) const { return id == other.id; }
    };

    void activateListener(int32_t id, const Delegate& delegate) {
        m_listeners.push_back(Listener{id, delegate});
    }

    // Listener additions are the only changes an event queues.
    static KZEventAddListenerChange<Delegate>*
    addition(const boost::intrusive_ptr<KZEventChange>& change) {
        return static_cast<KZEventAddListenerChange<Delegate>*>(change.get());
    }

    // Listeners are activated in the order of their ids, so the list is sorted by id: found by
    // halving, not by walking the whole list for each listener that goes. -1 when absent.
    int findListener(int32_t id) const {
        const auto& listeners = m_listeners.elements();
        const auto at = std::lower_bound(
            listeners.begin(), listeners.end(), id,
            [](const Listener& listener, int32_t key) { return listener.id < key; });
        if (at != listeners.end() && at->id == id) {
            return static_cast<int>(at - listeners.begin());
        }
        const auto any = std::find_if(listeners.begin(), listeners.end(),
                                      [id](const Listener& l) { return l.id == id; });
        return any != listeners.end() ? static_cast<int>(any - listeners.begin()) : -1;
    }

    typename std::vector<Listener>::iterator findResting(int32_t id) {
        return std::find_if(m_resting.begin(), m_resting.end(),
                            [id](const Listener& l) { return l.id == id; });
    }

    // In the order they were added, side by side: a raise reads them in one pass. Destroyed with
    // the event, it clears the iterator of any raise still running.
    KZVector<Listener> m_listeners;
    // Listeners taken out of the raises until they are woken.
    std::vector<Listener> m_resting;
};

template <class Sig> class KZEvent;

template <class... Args>
class KZEvent<void(Args...)> : public KZEventImpl<FastDelegate<void(Args...)>> {
public:
    using Signature = void(Args...);
    using Delegate = FastDelegate<Signature>;
    // The listeners' argument types, for the reflected class name.
    using Arguments = std::tuple<Args...>;

    // Events are reflected classes so that owners can expose them as read-only properties.
    static KZClassType* classType() { return KZClassTypeImpl<KZEvent>::registeredInstance(); }
    static int classId() { return classType()->getId(); }
    static void registerClass() {
        KZClassTypeImpl<KZEvent>* type = KZClassTypeImpl<KZEvent>::instance();
        const std::string name = KZEventBase::makeClassName({typeBaseNameOf<Args>()...});
        // Naming the arguments may register a class that already declared this event.
        if (!type->isRegistered()) {
            type->declare(name).template addBase<KZEventBase>();
        }
    }

    // The first event of a signature declares its class.
    KZEvent() { classType(); }

    // Subscribes delegate with listener as the connection's other end. The result is not counted
    // for the caller: it is valid until the connection is cut. Keep it in a KZEventConnectionRef
    // to disconnect later without caring whether either end died meanwhile.
    KZEventConnection* addListener(const Delegate& delegate, KZEventConnectionEndPoint* listener) {
        this->onListenerAdded(delegate);
        KZEventConnection* connection = KZEventConnection::create(this, listener);
        this->queueChange(
            new KZEventAddListenerChange<Delegate>(connection->eventId(), this, delegate));
        return connection;
    }

    // Subscribes a member function of a listener object (a KZEventListener).
    template <class T, class X> KZEventConnection* connect(T* object, void (X::*method)(Args...)) {
        return addListener(Delegate(object, method), static_cast<KZEventListener*>(object));
    }
    template <class T, class X>
    KZEventConnection* connect(T* object, void (X::*method)(Args...) const) {
        return addListener(Delegate(static_cast<const T*>(object), method),
                           static_cast<KZEventListener*>(object));
    }

    // Calls the active listeners in order. Safe against listeners that add or remove listeners,
    // raise this event again, or destroy the event itself.
    void raise(Args... args) {
        this->applyChanges();
        auto& listeners = this->m_listeners;
        if (listeners.empty()) {
            return;
        }
        typename KZVector<typename KZEventImpl<Delegate>::Listener>::ScopedIterator it(listeners);
        while (it.position < static_cast<int>(listeners.size())) {
            // A copy: the listener may remove itself, erasing its entry.
            const Delegate delegate = listeners[static_cast<size_t>(it.position)].delegate;
            delegate(args...);
            // The destroyed event's listener list has let go of the iterator.
            if (!it.vector()) {
                return;
            }
            it.next();
        }
    }
};
