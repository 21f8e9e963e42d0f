// One running instance a user: the first process listens on a per-user socket named after its
// window class; a later start asks it to come to the front and leaves.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace os {

class SingleInstance {
public:
    enum class Claim {
        First,        // this process is the instance; it receives the requests of later starts
        OtherRunning, // another instance runs and was asked to activate its window
        Unavailable,  // no socket could be made; run without the check
    };

    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // The socket of a window class: in $XDG_RUNTIME_DIR when that is set, else in
    // fallbackFolder (the per-user folder); "" when neither gives a usable path.
    static std::string socketPath(const std::string& windowClass,
                                  const std::string& fallbackFolder);

    // True when $XDG_RUNTIME_DIR names no folder, so claim needs the fallback folder.
    static bool needsFallbackFolder();

    // Never logs: a second start must leave no trace.
    Claim claim(const std::string& windowClass, const std::string& fallbackFolder);

    // Takes the "activate" requests that arrived since the last call, calls the handler once
    // for each and returns how many there were. Never blocks.
    int pollActivate();
    // The frame loop's pollActivate: handles the requests a wait saw arrive, and looks at the
    // socket itself only after kFramesBetweenLooks calls without a wait that watched it (a
    // loop paced by the display's refresh waits for nothing), so that an idle frame makes no
    // system call for it.
    int answerKnocks();
    static constexpr int kFramesBetweenLooks = 15;
    // Sleeps up to `seconds`, returning early when a later start knocks, so that a loop that
    // sleeps long still answers it at once, or when `windowFd` (the window system's connection,
    // -1 for none) has something to read. Sleeps the whole time when neither can wake it.
    // False when `windowFd` was watched all along and had nothing to read.
    bool waitForRequest(double seconds, int windowFd = -1);
    void setActivateHandler(std::function<void()> handler) { m_onActivate = std::move(handler); }

    bool isFirst() const { return m_listenFd >= 0; }

    // Stops listening and removes the socket; the next start becomes the first instance.
    void release();

private:
    struct Request {
        int fd;
        std::string data;
    };
    bool readRequest(Request& request, bool& activate);

    int m_lockFd = -1;
    int m_listenFd = -1;
    pid_t m_owner = 0;
    std::string m_socketPath;
    std::vector<Request> m_requests;
    std::function<void()> m_onActivate;
    // A wait saw the socket readable; answerKnocks looks.
    bool m_knocked = false;
    int m_framesUnwatched = 0;
};

// The check of this process: claimed by the entry point, polled by the window's message pump.
SingleInstance& processInstance();

} // namespace os
