// Collects what the log writes to standard error (the debugger output) while it lives.
#pragma once

#include <gtest/gtest.h>

#include <string>

class LogCapture {
public:
    LogCapture() { testing::internal::CaptureStderr(); }
    ~LogCapture() {
        if (!m_done) {
            testing::internal::GetCapturedStderr();
        }
    }

    // Ends the capture and returns the text.
    const std::string& text() {
        if (!m_done) {
            m_text = testing::internal::GetCapturedStderr();
            m_done = true;
        }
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
    bool m_done = false;
};
