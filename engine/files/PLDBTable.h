// A data table read from a spreadsheet saved as Excel 2003 XML: the first row names the
// columns, every further row is a record keyed by its first cell, kept in file order.
#pragma once

#include "files/KZPropertySet.h"

#include <boost/noncopyable.hpp>

#include <memory>
#include <string>

struct PLDBTablePrivate;

class PLDBTable : private boost::noncopyable {
public:
    PLDBTable();
    virtual ~PLDBTable();

    bool load(const std::string& fileName);
    // Replaces the content when the text is well-formed XML.
    bool parseText(const std::string& text);

    // Null when no row has the key.
    KZPropertySet* getRecord(const std::string& key) const;
    // The same for a key built from a printf format.
    KZPropertySet* getRecordf(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    KZPropertySet* getRecordAt(int position) const;
    std::string getRecordKey(int position) const;
    int getRecordIndex(const std::string& key) const;
    int getRecordCount() const;
    // Rows that hold values but no key: they are no records, and the caller may call the file
    // damaged.
    int getNamelessRowCount() const;

private:
    // parseText without the log: the reason goes to `error`.
    bool parse(const std::string& text, std::string& error);

    std::unique_ptr<PLDBTablePrivate> m_private;
};
