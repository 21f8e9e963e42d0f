/*
 * Renders tagged text through PLTextLayout and checks line counts, sizes and the resulting pixels.
 * The fixture writes font definitions as assets, and lay() acquires a font by name, renders with
 * it and saves the picture. Expected sizes are built from the measured advance and the truncated
 * line height, not from fixed numbers. TextLayout covers fonts with one plain colour; EffectLayers
 * adds definitions with several layers, whose blur and offsets enlarge the texture and where the
 * odd-size rule of plain text does not apply.
 */
#include "ui/PLTextLayout.h"

#include "core/KZStringUtil.h"
#include "ui/PLFont.h"
#include "ui/PLFreeTypeFont.h"

#include "FontTestSupport.h"
#include "support/ImageFiles.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Rgba = std::array<int, 4>;

// Lays text out with DejaVu Sans Mono at 20 pixels, where every character has one advance.
class TextLayout : public FontTest {
protected:
    void SetUp() override {
        FontTest::SetUp();
        copyFont("DejaVuSansMono.ttf", "mono.ttf");
        // Just red is set; the colour test below relies on the absent channels reading as green 0,
        // blue 0 and alpha 255.
        writeAsset("fonts/mono.kfn", "fontFile=mono.ttf;\nfontSize=20;\ncolorR=250;\n");
    }
    void TearDown() override {
        // A name stands in held once per font() call, repeats included, so the releases match the
        // acquires one for one. This has to come before the base fixture's teardown.
        for (const std::string& name : held) {
            fonts()->release(name);
        }
        FontTest::TearDown();
    }

    PLFont* font(const std::string& name) {
        held.push_back(name);
        return fonts()->acquire(name, false);
    }
    // lineHeightAdjust is a percentage: a height of 24 at 110 gives 26.4. The fraction is kept
    // here, since the layout needs it to place later lines.
    float lineHeightOf(PLFont* f) {
        return f->getHeight() * f->getDefinition()->lineHeightAdjust / 100.0f;
    }

    // A negative lineHeight stands for the font's own. The colour stack starts empty on each call,
    // so no tag colour carries over from an earlier text. The result may have no texture, and then
    // no picture is saved; callers must check before they dereference it.
    PLTextLayoutResult lay(const std::string& text, WidthMode mode = WIDTH_AUTO_EXPAND,
                           float wrap = 0, AlignMode align = ALIGN_LEFT,
                           const std::string& name = "mono", float lineHeight = -1) {
        PLFont* f = font(name);
        PLTextLayout layout(*f, mode, align, wrap, lineHeight < 0 ? lineHeightOf(f) : lineHeight);
        std::vector<PLTextColor> stack;
        PLTextLayoutResult result = layout.render(utf8ToWide(text), stack);
        if (result.texture) {
            keep(*result.texture, name);
        }
        return result;
    }

    // Kept under the build folder for a look.
    static void keep(const PLImage& image, const std::string& name) {
        // The file name is made of test and font, such as LinesAndSizes-mono.png, so a later call
        // with the same font in the same test overwrites the earlier picture.
        const std::string folder = std::string(MERCANTO_BINARY_DIR) + "/test-pictures/text";
        std::filesystem::create_directories(folder);
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        testimg::savePng(folder + "/" + test + "-" + name + ".png", image.getWidth(),
                         image.getHeight(), testimg::rgbaOf(image));
    }

    // One letter is enough for a monospaced font: n characters are n advances wide. The value also
    // holds for the effect fonts, which use the same file at the same size.
    int advance() {
        PLFreeTypeMeasure run;
        run.text = u"a";
        return font("mono")->getFreeTypeFont()->measureRun(run);
    }

    // The image stores blue first, so the channels are swapped to let expectations read red,
    // green, blue, alpha.
    static Rgba at(const PLImage& image, int x, int y) {
        const uint8_t* p = image.getBgraPixels() + (size_t(y) * image.getWidth() + x) * 4;
        return {p[2], p[1], p[0], p[3]};
    }
    // Columns with any ink, leftmost and rightmost; -1 when none.
    static std::pair<int, int> inkColumns(const PLImage& image) {
        int first = -1, last = -1;
        for (int x = 0; x < image.getWidth(); ++x) {
            for (int y = 0; y < image.getHeight(); ++y) {
                if (image.getAlphaAt(x, y) > 0) {
                    first = first < 0 ? x : first;
                    last = x;
                    break;
                }
            }
        }
        return {first, last};
    }
    // The column holding the most ink.
    static int peakColumn(const PLImage& image) {
        int best = -1;
        long bestSum = 0;
        for (int x = 0; x < image.getWidth(); ++x) {
            long sum = 0;
            for (int y = 0; y < image.getHeight(); ++y) {
                sum += image.getAlphaAt(x, y);
            }
            if (sum > bestSum) {
                best = x;
                bestSum = sum;
            }
        }
        return best;
    }
    static int inkTop(const PLImage& image) {
        for (int y = 0; y < image.getHeight(); ++y) {
            for (int x = 0; x < image.getWidth(); ++x) {
                if (image.getAlphaAt(x, y) > 0) {
                    return y;
                }
            }
        }
        return -1;
    }

    std::vector<std::string> held;
    const std::string block = "\u2588"; // solid ink over its whole box
};

TEST_F(TextLayout, LinesAndSizes) {
    const int w = advance();
    const int line = PLTextLayout::truncate(lineHeightOf(font("mono")));
    ASSERT_GT(w, 5);
    struct Case {
        const char* text;
        int lines;
        float width; // before the odd-size rule
    };
    const Case cases[] = {
        {"abc", 1, 3.0f * w},
        {"ab\ncde", 2, 3.0f * w},
        {"ab\n", 2, 2.0f * w},
        {"  a  ", 1, 5.0f * w},
        {"<font color=#ff0000#>ab</font>c", 1, 3.0f * w},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const PLTextLayoutResult r = lay(c.text);
        EXPECT_EQ(r.lineCount, c.lines);
        // Even sizes grow by one and odd ones stay: with an advance of 12, three characters make
        // 36 and the texture is 37 wide.
        const int expectW = int(c.width) % 2 == 0 ? int(c.width) + 1 : int(c.width);
        const int expectH = (c.lines * line) % 2 == 0 ? c.lines * line + 1 : c.lines * line;
        EXPECT_EQ(r.width, float(expectW));
        EXPECT_EQ(r.height, float(expectH));
        ASSERT_TRUE(r.texture);
        EXPECT_EQ(r.texture->getWidth(), expectW);
        EXPECT_EQ(r.texture->getHeight(), expectH);
    }
    // A lone line feed: two empty lines, no width, no texture.
    const PLTextLayoutResult feed = lay("\n");
    EXPECT_EQ(feed.width, 0);
    // Twice the line height is even and stays so: without a width there is no texture, and the
    // odd-size rule is not applied.
    EXPECT_EQ(feed.height, float(2 * line));
    EXPECT_FALSE(feed.texture);
    // Line tops step by the float line height, truncated per line.
    const PLTextLayoutResult third = lay("\n\nH", WIDTH_AUTO_EXPAND, 0, ALIGN_LEFT, "mono", 17.5f);
    // The height adds up truncated lines, 3 * 17 = 51, already odd. The third line's top is 2 *
    // 17.5 = 35, where steps of 17 would put it at 34.
    EXPECT_EQ(third.height, 51.0f);
    ASSERT_TRUE(third.texture);
    EXPECT_GE(inkTop(*third.texture), 35);
}

TEST_F(TextLayout, WordWrapAtExactWidths) {
    const int w = advance();
    struct Case {
        const char* text;
        float wrap;
        int lines;
    };
    const Case cases[] = {
        {"aaa bbb", 7.0f * w, 1},      // ends exactly at the width: fits
        {"aaa bbb", 7.0f * w - 1, 2},  // "aaa " then "bbb"
        {"aaa   bbb", 4.0f * w, 2},    // the space run does not fit and is dropped
        {"aaaaaaaaaa b", 4.0f * w, 2}, // a long word stays alone; the space after it goes
        {"a\n\nb", 100.0f * w, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const PLTextLayoutResult r = lay(c.text, WIDTH_WORD_WRAP, c.wrap);
        EXPECT_EQ(r.lineCount, c.lines);
        // The width is the node's, made odd.
        const int wrap = int(c.wrap);
        // The integer part is made odd and the fraction added back, which is 0 for these whole
        // widths. With an advance of 12, a wrap of 84 gives 85, while 83 stays 83.
        EXPECT_EQ(r.width, float(wrap % 2 == 0 ? wrap + 1 : wrap) + (c.wrap - wrap));
    }
    // A dropped space run leaves the second line starting at its word.
    const PLTextLayoutResult r = lay("aaa   bbb", WIDTH_WORD_WRAP, 4.0f * w);
    ASSERT_TRUE(r.texture);
    EXPECT_LT(inkColumns(*r.texture).first, 3);
}

TEST_F(TextLayout, AlignmentPlacesLinesInTheWidth) {
    const int w = advance();
    const PLTextLayoutResult left = lay("iiiiiiii\nii", WIDTH_AUTO_EXPAND, 0, ALIGN_LEFT);
    const PLTextLayoutResult centre = lay("iiiiiiii\nii", WIDTH_AUTO_EXPAND, 0, ALIGN_CENTER);
    const PLTextLayoutResult right = lay("ii\nii  ", WIDTH_AUTO_EXPAND, 0, ALIGN_RIGHT);
    ASSERT_TRUE(left.texture && centre.texture && right.texture);
    // The short line of the centred text starts (width / 2 - line / 2) in.
    const int width = int(centre.width);
    // Both halves are cut to integers on their own. With an advance of 12 the width is 97, so the
    // shift is 48 - 12 = 36.
    const int shift = width / 2 - (2 * w) / 2;
    auto secondLineInk = [&](const PLImage& image) {
        const int top = PLTextLayout::truncate(lineHeightOf(font("mono")));
        for (int x = 0; x < image.getWidth(); ++x) {
            for (int y = top; y < image.getHeight(); ++y) {
                if (image.getAlphaAt(x, y) > 0) {
                    return x;
                }
            }
        }
        return -1;
    };
    // Taking the difference to the left-aligned text cancels the blank columns that belong to the
    // letter itself.
    EXPECT_EQ(secondLineInk(*centre.texture) - secondLineInk(*left.texture), shift);
    // Trailing spaces count in the line's width: the second line's ink ends two advances
    // short of the first's.
    const int firstLineEnd = inkColumns(*right.texture).second;
    int secondLineEnd = -1;
    const int top = PLTextLayout::truncate(lineHeightOf(font("mono")));
    for (int x = 0; x < right.texture->getWidth(); ++x) {
        for (int y = top; y < right.texture->getHeight(); ++y) {
            if (right.texture->getAlphaAt(x, y) > 0) {
                // There is no early exit: later columns overwrite earlier ones, which leaves the
                // rightmost.
                secondLineEnd = x;
            }
        }
    }
    EXPECT_EQ(firstLineEnd - secondLineEnd, 2 * w);
}

TEST_F(TextLayout, ColourTagsColourTheirRunsOnly) {
    const PLTextLayoutResult r = lay("<font color=#00ff00#>H</font>H");
    ASSERT_TRUE(r.texture);
    const int w = advance();
    bool green = false, definition = false;
    // The middle column of an H cell crosses just the bar, and its row is not known in advance.
    // All rows are tried, and one fully opaque pixel in the exact colour is enough; softened edge
    // pixels have lower alpha and do not count.
    for (int y = 0; y < r.texture->getHeight(); ++y) {
        const Rgba a = at(*r.texture, w / 2, y);
        const Rgba b = at(*r.texture, w + w / 2, y);
        green |= a[3] == 255 && a == Rgba{0, 255, 0, 255};
        definition |= b[3] == 255 && b == Rgba{250, 0, 0, 255};
    }
    EXPECT_TRUE(green);
    EXPECT_TRUE(definition);
}

// Adds four fonts with the file and size of mono, so that advance() and its line height stay valid
// for them and a difference in size comes from the layers alone.
class EffectLayers : public TextLayout {
protected:
    void SetUp() override {
        TextLayout::SetUp();
        // A hidden thickened, blurred layer pads; the visible one only moves.
        writeAsset("fonts/glow.kfn",
                   "fontFile=mono.ttf;\nfontSize=20;\nfx.count=2;\nfx.0.weight=1.0;\n"
                   "fx.0.blur=4;\nfx.0.visible=0;\nfx.1.offsetX=2;\nfx.1.offsetY=3;\n"
                   "fx.1.color.count=1;\nfx.1.color.0.R=255;\nfx.1.color.0.G=255;\n"
                   "fx.1.color.0.B=0;\nfx.1.color.0.A=255;\n");
        // Layers are drawn in index order: black, moved by (3, 3), goes first, and white lands on
        // top of it unmoved.
        writeAsset("fonts/shadow.kfn",
                   "fontFile=mono.ttf;\nfontSize=20;\nfx.count=2;\n"
                   "fx.0.offsetX=3;\nfx.0.offsetY=3;\nfx.0.color.count=1;\nfx.0.color.0.R=0;\n"
                   "fx.0.color.0.G=0;\nfx.0.color.0.B=0;\nfx.0.color.0.A=255;\n"
                   "fx.1.color.count=1;\nfx.1.color.0.R=255;\nfx.1.color.0.G=255;\n"
                   "fx.1.color.0.B=255;\nfx.1.color.0.A=255;\n");
        writeAsset(
            "fonts/gradient.kfn",
            "fontFile=mono.ttf;\nfontSize=20;\nfx.count=1;\nfx.0.color.count=2;\n"
            "fx.0.color.0.R=255;\nfx.0.color.0.G=0;\nfx.0.color.0.B=0;\nfx.0.color.0.A=255;\n"
            "fx.0.color.0.pos=0;\nfx.0.color.1.R=0;\nfx.0.color.1.G=0;\nfx.0.color.1.B=255;\n"
            "fx.0.color.1.A=255;\nfx.0.color.1.pos=1;\n");
        writeAsset("fonts/hidden.kfn", "fontFile=mono.ttf;\nfontSize=20;\nfx.count=1;\n"
                                       "fx.0.visible=0;\nfx.0.blur=6;\n");
    }
};

TEST_F(EffectLayers, PaddingGrowsTheTextureAndShiftsTheText) {
    const PLTextLayoutResult plain = lay(block, WIDTH_AUTO_EXPAND, 0, ALIGN_LEFT, "mono");
    const PLTextLayoutResult glow = lay(block, WIDTH_AUTO_EXPAND, 0, ALIGN_LEFT, "glow");
    const int w = advance();
    const int line = PLTextLayout::truncate(lineHeightOf(font("mono")));
    // G = 20 * 1.0 / -25 -> 0, P = 4 / 2 - 0 = 2: 2P + 2 wider, 2P + 3 taller, no odd rule.
    EXPECT_EQ(glow.width, float(w + 6));
    EXPECT_EQ(glow.height, float(line + 7));
    ASSERT_TRUE(glow.texture && plain.texture);
    EXPECT_EQ(glow.texture->getWidth(), w + 6);
    // The visible layer's block stands where the plain one does, moved by (P + 2, P + 3).
    const int left = inkColumns(*plain.texture).first;
    const int top = inkTop(*plain.texture);
    // AGG's outline may graze the column before the bitmap's first one.
    EXPECT_NEAR(inkColumns(*glow.texture).first, left + 4, 1);
    EXPECT_EQ(inkTop(*glow.texture), top + 5);
    // The moved block starts near (left + 4, top + 5), so this sample lies one column and three
    // rows inside it, away from partly covered edges.
    EXPECT_EQ(at(*glow.texture, left + 5, top + 8), (Rgba{255, 255, 0, 255}));
}

TEST_F(EffectLayers, ShadowLayerSitsBehindAtItsOffset) {
    const PLTextLayoutResult r = lay(block, WIDTH_AUTO_EXPAND, 0, ALIGN_LEFT, "shadow");
    ASSERT_TRUE(r.texture);
    EXPECT_EQ(r.width, float(advance() + 3));
    // The white block is drawn over its black shadow, which shows 3 to the right and below.
    const auto [left, right] = inkColumns(*r.texture);
    const int y = r.texture->getHeight() / 2;
    EXPECT_EQ(at(*r.texture, left + 1, y), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(at(*r.texture, right - 1, y), (Rgba{0, 0, 0, 255}));
    // The second inked row is still above the shadow, which starts 3 rows down, and this column is
    // right of the white block, so nothing covers it.
    EXPECT_EQ(at(*r.texture, right - 1, inkTop(*r.texture) + 1)[3], 0);
}

TEST_F(EffectLayers, VerticalGradientRunsFromTopToBottomOfEachLine) {
    const PLTextLayoutResult r = lay(block, WIDTH_AUTO_EXPAND, 0, ALIGN_LEFT, "gradient");
    ASSERT_TRUE(r.texture);
    // The fullest column avoids the block's soft side edges, and the alpha limit in the loop skips
    // faint rows at its top and bottom.
    const int x = peakColumn(*r.texture);
    int top = -1, bottom = -1;
    for (int y = 0; y < r.texture->getHeight(); ++y) {
        if (at(*r.texture, x, y)[3] > 128) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    ASSERT_GE(top, 0);
    const Rgba upper = at(*r.texture, x, top);
    const Rgba lower = at(*r.texture, x, bottom);
    // Red at the line's top turning blue a font size below it.
    EXPECT_GT(upper[0], upper[2] + 100);
    EXPECT_GT(lower[2], 250);
    EXPECT_LT(lower[0], 5);
}

TEST_F(EffectLayers, HiddenLayersStillPadAndColourTagsDoNothing) {
    const PLTextLayoutResult hidden = lay("ab", WIDTH_AUTO_EXPAND, 0, ALIGN_LEFT, "hidden");
    // A blur of 6 pads 6 / 2 = 3 on either side although its layer is not drawn. The texture is
    // therefore made, but holds no ink.
    EXPECT_EQ(hidden.width, float(2 * advance() + 6));
    ASSERT_TRUE(hidden.texture);
    EXPECT_EQ(inkColumns(*hidden.texture).first, -1);
    const PLTextLayoutResult tagged =
        lay("<font color=#00ff00#>l</font>", WIDTH_AUTO_EXPAND, 0, ALIGN_LEFT, "shadow");
    const PLTextLayoutResult plain = lay("l", WIDTH_AUTO_EXPAND, 0, ALIGN_LEFT, "shadow");
    ASSERT_TRUE(tagged.texture && plain.texture);
    // Whole pictures are compared byte by byte: the tag must leave the layers' own colours alone
    // and must not be laid out as text, which would widen the picture.
    EXPECT_EQ(
        std::vector<uint8_t>(tagged.texture->getBgraPixels(),
                             tagged.texture->getBgraPixels() +
                                 tagged.texture->getWidth() * tagged.texture->getHeight() * 4),
        std::vector<uint8_t>(plain.texture->getBgraPixels(),
                             plain.texture->getBgraPixels() +
                                 plain.texture->getWidth() * plain.texture->getHeight() * 4));
}

TEST_F(EffectLayers, WordWrapKeepsThePaddingInsideTheWidth) {
    const int w = advance();
    const float node = 5.0f * w;
    const PLTextLayoutResult first = lay("aaa bbb", WIDTH_WORD_WRAP, node, ALIGN_LEFT, "glow");
    // The padding is taken out of the node's width and not added to it, and an even width is not
    // made odd here.
    EXPECT_EQ(first.width, node);
    // 5 advances minus 6 of padding: "aaa " no longer fits beside "bbb".
    EXPECT_EQ(first.lineCount, 2);
    // Feeding the result back in must change nothing. If the padding of 6 were added outside, the
    // width would grow by that much with each layout.
    const PLTextLayoutResult again =
        lay("aaa bbb", WIDTH_WORD_WRAP, first.width, ALIGN_LEFT, "glow");
    EXPECT_EQ(again.width, first.width);
    EXPECT_EQ(again.height, first.height);
}

TEST_F(TextLayout, FontWithoutFaceDrawsNothing) {
    // The font asked for below has no definition written here. The default one is pointed at a
    // file that does not exist and the real font files are deleted, so a fallback finds no face
    // either.
    writeAsset("fonts/default.kfn", "fontFile=none.ttf;\nfontSize=20;\n");
    deleteAsset("fonts/sans.ttf");
    deleteAsset("fonts/bold.ttf");
    deleteAsset("fonts/mono.ttf");
    LogCapture log;
    // The line height is given explicitly because a font without a face reports a height of 0,
    // from which none could be derived.
    const PLTextLayoutResult r = lay("abc", WIDTH_AUTO_EXPAND, 0, ALIGN_LEFT, "nothing", 20);
    EXPECT_EQ(r.width, 0);
    EXPECT_FALSE(r.texture);
}

} // namespace
