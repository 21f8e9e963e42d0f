/*
 * Checks that kzCheckedFormat formats a text only if its conversions fit the arguments in number,
 * order and type. A refused text comes back as it was and is named on stderr, so the tests capture
 * stderr around the calls and look at both results.
 */
#include "core/KZCheckedFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FormatCase {
    const char* format;
    const char* expected; // null: refused, the text comes back unformatted
};

// Arguments left over do no harm, so a text without conversions passes, but a conversion beyond
// the second argument is refused. %% takes no argument: in %x%%%s the x prints 5 and the s still
// gets ab.
TEST(CheckedFormat, AllowsOnlyTheSuppliedConversions) {
    // Every case is formatted with the arguments (int 5, text "ab").
    const FormatCase cases[] = {
        {"", ""},
        {"no conversions", "no conversions"},
        {"Coins: %d", "Coins: 5"},
        {"%d %s", "5 ab"},
        {"%5d|%-4s|%03i|%+d", nullptr},
        {"%5d|%-4s|", "    5|ab  |"},
        {"%x%%%s", "5%ab"},
        {"100%% done", "100% done"},
        {"%#o %.1s", "05 a"},
        {"%s", nullptr},
        {"%d %d", nullptr},
        {"%d %s %d", nullptr},
        {"%n", nullptr},
        {"%d%n", nullptr},
        {"%*d", nullptr},
        {"%d %.*s", nullptr},
        {"%1$d", nullptr},
        {"%ld", nullptr},
        {"%hd", nullptr},
        {"%lld", nullptr},
        {"%p", nullptr},
        {"%f", nullptr},
        {"%S", nullptr},
        {"trailing %", nullptr},
        {"%9999d", nullptr},
        {"%d %.9999s", nullptr},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.format);
        // Captured anew for each row, so one row's message can't satisfy the next.
        testing::internal::CaptureStderr();
        const std::string result = kzCheckedFormat(c.format, 5, "ab");
        const std::string log = testing::internal::GetCapturedStderr();
        if (c.expected) {
            EXPECT_EQ(result, c.expected);
            EXPECT_EQ(log, "");
        } else {
            EXPECT_EQ(result, c.format);
            EXPECT_NE(log.find(c.format), std::string::npos);
        }
    }
}

TEST(CheckedFormat, MatchesEachArgumentType) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(kzCheckedFormat("%.2f %s", 1.5, std::string("x")), "1.50 x");
    EXPECT_EQ(kzCheckedFormat("%g", 2.5f), "2.5");
    EXPECT_EQ(kzCheckedFormat("%ld/%lu", 7L, 8UL), "7/8");
    EXPECT_EQ(kzCheckedFormat("%lld", 9LL), "9");
    EXPECT_EQ(kzCheckedFormat("%u", 3u), "3");
    // A short goes with %d, as it is promoted to int.
    EXPECT_EQ(kzCheckedFormat("%c%d", 'A', short(2)), "A2");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStderr();
    EXPECT_EQ(kzCheckedFormat("%d", 1.5), "%d");
    // A long needs %ld even on platforms where it is as wide as int.
    EXPECT_EQ(kzCheckedFormat("%d", 7L), "%d");
    EXPECT_EQ(kzCheckedFormat("%s", 7), "%s");
    EXPECT_EQ(kzCheckedFormat("%f", 7), "%f");
    EXPECT_EQ(kzCheckedFormat("%c", 3u), "%c");
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

} // namespace
