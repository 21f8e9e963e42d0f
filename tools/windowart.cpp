// Draws the window icon, the picture shown while the graphics device is lost and the words of
// the notice shown when the game's own files cannot be read (their fonts with them), and writes
// them as PNG bytes into a header the engine compiles in.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Eight-bit RGBA pixels, row after row from the top with no padding, so pixel (x, y) starts at
// byte (y * width + x) * 4. A new canvas is fully transparent.
struct Canvas {
    int width, height;
    std::vector<unsigned char> rgba;

    Canvas(int w, int h) : width(w), height(h), rgba(size_t(w) * h * 4, 0) {}

    // Lays a colour over the pixel, with the colour stored unmultiplied by alpha. Half coverage on
    // a clear pixel gives outA 0.5 and the full colour, with alpha stored as 128. Points off the
    // canvas are dropped, so callers needn't clip. Leaving on zero coverage also keeps outA above
    // zero for the division.
    void blend(int x, int y, int r, int g, int b, double coverage) {
        if (x < 0 || y < 0 || x >= width || y >= height || coverage <= 0) {
            return;
        }
        coverage = coverage > 1 ? 1 : coverage;
        unsigned char* p = &rgba[(size_t(y) * width + x) * 4];
        const double a = p[3] / 255.0;
        const double outA = coverage + a * (1 - coverage);
        const int colour[3] = {r, g, b};
        for (int i = 0; i < 3; ++i) {
            const double mixed = (colour[i] * coverage + p[i] * a * (1 - coverage)) / outA;
            p[i] = static_cast<unsigned char>(std::lround(mixed));
        }
        p[3] = static_cast<unsigned char>(std::lround(outA * 255));
    }

    // Paints every pixel whose centre lies inside the shape, with a one-pixel soft edge; the
    // shape gives the signed distance of a point to its border (negative inside).
    template <class Shape> void paint(Shape distance, int r, int g, int b) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Distance is measured at the pixel's centre. On the border coverage is 0.5; it
                // reaches 1 half a pixel inside and 0 half a pixel outside.
                blend(x, y, r, g, b, 0.5 - distance(x + 0.5, y + 0.5));
            }
        }
    }
};

// Signed distance to a box given by its centre and half sizes. The box is shrunk by the radius,
// measured, and grown back. For the icon's body (centre 16, 20, half sizes 12 and 10, radius 3)
// the point (28, 20) gives qx 3 and qy -7, so 3 + 0 - 3 = 0, on the border; the centre gives -10.
double roundedBox(double x, double y, double cx, double cy, double hw, double hh, double radius) {
    const double qx = std::fabs(x - cx) - hw + radius, qy = std::fabs(y - cy) - hh + radius;
    const double outside = std::hypot(std::fmax(qx, 0.0), std::fmax(qy, 0.0));
    return outside + std::fmin(std::fmax(qx, qy), 0.0) - radius;
}

double ring(double x, double y, double cx, double cy, double radius, double thickness) {
    return std::fabs(std::hypot(x - cx, y - cy) - radius) - thickness / 2;
}

// A shopping bag: a teal body, a handle arch and a gold dot.
Canvas drawIcon() {
    const int n = 32;
    Canvas c(n, n);
    // Returning 1.0 below y 13 makes the coverage negative, so only the upper half of the ring is
    // painted. The body is painted next and starts at y 10, hiding the cut ends of the arch.
    c.paint([](double x, double y) { return y > 13 ? 1.0 : ring(x, y, 16, 13, 6, 2.5); }, 40, 60,
            70);
    c.paint([](double x, double y) { return roundedBox(x, y, 16, 20, 12, 10, 3); }, 20, 150, 140);
    c.paint([](double x, double y) { return std::hypot(x - 16, y - 20) - 3.5; }, 250, 200, 60);
    return c;
}

// A calm dark picture with a pause sign in a ring: the game waits for the screen to return.
Canvas drawLostPicture() {
    Canvas c(1024, 768);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            // The product is taken before the integer division, giving shades from 24 in the top
            // row to 39 in the bottom one; dividing first would always give 0.
            const int shade = 24 + 16 * y / c.height;
            c.blend(x, y, shade, shade + 6, shade + 16, 1.0);
        }
    }
    c.paint([](double x, double y) { return ring(x, y, 512, 384, 120, 16); }, 20, 150, 140);
    c.paint([](double x, double y) { return roundedBox(x, y, 477, 384, 16, 60, 6); }, 230, 230,
            220);
    c.paint([](double x, double y) { return roundedBox(x, y, 547, 384, 16, 60, 6); }, 230, 230,
            220);
    return c;
}

// Lines of text centred one under the other in dark ink on a clear ground, in the face given.
Canvas drawWords(FT_Face face, const std::vector<std::string>& lines, int pixels) {
    // A width of 0 tells FreeType to use the same size as the height. The face is shared between
    // calls, so each call sets its own size.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
    // FreeType gives these metrics in 64ths of a pixel; the shift leaves whole pixels.
    const int lineHeight = static_cast<int>(face->size->metrics.height >> 6);
    const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    std::vector<int> widths;
    int width = 0;
    // The first pass only measures, as the canvas needs the widest line before it can be made. It
    // rounds advances and skips unloadable characters just as the drawing pass does, so the
    // centring fits what is drawn.
    for (const std::string& line : lines) {
        int w = 0;
        // Each byte is taken as one character code, so the texts must stay plain ASCII; a UTF-8
        // sequence would be drawn as several characters.
        for (unsigned char ch : line) {
            if (FT_Load_Char(face, ch, FT_LOAD_DEFAULT) == 0) {
                w += static_cast<int>(face->glyph->advance.x >> 6);
            }
        }
        widths.push_back(w);
        width = w > width ? w : width;
    }
    Canvas c(width + 8, lineHeight * static_cast<int>(lines.size()) + 8);
    for (size_t i = 0; i < lines.size(); ++i) {
        int x = 4 + (width - widths[i]) / 2;
        const int baseline = 4 + static_cast<int>(i) * lineHeight + ascent;
        for (unsigned char ch : lines[i]) {
            if (FT_Load_Char(face, ch, FT_LOAD_RENDER) != 0) {
                continue;
            }
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            for (unsigned row = 0; row < bitmap.rows; ++row) {
                for (unsigned col = 0; col < bitmap.width; ++col) {
                    // Rows are stepped by pitch, which can differ from the bitmap's width.
                    const unsigned char cover = bitmap.buffer[row * bitmap.pitch + col];
                    // bitmap_top counts upwards from the baseline while canvas rows count
                    // downwards, hence the subtraction.
                    c.blend(x + face->glyph->bitmap_left + static_cast<int>(col),
                            baseline - face->glyph->bitmap_top + static_cast<int>(row), 34, 30, 28,
                            cover / 255.0);
                }
            }
            x += static_cast<int>(face->glyph->advance.x >> 6);
        }
    }
    return c;
}

// libpng hands over encoded bytes in pieces; the io pointer is the string that encode passed to
// png_set_write_fn.
void appendData(png_structp png, png_bytep data, png_size_t size) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), size);
}

// Given no flush function, libpng would fall back on its own, which treats the io pointer as a
// FILE.
void noFlush(png_structp) {}

std::string encode(const Canvas& c) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this setjmp, so a failure in any later call ends
    // the program here. The null tests come first because png_jmpbuf needs a valid png.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        std::fprintf(stderr, "windowart: could not encode a picture\n");
        std::exit(1);
    }
    png_set_write_fn(png, &out, appendData, noFlush);
    png_set_IHDR(png, info, c.width, c.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < c.height; ++y) {
        png_write_row(png, const_cast<png_bytep>(&c.rgba[size_t(y) * c.width * 4]));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

void writeArray(FILE* out, const char* name, const std::string& bytes) {
    std::fprintf(out, "inline const unsigned char %s[] = {", name);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Breaks the line every 20 bytes. The uint8_t cast keeps bytes above 127 from being
        // sign-extended: the first byte of a PNG prints as 137, not 4294967177.
        std::fprintf(out, "%s%u,", i % 20 == 0 ? "\n    " : "", unsigned(uint8_t(bytes[i])));
    }
    std::fprintf(out, "\n};\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: windowart <header> <TrueType file>\n");
        return 2;
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[2], 0, &face) != 0) {
        std::fprintf(stderr, "windowart: cannot open the face %s\n", argv[2]);
        return 1;
    }
    // Everything goes to a temporary file beside the header, so a run that fails midway leaves an
    // existing header as it was.
    const std::string tmp = std::string(argv[1]) + ".tmp";
    FILE* out = std::fopen(tmp.c_str(), "w");
    if (!out) {
        return 1;
    }
    std::fprintf(out, "// Generated by tools/windowart: the window icon, the lost-device picture "
                      "and the damaged-data notice's words as PNG bytes.\n#pragma once\n\n");
    writeArray(out, "kWindowIconPng", encode(drawIcon()));
    writeArray(out, "kLostDevicePng", encode(drawLostPicture()));
    writeArray(out, "kNoticeTitlePng", encode(drawWords(face, {"Game data damaged"}, 30)));
    writeArray(out, "kNoticeTextPng",
               encode(drawWords(face,
                                {"The game's data files are missing or damaged.",
                                 "Please reinstall the game."},
                                22)));
    writeArray(out, "kNoticeOkPng", encode(drawWords(face, {"OK"}, 24)));
    // The face goes before the library, which would otherwise destroy it along with itself.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    // fclose writes out what is still buffered and can fail, so the rename happens only once it
    // has succeeded.
    const bool ok = std::fclose(out) == 0 && std::rename(tmp.c_str(), argv[1]) == 0;
    return ok ? 0 : 1;
}
