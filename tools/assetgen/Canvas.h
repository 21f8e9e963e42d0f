// An RGBA picture in straight (not premultiplied) alpha, drawn by the picture maker and
// written as PNG with fixed settings, so the same drawing gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // rows top to bottom

    Canvas(int w, int h) : width(w), height(h), rgba(size_t(w) * h * 4, 0) {}

    // Composites one colour over the pixel with the given coverage (0..255).
    void blend(int x, int y, const uint8_t colour[4], unsigned cover);
};

// PNG bytes of the canvas: no time or text chunks, compression level 9, no filter choice left
// to the library's heuristics beyond its fixed defaults.
std::string encodePng(const Canvas& canvas);

} // namespace assetgen
