/*
 * Turns a tree of profile nodes into a fixed-width text table and logs it. FormatProfileTree
 * writes the heading and sets the percent factor, appendRows walks the tree depth first, and
 * FormatProfileRow adds each node's figures with a time unit chosen per value. The tree here is a
 * single static root with zero times, so the printed report has one row.
 */
#include "core/KZProfileReport.h"

#include "core/KZLog.h"
#include "os/OsClock.h"

#include <cstdio>

namespace {

const int kNameColumns = 40;
// Hits take 7 columns with their leading space, self and total time 16 each: 7 + 16 + 16 = 39. A
// change to the row format must change this too, or formatCut trims the last column.
const int kValueColumns = 39;
const int kLineColumns = kNameColumns + kValueColumns;

const ProfileSite kRootSite = {"<root>"};
ProfileNode s_root = {&kRootSite, nullptr, nullptr, nullptr, 0, 0.0f, 0.0f, 0.0f};
const int s_nodeCount = 1;

// snprintf cut to `limit` characters; a longer value loses its tail.
template <class... Args> std::string formatCut(int limit, const char* format, Args... args) {
    // One character more than the limit, for the terminator snprintf writes.
    std::string text(static_cast<size_t>(limit) + 1, '\0');
    const int length = std::snprintf(text.data(), text.size(), format, args...);
    // snprintf returns the uncut length: a 50-character result with limit 40 returns 50, and 40
    // are kept. A negative return, an error, gives an empty text.
    text.resize(length < 0 ? 0 : static_cast<size_t>(length < limit ? length : limit));
    return text;
}

void appendRows(const ProfileNode& node, std::string& text, double percentFactor) {
    // Two blanks per level: depth 3 leaves 34 columns for the name, and from depth 20 on none is
    // left, so the name is cut away but the figures stay aligned.
    const int indent = node.depth * 2 < kNameColumns ? node.depth * 2 : kNameColumns;
    std::string row = formatCut(kNameColumns, "%*s%-*s", indent, "", kNameColumns - indent,
                                node.site != nullptr ? node.site->name : "");
    FormatProfileRow(node, row, percentFactor);
    text += '\n';
    text += row;
    for (const ProfileNode* child = node.child; child != nullptr; child = child->sibling) {
        appendRows(*child, text, percentFactor);
    }
}

} // namespace

ProfileNode& profileRoot() {
    return s_root;
}

int profileNodeCount() {
    return s_nodeCount;
}

int64_t GetTickFrequency() {
    static const int64_t frequency = os::clockFrequency();
    return frequency;
}

float GetTickPeriod() {
    static const float period = static_cast<float>(1.0 / static_cast<double>(GetTickFrequency()));
    return period;
}

ProfileTimeUnit SelectTimeUnit(double ticks) {
    static const double f = static_cast<double>(GetTickFrequency());
    static const ProfileTimeUnit units[] = {
        {f, 1.0, "s"},
        {f / 1000.0, 1000.0, "ms"},
        {f / 1000000.0, 1000000.0, "us"},
    };
    for (const ProfileTimeUnit& unit : units) {
        // Strictly greater, so exactly one second is shown as 1000 ms. At 1,000,000,000 ticks a
        // second, 3,000,000 ticks pass the ms threshold and print as 3 ms.
        if (ticks > unit.threshold) {
            return unit;
        }
    }
    return {0.0, 1000000000.0, "ns"};
}

void FormatProfileRow(const ProfileNode& node, std::string& row, double percentFactor) {
    const double f = static_cast<double>(GetTickFrequency());
    const double self = node.selfTicks;
    const double total = self + node.childrenTicks;
    const ProfileTimeUnit selfUnit = SelectTimeUnit(self);
    const ProfileTimeUnit totalUnit = SelectTimeUnit(total);
    row += formatCut(kValueColumns, " %*.1f %*.0f %-2s %*.0f%% %*.0f %-2s %*.0f%%", 6,
                     static_cast<double>(node.hits), 6, self * selfUnit.factor / f, selfUnit.name,
                     4, self * percentFactor, 6, total * totalUnit.factor / f, totalUnit.name, 4,
                     total * percentFactor);
}

std::string FormatProfileTree(const ProfileNode& root, int nodeCount) {
    std::string text = formatCut(kLineColumns, "%-*s %*s %*s %*s", kNameColumns, "call tree", 6,
                                 "hits", 15, "self time", 15, "total time");
    // Nothing records into the tree, so the root's children time is 0 and the shares would
    // divide by zero: show them as 0 instead.
    const double childrenTicks = root.childrenTicks;
    // Shares are of the time in the root's children, not of the root's total: with 200 ticks
    // there, a node with 50 self ticks shows 25%.
    const double percentFactor = childrenTicks != 0.0 ? 100.0 / childrenTicks : 0.0;
    // The count only decides whether rows are printed; the walk itself follows the child and
    // sibling links.
    if (nodeCount > 0) {
        appendRows(root, text, percentFactor);
    }
    return text;
}

void PrintProfileReport() {
    KZLOG_DEBUG("profile results:\n%s",
                FormatProfileTree(profileRoot(), profileNodeCount()).c_str());
}
