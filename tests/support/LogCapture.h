// Collects what the log writes to standard error (the debugger output) while it lives.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

// How often part stands in text (occurrences may not overlap).
inline int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// Error lines in text: a game that plays as it should logs none, so every one is unexpected.
inline int unexpectedErrorLines(const std::string& text) {
    int errors = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        errors += line.find("[error]") != std::string::npos;
    }
    return errors;
}

class LogCapture {
public:
    LogCapture() { testing::internal::CaptureStderr(); }
    ~LogCapture() { testing::internal::GetCapturedStderr(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Everything logged since construction; capturing goes on.
    const std::string& text() {
        m_text += testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        return m_text;
    }

    int count(const std::string& needle) { return countOf(text(), needle); }

private:
    std::string m_text;
};
