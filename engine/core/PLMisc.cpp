/*
 * Measures time from a start tick taken at construction, passes debug text and warnings to the os
 * layer, and formats text in two passes, first measuring and then writing.
 */
#include "core/PLMisc.h"

#include "os/OsClock.h"
#include "os/OsProcess.h"

#include <cstdio>

PLMisc::PLMisc() : m_timer{os::clockFrequency(), os::clockTicks()} {}

int64_t PLMisc::elapsedTicks() const {
    return os::clockTicks() - m_timer.start;
}

float PLMisc::getSeconds() const {
    // A float near 86400 seconds, one day, moves in steps of about 8 ms.
    return static_cast<float>(static_cast<double>(elapsedTicks()) /
                              static_cast<double>(m_timer.frequency));
}

double PLMisc::getSecondsDouble() const {
    // Whole seconds apart so the fraction keeps its nanoseconds after days of running.
    const int64_t ticks = elapsedTicks();
    // At 1000000000 ticks per second, 2500000000 ticks give 2 whole and 500000000 left over, so
    // 2.5.
    const int64_t whole = ticks / m_timer.frequency;
    const int64_t rest = ticks % m_timer.frequency;
    return static_cast<double>(whole) +
           static_cast<double>(rest) / static_cast<double>(m_timer.frequency);
}

void PLMisc::debugOutput(const std::string& text) {
    os::writeDebugOutput(text);
}

void PLMisc::showMessageBox(const std::string& text, const std::string& caption) {
    os::showWarningBox(text, caption);
}

std::string PLMisc::formatV(const char* format, va_list args) {
    // vsnprintf uses up its va_list, so each pass needs its own copy.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) {
        return {};
    }
    // One extra byte holds the terminator, which the resize below cuts off.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    va_list copy;
    va_copy(copy, args);
    std::vsnprintf(text.data(), text.size(), format, copy);
    va_end(copy);
    text.resize(static_cast<size_t>(length));
    return text;
}
