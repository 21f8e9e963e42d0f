// Every text shown to the player, looked up by string id in "/assets/strings.xml" (the id in
// the first column, the text in the column "text"). Loaded once, on first use.
#pragma once

#include "core/KZSingleton.h"

#include <memory>
#include <string>

class PLDBTable;

class PLStringTable : public KZSingleton<PLStringTable> {
    friend class KZSingleton<PLStringTable>;

public:
    virtual ~PLStringTable();

    // "{Undefined}" with a message for an unknown id.
    std::string getString(const std::string& id) const;
    std::string getStringf(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    bool hasf(const char* format, ...) const __attribute__((format(printf, 2, 3)));

private:
    PLStringTable();
    // Tells and mends what a damaged file holds: repeated ids, text that is not UTF-8 or
    // beyond any caption's length.
    void checkTexts();

    std::unique_ptr<PLDBTable> m_table;
    // The file is missing or could not be read: its ids are all missing, and told once.
    bool m_damaged = false;
};
