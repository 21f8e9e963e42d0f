// The profiler's call tree and the text report logged at shutdown. Nothing records into the
// tree yet: it holds only its root, and the report shows that root with zero counters.
#pragma once

#include <cstdint>
#include <string>

struct ProfileSite {
    const char* name;
};

struct ProfileNode {
    const ProfileSite* site;
    ProfileNode* parent;
    ProfileNode* sibling;
    ProfileNode* child;
    int depth;
    float hits;
    float selfTicks;     // performance-counter ticks spent in the node itself
    float childrenTicks; // ticks spent in its children
};

// How a tick count is shown: in this unit when it exceeds threshold ticks; the value shown is
// ticks * factor / frequency.
struct ProfileTimeUnit {
    double threshold;
    double factor;
    const char* name;
};

// The program's call tree ("<root>") and its node count.
ProfileNode& profileRoot();
int profileNodeCount();

int64_t GetTickFrequency();
float GetTickPeriod();
ProfileTimeUnit SelectTimeUnit(double ticks);

// Appends the 39 columns after the name: hits, self time, total time, each time with its unit
// and its share (ticks * percentFactor).
void FormatProfileRow(const ProfileNode& node, std::string& row, double percentFactor);

// A header and one row per node in depth-first order, lines of 79 characters joined by "\n".
std::string FormatProfileTree(const ProfileNode& root, int nodeCount);

// Logs the report of the program's tree on the debug channel.
void PrintProfileReport();
