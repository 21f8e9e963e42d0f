// The log: two printf-style channels, "debug" and "error", each call naming its source file
// and line. Lines go to "/saves/kzlib.log" and to the debugger output (standard error); when
// the log file cannot be made, a note goes to "fatalerror.log" in the working folder. Safe to
// call from any thread.
#pragma once

#include <string>

class KZFile;

void logDebug(const char* sourceFile, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void logError(const char* sourceFile, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void writeLogLine(const char* sourceFile, const char* channel, int line,
                  const std::string& message);

// Creates the log file once per run (emptying one left by an earlier run).
void openLogFile();
// Writes a text to an open file through its owner.
bool writeStringToFile(KZFile* file, const std::string& text);

// Starts the log over as at program start: the next line creates the log file anew and errors
// are counted from zero. For hosts that run the engine more than once in a process (tests).
void restartLog();

#define KZLOG_DEBUG(...) logDebug(__FILE__, __LINE__, __VA_ARGS__)
#define KZLOG_ERROR(...) logError(__FILE__, __LINE__, __VA_ARGS__)
