// Feeds arbitrary bytes to the PNG decoder: it either delivers a whole picture of the size it
// reports or fails with nothing.
#include "platform/PLImageDecoders.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PLMemoryReader reader(data, size);
    std::vector<uint8_t> rgba;
    int32_t width = 0, height = 0;
    const bool ok = decodePng(reader, rgba, width, height);
    if (ok ? rgba.size() != size_t(width) * height * 4 || width <= 0 || height <= 0
           : !rgba.empty()) {
        std::abort();
    }
    return 0;
}
