/*
 * Converts bytes to Base64 text and back through 24-bit groups, three bytes against four
 * characters of six bits each. Both directions treat a short last group separately: the encoder
 * pads it with '=', while the decoder goes by the number of characters left over, so it reads text
 * with or without padding.
 */
#include "core/KZBase64.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int valueOf(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

} // namespace

std::string base64Encode(const std::string& bytes) {
    std::string result;
    result.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The casts keep a negative char from being sign-extended over the bits of the other
        // bytes.
        const unsigned group = (static_cast<unsigned char>(bytes[i]) << 16) |
                               (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                               static_cast<unsigned char>(bytes[i + 2]);
        result.push_back(kAlphabet[(group >> 18) & 0x3F]);
        result.push_back(kAlphabet[(group >> 12) & 0x3F]);
        result.push_back(kAlphabet[(group >> 6) & 0x3F]);
        result.push_back(kAlphabet[group & 0x3F]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One byte left gives two characters and two '=': 0x41 yields the indices 16 and 16, so
        // "QQ==".
        unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) {
            group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        result.push_back(kAlphabet[(group >> 18) & 0x3F]);
        result.push_back(kAlphabet[(group >> 12) & 0x3F]);
        result.push_back(rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=');
        result.push_back('=');
    }
    return result;
}

std::string base64Decode(const std::string& text) {
    std::string result;
    result.reserve(text.size() / 4 * 3 + 2);
    unsigned group = 0;
    int count = 0;
    for (const char c : text) {
        const int value = valueOf(c);
        if (value < 0) {
            break;
        }
        group = (group << 6) | static_cast<unsigned>(value);
        if (++count == 4) {
            result.push_back(static_cast<char>((group >> 16) & 0xFF));
            result.push_back(static_cast<char>((group >> 8) & 0xFF));
            result.push_back(static_cast<char>(group & 0xFF));
            group = 0;
            count = 0;
        }
    }
    // Two characters carry 12 bits, the low four of them filler: "QQ" gives 1040, and 1040 >> 4 is
    // 65, the byte 0x41 again. Three characters carry 18 bits, two of them filler.
    if (count == 2) {
        result.push_back(static_cast<char>((group >> 4) & 0xFF));
    } else if (count == 3) {
        result.push_back(static_cast<char>((group >> 10) & 0xFF));
        result.push_back(static_cast<char>((group >> 2) & 0xFF));
    }
    return result;
}
