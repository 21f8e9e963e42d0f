/*
 * Feeds small spreadsheet XML texts to PLDBTable and checks the records that come out. The helpers
 * build a text from the inside out, cell() into row() into workbook(), and kHeader supplies the
 * first row, which names the columns id, price and color. After parseText() the tests look records
 * up by key or position, and each record is a KZPropertySet, so its write() shows which columns
 * were set. The later tests cover rows without a key, repeated keys, bad positions and what a
 * failed parse leaves in the table.
 */
#include "files/PLDBTable.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A workbook in the shape Excel 2003 saves, with the given rows in its one table.
std::string workbook(const std::string& rows) {
    // The declaration names no encoding, and elements such as Table carry no prefix while
    // attributes such as ss:Index do, so the parser has to cope with both.
    return "<?xml version=\"1.0\"?>\n"
           "<?mso-application progid=\"Excel.Sheet\"?>\n"
           "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
           " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
           " <Styles><Style ss:ID=\"Default\"/></Styles>\n"
           " <Worksheet ss:Name=\"Sheet1\">\n"
           "  <Table ss:ExpandedColumnCount=\"4\">\n" +
           rows +
           "  </Table>\n"
           " </Worksheet>\n"
           "</Workbook>\n";
}

std::string cell(const std::string& text) {
    // The text goes in unescaped on purpose: a test can pass "&#10;" or "&lt;" and have the XML
    // parser decode it.
    return "<Cell><Data ss:Type=\"String\">" + text + "</Data></Cell>";
}

std::string row(const std::string& cells) {
    return "<Row>" + cells + "</Row>\n";
}

// The first column holds the record's key and is not stored as a property, so records contain at
// most price and color.
const std::string kHeader = row(cell("id") + cell("price") + cell("color"));

TEST(DBTable, FirstRowNamesColumnsAndRowsBecomeRecords) {
    PLDBTable table;
    ASSERT_TRUE(table.parseText(
        workbook(kHeader + row(cell("apple") + cell("5") + cell("red")) +
                 row(cell("pear") + "<Cell><Data ss:Type=\"Number\">7</Data></Cell>"))));
    ASSERT_EQ(table.getRecordCount(), 2);
    KZPropertySet* apple = table.getRecord("apple");
    // Asserted and not just expected, since the lines below go through the pointer and a null
    // would crash the whole test run.
    ASSERT_NE(apple, nullptr);
    EXPECT_EQ(apple->write(), "price=5;\ncolor=red;\n");
    EXPECT_EQ(apple->getInt("price"), 5);
    EXPECT_EQ(table.getRecordIndex("apple"), 0);
    EXPECT_EQ(table.getRecordIndex("pear"), 1);
    EXPECT_EQ(table.getRecordIndex("Apple"), -1);
    EXPECT_EQ(table.getRecord("Apple"), nullptr);
    EXPECT_EQ(table.getRecordAt(1), table.getRecord("pear"));
    EXPECT_EQ(table.getRecordKey(1), "pear");
    // The pear row ends after its second cell; a column without a cell is left undefined and not
    // set to an empty value.
    EXPECT_FALSE(table.getRecord("pear")->has("color"));
}

TEST(DBTable, ARecordByAFormattedKey) {
    PLDBTable table;
    ASSERT_TRUE(table.parseText(workbook(kHeader + row(cell("magicalBoxSlot.2") + cell("8")) +
                                         row(cell("3") + cell("20")))));
    // The pieces build "magicalBoxSlot.2". The dot is plain text in the key, and the whole string
    // is matched as one.
    ASSERT_NE(table.getRecordf("%s%s.%d", "magicalBox", "Slot", 2), nullptr);
    EXPECT_EQ(table.getRecordf("%s%s.%d", "magicalBox", "Slot", 2)->getInt("price"), 8);
    EXPECT_EQ(table.getRecordf("%d", 3), table.getRecord("3"));
    LogCapture log;
    EXPECT_EQ(table.getRecordf("%s%s.%d", "magicalBox", "Slot", 1), nullptr);
    EXPECT_EQ(log.count("[error]"), 0) << "a missing row is the caller's to report";
}

TEST(DBTable, IndexGapsAndOddCellsPlaceValuesByColumn) {
    PLDBTable table;
    const std::string rows =
        kHeader +
        // ss:Index 3 skips the second column.
        row(cell("gap") + "<Cell ss:Index=\"3\"><Data ss:Type=\"String\">blue</Data></Cell>") +
        // A styled cell without Data still takes its column.
        row(cell("styled") + "<Cell ss:StyleID=\"s1\"/>" + cell("green")) +
        // An index that goes back, or is no number, is ignored.
        row(cell("back") + cell("1") + "<Cell ss:Index=\"1\"><Data>2</Data></Cell>" +
            "<Cell ss:Index=\"x\"><Data>3</Data></Cell>") +
        // Cells past the last column name are dropped.
        row(cell("wide") + cell("1") + cell("2") + cell("3") +
            "<Cell ss:Index=\"9\"><Data>4</Data></Cell>") +
        // An empty Data element and rich text inside a Data element.
        row(cell("rich") + "<Cell><Data ss:Type=\"String\"></Data></Cell>" +
            "<Cell><ss:Data ss:Type=\"String\"/></Cell>") +
        row(cell("font") + "<Cell><Data><Font>bo</Font>ld</Data></Cell>");
    ASSERT_TRUE(table.parseText(workbook(rows)));

    EXPECT_EQ(table.getRecord("gap")->write(), "color=blue;\n");
    EXPECT_EQ(table.getRecord("styled")->write(), "color=green;\n");
    // Value 1 lands in column 2. The index 1 would go back and is ignored, so 2 takes column 3,
    // and 3 moves on to column 4, which has no name and is dropped.
    EXPECT_EQ(table.getRecord("back")->write(), "price=1;\ncolor=2;\n");
    EXPECT_EQ(table.getRecord("wide")->write(), "price=1;\ncolor=2;\n");
    // The empty Data element sets price to an empty string, while the cell with ss:Data leaves
    // color undefined.
    EXPECT_EQ(table.getRecord("rich")->write(), "price=;\n");
    // Text inside nested elements is joined with the text around it: "bo" from Font and "ld" after
    // it.
    EXPECT_EQ(table.getRecord("font")->write(), "price=bold;\n");
}

TEST(DBTable, CellTextIsKeptAsItIs) {
    PLDBTable table;
    const std::string text = "line one\r\n;\n  two\tparts = x;y\n";
    ASSERT_TRUE(table.parseText(
        workbook(kHeader + row(cell("k") + cell(text) + cell("&lt;b&gt; &amp; ")))));
    const KZPropertySet* record = table.getRecord("k");
    ASSERT_NE(record, nullptr);
    // The "\r\n" comes back as "\n" because XML turns line ends into single line feeds when
    // reading; tabs, leading blanks and the lone ';' stay as they are.
    EXPECT_EQ(record->getStringOr("price", ""), "line one\n;\n  two\tparts = x;y\n");
    EXPECT_EQ(record->getStringOr("color", ""), "<b> & ");
}

// Tables are UTF-8 whether or not the file says so.
TEST(DBTable, CharacterReferencesDecodeToUtf8) {
    const std::string rows = kHeader + row(cell("caf&#233;") + cell("&#x4E2D;&#x1F600;"));
    // Has no XML declaration at all, so the parser gets no hint about the encoding.
    const std::string bare =
        "<Workbook><Worksheet><Table>" + rows + "</Table></Worksheet></Workbook>";
    for (const std::string& text : {bare, workbook(rows)}) {
        PLDBTable table;
        ASSERT_TRUE(table.parseText(text));
        ASSERT_EQ(table.getRecordKey(0), "caf\xC3\xA9");
        // U+4E2D takes three bytes in UTF-8 and U+1F600 four, so this covers characters beyond the
        // 16-bit range as well.
        EXPECT_EQ(table.getRecord("caf\xC3\xA9")->getStringOr("price", ""),
                  "\xE4\xB8\xAD\xF0\x9F\x98\x80");
    }
}

// Excel writes a line break inside a cell as a character reference.
TEST(DBTable, CellsOfOnlyReferencedBlanksAndBreaksKeepThem) {
    PLDBTable table;
    ASSERT_TRUE(table.parseText(
        workbook(kHeader + row(cell("&#32;") + cell("&#10;") + cell("&#9;&#32;")))));
    ASSERT_EQ(table.getRecordCount(), 1);
    const KZPropertySet* record = table.getRecord(" ");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getStringOr("price", "missing"), "\n");
    EXPECT_EQ(record->getStringOr("color", "missing"), "\t ");
}

TEST(DBTable, HeaderIsTheFirstRowWithDataCells) {
    PLDBTable table;
    // Neither the row of cells without Data nor the empty row may be taken as the header, or the
    // columns would have no names.
    ASSERT_TRUE(table.parseText(workbook(row("<Cell/><Cell ss:StyleID=\"s\"/>") + row("") +
                                         kHeader + row(cell("a") + cell("1")))));
    ASSERT_EQ(table.getRecordCount(), 1);
    EXPECT_EQ(table.getRecord("a")->write(), "price=1;\n");
}

TEST(DBTable, RowsWithoutKeyAreNoRecords) {
    PLDBTable table;
    // Three ways to lack a key: a first cell without Data, a first column skipped by the index,
    // and a first cell with empty text. Each row still holds a value in price, which makes it
    // count as nameless.
    ASSERT_TRUE(table.parseText(workbook(kHeader + row("<Cell/>" + cell("1")) +
                                         row("<Cell ss:Index=\"2\"><Data>2</Data></Cell>") +
                                         row(cell("") + cell("3")) + row(cell("ok") + cell("4")))));
    ASSERT_EQ(table.getRecordCount(), 1);
    EXPECT_EQ(table.getRecordKey(0), "ok");
    // Counted when they hold a value; a row of nothing is no lost data.
    EXPECT_EQ(table.getNamelessRowCount(), 3);
    // A spacer row of empty or blank cells, as a spreadsheet saves one, holds no value either.
    ASSERT_TRUE(table.parseText(workbook(
        kHeader + row("") + row("<Cell/>") + row(cell("") + cell("") + cell("")) +
        row("<Cell><Data ss:Type=\"String\"/></Cell><Cell><Data ss:Type=\"String\"/></Cell>") +
        row(cell("") + cell("&#32;") + cell("&#10;")) + row(cell("ok")))));
    // Zero and not three, so the count starts anew with each parse.
    EXPECT_EQ(table.getNamelessRowCount(), 0);
    EXPECT_EQ(table.getRecordCount(), 1);
}

TEST(DBTable, RepeatedKeyGivesTheLaterRowAtBothPositions) {
    PLDBTable table;
    ASSERT_TRUE(table.parseText(workbook(kHeader + row(cell("a") + cell("1")) +
                                         row(cell("b") + cell("2")) + row(cell("a") + cell("3")))));
    // Three positions for two different keys: the repeated row keeps its own position, so row
    // numbers do not shift.
    ASSERT_EQ(table.getRecordCount(), 3);
    EXPECT_EQ(table.getRecord("a")->getInt("price"), 3);
    EXPECT_EQ(table.getRecordAt(0), table.getRecord("a"));
    EXPECT_EQ(table.getRecordAt(2), table.getRecord("a"));
    // The index of a repeated key is its first position, though the record found there holds the
    // later row's values.
    EXPECT_EQ(table.getRecordIndex("a"), 0);
    EXPECT_EQ(table.getRecordKey(2), "a");
}

TEST(DBTable, OutOfBoundsPositionsReport) {
    PLDBTable table;
    ASSERT_TRUE(table.parseText(workbook(kHeader + row(cell("a")))));
    LogCapture log;
    EXPECT_EQ(table.getRecordAt(-1), nullptr);
    EXPECT_EQ(table.getRecordAt(1), nullptr);
    EXPECT_EQ(table.getRecordKey(1), "");
    EXPECT_EQ(table.getRecordKey(-5), "");
    // Two calls each of getRecordAt() and getRecordKey(); position 1 is already outside, as the
    // header does not count as a record.
    EXPECT_EQ(log.count("Trying to get record out of bounds"), 4);
}

TEST(DBTable, MalformedXmlKeepsThePreviousContent) {
    PLDBTable table;
    ASSERT_TRUE(table.parseText(workbook(kHeader + row(cell("a")))));
    LogCapture log;
    // The Row element is closed by the wrong tag. The text fails as XML before any content is
    // replaced, so the earlier record survives.
    EXPECT_FALSE(table.parseText("<Workbook><Table><Row></Table>"));
    EXPECT_EQ(log.count("XML parsing failed: "), 1);
    EXPECT_EQ(table.getRecordCount(), 1);
}

TEST(DBTable, MissingTableEmptiesTheTable) {
    PLDBTable table;
    ASSERT_TRUE(table.parseText(workbook(kHeader + row(cell("a")))));
    LogCapture log;
    // This text is well-formed XML, so unlike a syntax error it does replace the content, and the
    // old record is gone although the call returns false.
    EXPECT_FALSE(table.parseText("<Workbook><Worksheet/></Workbook>"));
    EXPECT_EQ(log.count("{Parse Error!!! Incorrect data format."), 1);
    EXPECT_EQ(table.getRecordCount(), 0);
    EXPECT_EQ(table.getRecord("a"), nullptr);
    // The root itself is not searched.
    EXPECT_FALSE(table.parseText("<Table><Row/></Table>"));
}

} // namespace
