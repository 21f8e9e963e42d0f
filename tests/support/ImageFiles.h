// PNG and JPEG files made in memory by the tests themselves (libpng, libjpeg), and a PNG
// writer for pictures that tests render and keep under the build folder.
#pragma once

#include "platform/PLImage.h"

#include <filesystem>

#include <cstdint>
#include <utility>
#include <string>
#include <vector>

namespace testimg {

struct PngSpec {
    int width = 0;
    int height = 0;
    int colourType = 6; // libpng's PNG_COLOR_TYPE_* value (6: RGBA)
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<uint8_t> samples; // rows packed as the colour type and bit depth store them
    std::vector<uint8_t> palette; // RGB triples, for palette images
    std::vector<uint8_t> trns;    // alpha of each palette entry
    int zlibLevel = -1;           // zlib's default unless set
};

std::string encodePng(const PngSpec& spec);
std::string encodeRgbaPng(int width, int height, const std::vector<uint8_t>& rgba,
                          int zlibLevel = -1);

// components 1 (grey), 3 (RGB) or 4 (CMYK, written with the Adobe marker libjpeg adds).
std::string encodeJpeg(int width, int height, int components, const std::vector<uint8_t>& samples,
                       bool progressive = false);

// A picture's pixels as RGBA bytes, rows top to bottom.
inline std::vector<uint8_t> rgbaOf(const PLImage& image) {
    const size_t bytes = size_t(image.getWidth()) * size_t(image.getHeight()) * 4;
    std::vector<uint8_t> rgba(image.getBgraPixels(), image.getBgraPixels() + bytes);
    for (size_t i = 0; i < bytes; i += 4) {
        std::swap(rgba[i], rgba[i + 2]);
    }
    return rgba;
}

// Writes an RGBA picture as PNG; false on failure.
bool savePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

#ifdef MERCANTO_BINARY_DIR
// Keeps a drawing test's picture under the build folder, for people to look at.
inline bool saveTestPicture(const std::string& name, int width, int height,
                            const std::vector<uint8_t>& rgba) {
    const std::string folder = std::string(MERCANTO_BINARY_DIR) + "/test-pictures";
    std::filesystem::create_directories(folder);
    return savePng(folder + "/" + name, width, height, rgba);
}
#endif

} // namespace testimg
