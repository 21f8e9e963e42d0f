#include "os/OsCrashHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace os {
namespace {

// Everything the handler touches is prepared here: it may only call async-signal-safe code.
char g_reportPath[4096];
char g_tempPath[4096 + 8];
void (*g_afterReport)() = nullptr;
std::vector<char> g_altStack;

const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void writeText(int fd, const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = write(fd, text, left);
        if (written <= 0) {
            return;
        }
        text += written;
        left -= static_cast<size_t>(written);
    }
}

// snprintf is not async-signal-safe; hexadecimal by hand is enough for an address.
void writeHex(int fd, uintptr_t value) {
    char text[2 + 2 * sizeof(value) + 1];
    char* p = text + sizeof(text) - 1;
    *p = '\0';
    do {
        *--p = "0123456789abcdef"[value & 0xf];
        value >>= 4;
    } while (value != 0);
    *--p = 'x';
    *--p = '0';
    writeText(fd, p);
}

void writeDecimal(int fd, int value) {
    char text[16];
    char* p = text + sizeof(text) - 1;
    *p = '\0';
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : value;
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        *--p = '-';
    }
    writeText(fd, p);
}

void writeReport(int signal, const siginfo_t* info) {
    // Written beside the old report and renamed over it, so a half-written file never
    // replaces a whole one.
    const int fd = open(g_tempPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    writeText(fd, "signal: ");
    writeDecimal(fd, signal);
    writeText(fd, " (");
    writeText(fd, sigabbrev_np(signal) ? sigabbrev_np(signal) : "?");
    writeText(fd, ")\naddress: ");
    writeHex(fd, reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr));
    writeText(fd, "\nbacktrace:\n");
    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, fd);
    fsync(fd);
    close(fd);
    rename(g_tempPath, g_reportPath);
}

void onFatalSignal(int signal, siginfo_t* info, void*) {
    writeReport(signal, info);
    if (g_afterReport) {
        g_afterReport();
    }
    // Back to the default action, then let the signal end the process as it would have.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

} // namespace

void installCrashHandler(const std::string& reportPath, void (*afterReport)()) {
    std::snprintf(g_reportPath, sizeof(g_reportPath), "%s", reportPath.c_str());
    std::snprintf(g_tempPath, sizeof(g_tempPath), "%s.tmp", g_reportPath);
    g_afterReport = afterReport;

    // A stack overflow leaves no room on the thread's own stack to run the handler.
    if (g_altStack.empty()) {
        g_altStack.resize(64 * 1024);
        stack_t stack{};
        stack.ss_sp = g_altStack.data();
        stack.ss_size = g_altStack.size();
        sigaltstack(&stack, nullptr);
    }
    // backtrace loads libgcc on first use, which is not safe inside the handler.
    void* warmUp[1];
    backtrace(warmUp, 1);

    struct sigaction action {};
    action.sa_sigaction = &onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) {
        sigaction(signal, &action, nullptr);
    }
}

} // namespace os
