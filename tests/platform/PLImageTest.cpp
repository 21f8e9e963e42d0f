/*
 * Checks the picture decoders end to end: encoded PNG and JPEG bytes are built in memory, written
 * as asset files, and loaded back to compare pixels, sizes and error lines. The small helpers at
 * the top supply samples, hand-made PNG chunks and the RGBA form a decode should give. A plain
 * decode goes through KZRGBABuffer, while PLImage::load adds its own error line and can take a
 * result that PLImage::decodeAhead queued earlier. Results held ahead are state shared between
 * calls, so those tests rely on the order of queueing, finishing, loading, forgetting and
 * stopping.
 */
#include "platform/PLImage.h"

#include "platform/PLImageDecoders.h"
#include "support/ImageFiles.h"
#include "support/LogCapture.h"
#include "support/MountedFilesTest.h"

#include <png.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Pixels = std::vector<uint8_t>;

// A picture 3 wide whose pixels differ, and its RGBA form.
Pixels gradient(int width, int height, int channels) {
    // Each sample is (pixel * 37 + channel * 61 + 5) modulo 256. With three channels, pixel 0 is
    // 5, 66, 127 and pixel 1 is 42, 103, 164. As 37 is odd, a channel repeats a value only after
    // 256 pixels, so swapped or shifted pixels show up in small pictures.
    Pixels out;
    for (int i = 0; i < width * height; ++i) {
        for (int c = 0; c < channels; ++c) {
            out.push_back(static_cast<uint8_t>(i * 37 + c * 61 + 5));
        }
    }
    return out;
}

// Expands 8-bit samples to RGBA. One or two channels mean grey, so the first sample fills red,
// green and blue; with two or four channels the last sample is the alpha, otherwise alpha is 255.
// For example, {8, 100} with two channels becomes 8, 8, 8, 100. The sample count must be a
// multiple of the channels, or the last pixel reads past the end.
Pixels toRgba(const Pixels& samples, int channels) {
    Pixels out;
    for (size_t i = 0; i < samples.size(); i += channels) {
        for (int c = 0; c < 3; ++c) {
            out.push_back(samples[i + (channels >= 3 ? c : 0)]);
        }
        out.push_back(channels == 4 || channels == 2 ? samples[i + channels - 1] : 255);
    }
    return out;
}

// Builds one PNG chunk: length, four-letter type, data, checksum, with both numbers big-endian as
// PNG requires. The length counts the data alone, while the checksum covers the type as well,
// which is why the two are joined in body first. The type must point to at least four characters.
std::string pngChunk(const char* type, const std::string& data) {
    std::string out;
    const uint32_t n = static_cast<uint32_t>(data.size());
    out += {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    const std::string body = std::string(type, 4) + data;
    out += body;
    const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size());
    out += {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    return out;
}

// A PNG that declares a size and carries a scrap of image data.
std::string declaredPng(uint32_t width, uint32_t height) {
    std::string ihdr;
    // PNG stores width and then height as four big-endian bytes each, so 8192 becomes 00 00 20 00.
    for (uint32_t v : {width, height}) {
        ihdr += {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    }
    // The rest of the header says eight bits per sample, RGBA and no interlacing, so the declared
    // size is the only unusual thing about the file.
    ihdr += {8, 6, 0, 0, 0};
    // The explicit lengths matter: the image data holds zero bytes, and a string built from the
    // bare literal would end at the first of them.
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) +
           pngChunk("IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9));
}

// Gives the tests one route from encoded bytes to pixels: decode writes the bytes as an asset,
// opens that asset by its /assets/ path, and copies size and pixels out before the buffer goes. On
// failure it returns false and leaves rgba, w and h as they were, so callers must look at the
// result first.
class ImageTest : public MountedFilesTest {
protected:
    bool decode(const std::string& relative, const std::string& bytes, Pixels& rgba, int& w,
                int& h) {
        writeAsset(relative, bytes);
        auto buffer = KZRGBABuffer::createFromFile("/assets/" + relative);
        if (!buffer) {
            return false;
        }
        w = buffer->getWidth();
        h = buffer->getHeight();
        // Widening before multiplying keeps the byte count from being computed in int.
        rgba.assign(buffer->getBytes(), buffer->getBytes() + size_t(w) * h * 4);
        return true;
    }
};

// Each case pairs a PNG description with the exact RGBA bytes it must decode to. The cases hold
// copies of the description, so one description can be altered step by step, and whatever is not
// set again carries over to the next case.
TEST_F(ImageTest, PngVariantsDecodeToEightBitRgba) {
    struct Case {
        const char* name;
        testimg::PngSpec spec;
        Pixels expected;
    };
    std::vector<Case> cases;
    {
        testimg::PngSpec s;
        s.width = 3;
        s.height = 2;
        s.colourType = PNG_COLOR_TYPE_RGB;
        s.samples = gradient(3, 2, 3);
        cases.push_back({"opaque RGB gets alpha 255", s, toRgba(s.samples, 3)});
        s.colourType = PNG_COLOR_TYPE_RGBA;
        s.samples = gradient(3, 2, 4);
        cases.push_back({"RGBA as it is", s, toRgba(s.samples, 4)});
        s.interlaced = true;
        // At 9 x 7 neither side is a multiple of the 8 x 8 interlace pattern, so some passes end
        // partway through it.
        s.width = 9;
        s.height = 7;
        s.samples = gradient(9, 7, 4);
        cases.push_back({"interlaced RGBA", s, toRgba(s.samples, 4)});
    }
    {
        testimg::PngSpec s;
        s.width = 2;
        s.height = 2;
        s.colourType = PNG_COLOR_TYPE_PALETTE;
        // Entry 0 is (10, 20, 30) with alpha 0 and entry 1 is (200, 100, 50) with alpha 128. The
        // samples are indices, so 0, 1, 1, 0 picks the outer pixels from the first entry and the
        // middle two from the second.
        s.palette = {10, 20, 30, 200, 100, 50};
        s.trns = {0, 128};
        s.samples = {0, 1, 1, 0};
        cases.push_back({"palette with transparency",
                         s,
                         {10, 20, 30, 0, 200, 100, 50, 128, 200, 100, 50, 128, 10, 20, 30, 0}});
    }
    {
        testimg::PngSpec s;
        s.width = 2;
        s.height = 1;
        s.colourType = PNG_COLOR_TYPE_RGBA;
        s.bitDepth = 16;
        // Samples are big-endian pairs, and the expected result keeps the high byte of each:
        // 0x1234 gives 0x12. The pair 0x00FF is the telling one, since scaling with rounding would
        // give 1 where dropping the low byte gives 0.
        s.samples = {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00, 0x80, 0x01,
                     0x00, 0xFF, 0x7F, 0x80, 0x40, 0x00, 0xFF, 0xFF};
        cases.push_back({"16-bit", s, {0x12, 0xAB, 0xFF, 0x80, 0x00, 0x7F, 0x40, 0xFF}});
    }
    {
        testimg::PngSpec s;
        s.width = 3;
        s.height = 1;
        s.colourType = PNG_COLOR_TYPE_GRAY;
        s.samples = {0, 100, 255};
        cases.push_back({"grey", s, {0, 0, 0, 255, 100, 100, 100, 255, 255, 255, 255, 255}});
        s.bitDepth = 2;
        // In bits this is 00 01 10 11, and a row 3 wide uses only the first three pairs; the last
        // is padding. Values 0 to 3 are stretched to 0 to 255 in steps of 85, hence 0, 85 and 170.
        s.samples = {0x1B}; // 0, 1, 2 (of 0..3)
        cases.push_back({"2-bit grey", s, {0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255}});
        // The depth has to go back to 8 here, because the description still carries the 2 bits of
        // the case before.
        s.bitDepth = 8;
        s.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
        s.samples = {7, 0, 8, 100, 9, 255};
        cases.push_back({"grey with alpha", s, {7, 7, 7, 0, 8, 8, 8, 100, 9, 9, 9, 255}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pixels rgba;
        int w = 0, h = 0;
        // Every case overwrites the same asset, so a decode that kept an earlier file's result
        // would be caught by the comparison.
        ASSERT_TRUE(decode("variant.png", testimg::encodePng(c.spec), rgba, w, h));
        EXPECT_EQ(w, c.spec.width);
        EXPECT_EQ(h, c.spec.height);
        EXPECT_EQ(rgba, c.expected);
    }
}

// Interlaced files take another path through the decoder than plain ones; both must give the
// same pixels. Noise keeps the files larger than one read chunk, and the odd sizes leave the
// interlace passes partial at the edges.
TEST_F(ImageTest, InterlacedAndPlainPngsDecodeToTheSamePixels) {
    // A fixed seed gives the same files on every run. The lambda holds the seed by reference, so
    // each call goes on from the last and the palette, transparency and samples differ from one
    // another.
    uint32_t seed = 12345;
    auto noise = [&seed](size_t count) {
        Pixels out(count);
        for (uint8_t& v : out) {
            seed = seed * 1664525u + 1013904223u;
            // The top byte is taken because the low bits of a generator of this kind repeat after
            // short cycles, which would make the noise compressible.
            v = static_cast<uint8_t>(seed >> 24);
        }
        return out;
    };
    struct Case {
        const char* name;
        // The last number is really bytes per pixel: 16-bit RGBA has four samples of two bytes,
        // hence 8, and a palette picture has one index byte.
        int colourType, bitDepth, samplesPerPixel;
    } cases[] = {
        {"RGB", PNG_COLOR_TYPE_RGB, 8, 3},
        {"RGBA", PNG_COLOR_TYPE_RGBA, 8, 4},
        {"16-bit RGBA", PNG_COLOR_TYPE_RGBA, 16, 8},
        {"grey with alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2},
        {"palette", PNG_COLOR_TYPE_PALETTE, 8, 1},
    };
    const int width = 211, height = 131;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testimg::PngSpec spec;
        spec.width = width;
        spec.height = height;
        spec.colourType = c.colourType;
        spec.bitDepth = c.bitDepth;
        spec.samples = noise(size_t(width) * height * c.samplesPerPixel);
        if (c.colourType == PNG_COLOR_TYPE_PALETTE) {
            // A full 256 entries makes every random index byte valid, and the matching
            // transparency list gives each entry its own alpha.
            spec.palette = noise(256 * 3);
            spec.trns = noise(256);
        }
        const std::string plainFile = testimg::encodePng(spec);
        // Only the layout in the file changes; samples, palette and transparency stay, so any
        // difference between the two decodes comes from interlacing.
        spec.interlaced = true;
        const std::string interlacedFile = testimg::encodePng(spec);
        // Guards the premise of the test. The smallest case has 211 * 131 = 27641 bytes of
        // samples, and noise hardly compresses, so its file still passes 20480 bytes.
        ASSERT_GT(plainFile.size(), 20480u);

        Pixels plain, interlaced;
        int w = 0, h = 0;
        ASSERT_TRUE(decode("plain.png", plainFile, plain, w, h));
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        ASSERT_TRUE(decode("interlaced.png", interlacedFile, interlaced, w, h));
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        // Without the size check, two empty results would count as equal.
        ASSERT_EQ(plain.size(), size_t(width) * height * 4);
        EXPECT_TRUE(plain == interlaced);
        // toRgba copies bytes as they stand, so it cannot predict palette indices or two-byte
        // samples; those cases rest on the comparison of the two layouts.
        if (c.bitDepth == 8 &&
            (c.colourType == PNG_COLOR_TYPE_RGB || c.colourType == PNG_COLOR_TYPE_RGBA)) {
            EXPECT_TRUE(plain == toRgba(spec.samples, c.samplesPerPixel));
        }
    }
}

// Pictures decoded ahead are what the next load of their path gets, once; files that fail or
// were never named load the usual way, with the usual error lines.
TEST_F(ImageTest, PicturesDecodedAheadServeTheirNextLoadOnce) {
    const Pixels first = gradient(3, 2, 4), second = gradient(2, 2, 4);
    const Pixels grey = {10, 200, 90, 40};
    writeAsset("ahead/a.png", testimg::encodeRgbaPng(3, 2, first));
    writeAsset("ahead/b.JPG", testimg::encodeJpeg(2, 2, 1, grey));
    writeAsset("ahead/broken.png", "not a picture");
    std::vector<std::string> paths = {"/assets/ahead/a.png", "/assets/ahead/b.JPG",
                                      "/assets/ahead/broken.png", "/assets/ahead/missing.png"};
    for (int i = 0; i < 20; ++i) { // enough for every worker to have some
        const std::string name = "ahead/many" + std::to_string(i) + ".png";
        paths.push_back(writeAsset(name, testimg::encodeRgbaPng(2, 2, second)));
    }
    testing::internal::CaptureStderr();
    PLImage::decodeAhead(paths);
    testing::internal::GetCapturedStderr();

    // The files change afterwards: a load that takes a result ahead still shows the old pixels.
    writeAsset("ahead/a.png", testimg::encodeRgbaPng(2, 2, second));
    PLImage::Ptr image = PLImage::load("/assets/ahead/a.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(testimg::rgbaOf(*image), first);
    // The first picture is 3 wide and its replacement 2, so the width tells whether this load got
    // the held result or read the file again.
    image = PLImage::load("/assets/ahead/a.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getWidth(), 2) << "the result ahead serves one load";
    image = PLImage::load("/assets/ahead/b.JPG");
    ASSERT_TRUE(image);
    // Bytes 4 and 5 are the blue and green of the second pixel, which must agree in a grey
    // picture.
    EXPECT_EQ(image->getBgraPixels()[4], image->getBgraPixels()[5]) << "grey";
    for (int i = 0; i < 20; ++i) {
        image = PLImage::load("/assets/ahead/many" + std::to_string(i) + ".png");
        ASSERT_TRUE(image);
        EXPECT_EQ(testimg::rgbaOf(*image), second);
    }

    // The capture starts after the batch was queued, so the counts below cover what is logged from
    // here on: one image line for each of the two failed loads, and the decoder's own line once
    // for the missing file.
    LogCapture log;
    EXPECT_FALSE(PLImage::load("/assets/ahead/broken.png"));
    EXPECT_FALSE(PLImage::load("/assets/ahead/missing.png"));
    EXPECT_EQ(countOf(log.text(), "Could not create image buffer from file"), 2);
    EXPECT_EQ(countOf(log.text(), "RICreateRGBAImageFromPNG: invalid file /assets/ahead/missing"),
              1);

    // What no load took is dropped.
    PLImage::decodeAhead({"/assets/ahead/many0.png"});
    // The queued picture is 2 wide and the new file 3. Once the batch is forgotten, the load has
    // to read the file, so a width of 3 shows that the old result is gone.
    writeAsset("ahead/many0.png", testimg::encodeRgbaPng(3, 2, first));
    PLImage::forgetDecodedAhead();
    image = PLImage::load("/assets/ahead/many0.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getWidth(), 3);
}

// Noise from a seed: files larger than one read chunk, slow enough to decode that a batch
// is still under way when the test acts on it.
Pixels noiseOf(size_t count, uint32_t seed) {
    // The seed is passed by value, so the same count and seed always give the same bytes. A test
    // can therefore rebuild the expected pixels of one picture without keeping them.
    Pixels out(count);
    for (uint8_t& v : out) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<uint8_t>(seed >> 24);
    }
    return out;
}

// A failed load gives an empty vector, so a comparison with expected pixels fails as a test result
// instead of dereferencing null.
Pixels pixelsOf(const PLImage::Ptr& image) {
    return image ? testimg::rgbaOf(*image) : Pixels();
}

// A decoded picture of one colour waits for its load as that colour alone, and loads as it was
// decoded; a picture one pixel off, or too small to matter, waits whole.
TEST_F(ImageTest, PicturesOfOneColourWaitAheadAsTheirColour) {
    struct Case {
        const char* name;
        int side;
        bool onePixelOff;
        size_t heldBytes;
    } cases[] = {
        {"a veil", 256, false, 4},
        {"one pixel off", 256, true, size_t(256) * 256 * 4},
        {"too small to matter", 64, false, size_t(64) * 64 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pixels pixels;
        for (int i = 0; i < c.side * c.side; ++i) {
            pixels.insert(pixels.end(), {20, 140, 90, 128});
        }
        if (c.onePixelOff) {
            // This is the blue byte of the very last pixel, changed from 90 to 91: the smallest
            // difference, in the place that a check of only the first pixels would miss.
            pixels[pixels.size() - 2] = 91;
        }
        const std::string path = writeAsset(std::string("veil/") + c.name + ".png",
                                            testimg::encodeRgbaPng(c.side, c.side, pixels));
        PLImage::decodeAhead({path});
        // Finishing first makes the byte count definite; otherwise it would depend on how far the
        // workers had got.
        PLImage::finishDecodingAhead();
        EXPECT_EQ(PLImage::bytesDecodedAhead(), c.heldBytes);
        PLImage::Ptr image = PLImage::load(path);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getWidth(), c.side);
        EXPECT_EQ(image->getHeight(), c.side);
        EXPECT_TRUE(pixelsOf(image) == pixels);
        // The load takes the result out of the store, which also lets the next case start counting
        // from zero.
        EXPECT_EQ(PLImage::bytesDecodedAhead(), 0u);
    }
}

// What a load takes from the decoders ahead, whether a worker decoded it, the load waited for
// it or decoded it itself before any worker began, is what a plain load decodes: every colour
// form, interlaced or not, and JPEG. Several rounds, so that loads meet jobs in every state.
TEST_F(ImageTest, PicturesDecodedAheadEqualThoseDecodedOnDemand) {
    struct Case {
        const char* file;
        int colourType, bitDepth, samplesPerPixel;
        bool interlaced;
    } cases[] = {
        {"rgb.png", PNG_COLOR_TYPE_RGB, 8, 3, false},
        {"rgba.png", PNG_COLOR_TYPE_RGBA, 8, 4, false},
        {"rgba16.png", PNG_COLOR_TYPE_RGBA, 16, 8, false},
        {"grey.png", PNG_COLOR_TYPE_GRAY, 8, 1, false},
        {"greyalpha.png", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2, true},
        {"palette.png", PNG_COLOR_TYPE_PALETTE, 8, 1, false},
        {"rgb-interlaced.png", PNG_COLOR_TYPE_RGB, 8, 3, true},
    };
    const int width = 173, height = 97;
    std::vector<std::string> paths;
    uint32_t seed = 7;
    for (const Case& c : cases) {
        testimg::PngSpec spec;
        spec.width = width;
        spec.height = height;
        spec.colourType = c.colourType;
        spec.bitDepth = c.bitDepth;
        spec.interlaced = c.interlaced;
        // Advancing the seed gives each file its own noise, so a result handed to the wrong path
        // would not match.
        spec.samples = noiseOf(size_t(width) * height * c.samplesPerPixel, ++seed);
        if (c.colourType == PNG_COLOR_TYPE_PALETTE) {
            spec.palette = noiseOf(256 * 3, ++seed);
            spec.trns = noiseOf(256, ++seed);
        }
        paths.push_back(writeAsset(std::string("same/") + c.file, testimg::encodePng(spec)));
    }
    paths.push_back(writeAsset(
        "same/photo.jpg",
        testimg::encodeJpeg(width, height, 3, noiseOf(size_t(width) * height * 3, ++seed))));
    // The reference pixels are loaded before the first batch is queued, so they come from plain
    // loads and not from a result held ahead.
    std::vector<Pixels> onDemand;
    for (const std::string& path : paths) {
        PLImage::Ptr image = PLImage::load(path);
        ASSERT_TRUE(image) << path;
        onDemand.push_back(pixelsOf(image));
    }
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        // Every round loads each path once and so uses up what it queued, leaving nothing behind
        // for the next round.
        PLImage::decodeAhead(paths);
        // Alternate rounds load from the back, where the workers have not begun.
        for (size_t n = 0; n < paths.size(); ++n) {
            // With eight paths, odd rounds start at index 7 and go down to 0, while even rounds go
            // from 0 up.
            const size_t i = round % 2 ? paths.size() - 1 - n : n;
            PLImage::Ptr image = PLImage::load(paths[i]);
            ASSERT_TRUE(image) << paths[i];
            EXPECT_EQ(image->getWidth(), width);
            EXPECT_EQ(image->getHeight(), height);
            EXPECT_TRUE(pixelsOf(image) == onDemand[i]) << paths[i];
        }
    }
    PLImage::stopDecodingAhead();
}

// A batch under way when its results are dropped (a screen change) or the decoders stop (the
// game's end) finishes on its workers and touches nothing that went: later loads read the
// files as they are then, and the next batch starts the workers again. Waiting for a batch to
// finish keeps its results, and returns also when nothing is left to decode.
TEST_F(ImageTest, DecodesUnderWayWhenDroppedStoppedOrFinishedEndSafely) {
    // Each picture holds 400 * 400 * 4 = 640000 bytes of noise, and twelve of them keep the
    // workers busy while the calls below cut in.
    const int side = 400;
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i) {
        paths.push_back(
            writeAsset("busy/p" + std::to_string(i) + ".png",
                       testimg::encodeRgbaPng(side, side, noiseOf(size_t(side) * side * 4, i))));
    }
    const Pixels small = gradient(2, 2, 4);
    // The seed is the picture's index, so these are the pixels of paths[1], the picture that the
    // later checks load.
    const Pixels expected = noiseOf(size_t(side) * side * 4, 1);

    PLImage::decodeAhead(paths);
    PLImage::forgetDecodedAhead();
    // The file is replaced only after forgetting. A job still running may have read the large
    // picture, and its result must not reach this load.
    writeAsset("busy/p0.png", testimg::encodeRgbaPng(2, 2, small));
    EXPECT_TRUE(pixelsOf(PLImage::load(paths[0])) == small) << "nothing kept after forgetting";

    PLImage::decodeAhead(paths);
    PLImage::stopDecodingAhead();
    EXPECT_TRUE(pixelsOf(PLImage::load(paths[1])) == expected) << "decoded on demand after stop";

    PLImage::decodeAhead(paths);
    PLImage::finishDecodingAhead();
    EXPECT_EQ(PLImage::picturesDecodedAhead().size(), paths.size()) << "finished, still held";
    EXPECT_TRUE(pixelsOf(PLImage::load(paths[1])) == expected) << "decoded ahead, then finished";
    // Finishing is called again with results still held, and then once more after they are
    // dropped; neither call has anything left to decode, and both must return instead of waiting
    // for ever.
    PLImage::finishDecodingAhead();
    PLImage::forgetDecodedAhead();
    PLImage::finishDecodingAhead();
    EXPECT_TRUE(PLImage::picturesDecodedAhead().empty());

    PLImage::decodeAhead(paths);
    EXPECT_TRUE(pixelsOf(PLImage::load(paths[1])) == expected) << "decoded ahead after a restart";
    // Left under way for the end of the test: stopping joins them.
    PLImage::stopDecodingAhead();
}

// The name alone picks the decoder: PNG bytes named .jpg and JPEG bytes named .png both fail, and
// a file without an extension is read as JPEG.
TEST_F(ImageTest, ExtensionChoosesTheDecoderInAnyLetterCase) {
    const Pixels grey = {10, 200, 90, 40};
    const std::string png = testimg::encodeRgbaPng(1, 1, {1, 2, 3, 4});
    const std::string jpeg = testimg::encodeJpeg(2, 2, 1, grey);
    struct Case {
        const char* file;
        // A reference to the strings above, which must therefore outlive the table.
        const std::string& bytes;
        bool decodes;
    } cases[] = {{"a.PNG", png, true}, {"b.jpg", jpeg, true}, {"c.jpeg", jpeg, true},
                 {"d", jpeg, true},    {"e.jpg", png, false}, {"f.png", jpeg, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Pixels rgba;
        int w = 0, h = 0;
        EXPECT_EQ(decode(c.file, c.bytes, rgba, w, h), c.decodes);
    }
}

// Calls decodePng directly on bytes in memory, to check what it leaves in its outputs when it
// fails, whatever the kind of damage.
TEST_F(ImageTest, DamagedPngsFailWithoutPixels) {
    const Pixels samples = gradient(16, 16, 4);
    const std::string whole = testimg::encodeRgbaPng(16, 16, samples);
    const size_t idat = whole.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    std::string badCrc = whole;
    // The search found the chunk's type, which is four letters long, so this alters the third byte
    // of the image data. The stored checksum no longer matches.
    badCrc[idat + 6] ^= 0x55;
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut inside the image data", whole.substr(0, idat + 20)},
        {"cut before the end chunk", whole.substr(0, whole.size() - 12)},
        {"header only", whole.substr(0, idat - 4)},
        {"damaged data", badCrc},
        {"not a PNG", "GIF89a plus some more bytes"},
        {"empty", ""},
        {"huge declared size", declaredPng(100000, 100000)},
        {"size within the side limit but too many pixels", declaredPng(8192, 8192)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PLMemoryReader reader(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        // The outputs start with leftover values, so the checks below prove that a failed decode
        // clears them and does not merely leave them alone.
        Pixels rgba = {1, 2, 3};
        int32_t w = -1, h = -1;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(decodePng(reader, rgba, w, h));
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(rgba.empty());
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
    }
}

TEST_F(ImageTest, MissingFilesLogTheDecodersLineThenTheImageLine) {
    struct Case {
        const char* path;
        const char* decoderLine;
    } cases[] = {{"/assets/none.png", "RICreateRGBAImageFromPNG: invalid file /assets/none.png"},
                 {"/assets/none.jpg", "JPEG :\nCan't open /assets/none.jpg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        LogCapture log;
        EXPECT_FALSE(PLImage::load(c.path));
        const std::string text = log.text();
        const size_t first = text.find(c.decoderLine);
        const size_t second =
            text.find(std::string("Could not create image buffer from file: ") + c.path);
        EXPECT_NE(first, std::string::npos);
        EXPECT_NE(second, std::string::npos);
        // The decoder reports first, and load adds its general line after the decoder has returned
        // without a buffer.
        EXPECT_LT(first, second);
    }
}

TEST_F(ImageTest, JpegsDecodeGreyAndColour) {
    const Pixels grey = gradient(8, 8, 1);
    Pixels rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(decode("grey.jpg", testimg::encodeJpeg(8, 8, 1, grey), rgba, w, h));
    ASSERT_EQ(w * h, 64);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(rgba[i * 4], rgba[i * 4 + 1]);
        EXPECT_EQ(rgba[i * 4], rgba[i * 4 + 2]);
        // JPEG is lossy, so the grey level may be off by up to 3, but the three colour channels
        // must agree exactly and the alpha must be 255.
        EXPECT_NEAR(rgba[i * 4], grey[i], 3);
        EXPECT_EQ(rgba[i * 4 + 3], 255);
    }
    // Flat colours survive lossy coding almost exactly, in plain and progressive files.
    Pixels colour;
    for (int i = 0; i < 16 * 16; ++i) {
        colour.insert(colour.end(), {200, 40, 90});
    }
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive);
        ASSERT_TRUE(
            decode("rgb.jpg", testimg::encodeJpeg(16, 16, 3, colour, progressive), rgba, w, h));
        EXPECT_EQ(w, 16);
        EXPECT_NEAR(rgba[0], 200, 3);
        EXPECT_NEAR(rgba[1], 40, 3);
        EXPECT_NEAR(rgba[2], 90, 3);
        EXPECT_EQ(rgba[3], 255);
    }
}

TEST_F(ImageTest, JpegsWithoutAnRgbFormAreRefusedCleanly) {
    const std::string cmyk = testimg::encodeJpeg(8, 8, 4, Pixels(8 * 8 * 4, 100));
    std::string huge = testimg::encodeJpeg(8, 8, 3, Pixels(8 * 8 * 3, 100));
    const size_t sof = huge.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    // After the two marker bytes come two of length and one of precision, so the height sits at
    // offsets 5 and 6 and the width at 7 and 8. Both become 0xEA60, which is 60000.
    huge[sof + 5] = huge[sof + 7] = char(0xEA); // 60000 x 60000
    huge[sof + 6] = huge[sof + 8] = char(0x60);
    const std::string plain = testimg::encodeJpeg(8, 8, 3, Pixels(8 * 8 * 3, 100));
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {{"CMYK", cmyk},
                 {"huge declared size", huge},
                 {"empty", ""},
                 {"cut inside the header", plain.substr(0, 40)},
                 {"not a JPEG", "\x89PNG\r\n\x1a\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pixels rgba;
        int w = 0, h = 0;
        LogCapture log;
        EXPECT_FALSE(decode("refused.jpg", c.bytes, rgba, w, h));
        // Decoding to a buffer alone must not log the image line; it comes from PLImage::load,
        // which reads the same file next and adds it once.
        EXPECT_EQ(log.count("Could not create image buffer"), 0);
        EXPECT_FALSE(PLImage::load("/assets/refused.jpg"));
        EXPECT_EQ(log.count("Could not create image buffer from file: /assets/refused.jpg"), 1);
    }
}

// Where a file's pixel data begins: JPEG's start-of-scan marker, PNG's first data chunk.
size_t dataStart(const std::string& file, bool png) {
    // For PNG this is the position of the chunk's type, four bytes after the chunk itself starts.
    // Zero stands for not found, which callers must check before using it as a cut.
    const size_t at = png ? file.find("IDAT") : file.find("\xFF\xDA");
    return at == std::string::npos ? 0 : at;
}

// A picture cut short is refused whatever its format, and wherever it was cut, with one line
// naming the file, and the usual image line when it was loaded; decoded ahead, it is refused the
// same way. libjpeg alone would finish a cut JPEG as if its end marker were there, in grey.
TEST_F(ImageTest, PicturesCutShortAreRefusedWithALineNamingTheFile) {
    const Pixels samples = gradient(64, 64, 3);
    const auto rgbPng = [&](bool interlaced) {
        testimg::PngSpec spec;
        spec.width = spec.height = 64;
        spec.colourType = PNG_COLOR_TYPE_RGB;
        spec.interlaced = interlaced;
        spec.samples = samples;
        return testimg::encodePng(spec);
    };
    const struct {
        const char* name;
        bool png;
        std::string whole;
        size_t endMarker; // bytes of the end marker, or of the end chunk
    } formats[] = {
        {"png", true, rgbPng(false), 12},
        {"interlaced.png", true, rgbPng(true), 12},
        {"jpg", false, testimg::encodeJpeg(64, 64, 3, samples), 2},
        {"progressive.jpg", false, testimg::encodeJpeg(64, 64, 3, samples, true), 2},
    };
    for (const auto& format : formats) {
        const size_t data = dataStart(format.whole, format.png);
        ASSERT_GT(data, 0u) << format.name;
        // Everything before this offset is header and pixel data; only the end marker or end chunk
        // follows.
        const size_t end = format.whole.size() - format.endMarker;
        const struct {
            const char* where;
            size_t size;
        } cuts[] = {
            {"in the header", data / 2},
            {"where the pixel data begins", data},
            {"in the pixel data", data + (end - data) / 2},
            {"before the end marker", end},
            {"in the end marker", end + 1},
        };
        for (const auto& cut : cuts) {
            SCOPED_TRACE(std::string(format.name) + ", cut " + cut.where);
            const std::string file = std::string("cut.") + format.name;
            const std::string path = "/assets/" + file;
            const std::string decoderLine =
                format.png ? "RICreateRGBAImageFromPNG: could not decode " + path
                           : "JPEG :\nCould not decode " + path + "\n";
            const std::string imageLine = "Could not create image buffer from file: " + path;
            Pixels rgba;
            int w = 0, h = 0;
            {
                LogCapture log;
                EXPECT_FALSE(decode(file, format.whole.substr(0, cut.size), rgba, w, h));
                EXPECT_EQ(log.count(decoderLine), 1) << log.text();
                // A plain decode logs one error in all, the decoder's; the loads below must log
                // exactly two, since load adds the image line.
                EXPECT_EQ(unexpectedErrorLines(log.text()), 1) << log.text();
            }
            for (bool ahead : {false, true}) {
                SCOPED_TRACE(ahead ? "decoded ahead" : "loaded");
                // The capture opens before the batch is queued, so a message logged during
                // decoding ahead counts too. Expecting one decoder line then shows that the
                // failure is not reported once by the batch and again by the load.
                LogCapture log;
                if (ahead) {
                    PLImage::decodeAhead({path});
                    PLImage::finishDecodingAhead();
                }
                EXPECT_FALSE(PLImage::load(path));
                const std::string text = log.text();
                EXPECT_EQ(countOf(text, decoderLine), 1) << text;
                EXPECT_EQ(countOf(text, imageLine), 1) << text;
                EXPECT_LT(text.find(decoderLine), text.find(imageLine));
                EXPECT_EQ(unexpectedErrorLines(text), 2) << text;
            }
        }
        // Whole, and with bytes after its end, the same file decodes without a word.
        Pixels whole, trailing;
        int w = 0, h = 0;
        LogCapture log;
        ASSERT_TRUE(decode(std::string("whole.") + format.name, format.whole, whole, w, h));
        EXPECT_EQ(w, 64);
        EXPECT_EQ(h, 64);
        ASSERT_TRUE(decode(std::string("trailing.") + format.name, format.whole + "trailing bytes",
                           trailing, w, h));
        EXPECT_TRUE(trailing == whole);
        EXPECT_EQ(log.text(), "");
        // Only PNG gives back the exact samples; the JPEG results are compared with each other
        // alone.
        if (format.png) {
            EXPECT_TRUE(whole == toRgba(samples, 3));
        }
    }
}

// Rows run from the top, so (0, 1) is the third pixel, with its alpha 128 at byte (1 * 2 + 0) * 4
// + 3 = 11. Colours under partial or zero alpha must come back unchanged too.
TEST_F(ImageTest, LoadedPictureKeepsItsPixelsForAlphaLookups) {
    Pixels rgba = {255, 0, 0, 255, 0, 0, 0, 0, 1, 2, 3, 128, 4, 5, 6, 7};
    writeAsset("pic.png", testimg::encodeRgbaPng(2, 2, rgba));
    PLImage::Ptr image = PLImage::load("/assets/pic.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getWidth(), 2);
    EXPECT_EQ(image->getTextureHeight(), 2);
    EXPECT_EQ(image->getAlphaAt(0, 0), 255);
    EXPECT_EQ(image->getAlphaAt(1, 0), 0);
    EXPECT_EQ(image->getAlphaAt(0, 1), 128);
    // Each point lies just past one of the four edges, where the lookup must answer 0, the same as
    // for a transparent pixel.
    for (auto [x, y] : {std::pair{-1, 0}, {2, 0}, {0, 2}, {0, -1}}) {
        EXPECT_EQ(image->getAlphaAt(x, y), 0);
    }
    EXPECT_EQ(testimg::rgbaOf(*image), rgba);
}

TEST(PLImageCreateTest, RefusesMissingBytesAndEmptySizes) {
    const uint8_t pixel[4] = {1, 2, 3, 4};
    EXPECT_FALSE(PLImage::createFromRGBA(nullptr, 1, 1));
    EXPECT_FALSE(PLImage::createFromRGBA(pixel, 0, 1));
    EXPECT_FALSE(PLImage::createFromRGBA(pixel, 1, -1));
    PLImage::Ptr image = PLImage::createFromRGBA(pixel, 1, 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getAlphaAt(0, 0), 4);
    // Compares addresses, not contents: the picture must have storage of its own and not point
    // into the caller's array.
    EXPECT_NE(image->getBgraPixels(), pixel);
}

TEST(KZRGBABufferTest, StartsZeroFilled) {
    KZRGBABuffer buffer(3, 2);
    EXPECT_EQ(buffer.getWidth(), 3);
    // 3 * 2 pixels of four bytes make 24, so this covers the whole buffer.
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(buffer.getBytes()[i], 0);
    }
}

} // namespace
