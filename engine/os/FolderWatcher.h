// Watching a folder tree for written, deleted and renamed files. The watcher thread blocks in
// wait(); any other thread may call wake() to make it return so it can end.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace os {

// The codes match the action numbers the asset watcher keeps for its repeat filter.
enum class WatchAction {
    Removed = 2,
    Modified = 3,
    RenamedOld = 4,
    RenamedNew = 5,
};

struct WatchNotice {
    WatchAction action;
    std::string name; // relative to the watched folder, "/" separated
};

class FolderWatcher {
public:
    virtual ~FolderWatcher() = default;

    // Starts watching the folder and every folder below it; false when it cannot be opened.
    virtual bool open(const std::string& folder) = 0;

    // Blocks until notices arrive (appended to out, true) or wake() was called (false).
    // A rename inside the tree is always handed over as RenamedOld directly followed by its
    // RenamedNew.
    virtual bool wait(std::vector<WatchNotice>& out) = 0;

    // Safe from any thread; makes the current and every later wait() return false.
    virtual void wake() = 0;

    // Disk queries the watcher thread makes about the paths it reports.
    virtual bool isFolder(const std::string& path) const = 0;
    virtual bool canOpenForReading(const std::string& path) const = 0;
};

// The real watcher (inotify).
std::unique_ptr<FolderWatcher> createFolderWatcher();

} // namespace os
