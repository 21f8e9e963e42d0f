/*
 * Checks the encrypted save format from the bottom up. The first tests call the checksum functions
 * and the IKOCrypt cipher directly; the EncryptedText tests then go through encodeText and
 * decodeText, which write and read a kzencrypted and a kzchecksum entry. decodeText fails in two
 * ways that callers can tell apart: if an entry is missing the output is emptied, and if the
 * checksum does not match the output is left alone.
 */
#include "files/KZEncryptedData.h"
#include "files/IKOCrypt.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Byte 0 is left out because the cipher cannot restore it: it turns into the key-stream byte, and
// a second pass leaves that byte unchanged.
std::string allNonZeroBytes() {
    std::string text;
    for (int i = 1; i < 256; ++i) {
        text += static_cast<char>(i);
    }
    return text;
}

// Enciphers a copy with a new IKOCrypt, since transformText works in place. The cipher is its own
// inverse, so the same helper also deciphers.
std::string enciphered(const std::string& text, const std::string& key) {
    IKOCrypt crypt;
    std::string copy = text;
    crypt.transformText(copy, key);
    return copy;
}

TEST(Crc32, MatchesTheStandardCheckValue) {
    crc32BuildTable();
    // The running value starts at 0 and is the finished checksum after each call; the caller does
    // no inversion. That is why the two pieces below can be chained to the same result.
    uint32_t crc = 0;
    crc32Update(crc, "123456789");
    EXPECT_EQ(crc, 0xCBF43926u);

    uint32_t empty = 0;
    crc32Update(empty, "");
    EXPECT_EQ(empty, 0u);

    uint32_t pieces = 0;
    crc32Update(pieces, "1234");
    crc32Update(pieces, "56789");
    EXPECT_EQ(pieces, 0xCBF43926u);
}

TEST(IKOCrypt, SecondPassRestoresTextWithoutZeroBytes) {
    const std::string plain = allNonZeroBytes() + "debug.user.hint=1;\n";
    const std::string cipher = enciphered(plain, "mrk3pr");
    EXPECT_NE(cipher, plain);
    // A byte equal to its key-stream byte would become zero under a plain XOR; it is passed
    // through instead, so text without zero bytes gives a cipher without them.
    EXPECT_EQ(cipher.find('\0'), std::string::npos);
    EXPECT_EQ(enciphered(cipher, "mrk3pr"), plain);
    EXPECT_NE(enciphered(cipher, "mrk3ps"), plain);
}

TEST(IKOCrypt, KeyIsExtendedToTwelveBytesAndCutThere) {
    const std::string plain = allNonZeroBytes();
    EXPECT_EQ(enciphered(plain, "abcdef"), enciphered(plain, "abcdefabcdef"));
    // Five bytes do not divide twelve, so the last repeat is cut: abcde, abcde, ab.
    EXPECT_EQ(enciphered(plain, "abcde"), enciphered(plain, "abcdeabcdeab"));
    EXPECT_EQ(enciphered(plain, "abcdefghijklXYZ"), enciphered(plain, "abcdefghijkl"));
    // The twelfth byte still counts, which places the cut exactly after it.
    EXPECT_NE(enciphered(plain, "abcdefghijkm"), enciphered(plain, "abcdefghijkl"));
}

TEST(IKOCrypt, KeepsTheKeyAndStartsEveryTextAfresh) {
    IKOCrypt crypt;
    std::string first = "same text";
    std::string second = "same text";
    crypt.transformText(first, "key123");
    crypt.transformText(second, "key123");
    EXPECT_EQ(first, second);
    // getKey returns the key as it was set, not the form extended to twelve bytes.
    EXPECT_EQ(crypt.getKey(), "key123");
}

TEST(IKOCrypt, ByteEqualToKeyStreamStaysUnchanged) {
    // A zero byte comes out as the key-stream byte itself.
    IKOCrypt probe;
    probe.setKey("mrk3pr");
    unsigned char keyStream = 0;
    // Feeding in zero reads out the first key-stream byte. The second cipher has the same key and
    // starts afresh, so its first byte is the same.
    probe.transformByte(keyStream);
    ASSERT_NE(keyStream, 0);

    IKOCrypt crypt;
    crypt.setKey("mrk3pr");
    unsigned char byte = keyStream;
    crypt.transformByte(byte);
    EXPECT_EQ(byte, keyStream);
}

TEST(IKOCrypt, EmptyKeyUsesTheStartValues) {
    IKOCrypt fresh;
    unsigned char fromStart = 'x';
    fresh.transformByte(fromStart);

    IKOCrypt keyed;
    keyed.setKey("other");
    // Setting an empty key must go back to the start values and leave no trace of the key set
    // before.
    keyed.setKey("");
    unsigned char fromEmpty = 'x';
    keyed.transformByte(fromEmpty);
    EXPECT_EQ(fromEmpty, fromStart);

    const std::string plain = "a=1;\n";
    EXPECT_EQ(enciphered(enciphered(plain, ""), ""), plain);
}

TEST(IKOCrypt, KeyStreamIsStableAcrossBuilds) {
    // Save files read back only with the cipher that wrote them.
    auto hex = [](const std::string& bytes) {
        static const char digits[] = "0123456789abcdef";
        std::string out;
        // The unsigned type keeps c >> 4 between 0 and 15; a negative char would index outside the
        // digits.
        for (unsigned char c : bytes) {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        return out;
    };
    EXPECT_EQ(hex(enciphered("debug.user.hint=1;\n", "mrk3pr")),
              "52fcad9ae5c119febaf7589fed484ad0ced33d");
    // This key has bytes above 0x7F, so the result would change if the cipher treated them as
    // signed on some platform.
    EXPECT_EQ(hex(enciphered("debug.user.hint=1;\n", "\xe9t\xc3\xa9\x80\xff")),
              "ae75a8332f055f8f6fa70452fc43a5e7b87660");
}

class EncryptedText : public testing::Test {
protected:
    KZEncryptedData& data = *KZEncryptedData::instance();
    const std::string key = "mrk3pr";
};

TEST_F(EncryptedText, RoundTripGivesBackThePlainText) {
    const std::string plain = "debug.user.hint=1;\ndebug.user.name=Anna;\tcomment\n";
    const std::string file = data.encodeText(plain, key);
    EXPECT_EQ(file.find("Anna"), std::string::npos);
    EXPECT_EQ(file.rfind("kzencrypted=", 0), 0u);
    std::string back = "stale";
    LogCapture log;
    EXPECT_TRUE(data.decodeText(file, "f.kzs", key, back));
    EXPECT_EQ(back, plain);
    EXPECT_EQ(log.text(), "");
}

TEST_F(EncryptedText, EmptyTextHasChecksumZero) {
    const std::string file = data.encodeText("", key);
    EXPECT_EQ(file, "kzencrypted=;\nkzchecksum=0;\n");
    std::string back = "stale";
    EXPECT_TRUE(data.decodeText(file, "f.kzs", key, back));
    EXPECT_EQ(back, "");
}

TEST_F(EncryptedText, NegativeChecksumStillMatches) {
    std::string file;
    std::string plain;
    // The checksum is stored as a signed number, so some texts give a negative one. The loop tries
    // value=0, value=1 and so on until one does.
    for (int i = 0; file.find("kzchecksum=-") == std::string::npos; ++i) {
        plain = "value=" + std::to_string(i) + ";\n";
        file = data.encodeText(plain, key);
    }
    std::string back;
    EXPECT_TRUE(data.decodeText(file, "f.kzs", key, back));
    EXPECT_EQ(back, plain);
}

TEST_F(EncryptedText, TamperedSaveFailsTheChecksum) {
    const std::string file = data.encodeText("debug.user.hint=1;\n", key);
    const size_t first = std::string("kzencrypted=").size();
    std::string tampered = file;
    // Changes the third character of the encoded text, and the choice between A and B makes sure
    // that it differs from before.
    tampered[first + 2] = tampered[first + 2] == 'A' ? 'B' : 'A';

    std::string out = "untouched";
    LogCapture log;
    EXPECT_FALSE(data.decodeText(tampered, "/saves/user.kzs", key, out));
    EXPECT_EQ(out, "untouched");
    EXPECT_EQ(log.count("checksum error reading file /saves/user.kzs"), 1);

    std::string badNumber = file.substr(0, file.find("kzchecksum=")) + "kzchecksum=abc;\n";
    EXPECT_FALSE(data.decodeText(badNumber, "x", key, out));
    EXPECT_EQ(out, "untouched");
}

// The stored checksum reads as property-set integers read.
TEST_F(EncryptedText, StoredChecksumReadsWithLeadingBlanksAndSign) {
    std::string file;
    // Looks for a checksum without a minus sign, because the cases below put their own signs in
    // front of it. The empty() test lets the loop run the first time.
    for (int i = 0; file.empty() || file.find("kzchecksum=-") != std::string::npos; ++i) {
        file = data.encodeText("debug.user.hint=" + std::to_string(i) + ";\n", key);
    }
    const size_t at = file.find("kzchecksum=") + std::string("kzchecksum=").size();
    const std::string number = file.substr(at, file.find(';', at) - at);
    struct Case {
        std::string stored;
        bool reads;
    };
    // Blanks and then a single plus are accepted before the digits. A second sign, a letter or an
    // empty value fails as a checksum error, not as a file that is not encrypted.
    const Case cases[] = {
        {number, true},        {"+" + number, true},   {" " + number, true},  {"\t" + number, true},
        {" +" + number, true}, {"+-" + number, false}, {"x" + number, false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.stored + "]");
        const std::string edited = file.substr(0, at) + c.stored + ";\n";
        std::string out;
        LogCapture log;
        EXPECT_EQ(data.decodeText(edited, "f.kzs", key, out), c.reads);
        EXPECT_EQ(log.count("checksum error"), c.reads ? 0 : 1);
    }
}

TEST_F(EncryptedText, PlainFileIsNotEncrypted) {
    // Both entries are needed: a file with just one of them is refused in the same way as plain
    // text or an empty file.
    const char* texts[] = {"", "debug.user.hint=1;\n", "kzencrypted=abc;\n", "kzchecksum=0;\n"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        std::string out = "stale";
        LogCapture log;
        EXPECT_FALSE(data.decodeText(text, "/saves/plain.kzs", key, out));
        EXPECT_EQ(out, "");
        EXPECT_EQ(log.count("file /saves/plain.kzs was not encrypted when it should have been"), 1);
    }
}

TEST_F(EncryptedText, KeyIsNeverStoredInTheFile) {
    // The plain text is the key written twice, so the key would show up if any of the text were
    // stored as it is.
    const std::string file = data.encodeText(key + key, key);
    EXPECT_EQ(file.find(key), std::string::npos);
}

} // namespace
