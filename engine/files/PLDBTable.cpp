/*
 * Reads spreadsheet XML into property sets that callers look up by key or by position. Both load
 * and parseText go through parse, which builds the XML document and hands it to parseXml; that
 * function clears the private state and refills it row by row. The two entry points differ in what
 * they log: load names the file and reports it once, parseText logs each failure. Lookups use a
 * map of records and a separate key list, which must be filled together. Record pointers handed
 * out are borrowed, and the next parse that reaches parseXml empties the map behind them.
 */
#include "files/PLDBTable.h"

#include "core/KZLog.h"
#include "core/PLMisc.h"
#include "files/KZFileSystem.h"

#include <tinyxml2.h>

#include <charconv>
#include <cstdarg>
#include <cstring>
#include <map>
#include <vector>

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;
using tinyxml2::XMLNode;
using tinyxml2::XMLText;

// The map finds a record by key but sorts by it, so recordKeys is what preserves file order and
// gives positions their meaning.
struct PLDBTablePrivate {
    std::map<std::string, KZPropertySetPtr> records;
    std::vector<std::string> columnNames;
    std::vector<std::string> recordKeys;
    int namelessRows = 0;
};

namespace {

// The first element named "Table" below the root, in document order.
const XMLElement* findTable(const XMLElement* root) {
    std::vector<const XMLNode*> pending;
    for (const XMLNode* child = root->LastChild(); child; child = child->PreviousSibling()) {
        pending.push_back(child);
    }
    // An explicit stack stands in for recursion. Children are pushed last to first so that the
    // first child is popped next; pushing them forwards would visit the siblings in reverse.
    while (!pending.empty()) {
        const XMLNode* node = pending.back();
        pending.pop_back();
        const XMLElement* element = node->ToElement();
        if (!element) {
            continue;
        }
        if (std::strcmp(element->Name(), "Table") == 0) {
            return element;
        }
        for (const XMLNode* child = node->LastChild(); child; child = child->PreviousSibling()) {
            pending.push_back(child);
        }
    }
    return nullptr;
}

// All text below the Data element, so rich-text cells (text inside Font elements) read too.
std::string dataText(const XMLElement* data) {
    std::string text;
    std::vector<const XMLNode*> pending{data};
    // Uses the same stack order as findTable, so text pieces join as they are read: a Font element
    // holding "ab" followed by a plain "c" gives "abc".
    while (!pending.empty()) {
        const XMLNode* node = pending.back();
        pending.pop_back();
        if (const XMLText* leaf = node->ToText()) {
            text += leaf->Value();
            continue;
        }
        for (const XMLNode* child = node->LastChild(); child; child = child->PreviousSibling()) {
            pending.push_back(child);
        }
    }
    std::string clean;
    clean.reserve(text.size());
    // Dropping carriage returns turns "a\r\nb" into "a\nb"; a lone one vanishes without a
    // replacement.
    for (char c : text) {
        if (c != '\r') {
            clean += c;
        }
    }
    return clean;
}

// The 1-based "ss:Index" of a cell as a 0-based column, or -1 when absent or not a number.
long cellIndex(const XMLElement* cell) {
    const char* attribute = cell->Attribute("ss:Index");
    if (!attribute) {
        return -1;
    }
    const std::string text(attribute);
    long value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be a number in range: "3" gives column 2, while "3x" stops before the
    // end, "0" is below 1 and a number too large for long sets an error code, so these three give
    // -1.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < 1) {
        return -1;
    }
    return value - 1;
}

// The old content goes before the Table element is looked for, so well-formed XML without one
// leaves the table empty. Malformed XML is turned away in parse and never gets here, which keeps
// the earlier records.
bool parseXml(PLDBTablePrivate& table, const XMLDocument& document) {
    table.records.clear();
    table.columnNames.clear();
    table.recordKeys.clear();
    table.namelessRows = 0;
    const XMLElement* root = document.FirstChildElement();
    const XMLElement* sheet = root ? findTable(root) : nullptr;
    if (!sheet) {
        return false;
    }
    bool headerRead = false;
    for (const XMLElement* row = sheet->FirstChildElement("Row"); row;
         row = row->NextSiblingElement("Row")) {
        KZPropertySetPtr record(new KZPropertySet);
        std::string key;
        size_t column = 0;
        bool hasValue = false;
        for (const XMLElement* cell = row->FirstChildElement("Cell"); cell;
             cell = cell->NextSiblingElement("Cell")) {
            const XMLElement* data = cell->FirstChildElement("Data");
            if (!headerRead) {
                if (data) {
                    table.columnNames.push_back(dataText(data));
                }
                continue;
            }
            // An index that does not move forward is ignored.
            const long index = cellIndex(cell);
            // Skipped columns stay unset in the record: after two cells column is 2, and an index
            // of 4 (3 when 0-based) moves it to 3, leaving column 2 without a value.
            if (index >= 0 && static_cast<size_t>(index) > column) {
                column = static_cast<size_t>(index);
            }
            // Cells past the last column name have nowhere to go.
            if (data && column < table.columnNames.size()) {
                // The first column only supplies the key; it is not stored in the record under its
                // column name.
                if (column == 0) {
                    key = dataText(data);
                } else {
                    const std::string text = dataText(data);
                    // Blank text is still stored below, but it does not make a nameless row count
                    // as lost data.
                    hasValue = hasValue || text.find_first_not_of(" \t\n") != std::string::npos;
                    record->setString(table.columnNames[column], text);
                }
            }
            // A cell without Data advances the column too, so the cells after it keep their
            // places.
            ++column;
        }
        if (!headerRead) {
            // Rows without a single Data cell are passed over until names are found, so the header
            // may sit below blank rows.
            headerRead = !table.columnNames.empty();
            continue;
        }
        if (key.empty()) {
            // A row with values but no name is lost data; a row of nothing, or of empty or
            // blank cells, is spacing.
            table.namelessRows += hasValue;
            continue;
        }
        // A repeated key replaces the record but adds another position. Rows a, b, a give a count
        // of 3, and positions 0 and 2 both lead to the record of the third row.
        table.records[key] = record;
        table.recordKeys.push_back(key);
    }
    return true;
}

} // namespace

PLDBTable::PLDBTable() : m_private(new PLDBTablePrivate) {}

PLDBTable::~PLDBTable() = default;

bool PLDBTable::load(const std::string& fileName) {
    KZFileSystem* files = KZFileSystem::instance();
    std::string text;
    // Tables are read afresh by many screens: a missing or damaged one is told once, not at
    // every read, and in one line (the file system's own would add two more).
    if (!files->exists(fileName) || !files->readFile(fileName, text)) {
        if (files->firstDamageReport(fileName)) {
            KZLOG_ERROR("Loading DB Table failed. Filename: %s", fileName.c_str());
        }
        return false;
    }
    std::string error;
    if (!parse(text, error)) {
        if (files->firstDamageReport(fileName)) {
            KZLOG_ERROR("%s", error.c_str());
            KZLOG_ERROR("Loading XML file failed for: %s.", fileName.c_str());
        }
        return false;
    }
    return true;
}

bool PLDBTable::parseText(const std::string& text) {
    std::string error;
    if (!parse(text, error)) {
        KZLOG_ERROR("%s", error.c_str());
        return false;
    }
    return true;
}

bool PLDBTable::parse(const std::string& text, std::string& error) {
    // Cells keep their blanks, tabs and line breaks; text is always UTF-8.
    XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    document.Parse(text.data(), text.size());
    // An empty text is an error to tinyxml2 as well, so an empty file ends here.
    if (document.Error()) {
        error = std::string("XML parsing failed: ") + document.ErrorStr();
        return false;
    }
    if (!parseXml(*m_private, document)) {
        error = "{Parse Error!!! Incorrect data format.";
        return false;
    }
    return true;
}

KZPropertySet* PLDBTable::getRecord(const std::string& key) const {
    const auto it = m_private->records.find(key);
    // The set stays owned by the table and is writable although the method is const, so a change
    // made through it shows in later lookups.
    return it == m_private->records.end() ? nullptr : it->second.get();
}

KZPropertySet* PLDBTable::getRecordf(const char* format, ...) const {
    va_list args;
    va_start(args, format);
    const std::string key = PLMisc::instance()->formatV(format, args);
    va_end(args);
    return getRecord(key);
}

KZPropertySet* PLDBTable::getRecordAt(int position) const {
    if (position < 0 || position >= getRecordCount()) {
        KZLOG_ERROR("Trying to get record out of bounds");
        return nullptr;
    }
    return getRecord(m_private->recordKeys[static_cast<size_t>(position)]);
}

std::string PLDBTable::getRecordKey(int position) const {
    if (position < 0 || position >= getRecordCount()) {
        KZLOG_ERROR("Trying to get record out of bounds");
        // The empty string cannot be mistaken for a key, since parseXml records no row whose key
        // is empty.
        return std::string();
    }
    return m_private->recordKeys[static_cast<size_t>(position)];
}

int PLDBTable::getRecordIndex(const std::string& key) const {
    // The map settles a missing key without walking the list. For a repeated key the scan below
    // gives its first position.
    if (m_private->records.find(key) == m_private->records.end()) {
        return -1;
    }
    const auto& keys = m_private->recordKeys;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int PLDBTable::getNamelessRowCount() const {
    return m_private->namelessRows;
}

int PLDBTable::getRecordCount() const {
    return static_cast<int>(m_private->recordKeys.size());
}
