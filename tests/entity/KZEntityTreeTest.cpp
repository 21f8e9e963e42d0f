/*
 * Checks the ordering of children, the events raised by attaching and detaching, the delayed
 * release of removed children, and the update walk. A removed child moves to a list held by its
 * former parent and is let go at that parent's next update, so many tests remove first and then
 * call update(0). Recorders collect events from several entities in one log, which makes the order
 * between parent and child visible. The update tests also change the tree from inside a child's
 * handler.
 */
#include "EntityTestSupport.h"

#include <gmock/gmock.h>

using namespace entitytest;
using ::testing::ElementsAre;

namespace {

using KZEntityTreeTest = EntityTest;

// Gives "label:zOrder" in index order, so one comparison covers both the sorting and the values.
std::vector<std::string> childOrder(const KZEntity* parent) {
    std::vector<std::string> out;
    for (int i = 0; i < parent->getNumChildren(); ++i) {
        const KZEntity* child = parent->getChildAt(i);
        out.push_back(label(child) + ":" + std::to_string(child->zOrder()));
    }
    return out;
}

TEST_F(KZEntityTreeTest, ZOrderThenIdOrdersChildren) {
    KZEntityPtr a = named("a"), b = named("b"), c = named("c");
    // a and c share z-order 5. a was created first and has the lower id, so it comes before c
    // although it is added last.
    holder->addChild(c, 5);
    holder->addChild(b, 1);
    holder->addChild(a, 5);
    EXPECT_THAT(childOrder(holder), ElementsAre("b:1", "a:5", "c:5"));
    EXPECT_EQ(holder->getChildIndex(c.get()), 2);
    EXPECT_EQ(holder->getChildReference(a.get()), a);
    EXPECT_EQ(a->selfRef(), a);
    EXPECT_EQ(a->getParent(), holder);
}

TEST_F(KZEntityTreeTest, AppendFollowsLastZOrder) {
    KZEntityPtr a = named("a"), b = named("b");
    holder->appendChild(a);
    EXPECT_EQ(a->zOrder(), 1);
    // Appending takes the last child's z-order plus one, so after this change b gets 8. In an
    // empty parent the first child gets 1.
    a->changeZOrder(7, false);
    holder->appendChild(b);
    EXPECT_EQ(b->zOrder(), 8);
}

TEST_F(KZEntityTreeTest, InsertShiftsLaterSiblings) {
    KZEntityPtr a = named("a"), b = named("b"), c = named("c"), n = named("n");
    holder->addChild(a, 1);
    holder->addChild(b, 2);
    holder->addChild(c, 3);
    // b already has z-order 2 and keeps it, and n follows b because its id is higher. Only c,
    // which lies beyond 2, moves up, from 3 to 4.
    holder->insertChild(n, 2);
    EXPECT_THAT(childOrder(holder), ElementsAre("a:1", "b:2", "n:2", "c:4"));
}

TEST_F(KZEntityTreeTest, PrependTwice) {
    KZEntityPtr a = named("a"), b = named("b"), c = named("c");
    KZEntityPtr p1 = named("p1"), p2 = named("p2");
    holder->addChild(a, 1);
    holder->addChild(b, 2);
    holder->addChild(c, 3);
    holder->prependChild(p1);
    EXPECT_THAT(childOrder(holder), ElementsAre("p1:0", "a:2", "b:3", "c:4"));
    // A prepended child gets z-order 0 and the children above 0 move up by one. p1 already sits at
    // 0 and stays there, so p2 lands after it by id and not at the front.
    holder->prependChild(p2);
    EXPECT_THAT(childOrder(holder), ElementsAre("p1:0", "p2:0", "a:3", "b:4", "c:5"));
}

TEST_F(KZEntityTreeTest, AttachingAnAttachedChildIsRefused) {
    KZEntityPtr a = named("a");
    KZEntity* other = holder->appendNewChild("");
    holder->addChild(a, 3);
    // A child has to leave its parent before it can join another. Both calls leave parent and
    // z-order as they were.
    other->addChild(a, 9);
    other->insertChild(a, 9);
    EXPECT_EQ(a->getParent(), holder);
    EXPECT_EQ(a->zOrder(), 3);
    EXPECT_EQ(other->getNumChildren(), 0);
}

TEST_F(KZEntityTreeTest, OutOfRangeAndMissingLookups) {
    KZEntityPtr stranger = named("stranger");
    EXPECT_EQ(holder->getChildIndex(stranger.get()), -1);
    EXPECT_EQ(holder->getChildAt(0), nullptr);
    EXPECT_EQ(holder->getChildAt(-1), nullptr);
    EXPECT_EQ(holder->removeChildAt(0), nullptr);
    EXPECT_EQ(holder->removeChild(stranger.get()), nullptr);
    EXPECT_EQ(stranger->removeFromParent(), nullptr);
    // selfRef gives the reference held through the parent, so a detached entity returns null even
    // while a caller still owns it.
    EXPECT_EQ(stranger->selfRef(), nullptr);
}

// The order of the events each tree operation raises.
TEST_F(KZEntityTreeTest, EventOrderOfAttachDetachAndZOrderChange) {
    struct Case {
        const char* what;
        std::function<void(KZEntity* parent, KZEntityPtr child)> run;
        std::vector<std::string> expected;
    };
    // On attach the parent's event comes before the child's; on removal the child's comes first. A
    // z-order change on an attached child raises the full removal and attach sequence before its
    // own two events, and on a detached child it raises nothing.
    std::vector<Case> cases = {
        {"add",
         [](KZEntity* p, KZEntityPtr c) { p->addChild(c, 1); },
         {"childNotifier P C", "parentNotifier C P"}},
        {"insert",
         [](KZEntity* p, KZEntityPtr c) { p->insertChild(c, 1); },
         {"childNotifier P C", "parentNotifier C P"}},
        {"remove",
         [](KZEntity* p, KZEntityPtr c) {
             p->addChild(c, 1);
             p->removeChild(c.get());
         },
         {"childNotifier P C", "parentNotifier C P", "removedFromParent C P", "childRemoved P C"}},
        {"changeZOrder",
         [](KZEntity* p, KZEntityPtr c) {
             p->addChild(c, 1);
             c->changeZOrder(4, true);
         },
         {"childNotifier P C", "parentNotifier C P", "removedFromParent C P", "childRemoved P C",
          "childNotifier P C", "parentNotifier C P", "zOrderChanged C", "childZOrderChanged P C"}},
        {"changeZOrder detached", [](KZEntity*, KZEntityPtr c) { c->changeZOrder(4, true); }, {}},
    };
    for (const Case& test : cases) {
        KZEntityPtr parent = named("P"), child = named("C");
        Recorder recorder;
        recorder.watch(parent.get());
        recorder.watch(child.get());
        test.run(parent.get(), child);
        EXPECT_EQ(recorder.log, test.expected) << test.what;
        // clearChildren only moves the child to the removed list. The update drops that reference,
        // so the name C is not still held when the next case creates its own pair.
        parent->clearChildren();
        parent->update(0);
    }
}

TEST_F(KZEntityTreeTest, ChangeZOrderWritesTheOrderAndKeepsTheSetSorted) {
    KZEntityPtr a = named("a"), b = named("b"), c = named("c");
    holder->addChild(a, 1);
    holder->addChild(b, 2);
    holder->addChild(c, 3);
    a->changeZOrder(10, false);
    EXPECT_THAT(childOrder(holder), ElementsAre("b:2", "c:3", "a:10"));
    // With true, later siblings make room as they do for insertChild: b keeps 2, c joins it and
    // follows by id, and a moves from 10 to 11.
    c->changeZOrder(2, true);
    EXPECT_THAT(childOrder(holder), ElementsAre("b:2", "c:2", "a:11"));
    // Looks each child up by pointer and then by index. The round trip fails if a z-order changes
    // without the child being moved in the sorted set.
    for (const KZEntityPtr& e : {a, b, c}) {
        EXPECT_EQ(holder->getChildAt(holder->getChildIndex(e.get())), e.get());
    }
}

TEST_F(KZEntityTreeTest, RemovedChildLivesUntilParentsNextUpdate) {
    KZEntityPtr child = named("c");
    Recorder recorder;
    recorder.watch(child.get());
    holder->appendChild(child);
    KZEntity* raw = child.get();
    // From here only the tree owns the child, so its lifetime depends on holder alone.
    child.reset();
    // The returned reference is dropped at once, leaving the removed list as the only owner; raw
    // stays valid until holder's next update.
    raw->removeFromParent();
    EXPECT_EQ(system->getByName("c"), raw);
    EXPECT_TRUE(recorder.log.back() == "removedFromParent c #" + std::to_string(holder->id()));
    holder->update(0);
    EXPECT_EQ(system->getByName("c"), nullptr);
    EXPECT_EQ(recorder.log.back(), "destroyed c");
}

TEST_F(KZEntityTreeTest, ACallersReferenceOutlivesTheNextUpdate) {
    KZEntityPtr child = named("c");
    holder->appendChild(child);
    // The returned reference is kept, so emptying the removed list does not destroy the child.
    KZEntityPtr kept = child->removeFromParent();
    child.reset();
    holder->update(0);
    EXPECT_EQ(system->getByName("c"), kept.get());
}

// Destruction: children leave last first, each depth first, before the entity's own event.
TEST_F(KZEntityTreeTest, DestructionOrder) {
    // Declared outside the block so that it outlives the entities whose destruction it records.
    Recorder recorder;
    {
        // Declared first, so its reference is the last to be released. The tree still owns the
        // others when their local references go, and the whole teardown starts from top.
        KZEntityPtr top = named("top");
        KZEntityPtr a = named("a"), a1 = named("a1"), b = named("b");
        top->appendChild(a);
        a->appendChild(a1);
        top->appendChild(b);
        for (KZEntity* e : {top.get(), a.get(), a1.get(), b.get()}) {
            recorder.watch(e);
        }
        recorder.log.clear();
    }
    EXPECT_THAT(recorder.log,
                ElementsAre("removedFromParent b top", "childRemoved top b", "destroyed b",
                            "removedFromParent a top", "childRemoved top a",
                            "removedFromParent a1 a", "childRemoved a a1", "destroyed a1",
                            "destroyed a", "destroyed top"));
}

TEST_F(KZEntityTreeTest, ClearChildrenRemovesLastFirst) {
    KZEntityPtr a = named("a"), b = named("b");
    holder->appendChild(a);
    holder->appendChild(b);
    Recorder recorder;
    holder->eventChildRemoved.connect(&recorder, &Recorder::childRemoved);
    holder->clearChildren();
    std::string h = label(holder);
    EXPECT_THAT(recorder.log, ElementsAre("childRemoved " + h + " b", "childRemoved " + h + " a"));
}

// ---- the update walk

class UpdateWalk : public EntityTest {
public:
    void SetUp() override {
        EntityTest::SetUp();
        for (const char* name : {"a", "b", "c", "d"}) {
            KZEntityPtr child = named(name);
            holder->appendChild(child);
            recorder.watch(child.get());
            child->eventUpdate.connect(&recorder, &Recorder::updated);
        }
        recorder.log.clear();
    }
    KZEntity* child(const char* name) { return system->getByName(name); }
    // Picks out the update lines and strips the prefix of seven characters, so "update b" becomes
    // "b". Removal events in the same log are ignored.
    std::vector<std::string> updates() const {
        std::vector<std::string> out;
        for (const std::string& line : recorder.log) {
            if (line.rfind("update ", 0) == 0) {
                out.push_back(line.substr(7));
            }
        }
        return out;
    }
    Recorder recorder;
};

// Changes made by a child's update: nothing is skipped and nothing is updated twice.
TEST_F(UpdateWalk, ChangesDuringTheWalk) {
    struct Case {
        const char* what;
        const char* actor;
        std::function<void(UpdateWalk*, KZEntity*)> action;
        std::vector<std::string> expected;
    };
    // A removed child is missing from the walk only if its turn had not come: b removing c gives
    // a, b, d, while c removing a changes nothing. In "insert before", n is not connected to the
    // recorder; the row checks that shifting the siblings neither repeats nor skips one of them.
    std::vector<Case> cases = {
        {"self removal",
         "b",
         [](UpdateWalk*, KZEntity* e) { e->removeFromParent(); },
         {"a", "b", "c", "d"}},
        {"earlier sibling removal",
         "c",
         [](UpdateWalk* t, KZEntity*) { t->child("a")->removeFromParent(); },
         {"a", "b", "c", "d"}},
        {"later sibling removal",
         "b",
         [](UpdateWalk* t, KZEntity*) { t->child("c")->removeFromParent(); },
         {"a", "b", "d"}},
        {"insert before",
         "b",
         [](UpdateWalk* t, KZEntity*) { t->holder->prependNewChild("")->setName("n"); },
         {"a", "b", "c", "d"}},
        {"insert after",
         "b",
         [](UpdateWalk* t, KZEntity*) {
             KZEntity* n = t->holder->appendNewChild("");
             n->setName("n");
             // The recorder knows only the children made in SetUp, so n has to be connected here
             // for its update to appear in the log.
             n->eventUpdate.connect(&t->recorder, &Recorder::updated);
         },
         {"a", "b", "c", "d", "n"}},
        {"clear all",
         "b",
         [](UpdateWalk* t, KZEntity*) { t->holder->clearChildren(); },
         {"a", "b"}},
    };
    for (const Case& test : cases) {
        bool done = false;
        recorder.onUpdate = [&](KZEntity* e) {
            if (!done && label(e) == test.actor) {
                // Set before the action runs, so that the action happens once per case.
                done = true;
                test.action(this, e);
            }
        };
        holder->update(0);
        EXPECT_EQ(updates(), test.expected) << test.what;
        // The handler captures done and test by reference, and both end with this iteration.
        recorder.onUpdate = nullptr;
        // Rebuilds the whole fixture, since the action has changed the children and filled the
        // log. Ending on SetUp leaves a state for the framework's own TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(UpdateWalk, EntityRemovedInItsOwnHandlerStaysAliveUntilTheParentsNextUpdate) {
    KZEntity* b = child("b");
    bool aliveAfterRemoval = false;
    recorder.onUpdate = [&](KZEntity* e) {
        if (e == b) {
            e->removeFromParent();
            aliveAfterRemoval = system->getById(b->id()) == b;
        }
    };
    holder->update(0);
    EXPECT_TRUE(aliveAfterRemoval);
    // The walk during which b was removed does not release it at its end; that takes another
    // update of holder.
    EXPECT_EQ(system->getByName("b"), b);
    recorder.onUpdate = nullptr;
    holder->update(0);
    EXPECT_EQ(system->getByName("b"), nullptr);
}

// Even a handler that releases the removed list of its own entity's parent (by updating the
// parent from inside the child's update) does not destroy the entity under its own handler.
TEST_F(UpdateWalk, NestedParentUpdateDoesNotDestroyTheRunningEntity) {
    KZEntity* b = child("b");
    bool stillAlive = false;
    bool inside = false;
    recorder.onUpdate = [&](KZEntity* e) {
        if (e == b && !inside) {
            inside = true;
            e->removeFromParent();
            // This inner update empties the list that holds b while b's handler is still running,
            // so something else must keep b alive until the handler returns. Once the outer update
            // is over, b is gone.
            holder->update(0);
            stillAlive = system->getById(b->id()) == b;
        }
    };
    holder->update(0);
    EXPECT_TRUE(stillAlive);
    EXPECT_EQ(system->getByName("b"), nullptr);
}

TEST_F(UpdateWalk, PausedEntityKeepsItsRemovedChildrenAndSkipsItsSubtree) {
    child("a")->removeFromParent();
    holder->setPaused(true);
    // A paused entity neither walks its children nor releases the removed ones. The first update
    // after resuming does both, without updating a, which is no longer a child.
    holder->update(0);
    EXPECT_TRUE(updates().empty());
    EXPECT_NE(system->getByName("a"), nullptr);
    holder->setPaused(false);
    holder->update(0);
    EXPECT_EQ(system->getByName("a"), nullptr);
    EXPECT_EQ(updates(), (std::vector<std::string>{"b", "c", "d"}));
}

} // namespace
