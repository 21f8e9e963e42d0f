// Property sets, encrypted saves, data tables and the string table read and written through
// the mounted file system.
#include "FilesTestSupport.h"
#include "support/LogCapture.h"

#include "BuildConfig.h"
#include "app/KZGameApp.h"
#include "files/KZEncryptedData.h"
#include "files/KZPropertySet.h"
#include "files/PLDBTable.h"
#include "files/PLStringTable.h"

#include <string>
#include <vector>

namespace {

// Application whose key the test chooses. The destructor clears the global application pointer, so
// code that runs after the test does not reach a destroyed object, and later tests start without
// an application.
class KeyedApp : public KZGameApp {
public:
    explicit KeyedApp(std::string key) : m_key(std::move(key)) {}
    ~KeyedApp() override { KZGameApp::setApplication(nullptr); }
    std::string getTitle() override { return "test"; }
    std::string getAppKey() override { return m_key; }

private:
    std::string m_key;
};

// Wraps ready-made rows in a spreadsheet workbook. The rows go in unchanged, so a test can also
// pass hand-written ones, such as a row with a single cell. The first row has to name the columns.
std::string stringsWorkbook(const std::string& rows) {
    return "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:"
           "spreadsheet\" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
           "<Worksheet ss:Name=\"Strings\"><Table>\n" +
           rows + "</Table></Worksheet></Workbook>\n";
}

// Neither argument is escaped, so a text with < or & would break the XML. The same helper makes
// header and data: row("id", "price") followed by row("apple", "5") gives a record apple whose
// price is 5.
std::string row(const std::string& id, const std::string& text) {
    return "<Row><Cell><Data ss:Type=\"String\">" + id + "</Data></Cell><Cell><Data " +
           "ss:Type=\"String\">" + text + "</Data></Cell></Row>\n";
}

} // namespace

TEST_F(FilesTest, PropertySetSavesAndLoads) {
    KZPropertySet set;
    set.setString("volume", "0.5");
    set.setComment("volume", "loud");
    set.setInt("count", 3);
    ASSERT_TRUE(set.save("/saves/settings.kzc"));
    // Entries keep the order in which they were set. A comment follows its semicolon after a tab,
    // and an entry without one ends right at the semicolon.
    EXPECT_EQ(testenv::readFile(saves + "settings.kzc"), "volume=0.5;\tloud\ncount=3;\n");

    KZPropertySet back;
    // Loading merges into the set instead of replacing it: an entry the file does not name
    // survives and keeps its place ahead of the loaded ones.
    back.setString("kept", "1");
    ASSERT_TRUE(back.load("/saves/settings.kzc"));
    EXPECT_EQ(back.write(), "kept=1;\nvolume=0.5;\tloud\ncount=3;\n");
}

TEST_F(FilesTest, PropertySetLoadDropsByteOrderMarkAndNamesTheFileInMessages) {
    // The literal is split after the byte order mark because a hex escape takes in every hex digit
    // that follows, and the a of a=1 would count as one. The second line starts with a space on
    // purpose.
    testenv::writeFile(assets + "bom.kzc", "\xEF\xBB\xBF"
                                           "a=1;\r\n b=2;\r\n");
    KZPropertySet set;
    LogCapture log;
    // One bad line makes the whole load return false, yet the good line before it stays in the
    // set. That a=1 is read at all shows that the byte order mark was dropped.
    EXPECT_FALSE(set.load("/assets/bom.kzc"));
    EXPECT_EQ(set.write(), "a=1;\n");
    EXPECT_EQ(log.count("Error in /assets/bom.kzc at line 2, line began with space."), 1);
}

TEST_F(FilesTest, PropertySetLoadOfMissingFileLeavesTheSet) {
    KZPropertySet set;
    set.setString("a", "1");
    LogCapture log;
    EXPECT_FALSE(set.load("/assets/missing.kzc"));
    EXPECT_EQ(log.count("Loading property file failed for: /assets/missing.kzc"), 1);
    EXPECT_EQ(set.write(), "a=1;\n");
}

TEST_F(FilesTest, EncryptedSaveRoundTripUsesTheApplicationKey) {
    KeyedApp app("abc123");
    KZEncryptedData& data = *KZEncryptedData::instance();
    KZPropertySet set;
    set.setString("debug.user.hint", "1");
    set.setString("debug.user.name", "Anna");
    LogCapture log;
    ASSERT_TRUE(data.savePropertySet(set, "/saves/user.kzs"));

    const std::string file = testenv::readFile(saves + "user.kzs");
    EXPECT_EQ(file.find("Anna"), std::string::npos);
    std::string plain;
    // Decoding with the key given directly, not through the application, proves that the save was
    // written with the key of KeyedApp. The "x" is just the file name for messages.
    EXPECT_TRUE(data.decodeText(file, "x", "abc123", plain));
    EXPECT_EQ(plain, set.write());

    KZPropertySet back;
    back.setString("old", "x");
    ASSERT_TRUE(data.loadPropertySet("/saves/user.kzs", back));
    // As with plain files, an encrypted load adds to what the set already holds, so old comes
    // first.
    EXPECT_EQ(back.write(), "old=x;\n" + set.write());
    // The log has been captured since before the save, so this covers both writing and reading:
    // the key must not show up in a message.
    EXPECT_EQ(log.count("abc123"), 0);
}

TEST_F(FilesTest, EncryptedFileWithoutApplicationUsesTheEngineKey) {
    KZEncryptedData& data = *KZEncryptedData::instance();
    // No KeyedApp exists in this test, so writeFile and readFile have to fall back to the engine
    // key. The decodeText call below names that key outright, which a round trip alone would not
    // prove.
    ASSERT_TRUE(data.writeFile("a=1;\n", "/saves/plain.kzs"));
    std::string plain;
    EXPECT_TRUE(data.decodeText(testenv::readFile(saves + "plain.kzs"), "x",
                                MERCANTO_ENGINE_APP_KEY, plain));
    EXPECT_EQ(plain, "a=1;\n");
    std::string back;
    EXPECT_TRUE(data.readFile("/saves/plain.kzs", back));
    EXPECT_EQ(back, "a=1;\n");
}

TEST_F(FilesTest, TamperedOrMissingSaveIsRefused) {
    KZEncryptedData& data = *KZEncryptedData::instance();
    ASSERT_TRUE(data.writeFile("debug.user.hint=1;\n", "/saves/user.kzs"));
    std::string file = testenv::readFile(saves + "user.kzs");
    // The prefix kzencrypted= takes 12 characters, so index 15 is the fourth character of the
    // encoded text. Choosing between x and y makes sure that the character really changes,
    // whatever it was.
    file[15] = file[15] == 'x' ? 'y' : 'x';
    testenv::writeFile(saves + "user.kzs", file);

    KZPropertySet set;
    set.setString("untouched", "1");
    LogCapture log;
    EXPECT_FALSE(data.loadPropertySet("/saves/user.kzs", set));
    EXPECT_EQ(log.count("checksum error reading file /saves/user.kzs"), 1);
    // The checksum is checked before anything is merged, so a refused save leaves the caller's set
    // as it was.
    EXPECT_EQ(set.write(), "untouched=1;\n");

    // A missing file is reported like one that is not encrypted, and here the output is emptied,
    // so a caller does not go on with stale text.
    std::string plain = "stale";
    EXPECT_FALSE(data.readFile("/saves/none.kzs", plain));
    EXPECT_EQ(plain, "");
    EXPECT_EQ(log.count("file /saves/none.kzs was not encrypted when it should have been"), 1);
}

TEST_F(FilesTest, DataTableLoadReportsMissingAndMalformedFiles) {
    PLDBTable table;
    {
        // The inner scope ends this capture before the next one starts further down.
        LogCapture log;
        EXPECT_FALSE(table.load("/assets/none.xml"));
        EXPECT_EQ(log.count("Loading DB Table failed. Filename: /assets/none.xml"), 1);
    }
    testenv::writeFile(assets + "goods.xml", stringsWorkbook(row("id", "price") + row("apple", "5")));
    ASSERT_TRUE(table.load("/assets/goods.xml"));
    EXPECT_EQ(table.getRecord("apple")->getInt("price"), 5);

    // This is well-formed XML without a table, so the failure comes from the data format and not
    // from the XML parser.
    testenv::writeFile(assets + "empty.xml", "<Workbook><Worksheet/></Workbook>");
    LogCapture log;
    EXPECT_FALSE(table.load("/assets/empty.xml"));
    const std::string& text = log.text();
    const size_t parse = text.find("{Parse Error!!! Incorrect data format.");
    const size_t load = text.find("Loading XML file failed for: /assets/empty.xml.");
    EXPECT_NE(parse, std::string::npos);
    EXPECT_NE(load, std::string::npos);
    // The cause has to be logged before the line that names the file, so that the log reads in
    // order.
    EXPECT_LT(parse, load);
}

// Tables are read afresh by many screens: a missing or damaged one is told at its first read
// only, and again once the file has changed.
TEST_F(FilesTest, ADamagedTableIsToldOnceUntilItChanges) {
    testenv::writeFile(assets + "cut.xml", "<Workbook><Table><Row>");
    const struct {
        const char* path;
        const char* line;
    } cases[] = {{"/assets/none.xml", "Loading DB Table failed. Filename: /assets/none.xml"},
                 {"/assets/cut.xml", "Loading XML file failed for: /assets/cut.xml."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        LogCapture log;
        for (int read = 0; read < 3; ++read) {
            // Each pass uses a new table, so the memory of what was already told cannot live in
            // the table object.
            PLDBTable table;
            EXPECT_FALSE(table.load(c.path));
        }
        EXPECT_EQ(log.count(c.line), 1);
        // The missing file gives one error line. The cut file gives two: the parse error and the
        // line that names the file.
        EXPECT_EQ(log.count("[error]"), std::string(c.path) == "/assets/cut.xml" ? 2 : 1)
            << log.text();
        // The change notice makes the file count as new although its content is the same. The
        // capture is still the first one, so the count goes from 1 to 2.
        fs->onFileChanged(c.path, false);
        PLDBTable table;
        EXPECT_FALSE(table.load(c.path));
        EXPECT_EQ(log.count(c.line), 2) << "told again after a change";
    }
}

// The string table is a single shared instance that reads its file when it is built. Destroying it
// before and after each test makes instance() read the strings.xml of that test, which therefore
// has to be written first.
class StringTableTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        PLStringTable::destroy();
    }
    void TearDown() override {
        // The table goes before the base fixture is torn down, the reverse of the order in SetUp.
        PLStringTable::destroy();
        FilesTest::TearDown();
    }
};

TEST_F(StringTableTest, LooksUpTextsById) {
    testenv::writeFile(assets + "strings.xml",
                       stringsWorkbook(row("id", "text") + row("btn_ok", "OK") +
                                row("hint_1", "Coins: %d\r\nmore") +
                                "<Row><Cell><Data>no_text</Data></Cell></Row>\n"));
    PLStringTable& strings = *PLStringTable::instance();
    LogCapture log;
    EXPECT_EQ(strings.getString("btn_ok"), "OK");
    // The line break \r\n in the file comes back as \n, and %d stays as it is because looking up a
    // text does not format it.
    EXPECT_EQ(strings.getString("hint_1"), "Coins: %d\nmore");
    EXPECT_EQ(strings.getStringf("%s", "btn_ok"), "OK");
    // getStringf formats the id, not the text: "hint_%d" with 1 looks up hint_1, and the %d inside
    // the text is left alone.
    EXPECT_EQ(strings.getStringf("hint_%d", 1), "Coins: %d\nmore");
    EXPECT_TRUE(strings.hasf("hint_%d", 1));
    EXPECT_FALSE(strings.hasf("hint_%d", 2));
    // Asking hasf for an unknown id is not an error, so even the failed hint_2 query leaves the
    // log empty.
    EXPECT_EQ(log.text(), "");
}

TEST_F(StringTableTest, UnknownIdsAndMissingTextsReport) {
    testenv::writeFile(assets + "strings.xml",
                       stringsWorkbook(row("id", "text") + row("btn_ok", "OK") +
                                "<Row><Cell><Data>no_text</Data></Cell></Row>\n"));
    PLStringTable& strings = *PLStringTable::instance();
    LogCapture log;
    // Ids are case-sensitive, so BTN_OK does not find btn_ok. An unknown id gives {Undefined},
    // while a known id whose row has no text cell gives N/A.
    EXPECT_EQ(strings.getString("BTN_OK"), "{Undefined}");
    EXPECT_EQ(strings.getString("no_text"), "N/A");
    EXPECT_EQ(log.count("getting non-existing string table id: BTN_OK"), 1);
    EXPECT_EQ(log.count("Trying to get undefined property text"), 1);
}

// Every id of a missing file is missing: the file is told once, not each id.
TEST_F(StringTableTest, MissingFileGivesAnEmptyTableToldOnce) {
    LogCapture log;
    PLStringTable& strings = *PLStringTable::instance();
    // btn_ok comes twice so that a repeated id is covered as well as a new one; neither may add an
    // error to the one for the file.
    for (const char* id : {"btn_ok", "btn_cancel", "btn_ok"}) {
        EXPECT_EQ(strings.getString(id), "{Undefined}");
    }
    EXPECT_FALSE(strings.hasf("btn_ok"));
    EXPECT_EQ(log.count("/assets/strings.xml is missing"), 1) << log.text();
    EXPECT_EQ(log.count("[error]"), 1) << log.text();
}

// What a damaged string table holds is told once, line by line of the file, and what is shown
// stays sound: a file that cannot be read tells nothing more at each missing id.
TEST_F(StringTableTest, DamagedTextsAreToldOnceAndShownSafely) {
    const std::string caption(200000, 'w');
    const std::string whole =
        stringsWorkbook(row("id", "text") + row("btn_ok", "OK") + row("btn_cancel", "Cancel"));
    const struct {
        const char* name;
        std::string file;
        const char* id;
        // Each invalid byte becomes one U+FFFD: the five bytes C0 AF ED A0 80 show as five of
        // them. In "a\xC3(b\xFF" the bracket survives, because only the lead byte before it is
        // bad. The long caption is cut to its first 4096 bytes.
        std::string shown;
        std::vector<std::string> lines; // each told exactly once
        // Error lines caused by the damage alone; those for unknown ids are added in the check at
        // the end of the loop.
        int errors;
    } cases[] = {
        {"cut short",
         whole.substr(0, whole.size() / 2),
         "btn_ok",
         "{Undefined}",
         {"Loading XML file failed for: /assets/strings.xml."},
         2},
        {"not UTF-8",
         stringsWorkbook(row("id", "text") + row("bad", "a\xC3(b\xFF") + row("ok", "caf\xC3\xA9")),
         "bad",
         "a\xEF\xBF\xBD(b\xEF\xBF\xBD",
         {"the text of bad is not valid UTF-8"},
         1},
        {"overlong and surrogate",
         stringsWorkbook(row("id", "text") + row("bad", "\xC0\xAF\xED\xA0\x80")),
         "bad",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
         {"the text of bad is not valid UTF-8"},
         1},
        {"a caption far too long",
         stringsWorkbook(row("id", "text") + row("long", caption)),
         "long",
         caption.substr(0, 4096),
         {"the text of long is 200000 bytes long, more than 4096; it is cut"},
         1},
        {"an id twice",
         stringsWorkbook(row("id", "text") + row("btn_ok", "OK") + row("btn_ok", "Yes") +
                         row("btn_ok", "Fine")),
         "btn_ok",
         "Fine",
         {"/assets/strings.xml: the id btn_ok is given more than once; its last row is used"},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PLStringTable::destroy();
        testenv::writeFile(assets + "strings.xml", c.file);
        // Every case writes to the same path, so without this notice a message already told for an
        // earlier case could be held back in this one.
        fs->onFileChanged("/assets/strings.xml", false);
        LogCapture log;
        PLStringTable& strings = *PLStringTable::instance();
        for (int use = 0; use < 3; ++use) {
            EXPECT_EQ(strings.getString(c.id), c.shown);
            EXPECT_EQ(strings.getStringf("%s", "other"), "{Undefined}");
        }
        for (const std::string& line : c.lines) {
            EXPECT_EQ(log.count(line), 1) << log.text();
        }
        // A readable file still names each unknown id it is asked for.
        const bool readable = std::string(c.name) != "cut short";
        // The unknown id other is asked for three times, and a readable file reports it each time:
        // the case with an id given twice expects 1 + 3 = 4 errors. The cut file stays at 2,
        // although btn_ok is unknown there too.
        EXPECT_EQ(log.count("[error]"), c.errors + (readable ? 3 : 0)) << log.text();
    }
}

TEST_F(StringTableTest, MalformedFileReportsAtConstruction) {
    testenv::writeFile(assets + "strings.xml", "<Workbook><Table><Row>");
    LogCapture log;
    // The capture starts before the first instance() call, and both messages are checked before
    // any lookup, so they must come from building the table.
    PLStringTable& strings = *PLStringTable::instance();
    EXPECT_EQ(log.count("XML parsing failed: "), 1);
    EXPECT_EQ(log.count("Loading XML file failed for: /assets/strings.xml."), 1);
    EXPECT_EQ(strings.getString("btn_ok"), "{Undefined}");
}
