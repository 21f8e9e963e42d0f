/*
 * Pins down the string helpers by tables of input and expected output: formatting, splitting,
 * trimming, replacing, path pieces and conversion between UTF-8 bytes and 16-bit units. Narrow and
 * wide versions of a helper differ in places, such as what a split returns and whether replaced
 * text is searched again, so they are tested apart. The two conversions are also joined in a round
 * trip over the 16-bit range.
 */
#include "core/KZStringUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Pieces = std::vector<std::string>;

TEST(KZStringUtil, FormatStringHasNoLengthLimit) {
    EXPECT_EQ(formatString("%d-%s-%.2f", 42, "x", 1.5), "42-x-1.50");
    EXPECT_EQ(formatString("%s", ""), "");
    const std::string longText(5000, 'q');
    EXPECT_EQ(formatString("<%s>", longText.c_str()), "<" + longText + ">");
}

TEST(KZStringUtil, ToLowerCaseTouchesOnlyAsciiLetters) {
    // @ and [ stand directly beside A and Z in ASCII, so a range too wide by one would change
    // them.
    EXPECT_EQ(toLowerCase("AbC-Z@[`{09"), "abc-z@[`{09");
    EXPECT_EQ(toLowerCase("\xC3\x89t\xC3\xA9"), "\xC3\x89t\xC3\xA9");
}

TEST(KZStringUtil, SplitString) {
    const std::string grin = "\xF0\x9F\x98\x80"; // outside the 16-bit range
    // Runs of delimiters leave no empty pieces, and trimming comes after that: "a,  ,b" has a
    // blank piece, which becomes "" and still counts. C0 AC and E0 80 AC would give a comma if
    // decoded without a shortest-form check, yet must not split. Those literals are broken before
    // b because a hex escape would take b as another digit.
    struct Case {
        const char* name;
        std::string text;
        std::string delimiters;
        bool trimmed;
        Pieces expected;
    } cases[] = {
        {"runs of delimiters", "  a  b ", " ", false, {"a", "b"}},
        {"empty text", "", " ", false, {}},
        {"only delimiters", ",;,", ",;", false, {}},
        {"several delimiters", "a,b;;c", ",;", false, {"a", "b", "c"}},
        {"no delimiter found", "abc", ",", false, {"abc"}},
        {"trimmed", "a , b", ",", true, {"a", "b"}},
        {"blank piece stays empty", "a,  ,b", ",", true, {"a", "", "b"}},
        {"trim only blanks", "\ta ,b\t", ",", true, {"\ta", "b\t"}},
        {"two- and three-byte characters",
         "\xC3\xA9,\xE2\x82\xAC",
         ",",
         false,
         {"\xC3\xA9", "\xE2\x82\xAC"}},
        {"four-byte character kept", "x" + grin + ",y", ",", false, {"x" + grin, "y"}},
        {"stray bytes kept", "\x80\xFF,\xC3", ",", false, {"\x80\xFF", "\xC3"}},
        {"cut sequence does not swallow delimiter", "a\xC3,b", ",", false, {"a\xC3", "b"}},
        {"overlong comma is no delimiter",
         "a\xC0\xAC"
         "b\xE0\x80\xAC",
         ",",
         false,
         {"a\xC0\xAC"
          "b\xE0\x80\xAC"}},
        {"non-ASCII delimiter",
         "a\xE2\x82\xAC"
         "b\xE2\x82\xAC",
         "\xE2\x82\xAC",
         false,
         {"a", "b"}},
        {"non-ASCII delimiter keeps neighbours",
         grin + "\xC3\xA9" + grin,
         "\xC3\xA9",
         false,
         {grin, grin}},
    };
    for (const auto& c : cases) {
        Pieces out;
        const std::size_t count = c.trimmed ? splitStringTrimmed(c.text, c.delimiters, out)
                                            : splitString(c.text, c.delimiters, out);
        EXPECT_EQ(out, c.expected) << c.name;
        EXPECT_EQ(count, c.expected.size()) << c.name;
    }
}

TEST(KZStringUtil, SplitStringAppendsAndCountsOnlyItsOwnPieces) {
    Pieces out = {"kept"};
    // out already holds an entry, yet the return value is 2: the narrow splits append and count
    // just the new pieces.
    EXPECT_EQ(splitString("x y", " ", out), 2u);
    EXPECT_EQ(splitStringTrimmed(" z ,w", ",", out), 2u);
    EXPECT_EQ(out, (Pieces{"kept", "x", "y", "z", "w"}));
}

TEST(KZStringUtil, SplitWideReturnsSizeOfOut) {
    std::vector<std::u16string> out = {u"old"};
    // Unlike the narrow version, the result counts what out held before: one old entry plus two
    // pieces is 3.
    EXPECT_EQ(splitWide(u"  a  b ", u" ", out), 3u);
    EXPECT_EQ(out, (std::vector<std::u16string>{u"old", u"a", u"b"}));

    out = {u" old "};
    // Trimming touches the new pieces alone; the blanks of the older entry stay.
    EXPECT_EQ(splitWideTrimmed(u" a ;  ; b", u";", out), 4u);
    EXPECT_EQ(out, (std::vector<std::u16string>{u" old ", u"a", u"", u"b"}));

    out.clear();
    EXPECT_EQ(splitWide(u"", u",", out), 0u);
    EXPECT_EQ(splitWide(u"abc", u"", out), 1u);
}

TEST(KZStringUtil, TrimBlanksWide) {
    EXPECT_EQ(trimBlanksWide(u"  a b  "), u"a b");
    EXPECT_EQ(trimBlanksWide(u"   "), u"");
    EXPECT_EQ(trimBlanksWide(u""), u"");
    // Blanks means spaces here; tabs stay.
    EXPECT_EQ(trimBlanksWide(u"\ta\t"), u"\ta\t");
}

TEST(KZStringUtil, ReplaceAll) {
    struct Case {
        std::string text, search, replacement, expected;
    } cases[] = {
        {"aaa", "a", "aa", "aaaaaa"}, {"a-b-c", "-", "", "abc"},  {"abab", "ab", "x", "xx"},
        {"aab", "ab", "b", "ab"},     {"none", "x", "y", "none"}, {"text", "", "y", "text"},
        {"", "a", "b", ""},
    };
    // One pass from left to right, without searching the result again: "aab" with "ab" to "b" ends
    // as "ab". An empty search text leaves the input alone.
    for (const auto& c : cases) {
        EXPECT_EQ(replaceAll(c.text, c.search, c.replacement), c.expected)
            << c.text << " / " << c.search << " -> " << c.replacement;
    }
}

TEST(KZStringUtil, ReplaceAllWide) {
    struct Case {
        std::u16string text, search, replacement, expected;
    } cases[] = {
        // After each replacement the text is searched again from the start.
        {u"aab", u"ab", u"b", u"b"},
        {u"a     b", u"  ", u" ", u"a b"},
        {u"x\u00E9y\u00E9", u"\u00E9", u"", u"xy"},
        {u"abc", u"d", u"e", u"abc"},
        // Replacements holding the search text end after one pass.
        {u"aaa", u"a", u"aa", u"aaaaaa"},
        {u"ab", u"ab", u"xab", u"xab"},
        {u"abc", u"", u"x", u"abc"},
    };
    // "aab" goes to "ab" and then "b", and five blanks shrink one by one to a single blank.
    // Repeating that with "a" to "aa" would never end, hence the single pass when the replacement
    // contains the search text.
    for (const auto& c : cases) {
        EXPECT_EQ(replaceAllWide(c.text, c.search, c.replacement), c.expected)
            << wideToUtf8(c.text) << " / " << wideToUtf8(c.search);
    }
}

TEST(KZStringUtil, PathPieces) {
    struct Case {
        std::string path, folder, fileName, baseName, extension, withoutExtension;
    } cases[] = {
        {"/assets/x.tar.gz", "/assets/", "x.tar.gz", "x.tar", "gz", "/assets/x.tar"},
        {"/assets/dir.d/file", "/assets/dir.d/", "file", "file", "", "/assets/dir.d/file"},
        {"c:file", "c:", "c:file", "c:file", "", "c:file"},
        {"file.txt", "file.txt", "file.txt", "file", "txt", "file"},
        {".cfg", ".cfg", ".cfg", "", "cfg", ""},
        {"a\\b\\c.png", "a\\b\\", "c.png", "c", "png", "a\\b\\c"},
        {"/saves/", "/saves/", "", "", "", "/saves/"},
        {"", "", "", "", "", ""},
        {"name.", "name.", "name.", "name", "", "name"},
    };
    // The folder ends with the last slash, backslash or colon, but a colon does not start a file
    // name: "c:file" gives folder "c:" and file name "c:file". A path with no separator is
    // returned whole as its folder. The extension is sought in the file name, so the dot in
    // "/assets/dir.d/file" does not count.
    for (const auto& c : cases) {
        EXPECT_EQ(getFolderOfPath(c.path), c.folder) << c.path;
        EXPECT_EQ(getFileName(c.path), c.fileName) << c.path;
        EXPECT_EQ(getFileBaseName(c.path), c.baseName) << c.path;
        EXPECT_EQ(getFileExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(removeFileExtension(c.path), c.withoutExtension) << c.path;
    }
}

TEST(KZStringUtil, FileExtensionsMatchInAnyLetterCase) {
    struct Case {
        const char* path;
        const char* extension;
        bool has;
    } cases[] = {
        {"/assets/e.ksn", "ksn", true},
        {"/assets/e.KSN", "ksn", true},
        {"/assets/e.Ksn", "KSN", true},
        {"/assets/e.ksn.ogg", "ksn", false},
        {"/assets/x.tar.gz", "tar.gz", true},
        {"/assets/xksn", "ksn", false},
        {"/assets/.ksn", "ksn", false},
        {"/assets/a.ksn/b", "ksn", false},
        {"a\\b.PNG", "png", true},
    };
    // The ending is compared as text, so "tar.gz" matches although getFileExtension gives "gz". A
    // dot must stand before it and a name before the dot: "/assets/.ksn" is refused, while
    // getFileExtension reads "cfg" from ".cfg".
    for (const Case& c : cases) {
        EXPECT_EQ(hasFileExtension(c.path, c.extension), c.has) << c.path << " " << c.extension;
    }
}

TEST(KZStringUtil, PathPiecesOfLongPaths) {
    const std::string folder = "/assets/" + std::string(600, 'd') + "/";
    const std::string path = folder + std::string(700, 'f') + ".kze";
    EXPECT_EQ(getFolderOfPath(path), folder);
    EXPECT_EQ(getFileName(path), std::string(700, 'f') + ".kze");
    EXPECT_EQ(getFileBaseName(path), std::string(700, 'f'));
    EXPECT_EQ(getFileExtension(path), "kze");
    EXPECT_EQ(removeFileExtension(path), folder + std::string(700, 'f'));
}

TEST(KZStringUtil, StartsWith) {
    EXPECT_TRUE(startsWith("/assets/a", "/assets/"));
    EXPECT_TRUE(startsWith("abc", ""));
    EXPECT_TRUE(startsWith("", ""));
    EXPECT_TRUE(startsWith("abc", "abc"));
    EXPECT_FALSE(startsWith("ab", "abc"));
    EXPECT_FALSE(startsWith("Abc", "abc"));
}

TEST(KZStringUtil, Utf8ToWide) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string expected;
    } cases[] = {
        {"ascii", "az\x7F", u"az\x7F"},
        {"two bytes", "\xC3\xA9", u"\u00E9"},
        {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
        {"largest", "\xEF\xBF\xBF", u"\uFFFF"},
        {"lead byte cut at end", "a\xC3", u"a"},
        {"three-byte lead cut at end", "a\xE2\x82", u"a"},
        {"four-byte sequence dropped", "x\xF0\x9F\x98\x80y", u"xy"},
        {"stray continuation", "\x80z", u"z"},
        // Continuation bytes are not checked: only their low six bits are taken.
        {"unchecked continuation", "\xC3\x41", u"\u00C1"},
        {"empty", "", u""},
    };
    // C3 A9 gives (3 << 6) | 0x29 = 0xE9. One 16-bit unit cannot hold a four-byte character, so it
    // is dropped, as are cut sequences and stray continuation bytes.
    for (const auto& c : cases) {
        EXPECT_EQ(utf8ToWide(c.bytes), c.expected) << c.name;
    }
}

TEST(KZStringUtil, WideToUtf8) {
    struct Case {
        std::u16string text;
        std::string expected;
    } cases[] = {
        {u"a", "a"},
        {u"\u007F", "\x7F"},
        {u"\u0080", "\xC2\x80"},
        {u"\u00E9", "\xC3\xA9"},
        {u"\u07FF", "\xDF\xBF"},
        {u"\u0800", "\xE0\xA0\x80"},
        {u"\uFFFF", "\xEF\xBF\xBF"},
        {std::u16string(1, char16_t(0xD800)), "\xED\xA0\x80"},
        {std::u16string(1, u'\0'), std::string(1, '\0')},
    };
    // Lengths change from one byte to two at 0x80 and to three at 0x800. A lone surrogate is
    // encoded like other units of its size, and a zero unit does not end the text.
    for (const auto& c : cases) {
        EXPECT_EQ(wideToUtf8(c.text), c.expected);
    }
}

TEST(KZStringUtil, EveryBmpUnitRoundTrips) {
    std::u16string all;
    // The counter is wider than 16 bits, since a char16_t would wrap at 0xFFFF and the loop would
    // not end. In this run DBFF is followed by DC00, a valid surrogate pair; encoding the units
    // separately keeps both, as a four-byte form would be dropped on the way back.
    for (unsigned u = 0; u <= 0xFFFF; ++u) {
        all.push_back(static_cast<char16_t>(u));
    }
    EXPECT_EQ(utf8ToWide(wideToUtf8(all)), all);
}

TEST(KZStringUtil, Utf8Bom) {
    EXPECT_EQ(utf8Bom(), "\xEF\xBB\xBF");
}

} // namespace
