/*
 * Checks a printf-style format against the kinds of the arguments meant for it, since a mismatch
 * in a variadic call is undefined behaviour. The check walks the conversions from left to right
 * and pairs each with the next argument. The formatting helper does no checking of its own, and a
 * refused text is logged.
 */
#include "core/KZCheckedFormat.h"

#include "core/KZLog.h"
#include "core/PLMisc.h"

#include <cstdarg>
#include <cstring>

namespace {

// Widths and precisions above this are refused rather than allocated.
constexpr int kMaxFieldDigits = 3;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Steps over an optional width or precision: no digits is fine, 999 passes, a fourth digit fails.
bool readNumber(const std::string& format, size_t& pos) {
    int digits = 0;
    while (pos < format.size() && isDigit(format[pos])) {
        ++pos;
        if (++digits > kMaxFieldDigits) {
            return false;
        }
    }
    return true;
}

// Integers are compared by size and not by sign, so Int accepts %u. A '*' matches no kind, which
// matters because it would take an extra argument.
bool matches(KZFormatArg kind, const std::string& length, char conversion) {
    const bool integer = std::strchr("diouxX", conversion) != nullptr;
    switch (kind) {
    case KZFormatArg::Int:
        return length.empty() && (integer || conversion == 'c');
    case KZFormatArg::UInt:
        return length.empty() && integer;
    case KZFormatArg::Long:
    case KZFormatArg::ULong:
        return length == "l" && integer;
    case KZFormatArg::LongLong:
    case KZFormatArg::ULongLong:
        return length == "ll" && integer;
    case KZFormatArg::Double:
        return length.empty() && std::strchr("fFeEgGaA", conversion) != nullptr;
    case KZFormatArg::String:
        return length.empty() && conversion == 's';
    }
    return false;
}

} // namespace

bool kzIsSafeFormat(const std::string& format, const KZFormatArg* kinds, size_t count) {
    size_t used = 0;
    size_t pos = 0;
    while ((pos = format.find('%', pos)) != std::string::npos) {
        ++pos;
        if (pos < format.size() && format[pos] == '%') {
            ++pos;
            continue;
        }
        while (pos < format.size() && std::strchr("-+ #0", format[pos]) != nullptr &&
               format[pos] != '\0') {
            ++pos;
        }
        if (!readNumber(format, pos)) {
            return false;
        }
        if (pos < format.size() && format[pos] == '.') {
            ++pos;
            if (!readNumber(format, pos)) {
                return false;
            }
        }
        std::string length;
        while (pos < format.size() && format[pos] == 'l' && length.size() < 2) {
            length += format[pos++];
        }
        // Refuses a '%' that ends the text and a conversion with no argument left, such as the
        // second in "%d %d" with a count of 1.
        if (pos >= format.size() || used >= count) {
            return false;
        }
        if (!matches(kinds[used], length, format[pos])) {
            return false;
        }
        ++used;
        ++pos;
    }
    // Arguments left over are accepted, as printf ignores them.
    return true;
}

namespace kzformat_detail {

std::string formatUnchecked(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = PLMisc::instance()->formatV(format, args);
    va_end(args);
    return text;
}

// The text is passed as an argument to %s, so its own '%' signs are not interpreted.
void reportUnsafe(const std::string& format) {
    KZLOG_ERROR("Refused format text, shown unformatted: %s", format.c_str());
}

} // namespace kzformat_detail
