/*
 * Opens fonts straight from asset paths, measures short runs and compares widths and positions
 * with the glyph advances, so few expectations depend on exact pixel sizes. Broken files and
 * extreme sizes must still give a usable object. The last test works one level lower, on the cache
 * that holds the raw file bytes by path and shares them until the final release.
 */
#include "ui/PLFreeTypeFont.h"
#include "ui/PLKZTTFCache.h"

#include "FontTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

class FreeTypeFont : public FontTest {
protected:
    void SetUp() override {
        FontTest::SetUp();
        fonts(); // owns the FreeType library
    }

    PLFreeTypeMeasurePtr measure(PLFreeTypeFont& font, const std::u16string& text) {
        PLFreeTypeMeasurePtr run(new PLFreeTypeMeasure());
        run->text = text;
        font.measureRun(*run);
        return run;
    }
};

TEST_F(FreeTypeFont, MetricsFollowThePixelSize) {
    PLFreeTypeFont small("/assets/fonts/sans.ttf", 20);
    PLFreeTypeFont large("/assets/fonts/sans.ttf", 40);
    ASSERT_TRUE(small.hasFace());
    EXPECT_GT(small.getAscent(), 14);
    EXPECT_LT(small.getAscent(), small.getHeight());
    EXPECT_NEAR(large.getHeight(), 2 * small.getHeight(), 2);
    EXPECT_TRUE(small.hasKerning());
}

TEST_F(FreeTypeFont, RepeatedLettersLoadOnceAndStepByTheAdvance) {
    PLFreeTypeFont font("/assets/fonts/sans.ttf", 20);
    // Keeps the run alive while the reference below points into it; a reference taken from the
    // temporary itself would dangle after this statement.
    const PLFreeTypeMeasurePtr held = measure(font, u"ooo");
    const PLFreeTypeMeasure& run = *held;
    ASSERT_EQ(run.glyphIndices.size(), 3u);
    EXPECT_EQ(font.getGlyphs().size(), 1u);
    const int32_t advance = font.findGlyph(run.glyphIndices[0])->advance;
    EXPECT_GT(advance, 0);
    EXPECT_EQ(run.positions[1].x - run.positions[0].x, advance);
    EXPECT_EQ(run.positions[2].x - run.positions[1].x, advance);
    EXPECT_EQ(run.width, 3 * advance);
    EXPECT_EQ(run.charCodes[2], int32_t(u'o'));
    EXPECT_EQ(run.positions[2].y, 0);
}

TEST_F(FreeTypeFont, KernedPairIsNarrowerThanItsAdvances) {
    PLFreeTypeFont font("/assets/fonts/sans.ttf", 40);
    const int32_t a = measure(font, u"A")->width;
    const int32_t v = measure(font, u"V")->width;
    // Kerning applies between neighbours, so the single letters measured above carry none, and the
    // pair comes out narrower than their sum.
    EXPECT_LT(measure(font, u"AV")->width, a + v);
}

TEST_F(FreeTypeFont, MissingCharacterDrawsTheMissingGlyphShape) {
    PLFreeTypeFont font("/assets/fonts/sans.ttf", 20);
    // U+E123 is a private use code point. Characters without a glyph map to index 0, which has a
    // shape and an advance of its own, so the width stays above 0.
    const PLFreeTypeMeasurePtr held = measure(font, u"\uE123");
    const PLFreeTypeMeasure& run = *held;
    ASSERT_EQ(run.glyphIndices.size(), 1u);
    EXPECT_EQ(run.glyphIndices[0], 0u);
    EXPECT_GT(run.width, 0);
    EXPECT_EQ(measure(font, u"")->width, 0);
}

TEST_F(FreeTypeFont, UnreadableFileGivesAnEmptyFontThatIsNotCached) {
    writeAsset("fonts/junk.ttf", "junk");
    // One file exists but is no font, the other does not exist. Both must end alike: one logged
    // error, no face, zero metrics, and no bytes left in the cache.
    for (const char* path : {"/assets/fonts/junk.ttf", "/assets/fonts/none.ttf"}) {
        SCOPED_TRACE(path);
        LogCapture log;
        PLFreeTypeFont font(path, 20);
        EXPECT_EQ(log.count(std::string("unable to load font filename ") + path), 1);
        EXPECT_FALSE(font.hasFace());
        EXPECT_EQ(font.getHeight(), 0);
        EXPECT_EQ(measure(font, u"abc")->width, 0);
        EXPECT_EQ(PLKZTTFCache::instance()->find(path), 0);
    }
}

TEST_F(FreeTypeFont, ExtremeSizesAreClampedBeforeFreeType) {
    PLFreeTypeFont zero("/assets/fonts/sans.ttf", 0);
    PLFreeTypeFont negative("/assets/fonts/sans.ttf", -2000000000);
    EXPECT_EQ(zero.getHeight(), negative.getHeight());
    EXPECT_LE(zero.getHeight(), 2);
}

using TrueTypeFiles = FontTest;

TEST_F(TrueTypeFiles, OneCopyUntilTheLastRelease) {
    PLKZTTFCache* cache = PLKZTTFCache::instance();
    // The cache does not look inside the file, so ten arbitrary bytes will do; find reports their
    // count, and 0 for a path that is not held.
    const std::string path = writeAsset("fonts/tiny.ttf", "0123456789");
    const uint8_t* first = cache->acquire(path);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache->acquire(path), first);
    EXPECT_EQ(cache->find(path), 10);
    cache->release(path);
    EXPECT_EQ(cache->find(path), 10);
    cache->release(path);
    EXPECT_EQ(cache->find(path), 0);
    EXPECT_EQ(cache->acquire("/assets/fonts/absent.ttf"), nullptr);
    EXPECT_EQ(cache->find("/assets/fonts/absent.ttf"), 0);
    // No expectation follows: the check is that releasing a path whose acquire failed gets through
    // without a crash.
    cache->release("/assets/fonts/absent.ttf");
}

} // namespace
