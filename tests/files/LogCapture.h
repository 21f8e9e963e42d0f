// Collects what the log writes to standard error (the debugger output) while it lives.
#pragma once

#include <gtest/gtest.h>

#include <string>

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

    int count(const std::string& needle) {
        int n = 0;
        const std::string& all = text();
        for (size_t pos = all.find(needle); pos != std::string::npos;
             pos = all.find(needle, pos + needle.size())) {
            ++n;
        }
        return n;
    }

private:
    std::string m_text;
};
