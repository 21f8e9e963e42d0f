/*
 * Draws measured runs and hand-made bitmaps onto small RGBA canvases and reads single pixels back
 * to check colour, alpha and clipping. The fixture's font has pure blue as its definition colour,
 * so blue ink means that no other colour was applied. Runs have to be measured first, since the
 * stem lookup starts from the glyph indices that measureRun fills in; the bitmap tests bypass runs
 * and call drawGlyph directly.
 */
#include "ui/PLFreeTypeDrawer.h"

#include "ui/PLFont.h"
#include "ui/PLFreeTypeFont.h"

#include "FontTestSupport.h"
#include "support/LogCapture.h"
#include "support/ImageFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Rgba = std::array<int, 4>;

// Rows are packed at 4 bytes a pixel, so on a 60 wide canvas (5, 2) starts at byte 500. Nothing
// checks bounds: x and y must lie inside the canvas.
Rgba at(const PLFreeTypeDrawer& drawer, int x, int y) {
    const uint8_t* p = drawer.getPixels() + (y * drawer.getWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// A bitmap of given rows, one byte per pixel, rows a pitch apart.
struct GrayBitmap {
    std::vector<uint8_t> bytes;
    FT_Bitmap bitmap = {};
    GrayBitmap(unsigned width, unsigned rows, int pitch, uint8_t value) {
        bytes.assign(size_t(pitch) * rows, value);
        bitmap.width = width;
        bitmap.rows = rows;
        bitmap.pitch = pitch;
        // The FT_Bitmap only borrows its pixels from the vector: a copied GrayBitmap would still
        // point at the original's bytes, and resizing bytes could leave the pointer dangling.
        bitmap.buffer = bytes.data();
        bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    }
};

class FreeTypeDrawer : public FontTest {
protected:
    void SetUp() override {
        FontTest::SetUp();
        writeAsset("fonts/blue.kfn", "fontFile=sans.ttf;\nfontSize=30;\ncolorR=0;\ncolorG=0;\n"
                                     "colorB=255;\ncolorA=255;\n");
        font = fonts()->acquire("blue", false);
    }
    void TearDown() override {
        fonts()->release("blue");
        FontTest::TearDown();
    }
    PLFont* font = nullptr;
};

TEST_F(FreeTypeDrawer, WordInkLandsInTheRunColourOrTheDefinitions) {
    PLFreeTypeFont& freeType = *font->getFreeTypeFont();
    PLFreeTypeMeasurePtr run(new PLFreeTypeMeasure());
    run->text = u"HH";
    freeType.measureRun(*run);
    PLFreeTypeDrawer drawer(font, 60, 40);
    drawer.drawRun(freeType, *run);
    // The H's left stem: bearing plus a pixel or two, mid-height of the capital.
    const PLFreeTypeGlyph* h = freeType.findGlyph(run->glyphIndices[0]);
    const int stemX = h->glyph->left + 1;
    const int midY = freeType.getAscent() - 10;
    EXPECT_EQ(at(drawer, stemX, midY), (Rgba{0, 0, 255, 255}));
    // Between the stems of the first H: untouched inside the glyph box has the colour but no ink.
    EXPECT_EQ(at(drawer, 59, 39), (Rgba{0, 0, 0, 0}));

    PLFreeTypeDrawer tagged(font, 60, 40);
    run->hasColor = true;
    run->color = {255, 0, 0, 255};
    tagged.penX = 5;
    tagged.drawRun(freeType, *run);
    EXPECT_EQ(at(tagged, stemX + 5, midY), (Rgba{255, 0, 0, 255}));
    // The pen moved the whole run 5 to the right, so the column that held the stem at pen 0 must
    // now be empty.
    EXPECT_EQ(at(tagged, stemX, midY)[3], 0);
}

TEST_F(FreeTypeDrawer, AlphaAddsUpAndSaturates) {
    PLFreeTypeDrawer drawer(font, 4, 4);
    GrayBitmap half(2, 2, 2, 200);
    const PLTextColor color{10, 20, 30, 255};
    drawer.drawGlyph(color, half.bitmap, 0, 0, true);
    EXPECT_EQ(at(drawer, 1, 1), (Rgba{10, 20, 30, 200}));
    // The first bitmap covers pixels 0 to 1 and this one 1 to 2, so they share just (1, 1), where
    // 200 + 200 stops at 255. Pixel (2, 2) is covered once and keeps 200.
    drawer.drawGlyph(color, half.bitmap, 1, 1, true);
    EXPECT_EQ(at(drawer, 1, 1), (Rgba{10, 20, 30, 255}));
    EXPECT_EQ(at(drawer, 2, 2), (Rgba{10, 20, 30, 200}));
    // Zero coverage still takes the colour, with no alpha.
    GrayBitmap none(1, 1, 1, 0);
    drawer.drawGlyph({1, 2, 3, 255}, none.bitmap, 3, 0, true);
    EXPECT_EQ(at(drawer, 3, 0), (Rgba{1, 2, 3, 0}));
}

TEST_F(FreeTypeDrawer, BitmapsAreClippedToTheCanvasAndReadByPitch) {
    PLFreeTypeDrawer drawer(font, 4, 4);
    // Rows padded to 8 bytes; the padding holds full coverage that must not show.
    GrayBitmap padded(3, 3, 8, 255);
    for (int r = 0; r < 3; ++r) {
        for (int k = 3; k < 8; ++k) {
            // Columns 3 to 7 are the padding and hold 0. Stepping by the width of 3 in place of
            // the pitch would read the last row from bytes 6 to 8 and find 0, not 100, for x 0.
            padded.bytes[r * 8 + k] = 0;
        }
        padded.bytes[r * 8 + 1] = 100;
    }
    drawer.drawGlyph({9, 9, 9, 255}, padded.bitmap, -1, -2, true);
    // Only the bottom row of the bitmap reaches row 0; its columns 1 and 2 reach x 0 and 1.
    EXPECT_EQ(at(drawer, 0, 0), (Rgba{9, 9, 9, 100}));
    EXPECT_EQ(at(drawer, 1, 0), (Rgba{9, 9, 9, 255}));
    EXPECT_EQ(at(drawer, 2, 0), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(at(drawer, 0, 1), (Rgba{0, 0, 0, 0}));

    // One bit per pixel, highest bit first: 0xA0 is 1010 0000, so pixels 0 and 2 are set and take
    // the colour's whole alpha of 77.
    std::vector<uint8_t> monoBytes = {0xA0, 0x00};
    FT_Bitmap mono = {};
    mono.width = 3;
    mono.rows = 1;
    mono.pitch = 2;
    mono.buffer = monoBytes.data();
    mono.pixel_mode = FT_PIXEL_MODE_MONO;
    drawer.drawGlyph({5, 5, 5, 77}, mono, 0, 3, true);
    EXPECT_EQ(at(drawer, 0, 3), (Rgba{5, 5, 5, 77}));
    EXPECT_EQ(at(drawer, 1, 3), (Rgba{5, 5, 5, 0}));
    EXPECT_EQ(at(drawer, 2, 3), (Rgba{5, 5, 5, 77}));

    FT_Bitmap lcd = mono;
    lcd.pixel_mode = FT_PIXEL_MODE_LCD;
    LogCapture log;
    drawer.drawGlyph({5, 5, 5, 77}, lcd, 0, 0, true);
    EXPECT_EQ(log.count("FreeTypeDrawer Error: Unsupported FT_Pixel_Mode"), 1);
}

TEST_F(FreeTypeDrawer, ToImageCopiesTheCanvas) {
    PLFreeTypeDrawer drawer(font, 3, 2);
    GrayBitmap dot(1, 1, 1, 255);
    drawer.drawGlyph({}, dot.bitmap, 2, 1, false);
    PLImage::Ptr image = PLImage::createFromRGBA(drawer.getPixels(), 3, 2);
    drawer.toImage(image);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getWidth(), 3);
    EXPECT_EQ(image->getAlphaAt(2, 1), 255);
    // The glyph was drawn with an empty colour and false as the last argument, yet the blue byte
    // of pixel (2, 1) is 255: the ink came from the font's definition.
    EXPECT_EQ(testimg::rgbaOf(*image)[(1 * 3 + 2) * 4 + 2], 255);
}

} // namespace
