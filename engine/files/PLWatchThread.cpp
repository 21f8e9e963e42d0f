/*
 * Watcher callbacks are taken in on one thread and acted on in another, with a mutex-guarded queue
 * as the only meeting point. On the watcher thread, run waits for batches and handleNotice turns a
 * notice into a record or drops it. On the main thread, pumpAssetChanges empties the queue and
 * tells the file system under virtual paths. The process-wide monitor sits in a function-local
 * pointer, and destroying it stops and joins its thread.
 */
#include "files/PLWatchThread.h"

#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "files/KZFileSystem.h"

#include <chrono>

namespace {

// Steady time, so a change of the system clock cannot stretch or shrink the repeat window.
double monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::unique_ptr<PLWatchThread>& globalMonitor() {
    static std::unique_ptr<PLWatchThread> monitor;
    return monitor;
}

} // namespace

PLWatchThread::PLWatchThread(std::unique_ptr<os::FolderWatcher> watcher, std::string assetsFolder,
                             Clock clock)
    : m_watcher(std::move(watcher)), m_folder(std::move(assetsFolder)),
      m_clock(clock ? std::move(clock) : Clock(&monotonicSeconds)) {
    // Notice names are appended directly, so "data" has to become "data/" here.
    if (m_folder.empty() || m_folder.back() != '/') {
        m_folder += '/';
    }
}

PLWatchThread::~PLWatchThread() {
    stop();
}

bool PLWatchThread::start() {
    // A thread whose loop has ended by itself still counts as joinable, so a restart needs stop
    // first.
    if (m_thread.joinable()) {
        return false;
    }
    if (!m_watcher->open(m_folder)) {
        KZLOG_ERROR("Enable assets monitoring failed. Couldn't open assets folder!");
        return false;
    }
    // Reset before the thread exists, as the thread uses these fields without a lock.
    m_lastName.clear();
    m_lastAction = -1;
    m_lastTime = m_clock();
    m_thread = std::thread(&PLWatchThread::run, this);
    return true;
}

void PLWatchThread::stop() {
    if (m_thread.joinable()) {
        // The loop in run ends only when wait returns false, so the wake has to precede the join.
        // The queue is cleared after the join, when nothing can post any more.
        m_watcher->wake();
        m_thread.join();
    }
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.clear();
}

size_t PLWatchThread::dispatchPending(const Handler& handler) {
    std::deque<std::unique_ptr<PLAssetChange>> taken;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        // Swapping keeps the lock short: handlers run without it, so the watcher can go on
        // posting. What arrives meanwhile waits for the next call.
        taken.swap(m_queue);
    }
    for (const auto& change : taken) {
        handler(*change);
    }
    return taken.size();
}

void PLWatchThread::run() {
    std::vector<os::WatchNotice> batch;
    while (m_watcher->wait(batch)) {
        for (const auto& notice : batch) {
            handleNotice(notice);
        }
        batch.clear();
    }
}

void PLWatchThread::handleNotice(const os::WatchNotice& notice) {
    const int action = static_cast<int>(notice.action);
    const std::string path = m_folder + notice.name;

    // Give the writer a moment before the file is looked at.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));

    if (notice.action == os::WatchAction::Modified && !m_watcher->canOpenForReading(path)) {
        return;
    }
    const double now = m_clock();
    // Dropped notices do not move m_lastTime: with one queued at 10.0 s, a repeat at 10.15 is
    // dropped but one at 10.25 passes. Only the last queued notice is remembered, so another
    // file's notice in between also lets a repeat through.
    if (notice.name == m_lastName && action == m_lastAction && now - m_lastTime <= repeatWindow) {
        return;
    }

    auto change = std::make_unique<PLAssetChange>();
    change->path = path;
    switch (notice.action) {
    case os::WatchAction::Removed:
        change->kind = PLAssetChange::kindDeleted;
        break;
    case os::WatchAction::Modified:
        change->kind = PLAssetChange::kindModified;
        break;
    case os::WatchAction::RenamedOld:
        // Kept before the folder check returns, because the RenamedNew notice takes its oldPath
        // from here.
        m_renameSource = path;
        if (m_watcher->isFolder(path)) {
            return;
        }
        change->kind = PLAssetChange::kindDeleted;
        break;
    case os::WatchAction::RenamedNew:
        if (m_watcher->isFolder(path)) {
            change->kind = PLAssetChange::kindFolderRenamed;
            change->oldPath = m_renameSource;
        } else {
            change->kind = PLAssetChange::kindModified;
        }
        break;
    }
    post(std::move(change));
    m_lastName = notice.name;
    m_lastAction = action;
    m_lastTime = m_clock();
}

void PLWatchThread::post(std::unique_ptr<PLAssetChange> change) {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.push_back(std::move(change));
}

bool PLWatchThread::startAssetsMonitor(const std::string& assetsFolder) {
    auto monitor = std::make_unique<PLWatchThread>(os::createFolderWatcher(), assetsFolder);
    if (!monitor->start()) {
        return false;
    }
    // The old monitor goes only once the new one runs, so a failed start leaves it working.
    stopAssetsMonitor();
    globalMonitor() = std::move(monitor);
    return true;
}

void PLWatchThread::stopAssetsMonitor() {
    globalMonitor().reset();
}

PLWatchThread* PLWatchThread::assetsMonitor() {
    return globalMonitor().get();
}

void PLWatchThread::pumpAssetChanges() {
    if (PLWatchThread* monitor = assetsMonitor()) {
        monitor->dispatchPending(&PLWatchThread::dispatchToFileSystem);
    }
}

void PLWatchThread::dispatchToFileSystem(const PLAssetChange& change) {
    KZFileSystem* fileSystem = KZFileSystem::instance();
    const std::string path = fileSystem->normalisePath(change.path);
    if (change.kind != PLAssetChange::kindFolderRenamed) {
        fileSystem->onFileChanged(path, change.kind == PLAssetChange::kindDeleted);
        return;
    }
    // With "/assets/b/" as folder and "/assets/a/" as oldFolder, "/assets/b/x/y.png" leaves
    // "x/y.png", reported deleted as "/assets/a/x/y.png" and then modified at its new path.
    const std::string folder = path + "/";
    const std::string oldFolder = fileSystem->normalisePath(change.oldPath) + "/";
    std::vector<std::string> files;
    fileSystem->listRecursive(files, folder, "*");
    for (const std::string& file : files) {
        // Files in subfolders keep their place below the renamed folder.
        const std::string inside =
            startsWith(file, folder) ? file.substr(folder.size()) : getFileName(file);
        fileSystem->onFileChanged(oldFolder + inside, true);
        fileSystem->onFileChanged(file, false);
    }
}
