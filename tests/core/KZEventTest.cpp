/*
 * Tests events, their listeners and the connection objects that join the two. connect only queues
 * a listener; the next raise, nested ones included, moves queued listeners into the active list
 * and calls them in order of addition. A cut takes effect at once, even in the middle of a raise,
 * and destroying either end cuts the connection at the other. Much of the code below has listeners
 * cut, add, rest or destroy things from inside their handlers and compares the shared call log
 * with the expected order.
 */
#include "core/KZEvent.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

using IntEvent = KZEvent<void(int)>;

// A listener that records its name in a shared call log and then runs an optional action.
class Probe : public KZEventListener {
public:
    Probe(std::string name, std::vector<std::string>* calls)
        : name(std::move(name)), calls(calls) {}

    // The name is logged before the action runs, so a call counts even when the action cuts or
    // destroys this probe.
    void handle(int) {
        calls->push_back(name);
        if (action) {
            action();
        }
    }

    // Keeps only the latest connection. A probe that listens twice still has both, but connection
    // then points at the second.
    KZEventConnection* listenTo(IntEvent& event) {
        connection = event.connect(this, &Probe::handle);
        return connection;
    }

    std::string name;
    std::vector<std::string>* calls;
    std::function<void()> action;
    // A plain pointer that holds no reference. Both ends let go of a connection when it is cut, so
    // don't use this afterwards unless a KZEventConnectionRef keeps the object alive.
    KZEventConnection* connection = nullptr;
};

// Listeners named by a letter, connected in order to one event.
struct EventFixture : ::testing::Test {
    // The returned reference survives later additions, because the vector holds pointers and the
    // probes themselves don't move.
    Probe& add(const std::string& name) {
        probes.push_back(std::make_unique<Probe>(name, &calls));
        probes.back()->listenTo(event);
        return *probes.back();
    }
    // Clears the log first, so the result covers this raise alone, including raises nested in it.
    std::vector<std::string> raise() {
        calls.clear();
        event.raise(0);
        return calls;
    }

    // Members are destroyed in reverse order: the probes go first, then the event, and last the
    // log the probes point to.
    std::vector<std::string> calls;
    IntEvent event;
    std::vector<std::unique_ptr<Probe>> probes;
};

// GoogleTest allows one stderr capture at a time, so run must not start another.
std::string captureStderr(const std::function<void()>& run) {
    ::testing::internal::CaptureStderr();
    run();
    return ::testing::internal::GetCapturedStderr();
}

TEST_F(EventFixture, ListenersRunInOrderOfAddition) {
    add("a");
    Probe& b = add("b");
    add("c");
    EXPECT_THAT(raise(), ElementsAre("a", "b", "c"));
    EXPECT_THAT(raise(), ElementsAre("a", "b", "c"));

    // Removal closes the gap: c keeps its place after a, and d joins at the end instead of taking
    // b's old place.
    b.connection->disconnect();
    add("d");
    EXPECT_THAT(raise(), ElementsAre("a", "c", "d"));
}

TEST_F(EventFixture, SameDelegateAddedTwiceIsCalledTwice) {
    Probe& a = add("a");
    // Duplicates aren't merged. Each connect makes its own connection, which has to be cut
    // separately.
    a.listenTo(event);
    EXPECT_THAT(raise(), ElementsAre("a", "a"));
    EXPECT_EQ(a.connections().size(), 2u);
}

TEST_F(EventFixture, ArgumentsReachTheListener) {
    KZEvent<void(const std::string&, int)> textEvent;
    struct Receiver : KZEventListener {
        void onText(const std::string& text, int n) { got = text + std::to_string(n); }
        std::string got;
    } receiver;
    textEvent.connect(&receiver, &Receiver::onText);
    textEvent.raise("x", 7);
    EXPECT_EQ(receiver.got, "x7");
}

TEST_F(EventFixture, AdditionDuringRaiseWaitsForTheNextRaise) {
    Probe& a = add("a");
    add("b");
    a.action = [&] {
        // Without this the second raise would add another listener.
        a.action = nullptr;
        add("late");
    };
    EXPECT_THAT(raise(), ElementsAre("a", "b"));
    EXPECT_THAT(raise(), ElementsAre("a", "b", "late"));
}

TEST_F(EventFixture, NestedRaiseAppliesQueuedAdditionsForTheOuterRaiseToo) {
    Probe& a = add("a");
    add("b");
    a.action = [&] {
        // The action has to be cleared before the inner raise, which calls a again and would
        // otherwise nest without end.
        a.action = nullptr;
        add("late");
        event.raise(1);
    };
    // The inner raise runs a, b, late; the outer one continues with b and reaches late.
    EXPECT_THAT(raise(), ElementsAre("a", "a", "b", "late", "b", "late"));
}

TEST_F(EventFixture, NestedRaiseSurvivesRemovalsInBothLevels) {
    Probe& a = add("a");
    Probe& b = add("b");
    Probe& c = add("c");
    int depth = 0;
    // The inner b is level 1 and cuts a, which lies before the position of both raises, so neither
    // may lose its place. The outer b is level 0 and cuts c after the inner raise has called it.
    // In the second raise b gets level 2 and does nothing.
    b.action = [&] {
        const int level = depth++;
        if (level == 0) {
            event.raise(1);
            c.connection->disconnect();
        } else if (level == 1) {
            a.connection->disconnect();
        }
    };
    // Outer: a, b -> inner: a, b (disconnects a), c -> back in outer b: disconnects c.
    EXPECT_THAT(raise(), ElementsAre("a", "b", "a", "b", "c"));
    EXPECT_THAT(raise(), ElementsAre("b"));
}

// Removal during a raise: who disconnects whom, and what this raise and the next call.
struct RemovalCase {
    const char* title;
    int actor;  // index of the listener that disconnects
    int victim; // index of the listener it disconnects
    std::vector<std::string> thisRaise;
    std::vector<std::string> nextRaise;
};

// GoogleTest finds this by its name and prints the title for a case instead of the raw bytes of
// the struct.
void PrintTo(const RemovalCase& c, std::ostream* os) {
    *os << c.title;
}

class RemovalDuringRaise : public EventFixture,
                           public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(RemovalDuringRaise, NoListenerIsSkippedOrRepeated) {
    const RemovalCase& c = GetParam();
    // A braced list is evaluated from left to right, so the probes connect in the order a, b, c, d
    // and the indices in RemovalCase match.
    Probe* probes[] = {&add("a"), &add("b"), &add("c"), &add("d")};
    Probe* victim = probes[c.victim];
    probes[c.actor]->action = [victim] {
        // The action runs again in the second raise if the actor is still connected. Clearing the
        // pointer makes the cut happen once and keeps a released connection from being used.
        if (victim->connection) {
            victim->connection->disconnect();
            victim->connection = nullptr;
        }
    };
    EXPECT_EQ(raise(), c.thisRaise) << c.title;
    EXPECT_EQ(raise(), c.nextRaise) << c.title;
}

// The earlier-one row is the delicate one: c cuts a, and the others move up by one. A raise
// counting by index would then skip d unless it stepped back as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemovalDuringRaise,
    ::testing::Values(RemovalCase{"itself", 1, 1, {"a", "b", "c", "d"}, {"a", "c", "d"}},
                      RemovalCase{"the next one", 1, 2, {"a", "b", "d"}, {"a", "b", "d"}},
                      RemovalCase{"an earlier one", 2, 0, {"a", "b", "c", "d"}, {"b", "c", "d"}},
                      RemovalCase{"the first, itself", 0, 0, {"a", "b", "c", "d"}, {"b", "c", "d"}},
                      RemovalCase{"the last, itself", 3, 3, {"a", "b", "c", "d"}, {"a", "b", "c"}},
                      RemovalCase{
                          "the last, from the first", 0, 3, {"a", "b", "c"}, {"a", "b", "c"}}));

TEST_F(EventFixture, RemovingEveryListenerDuringARaiseEndsIt) {
    Probe& a = add("a");
    add("b");
    // The cut also covers a, whose handler is running. The second raise finds nobody, so this
    // action isn't run again.
    a.action = [&] { event.disconnectAll(); };
    EXPECT_THAT(raise(), ElementsAre("a"));
    EXPECT_THAT(raise(), IsEmpty());
    for (auto& probe : probes) {
        EXPECT_THAT(probe->connections(), IsEmpty());
    }
}

TEST_F(EventFixture, DisconnectBeforeAnyRaiseDropsTheQueuedAdditionQuietly) {
    Probe& a = add("a");
    add("b");
    // No raise has happened yet, so both additions are still waiting.
    EXPECT_EQ(event.pendingChangeCount(), 2u);
    // The cut takes the waiting addition out of the queue, so the count falls from 2 to 1. Queuing
    // a removal as well would raise it to 3 and later look for a listener that was never active.
    const std::string log = captureStderr([&] { a.connection->disconnect(); });
    EXPECT_THAT(log, Not(HasSubstr("non-existing")));
    EXPECT_EQ(event.pendingChangeCount(), 1u);
    EXPECT_THAT(raise(), ElementsAre("b"));
    EXPECT_THAT(a.connections(), IsEmpty());
}

TEST_F(EventFixture, AdditionQueuedAndRemovedDuringOneRaiseIsNeverCalled) {
    Probe& a = add("a");
    a.action = [&] {
        a.action = nullptr;
        // The new listener is still queued while a's handler runs, so cutting it here must leave
        // nothing for the second raise to apply.
        add("late").connection->disconnect();
    };
    EXPECT_THAT(raise(), ElementsAre("a"));
    EXPECT_THAT(raise(), ElementsAre("a"));
}

TEST_F(EventFixture, RemovingAnUnknownIdLogsAndChangesNothing) {
    add("a");
    // No connection has the id 99, as ids are handed out from 1 upwards.
    const std::string log = captureStderr([&] { event.removeListener(99, false); });
    EXPECT_THAT(log, HasSubstr("trying to remove non-existing connection!"));
    EXPECT_THAT(raise(), ElementsAre("a"));
}

TEST_F(EventFixture, FlaggedRemovalLeavesQueuedAdditionsAlone) {
    Probe& a = add("a");
    const std::string log =
        captureStderr([&] { event.removeListener(a.connection->eventId(), true); });
    EXPECT_THAT(log, HasSubstr("trying to remove non-existing connection!"));
    EXPECT_THAT(raise(), ElementsAre("a"));
}

TEST(EventConnection, IdsStartAtOneAndAreNeverReused) {
    IntEvent event;
    std::vector<std::string> calls;
    Probe probe("p", &calls);
    KZEventConnection* first = probe.listenTo(event);
    // Each end numbers its connections by itself. The two ids agree here only because the probe
    // and the event have no other partners.
    EXPECT_EQ(first->eventId(), 1);
    EXPECT_EQ(first->listenerId(), 1);
    first->disconnect();
    KZEventConnection* second = probe.listenTo(event);
    EXPECT_EQ(second->eventId(), 2);
    EXPECT_EQ(second->listenerId(), 2);
    // nextId gives the last id handed out, here 2, so the following connection would get 3.
    EXPECT_EQ(event.nextId(), 2);
    EXPECT_EQ(event.connections().count(2), 1u);
    EXPECT_EQ(probe.connections().count(2), 1u);
}

TEST(EventConnection, DestroyedListenerIsCutFromEveryEvent) {
    IntEvent first;
    KZEvent<void()> second;
    std::vector<std::string> calls;
    auto probe = std::make_unique<Probe>("p", &calls);
    probe->listenTo(first);
    first.raise(0); // active at the first event
    struct Plain : KZEventListener {
        void onFire() {}
    };
    auto plain = std::make_unique<Plain>();
    // Held only to observe the connection objects after the cut.
    KZEventConnectionRef active = probe->connection;
    // This event has not been raised, so its connection is cut while still queued; the other one
    // is cut while active.
    KZEventConnectionRef queued = second.connect(plain.get(), &Plain::onFire);

    probe.reset();
    plain.reset();
    first.raise(0);
    second.raise();
    EXPECT_THAT(calls, ElementsAre("p"));
    EXPECT_THAT(first.connections(), IsEmpty());
    EXPECT_THAT(second.connections(), IsEmpty());
    EXPECT_EQ(second.pendingChangeCount(), 0u);
    EXPECT_EQ(first.listenerCount(), 0u);
    // The two end points let go; only the test still holds each connection.
    EXPECT_FALSE(active->connected());
    // The one reference left is the test's own. A higher count would mean that an end still holds
    // on to the cut connection.
    EXPECT_EQ(active->refCount(), 1);
    EXPECT_FALSE(queued->connected());
    EXPECT_EQ(queued->refCount(), 1);
}

TEST(EventConnection, DestroyedEventIsCutFromItsListenersWhoAreToldTheirId) {
    struct Watcher : KZEventListener {
        void onFire(int) {}
        // The id passed in is the listener's, not the event's: the connection kept below is 2 for
        // the watcher but 1 at its event.
        void connectionRemoved(int32_t id) override { removed.push_back(id); }
        std::vector<int32_t> removed;
    } watcher;
    KZEventConnectionRef keep;
    {
        // Locals die in reverse order, so declaring event before other makes other go first.
        IntEvent event;
        IntEvent other;
        other.connect(&watcher, &Watcher::onFire);        // listener-side id 1
        keep = event.connect(&watcher, &Watcher::onFire); // 2
        event.connect(&watcher, &Watcher::onFire);        // 3
        event.raise(0);
        EXPECT_EQ(watcher.connections().size(), 3u);
    }
    // other (destroyed first) cut id 1; event cut its connections lowest id first.
    EXPECT_THAT(watcher.removed, ElementsAre(1, 2, 3));
    EXPECT_THAT(watcher.connections(), IsEmpty());
    EXPECT_FALSE(keep->connected());
}

TEST(EventConnection, DisconnectFromEitherEndCutsBothSides) {
    std::vector<std::string> calls;
    IntEvent event;
    Probe byConnection("c", &calls), byListener("l", &calls), byEvent("e", &calls);
    // Cut straight from the pointer that connect returned, before any raise; byListener is cut
    // while queued as well. Only byEvent becomes active, so it alone appears in the log, once.
    byConnection.listenTo(event)->disconnect();
    byListener.listenTo(event);
    byListener.disconnectAll();
    event.raise(0);
    EXPECT_THAT(calls, IsEmpty());
    EXPECT_THAT(event.connections(), IsEmpty());

    byEvent.listenTo(event);
    event.raise(0);
    event.disconnectAll();
    event.raise(0);
    EXPECT_THAT(calls, ElementsAre("e"));
    EXPECT_THAT(byEvent.connections(), IsEmpty());
    EXPECT_THAT(event.connections(), IsEmpty());
}

TEST(EventConnection, DisconnectAfterTheOtherEndDiedIsHarmless) {
    std::vector<std::string> calls;
    Probe probe("p", &calls);
    // The reference keeps the connection object alive after its event is gone, so that disconnect
    // can still be called on it.
    KZEventConnectionRef toDeadEvent;
    {
        IntEvent event;
        toDeadEvent = probe.listenTo(event);
    }
    toDeadEvent->disconnect();
    // A second disconnect does nothing, so callers needn't track whether the connection has been
    // cut already.
    toDeadEvent->disconnect();
    EXPECT_EQ(toDeadEvent->eventEndPoint(), nullptr);
    EXPECT_THAT(probe.connections(), IsEmpty());

    IntEvent event;
    KZEventConnectionRef toDeadListener;
    {
        Probe gone("g", &calls);
        toDeadListener = gone.listenTo(event);
    }
    toDeadListener->disconnect();
    event.raise(0);
    EXPECT_THAT(calls, IsEmpty());
    EXPECT_THAT(event.connections(), IsEmpty());
}

TEST_F(EventFixture, ListenerDestroyedDuringARaiseIsNotCalled) {
    Probe& a = add("a");
    add("b");
    add("c");
    // reset empties the slot but keeps it, so the indices of the other probes don't change.
    a.action = [&] { probes[1].reset(); };
    EXPECT_THAT(raise(), ElementsAre("a", "c"));
    EXPECT_THAT(raise(), ElementsAre("a", "c"));
}

TEST_F(EventFixture, ListenerDestroyingItselfInItsHandler) {
    add("a");
    Probe& b = add("b");
    add("c");
    // b destroys itself while its own handler runs. The raise must then go on to c without going
    // back to b.
    b.action = [&] { probes[1].reset(); };
    EXPECT_THAT(raise(), ElementsAre("a", "b", "c"));
    EXPECT_THAT(raise(), ElementsAre("a", "c"));
}

// A screen going cuts thousands of connections in whatever order its entities die: an event
// with listeners active and queued, and a listener (a subsystem) with a connection to each of
// many events. What is left stays whole: the remaining listeners run in the order they were
// added, the queued ones after a raise, every count matches, and ids go on growing.
// A resting listener is skipped by raises but keeps its place: woken from anywhere, even from
// a raise under way, it runs exactly where and when it would have run had it never rested.
TEST_F(EventFixture, AWokenListenerRunsInItsOwnPlace) {
    struct Case {
        const char* waker; // the listener that wakes "b" during the raise; "" wakes it before
        std::vector<std::string> sameRaise;
    };
    const Case cases[] = {{"", {"a", "b", "c", "d"}},
                          {"a", {"a", "b", "c", "d"}},
                          {"c", {"a", "c", "d"}},
                          {"d", {"a", "c", "d"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waker);
        // The rows share one event. Destroying the probes of the previous row cuts them from it,
        // so each row starts with no listeners.
        probes.clear();
        add("a");
        Probe& b = add("b");
        add("c");
        add("d");
        // Makes the four listeners active before b is put to rest.
        raise();
        ASSERT_TRUE(event.restListener(b.connection->eventId()));
        EXPECT_FALSE(event.restListener(b.connection->eventId())) << "rests once";
        EXPECT_EQ(event.listenerCount(), 4u) << "still connected";
        EXPECT_THAT(raise(), ElementsAre("a", "c", "d"));
        const int32_t id = b.connection->eventId();
        for (auto& probe : probes) {
            if (probe->name == c.waker) {
                // The waker's place decides what happens. a runs before b, so b still gets its
                // turn in this raise; c and d run after b's place has passed, so b waits for the
                // next raise and isn't called out of order.
                probe->action = [this, id] { event.wakeListener(id); };
            }
        }
        // An empty waker matches no probe, so b is woken here, before the raise.
        if (*c.waker == 0) {
            event.wakeListener(id);
        }
        EXPECT_EQ(raise(), c.sameRaise);
        for (auto& probe : probes) {
            probe->action = nullptr;
        }
        // b is back in second place, not at the end as a new connection would be.
        EXPECT_THAT(raise(), ElementsAre("a", "b", "c", "d"));
    }
}

TEST_F(EventFixture, ARestingListenerCutOrDestroyedIsGoneWithoutComplaint) {
    Probe& a = add("a");
    Probe& b = add("b");
    add("c");
    raise();
    ASSERT_TRUE(event.restListener(a.connection->eventId()));
    ASSERT_TRUE(event.restListener(b.connection->eventId()));
    // The id is copied now because the connection may be gone once it is disconnected.
    const int32_t cutId = a.connection->eventId();
    const std::string errors = captureStderr([&] {
        a.connection->disconnect();
        probes[1].reset();
        // Waking a listener that was cut does nothing and logs nothing, unlike removing an unknown
        // id.
        event.wakeListener(cutId);
        EXPECT_THAT(raise(), ElementsAre("c"));
    });
    EXPECT_THAT(errors, IsEmpty());
    EXPECT_EQ(event.listenerCount(), 1u);
}

TEST_F(EventFixture, ManyConnectionsCutInAnyOrderLeaveTheRestWhole) {
    constexpr int kActive = 3000, kQueued = 1000;
    for (int i = 0; i < kActive; ++i) {
        add(std::to_string(i));
    }
    raise();
    for (int i = kActive; i < kActive + kQueued; ++i) {
        add(std::to_string(i));
    }
    // Every third from the back, then every second from the front of what is left.
    std::vector<std::string> kept;
    // This drops the multiples of 3, 1334 of the 4000 probes. The second pass keeps every other
    // one of the remaining 2666, which leaves 1333: 1000 active and 333 queued.
    for (int i = kActive + kQueued - 1; i >= 0; i -= 3) {
        probes[i].reset();
    }
    bool cut = false;
    for (int i = 0; i < kActive + kQueued; ++i) {
        if (probes[i]) {
            if (cut) {
                probes[i].reset();
            } else {
                kept.push_back(std::to_string(i));
            }
            cut = !cut;
        }
    }
    const auto activeLeft =
        static_cast<size_t>(std::count_if(probes.begin(), probes.begin() + kActive,
                                          [](const auto& probe) { return probe != nullptr; }));
    EXPECT_EQ(event.listenerCount(), activeLeft);
    // The probes that are kept but not active must still be queued, here 1333 - 1000 = 333.
    EXPECT_EQ(event.pendingChangeCount(), kept.size() - activeLeft);
    EXPECT_EQ(event.connections().size(), kept.size());
    // This raise applies the queue first, so the kept probes answer in the order they were added,
    // active ones before queued ones.
    const std::string errors = captureStderr([&] { EXPECT_EQ(raise(), kept); });
    EXPECT_THAT(errors, Not(HasSubstr("non-existing")));

    std::vector<std::string> hubCalls;
    Probe hub("hub", &hubCalls);
    std::vector<std::unique_ptr<IntEvent>> events(kActive);
    for (auto& each : events) {
        each = std::make_unique<IntEvent>();
        hub.listenTo(*each);
    }
    for (size_t i = 0; i < events.size(); i += 2) {
        // i runs over even numbers, so the slots 2999, 2997 down to 1 are emptied and the 1500
        // even ones stay.
        events[events.size() - 1 - i].reset();
    }
    EXPECT_EQ(hub.connections().size(), events.size() / 2);
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i]) {
            // The hub connected in slot order, so the event in slot i has the listener-side id i +
            // 1. The surviving connections must still be found under their old ids.
            EXPECT_EQ(hub.connections().count(static_cast<int32_t>(i + 1)), 1u) << i;
            events[i]->raise(0);
        }
    }
    EXPECT_EQ(hubCalls.size(), events.size() / 2);
    IntEvent last;
    // Half the connections are gone, but their ids aren't used again: the next one is 3001.
    EXPECT_EQ(hub.listenTo(last)->listenerId(), kActive + 1);
    hub.disconnectAll();
    EXPECT_THAT(hub.connections(), IsEmpty());
    for (const auto& each : events) {
        if (each) {
            EXPECT_THAT(each->connections(), IsEmpty());
        }
    }
}

// An owner whose event a listener may destroy while it is being raised.
struct Owner {
    IntEvent event;
};

// Listeners a, b, c connected in order to an owner's event.
struct EventOwnerLifetime : ::testing::Test {
    // The members are initialized before this body runs, so the owner and the three probes already
    // exist here.
    EventOwnerLifetime() {
        for (Probe* p : {&a, &b, &c}) {
            p->listenTo(owner->event);
        }
    }
    std::vector<std::string> calls;
    std::unique_ptr<Owner> owner = std::make_unique<Owner>();
    Probe a{"a", &calls}, b{"b", &calls}, c{"c", &calls};
};

TEST_F(EventOwnerLifetime, EventDestroyedDuringItsOwnRaise) {
    b.action = [&] { owner.reset(); };
    // b destroys the event while this call is still on the stack. The raise has to end without
    // touching the event again, so c isn't called.
    owner->event.raise(0);
    EXPECT_THAT(calls, ElementsAre("a", "b"));
    for (Probe* p : {&a, &b, &c}) {
        EXPECT_THAT(p->connections(), IsEmpty());
    }
}

TEST_F(EventOwnerLifetime, EventDestroyedDuringANestedRaise) {
    int depth = 0;
    a.action = [&] {
        // Only the first call of a raises again; the inner a is at depth 1 and just logs.
        if (depth++ == 0) {
            owner->event.raise(1);
        }
    };
    b.action = [&] { owner.reset(); };
    owner->event.raise(0);
    // Outer a -> inner a, b (destroys the event): neither raise goes on.
    EXPECT_THAT(calls, ElementsAre("a", "a", "b"));
    EXPECT_THAT(c.connections(), IsEmpty());
}

// An event that calls each new listener at once, as replaying events do.
class ReplayEvent : public KZEvent<void(int)> {
public:
    // Called from within connect, so a new listener gets 42 without waiting for a raise.
    void onListenerAdded(const Delegate& delegate) override { delegate(42); }
};

TEST(EventLifetime, OnListenerAddedRunsBeforeTheConnectionExists) {
    ReplayEvent event;
    struct Receiver : KZEventListener {
        void onValue(int v) {
            values.push_back(v);
            connectionsAtCall = connections().size();
        }
        std::vector<int> values;
        // Starts at 99 so that the 0 checked below can only come from the handler.
        size_t connectionsAtCall = 99;
    } receiver;
    event.connect(&receiver, &Receiver::onValue);
    EXPECT_THAT(receiver.values, ElementsAre(42));
    EXPECT_EQ(receiver.connectionsAtCall, 0u);
    // The raise makes the queued listener active and calls it with 1 only; the replay isn't
    // repeated.
    event.raise(1);
    EXPECT_THAT(receiver.values, ElementsAre(42, 1));
}

// Delegates bound through a second base class need the object pointer adjusted.
struct Padding {
    virtual ~Padding() = default;
    // Pushes AddCounter away from the start of PaddedCounter, so a delegate that kept the
    // unadjusted pointer would work on the wrong memory.
    long pad[4] = {};
};
struct AddCounter {
    virtual ~AddCounter() = default;
    void add(int n) { total += n; }
    virtual void virtualAdd(int n) { total += n; }
    int peek(int) const { return total; }
    int total = 0;
};
struct PaddedCounter : Padding, AddCounter, KZEventListener {
    // The factor 10 tells the override from the base version.
    void virtualAdd(int n) override { total += 10 * n; }
};

TEST(FastDelegateTest, AdjustsForBaseClassesAndDispatchesVirtually) {
    PaddedCounter d;
    FastDelegate<void(int)> plain(&d, &AddCounter::add);
    FastDelegate<void(int)> virt(&d, &AddCounter::virtualAdd);
    FastDelegate<int(int)> constant(static_cast<const PaddedCounter*>(&d), &AddCounter::peek);
    plain(1);
    virt(2);
    // plain adds 1 and virt adds 10 * 2, which makes 21. Calling the base version of virtualAdd
    // would give 3.
    EXPECT_EQ(d.total, 21);
    EXPECT_EQ(constant(0), 21);
    // The delegate stores the pointer already adjusted to the base that declares the method.
    EXPECT_EQ(plain.object(), static_cast<AddCounter*>(&d));
    EXPECT_FALSE(FastDelegate<void()>());

    IntEvent event;
    // The listener is PaddedCounter, while the method comes from AddCounter, which is no listener
    // itself. connect accepts the pair, and 21 + 100 gives 121.
    event.connect(&d, &AddCounter::add);
    event.raise(100);
    EXPECT_EQ(d.total, 121);
}

TEST(EventClassName, JoinsArgumentBaseNames) {
    // An empty list gives "void", so an event without arguments still has a full name.
    EXPECT_EQ(KZEventBase::makeClassName({}), "KZEvent_void");
    EXPECT_EQ(KZEventBase::makeClassName({"KZEntity", "float"}), "KZEvent_KZEntity_float");
    // Checked when compiling: Arguments is a tuple type with one element per parameter.
    static_assert(std::tuple_size<KZEvent<void(int, const std::string&)>::Arguments>::value == 2,
                  "argument list");
}

} // namespace
