/*
 * Checks base64Encode and base64Decode against known texts, cut-off or foreign input, and each
 * byte value. The decoder reports no errors: it returns the bytes it has up to the point where it
 * stops.
 */
#include "core/KZBase64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(KZBase64, EncodeKnownTexts) {
    // The last row gives its length because a plain literal would end at the zero byte. FB FF 00
    // splits into 62, 63, 60, 0, which is +/8A.
    struct Case {
        std::string bytes, text;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xFB\xFF\x00", 3), "+/8A"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64Encode(c.bytes), c.text) << c.text;
        EXPECT_EQ(base64Decode(c.text), c.bytes) << c.text;
    }
}

TEST(KZBase64, DecodeStopsAtFirstForeignCharacter) {
    struct Case {
        const char* name;
        std::string text, bytes;
    } cases[] = {
        {"whole groups", "YWJj", "abc"},
        {"padded", "YWI=", "ab"},
        {"two left", "YQ", "a"},
        {"one left gives nothing", "Y", ""},
        {"line break stops", "YWJj\nZGVm", "abc"},
        {"text after padding ignored", "YQ==YWJj", "a"},
        {"foreign character", "YWJj*ZGVm", "abc"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64Decode(c.text), c.bytes) << c.name;
    }
}

TEST(KZBase64, EveryByteRoundTrips) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<char>(i));
    }
    for (std::size_t length = 0; length <= 5; ++length) {
        // Prefixes of 0 to 5 bytes make the length 256 to 261, so each remainder by 3 occurs
        // twice.
        const std::string part = bytes.substr(251, length) + bytes;
        EXPECT_EQ(base64Decode(base64Encode(part)), part) << length;
    }
}

} // namespace
