/*
 * Checks that iterators of KZVector and KZVecSet stay on their element while the container changes
 * under them. The walk helper steps through a container, makes one change at a chosen element and
 * returns what it saw, so a table of changes can be compared with expected visits. Further tests
 * hold several iterators at once, drop them in either order, or let one outlive its vector. The
 * set tests add sorted order, the refusal of equivalent elements and the ban on inserting at a
 * position.
 */
#include "core/KZVector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Walks the elements; at element `at`, applies `change`; returns the elements visited.
template <class Vector, class Change> std::vector<int> walk(Vector& v, int at, Change change) {
    std::vector<int> seen;
    auto it = v.newIterator();
    for (; it->valid(); it->next()) {
        seen.push_back(it->get());
        // The change runs before next(), so the iterator still stands on the element that may be
        // removed.
        if (it->get() == at) {
            change(v);
        }
    }
    return seen;
}

KZVector<int> oneTwoThree() {
    KZVector<int> v;
    v.push_back(1);
    v.push_back(2);
    v.push_back(3);
    return v;
}

// Each change happens while the walk stands on 2. Removing 2 slides 3 into its index, and next()
// must then land on 3, not step past it. Inserting 9 at the front moves 2 from index 1 to 2, and
// it must not be visited twice.
TEST(KZVector, WalkSurvivesChanges) {
    struct Case {
        const char* name;
        void (*change)(KZVector<int>&);
        std::vector<int> expected;
    } cases[] = {
        {"remove current", [](KZVector<int>& v) { v.remove(2); }, {1, 2, 3}},
        {"remove earlier", [](KZVector<int>& v) { v.remove(1); }, {1, 2, 3}},
        {"remove later", [](KZVector<int>& v) { v.remove(3); }, {1, 2}},
        {"insert at front", [](KZVector<int>& v) { v.insertAt(0, 9); }, {1, 2, 3}},
        {"append", [](KZVector<int>& v) { v.push_back(4); }, {1, 2, 3, 4}},
        {"clear", [](KZVector<int>& v) { v.clear(); }, {1, 2}},
    };
    for (const Case& c : cases) {
        KZVector<int> v = oneTwoThree();
        EXPECT_EQ(walk(v, 2, c.change), c.expected) << c.name;
    }
}

TEST(KZVector, NestedWalksAdjustTogether) {
    KZVector<int> v = oneTwoThree();
    auto outer = v.newIterator();
    outer->next(); // at 2
    auto inner = v.newIterator();
    inner->next();
    inner->next(); // at 3
    // Both elements move down one index, 2 from 1 to 0 and 3 from 2 to 1, so each live iterator
    // has to be corrected, not just the newest.
    v.remove(1);
    EXPECT_EQ(outer->get(), 2);
    EXPECT_EQ(inner->get(), 3);
}

// Walks mostly end in the reverse of their start, but not always: whichever goes first, the
// others still follow changes and the gone ones are never touched again.
TEST(KZVector, IteratorsLetGoInAnyOrderStopBeingFollowed) {
    for (const bool firstGoesFirst : {true, false}) {
        SCOPED_TRACE(firstGoesFirst ? "first registered goes first" : "last goes first");
        KZVector<int> v = oneTwoThree();
        v.push_back(4);
        auto first = v.newIterator();
        first->next(); // at 2
        auto second = v.newIterator();
        second->next();
        second->next(); // at 3
        // References to the owning pointers, so going.reset() destroys the real first or second
        // iterator.
        auto& going = firstGoesFirst ? first : second;
        auto& staying = firstGoesFirst ? second : first;
        const int stayingAt = staying->get();
        going.reset();
        // Shifts the element under the remaining iterator, which shows that dropping the other one
        // did not cut it off too.
        v.remove(1);
        EXPECT_EQ(staying->get(), stayingAt);
        staying.reset();
        // No iterator is left here. The list 1, 2, 3, 4 has lost 1 and 2 and gained 9 in front.
        v.remove(2);
        v.insertAt(0, 9);
        EXPECT_EQ(std::vector<int>(v.begin(), v.end()), (std::vector<int>{9, 3, 4}));
    }
}

TEST(KZVector, IteratorOutlivesVector) {
    KZVector<int>::IteratorPtr it;
    {
        KZVector<int> v = oneTwoThree();
        it = v.newIterator();
    }
    // The dying vector has to clear the iterator's link to it, because the iterator's own
    // destruction comes later.
    EXPECT_EQ(it->vector(), nullptr);
    EXPECT_FALSE(it->valid());
    it.reset(); // must not touch the freed vector
}

struct Keyed {
    int key;
    std::string name;
    // Equality also looks at the name, while ByKey orders by key alone, so two elements can be
    // equivalent in the set without being equal.
    bool operator==(const Keyed& o) const { return key == o.key && name == o.name; }
};
struct ByKey {
    bool operator()(const Keyed& a, const Keyed& b) const { return a.key < b.key; }
};

TEST(KZVecSet, KeepsOrderAndRefusesEquivalents) {
    KZVecSet<Keyed, ByKey> set;
    set.insert({3, "c"});
    set.insert({1, "a"});
    set.insert({2, "b"});
    // Equivalent to {2, "b"} by key, so it is refused and the first name stays.
    set.insert({2, "other"});
    ASSERT_EQ(set.size(), 3u);
    EXPECT_EQ(set[0].name, "a");
    EXPECT_EQ(set[1].name, "b");
    EXPECT_EQ(set[2].name, "c");
    EXPECT_TRUE(set.contains({2, "whatever"}));
    // remove() wants an equal element, not just an equivalent one: {2, "other"} matches by key but
    // not by name, so nothing goes. contains() above is content with the key.
    EXPECT_FALSE(set.remove({2, "other"}));
    EXPECT_TRUE(set.remove({2, "b"}));
    EXPECT_EQ(set.size(), 2u);
}

TEST(KZVecSet, WalkSurvivesInsertsAndRemovals) {
    struct Case {
        const char* name;
        void (*change)(KZVecSet<int>&);
        std::vector<int> expected;
    } cases[] = {
        {"insert before", [](KZVecSet<int>& s) { s.insert(5); }, {10, 20, 30}},
        {"insert after", [](KZVecSet<int>& s) { s.insert(25); }, {10, 20, 25, 30}},
        {"insert present", [](KZVecSet<int>& s) { s.insert(30); }, {10, 20, 30}},
        {"remove current", [](KZVecSet<int>& s) { s.remove(20); }, {10, 20, 30}},
        {"remove earlier", [](KZVecSet<int>& s) { s.remove(10); }, {10, 20, 30}},
        {"remove later", [](KZVecSet<int>& s) { s.remove(30); }, {10, 20}},
    };
    for (const Case& c : cases) {
        KZVecSet<int> set;
        // Inserted out of order, yet the walk meets 10, 20, 30. A 25 inserted while it stands on
        // 20 lands ahead and is visited; a 5 lands behind and is not.
        for (int value : {30, 10, 20}) {
            set.insert(value);
        }
        EXPECT_EQ(walk(set, 20, c.change), c.expected) << c.name;
    }
}

TEST(KZVecSet, InsertAtIsRefused) {
    KZVecSet<int> set;
    set.insert(5);
    // A call through the base class must still reach the set's refusal, since an element at a free
    // position could break the sorted order.
    KZVector<int>& asVector = set;
    ::testing::internal::CaptureStderr();
    asVector.insertAt(0, 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("do not use insertAt on KZVecSets!"),
              std::string::npos);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0], 5);
}

} // namespace
