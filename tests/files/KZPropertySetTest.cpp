/*
 * Checks the text form of KZPropertySet from both ends: what parse() and parseWhole() make of a
 * text, and which text write() gives for a set. Many checks compare the whole output of write(),
 * because one string shows keys, values, comments and their order together. Two tables drive the
 * parameterised suites, one for reading and one for writing, while the plain tests cover messages,
 * typed getters, printf-style keys, subsets and clearing. Where messages matter, a LogCapture is
 * made before the call that logs, and it must end before another begins, since googletest allows
 * one stderr capture at a time.
 */
#include "files/KZPropertySet.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ParseCase {
    const char* name;
    // A std::string rather than a C string, since one case carries a NUL byte in the middle and a
    // C string would end there.
    std::string text;
    std::string written; // the set after parsing, as write() gives it
    // False tells that an error was met, not that nothing was read: "a=1;\n b=2;\nc=3;\n" gives
    // false, yet a=1 stays in the set.
    bool result;
};

// Googletest prints the parameter of a failed case through this operator; without it the struct
// would be shown as raw bytes. It has to stay in the struct's namespace to be found.
std::ostream& operator<<(std::ostream& out, const ParseCase& c) {
    return out << c.name;
}

class PropertySetParse : public testing::TestWithParam<ParseCase> {};

TEST_P(PropertySetParse, ReadsTextIntoKeysValuesAndComments) {
    const ParseCase& c = GetParam();
    KZPropertySet set;
    // Keeps the lines logged by the failing cases out of the test output; its destructor takes and
    // drops them.
    LogCapture log;
    EXPECT_EQ(set.parse("case", c.text), c.result);
    EXPECT_EQ(set.write(), c.written);
}

// Leading tabs give the level, and keys are joined with dots: in "a=1;\n\tb=2;\n" the tab puts b
// below a, so the key is a.b. Each '#' takes the next number on its level, and a level with items
// gets a count, so two '#' records under goods become goods.0, goods.1 and goods.count=2. The NUL
// case passes its length, 11, because the constructor without one would stop at the NUL after five
// characters.
const ParseCase kParseCases[] = {
    {"Empty", "", "", true},
    {"LastLineWithoutLineEnd", "a=1;\nb=2;", "a=1;\nb=2;\n", true},
    {"CrLfLineEnds", "a=1;\r\nb=2;\r\n", "a=1;\nb=2;\n", true},
    {"TabNestsUnderLastKey", "a=1;\n\tb=2;\n", "a=1;\na.b=2;\n", true},
    {"TopLevelItemsGetCount", "#=red;\n#=blue;\n", "0=red;\n1=blue;\ncount=2;\n", true},
    {"ArrayOfRecords", "goods\n\t#\n\t\tname=apple;\n\t\tprice=5;\n\t#\n\t\tname=pear;\n",
     "goods.0.name=apple;\ngoods.0.price=5;\ngoods.1.name=pear;\ngoods.count=2;\n", true},
    {"LevelWithoutItemsHasNoCount", "s\n\ta=1;\n\tb=2;\nc=3;\n", "s.a=1;\ns.b=2;\nc=3;\n", true},
    {"BlankLineClosesLevels", "s\n\t#=x;\n\n\tb=1;\n", "s.0=x;\ns.count=1;\n.b=1;\n", true},
    {"IndentedFirstLine", "\ta=1;\n", ".a=1;\n", true},
    {"BlanksBelongToKeyAndValue", "key = value ;\n", "key = value ;\n", true},
    {"CommentAfterFirstSemicolon", "a=x;y;\n", "a=x;\ty;\n", true},
    {"CommentWithTab", "a=1;\tnote\n", "a=1;\tnote\n", true},
    {"CommentWithBlank", "a=1; note\n", "a=1;\tnote\n", true},
    {"OnlyOneLeadingTabLeavesComment", "a=1;\t\tnote\n", "a=1;\t\tnote\n", true},
    {"MultiLineValueCrLf", "m=\r\nline1\r\nline2\r\n;\r\nb=2;\r\n", "m=\nline1\nline2\n;\nb=2;\n",
     true},
    {"MultiLineKeepsTabsAndSeparators", "m=\n\tx=1;\n;\n", "m=\n\tx=1;\n;\n", true},
    {"MultiLineFirstSemicolonDoesNotClose", "m=\n;\nrest\n;\n", "m=\n;\nrest\n;\n", true},
    {"MultiLineClosedAtEndOfText", "m=\na\n;", "m=a;\n", true},
    {"MultiLineWithoutClosingTakesTheRest", "m=\nabc\n", "m=\nabc\n\n;\n", true},
    {"KeyEqualsAtEndIsNotMultiLine", "key=", "", false},
    {"MissingSemicolonJoinsNextLine", "a=abc\ndef;\nb=1;\n", "a=\nabc\ndef\n;\nb=1;\n", false},
    {"SemicolonLineEndsReading", "a=1;\n;stop\nb=2;\n", "a=1;\n", true},
    {"BlankFirstCharacterStops", "a=1;\n b=2;\nc=3;\n", "a=1;\n", false},
    {"IndentationErrorReadsAtCurrentLevel", "a\n\t\tb=1;\n\tc=2;\nd=3;\n", "b=1;\nb.c=2;\nd=3;\n",
     false},
    {"NulAtLineStartStops", std::string("a=1;\n\0b=2;\n", 11), "a=1;\n", true},
    {"SemicolonBeforeEquals", "a;b=c;\n", "a;b=c;\n", true},
    {"SectionHeaderSetsNothing", "header\n", "", true},
};

// Googletest uses the returned string as part of the test's name, so a case name must be unique
// within its table and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PropertySetParse, testing::ValuesIn(kParseCases),
                         [](const testing::TestParamInfo<ParseCase>& info) {
                             return std::string(info.param.name);
                         });

// A save's reader: a line that ends the reading early would leave the rest of the text behind
// without a word, so it is an error named with its line. Lines the writer writes (the closing
// ';' of a value over several lines) read as always.
TEST(PropertySet, ReadingAWholeTextToldOfALineThatWouldEndIt) {
    // One row serves both readers. Text, written and message describe parseWhole(); plainWritten
    // is needed only where parse() leaves a different set behind.
    const struct {
        const char* what;
        std::string text;
        std::string written;
        bool result;
        const char* message;      // null: none
        const char* plainWritten; // null: as the whole reader's
    } cases[] = {
        {"a line holding only ';'", "a=1;\n;\nb=2;\n", "a=1;\n", false,
         "Error in save at line 2, line began with ';'; the rest is not read", nullptr},
        {"a line beginning with ';'", "a=1;\nb=2;\n;stop\nc=3;\n", "a=1;\nb=2;\n", false,
         "Error in save at line 3, line began with ';'; the rest is not read", nullptr},
        {"a NUL at a line's start", std::string("a=1;\n\0b=2;\n", 11), "a=1;\n", false,
         "Error in save at line 2, line began with a NUL byte; the rest is not read", nullptr},
        // The plain reader takes the rest of the text as the value.
        {"a value over several lines with no closing line", "a=1;\nm=\nb=2;\nc=3;\n", "a=1;\n",
         false, "Error in save at line 2, m has no closing ';' line; the rest is not read",
         "a=1;\nm=\nb=2;\nc=3;\n\n;\n"},
        {"a value over several lines cut at its first line", "a=1;\nm=\n", "a=1;\n", false,
         "Error in save at line 2, m has no closing ';' line; the rest is not read", "a=1;\nm=;\n"},
        {"values over several lines", "m=\n;\nrest\n;\nn=\nx;y\n;\nb=2;\n",
         "m=\n;\nrest\n;\nn=\nx;y\n;\nb=2;\n", true, nullptr, nullptr},
        {"an empty text", "", "", true, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // This scope ends the first capture before the plain reader's capture starts; two living
        // at once would abort the test.
        SCOPED_TRACE(c.what);
        {
            KZPropertySet set;
            LogCapture log;
            EXPECT_EQ(set.parseWhole("save", c.text), c.result);
            // What stood before the offending line stays in the set even though the call fails, so
            // a caller has to look at the result and not at whether keys are there.
            EXPECT_EQ(set.write(), c.written);
            EXPECT_EQ(log.count("[error]"), c.message ? 1 : 0) << log.text();
            if (c.message) {
                EXPECT_EQ(log.count(c.message), 1) << log.text();
            }
        }
        // The plain reader reads on without a word, as other files rely on.
        KZPropertySet plain;
        LogCapture log;
        // True for each row, including those parseWhole() refuses: an early end or an unclosed
        // value is no error to this reader.
        EXPECT_TRUE(plain.parse("file", c.text));
        // In the unclosed case m takes "b=2;\nc=3;\n" as its value. The writer then adds a line
        // break and the closing ';', which is why the expected text has an empty line before the
        // ';'.
        EXPECT_EQ(plain.write(), c.plainWritten ? c.plainWritten : c.written);
        EXPECT_EQ(log.count("[error]"), 0) << log.text();
    }
}

TEST(PropertySet, ParseMessagesNameTheLine) {
    {
        KZPropertySet set;
        LogCapture log;
        set.parse("file.kzc", "a=1;\n b=2;\n c=3;\n");
        EXPECT_EQ(log.count("Error in file.kzc at line 2, line began with space."), 1);
        EXPECT_EQ(log.count("began with space"), 1);
    }
    {
        KZPropertySet set;
        LogCapture log;
        // Two tabs below a top-level name skip a level, which is the indention error; one tab
        // would have made a.b.
        set.parse("file.kzc", "a\n\t\tb=1;\n");
        EXPECT_EQ(log.count("Error in file.kzc at line 2, indention error"), 1);
    }
    {
        // The missing-';' message repeats at each line end until a ';' turns up.
        KZPropertySet set;
        LogCapture log;
        set.parse("f", "x=1;\na=abc\ndef\nghi;\n");
        EXPECT_EQ(log.count("Error in f at line 2. No ; found, assumed to be multiline property "
                            "but found text after = in a=abc\n"),
                  1);
        EXPECT_EQ(log.count("No ; found"), 2);
        // The joined lines keep the breaks between them, and the text after the '=' becomes the
        // first line of the value.
        EXPECT_EQ(set.getStringOr("a", ""), "abc\ndef\nghi");
    }
    {
        // Lines of a multi-line value count, so later messages name the right line.
        KZPropertySet set;
        LogCapture log;
        set.parse("f", "m=\none\ntwo\n;\n bad\n");
        EXPECT_EQ(log.count("Error in f at line 5, line began with space."), 1);
    }
}

// A value cut off right after its '=' on the text's last line is not set, and its line says that
// the text ends there, not that text follows the '='.
TEST(PropertySet, AValueCutAfterItsEqualsSignAtTheEndIsToldAsSuch) {
    // The last row is the counterpart: with text after the '=' the older message about a missing
    // ';' must still come. In the CR row the '\r' does not count as such text.
    const struct {
        const char* what;
        std::string text;
        std::string written;
        const char* message;
    } cases[] = {
        {"the only line", "key=", "",
         "Error in cut.kzc at line 1, the text ends after key= with no value; it is not set"},
        {"after other lines", "a=1;\nkey=", "a=1;\n",
         "Error in cut.kzc at line 2, the text ends after key= with no value; it is not set"},
        {"nested", "s\n\tkey=", "",
         "Error in cut.kzc at line 2, the text ends after s.key= with no value; it is not set"},
        {"with a CR", "a=1;\r\nkey=\r", "a=1;\n",
         "Error in cut.kzc at line 2, the text ends after key= with no value; it is not set"},
        {"text after the '='", "a=1;\nkey=abc", "a=1;\n",
         "Error in cut.kzc at line 2. No ; found, assumed to be multiline property but found "
         "text after = in key=abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both readers must agree here, in result, set and message, since the cut is an error for
        // either of them.
        for (bool whole : {false, true}) {
            KZPropertySet set;
            LogCapture log;
            EXPECT_FALSE(whole ? set.parseWhole("cut.kzc", c.text) : set.parse("cut.kzc", c.text));
            EXPECT_EQ(set.write(), c.written);
            // Exactly one error line: the cut must not also bring the message about a missing ';'
            // or one about a name without a value.
            EXPECT_EQ(log.count("[error]"), 1) << log.text();
            EXPECT_EQ(log.count(c.message), 1) << log.text();
        }
    }
}

// A name line with nothing below it is what a file cut inside a line leaves: it is told, and
// the file reads as before. Blank lines and names that open a level are no damage.
TEST(PropertySet, ANameWithoutValueOrEntriesIsToldWithItsLine) {
    const struct {
        const char* text;
        const char* line; // null: nothing told
    } cases[] = {
        {"fileType=png;\nframeCou", "at line 2, frameCou has"},
        {"a=1;\nb\nc=2;\n", "at line 2, b has"},
        {"g\n\th\n", "at line 2, g.h has"},
        {"header\n", "at line 1, header has"},
        {"a\n\tb=1;\n", nullptr},
        {"a=1;\n\nb=2;\n", nullptr},
        {"#\n\tx=1;\n#\n\tx=2;\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        KZPropertySet set;
        LogCapture log;
        // The message is only a notice: parse() still returns true, unlike for a value cut after
        // its '='.
        EXPECT_TRUE(set.parse("cut.kad", c.text));
        EXPECT_EQ(log.count("neither a value nor entries"), c.line ? 1 : 0) << log.text();
        if (c.line) {
            // The expected text runs from the file name through the line to the full dotted key.
            // In "g\n\th\n" it is g.h that is told and not g, because h below it counts as an
            // entry of g.
            EXPECT_EQ(log.count(std::string("Error in cut.kad ") + c.line), 1) << log.text();
        }
    }
}

TEST(PropertySet, ParseKeepsExistingKeysAndComments) {
    KZPropertySet set;
    ASSERT_TRUE(set.parse("a", "a=1;\tfirst\nb=2;\tsecond\n"));
    // Setting a value that exists keeps both its place and its comment, so a stays first with
    // "first" behind it; the new key c goes to the end.
    set.setString("a", "9");
    set.setInt("c", -4);
    EXPECT_EQ(set.write(), "a=9;\tfirst\nb=2;\tsecond\nc=-4;\n");
    // A later parse overwrites values in place, and its empty comment clears the old one.
    ASSERT_TRUE(set.parse("b", "b=5;\nd=1;\n"));
    EXPECT_EQ(set.write(), "a=9;\tfirst\nb=5;\nc=-4;\nd=1;\n");
}

TEST(PropertySet, WrittenTextReadsBackTheSameSet) {
    KZPropertySet set;
    set.setString("volume", "0.5");
    set.setString("debug.global.fullScreen", "1");
    set.setString("empty", "");
    set.setString("blanks ", " x ");
    // The empty string is a valid key and must survive the round trip like the others.
    set.setString("", "no key");
    set.setBool("flag", true);
    set.setInt("neg", -12);
    set.setComment("volume", "loud");
    // The writer puts one tab between ';' and the comment and the reader takes one off, so a
    // comment that begins with a tab of its own is written with two and comes back whole. Its ';'
    // does no harm, as the value ended at the first one.
    set.setComment("flag", "\tindented comment; with semicolon");
    const std::string text = set.write();
    EXPECT_EQ(text.substr(0, 17), "volume=0.5;\tloud\n");

    KZPropertySet back;
    ASSERT_TRUE(back.parse("round trip", text));
    EXPECT_EQ(back.write(), text);
    // The order is compared on its own as well, since it decides the order of the written lines.
    EXPECT_EQ(back.getKeyOrder(), set.getKeyOrder());
}

// What the writer gives for one key: a text that reads back the same, or nothing and one line
// (a table cell with a line break once reached a save key and the next start threw the
// profile away).
struct WriteCase {
    const char* name;
    std::string key;
    std::string value;
    std::string comment;
    std::string written; // with "after=1;" following
    // A line can be logged although the entry is written: a value over several lines keeps its
    // value but loses its comment, because its form has no place for one.
    int errorLines;
};

std::ostream& operator<<(std::ostream& out, const WriteCase& c) {
    return out << c.name;
}

class PropertySetWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(PropertySetWrite, WritesOnlyWhatReadsBackTheSame) {
    const WriteCase& c = GetParam();
    KZPropertySet set;
    set.setString(c.key, c.value);
    if (!c.comment.empty()) {
        set.setComment(c.key, c.comment);
    }
    // A second, harmless key shows that an entry left out or spread over lines does not damage the
    // one after it.
    set.setString("after", "1");
    LogCapture log;
    const std::string text = set.write("/saves/eve.dat");
    EXPECT_EQ(text, c.written + "after=1;\n");
    EXPECT_EQ(unexpectedErrorLines(log.text()), c.errorLines) << log.text();
    if (c.errorLines > 0) {
        EXPECT_EQ(log.count("/saves/eve.dat"), c.errorLines) << "names the file";
    }
    KZPropertySet back;
    ASSERT_TRUE(back.parse("round trip", text));
    // Writing what was read back must give the same text, so saving again and again cannot change
    // a file step by step.
    EXPECT_EQ(back.write(), text);
    EXPECT_EQ(back.getStringOr("after", ""), "1");
    // An empty expected text means the entry was refused, so there is no value to compare. The
    // fallback "missing" keeps a lost key apart from an empty value.
    if (!c.written.empty()) {
        EXPECT_EQ(back.getStringOr(c.key, "missing"), c.value);
    }
}

// A value such as "x;y" moves to the form over several lines because on one line the first ';'
// would end it and leave y as a comment. In that form a line holding just ';' closes the value,
// except as its very first line: ";" alone can therefore be written, while "a\n;\nb" is refused,
// as it would read back as "a". Keys have no such second form, so a line break or '=' in one means
// the entry is left out.
const WriteCase kWriteCases[] = {
    {"Plain", "k", "v", "", "k=v;\n", 0},
    {"SemicolonInKey", "a;b", "c", "", "a;b=c;\n", 0},
    {"ValueWithSemicolon", "k", "x;y", "", "k=\nx;y\n;\n", 0},
    {"ValueWithLineBreak", "k", "one\ntwo", "", "k=\none\ntwo\n;\n", 0},
    {"ValueShapedLikeSaveLines", "k", "a\ndebug.user.numPlay_1=0;\nb", "",
     "k=\na\ndebug.user.numPlay_1=0;\nb\n;\n", 0},
    {"ValueOfASemicolon", "k", ";", "", "k=\n;\n;\n", 0},
    {"ValueEndingInLineBreak", "k", "a\n", "", "k=\na\n\n;\n", 0},
    {"LinesLoseTheirComment", "k", "a\nb", "note", "k=\na\nb\n;\n", 1},
    {"CommentWithLineBreak", "k", "v", "a\nb", "k=v;\n", 1},
    {"KeyWithLineBreak", "debug.user.giftStation\n_1", "1", "", "", 1},
    {"KeyWithCarriageReturn", "giftStation\r_1", "1", "", "", 1},
    {"KeyWithEquals", "a=b", "1", "", "", 1},
    {"KeyBeginsWithSemicolon", ";a", "1", "", "", 1},
    {"KeyBeginsWithBlank", " a", "1", "", "", 1},
    {"KeyBeginsWithTab", "\ta", "1", "", "", 1},
    {"KeyBeginsWithNul", std::string("\0a", 2), "1", "", "", 1},
    {"ItemKey", "#", "1", "", "", 1},
    {"ValueWithCarriageReturn", "k", "a\rb", "", "", 1},
    {"ValueWithALineOfASemicolon", "k", "a\n;\nb", "", "", 1},
    {"ValueEndingInALineOfASemicolon", "k", "a\n;", "", "", 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, PropertySetWrite, testing::ValuesIn(kWriteCases),
                         [](const testing::TestParamInfo<WriteCase>& info) {
                             return std::string(info.param.name);
                         });

struct ConversionCase {
    const char* value;
    int asInt;
    float asFloat; // with the fallback 9.0
    // True just where the leading integer is 1, so "1.5" and "1e3" are true while "2" and "true"
    // are false.
    bool asBool;
};

TEST(PropertySet, TypedGettersReadLeadingNumbersOrTheFallback) {
    // The two number getters stop at different places: for "1e3" the integer ends before the 'e'
    // and gives 1, while the float reads 1000. Range counts as well: "99999999999" does not fit an
    // int and gives -1 but is a fine float, and "1e99" is too large for a float and gives the
    // fallback 9 while its integer is 1.
    const ConversionCase cases[] = {
        {"-7", -7, -7.0f, false}, {"1", 1, 1.0f, true},
        {"0", 0, 0.0f, false},    {"12abc", 12, 12.0f, false},
        {"1.5", 1, 1.5f, true},   {" \t42", 42, 42.0f, false},
        {"+3", 3, 3.0f, false},   {"1e3", 1, 1000.0f, true},
        {".5", -1, 0.5f, false},  {"-.25x", -1, -0.25f, false},
        {"1,5", 1, 1.0f, true},   {"abc", -1, 9.0f, false},
        {"", -1, 9.0f, false},    {"-", -1, 9.0f, false},
        {"+-1", -1, 9.0f, false}, {"inf", -1, 9.0f, false},
        {"nan", -1, 9.0f, false}, {"true", -1, 9.0f, false},
        {"2", 2, 2.0f, false},    {"99999999999", -1, 99999999999.0f, false},
        {"1e99", 1, 9.0f, true},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(std::string("value '") + c.value + "'");
        KZPropertySet set;
        set.setString("k", c.value);
        LogCapture log;
        EXPECT_EQ(set.getInt("k"), c.asInt);
        EXPECT_FLOAT_EQ(set.getFloat("k", 9.0f), c.asFloat);
        EXPECT_FLOAT_EQ(set.getFloatOr("k", 9.0f), c.asFloat);
        EXPECT_EQ(set.getBool("k"), c.asBool);
        // A defined key whose value is no number falls back silently; the report is kept for keys
        // that are not defined.
        EXPECT_EQ(log.text(), "");
    }
}

TEST(PropertySet, UndefinedKeysReportAndYieldFallbacks) {
    KZPropertySet set;
    set.setString("defined", "x");
    {
        // Captured in a scope of its own so that the count for getInt() does not mix with the
        // count of the six calls below.
        LogCapture log;
        EXPECT_EQ(set.getInt("missing"), -1);
        EXPECT_EQ(log.count("Trying to get undefined property missing"), 1);
    }
    LogCapture log;
    EXPECT_EQ(set.getString("missing"), "N/A");
    EXPECT_EQ(set.getString("missing", "fb"), "fb");
    EXPECT_FLOAT_EQ(set.getFloat("missing", 2.5f), 2.5f);
    EXPECT_FALSE(set.getBool("missing"));
    EXPECT_FLOAT_EQ(set.getFloatf("mis%s", "sing"), -1.0f);
    EXPECT_EQ(set.getStringf("mis%s", "sing"), "N/A");
    // One report for each of the six calls, also where the caller passed a fallback; the printf
    // variants report the finished key and not the format.
    EXPECT_EQ(log.count("Trying to get undefined property missing"), 6);
}

TEST(PropertySet, DefaultGettersNeverReport) {
    KZPropertySet set;
    set.setBool("on", true);
    set.setString("bad", "7");
    LogCapture log;
    EXPECT_EQ(set.getStringOr("missing", "d"), "d");
    EXPECT_FLOAT_EQ(set.getFloatOr("missing", 3.0f), 3.0f);
    EXPECT_TRUE(set.getBoolOr("missing", true));
    EXPECT_TRUE(set.getBoolOr("on", false));
    EXPECT_FALSE(set.getBoolOr("bad", false));
    EXPECT_FALSE(set.has("missing"));
    EXPECT_FALSE(set.hasf("missing_%d", 1));
    EXPECT_EQ(log.text(), "");
}

TEST(PropertySet, SetCommentOnUndefinedKeyReportsAndChangesNothing) {
    KZPropertySet set;
    LogCapture log;
    set.setComment("ghost", "boo");
    EXPECT_EQ(log.count("Trying to set comment for undefined property ghost"), 1);
    EXPECT_FALSE(set.has("ghost"));
    EXPECT_EQ(set.write(), "");
}

TEST(PropertySet, PrintfKeyVariantsBuildTheKey) {
    KZPropertySet set;
    // The value comes before the format because the format's arguments have to be last;
    // getFloatOrf() puts its fallback first for the same reason.
    set.setIntf(5, "numPlay_%d", 3);
    set.setBoolf(true, "%s.on", "sound");
    set.setString("pos.1", "2.5");
    EXPECT_EQ(set.getInt("numPlay_3"), 5);
    EXPECT_EQ(set.getIntf("numPlay_%d", 3), 5);
    EXPECT_TRUE(set.getBoolf("sound.%s", "on"));
    EXPECT_FLOAT_EQ(set.getFloatf("pos.%d", 1), 2.5f);
    EXPECT_FLOAT_EQ(set.getFloatOrf(7.0f, "pos.%d", 2), 7.0f);
    EXPECT_EQ(set.getStringf("pos.%d", 1), "2.5");
    EXPECT_TRUE(set.hasf("numPlay_%d", 3));
}

TEST(PropertySet, SubSetsTakeOnlyKeysBelowThePrefix) {
    KZPropertySet source;
    // Three near misses for the prefix p: the key p itself, px without the dot, and q.x. Only p.x
    // and p.y.z lie below it.
    ASSERT_TRUE(source.parse("s", "p.x=1;\tc\np=2;\npx=3;\np.y.z=4;\nq.x=5;\n"));

    KZPropertySet sub;
    // Shows that extracting replaces the target's content and does not add to it: this key must be
    // gone afterwards.
    sub.setString("stale", "gone");
    sub.extractSubSet(source, "p");
    EXPECT_EQ(sub.write(), "x=1;\ny.z=4;\n"); // comments are not copied

    KZPropertySet numbered;
    numbered.extractSubSetf(source, "%c", 'q');
    EXPECT_EQ(numbered.write(), "x=5;\n");

    KZPropertySet target;
    target.setString("keep", "1");
    // An empty prefix adds no dot, so x stays x and does not become ".x". Inserting, unlike
    // extracting, keeps what the target already holds.
    target.insertSubSet(sub, "");
    target.insertSubSetf(sub, "debug.%s", "global");
    EXPECT_EQ(target.write(), "keep=1;\nx=1;\ny.z=4;\ndebug.global.x=1;\ndebug.global.y.z=4;\n");

    // Round trip through insert and extract.
    KZPropertySet back;
    back.extractSubSet(target, "debug.global");
    EXPECT_EQ(back.write(), sub.write());
}

TEST(PropertySet, SubSetsOfItselfStayConsistent) {
    KZPropertySet set;
    set.setString("a.b", "1");
    set.setString("c", "2");
    // Source and target are one set, so keys added on the way must not be copied again; otherwise
    // copy.copy.a.b and more would follow.
    set.insertSubSet(set, "copy");
    EXPECT_EQ(set.write(), "a.b=1;\nc=2;\ncopy.a.b=1;\ncopy.c=2;\n");
    // Extracting empties its target, which is also the source here, so the wanted keys have to be
    // gathered before the old content goes.
    set.extractSubSet(set, "copy");
    EXPECT_EQ(set.write(), "a.b=1;\nc=2;\n");
}

TEST(PropertySet, ClearEmptiesTheSet) {
    KZPropertySet set;
    set.setString("a", "1");
    set.clear();
    EXPECT_FALSE(set.has("a"));
    EXPECT_TRUE(set.getKeyOrder().empty());
    // Setting the key again must give a single line, which proves that its old place in the key
    // order went with its value.
    set.setString("a", "2");
    EXPECT_EQ(set.write(), "a=2;\n");
}

} // namespace
