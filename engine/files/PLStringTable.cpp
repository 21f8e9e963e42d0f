#include "files/PLStringTable.h"

#include "core/KZLog.h"
#include "core/PLMisc.h"
#include "files/KZFileSystem.h"
#include "files/PLDBTable.h"

#include <cstdarg>

PLStringTable::PLStringTable() : m_table(new PLDBTable) {
    if (KZFileSystem::instance()->exists("/assets/strings.xml")) {
        m_table->load("/assets/strings.xml");
    }
}

PLStringTable::~PLStringTable() = default;

std::string PLStringTable::getString(const std::string& id) const {
    if (const KZPropertySet* record = m_table->getRecord(id)) {
        return record->getString("text");
    }
    KZLOG_ERROR("getting non-existing string table id: %s", id.c_str());
    return "{Undefined}";
}

std::string PLStringTable::getStringf(const char* format, ...) const {
    va_list args;
    va_start(args, format);
    const std::string id = PLMisc::instance()->formatV(format, args);
    va_end(args);
    return getString(id);
}

bool PLStringTable::hasf(const char* format, ...) const {
    va_list args;
    va_start(args, format);
    const std::string id = PLMisc::instance()->formatV(format, args);
    va_end(args);
    return m_table->getRecord(id) != nullptr;
}
