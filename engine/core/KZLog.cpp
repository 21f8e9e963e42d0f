#include "core/KZLog.h"

#include "core/KZStringUtil.h"
#include "core/PLMisc.h"

#include <cstdarg>
#include <ctime>
#include <mutex>

namespace {
const char* const kLogPath = "/saves/kzlib.log";
const char* const kFallbackPath = "fatalerror.log";
const char* const kCreateFailed = " Fatal Error: Could not create error log!\n";
constexpr int kMaxErrors = 500;

struct LogState {
    // Recursive: the file system may log while a line is being written.
    std::recursive_mutex lock;
    bool logFileCreated = false;
    // One entry in the fallback file says it all: every later line would fail the same way.
    bool fallbackWritten = false;
    int errorCount = 0;
    int indentLevel = 0;
    KZLogOutput* output = nullptr;
};

// Never destroyed: objects torn down at exit may still log.
LogState& state() {
    static LogState* instance = new LogState;
    return *instance;
}

// Log calls in progress on this thread (a log call made while logging).
thread_local int t_nestingDepth = 0;

std::string timeText() {
    const std::time_t now = std::time(nullptr);
    char text[16] = {};
    // localtime_r: localtime would look at the time zone's file again for every line.
    std::tm local{};
    if (localtime_r(&now, &local)) {
        std::strftime(text, sizeof text, "%H:%M:%S", &local);
    }
    return text;
}

void writeFallback(const std::string& text) {
    LogState& log = state();
    if (log.fallbackWritten) {
        return;
    }
    if (KZLogOutput* output = log.output) {
        log.fallbackWritten = true;
        output->appendToFallback(kFallbackPath, text);
    }
}

std::string sourceName(const std::string& source, const std::string& channel) {
    if (channel == "lua_debug" || channel == "lua_error") {
        const size_t first = source.find('"');
        if (first == std::string::npos) {
            return source;
        }
        const size_t last = source.rfind('"');
        if (last == first) {
            return source.substr(first + 1);
        }
        return source.substr(first + 1, last - first - 1);
    }
    const size_t separator = source.find_last_of("/\\");
    return separator == std::string::npos ? source : source.substr(separator + 1);
}
} // namespace

namespace {
void logFormatted(const char* sourceFile, const char* channel, int line, const char* pattern,
                  va_list args) __attribute__((format(printf, 4, 0)));
void logFormatted(const char* sourceFile, const char* channel, int line, const char* pattern,
                  va_list args) {
    // Held from the start: the singletons used here are made on first use.
    std::lock_guard<std::recursive_mutex> guard(state().lock);
    writeLogLine(sourceFile, channel, line, PLMisc::instance()->formatV(pattern, args));
}
} // namespace

void logDebug(const char* sourceFile, int line, const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    logFormatted(sourceFile, "debug", line, pattern, args);
    va_end(args);
}

void logError(const char* sourceFile, int line, const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    logFormatted(sourceFile, "error", line, pattern, args);
    va_end(args);
}

void setLogOutput(KZLogOutput* output) {
    LogState& log = state();
    std::lock_guard<std::recursive_mutex> guard(log.lock);
    log.output = output;
}

void openLogFile() {
    LogState& log = state();
    std::lock_guard<std::recursive_mutex> guard(log.lock);
    if (log.logFileCreated || !log.output) {
        return;
    }
    // While the file system is being built or torn down, lines reach the debugger only.
    switch (log.output->createLogFile(kLogPath)) {
    case KZLogOutput::CREATE_DONE:
        log.logFileCreated = true;
        return;
    case KZLogOutput::CREATE_FAILED:
        writeFallback(timeText() + kCreateFailed);
        return;
    case KZLogOutput::CREATE_UNREACHABLE:
        return;
    }
}

void writeLogLine(const char* sourceFile, const char* channel, int line,
                  const std::string& message) {
    // A line that says nothing only buries the ones that do.
    if (message.find_first_not_of(" \t\r\n") == std::string::npos) {
        return;
    }
    LogState& log = state();
    std::lock_guard<std::recursive_mutex> guard(log.lock);
    if (t_nestingDepth >= 2) {
        writeFallback(timeText() + kCreateFailed + " Log message was:\n" + message);
        return;
    }
    ++t_nestingDepth;
    openLogFile();

    const std::string channelName = channel ? channel : "";
    const bool isError = channelName == "error";
    const std::string name = sourceName(sourceFile ? sourceFile : "", channelName);
    const std::string indentation(static_cast<size_t>(log.indentLevel), '\t');
    const std::string text =
        formatString("[%s][%22s:%4d][%s] %s%s", timeText().c_str(), name.c_str(), line,
                     channelName.c_str(), indentation.c_str(), message.c_str());

    if (!isError || log.errorCount < kMaxErrors) {
        KZLogOutput* output = log.output;
        const bool opened = output && output->appendToLogFile(kLogPath, text + "\n");
        if (isError && ++log.errorCount == kMaxErrors && opened) {
            output->appendToLogFile(kLogPath, "\nToo Many Errors\n");
        }
        PLMisc::instance()->debugOutput(text);
    }
    --t_nestingDepth;
}

void restartLog() {
    LogState& log = state();
    std::lock_guard<std::recursive_mutex> guard(log.lock);
    log.logFileCreated = false;
    log.fallbackWritten = false;
    log.errorCount = 0;
}
