// The real folder watcher: one inotify watch per folder of the tree, and an eventfd that
// wakes the waiting thread at shutdown.
#include "os/FolderWatcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <unordered_map>

namespace os {
namespace {

// IN_ONLYDIR and IN_DONT_FOLLOW make inotify_add_watch fail on a link, so a link to a folder gets
// no watch and watchTree never follows a loop of links.
constexpr uint32_t kWatchMask = IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_CREATE | IN_ONLYDIR | IN_DONT_FOLLOW;

// How long a rename's first half waits for its second half before it counts as a move out
// of the tree. The kernel queues both halves together, so this only matters at a read boundary.
constexpr int kRenamePairWaitMs = 20;

// An empty folder stands for the root, so stored and reported names never start with a slash: ""
// and "a" give "a", "a" and "b" give "a/b".
std::string joinName(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

// The slash test keeps a sibling with the same beginning out: "maps2/x" starts with "maps", but
// its character at index 4 is '2', so it is not below "maps".
bool isBelowOrSame(const std::string& path, const std::string& folder) {
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
            path[folder.size()] == '/');
}

class InotifyFolderWatcher : public FolderWatcher {
public:
    ~InotifyFolderWatcher() override {
        if (m_inotify >= 0) {
            close(m_inotify);
        }
        if (m_wake >= 0) {
            close(m_wake);
        }
    }

    bool open(const std::string& folder) override {
        m_root = folder;
        // "/data//" becomes "/data", while "/" alone keeps its one character.
        while (m_root.size() > 1 && m_root.back() == '/') {
            m_root.pop_back();
        }
        if (!isFolder(m_root)) {
            return false;
        }
        // Non-blocking, because readAvailable reads until the queue is empty and would otherwise
        // hang on the last read.
        m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (m_inotify < 0 || m_wake < 0) {
            return false;
        }
        // Files already there are no change, so this first walk only sets watches.
        return watchTree("", false);
    }

    // Blocks until there is something to report and appends it to out. False means wake was called
    // or poll failed. The wake descriptor is tested first, so a shutdown wins over events still
    // queued.
    bool wait(std::vector<WatchNotice>& out) override {
        for (;;) {
            if (!m_scanned.empty()) {
                out.insert(out.end(), m_scanned.begin(), m_scanned.end());
                m_scanned.clear();
                return true;
            }
            pollfd fds[2] = {{m_wake, POLLIN, 0}, {m_inotify, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            if (fds[0].revents != 0) {
                return false;
            }
            const size_t before = out.size();
            readAvailable(out);
            // The queue was emptied with a rename half done. One short wait gives the second half
            // its chance; if it arrives, movedTo clears the pending half and the flush below does
            // nothing.
            if (m_pendingFrom.active) {
                pollfd more = {m_inotify, POLLIN, 0};
                if (poll(&more, 1, kRenamePairWaitMs) > 0) {
                    readAvailable(out);
                }
                flushPendingFrom(out);
            }
            out.insert(out.end(), m_scanned.begin(), m_scanned.end());
            m_scanned.clear();
            // Some events yield no notice, such as the creation of an empty folder, so the loop
            // goes back to waiting instead of returning true with nothing added.
            if (out.size() > before) {
                return true;
            }
        }
    }

    // The eventfd is never read back, so it stays readable: a wake that comes before wait has
    // begun is not lost.
    void wake() override {
        const uint64_t one = 1;
        if (m_wake >= 0) {
            [[maybe_unused]] ssize_t written = write(m_wake, &one, sizeof one);
        }
    }

    bool isFolder(const std::string& path) const override {
        struct stat st;
        return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    bool canOpenForReading(const std::string& path) const override {
        // Opening a folder read-only succeeds on Linux, so folders have to be ruled out first.
        if (isFolder(path)) {
            return false;
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        close(fd);
        return true;
    }

private:
    // The first half of a rename, held back until its partner with the same cookie arrives or
    // flushPendingFrom gives up on it.
    struct PendingFrom {
        bool active = false;
        uint32_t cookie = 0;
        bool folder = false;
        std::string name;
    };

    std::string diskPath(const std::string& relative) const {
        return relative.empty() ? m_root : m_root + "/" + relative;
    }

    // Watches a folder and everything below it. Files found in a folder that has just
    // appeared are reported as written: they may have been written before the watch existed.
    bool watchTree(const std::string& relative, bool reportFiles) {
        const std::string path = diskPath(relative);
        // The watch is set before the folder is listed, so an entry made in between is caught by
        // one or the other. For a folder already watched the kernel returns the same number, so
        // walking the tree again only rewrites its name.
        const int wd = inotify_add_watch(m_inotify, path.c_str(), kWatchMask);
        if (wd < 0) {
            return false;
        }
        m_folders[wd] = relative;
        DIR* dir = opendir(path.c_str());
        if (!dir) {
            return true;
        }
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            const std::string child = joinName(relative, name);
            // The entry's own type spares a stat of every file; a link, or a file system that
            // does not tell, is asked.
            const bool folder = entry->d_type == DT_DIR ||
                                ((entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) &&
                                 isFolder(diskPath(child)));
            if (folder) {
                watchTree(child, reportFiles);
            } else if (reportFiles) {
                m_scanned.push_back({WatchAction::Modified, child});
            }
        }
        closedir(dir);
        return true;
    }

    // A watch follows the folder itself, not its path: without this, a folder moved out of the
    // tree would go on reporting under its old name.
    void forgetTree(const std::string& relative) {
        for (auto it = m_folders.begin(); it != m_folders.end();) {
            if (isBelowOrSame(it->second, relative)) {
                inotify_rm_watch(m_inotify, it->first);
                it = m_folders.erase(it);
            } else {
                ++it;
            }
        }
    }

    // The watches stay valid through a rename, so only the stored names change. From "a" to "b/c",
    // the entry "a/x" keeps "/x" and becomes "b/c/x", and "a" itself becomes "b/c".
    void moveTree(const std::string& from, const std::string& to) {
        for (auto& entry : m_folders) {
            if (isBelowOrSame(entry.second, from)) {
                entry.second = to + entry.second.substr(from.size());
            }
        }
    }

    void readAvailable(std::vector<WatchNotice>& out) {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t length = read(m_inotify, buffer, sizeof buffer);
            if (length <= 0) {
                return;
            }
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                handle(*event, out);
                // Each event is followed by len bytes of padded name, so the step differs from one
                // event to the next.
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    void handle(const inotify_event& event, std::vector<WatchNotice>& out) {
        // Must come before the lookup, as an overflow event belongs to no watch.
        if (event.mask & IN_Q_OVERFLOW) {
            // Lost events may include new folders: make sure every folder has its watch.
            watchTree("", false);
            return;
        }
        // The kernel sends this once a watch is gone, for instance after its folder was deleted.
        // After forgetTree the entry is already erased and this does nothing.
        if (event.mask & IN_IGNORED) {
            m_folders.erase(event.wd);
            return;
        }
        // Events queued before forgetTree may still name a dropped watch, and an event without a
        // name concerns the watched folder itself.
        const auto folder = m_folders.find(event.wd);
        if (folder == m_folders.end() || event.len == 0) {
            return;
        }
        // Built before the flush below, because forgetTree may erase the entry that folder points
        // to.
        const std::string name = joinName(folder->second, event.name);
        const bool isDir = (event.mask & IN_ISDIR) != 0;

        // Anything but the matching second half settles the held rename first, so its removal is
        // reported ahead of the newer event. With cookie 7 held, an IN_MOVED_TO with cookie 9
        // first gives Removed for the old name.
        if (m_pendingFrom.active &&
            !((event.mask & IN_MOVED_TO) && event.cookie == m_pendingFrom.cookie)) {
            flushPendingFrom(out);
        }
        if (event.mask & IN_CREATE) {
            // A new file is not reported here; its IN_CLOSE_WRITE follows when the writer closes
            // it.
            if (isDir) {
                watchTree(name, true);
            }
        } else if (event.mask & IN_CLOSE_WRITE) {
            out.push_back({WatchAction::Modified, name});
        } else if (event.mask & IN_DELETE) {
            out.push_back({WatchAction::Removed, name});
        } else if (event.mask & IN_MOVED_FROM) {
            m_pendingFrom = {true, event.cookie, isDir, name};
        } else if (event.mask & IN_MOVED_TO) {
            movedTo(event, name, isDir, out);
        }
    }

    void movedTo(const inotify_event& event, const std::string& name, bool isDir,
                 std::vector<WatchNotice>& out) {
        // Both names go out side by side, old before new. The stored names below a folder must
        // change too, or later events there would carry the old path.
        if (m_pendingFrom.active && event.cookie == m_pendingFrom.cookie) {
            out.push_back({WatchAction::RenamedOld, m_pendingFrom.name});
            out.push_back({WatchAction::RenamedNew, name});
            if (isDir) {
                moveTree(m_pendingFrom.name, name);
            }
            m_pendingFrom = {};
            return;
        }
        // Moved in from outside the tree: it arrives complete, like a file just written.
        if (isDir) {
            watchTree(name, true);
        } else {
            out.push_back({WatchAction::Modified, name});
        }
    }

    // A rename whose new name never came: the file or folder left the tree.
    void flushPendingFrom(std::vector<WatchNotice>& out) {
        if (!m_pendingFrom.active) {
            return;
        }
        if (m_pendingFrom.folder) {
            forgetTree(m_pendingFrom.name);
        }
        out.push_back({WatchAction::Removed, m_pendingFrom.name});
        m_pendingFrom = {};
    }

    std::string m_root;
    int m_inotify = -1;
    int m_wake = -1;
    std::unordered_map<int, std::string> m_folders; // watch -> folder relative to the root
    // What watchTree finds waits here until wait appends it, after the notices of the events read
    // in the same round.
    std::vector<WatchNotice> m_scanned;
    PendingFrom m_pendingFrom;
};

} // namespace

std::unique_ptr<FolderWatcher> createFolderWatcher() {
    return std::make_unique<InotifyFolderWatcher>();
}

} // namespace os
