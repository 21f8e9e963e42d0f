#include "os/sdl/SdlRendererProbe.h"

#include "os/OsProcess.h"
#include "os/WindowBackend.h"
#include "os/sdl/SdlDisplay.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace os {

namespace {

// What the GL driver behind an OpenGL renderer calls itself; null for other renderers.
const char* glRendererName(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name ||
        std::strncmp(info.name, "opengl", 6) != 0 || !SDL_GL_GetCurrentContext()) {
        return nullptr;
    }
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned int kGlRenderer = 0x1F01;
    return getString ? reinterpret_cast<const char*>(getString(kGlRenderer)) : nullptr;
}

constexpr char kAccelerated = 'A';
constexpr char kSoftware = 'S';
constexpr char kUnknown = '?';

// The child's whole life: it owns nothing of the parent's but memory, and leaves by _exit so
// that none of the parent's exit handlers or buffered output runs twice.
[[noreturn]] void runProbe(int answerFd) {
    // A crash in a GL driver here is the probe's failure, not the game's: no crash report.
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM, SIGINT}) {
        std::signal(signal, SIG_DFL);
    }
    char answer = kUnknown;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        if (wantsSoftwareRenderer(SDL_GetCurrentVideoDriver(), nullptr)) {
            answer = kSoftware;
        } else if (SDL_Window* window =
                       SDL_CreateWindow("probe", 0, 0, 64, 64, SDL_WINDOW_HIDDEN)) {
            answer = createAcceleratedRenderer(window) ? kAccelerated : kSoftware;
        }
    }
    ssize_t written;
    do {
        written = write(answerFd, &answer, 1);
    } while (written < 0 && errno == EINTR);
    _exit(0);
}

int64_t steadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

SDL_Renderer* createAcceleratedRenderer(SDL_Window* window) {
    SDL_Renderer* renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) {
        return nullptr;
    }
    // A software renderer named by SDL_RENDER_DRIVER would sleep in every present to imitate a
    // display's refresh, on top of the frame loop's own pacing.
    SDL_RendererInfo info;
    const bool software =
        SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    if (!software && !wantsSoftwareRenderer(nullptr, glRendererName(renderer))) {
        return renderer;
    }
    SDL_DestroyRenderer(renderer);
    return nullptr;
}

// Never waits for the child: a busy machine may not run it for seconds, and the quit would wait
// as long. An answer already written is still read and kept; a child not yet gone when the
// process ends is the system's to reap.
RendererProbe::~RendererProbe() {
    if (!m_answered && m_child > 0 && answered()) {
        verdict(0);
    }
    finish();
}

void RendererProbe::start() {
    if (started()) {
        return;
    }
    // Here, before any thread exists, as it may change the environment; the child then asks the
    // display the game will open, never a headless stand-in.
    limitVideoToNamedDisplays();
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver && wantsSoftwareRenderer(driver, nullptr)) {
        m_verdict = RendererVerdict::Software;
        m_answered = true;
        return;
    }
    if (!displayAvailable()) {
        m_answered = true; // SDL finds no display either; nothing to ask
        return;
    }
    if (readKeptVerdict()) {
        return;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        m_answered = true;
        return;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        runProbe(fds[1]);
    }
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        m_answered = true;
        return;
    }
    m_child = child;
    m_pipe = fds[0];
    m_startedAt = steadyMilliseconds();
}

bool RendererProbe::answered() {
    if (m_answered || m_child <= 0) {
        return true;
    }
    pollfd readable{m_pipe, POLLIN, 0};
    int ready;
    do {
        ready = poll(&readable, 1, 0);
    } while (ready < 0 && errno == EINTR);
    // A child that ended without a word hangs up the pipe: that is an answer too.
    return ready != 0;
}

int64_t RendererProbe::millisecondsWaiting() const {
    return m_answered || m_child <= 0 ? 0 : steadyMilliseconds() - m_startedAt;
}

RendererChoice chooseRenderer(const char* videoDriver, RendererProbe& probe) {
    if (wantsSoftwareRenderer(videoDriver, nullptr)) {
        return RendererChoice::Software;
    }
    if (!probe.answered()) {
        return RendererChoice::SoftwareForNow;
    }
    return probe.verdict(0) == RendererVerdict::Accelerated ? RendererChoice::Accelerated
                                                            : RendererChoice::Software;
}

RendererProbe& rendererProbe() {
    static RendererProbe probe;
    return probe;
}

void startRendererProbe(const std::string& verdictFile) {
    rendererProbe().keepVerdictIn(verdictFile);
    rendererProbe().start();
}

namespace {

constexpr char kKeptHeader[] = "renderer verdict 1";

} // namespace

std::string rendererVerdictKey() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string key = std::string("driver=") + (driver ? driver : "") +
                      " display=" + (display ? display : "") +
                      " wayland=" + (wayland ? wayland : "");
    struct stat libraries {};
    if (stat("/etc/ld.so.cache", &libraries) == 0) {
        key += " libraries=" + std::to_string(int64_t(libraries.st_mtime)) + "." +
               std::to_string(int64_t(libraries.st_mtim.tv_nsec)) + "/" +
               std::to_string(int64_t(libraries.st_size));
    }
    // One line in the file: nothing in it may end the line early.
    std::replace(key.begin(), key.end(), '\n', ' ');
    return key;
}

// A file that is missing, unreadable, damaged or kept for another display or driver set is
// no verdict: the child is asked as if there were none.
bool RendererProbe::readKeptVerdict() {
    if (m_keptPath.empty()) {
        return false;
    }
    FILE* file = std::fopen(m_keptPath.c_str(), "rb");
    if (!file) {
        return false;
    }
    char text[1024];
    const size_t length = std::fread(text, 1, sizeof text, file);
    std::fclose(file);
    const std::string expected = std::string(kKeptHeader) + "\n" + rendererVerdictKey() + "\n";
    if (length == sizeof text || length != expected.size() + 2 ||
        std::string(text, expected.size()) != expected || text[length - 1] != '\n') {
        return false;
    }
    const char answer = text[length - 2];
    if (answer != kAccelerated && answer != kSoftware) {
        return false;
    }
    m_verdict = answer == kAccelerated ? RendererVerdict::Accelerated : RendererVerdict::Software;
    m_answered = true;
    m_fromKept = true;
    return true;
}

// Written beside and renamed over, so that a run that dies half-way leaves the old file or
// none. An answer the child could not give is not kept: the next start asks again.
void RendererProbe::keepVerdict() const {
    if (m_keptPath.empty() || m_fromKept || m_verdict == RendererVerdict::Unknown) {
        return;
    }
    const std::string text =
        std::string(kKeptHeader) + "\n" + rendererVerdictKey() + "\n" +
        (m_verdict == RendererVerdict::Accelerated ? kAccelerated : kSoftware) + "\n";
    const std::string partial = m_keptPath + ".new";
    const int fd = open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (close(fd) != 0 || !written || std::rename(partial.c_str(), m_keptPath.c_str()) != 0) {
        unlink(partial.c_str());
    }
}

void RendererProbe::forgetKeptVerdict() {
    if (m_fromKept && !m_keptPath.empty()) {
        unlink(m_keptPath.c_str());
    }
}

RendererVerdict RendererProbe::verdict(int timeoutMilliseconds) {
    if (m_answered) {
        return m_verdict;
    }
    m_answered = true;
    if (m_child <= 0) {
        return m_verdict;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(std::max(timeoutMilliseconds, 0));
    char answer = kUnknown;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd readable{m_pipe, POLLIN, 0};
        const int ready = poll(&readable, 1, int(std::max<int64_t>(left.count(), 0)));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready > 0) {
            ssize_t got;
            do {
                got = read(m_pipe, &answer, 1);
            } while (got < 0 && errno == EINTR);
            if (got != 1) {
                answer = kUnknown; // the child ended without a word
            }
        }
        break; // a child hung in the driver is ended below: decide here instead
    }
    finish();
    m_verdict = answer == kAccelerated ? RendererVerdict::Accelerated
                : answer == kSoftware  ? RendererVerdict::Software
                                       : RendererVerdict::Unknown;
    keepVerdict();
    return m_verdict;
}

// Ends the child without waiting for it; collectChild reaps it once it is gone.
void RendererProbe::finish() {
    if (m_pipe >= 0) {
        close(m_pipe);
        m_pipe = -1;
    }
    if (m_child > 0) {
        kill(m_child, SIGKILL); // still ours to signal: it is not reaped yet
        collectChild();
    }
}

bool RendererProbe::collectChild() {
    if (m_child <= 0) {
        return true;
    }
    if (m_pipe >= 0) {
        return false; // still to be heard
    }
    pid_t reaped;
    do {
        reaped = waitpid(m_child, nullptr, WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    if (reaped != 0) {
        m_child = -1; // reaped, or not ours any more
    }
    return m_child <= 0;
}

} // namespace os
