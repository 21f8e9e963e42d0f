/*
 * Turns raw sample buffers into PNG and JPEG files held in memory, using libpng and libjpeg. A
 * spec drives the general PNG encoder; the RGBA helper fills one in, and the function that saves
 * to disk writes that helper's output. Samples are read as consecutive rows with no padding
 * between them, so the caller must supply height times the row size in bytes.
 */
#include "support/ImageFiles.h"

#include <png.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
// libjpeg's header needs size_t and FILE declared first.
#include <jpeglib.h>

namespace testimg {

namespace {

// The io pointer is the output string handed to png_set_write_fn; libpng calls this repeatedly, so
// each piece is appended.
void appendData(png_structp png, png_bytep data, png_size_t size) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), size);
}

// Passing null instead would select libpng's default flush, which treats the io pointer as a FILE.
void noFlush(png_structp) {}

int bitsPerPixel(const PngSpec& spec) {
    switch (spec.colourType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        return spec.bitDepth;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return spec.bitDepth * 2;
    case PNG_COLOR_TYPE_RGB:
        return spec.bitDepth * 3;
    default:
        return spec.bitDepth * 4;
    }
}

} // namespace

std::string encodePng(const PngSpec& spec) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("png encode failed");
    }
    png_set_write_fn(png, &out, appendData, noFlush);
    if (spec.zlibLevel >= 0) {
        png_set_compression_level(png, spec.zlibLevel);
    }
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colourType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // An incomplete triple at the end is dropped: 7 bytes give two colours.
    for (size_t i = 0; i + 2 < spec.palette.size(); i += 3) {
        palette.push_back({spec.palette[i], spec.palette[i + 1], spec.palette[i + 2]});
    }
    if (!palette.empty()) {
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    if (!spec.trns.empty()) {
        png_set_tRNS(png, info, spec.trns.data(), static_cast<int>(spec.trns.size()), nullptr);
    }
    png_write_info(png, info);
    // Rows start on a byte boundary, so the bits round up: 10 pixels at 1 bit take (10 + 7) / 8 =
    // 2 bytes.
    const size_t rowBytes = (size_t(spec.width) * bitsPerPixel(spec) + 7) / 8;
    std::vector<png_bytep> rows(spec.height);
    for (int y = 0; y < spec.height; ++y) {
        rows[y] = const_cast<png_bytep>(spec.samples.data() + y * rowBytes);
    }
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string encodeRgbaPng(int width, int height, const std::vector<uint8_t>& rgba, int zlibLevel) {
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.samples = rgba;
    spec.zlibLevel = zlibLevel;
    return encodePng(spec);
}

std::string encodeJpeg(int width, int height, int components, const std::vector<uint8_t>& samples,
                       bool progressive) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    // Must be set before jpeg_set_defaults, which picks the file's colour space from it.
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    if (progressive) {
        jpeg_simple_progression(&cinfo);
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // jpeg_write_scanlines advances next_scanline, which ends the loop. With width 4 and 3
        // components, scanline 2 starts at byte 24.
        JSAMPROW row =
            const_cast<JSAMPROW>(samples.data() + size_t(cinfo.next_scanline) * width * components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<char*>(buffer), size);
    // Given a null buffer, jpeg_mem_dest allocates one with malloc that jpeg_destroy_compress
    // leaves to the caller, so it is freed here after the copy.
    free(buffer);
    return out;
}

bool savePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    // Pictures kept for people to look at: the fastest zlib level, since the long plays save
    // hundreds of them.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << encodeRgbaPng(width, height, rgba, 1);
    // A file that could not be opened leaves the stream failed, so that also returns false.
    return static_cast<bool>(file);
}

} // namespace testimg
