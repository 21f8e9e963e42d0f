// A scripted folder watcher for tests: notices are fed by the test, folders and unreadable
// files are declared by name, and nothing touches the disk.
#pragma once

#include "os/FolderWatcher.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>

namespace os {

class TestFolderWatcher : public FolderWatcher {
public:
    bool open(const std::string& folder) override;
    bool wait(std::vector<WatchNotice>& out) override;
    void wake() override;
    bool isFolder(const std::string& path) const override;
    bool canOpenForReading(const std::string& path) const override;

    // Hands a batch to the next wait().
    void feed(const std::vector<WatchNotice>& batch);
    // Paths (as the watcher thread builds them) that are folders / cannot be opened.
    void setFolder(const std::string& path, bool folder);
    void setUnreadable(const std::string& path, bool unreadable);
    void setOpenFails(bool fails) { m_openFails = fails; }

    // How many batches wait() has handed out; lets a test know the thread took a batch.
    int batchesTaken() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<WatchNotice>> m_batches;
    std::set<std::string> m_folders;
    std::set<std::string> m_unreadable;
    bool m_woken = false;
    bool m_openFails = false;
    int m_taken = 0;
};

} // namespace os
