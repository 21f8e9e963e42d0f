// An RGBA canvas for texts without effect layers: the glyph bitmaps of measured runs are
// blended onto it in the run's colour (or the font definition's), then it becomes a texture.
#pragma once

#include "platform/PLImage.h"
#include "ui/PLTextTypes.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <memory>

class PLFont;
class PLFreeTypeFont;
struct PLFreeTypeDrawerPrivate;

class PLFreeTypeDrawer {
public:
    PLFreeTypeDrawer(PLFont* font, int32_t width, int32_t height);
    virtual ~PLFreeTypeDrawer();
    PLFreeTypeDrawer(const PLFreeTypeDrawer&) = delete;
    PLFreeTypeDrawer& operator=(const PLFreeTypeDrawer&) = delete;

    void drawRun(const PLFreeTypeFont& font, const PLFreeTypeMeasure& run);
    void drawGlyph(const PLTextColor& color, const FT_Bitmap& bitmap, int32_t x, int32_t y,
                   bool hasColor);
    // Replaces the image the caller holds with one made from the canvas.
    void toImage(PLImage::Ptr& image) const;

    int32_t getWidth() const;
    int32_t getHeight() const;
    const uint8_t* getPixels() const;

    // The origin of the next run, set by the layout.
    int32_t penX = 0;
    int32_t penY = 0;

private:
    PLTextColor colorOf(const PLTextColor& color, bool hasColor) const;

    std::unique_ptr<PLFreeTypeDrawerPrivate> d;
};
