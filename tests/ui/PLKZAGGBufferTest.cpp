/*
 * Renders single glyphs onto a small RGBA canvas and checks blending, contour weight, colour
 * tables and blur down to exact bytes. A buffer is set up in order: canvas() gives it font and
 * size, then the test sets weight and colour, then draws, and blur works last on the pixels
 * already there. Gradients go through a table of 256 entries that setColor fills, which the tests
 * read directly as well as through drawn pixels.
 */
#include "ui/PLKZAGGBuffer.h"

#include "FontTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

using Rgba = std::array<int, 4>;

class AGGBuffer : public FontTest {
protected:
    // A 60 x 60 canvas with DejaVu at 40 pixels.
    std::unique_ptr<PLKZAGGBuffer> canvas(int32_t size = 40) {
        auto buffer = std::make_unique<PLKZAGGBuffer>(60, 60);
        buffer->setFont("/assets/fonts/sans.ttf");
        buffer->setFontSize(size);
        return buffer;
    }

    static Rgba at(const PLKZAGGBuffer& buffer, int x, int y) {
        const uint8_t* p = buffer.getPixels() + (y * buffer.getWidth() + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    static long alphaSum(const PLKZAGGBuffer& buffer) {
        long sum = 0;
        for (int i = 0; i < buffer.getWidth() * buffer.getHeight(); ++i) {
            sum += buffer.getPixels()[i * 4 + 3];
        }
        return sum;
    }
    // Returns a copy, so a picture taken before a later blur stays as it was and can be compared
    // with the result.
    static std::vector<uint8_t> bytes(const PLKZAGGBuffer& buffer) {
        const uint8_t* p = buffer.getPixels();
        return std::vector<uint8_t>(p, p + buffer.getWidth() * buffer.getHeight() * 4);
    }
    static Rgba entry(const PLKZAGGBuffer& buffer, int index) {
        const uint8_t* p = buffer.getColorTableEntry(index);
        return {p[0], p[1], p[2], p[3]};
    }

    // Callers dereference the returned pointer inside the setColor call. The temporary lives until
    // that full statement ends, so the set outlasts the call, but a reference to it must not be
    // kept.
    static KZPropertySetPtr colors(const std::string& text) {
        KZPropertySetPtr set(new KZPropertySet());
        set->parse("colors", text);
        return set;
    }

    static constexpr int32_t block = 0x2588; // a full block: solid ink over most of its box
};

TEST_F(AGGBuffer, HalfAlphaBlendsWithTheTextRounding) {
    auto buffer = canvas();
    buffer->setSolidColor(255, 0, 0, 128);
    buffer->drawGlyph(block, 5, 45);
    // a = 128 * 256 / 256; red moves 128/256 of the way, alpha adds 128.
    EXPECT_EQ(at(*buffer, 15, 30), (Rgba{127, 0, 0, 128}));
    // The second pass blends over the first: red becomes 127 + (255 - 127) * 128 / 256 = 191, and
    // alpha 128 + 128 - 128 * 128 / 256 = 192 rather than 256.
    buffer->drawGlyph(block, 5, 45);
    EXPECT_EQ(at(*buffer, 15, 30), (Rgba{191, 0, 0, 192}));
    EXPECT_EQ(at(*buffer, 58, 58), (Rgba{0, 0, 0, 0}));
}

TEST_F(AGGBuffer, WeightBelowAHundredthDrawsThePlainOutline) {
    auto plain = canvas();
    plain->setSolidColor(255, 255, 255, 255);
    plain->drawGlyph('o', 10, 45);
    for (float weight : {0.0f, 0.009f, -0.009f}) {
        auto other = canvas();
        other->setWeight(weight);
        other->setSolidColor(255, 255, 255, 255);
        other->drawGlyph('o', 10, 45);
        EXPECT_EQ(bytes(*other), bytes(*plain)) << weight;
    }
    auto thick = canvas(20);
    thick->setWeight(0.5f);
    EXPECT_DOUBLE_EQ(thick->getContourWidth(), 0.5);
    auto bold = canvas();
    bold->setWeight(1.0f);
    bold->setSolidColor(255, 255, 255, 255);
    bold->drawGlyph('o', 10, 45);
    auto thin = canvas();
    thin->setWeight(-1.0f);
    thin->setSolidColor(255, 255, 255, 255);
    thin->drawGlyph('o', 10, 45);
    // A margin of 1000 is about four fully opaque pixels, so a stray rounding difference along the
    // outline is not enough to pass.
    EXPECT_GT(alphaSum(*bold), alphaSum(*plain) + 1000);
    EXPECT_LT(alphaSum(*thin), alphaSum(*plain) - 1000);
}

TEST_F(AGGBuffer, SolidColourFromOneStop) {
    struct Case {
        const char* keys;
        Rgba ink;
    };
    const Case cases[] = {
        {"count=1;\n0.R=10;\n0.G=20;\n0.B=30;\n0.A=255;\n", {10, 20, 30, 255}},
        // An absent alpha reads as -1, which the solid colour turns into 0: nothing shows.
        {"count=1;\n0.R=255;\n0.G=0;\n0.B=0;\n", {0, 0, 0, 0}},
        // No colour keys at all: white through the gradient path.
        {"", {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        LogCapture log;
        auto buffer = canvas();
        buffer->setColor(*colors(c.keys));
        buffer->drawGlyph(block, 5, 45);
        EXPECT_EQ(at(*buffer, 15, 30), c.ink);
    }
}

TEST_F(AGGBuffer, TwoStopGradientTable) {
    auto buffer = canvas(20);
    buffer->setColor(*colors("count=2;\n0.R=255;\n0.G=0;\n0.B=0;\n0.A=255;\n0.pos=0;\n"
                             "1.R=0;\n1.G=0;\n1.B=255;\n1.A=255;\n1.pos=1;\n"));
    EXPECT_EQ(entry(*buffer, 0), (Rgba{255, 0, 0, 255}));
    // Entry i lies i / 256 of the way and is cut to whole numbers: at 128 both channels are 127.5,
    // giving 127. At 255 blue is 255 * 255 / 256 = 254.004, giving 254, and red is 0.996, giving
    // 0, so the last stop's exact colour never appears in this table.
    EXPECT_EQ(entry(*buffer, 128), (Rgba{127, 0, 127, 255}));
    EXPECT_EQ(entry(*buffer, 255), (Rgba{0, 0, 254, 255}));
    // d1 0, d2 320 sixteenths: the row whose centre is 10.5 below the line top takes entry 134.
    buffer->drawGlyph(block, 5, 18);
    EXPECT_EQ(at(*buffer, 10, 10), entry(*buffer, 134));
    // Rows follow the line top (the pen's y), not the canvas top.
    buffer->penY = 30;
    buffer->drawGlyph(block, 5, 18);
    EXPECT_EQ(at(*buffer, 10, 40), entry(*buffer, 134));
}

TEST_F(AGGBuffer, ThreeStopGradientEndsShortOfTheLastStop) {
    auto buffer = canvas(20);
    buffer->setColor(*colors("count=3;\n0.R=255;\n0.G=0;\n0.B=0;\n0.A=255;\n"
                             "1.R=0;\n1.G=255;\n1.B=0;\n1.A=255;\n1.pos=0.5;\n"
                             "2.R=0;\n2.G=0;\n2.B=255;\n2.A=255;\n2.pos=1;\n"));
    EXPECT_EQ(entry(*buffer, 128), (Rgba{0, 255, 0, 255}));
    // Entry 128 is the end of the first segment and 129 is step 0 of the second, so full green
    // stands twice. Each later entry moves 1/128: entry 130 has green 253.008 and blue 1.99. Entry
    // 255 is step 126 of 128, with green 3.98 and blue 251.02, hence short of the last stop.
    EXPECT_EQ(entry(*buffer, 129), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(entry(*buffer, 130), (Rgba{0, 253, 1, 255}));
    EXPECT_EQ(entry(*buffer, 255), (Rgba{0, 3, 251, 255}));
}

TEST_F(AGGBuffer, GradientWithoutRangeUsesTheLastStop) {
    auto buffer = canvas(20);
    buffer->setColor(*colors("count=2;\n0.R=255;\n0.G=0;\n0.B=0;\n0.A=255;\n0.pos=0.5;\n"
                             "1.R=0;\n1.G=0;\n1.B=255;\n1.A=255;\n1.pos=0.5;\n"));
    for (int index : {0, 100, 255}) {
        EXPECT_EQ(entry(*buffer, index), (Rgba{0, 0, 255, 255})) << index;
    }
    // A stop behind its predecessor writes nothing for its segment: the next segment starts at
    // entry 0 from that stop's colour and spans 1024 entries, of which the table holds 256.
    buffer->setColor(*colors("count=3;\n0.R=9;\n0.G=9;\n0.B=9;\n0.A=9;\n1.pos=-3;\n"
                             "1.R=1;\n1.G=1;\n1.B=1;\n1.A=1;\n2.R=7;\n2.G=7;\n2.B=7;\n2.A=7;\n"));
    EXPECT_EQ(entry(*buffer, 0), (Rgba{1, 1, 1, 1}));
    // The segment runs from 1 to 7, so entry 255 is 1 + 6 * 255 / 1024 = 2.49, cut to 2.
    EXPECT_EQ(entry(*buffer, 255), (Rgba{2, 2, 2, 2}));
}

// Counts far outside the table read as no stops or as the table's 256, never as count - 1
// overflowing or a loop over two billion stops.
TEST_F(AGGBuffer, StopCountsOutsideTheTableAreBounded) {
    auto buffer = canvas(20);
    // With the count read as no stops, the table still has to be filled: stop 0's keys give one
    // flat colour from end to end, its alpha of 40 included.
    buffer->setColor(*colors("count=-2147483648;\n0.R=10;\n0.G=20;\n0.B=30;\n0.A=40;\n"));
    EXPECT_EQ(entry(*buffer, 0), (Rgba{10, 20, 30, 40}));
    EXPECT_EQ(entry(*buffer, 255), (Rgba{10, 20, 30, 40}));
    buffer->setColor(*colors("count=2147483647;\n0.R=0;\n0.G=0;\n0.B=0;\n0.A=255;\n0.pos=0;\n"
                             "1.R=255;\n1.G=255;\n1.B=255;\n1.A=255;\n1.pos=1;\n"));
    EXPECT_EQ(entry(*buffer, 0), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(entry(*buffer, 255)[3], 255);
}

TEST_F(AGGBuffer, BlurSpreadsInkAndStopsAtItsLimits) {
    auto sharp = canvas();
    sharp->setSolidColor(255, 255, 255, 255);
    sharp->drawGlyph('I', 20, 45);
    const std::vector<uint8_t> before = bytes(*sharp);
    // The same canvas takes all four radii in turn, so a change made by one of them would also
    // show in the comparisons after it.
    for (double radius : {0.0, 0.4, -1.0, -5.0}) {
        sharp->blur(radius);
        EXPECT_EQ(bytes(*sharp), before) << radius;
    }
    // Find the first column right of the stem that the sharp glyph leaves empty on row 30.
    int edge = 20;
    // Goes on while this column has ink or the one before it has none, so it stops just past the
    // stem, not in the gap left of it. The limit of 59 also keeps edge + 1, read further down,
    // inside the 60 wide row.
    while (at(*sharp, edge, 30)[3] != 0 || at(*sharp, edge - 1, 30)[3] == 0) {
        ++edge;
        ASSERT_LT(edge, 59);
    }
    auto soft = canvas();
    soft->setSolidColor(255, 255, 255, 255);
    soft->drawGlyph('I', 20, 45);
    soft->blur(1);
    EXPECT_GT(at(*soft, edge, 30)[3], 0);
    // Radius 1 may carry ink one column outwards and no further.
    EXPECT_EQ(at(*soft, edge + 1, 30)[3], 0);

    auto capped = canvas();
    capped->setSolidColor(255, 255, 255, 255);
    capped->drawGlyph('I', 20, 45);
    auto widest = canvas();
    widest->setSolidColor(255, 255, 255, 255);
    widest->drawGlyph('I', 20, 45);
    // Blur changes the pixels in place, so the two radii need canvases of their own. Equal bytes
    // show that a huge radius is cut to 254.
    capped->blur(1000000);
    widest->blur(254);
    EXPECT_EQ(bytes(*capped), bytes(*widest));
}

TEST_F(AGGBuffer, WithoutFontBytesNothingIsDrawn) {
    PLKZAGGBuffer buffer(20, 20);
    buffer.setFont("/assets/fonts/absent.ttf");
    buffer.setFontSize(12);
    buffer.setSolidColor(255, 255, 255, 255);
    buffer.drawGlyph('A', 2, 15);
    EXPECT_EQ(alphaSum(buffer), 0);
    // A negative height becomes 0, and blur has to cope with a canvas that has no pixels at all.
    PLKZAGGBuffer empty(0, -4);
    empty.blur(3);
    EXPECT_EQ(empty.getHeight(), 0);
}

} // namespace
