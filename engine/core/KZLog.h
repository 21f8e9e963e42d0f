// The log: two printf-style channels, "debug" and "error", each call naming its source file
// and line. Lines go to "/saves/kzlib.log" and to the debugger output (standard error).
#pragma once

#include <string>

void logDebug(const char* sourceFile, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void logError(const char* sourceFile, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void writeLogLine(const char* sourceFile, const char* channel, int line, const std::string& message);

#define KZLOG_DEBUG(...) logDebug(__FILE__, __LINE__, __VA_ARGS__)
#define KZLOG_ERROR(...) logError(__FILE__, __LINE__, __VA_ARGS__)
