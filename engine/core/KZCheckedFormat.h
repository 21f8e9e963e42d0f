// printf-style formatting of texts that come from data (string table, data tables): the text
// may hold only the conversions the call site supplies, in number and type; any other text is
// logged and returned unformatted, so data can never read or write past the arguments.
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>

enum class KZFormatArg { Int, UInt, Long, ULong, LongLong, ULongLong, Double, String };

// True when every conversion of the format matches the next argument kind and there are no
// more conversions than arguments. Logs nothing.
bool kzIsSafeFormat(const std::string& format, const KZFormatArg* kinds, size_t count);

namespace kzformat_detail {

template <class T> constexpr KZFormatArg argKind() {
    using U = std::decay_t<T>;
    if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, const char*> ||
                  std::is_same_v<U, char*>) {
        return KZFormatArg::String;
    } else if constexpr (std::is_floating_point_v<U>) {
        static_assert(!std::is_same_v<U, long double>, "long double is not supported");
        return KZFormatArg::Double;
    } else if constexpr (std::is_integral_v<U> && sizeof(U) < sizeof(int)) {
        return KZFormatArg::Int; // promoted to int
    } else if constexpr (std::is_same_v<U, int>) {
        return KZFormatArg::Int;
    } else if constexpr (std::is_same_v<U, unsigned>) {
        return KZFormatArg::UInt;
    } else if constexpr (std::is_same_v<U, long>) {
        return KZFormatArg::Long;
    } else if constexpr (std::is_same_v<U, unsigned long>) {
        return KZFormatArg::ULong;
    } else if constexpr (std::is_same_v<U, long long>) {
        return KZFormatArg::LongLong;
    } else {
        static_assert(std::is_same_v<U, unsigned long long>, "unsupported format argument");
        return KZFormatArg::ULongLong;
    }
}

template <class T> auto passArg(const T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        return value.c_str();
    } else if constexpr (std::is_integral_v<T> && sizeof(T) < sizeof(int)) {
        return static_cast<int>(value);
    } else if constexpr (std::is_same_v<T, float>) {
        return static_cast<double>(value);
    } else {
        return value;
    }
}

std::string formatUnchecked(const char* format, ...);
void reportUnsafe(const std::string& format);

} // namespace kzformat_detail

template <class... Args>
std::string kzCheckedFormat(const std::string& format, const Args&... args) {
    const KZFormatArg kinds[] = {kzformat_detail::argKind<Args>()..., KZFormatArg::Int};
    if (!kzIsSafeFormat(format, kinds, sizeof...(Args))) {
        kzformat_detail::reportUnsafe(format);
        return format;
    }
    return kzformat_detail::formatUnchecked(format.c_str(), kzformat_detail::passArg(args)...);
}
