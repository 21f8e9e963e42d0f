/*
 * Opens a TrueType face from bytes held in the shared file cache, scales it to one pixel size and
 * turns text into glyph indices with pen positions. Measuring a run also renders each glyph it
 * meets for the first time and keeps the bitmap, so drawing afterwards needs only a lookup by
 * index. Without a face, measuring gives empty runs of width 0.
 */
#include "ui/PLFreeTypeFont.h"

#include "core/KZLog.h"
#include "files/KZFileSystem.h"
#include "ui/PLFontMgr.h"
#include "ui/PLKZTTFCache.h"

struct PLFreeTypeFontPrivate {
    FT_Face face = nullptr;
    FT_GlyphSlot slot = nullptr;
    bool kerning = false;
    int32_t ascent = 0;
    int32_t height = 0;
    // FreeType reads the face from these bytes without copying them, so they stay acquired until
    // the face is closed.
    const uint8_t* data = nullptr;
    std::string path;
    // Keyed by glyph index, not character code. The entries own their FreeType glyphs, which the
    // destructor frees.
    std::map<uint32_t, PLFreeTypeGlyph> glyphs;
};

namespace {

// 26.6 values to whole pixels, rounding toward minus infinity.
int32_t toPixels(FT_Pos value) {
    // For example 100 (about 1.56 pixels) becomes 1 and -100 becomes -2.
    return static_cast<int32_t>(value >> 6);
}

} // namespace

PLFreeTypeFont::PLFreeTypeFont(const std::string& path, int32_t size)
    : d(std::make_unique<PLFreeTypeFontPrivate>()) {
    d->path = path;
    d->data = PLKZTTFCache::instance()->acquire(path);
    const int32_t byteSize = PLKZTTFCache::instance()->find(path);
    FT_Library library = PLFontMgr::instance()->getLibrary();
    if (d->data && library && FT_New_Memory_Face(library, d->data, byteSize, 0, &d->face) == 0) {
        openFace(size);
        return;
    }
    // A null face is what hasFace reports as failure, and it tells the destructor that the bytes
    // were already released here.
    d->face = nullptr;
    // Every definition naming the file opens it again: it is told once.
    if (KZFileSystem::instance()->firstDamageReport(path)) {
        KZLOG_ERROR("unable to load font filename %s", path.c_str());
    }
    // A file that gives no face is not kept in memory.
    if (d->data) {
        PLKZTTFCache::instance()->release(path);
        d->data = nullptr;
    }
}

void PLFreeTypeFont::openFace(int32_t size) {
    // Sizes below 1 (0 included) count as 1, so that no negative size reaches FreeType.
    const FT_Long pixels = size < 1 ? 1 : (size >= 65535 ? 65535 : size);
    FT_Size_RequestRec request = {};
    request.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
    // The request is in 26.6 units: 24 pixels are 1536.
    request.width = pixels * 64;
    request.height = pixels * 64;
    if (FT_Request_Size(d->face, &request) != 0) {
        KZLOG_ERROR("error setting pixel size to %d for font %s", size, d->path.c_str());
    }
    // The face has a single slot, which each glyph load overwrites.
    d->slot = d->face->glyph;
    d->kerning = FT_HAS_KERNING(d->face);
    const FT_Size_Metrics& metrics = d->face->size->metrics;
    // Both values come from the box that encloses all glyphs of the face, in font units, and the
    // scale turns them into 26.6 pixels. With 2048 units per em at size 24, a yMax of 2048 gives
    // an ascent of 24, and a yMin of -512 then gives a height of 30.
    d->ascent = toPixels(FT_MulFix(d->face->bbox.yMax, metrics.x_scale));
    d->height = toPixels(FT_MulFix(d->face->bbox.yMax - d->face->bbox.yMin, metrics.y_scale));
}

// The face is closed before its bytes are released, because FreeType may still read them until
// then. The FreeType library must still be alive, which is why PLFontMgr destroys its fonts first.
PLFreeTypeFont::~PLFreeTypeFont() {
    for (auto& entry : d->glyphs) {
        FT_Done_Glyph(reinterpret_cast<FT_Glyph>(entry.second.glyph));
    }
    d->glyphs.clear();
    if (d->face) {
        FT_Done_Face(d->face);
        PLKZTTFCache::instance()->release(d->path);
    }
    d->data = nullptr;
}

// Fills three parallel lists, one element per glyph that loaded. With advances of 10 and 8 and a
// kerning of -1 pixel between them, the positions are 0 and 9 and the width is 17.
int32_t PLFreeTypeFont::measureRun(PLFreeTypeMeasure& run) {
    run.positions.clear();
    run.glyphIndices.clear();
    run.charCodes.clear();
    int32_t pen = 0;
    uint32_t previous = 0;
    if (d->face) {
        for (const char16_t code : run.text) {
            const uint32_t index = d->face->charmap ? FT_Get_Char_Index(d->face, code) : 0;
            // Index 0 is the missing glyph, and previous is also 0 at the start of a run; neither
            // is kerned.
            if (d->kerning && previous != 0 && index != 0) {
                FT_Vector delta = {};
                FT_Get_Kerning(d->face, previous, index, FT_KERNING_DEFAULT, &delta);
                pen += toPixels(delta.x);
            }
            if (!loadGlyph(index)) {
                // A glyph that fails to load gets no element and no advance, and the next one is
                // kerned against the last that loaded.
                continue;
            }
            run.positions.push_back({pen, 0});
            run.glyphIndices.push_back(index);
            run.charCodes.push_back(static_cast<int32_t>(code));
            pen += d->glyphs[index].advance;
            previous = index;
        }
    }
    run.width = pen;
    return pen;
}

bool PLFreeTypeFont::loadGlyph(uint32_t index) {
    if (d->glyphs.count(index) != 0) {
        return true;
    }
    if (!d->face || FT_Load_Glyph(d->face, index, 0) != 0) {
        KZLOG_ERROR("Unable to load glyph for %u", index);
        return false;
    }
    // Copied out of the slot, so that the glyph outlives the next load.
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(d->slot, &glyph) != 0) {
        KZLOG_ERROR("Unable to extract glyph for %u", index);
        return false;
    }
    FT_BBox box = {};
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_PIXELS, &box);
    // On success the outline is destroyed and the pointer replaced by a bitmap glyph, which makes
    // the cast below valid. On failure the outline is still ours to free.
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
        KZLOG_ERROR("Unable to render glyph for %u", index);
        FT_Done_Glyph(glyph);
        return false;
    }
    PLFreeTypeGlyph entry;
    entry.glyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
    entry.xMin = static_cast<int32_t>(box.xMin);
    entry.yMin = static_cast<int32_t>(box.yMin);
    entry.xMax = static_cast<int32_t>(box.xMax);
    entry.yMax = static_cast<int32_t>(box.yMax);
    // The slot still holds this glyph, since the conversion worked on the copy.
    entry.advance = toPixels(d->slot->advance.x);
    d->glyphs.emplace(index, entry);
    return true;
}

bool PLFreeTypeFont::hasFace() const {
    return d->face != nullptr;
}
int32_t PLFreeTypeFont::getAscent() const {
    return d->ascent;
}
int32_t PLFreeTypeFont::getHeight() const {
    return d->height;
}
bool PLFreeTypeFont::hasKerning() const {
    return d->kerning;
}
const std::string& PLFreeTypeFont::getPath() const {
    return d->path;
}
// Null for an index no measured run has loaded. The pointer stays valid until the font is
// destroyed, as adding to the map moves no entry.
const PLFreeTypeGlyph* PLFreeTypeFont::findGlyph(uint32_t index) const {
    auto found = d->glyphs.find(index);
    return found == d->glyphs.end() ? nullptr : &found->second;
}
const std::map<uint32_t, PLFreeTypeGlyph>& PLFreeTypeFont::getGlyphs() const {
    return d->glyphs;
}
