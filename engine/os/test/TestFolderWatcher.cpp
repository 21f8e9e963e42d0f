/*
 * One mutex guards the queue, the path sets, the wake flag and the count, which the test shares
 * with the thread blocked in wait(). Batches from feed() are handed out one per wait(), oldest
 * first, until wake() ends waiting for good, as nothing clears its flag.
 */
#include "os/test/TestFolderWatcher.h"

namespace os {

bool TestFolderWatcher::open(const std::string&) {
    return !m_openFails;
}

bool TestFolderWatcher::wait(std::vector<WatchNotice>& out) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_woken || !m_batches.empty(); });
    // Tested before the queue, so batches still queued at a wake are not delivered.
    if (m_woken) {
        return false;
    }
    out.insert(out.end(), m_batches.front().begin(), m_batches.front().end());
    m_batches.pop_front();
    // Counted under the same lock as the pop; the caller may still be working on the batch when a
    // test sees the new count.
    ++m_taken;
    return true;
}

void TestFolderWatcher::wake() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_woken = true;
    m_changed.notify_all();
}

bool TestFolderWatcher::isFolder(const std::string& path) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_folders.count(path) != 0;
}

bool TestFolderWatcher::canOpenForReading(const std::string& path) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A path the test never declared counts as a readable file.
    return m_folders.count(path) == 0 && m_unreadable.count(path) == 0;
}

void TestFolderWatcher::feed(const std::vector<WatchNotice>& batch) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_batches.push_back(batch);
    m_changed.notify_all();
}

void TestFolderWatcher::setFolder(const std::string& path, bool folder) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (folder) {
        m_folders.insert(path);
    } else {
        m_folders.erase(path);
    }
}

void TestFolderWatcher::setUnreadable(const std::string& path, bool unreadable) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (unreadable) {
        m_unreadable.insert(path);
    } else {
        m_unreadable.erase(path);
    }
}

int TestFolderWatcher::batchesTaken() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_taken;
}

} // namespace os
