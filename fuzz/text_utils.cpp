// Feeds arbitrary bytes to the text helpers and checks the invariants callers rely on: splitting
// on ASCII delimiters loses no other byte, Base64 and the UTF-16 side of the UTF conversions
// round-trip, and path pieces stay consistent.
#include "core/KZBase64.h"
#include "core/KZStringUtil.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::vector<std::string> pieces;
    splitString(text, ",; ", pieces);
    std::string joined;
    for (const std::string& piece : pieces) {
        check(!piece.empty());
        joined += piece;
    }
    std::string withoutDelimiters;
    for (const char c : text) {
        if (c != ',' && c != ';' && c != ' ') {
            withoutDelimiters.push_back(c);
        }
    }
    check(joined == withoutDelimiters);

    check(base64Decode(base64Encode(text)) == text);
    base64Decode(text);

    const std::u16string wide = utf8ToWide(text);
    check(utf8ToWide(wideToUtf8(wide)) == wide);

    const std::string name = getFileName(text);
    check(getFolderOfPath(text).size() + name.size() >= text.size());
    check(getFileBaseName(text).size() <= name.size());
    replaceAll(text, ",", ",,");
    replaceAllWide(wide, u",", u",,");
    return 0;
}
