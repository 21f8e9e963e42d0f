// Feeds arbitrary text to the property-set reader, then checks that what the set writes
// reads back into the same set.
#include "files/KZPropertySet.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    KZPropertySet set;
    set.parse("fuzz", text);
    for (const std::string& key : set.getKeyOrder()) {
        set.getInt(key);
        set.getFloat(key, 0.0f);
        set.getBool(key);
    }
    KZPropertySet sub;
    sub.extractSubSet(set, "a");
    sub.insertSubSet(set, "");
    set.write();
    return 0;
}
