/*
 * Checks how the numbers in font definition files are read, bounded and replaced when a font is
 * loaded. Each test writes its .kfn files before it first asks for the font manager, then acquires
 * fonts by name, compares the merged definition with the expected values and releases them. A log
 * capture around the loads shows which damaged files were reported and how often. Some tests also
 * measure the font or lay out a short text, to see that the replaced values are the ones in use.
 */
#include "ui/PLFont.h"
#include "ui/PLTextLayout.h"

#include "core/KZStringUtil.h"

#include "FontTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using FontBounds = FontTest;

// Values without a number, and counts, sizes and colours no drawing can use, are reported once
// at load and replaced (here, with no ancestor to take them from, by the default definition's
// size or the key's default), which measuring and drawing both see: nothing overflows, loops for
// ever or draws for seconds, and the text still comes out.
TEST_F(FontBounds, OutOfRangeNumbersAreReportedAndBounded) {
    // The rows name DejaVuSans.ttf, while the fixture installs the face only as sans.ttf. With
    // this copy in place the face opens, and the number under test is the only thing left to
    // report.
    copyFont("DejaVuSans.ttf", "DejaVuSans.ttf");
    struct Case {
        const char* name;
        const char* kfn;
        // The part of the error line that follows the file's path.
        const char* message;
        const char* key;
        const char* value; // the merged definition's value after loading
        int fontSize;
    };
    // A value out of range isn't moved to the nearest limit but replaced: colorR=300 becomes 0,
    // not 255, and colorA=-1 becomes 255, not 0. Sizes become the default definition's 20. The
    // weight of -10000000000 doesn't fit in 32 bits and must still be reported exactly as written.
    const Case cases[] = {
        {"colorCount",
         "fontFile=DejaVuSans.ttf;\nfontSize=14;\nfx.count=1;\nfx.0.color.count=-2147483648;\n",
         "fx.0.color.count=-2147483648 is outside 0..256; using 0", "fx.0.color.count", "0", 14},
        {"manyLayers", "fontFile=DejaVuSans.ttf;\nfontSize=14;\nfx.count=2000000000;\n",
         "fx.count=2000000000 is outside 0..16; using 0", "fx.count", "0", 14},
        {"wordSize",
         "fontFile=DejaVuSans.ttf;\nfontSize=large;\nfx.count=1;\nfx.0.color.count=1;\n",
         "fontSize=large holds no number; using 20", "fontSize", "20", 20},
        {"negativeSize",
         "fontFile=DejaVuSans.ttf;\nfontSize=-40;\nfx.count=1;\nfx.0.color.count=1;\n",
         "fontSize=-40 is outside 1..1024; using 20", "fontSize", "20", 20},
        {"hugeSize", "fontFile=DejaVuSans.ttf;\nfontSize=2147483647;\n",
         "fontSize=2147483647 is outside 1..1024; using 20", "fontSize", "20", 20},
        {"brightRed", "fontFile=DejaVuSans.ttf;\nfontSize=14;\ncolorR=300;\n",
         "colorR=300 is outside 0..255; using 0", "colorR", "0", 14},
        {"negativeAlpha", "fontFile=DejaVuSans.ttf;\nfontSize=14;\ncolorA=-1;\n",
         "colorA=-1 is outside 0..255; using 255", "colorA", "255", 14},
        {"wordLineHeight", "fontFile=DejaVuSans.ttf;\nfontSize=14;\nlineHeightAdjust=tall;\n",
         "lineHeightAdjust=tall holds no number; using 100", "lineHeightAdjust", "100", 14},
        {"brightStop",
         "fontFile=DejaVuSans.ttf;\nfontSize=14;\nfx.count=1;\nfx.0.color.count=1;\n"
         "fx.0.color.0.R=999;\nfx.0.color.0.G=0;\nfx.0.color.0.B=0;\nfx.0.color.0.A=255;\n",
         "fx.0.color.0.R=999 is outside 0..255; using 0", "fx.0.color.0.R", "0", 14},
        {"wideBlur",
         "fontFile=DejaVuSans.ttf;\nfontSize=14;\nfx.count=1;\nfx.0.blur=2147483647;\n"
         "fx.0.weight=10;\nfx.0.color.count=1;\n",
         "fx.0.blur=2147483647 is outside 0..254; using 0", "fx.0.blur", "0", 14},
        {"heavy",
         "fontFile=DejaVuSans.ttf;\nfontSize=14;\nfx.count=1;\nfx.0.weight=-10000000000;\n"
         "fx.0.color.count=1;\n",
         "fx.0.weight=-10000000000 is outside -20..20; using 0", "fx.0.weight", "0", 14},
        {"farShadow",
         "fontFile=DejaVuSans.ttf;\nfontSize=14;\nfx.count=1;\nfx.0.offsetX=2147483647;\n"
         "fx.0.color.count=1;\n",
         "fx.0.offsetX=2147483647 is outside -16384..16384; using 0", "fx.0.offsetX", "0", 14},
    };
    // All files are written before the first acquire, since that makes the manager, which scans
    // for definitions only then.
    for (const Case& c : cases) {
        writeAsset(std::string("fonts/") + c.name + ".kfn", c.kfn);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each row keeps the reports of earlier rows out of its counts.
        LogCapture log;
        PLFont* font = fonts()->acquire(c.name, false);
        ASSERT_NE(font->getDefinition(), nullptr);
        const FontDefinition& definition = *font->getDefinition();
        EXPECT_EQ(log.count(std::string("Font definition /assets/fonts/") + c.name +
                            ".kfn: " + c.message),
                  1)
            << log.text();
        // Together with the count above, this shows that the expected line is the only error the
        // load gives.
        EXPECT_EQ(unexpectedErrorLines(log.text()), 1) << log.text();
        // The replacement is written back into the merged properties, so keys such as fx.0.blur,
        // which have no field checked here, are seen bounded as well.
        EXPECT_EQ(definition.properties.getString(c.key), c.value);
        EXPECT_EQ(definition.fontSize, c.fontSize);
        EXPECT_LE(font->getFxCount(), FontDefinition::maxLayers);

        // Both width modes are laid out because each has to cope with the replaced values; two
        // letters at size 14 or 20 fit in 200 pixels, so even wrapping leaves one line.
        for (const WidthMode mode : {WIDTH_AUTO_EXPAND, WIDTH_WORD_WRAP}) {
            PLTextLayout layout(*font, mode, ALIGN_CENTER, 200, float(font->getHeight()));
            std::vector<PLTextColor> stack;
            const PLTextLayoutResult result = layout.render(utf8ToWide("Ab"), stack);
            EXPECT_EQ(result.lineCount, 1);
            // The texture may be null, and then only the line count is checked. Otherwise its size
            // must match the measured size passed through the layout's own truncate(), so that
            // measuring and drawing agree to the pixel.
            if (result.texture) {
                EXPECT_EQ(result.texture->getWidth(), PLTextLayout::truncate(result.width));
                EXPECT_EQ(result.texture->getHeight(), PLTextLayout::truncate(result.height));
            }
        }
        fonts()->release(c.name);
    }
}

// Values are read as the number they begin with, as every reader of a property set does; one
// without a number takes the same key's value from the font's own file or the nearest ancestor
// that has one, then the default definition's size: never the absent key's 255 pixels. Each
// damaged file is told once, naming it.
TEST_F(FontBounds, ValuesReadAsTheirLeadingNumberOrTakeTheChainsValue) {
    writeAsset("fonts/parent.kfn", "fontFile=sans.ttf;\nfontSize=30;\ncolorR=90;\n");
    // This parent has a face but no usable size, so a child without a size of its own has to go on
    // to the default definition's 20.
    writeAsset("fonts/wordParent.kfn", "fontFile=sans.ttf;\nfontSize=big;\n");
    struct Case {
        const char* name;
        const char* kfn;
        const char* key;
        int expected;     // the field the key fills
        const char* told; // the error line, null for none
    };
    // The order of the rows matters, because a damaged file is reported once for the whole test.
    // "exponentParent" expects silence since the row before it already had exponentSize.kfn
    // reported. "ownOverWord" may come before "underWord" because its own 18 hides the parent's
    // word, which leaves wordParent.kfn to be reported by the row that really needs its size.
    const Case cases[] = {
        {"unitSize", "extends=parent;\nfontSize=12px;\n", "fontSize", 12, nullptr},
        {"fractionSize", "extends=parent;\nfontSize=14.5;\n", "fontSize", 14, nullptr},
        {"signedSize", "extends=parent;\nfontSize= +16;\n", "fontSize", 16, nullptr},
        {"percentLine", "extends=parent;\nlineHeightAdjust=90%;\n", "lineHeightAdjust", 90,
         nullptr},
        {"namedRed", "extends=parent;\ncolorR=200 red;\n", "colorR", 200, nullptr},
        {"wordSize", "extends=parent;\nfontSize=large;\n", "fontSize", 30,
         "/assets/fonts/wordSize.kfn: fontSize=large holds no number; using 30"},
        {"wordRed", "extends=parent;\ncolorR=red;\n", "colorR", 90,
         "/assets/fonts/wordRed.kfn: colorR=red holds no number; using 90"},
        {"lonelyWord", "fontFile=sans.ttf;\nfontSize=large;\n", "fontSize", 20,
         "/assets/fonts/lonelyWord.kfn: fontSize=large holds no number; using 20"},
        {"ownOverWord", "extends=wordParent;\nfontSize=18;\n", "fontSize", 18, nullptr},
        {"underWord", "extends=wordParent;\ncolorG=5;\n", "fontSize", 20,
         "/assets/fonts/wordParent.kfn: fontSize=big holds no number; using 20"},
        // An exponent is no part of the whole number read: "1e2" would be a 1-pixel title.
        {"exponentSize", "extends=parent;\nfontSize=1e2;\n", "fontSize", 30,
         "/assets/fonts/exponentSize.kfn: fontSize=1e2 reads as 1, not as the number written; "
         "using 30"},
        {"exponentParent", "extends=exponentSize;\ncolorG=5;\n", "fontSize", 30, nullptr},
        {"hugeExponent", "fontFile=sans.ttf;\nfontSize=1e400;\n", "fontSize", 20,
         "/assets/fonts/hugeExponent.kfn: fontSize=1e400 reads as 1, not as the number written; "
         "using 20"},
        {"twoWords", "extends=parent;\nfontSize=large;\ncolorB=blue;\n", "fontSize", 30,
         "/assets/fonts/twoWords.kfn: fontSize=large holds no number; using 30; colorB=blue "
         "holds no number; using 0"},
    };
    for (const Case& c : cases) {
        writeAsset(std::string("fonts/") + c.name + ".kfn", c.kfn);
    }
    // Any key other than the two named here is read as colorR, so a row that tests another field
    // needs its own branch.
    auto field = [](const FontDefinition& definition, const std::string& key) {
        return key == "fontSize"           ? definition.fontSize
               : key == "lineHeightAdjust" ? definition.lineHeightAdjust
                                           : definition.colorR;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // The font is released between the two uses and loaded again, yet the counts after the
        // loop still allow a single error line.
        for (int use = 0; use < 2; ++use) {
            PLFont* font = fonts()->acquire(c.name, false);
            ASSERT_NE(font->getDefinition(), nullptr);
            const FontDefinition& definition = *font->getDefinition();
            EXPECT_EQ(field(definition, c.key), c.expected);
            // The field and the property must agree. For "12px" both read 12; for "1e2" the
            // property has to hold the replacement 30, as reading the original text would give 1.
            EXPECT_EQ(definition.properties.getInt(c.key), c.expected);
            if (std::string(c.key) == "fontSize") {
                // The face is opened at that size: no 255-pixel letters.
                EXPECT_LT(font->getHeight(), 2 * c.expected);
                // The height only has to be near the size: for 30 it must lie between 15 and 60,
                // which a face opened at 255 pixels would miss.
                EXPECT_GT(font->getHeight(), c.expected / 2);
            }
            fonts()->release(c.name);
        }
        // Rows without a message must load with no error line at all, so harmless endings such as
        // "px" or "%" aren't reported.
        EXPECT_EQ(unexpectedErrorLines(log.text()), c.told ? 1 : 0) << log.text();
        if (c.told) {
            EXPECT_EQ(log.count(std::string("Font definition ") + c.told), 1) << log.text();
        }
    }
}

TEST_F(FontBounds, NumbersInsideTheBoundsAreKeptAsWritten) {
    // Most values sit exactly on a limit, such as 1024 for the size, 254 for the blur and -20 for
    // the weight, to show that the limits themselves are allowed. The plus sign is accepted, and a
    // negative line height adjustment is kept.
    writeAsset("fonts/fine.kfn", "fontFile=sans.ttf;\nfontSize=+1024;\nfx.count=16;\n"
                                 "colorR=255;\ncolorA=0;\nlineHeightAdjust=-20;\n"
                                 "fx.0.blur=254;\nfx.0.weight=-20;\nfx.0.offsetX=-16384;\n"
                                 "fx.0.color.count=256;\nfx.1.color.count=0;\n");
    // The capture has to exist before the font is acquired, because bad values are reported while
    // it loads.
    LogCapture log;
    PLFont* font = fonts()->acquire("fine", false);
    EXPECT_EQ(log.count("Font definition"), 0) << log.text();
    const FontDefinition& definition = *font->getDefinition();
    EXPECT_EQ(definition.fontSize, 1024);
    // Sixteen layers are kept although the file gives keys for layers 0 and 1 only.
    EXPECT_EQ(font->getFxCount(), 16);
    // Comparing text rather than numbers shows that a value within bounds isn't rewritten.
    EXPECT_EQ(definition.properties.getString("fx.0.weight"), "-20");
    EXPECT_EQ(definition.properties.getString("fx.0.color.count"), "256");
    fonts()->release("fine");
}

} // namespace
