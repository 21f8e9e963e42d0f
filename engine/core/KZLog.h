// The log: two printf-style channels, "debug" and "error", each call naming its source file
// and line. Lines go to "/saves/kzlib.log" and to the debugger output (standard error); when
// the log file cannot be made, one note per run goes to "fatalerror.log" in the working folder.
// Safe to call from any thread.
#pragma once

#include <string>

// The files behind the log. The layer that owns the file system hands the log one and takes it
// back (setLogOutput); without one, lines reach the debugger output only. Called under the
// log's lock; an output may log in turn.
class KZLogOutput {
public:
    enum CreateResult { CREATE_DONE, CREATE_FAILED, CREATE_UNREACHABLE };

    // Makes the log file anew, empty. CREATE_UNREACHABLE while the files cannot be used at all.
    virtual CreateResult createLogFile(const std::string& path) = 0;
    // Adds text at the end of the log file; false when the file could not be opened.
    virtual bool appendToLogFile(const std::string& path, const std::string& text) = 0;
    // Adds text at the end of a file named relative to the working folder.
    virtual void appendToFallback(const std::string& path, const std::string& text) = 0;

protected:
    ~KZLogOutput() = default;
};

// Null takes the output back.
void setLogOutput(KZLogOutput* output);

void logDebug(const char* sourceFile, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void logError(const char* sourceFile, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void writeLogLine(const char* sourceFile, const char* channel, int line,
                  const std::string& message);

// Creates the log file once per run (emptying one left by an earlier run).
void openLogFile();

// Starts the log over as at program start: the next line creates the log file anew and errors
// are counted from zero. For hosts that run the engine more than once in a process (tests).
void restartLog();

#define KZLOG_DEBUG(...) logDebug(__FILE__, __LINE__, __VA_ARGS__)
#define KZLOG_ERROR(...) logError(__FILE__, __LINE__, __VA_ARGS__)
