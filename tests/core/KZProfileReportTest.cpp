/*
 * Compares the call-tree report with expected text, column by column, and checks how tick counts
 * become readable times. Nodes are built by hand on the stack and linked through child and sibling
 * pointers, so hits and times are exact and no clock runs. pad and kHeader rebuild the fixed
 * 79-column layout, and lines cuts a report into rows for comparison.
 */
#include "core/KZProfileReport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// text must not be longer than width: the subtraction is unsigned, so it would wrap to a huge
// count and the string constructor would throw.
std::string pad(const std::string& text, size_t width) {
    return text + std::string(width - text.size(), ' ');
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

const std::string kHeader = pad("call tree", 40) + "   hits       self time      total time";

} // namespace

TEST(KZProfileReportTest, ReportOfTheProgramIsHeaderAndRootRow) {
    // Nothing records into the tree: its root's children time is 0 and the shares show 0.
    EXPECT_EQ(FormatProfileTree(profileRoot(), profileNodeCount()),
              kHeader + "\n" + pad("<root>", 40) + "    0.0      0 ns    0%      0 ns    0%");
    EXPECT_EQ(profileNodeCount(), 1);
    EXPECT_EQ(kHeader.size(), 79u);
}

TEST(KZProfileReportTest, TreeRowsInPreOrderWithUnitsAndShares) {
    // Frequency is 1e9 ticks a second on this platform.
    ASSERT_EQ(GetTickFrequency(), 1000000000);
    ProfileSite rootSite{"<root>"}, frameSite{"frame"}, drawSite{"draw"}, soundSite{"sound"},
        idleSite{"idle"};
    ProfileNode root{&rootSite, nullptr, nullptr, nullptr, 0, 1.0f, 0.0f, 4e9f};
    // Total is self plus children time: 3e9 + 6e8 ticks is 3.6 s, shown rounded as 4 s. Shares are
    // taken of the root's 4e9, giving 75% and 90%.
    ProfileNode frame{&frameSite, &root, nullptr, nullptr, 1, 60.0f, 3e9f, 6e8f};
    ProfileNode idle{&idleSite, &root, nullptr, nullptr, 1, 0.5f, 750.0f, 0.0f};
    ProfileNode draw{&drawSite, &frame, nullptr, nullptr, 2, 60.0f, 4e8f, 0.0f};
    ProfileNode sound{&soundSite, &frame, nullptr, nullptr, 2, 120.0f, 150000.0f, 0.0f};
    root.child = &frame;
    frame.sibling = &idle;
    frame.child = &draw;
    draw.sibling = &sound;

    const std::vector<std::string> expected = {
        kHeader,
        pad("<root>", 40) + "    1.0      0 ns    0%      4 s   100%",
        pad("  frame", 40) + "   60.0      3 s    75%      4 s    90%",
        pad("    draw", 40) + "   60.0    400 ms   10%    400 ms   10%",
        pad("    sound", 40) + "  120.0    150 us    0%    150 us    0%",
        pad("  idle", 40) + "    0.5    750 ns    0%    750 ns    0%",
    };
    const std::string text = FormatProfileTree(root, 5);
    EXPECT_EQ(lines(text), expected);
    // getline yields the same rows with or without a final newline, so its absence needs a
    // separate check.
    EXPECT_NE(text.back(), '\n');
}

TEST(KZProfileReportTest, OverlongValuesAndDeepNodesAreCutToTheLine) {
    ProfileSite site{"a-name-far-longer-than-the-forty-columns-of-the-tree"};
    ProfileNode root{&site, nullptr, nullptr, nullptr, 0, 1099511627776.0f, 1e18f, 0.0f};
    // At two blanks a level, depth 25 indents by 50 columns, more than the 40 of the name cell, so
    // nothing of the name is left.
    ProfileNode deep{&site, &root, nullptr, nullptr, 25, 1.0f, 0.0f, 0.0f};
    root.child = &deep;
    const std::vector<std::string> rows = lines(FormatProfileTree(root, 2));
    ASSERT_EQ(rows.size(), 3u);
    for (const std::string& row : rows) {
        EXPECT_EQ(row.size(), 79u) << row;
    }
    EXPECT_EQ(rows[1].substr(0, 40), std::string(site.name).substr(0, 40));
    EXPECT_EQ(rows[2].substr(0, 40), std::string(40, ' '));
    EXPECT_EQ(rows[1].substr(40, 8), " 1099511") << "the hit count keeps its head";
}

TEST(KZProfileReportTest, TimeUnitsFollowTheFrequency) {
    const struct {
        double ticks;
        const char* unit;
        double shown;
    } cases[] = {
        {2e9, "s", 2.0},     {1e9, "ms", 1000.0}, {1e6 + 1, "ms", 1.000001},
        {1e6, "us", 1000.0}, {1001, "us", 1.001}, {1000, "ns", 1000.0},
        {0, "ns", 0.0},
    };
    for (const auto& c : cases) {
        // A larger unit starts only above its limit: 1e6 ticks still reads 1000 us, while 1e6 + 1
        // already reads in ms.
        const ProfileTimeUnit unit = SelectTimeUnit(c.ticks);
        EXPECT_STREQ(unit.name, c.unit) << c.ticks;
        EXPECT_DOUBLE_EQ(c.ticks * unit.factor / GetTickFrequency(), c.shown) << c.ticks;
    }
    EXPECT_FLOAT_EQ(GetTickPeriod(), 1e-9f);
}
