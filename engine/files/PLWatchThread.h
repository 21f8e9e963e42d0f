// The asset watcher: a second thread that turns the platform's change notices for the asset
// tree into PLAssetChange records, filters repeats, and queues them for the main thread,
// which takes them between frames. The thread touches no engine data.
#pragma once

#include "os/FolderWatcher.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct PLAssetChange {
    static constexpr int32_t kindModified = 1;
    static constexpr int32_t kindDeleted = 2;
    static constexpr int32_t kindFolderRenamed = 3;

    std::string path;    // disk path: the asset folder followed by the reported name
    std::string oldPath; // folder renames only: the folder's disk path before the rename
    int32_t kind = kindModified;
};

class PLWatchThread {
public:
    using Clock = std::function<double()>;
    using Handler = std::function<void(const PLAssetChange&)>;

    // A notice repeated (same name, same action) within this many seconds of the last
    // queued one is dropped.
    static constexpr double repeatWindow = 0.2;

    // assetsFolder is the disk folder watched; records' paths start with it. The clock
    // (seconds) defaults to a monotonic one.
    PLWatchThread(std::unique_ptr<os::FolderWatcher> watcher, std::string assetsFolder,
                  Clock clock = {});
    ~PLWatchThread();

    PLWatchThread(const PLWatchThread&) = delete;
    PLWatchThread& operator=(const PLWatchThread&) = delete;

    // Opens the folder and starts the thread; false (and an error line) when the folder
    // cannot be opened, or when already started.
    bool start();
    // Wakes and joins the thread; records not yet taken are freed. Safe to call twice.
    void stop();
    bool isRunning() const { return m_thread.joinable(); }

    // Main thread: hands every queued record, in order, to the handler and frees it.
    // Returns how many there were.
    size_t dispatchPending(const Handler& handler);

    // Main thread: passes one record on to KZFileSystem::onFileChanged. A renamed folder
    // becomes, for every file now in it, the file at the old place deleted and at the new
    // place modified.
    static void dispatchToFileSystem(const PLAssetChange& change);

    // The game's monitor of the asset folder (one per process). The folder is the disk folder
    // the "/assets/" mount uses, so the records' paths map back to virtual paths.
    static bool startAssetsMonitor(const std::string& assetsFolder);
    static void stopAssetsMonitor();
    static PLWatchThread* assetsMonitor();
    // The message pump's share: dispatches what the monitor queued since the last call.
    static void pumpAssetChanges();

private:
    void run();
    void handleNotice(const os::WatchNotice& notice);
    void post(std::unique_ptr<PLAssetChange> change);

    std::unique_ptr<os::FolderWatcher> m_watcher;
    std::string m_folder; // ends with "/"
    Clock m_clock;
    std::thread m_thread;

    std::mutex m_queueMutex;
    std::deque<std::unique_ptr<PLAssetChange>> m_queue;

    // Watcher thread only.
    std::string m_lastName;
    int m_lastAction = -1;
    double m_lastTime = 0.0;
    std::string m_renameSource;
};
