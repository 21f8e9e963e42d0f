/*
 * Lets one process per user and window class run as the first, and lets later ones ask it to come
 * forward. A file lock decides who is first, and a Unix socket beside it carries the request.
 * After claim returns First, the owner calls answerKnocks each frame and may idle in
 * waitForRequest, which notes a knock in m_knocked for the next answerKnocks. Requests are read
 * without blocking, so a half-sent one stays in m_requests between calls. release gives up both
 * socket and lock.
 */
#include "os/OsSingleInstance.h"

#include "os/OsClock.h"
#include "os/OsFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace os {

namespace {

const char kActivate[] = "activate";
// A request is one word; anything longer is not ours.
const size_t kMaxRequest = 64;

// A slash would split the path, so "My/App" becomes "My_App.instance". The character is unsigned
// so that UTF-8 bytes above 0x7f do not turn negative and count as control characters.
std::string socketName(const std::string& windowClass) {
    std::string name;
    for (unsigned char c : windowClass) {
        name += (c == '/' || c < 0x20 || c == 0x7f) ? '_' : static_cast<char>(c);
    }
    return name + ".instance";
}

bool fillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    // A path that fills sun_path is refused too, as the last byte must stay zero to end it.
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// Tries 50 times with 20 ms between, so it gives up after about one second. Closing the socket
// ends the request: readRequest judges the word only at the end of the stream.
void sendActivate(const std::string& path) {
    sockaddr_un address;
    if (!fillAddress(path, address)) {
        return;
    }
    // The first instance holds the lock from before it binds: give it a moment to listen.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return;
        }
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
            // MSG_NOSIGNAL turns a vanished receiver into an error instead of a SIGPIPE that would
            // end this process.
            send(fd, kActivate, sizeof(kActivate) - 1, MSG_NOSIGNAL);
            close(fd);
            return;
        }
        close(fd);
        usleep(20000);
    }
}

} // namespace

SingleInstance::~SingleInstance() {
    release();
}

bool SingleInstance::needsFallbackFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime == nullptr || runtime[0] != '/';
}

// Returns an empty string when no absolute folder is known or the path does not fit a socket
// address. claim relies on this and does not test fillAddress again.
std::string SingleInstance::socketPath(const std::string& windowClass,
                                       const std::string& fallbackFolder) {
    std::string folder = needsFallbackFolder() ? fallbackFolder : std::getenv("XDG_RUNTIME_DIR");
    if (folder.empty() || folder[0] != '/') {
        return {};
    }
    if (folder.back() != '/') {
        folder += '/';
    }
    std::string path = folder + socketName(windowClass);
    sockaddr_un address;
    return fillAddress(path, address) ? path : std::string();
}

SingleInstance::Claim SingleInstance::claim(const std::string& windowClass,
                                            const std::string& fallbackFolder) {
    // An flock conflicts even with another descriptor of the same process, so a second claim would
    // otherwise take this process for another instance.
    release();
    const std::string path = socketPath(windowClass, fallbackFolder);
    if (path.empty()) {
        return Claim::Unavailable;
    }
    // Missing levels are made private to the user.
    makeFolders(path.substr(0, path.rfind('/')), 0700);

    // The lock says who is first; the kernel drops it when that process dies, so a socket
    // left behind by a crash is never mistaken for a running instance.
    const int lockFd = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0) {
        return Claim::Unavailable;
    }
    if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        close(lockFd);
        if (errno != EWOULDBLOCK) {
            return Claim::Unavailable;
        }
        sendActivate(path);
        return Claim::OtherRunning;
    }

    sockaddr_un address;
    fillAddress(path, address);
    // A leftover socket file would make bind fail. Only the holder of the lock gets here, so this
    // cannot remove the socket of a running instance.
    unlink(path.c_str());
    const int listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd < 0 ||
        bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        chmod(path.c_str(), 0600) != 0 || listen(listenFd, 8) != 0) {
        if (listenFd >= 0) {
            close(listenFd);
        }
        close(lockFd);
        return Claim::Unavailable;
    }
    // The members are set only once everything has succeeded, so release never meets half a claim.
    m_lockFd = lockFd;
    m_listenFd = listenFd;
    m_socketPath = path;
    m_knocked = true; // the first frame looks
    m_framesUnwatched = 0;
    m_owner = getpid();
    return Claim::First;
}

// Returns true when the connection is finished and can be closed, false when more may come. "act"
// and "ivate" in two reads still make a request; 65 bytes or a read error end it with activate
// left false.
bool SingleInstance::readRequest(Request& request, bool& activate) {
    char buffer[kMaxRequest];
    for (;;) {
        const ssize_t got = read(request.fd, buffer, sizeof(buffer));
        if (got > 0) {
            request.data.append(buffer, static_cast<size_t>(got));
            if (request.data.size() > kMaxRequest) {
                return true;
            }
            continue;
        }
        if (got == 0) {
            activate = request.data == kActivate;
            return true;
        }
        if (errno == EINTR) {
            continue;
        }
        return errno != EAGAIN && errno != EWOULDBLOCK;
    }
}

int SingleInstance::pollActivate() {
    if (m_listenFd < 0) {
        return 0;
    }
    for (;;) {
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            break;
        }
        m_requests.push_back({fd, {}});
    }
    int count = 0;
    // Erasing moves the next request to index i, so i advances only past a request that is kept.
    for (size_t i = 0; i < m_requests.size();) {
        bool activate = false;
        if (readRequest(m_requests[i], activate)) {
            close(m_requests[i].fd);
            m_requests.erase(m_requests.begin() + static_cast<std::ptrdiff_t>(i));
            count += activate ? 1 : 0;
        } else {
            ++i;
        }
    }
    // Called after the walk, so a callback that changes m_requests cannot upset the loop above.
    for (int i = 0; i < count && m_onActivate; ++i) {
        m_onActivate();
    }
    return count;
}

int SingleInstance::answerKnocks() {
    if (m_listenFd < 0) {
        return 0;
    }
    // The counter grows only on frames with no knock and nothing half read. Were
    // kFramesBetweenLooks 3, two such frames would return 0 and the third would look.
    if (!m_knocked && m_requests.empty() && ++m_framesUnwatched < kFramesBetweenLooks) {
        return 0;
    }
    m_knocked = false;
    m_framesUnwatched = 0;
    return pollActivate();
}

// Returns false only when windowFd was watched and stayed quiet; without one nothing can tell, so
// the answer is true. A knock ends the wait early but is left for answerKnocks to accept.
bool SingleInstance::waitForRequest(double seconds, int windowFd) {
    pollfd watched[2];
    nfds_t count = 0;
    // A request accepted but not yet read finishes without another knock.
    if (m_listenFd >= 0 && m_requests.empty()) {
        watched[count++] = {m_listenFd, POLLIN, 0};
    }
    if (windowFd >= 0) {
        watched[count++] = {windowFd, POLLIN, 0};
    }
    if (count == 0) {
        sleepFor(seconds);
        return true;
    }
    if (!(seconds > 0.0)) {
        return true;
    }
    bool windowWoke = windowFd < 0;
    // The cap of an hour keeps the conversion to ticks in range, whatever the caller passes.
    const int64_t deadline =
        clockTicks() + static_cast<int64_t>(std::min(seconds, 3600.0) * double(clockFrequency()));
    for (;;) {
        const int64_t left = deadline - clockTicks();
        if (left <= 0) {
            return windowWoke;
        }
        // At 1000000000 ticks a second, 1500000000 left gives 1 s and 500000000 ns.
        const timespec wait{static_cast<time_t>(left / clockFrequency()),
                            static_cast<long>(left % clockFrequency() * 1000000000 /
                                              clockFrequency())};
        // A signal (a request to end) cuts the wait short; the rest is waited out.
        const int ready = ppoll(watched, count, &wait, nullptr);
        if (ready < 0) {
            if (errno != EINTR) {
                return true;
            }
            continue;
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (watched[i].fd == m_listenFd) {
                // The poll has just looked at the socket, so the count of unwatched frames starts
                // over.
                m_framesUnwatched = 0;
                m_knocked = m_knocked || (watched[i].revents & POLLIN);
            } else if (watched[i].revents) {
                windowWoke = true;
            }
        }
        if (ready == 0) {
            continue;
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (watched[i].revents & POLLIN) {
                return windowWoke;
            }
        }
        // A connection that hung up without data wakes every poll: it is no longer watched,
        // so that a lost display does not spin the loop.
        nfds_t kept = 0;
        for (nfds_t i = 0; i < count; ++i) {
            if (!watched[i].revents) {
                watched[kept++] = watched[i];
            }
        }
        if (kept == count) {
            return windowWoke;
        }
        count = kept;
        if (count == 0) {
            // Nothing is left to watch, so the remaining time is simply slept.
            sleepFor(double(deadline - clockTicks()) / double(clockFrequency()));
            return windowWoke;
        }
    }
}

void SingleInstance::release() {
    for (Request& request : m_requests) {
        close(request.fd);
    }
    m_requests.clear();
    // The socket file goes while the lock is still held; the other way round, a new first instance
    // could bind and then lose its socket here.
    if (m_listenFd >= 0) {
        close(m_listenFd);
        // A forked child shares the socket but must not take it from its parent.
        if (m_owner == getpid()) {
            unlink(m_socketPath.c_str());
        }
        m_listenFd = -1;
    }
    if (m_lockFd >= 0) {
        // The lock belongs to the open file that a fork shares, so a child closing its copy leaves
        // the parent's lock in place.
        close(m_lockFd);
        m_lockFd = -1;
    }
    m_socketPath.clear();
}

// Built on the first call; its destructor releases the claim at normal exit.
SingleInstance& processInstance() {
    static SingleInstance instance;
    return instance;
}

} // namespace os
