/*
 * Tests the asset generator's classes and its program by handing them text descriptions and
 * examining what comes out. linesOf stores a description in a temporary file and parses it; draw
 * runs the lines through a PictureMaker, and the picture tests read single pixels with pixel and
 * expectNear. The sound tests measure synthesised samples, with zeroCrossings for pitch and peak
 * for level, and decode an encoded stream from memory. Two tests read the checked-in content
 * instead, and the last one runs the built program, so the build's asset tree must exist
 * beforehand.
 */
#include "Canvas.h"
#include "Description.h"
#include "PictureMaker.h"
#include "SoundMaker.h"

#include "platform/PLImageDecoders.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace assetgen;

namespace {

// The file name d.txt matters: the parser puts it in front of its messages, and the test of faulty
// descriptions looks for "d.txt:1".
std::vector<Line> linesOf(const std::string& text) {
    const std::string path = testenv::makeTempDir("desc") + "/d.txt";
    testenv::writeFile(path, text);
    return readLines(path);
}

// Returns the pictures by value, so they outlive the maker. Errors of the parser or the maker pass
// through as exceptions, which the tests of bad input catch.
std::map<std::string, Canvas> draw(const std::string& text) {
    PictureMaker maker(MERCANTO_TRUETYPE_DIR);
    maker.run(linesOf(text));
    return maker.pictures();
}

// Pixels lie row by row, four bytes each in the order red, green, blue, alpha. The coordinates are
// not checked, so they must lie inside the canvas.
std::vector<int> pixel(const Canvas& c, int x, int y) {
    const uint8_t* p = &c.rgba[(size_t(y) * c.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Compares channel by channel, alpha included, so one tolerance covers both colour and opacity.
// Both vectors need four entries.
void expectNear(const std::vector<int>& got, const std::vector<int>& want, int tolerance,
                const std::string& what) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(got[i], want[i], tolerance) << what << " channel " << i;
    }
}

TEST(PictureMaker, ShapesAndGradientsLandWhereTheDescriptionPutsThem) {
    const auto pictures =
        draw("picture p.png 100 60\n"
             "  rect 0 0 50 20 #ff0000\n"
             "  rect 50 0 50 60 vgrad #000000 #ffffff\n"
             "  rect 0 20 50 20 hgrad #0000ff #00ff00 # a comment after the paint\n"
             "  ellipse 25 50 8 8 #00ff0080\n"
             "  poly 60,5 90,5 75,25 none stroke=#ff00ff strokeWidth=2\n");
    const Canvas& c = pictures.at("p.png");
    struct Case {
        int x, y;
        std::vector<int> rgba;
        int tolerance;
        const char* what;
    };
    // The gradients run over their own rectangle: row 30 of 60 is about half way from black to
    // white, so about 128. The ellipse keeps its full green of 255 beside an alpha of 0x80 = 128,
    // which shows that colours are not multiplied by alpha. At row 12 the gradient is near 53; the
    // tolerance of 90 around 128 accepts 38 to 218, while the outline's red of 255 would fail.
    const Case cases[] = {
        {10, 10, {255, 0, 0, 255}, 0, "solid rectangle"},
        {75, 0, {3, 3, 3, 255}, 6, "top of the vertical gradient"},
        {75, 59, {252, 252, 252, 255}, 6, "bottom of the vertical gradient"},
        {75, 30, {128, 128, 128, 255}, 6, "middle of the vertical gradient"},
        {1, 30, {0, 3, 252, 255}, 8, "left of the horizontal gradient"},
        {48, 30, {0, 245, 10, 255}, 12, "right of the horizontal gradient"},
        {25, 50, {0, 255, 0, 128}, 2, "half-transparent ellipse on nothing"},
        {10, 55, {0, 0, 0, 0}, 0, "outside every shape"},
        {75, 5, {255, 0, 255, 255}, 60, "the outline of an unfilled polygon"},
        {75, 12, {128, 128, 128, 255}, 90, "inside the unfilled polygon: the gradient shows"},
    };
    for (const Case& k : cases) {
        expectNear(pixel(c, k.x, k.y), k.rgba, k.tolerance, k.what);
    }
}

TEST(PictureMaker, DraftsAreCutIntoPartsAndNotWritten) {
    PictureMaker maker(MERCANTO_TRUETYPE_DIR);
    // The crop is x, y, width, height: 4,1,4,3 takes columns 4 to 7 and rows 1 to 3, which is the
    // blue half without its top row.
    maker.run(linesOf("picture whole.png 8 4 draft\n"
                      "  rect 0 0 4 4 #ff0000\n"
                      "  rect 4 0 4 4 #0000ff\n"
                      "derive right.png from whole.png crop=4,1,4,3\n"));
    EXPECT_TRUE(maker.isDraft("whole.png"));
    EXPECT_FALSE(maker.isDraft("right.png"));
    const Canvas& right = maker.pictures().at("right.png");
    EXPECT_EQ(right.width, 4);
    EXPECT_EQ(right.height, 3);
    expectNear(pixel(right, 0, 0), {0, 0, 255, 255}, 0, "the right half");
    // In turn: a crop reaching column 10 of a picture 8 wide, a crop of no width, and one with a
    // number too few.
    for (const char* bad : {"crop=6,0,4,4", "crop=0,0,0,4", "crop=1,2,3"}) {
        EXPECT_THROW(draw(std::string("picture a.png 8 4\nderive b.png from a.png ") + bad + "\n"),
                     std::runtime_error)
            << bad;
    }
}

TEST(PictureMaker, DerivedVariantsFollowTheirPicture) {
    const auto pictures = draw("picture b.png 4 8\n"
                               "  rect 0 0 4 8 #804020\n"
                               "derive bOver.png from b.png brighten=0.5\n"
                               "derive bDown.png from b.png darken=0.5 shift=2\n"
                               "derive bOff.png from b.png grey=1 alpha=0.5\n"
                               "derive bTiled.png from b.png\n"
                               "  rect 0 6 4 2 #00ff00\n");
    // Brightening by 0.5 goes half the way to white: 128 + 127 / 2 = 191.5, so 192, and likewise
    // 64 gives 160 and 32 gives 144. Darkening by 0.5 halves each channel. Alpha stays at 255 in
    // both.
    expectNear(pixel(pictures.at("bOver.png"), 1, 4), {192, 160, 144, 255}, 1, "brightened");
    expectNear(pixel(pictures.at("bDown.png"), 1, 4), {64, 32, 16, 255}, 1, "darkened");
    // A shift of 2 leaves rows 0 and 1 empty, so row 1 is clear while row 4 above still shows the
    // picture.
    expectNear(pixel(pictures.at("bDown.png"), 1, 1), {0, 0, 0, 0}, 0, "rows shifted down");
    // 38.4 + 37.76 + 3.52 = 79.68, so the grey is 80. The alpha factor of 0.5 takes 255 to about
    // 128.
    const int lum = static_cast<int>(std::lround(0.3 * 128 + 0.59 * 64 + 0.11 * 32));
    expectNear(pixel(pictures.at("bOff.png"), 1, 4), {lum, lum, lum, 128}, 1, "greyed");
    // Shapes after a derive draw on the new picture only.
    expectNear(pixel(pictures.at("bTiled.png"), 1, 4), {128, 64, 32, 255}, 0, "kept");
    expectNear(pixel(pictures.at("bTiled.png"), 1, 7), {0, 255, 0, 255}, 0, "drawn over");
    expectNear(pixel(pictures.at("b.png"), 1, 7), {128, 64, 32, 255}, 0, "the source unchanged");
}

// A thumbnail's special looks: the backdrop disc knocked out leaves the goods' own outline (and
// what the goods enclose), the inverted look turns each colour to its opposite.
TEST(PictureMaker, KnockoutKeepsTheObjectsOutlineAndInvertTurnsItsColours) {
    // The disc and the 4 by 4 spot in the square share the same white, so colour alone cannot
    // decide what is knocked out: only the white outside the square's outline may go. The knockout
    // colour is that of the source picture; after darken=1 or invert=1 the disc would be black and
    // no longer match #ffffff.
    const auto pictures = draw("picture t.png 32 32\n"
                               "  ellipse 16 16 15 15 #ffffff\n"
                               "  rect 8 8 16 16 #d62828 stroke=#000000 strokeWidth=2\n"
                               "  rect 14 14 4 4 #ffffff\n"
                               "derive tDark.png from t.png darken=1 knockout=#ffffff\n"
                               "derive tInverted.png from t.png invert=1 knockout=#ffffff\n"
                               "derive tWhole.png from t.png invert=1\n");
    const Canvas& dark = pictures.at("tDark.png");
    expectNear(pixel(dark, 12, 12), {0, 0, 0, 255}, 0, "the object, dark");
    expectNear(pixel(dark, 16, 16), {0, 0, 0, 255}, 0, "a white spot inside the object stays");
    expectNear(pixel(dark, 16, 3), {0, 0, 0, 0}, 0, "the disc around it is cleared");
    expectNear(pixel(dark, 4, 16), {0, 0, 0, 0}, 0, "on every side");
    expectNear(pixel(dark, 0, 0), {0, 0, 0, 0}, 0, "the clear corner stays clear");
    const Canvas& inverted = pictures.at("tInverted.png");
    // Each channel becomes 255 minus itself: 214 gives 41 and 40 gives 215, with alpha untouched.
    expectNear(pixel(inverted, 12, 12), {255 - 0xd6, 255 - 0x28, 255 - 0x28, 255}, 1, "inverted");
    expectNear(pixel(inverted, 16, 3), {0, 0, 0, 0}, 0, "no disc");
    expectNear(pixel(pictures.at("tWhole.png"), 16, 3), {0, 0, 0, 255}, 1,
               "without knockout the disc stays, inverted");
    expectNear(pixel(pictures.at("t.png"), 16, 3), {255, 255, 255, 255}, 0, "the source unchanged");
}

// The captions the checked-in content writes on pictures of goods (the balloons', the intro
// pad's and the minigames' thumbnails): the goods' own name or none, never three capitals
// standing for it.
TEST(ContentDescriptions, GoodsThumbnailsCarryTheirNameOrNoCaption) {
    // "floor/Rio_Fruit/mall1_dept1_goods_red_apple_tmb_negative.png" -> "apple".
    auto goodsOf = [](const std::string& picture) {
        // The name lies between the two markers, and "_goods_" is 7 characters long. A picture
        // without both markers in this order gives "", which the loop below takes as not being of
        // goods.
        const size_t goods = picture.find("_goods_"), tmb = picture.find("_tmb");
        if (goods == std::string::npos || tmb == std::string::npos || tmb < goods) {
            return std::string();
        }
        const std::string key = picture.substr(goods + 7, tmb - goods - 7);
        // Drops the first word of the key: "red_apple" gives "apple". For a key without an
        // underscore find gives npos, and npos + 1 wraps to 0, so the whole key is kept.
        return key.substr(key.find('_') + 1);
    };
    int thumbnails = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(MERCANTO_CONTENT_DIR) / "pictures")) {
        std::string picture;
        for (const Line& line : readLines(entry.path().string())) {
            const std::string command = line.words.empty() ? "" : line.word(0);
            if (command == "picture" || command == "derive") {
                // Remembered for the lines that follow: a text line belongs to the last picture or
                // derive line above it.
                picture = line.word(1);
                thumbnails += !goodsOf(picture).empty();
                continue;
            }
            const bool intro = picture.rfind("play/pic_intro", 0) == 0;
            if (command != "text" || (goodsOf(picture).empty() && !intro)) {
                continue;
            }
            // Word 5 is the caption, after the command, x, y, size and colour. The lowered copy
            // serves the comparison with the file name, while the capitals check needs the word as
            // written.
            std::string caption = line.word(5);
            for (char& c : caption) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            const std::string where = line.file + ":" + std::to_string(line.number);
            // An intro picture has no goods name to be held against, so its caption is compared
            // with itself and only the check for three capitals can fail.
            EXPECT_EQ(caption, intro ? caption : goodsOf(picture)) << where;
            // Applies to a goods name of three letters too: written in capitals it passes the
            // comparison above and fails here.
            EXPECT_FALSE(line.word(5).size() == 3 &&
                         std::all_of(line.word(5).begin(), line.word(5).end(),
                                     [](char c) { return c >= 'A' && c <= 'Z'; }))
                << where << ": a placeholder caption " << line.word(5);
        }
    }
    // Without a lower bound the test would pass on an empty folder or after a change of the naming
    // scheme, having checked nothing.
    EXPECT_GT(thumbnails, 60) << "the goods thumbnails and their special looks were read";
}

// The captions of the malls' pictures: each mall's map calls it by the name the strings table
// gives it, and the world view names only malls the table knows.
TEST(ContentDescriptions, MallPicturesCallEachMallByItsName) {
    const std::string strings =
        testenv::readFile((fs::path(MERCANTO_CONTENT_DIR) / "tree" / "strings.xml").string());
    std::map<std::string, std::string> names;
    // Matches two neighbouring cells of a spreadsheet row: the first capture is the key, such as
    // mall.1, and the second the text of the cell after it. A cell of another form between them
    // would stop the match.
    const std::regex row(R"(>(mall\.\d+)</Data></Cell>\s*<Cell><Data[^>]*>([^<]*)<)");
    for (std::sregex_iterator it(strings.begin(), strings.end(), row), end; it != end; ++it) {
        std::string name = (*it)[2];
        for (char& c : name) {
            // The pictures write the names in capitals and the comparison below is exact, so the
            // table's names are raised first.
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        names[(*it)[1]] = name;
    }
    // An unreadable strings file comes back as "", which leaves no names and stops the test here.
    ASSERT_GE(names.size(), 2u);
    // Picture names by prefix and the string key of the mall they show; "" for any mall.
    const std::pair<const char*, const char*> pictures[] = {
        {"map/mapZoom_Rio_", "mall.1"},
        {"map/mapZoomPast_Rio", "mall.1"},
        {"map/mapZoom_China_", "mall.2"},
        {"map/mapZoomPast_China", "mall.2"},
        {"map/malAll_", ""},
    };
    std::map<std::string, int> captions;
    for (const auto& entry : fs::directory_iterator(fs::path(MERCANTO_CONTENT_DIR) / "pictures")) {
        // Three states: null for a picture outside the table, whose captions are skipped, "" for
        // one that may name any known mall, and otherwise the key of the one mall allowed.
        const char* mall = nullptr;
        std::string prefix;
        for (const Line& line : readLines(entry.path().string())) {
            const std::string command = line.words.empty() ? "" : line.word(0);
            if (command == "picture" || command == "derive") {
                mall = nullptr;
                for (const auto& picture : pictures) {
                    if (line.word(1).rfind(picture.first, 0) == 0) {
                        mall = picture.second, prefix = picture.first;
                    }
                }
                continue;
            }
            if (command != "text" || !mall) {
                continue;
            }
            ++captions[prefix];
            const std::string where = line.file + ":" + std::to_string(line.number);
            const std::string caption = line.word(5);
            if (*mall) {
                EXPECT_EQ(caption, names[mall]) << where;
            } else {
                EXPECT_TRUE(std::any_of(names.begin(), names.end(),
                                        [&](const auto& name) { return name.second == caption; }))
                    << where << ": " << caption;
            }
        }
    }
    // Looks up each prefix rather than walking the counts, because a prefix with no caption has no
    // entry; operator[] then gives 0 and the check fails.
    for (const auto& picture : pictures) {
        EXPECT_GT(captions[picture.first], 0) << picture.first;
    }
}

// Ink bounds of the non-transparent pixels.
struct Ink {
    // Starts inside out, so the first inked pixel sets all four sides. With no ink at all right
    // stays at -1, which the caption test uses to notice an empty picture.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
Ink inkOf(const Canvas& c) {
    Ink ink;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            // Counts faint edge pixels too, so the bounds can lie a pixel outside the solid part
            // of a letter.
            if (pixel(c, x, y)[3] > 0) {
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            }
        }
    }
    return ink;
}

// The point is the middle of the caption unless align says otherwise; vertically it is always the
// middle of the capitals. "HELLO" has no descenders, so its ink bounds are those of the capitals.
// The tolerances leave room for the blank margin a font puts beside its letters.
TEST(PictureMaker, CaptionsAreAlignedOnTheirPointAndCentredOnTheCapitals) {
    const auto pictures = draw("picture c.png 300 80\n"
                               "  text 150 40 32 #ffffff \"HELLO\"\n"
                               "picture l.png 300 80\n"
                               "  text 20 40 32 #ffffff \"HELLO\" align=left\n"
                               "picture r.png 300 80\n"
                               "  text 280 40 32 #ffffff \"HELLO\" align=right\n");
    const Ink centre = inkOf(pictures.at("c.png"));
    ASSERT_GE(centre.right, 0) << "the caption drew nothing";
    EXPECT_NEAR((centre.left + centre.right) / 2.0, 150, 4);
    EXPECT_NEAR((centre.top + centre.bottom) / 2.0, 40, 3);
    EXPECT_NEAR(centre.bottom - centre.top, 23, 3) << "capitals of a 32-pixel font";
    EXPECT_NEAR(inkOf(pictures.at("l.png")).left, 20, 4);
    EXPECT_NEAR(inkOf(pictures.at("r.png")).right, 280, 4);
    // Two pixels in from the leftmost ink passes the soft edge and lands in the solid stem.
    expectNear(pixel(pictures.at("c.png"), centre.left + 2, 40), {255, 255, 255, 255}, 0,
               "the stem of the H");
}

// Messages count lines and words from 1: "picture a.png 10" has three words, so the missing height
// is word 4. Only a part of the message is searched for, which lets a folder stand before d.txt.
TEST(PictureMaker, FaultyDescriptionsNameTheirLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"picture a.png 10\n", "d.txt:1: missing word 4"},
        {"picture a.png 10 10\n  rect 0 0 5 5 #12345\n", "d.txt:2: bad colour #12345"},
        {"picture a.png 10 10\n  rect 0 0 5 5 plaid\n", "d.txt:2: unknown paint plaid"},
        {"picture a.png 10 10\n  rect 0 0 x 5 #ffffff\n", "d.txt:2: not a number: x"},
        {"  rect 0 0 5 5 #ffffff\n", "d.txt:1: drawing outside a picture"},
        {"derive b.png from a.png\n", "d.txt:1: no picture a.png"},
        {"picture a.png 4 4\npicture a.png 4 4\n", "d.txt:2: picture drawn twice: a.png"},
        {"picture a.png 10 10\n  text 5 5 9 #ffffff \"open\n", "d.txt:2: unclosed quote"},
        {"picture a.png 10 10\n  poly 1,1 2,2 #ffffff\n", "d.txt:2: a polygon needs three points"},
        {"picture a.png 10 10\n  star 1 1 #ffffff\n", "d.txt:2: unknown command star"},
    };
    for (const auto& k : cases) {
        try {
            draw(k.text);
            // Reached only when the maker threw nothing; it records the failure and the loop goes
            // on to the next case.
            ADD_FAILURE() << "accepted: " << k.text;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(k.message), std::string::npos)
                << error.what() << " for " << k.text;
        }
    }
}

TEST(PictureMaker, PngsDecodeToTheDrawnPixelsAndEncodeTheSameEveryTime) {
    // The paint ends in alpha 0x80 and the corners stay empty, so the exact comparison below also
    // covers partly and fully transparent pixels.
    const auto pictures = draw("picture g.png 33 17\n"
                               "  rrect 1 1 31 15 5 rgrad #ffee00 #2040a080 stroke=#000000\n");
    const Canvas& c = pictures.at("g.png");
    const std::string png = encodePng(c);
    EXPECT_EQ(png, encodePng(c));
    PLMemoryReader reader(reinterpret_cast<const uint8_t*>(png.data()), png.size());
    std::vector<uint8_t> rgba;
    int32_t width = 0, height = 0;
    ASSERT_TRUE(decodePng(reader, rgba, width, height));
    EXPECT_EQ(width, 33);
    EXPECT_EQ(height, 17);
    EXPECT_EQ(rgba, c.rgba);
    // tIME is the PNG chunk for the time of last change; with it the bytes would differ from run
    // to run.
    EXPECT_EQ(png.find("tIME"), std::string::npos);
}

TEST(SoundMaker, NoteNamesGiveEqualTemperedFrequencies) {
    const Line line = linesOf("tone\n").front();
    const struct {
        const char* name;
        double hz;
    } cases[] = {{"A4", 440.0},    {"C4", 261.626}, {"A#4", 466.164}, {"Bb4", 466.164},
                 {"C6", 1046.502}, {"A2", 110.0},   {"E5", 659.255}};
    // Each semitone is a factor of 2^(1/12) from A4 = 440: C4 lies nine below, 440 * 2^(-9/12) =
    // 261.626. A#4 and Bb4 are the same key and must agree.
    for (const auto& k : cases) {
        EXPECT_NEAR(noteFrequency(line, k.name), k.hz, 0.01) << k.name;
    }
    // An unknown letter, two names without an octave, and a small letter.
    for (const char* bad : {"H4", "A", "C#", "c4"}) {
        EXPECT_THROW(noteFrequency(line, bad), std::runtime_error) << bad;
    }
}

// A plain wave changes sign twice in a cycle, so crossings per second are twice the frequency.
// Zero counts as positive, which means silence gives no crossings.
int zeroCrossings(const std::vector<float>& s, size_t from, size_t to) {
    int count = 0;
    for (size_t i = from + 1; i < to; ++i) {
        count += (s[i - 1] < 0) != (s[i] < 0);
    }
    return count;
}

// The largest distance from zero in [from, to); an empty range gives 0.
float peak(const std::vector<float>& s, size_t from, size_t to) {
    float p = 0;
    for (size_t i = from; i < to; ++i) {
        p = std::max(p, std::fabs(s[i]));
    }
    return p;
}

TEST(SoundMaker, TonesHaveTheirPitchLevelAndPlace) {
    const std::vector<float> s =
        SoundMaker::synthesise(linesOf("tone 0.5 1 A4 wave=sine amp=0.5\n"), 2.0);
    ASSERT_EQ(s.size(), size_t(2 * kSampleRate));
    const size_t r = kSampleRate;
    EXPECT_EQ(peak(s, 0, r / 2), 0.0f) << "silence before the tone";
    // The tone sounds from 0.5 to 1.5 s. The window from 0.6 to 1.1 s stays clear of its start and
    // end, and 440 Hz gives 440 crossings in that half second, so 880 per second.
    EXPECT_NEAR(zeroCrossings(s, r / 2 + r / 10, r + r / 10) / 0.5, 880, 4);
    EXPECT_NEAR(peak(s, r / 2 + r / 10, r + r / 10), 0.5, 0.01);
    // Ten samples of slack allow for rounding at the tone's end.
    EXPECT_EQ(peak(s, r + r / 2 + 10, 2 * r), 0.0f) << "silence after the tone";
}

TEST(SoundMaker, MelodiesStepByBeatsAndRestOnR) {
    const std::vector<float> s =
        SoundMaker::synthesise(linesOf("melody 0 0.25 A4:2 R:1 A5:1 wave=sine amp=0.4\n"), 1.0);
    // One beat of 0.25 s in samples. A4 fills beats 0 and 1, the rest beat 2 and A5 beat 3.
    const size_t q = kSampleRate / 4;
    // The window is 1.25 beats, or 0.3125 s, in which 440 Hz crosses zero 275 times. One crossing
    // more or less shifts the result by 3.2, hence the tolerance of 8.
    EXPECT_NEAR(zeroCrossings(s, q / 4, q + q / 2) / (1.25 * 0.25), 880, 8);
    EXPECT_EQ(peak(s, 2 * q + 10, 3 * q), 0.0f) << "the rest";
    // Half a beat is 0.125 s and should hold 220 crossings; here a single one counts for 8.
    EXPECT_NEAR(zeroCrossings(s, 3 * q + 100, 3 * q + q / 2 + 100) / 0.125, 1760, 20);
}

TEST(SoundMaker, NoiseAndEncodingRepeatExactly) {
    const auto lines = linesOf("tone 0 0.3 100 wave=noise amp=0.3 decay=4\n");
    const std::vector<float> a = SoundMaker::synthesise(lines, 0.3);
    // Holds only if the noise starts from the same state on each call, with no generator carried
    // over.
    EXPECT_EQ(a, SoundMaker::synthesise(lines, 0.3));
    // Guards against two silent results, which would be equal as well.
    EXPECT_GT(peak(a, 0, a.size()), 0.2f);
    EXPECT_EQ(encodeVorbis(a, 0.3f), encodeVorbis(a, 0.3f));
}

// Reading position in a string that it only points to, so the string must outlive the decoder.
struct MemoryFile {
    const std::string* bytes;
    size_t at = 0;
};

// Follows the contract of fread: copies what is left at most, moves on, and returns whole items, 0
// at the end. The test on size avoids a division by zero.
size_t readMemory(void* out, size_t size, size_t count, void* source) {
    MemoryFile* f = static_cast<MemoryFile*>(source);
    const size_t n = std::min(size * count, f->bytes->size() - f->at);
    std::memcpy(out, f->bytes->data() + f->at, n);
    f->at += n;
    return size ? n / size : 0;
}

TEST(SoundMaker, EncodedStreamsDecodeToTheirLengthAndLevel) {
    const std::vector<float> tone =
        SoundMaker::synthesise(linesOf("tone 0 0.5 E5 wave=triangle amp=0.6\n"), 0.5);
    const std::string ogg = encodeVorbis(tone, 0.3f);
    MemoryFile file{&ogg};
    OggVorbis_File vf;
    // Without a seek function vorbisfile treats the source as a stream to be read once from front
    // to back, and without a close function ov_clear leaves the source alone.
    const ov_callbacks callbacks = {readMemory, nullptr, nullptr, nullptr};
    ASSERT_EQ(ov_open_callbacks(&file, &vf, nullptr, 0, callbacks), 0);
    EXPECT_EQ(ov_info(&vf, -1)->channels, 1);
    EXPECT_EQ(ov_info(&vf, -1)->rate, kSampleRate);
    std::vector<float> decoded;
    int section = 0;
    float** pcm = nullptr;
    // ov_read_float returns frames per channel, 0 at the end and a negative value on an error. The
    // buffers belong to the decoder and last only until the next call, so they are copied; pcm[0]
    // is enough for one channel.
    for (long n; (n = ov_read_float(&vf, &pcm, 4096, &section)) > 0;) {
        decoded.insert(decoded.end(), pcm[0], pcm[0] + n);
    }
    ov_clear(&vf);
    // Vorbis codes in blocks, so an exact length shows that the stream's end position cuts off the
    // padding of the last one. The level is only near 0.6 because the coding is lossy.
    EXPECT_EQ(decoded.size(), tone.size());
    EXPECT_NEAR(peak(decoded, 0, decoded.size()), 0.6, 0.06);
}

// The generator run again on the checked-in description gives exactly the tree the build
// made, and leaves nothing else in its output folder.
TEST(AssetGenerator, SameDescriptionGivesTheSameBytes) {
    const fs::path built = fs::path(MERCANTO_BINARY_DIR) / "bin" / "assets";
    const fs::path again = fs::path(testenv::makeTempDir("assets")) / "assets";
    // Planted before the run: if the generator left it there, the file lists below would differ.
    ASSERT_TRUE(testenv::writeFile((again / "stale.txt").string(), "left over"));
    const std::string command = std::string(MERCANTO_BINARY_DIR) + "/bin/assetgen '" +
                                MERCANTO_CONTENT_DIR + "' '" + again.string() + "' '" +
                                MERCANTO_TRUETYPE_DIR + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<std::string> builtFiles, madeFiles;
    for (const auto& e : fs::recursive_directory_iterator(built)) {
        if (e.is_regular_file()) {
            builtFiles.push_back(fs::relative(e.path(), built).string());
        }
    }
    for (const auto& e : fs::recursive_directory_iterator(again)) {
        if (e.is_regular_file()) {
            madeFiles.push_back(fs::relative(e.path(), again).string());
        }
    }
    // Folder iteration has no fixed order, so both lists are sorted before they are compared.
    std::sort(builtFiles.begin(), builtFiles.end());
    std::sort(madeFiles.begin(), madeFiles.end());
    // Must stop the test on a difference, since readFile gives "" for a missing file and the loop
    // would report misleading contents.
    ASSERT_EQ(madeFiles, builtFiles);
    for (const std::string& name : builtFiles) {
        EXPECT_EQ(testenv::readFile((again / name).string()),
                  testenv::readFile((built / name).string()))
            << name;
    }
}

} // namespace
