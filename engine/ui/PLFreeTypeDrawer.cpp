/*
 * Glyph bitmaps end up in a zeroed RGBA pixel buffer, from which an image is made on request. A
 * run must have been measured with the same font before it is drawn, because its glyph indices are
 * only looked up here, never rendered. The caller moves the pen between runs; it shifts every
 * glyph, and whatever falls outside the canvas is clipped pixel by pixel.
 */
#include "ui/PLFreeTypeDrawer.h"

#include "core/KZLog.h"
#include "ui/PLFont.h"
#include "ui/PLFreeTypeFont.h"

#include <algorithm>
#include <vector>

struct PLFreeTypeDrawerPrivate {
    // Four bytes per pixel, rows from the top with no padding, so a row is width * 4 bytes.
    std::vector<uint8_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    // Not owned and may be null; it only supplies the colour of runs that bring none.
    PLFont* font = nullptr;
};

PLFreeTypeDrawer::PLFreeTypeDrawer(PLFont* font, int32_t width, int32_t height)
    : d(std::make_unique<PLFreeTypeDrawerPrivate>()) {
    d->width = std::max(width, 0);
    d->height = std::max(height, 0);
    d->font = font;
    // Widened before multiplying, so that a large canvas does not overflow 32 bits. A negative
    // side has become 0 and gives an empty buffer.
    d->pixels.assign(static_cast<size_t>(d->width) * static_cast<size_t>(d->height) * 4, 0);
}

PLFreeTypeDrawer::~PLFreeTypeDrawer() = default;

void PLFreeTypeDrawer::drawRun(const PLFreeTypeFont& font, const PLFreeTypeMeasure& run) {
    for (size_t i = 0; i < run.glyphIndices.size(); ++i) {
        const PLFreeTypeGlyph* glyph = font.findGlyph(run.glyphIndices[i]);
        if (!glyph) {
            continue;
        }
        const int32_t x = glyph->glyph->left + run.positions[i].x;
        // FreeType's top counts upwards from the baseline while rows count downwards: with an
        // ascent of 20 and a top of 14 the bitmap starts at row 6.
        const int32_t y = font.getAscent() + run.positions[i].y - glyph->glyph->top;
        drawGlyph(run.color, glyph->glyph->bitmap, x, y, run.hasColor);
    }
}

PLTextColor PLFreeTypeDrawer::colorOf(const PLTextColor& color, bool hasColor) const {
    if (hasColor) {
        return color;
    }
    PLTextColor fromDefinition;
    // Asked for at each call and not kept, since PLFont::load replaces the definition.
    const FontDefinition* definition = d->font ? d->font->getDefinition() : nullptr;
    if (definition) {
        fromDefinition = {definition->colorR, definition->colorG, definition->colorB,
                          definition->colorA};
    }
    return fromDefinition;
}

void PLFreeTypeDrawer::drawGlyph(const PLTextColor& color, const FT_Bitmap& bitmap, int32_t x,
                                 int32_t y, bool hasColor) {
    const bool gray = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
    if (!gray && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
        KZLOG_ERROR("FreeTypeDrawer Error: Unsupported FT_Pixel_Mode");
        return;
    }
    const PLTextColor c = colorOf(color, hasColor);
    const int32_t left = x + penX;
    const int32_t top = y + penY;
    const int32_t rows = static_cast<int32_t>(bitmap.rows);
    const int32_t columns = static_cast<int32_t>(bitmap.width);
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t py = top + r;
        if (py < 0 || py >= d->height) {
            continue;
        }
        // Rows are a pitch apart, which FreeType may pad beyond the width.
        const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(r) * bitmap.pitch;
        for (int32_t k = 0; k < columns; ++k) {
            const int32_t px = left + k;
            if (px < 0 || px >= d->width) {
                continue;
            }
            int32_t grow = 0;
            if (gray) {
                // Coverage scaled by the colour's alpha: 128 at alpha 200 adds 100.
                grow = (row[k] * c.a) / 255;
            } else if ((row[k / 8] >> (7 - k % 8)) & 1) {
                grow = c.a;
            }
            uint8_t* pixel = &d->pixels[(static_cast<size_t>(py) * d->width + px) * 4];
            // The colour is stored unscaled; coverage goes into alpha alone.
            pixel[0] = static_cast<uint8_t>(c.r);
            pixel[1] = static_cast<uint8_t>(c.g);
            pixel[2] = static_cast<uint8_t>(c.b);
            // Overlapping glyph boxes add up; the sum stops at opaque instead of wrapping.
            pixel[3] = static_cast<uint8_t>(std::clamp(pixel[3] + grow, 0, 255));
        }
    }
}

void PLFreeTypeDrawer::toImage(PLImage::Ptr& image) const {
    image.reset();
    image = PLImage::createFromRGBA(d->pixels.data(), d->width, d->height);
}

int32_t PLFreeTypeDrawer::getWidth() const {
    return d->width;
}
int32_t PLFreeTypeDrawer::getHeight() const {
    return d->height;
}
// Valid as long as the drawer lives, as the buffer is never resized after construction.
const uint8_t* PLFreeTypeDrawer::getPixels() const {
    return d->pixels.data();
}
