// The crash report: on a fatal signal a short text (signal, address, backtrace) replaces the
// report file, then the signal takes its usual course and ends the process.
#pragma once

#include <string>

namespace os {

// Catches SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT on an alternate stack. A later call
// replaces the report path. The callback, when given, runs after the report is written
// (the game hides its window there); it must be safe to call from a signal handler.
void installCrashHandler(const std::string& reportPath, void (*afterReport)() = nullptr);

} // namespace os
