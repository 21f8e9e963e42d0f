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

    std::unique_ptr<PLDBTable> m_table;
};
