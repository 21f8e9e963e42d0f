/*
 * Formats reader messages into the error list and joins them for display.
 */
#include "core/KZErrorList.h"

#include <cstdarg>
#include <cstdio>

void appendError(KZErrorList& errors, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // Measures on a copy, since vsnprintf uses up the argument list that the second call needs.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (length > 0) {
        // The extra character is room for the terminator: "ab" takes 3, then shrinks to 2.
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<size_t>(length));
    }
    va_end(args);
    errors.push_back(text);
}

std::string joinErrorMessages(const KZErrorList& errors) {
    std::string joined;
    for (auto it = errors.rbegin(); it != errors.rend(); ++it) {
        if (it != errors.rbegin()) {
            joined += '\n';
        }
        joined += *it;
    }
    return joined;
}
