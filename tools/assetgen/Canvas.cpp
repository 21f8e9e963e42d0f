/*
 * Composites coloured pixels onto an RGBA canvas and encodes the finished canvas as PNG bytes in
 * memory. Drawing code calls blend once per covered pixel, in painting order, because each result
 * depends on what already lies there. encodePng then hands the rows to libpng, whose output goes
 * through a callback into a string.
 */
#include "Canvas.h"

#include <png.h>

#include <stdexcept>

namespace assetgen {

void Canvas::blend(int x, int y, const uint8_t colour[4], unsigned cover) {
    if (x < 0 || y < 0 || x >= width || y >= height || cover == 0) {
        return;
    }
    uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
    // Coverage scales the colour's own alpha: alpha 255 at cover 51 gives sa 0.2, and over an
    // opaque pixel oa stays 1.
    const double sa = colour[3] / 255.0 * (cover / 255.0);
    const double da = p[3] / 255.0;
    const double oa = sa + da * (1.0 - sa);
    if (oa <= 0.0) {
        return;
    }
    // Stored colours are not premultiplied, so the weighted sum is divided by oa; otherwise edges
    // over clear pixels would darken.
    for (int c = 0; c < 3; ++c) {
        const double value = (colour[c] * sa + p[c] * da * (1.0 - sa)) / oa;
        p[c] = static_cast<uint8_t>(value + 0.5);
    }
    p[3] = static_cast<uint8_t>(oa * 255.0 + 0.5);
}

namespace {

void appendData(png_structp png, png_bytep data, png_size_t size) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), size);
}

void noFlush(png_structp) {}

} // namespace

std::string encodePng(const Canvas& canvas) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, so a failure in the calls below also
    // ends in this cleanup.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG encoding failed");
    }
    png_set_write_fn(png, &out, appendData, noFlush);
    png_set_IHDR(png, info, canvas.width, canvas.height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    // Filters that are cheap to undo: with Paeth rows the game spent most of its picture
    // decoding at start-up on the filter, and these files come out no larger.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE | PNG_FILTER_SUB | PNG_FILTER_UP);
    png_write_info(png, info);
    for (int y = 0; y < canvas.height; ++y) {
        png_write_row(png, const_cast<png_bytep>(&canvas.rgba[size_t(y) * canvas.width * 4]));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace assetgen
