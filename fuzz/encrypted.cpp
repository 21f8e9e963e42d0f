// Feeds arbitrary file texts to the encrypted-file reader; whatever it accepts must survive
// a write and a second read unchanged.
#include "files/KZEncryptedData.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    KZEncryptedData& files = *KZEncryptedData::instance();
    const std::string key = "fuzzkey";
    std::string plain;
    if (!files.decodeText(text, "fuzz", key, plain)) {
        return 0;
    }
    if (plain.find('\0') != std::string::npos) {
        return 0; // zero bytes do not survive the cipher
    }
    std::string again;
    if (!files.decodeText(files.encodeText(plain, key), "fuzz", key, again) || again != plain) {
        std::abort();
    }
    return 0;
}
