// Platform utilities the whole engine leans on: the high-resolution clock, debugger output,
// the warning box and printf-style formatting into a std::string.
#pragma once

#include "core/KZSingleton.h"

#include <cstdarg>
#include <cstdint>
#include <string>

class PLMisc : public KZSingleton<PLMisc> {
    friend class KZSingleton<PLMisc>;

public:
    // Seconds since this singleton was created. Safe to call from any thread.
    float getSeconds() const;
    // The same clock in double, for frame loops that run for hours.
    double getSecondsDouble() const;

    void debugOutput(const std::string& text);
    void showMessageBox(const std::string& text, const std::string& caption);

    // Formats without a length limit; a format the C library rejects gives "".
    std::string formatV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

private:
    PLMisc();
    ~PLMisc() = default;

    int64_t elapsedTicks() const;

    struct Timer {
        int64_t frequency;
        int64_t start;
    };
    Timer m_timer;
};
