#include "ui/PLFont.h"
#include "ui/PLTextLayout.h"

#include "core/KZStringUtil.h"

#include "FontTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using FontBounds = FontTest;

// Numbers that do not parse, and counts, sizes and colours no drawing can use, are reported
// once at load and replaced by the key's default, which measuring and drawing both see:
// nothing overflows, loops for ever or draws for seconds, and the text still comes out.
TEST_F(FontBounds, OutOfRangeNumbersAreReportedAndBounded) {
    copyFont("DejaVuSans.ttf", "DejaVuSans.ttf");
    struct Case {
        const char* name;
        const char* kfn;
        const char* message;
        const char* key;
        const char* value; // the merged definition's value after loading
        int fontSize;
    };
    const Case cases[] = {
        {"colorCount",
         "fontFile=DejaVuSans.ttf;\nfontSize=14;\nfx.count=1;\nfx.0.color.count=-2147483648;\n",
         "fx.0.color.count=-2147483648 is outside 0..256; using 0", "fx.0.color.count", "0", 14},
        {"manyLayers", "fontFile=DejaVuSans.ttf;\nfontSize=14;\nfx.count=2000000000;\n",
         "fx.count=2000000000 is outside 0..16; using 0", "fx.count", "0", 14},
        {"wordSize",
         "fontFile=DejaVuSans.ttf;\nfontSize=large;\nfx.count=1;\nfx.0.color.count=1;\n",
         "fontSize=large is outside 1..1024; using 255", "fontSize", "255", 255},
        {"unitSize", "fontFile=DejaVuSans.ttf;\nfontSize=12px;\n",
         "fontSize=12px is outside 1..1024; using 255", "fontSize", "255", 255},
        {"fractionSize", "fontFile=DejaVuSans.ttf;\nfontSize=2.5e9;\n",
         "fontSize=2.5e9 is outside 1..1024; using 255", "fontSize", "255", 255},
        {"negativeSize",
         "fontFile=DejaVuSans.ttf;\nfontSize=-40;\nfx.count=1;\nfx.0.color.count=1;\n",
         "fontSize=-40 is outside 1..1024; using 255", "fontSize", "255", 255},
        {"hugeSize", "fontFile=DejaVuSans.ttf;\nfontSize=2147483647;\n",
         "fontSize=2147483647 is outside 1..1024; using 255", "fontSize", "255", 255},
        {"brightRed", "fontFile=DejaVuSans.ttf;\nfontSize=14;\ncolorR=300;\n",
         "colorR=300 is outside 0..255; using 0", "colorR", "0", 14},
        {"negativeAlpha", "fontFile=DejaVuSans.ttf;\nfontSize=14;\ncolorA=-1;\n",
         "colorA=-1 is outside 0..255; using 255", "colorA", "255", 14},
        {"wordLineHeight", "fontFile=DejaVuSans.ttf;\nfontSize=14;\nlineHeightAdjust=tall;\n",
         "lineHeightAdjust=tall is outside -2147483647..2147483647; using 100", "lineHeightAdjust",
         "100", 14},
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
    for (const Case& c : cases) {
        writeAsset(std::string("fonts/") + c.name + ".kfn", c.kfn);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        PLFont* font = fonts()->acquire(c.name, false);
        ASSERT_NE(font->getDefinition(), nullptr);
        const FontDefinition& definition = *font->getDefinition();
        EXPECT_EQ(log.count(std::string("Font definition /assets/fonts/") + c.name +
                            ".kfn: " + c.message),
                  1)
            << log.text();
        EXPECT_EQ(unexpectedErrorLines(log.text()), 1) << log.text();
        EXPECT_EQ(definition.properties.getString(c.key), c.value);
        EXPECT_EQ(definition.fontSize, c.fontSize);
        EXPECT_LE(font->getFxCount(), FontDefinition::maxLayers);

        for (const WidthMode mode : {WIDTH_AUTO_EXPAND, WIDTH_WORD_WRAP}) {
            PLTextLayout layout(*font, mode, ALIGN_CENTER, 200, float(font->getHeight()));
            std::vector<PLTextColor> stack;
            const PLTextLayoutResult result = layout.render(utf8ToWide("Ab"), stack);
            EXPECT_EQ(result.lineCount, 1);
            if (result.texture) {
                EXPECT_EQ(result.texture->getWidth(), PLTextLayout::truncate(result.width));
                EXPECT_EQ(result.texture->getHeight(), PLTextLayout::truncate(result.height));
            }
        }
        fonts()->release(c.name);
    }
}

TEST_F(FontBounds, NumbersInsideTheBoundsAreKeptAsWritten) {
    writeAsset("fonts/fine.kfn", "fontFile=sans.ttf;\nfontSize=+1024;\nfx.count=16;\n"
                                 "colorR=255;\ncolorA=0;\nlineHeightAdjust=-20;\n"
                                 "fx.0.blur=254;\nfx.0.weight=-20;\nfx.0.offsetX=-16384;\n"
                                 "fx.0.color.count=256;\nfx.1.color.count=0;\n");
    LogCapture log;
    PLFont* font = fonts()->acquire("fine", false);
    EXPECT_EQ(log.count("Font definition"), 0) << log.text();
    const FontDefinition& definition = *font->getDefinition();
    EXPECT_EQ(definition.fontSize, 1024);
    EXPECT_EQ(font->getFxCount(), 16);
    EXPECT_EQ(definition.properties.getString("fx.0.weight"), "-20");
    EXPECT_EQ(definition.properties.getString("fx.0.color.count"), "256");
    fonts()->release("fine");
}

} // namespace
