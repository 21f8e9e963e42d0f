// A FreeType face at one pixel size, opened from a TrueType file held by PLKZTTFCache, with a
// cache of rendered glyphs; measures runs of text for the layout.
#pragma once

#include "ui/PLTextTypes.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>

struct PLFreeTypeGlyph {
    FT_BitmapGlyph glyph = nullptr; // owned by the font's cache
    int32_t xMin = 0;
    int32_t yMin = 0;
    int32_t xMax = 0;
    int32_t yMax = 0;
    int32_t advance = 0;
};

struct PLFreeTypeFontPrivate;

class PLFreeTypeFont {
public:
    PLFreeTypeFont(const std::string& path, int32_t size);
    virtual ~PLFreeTypeFont();
    PLFreeTypeFont(const PLFreeTypeFont&) = delete;
    PLFreeTypeFont& operator=(const PLFreeTypeFont&) = delete;

    // Fills the run's glyph sequences and width; returns the width.
    int32_t measureRun(PLFreeTypeMeasure& run);
    // True when the glyph is in the cache afterwards.
    bool loadGlyph(uint32_t index);

    // False when the TrueType file could not be read or opened: such a font measures every run
    // as empty and has no metrics.
    bool hasFace() const;
    int32_t getAscent() const;
    int32_t getHeight() const;
    bool hasKerning() const;
    const std::string& getPath() const;
    const PLFreeTypeGlyph* findGlyph(uint32_t index) const;
    const std::map<uint32_t, PLFreeTypeGlyph>& getGlyphs() const;

private:
    void openFace(int32_t size);

    std::unique_ptr<PLFreeTypeFontPrivate> d;
};
