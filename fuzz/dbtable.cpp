// Feeds arbitrary text to the spreadsheet-XML table loader and walks the records it built.
#include "files/PLDBTable.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    PLDBTable table;
    table.parseText(text);
    for (int i = -1; i <= table.getRecordCount(); ++i) {
        const std::string key = table.getRecordKey(i);
        if (KZPropertySet* record = table.getRecordAt(i)) {
            record->write();
            table.getRecordIndex(key);
        }
    }
    return 0;
}
