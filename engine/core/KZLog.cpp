#include "core/KZLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

// Provisional back end until the file system exists: lines go to standard error only.
namespace {
std::string formatArgs(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) {
        return {};
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(length));
    return text;
}
} // namespace

void logDebug(const char* sourceFile, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeLogLine(sourceFile, "debug", line, formatArgs(format, args));
    va_end(args);
}

void logError(const char* sourceFile, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeLogLine(sourceFile, "error", line, formatArgs(format, args));
    va_end(args);
}

void writeLogLine(const char* sourceFile, const char* channel, int line, const std::string& message) {
    std::fprintf(stderr, "[%s:%d][%s] %s\n", sourceFile, line, channel, message.c_str());
}
