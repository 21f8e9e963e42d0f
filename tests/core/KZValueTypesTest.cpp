/*
 * Checks the small value types and the intersection of rectangles. The first test compares default
 * values with explicit zeros, then pairs that differ in part, then channel values outside 0 to 1.
 * The second runs a table of rectangles against a fixed one of 0, 0, 10, 10, where intersectRect
 * both reports the overlap and rewrites its first argument.
 */
#include "core/KZValueTypes.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

std::tuple<int, int, int, int> asTuple(const KZRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

TEST(KZValueTypes, DefaultsAreZeroAndEqualityIsMemberWise) {
    EXPECT_EQ(KZ2DVec(), KZ2DVec(0, 0));
    EXPECT_EQ(KZColor4f(), KZColor4f(0, 0, 0, 0));
    EXPECT_EQ(KZColor3f(), KZColor3f(0, 0, 0));

    // Swapped members catch a comparison that ignores their order; the colour pairs differ in
    // their last channel only.
    EXPECT_NE(KZ2DVec(1, 2), KZ2DVec(2, 1));
    EXPECT_NE(KZColor4f(1, 1, 1, 1), KZColor4f(1, 1, 1, 0.5f));
    EXPECT_NE(KZColor3f(1, 0, 0), KZColor3f(1, 0, 0.5f));

    const KZColor4f overbright(2, -1, 0.5f, 3); // channels are not clamped
    EXPECT_EQ(overbright.r, 2);
    EXPECT_EQ(overbright.g, -1);
    EXPECT_EQ(overbright.a, 3);
}

TEST(KZValueTypes, IntersectRect) {
    struct Case {
        const char* name;
        KZRect other;
        bool overlaps;
        KZRect expected;
    } cases[] = {
        {"touching right edge", {10, 0, 20, 10}, false, {0, 0, 10, 10}},
        {"touching bottom edge", {0, 10, 10, 20}, false, {0, 0, 10, 10}},
        {"touching left edge", {-5, 0, 0, 10}, false, {0, 0, 10, 10}},
        {"apart", {30, 30, 40, 40}, false, {0, 0, 10, 10}},
        {"overlapping corner", {5, 5, 20, 20}, true, {5, 5, 10, 10}},
        {"inside", {2, 3, 4, 5}, true, {2, 3, 4, 5}},
        {"around", {-1, -1, 11, 11}, true, {0, 0, 10, 10}},
        {"one pixel", {9, 9, 10, 10}, true, {9, 9, 10, 10}},
        // The strict test is on the edges only: an empty rectangle inside gives an empty result.
        {"empty other inside", {5, 5, 5, 5}, true, {5, 5, 5, 5}},
    };
    for (const auto& c : cases) {
        // Made anew for each case, because intersectRect writes the result into it: {5, 5, 20, 20}
        // turns it into {5, 5, 10, 10}, while a miss must leave it as it was.
        KZRect rect{0, 0, 10, 10};
        EXPECT_EQ(intersectRect(rect, c.other), c.overlaps) << c.name;
        EXPECT_EQ(asTuple(rect), asTuple(c.expected)) << c.name;
    }
}

} // namespace
