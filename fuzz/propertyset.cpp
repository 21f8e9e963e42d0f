// Feeds arbitrary text to the property-set reader, then checks that what the set writes
// reads back into the same set.
#include "FuzzSupport.h"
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
    // Whatever the set holds, its text reads back without an error into a set that writes
    // the same text: a save never holds what its reader rejects or reads otherwise.
    const std::string written = set.write();
    KZPropertySet back;
    fuzzsupport::check(back.parse("fuzz written", written));
    fuzzsupport::check(back.write() == written);
    return 0;
}
