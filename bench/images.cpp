// Decoding every PNG picture of the generated content from memory, the results kept until all
// are done as the game's preloading keeps them.
#include "platform/PLImageDecoders.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Loads the PNG files whole into a static list on the first call, so disk reads stay outside the
// timed loop. Each pass then decodes every file through a memory reader into its own pixel buffer,
// and the pixels of all passes are summed for a rate reported beside the file count.
std::vector<std::string> contentPngs() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(MERCANTO_ASSETS_DIR)) {
        if (entry.is_regular_file() && entry.path().extension() == ".png") {
            std::ifstream in(entry.path(), std::ios::binary);
            files.emplace_back(std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>());
        }
    }
    return files;
}

void BM_DecodeContentPngs(benchmark::State& state) {
    static const std::vector<std::string> files = contentPngs();
    int64_t pixels = 0;
    for (auto _ : state) {
        // New buffers each pass, so allocating and freeing them is part of the measured time.
        std::vector<std::vector<uint8_t>> decoded(files.size());
        for (size_t i = 0; i < files.size(); ++i) {
            PLMemoryReader reader(reinterpret_cast<const uint8_t*>(files[i].data()),
                                  files[i].size());
            int32_t width = 0, height = 0;
            if (!decodePng(reader, decoded[i], width, height)) {
                state.SkipWithError("a content picture did not decode");
                return;
            }
            // Widened before multiplying, so the product is not computed in 32 bits.
            pixels += int64_t(width) * height;
        }
    }
    state.counters["pictures"] = double(files.size());
    // The sum spans all iterations; kIsRate divides it by the run's measured time.
    state.counters["pixels/s"] = benchmark::Counter(double(pixels), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeContentPngs)->Unit(benchmark::kMillisecond);

} // namespace
