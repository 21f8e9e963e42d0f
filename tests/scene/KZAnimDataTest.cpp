/*
 * Checks how sprite resources are built from pictures and their .kad descriptions: frame cutting,
 * hit testing by alpha, drawing, placeholders, bounds, error reports, sheet chains and reloads. A
 * test writes its files first and calls manager() afterwards, because the manager learns the names
 * when it is created; a later rewrite has to be announced through onFileChanged. Resources are
 * then acquired by name and compared through their getters or through draws recorded by a fake
 * render device. LogCapture objects are placed so that they see exactly the loads whose messages
 * are counted.
 */
#include "AnimDataTestSupport.h"

#include "os/test/RecordingRenderDevice.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// A frame rectangle with exclusive right and bottom edges: {64, 0, 128, 64} is 64 pixels wide. It
// is an aggregate so that expected frames can be listed in braces.
struct Rect {
    int l, t, r, b;
};

// Collects the frames in index order, so one comparison covers both their number and their edges.
// A resource without frames gives an empty vector.
std::vector<Rect> rectsOf(const KZAnimData& data) {
    std::vector<Rect> out;
    for (int i = 0; i < data.getFrameCount(); ++i) {
        const PLRect r = data.getFrameRect(i);
        out.push_back({r.left, r.top, r.right, r.bottom});
    }
    return out;
}

// Needed by EXPECT_EQ on vectors of Rect, which compares them element by element.
bool operator==(const Rect& a, const Rect& b) {
    return a.l == b.l && a.t == b.t && a.r == b.r && a.b == b.b;
}

// GoogleTest finds this by argument type and prints edges instead of raw bytes when a comparison
// fails.
void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.l << "," << r.t << "," << r.r << "," << r.b << ")";
}

// Counts change events, so a test can tell a reload that raises one from a reload that does not.
class Listener : public KZEventListener {
public:
    void changed() { ++changes; }
    int changes = 0;
};

TEST_F(AnimDataTest, FrameRectanglesFromTheKeys) {
    struct Case {
        const char* name;
        const char* kad; // null: the plain picture
        std::vector<Rect> frames;
        int frameWidth, frameHeight;
        // Of the description, compared in any letter case as the asset scan does.
        const char* extension = ".kad";
    };
    // Frame width without a frameWidth key is the picture width divided by the count: 256 / 4 =
    // 64, 256 / 2 = 128, and 256 / 3 = 85, which leaves the last pixel column unused. In the grid
    // x takes 0, 100 and 200; the next value, 300, is past 256, so the fourth frame starts again
    // at x 0 and y 50.
    const Case cases[] = {
        {"plain", nullptr, {{0, 0, 256, 64}}, 256, 64},
        {"strip",
         "fileType=png;\nframeCount=4;\n",
         {{0, 0, 64, 64}, {64, 0, 128, 64}, {128, 0, 192, 64}, {192, 0, 256, 64}},
         64,
         64},
        // The row wraps once x reaches the width, so its third frame runs past the edge.
        {"grid",
         "fileType=png;\nframeCount=5;\nframeWidth=100;\nframeHeight=50;\n",
         {{0, 0, 100, 50},
          {100, 0, 200, 50},
          {200, 0, 300, 50},
          {0, 50, 100, 100},
          {100, 50, 200, 100}},
         100,
         50},
        // Uneven strip: the width is cut toward zero.
        {"uneven",
         "fileType=png;\nframeCount=3;\n",
         {{0, 0, 85, 64}, {85, 0, 170, 64}, {170, 0, 255, 64}},
         85,
         64},
        {"upper",
         "fileType=png;\nframeCount=2;\n",
         {{0, 0, 128, 64}, {128, 0, 256, 64}},
         128,
         64,
         ".KAD"},
    };
    // Everything is written before the second loop makes the first manager() call, so one scan
    // finds all the names.
    for (const Case& c : cases) {
        writeOpaque(std::string("pics/") + c.name + ".png", 256, 64);
        if (c.kad) {
            writeAsset(std::string("pics/") + c.name + c.extension, c.kad);
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KZAnimData* data = manager()->acquire(c.name, false);
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(data->isValid());
        EXPECT_EQ(rectsOf(*data), c.frames);
        EXPECT_EQ(data->getFrameWidth(), c.frameWidth);
        EXPECT_EQ(data->getFrameHeight(), c.frameHeight);
        EXPECT_EQ(data->getSheetWidth(), 256);
        // None of the cases sets a delay, a loop start or a blend mode, so these three lines check
        // the defaults.
        EXPECT_EQ(data->getFrameDelay(0), 0);
        EXPECT_EQ(data->getLoopBeginFrame(), 0);
        EXPECT_EQ(data->getBlendMode(), KZ_BLEND_NORMAL);
        manager()->release(c.name);
    }
}

TEST_F(AnimDataTest, ScalarKeysAndTheDelayScanThatStopsAtTheFirstGap) {
    writeOpaque("hero.png", 40, 10);
    writeAsset("hero.kad", "fileType=png;\nframeCount=4;\nframeDelay=80;\n"
                           "frameDelay.0=200;\nframeDelay.2=300;\nloopBeginFrame=2;\n"
                           "refX=7;\nrefY=-3;\nblendMode=KZ_BLEND_ADDITIVE;\n");
    KZAnimData* data = manager()->acquire("hero", false);
    EXPECT_EQ(data->getFrameDelay(0), 200);
    // Frame 1 has no delay of its own, which ends the scan. The 300 given for frame 2 is therefore
    // not read, and frames 1 to 3 fall back to the common 80.
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(data->getFrameDelay(i), 80) << i;
    }
    EXPECT_EQ(data->getLoopBeginFrame(), 2);
    EXPECT_EQ(data->getRefX(), 7);
    EXPECT_EQ(data->getRefY(), -3);
    EXPECT_EQ(data->getBlendMode(), KZ_BLEND_ADDITIVE);
    manager()->release("hero");
}

TEST_F(AnimDataTest, BlendModeNamesAreComparedExactly) {
    // Only the exact upper-case names count. A lower-case name and a bare number both fall back to
    // normal blending.
    const std::pair<const char*, KZBlendMode> cases[] = {{"KZ_BLEND_NORMAL", KZ_BLEND_NORMAL},
                                                         {"KZ_BLEND_DISABLE", KZ_BLEND_DISABLE},
                                                         {"KZ_BLEND_ADDITIVE", KZ_BLEND_ADDITIVE},
                                                         {"kz_blend_additive", KZ_BLEND_NORMAL},
                                                         {"2", KZ_BLEND_NORMAL}};
    writeOpaque("p.png", 4, 4);
    int i = 0;
    for (const auto& [text, mode] : cases) {
        writeAsset("b" + std::to_string(i++) + ".kad",
                   std::string("sheetName=p;\nblendMode=") + text + ";\n");
    }
    // The bound and the names b0 to b4 follow the table above, so a new case needs a new bound.
    for (i = 0; i < 5; ++i) {
        const std::string name = "b" + std::to_string(i);
        EXPECT_EQ(manager()->acquire(name, false)->getBlendMode(), cases[i].second) << name;
    }
}

TEST_F(AnimDataTest, ExtensionOrderDecidesAndDuplicatesAreReported) {
    writeAsset("a/hero.kad", "fileType=png;\nframeCount=2;\n");
    writeOpaque("a/hero.png", 20, 10);
    writeOpaque("b/hero.png", 20, 10);
    writeAsset("b/shot.jpg", testimg::encodeJpeg(6, 3, 3, std::vector<uint8_t>(6 * 3 * 3, 200)));
    writeOpaque("c/dup.png", 8, 8);
    writeOpaque("d/dup.png", 16, 16);
    // Must exist before manager() is first called, since duplicates are reported while the files
    // are scanned.
    LogCapture log;
    KZAnimDataMgr* mgr = manager();
    const std::string text = log.text();
    // The description wins over the two pictures of the same name, whichever folder they are in.
    EXPECT_EQ(mgr->getResourcePath("hero"), "/assets/a/hero.kad");
    // Only files of the entry's own extension count as duplicates.
    EXPECT_EQ(countOf(text, "hero.png]"), 0);
    EXPECT_EQ(mgr->acquire("hero", false)->getFrameCount(), 2);

    // The first listed of two pictures of one name is the resource.
    const std::string dupPath = mgr->getResourcePath("dup");
    EXPECT_EQ(countOf(text, "Duplicate resource found: [" + dupPath + "] and [/assets/"), 1);
    EXPECT_EQ(mgr->acquire("dup", false)->getSheetWidth(), dupPath == "/assets/c/dup.png" ? 8 : 16);

    // The name is formatted before the lookup: "sh%s" with "ot" asks for shot, and "shot%d" with 2
    // asks for shot2, which has no file.
    EXPECT_TRUE(mgr->hasf("sh%s", "ot"));
    EXPECT_TRUE(mgr->hasf("hero"));
    EXPECT_FALSE(mgr->hasf("shot%d", 2));
    EXPECT_EQ(mgr->getEntry("shot")->resource, nullptr); // hasf loads nothing

    // A JPEG picture is one frame of its whole size.
    KZAnimData* shot = mgr->acquire("shot", false);
    EXPECT_EQ(rectsOf(*shot), (std::vector<Rect>{{0, 0, 6, 3}}));
    // The last pixel of the 6 x 3 picture. JPEG stores no alpha, so it reads as opaque.
    EXPECT_EQ(shot->getFrameAlpha(0, 5, 2), 255);
}

TEST_F(AnimDataTest, NamesWithoutAPictureGiveTheRedPlaceholder) {
    writeAsset("lost.kad", "fileType=png;\nframeCount=3;\n");
    KZAnimDataMgr* mgr = manager();
    LogCapture log;
    // nobody has no file at all, while lost has a description whose picture is missing. Both end
    // as the same single 100 x 100 frame, and the frameCount of 3 in lost.kad has no effect.
    for (const char* name : {"nobody", "lost"}) {
        SCOPED_TRACE(name);
        KZAnimData* data = mgr->acquire(name, false);
        ASSERT_NE(data, nullptr);
        EXPECT_FALSE(data->isValid());
        EXPECT_EQ(data->getFrameCount(), 1);
        EXPECT_EQ(data->getFrameWidth(), 100);
        EXPECT_EQ(data->getFrameHeight(), 100);
        EXPECT_EQ(data->getFrameDelay(0), 0);
        EXPECT_EQ(data->getFrameAlpha(0, 50, 50), 255);
        // The placeholder hits everywhere: neither the frame index nor the point is checked
        // against its size.
        EXPECT_EQ(data->getFrameAlpha(3, -5, 900), 255);

        os::RecordingRenderDevice device;
        PLGraphics graphics(device);
        PLDrawState tinted;
        // Half opacity shows that the placeholder obeys the draw state: 255 * 0.5 = 127.5, cut to
        // 127.
        tinted.opacity = 0.5f;
        graphics.pushState(tinted);
        data->drawFrame(graphics, 2);
        ASSERT_EQ(device.draws().size(), 1u);
        const os::RecordedDraw& quad = device.draws()[0];
        EXPECT_EQ(quad.texture, nullptr);
        EXPECT_EQ(quad.vertices[0].r, 255);
        EXPECT_EQ(quad.vertices[0].g, 0);
        EXPECT_EQ(quad.vertices[0].a, 127);
        // Vertices 0 and 3 are opposite corners, so their difference is the size of the quad.
        EXPECT_FLOAT_EQ(quad.vertices[3].x - quad.vertices[0].x, 100);
        EXPECT_FLOAT_EQ(quad.vertices[3].y - quad.vertices[0].y, 100);
    }
    // Only a name without an entry is reported this way. lost has an entry through its .kad.
    EXPECT_EQ(log.count("Trying to acquire non-existant resource nobody"), 1);
    EXPECT_EQ(log.count("Trying to acquire non-existant resource lost"), 0);
}

TEST_F(AnimDataTest, FileMendsLeaveAResourceThatReadsOnlyFramesItHas) {
    for (const char* name : {"none.png", "negative.png", "late.png"}) {
        writeOpaque(name, 40, 10);
    }
    writeAsset("none.kad", "fileType=png;\nframeCount=0;\n");
    writeAsset("negative.kad", "fileType=png;\nframeCount=-3;\nloopBeginFrame=-1;\n");
    // With 4 frames the valid loop starts are 0 to 3, so 4 is one too many and falls back to 0.
    writeAsset("late.kad", "fileType=png;\nframeCount=4;\nloopBeginFrame=4;\n");
    writeAsset("broken.png", "not a picture");
    KZAnimDataMgr* mgr = manager();
    LogCapture log;

    KZAnimData* none = mgr->acquire("none", false);
    EXPECT_EQ(none->getFrameCount(), 1);
    EXPECT_EQ(rectsOf(*none), (std::vector<Rect>{{0, 0, 40, 10}}));
    EXPECT_EQ(mgr->acquire("negative", false)->getFrameCount(), 1);
    EXPECT_EQ(mgr->acquire("negative", false)->getLoopBeginFrame(), 0);
    // One line for none and one for negative. The second acquire of negative returns the loaded
    // resource and reports nothing again.
    EXPECT_EQ(log.count("is below 1"), 2);
    EXPECT_EQ(mgr->acquire("late", false)->getLoopBeginFrame(), 0);

    // An undecodable picture has no frames: nothing is drawn and nothing hits.
    KZAnimData* broken = mgr->acquire("broken", false);
    EXPECT_EQ(log.count("Error creating image from /assets/broken.png"), 1);
    // Unlike a name without a picture, this resource stays valid but has 0 frames, so the getters
    // must answer 0 for frame 0 instead of reading it.
    EXPECT_TRUE(broken->isValid());
    EXPECT_EQ(broken->getFrameCount(), 0);
    EXPECT_EQ(broken->getFrameAlpha(0, 0, 0), 0);
    EXPECT_EQ(broken->getFrameDelay(0), 0);
    os::RecordingRenderDevice device;
    PLGraphics graphics(device);
    broken->drawFrame(graphics, 0);
    EXPECT_TRUE(device.draws().empty());
}

// A picture that will not decode costs its lines once, however many sprites load it again
// (a bill on every customer's balloon), until its file changes; then it loads.
TEST_F(AnimDataTest, AnUndecodablePictureIsToldOnceUntilItChanges) {
    struct Case {
        const char* name;     // acquired
        const char* picture;  // the file that will not decode
        const char* kad;      // its description, if any
        const char* sheetKad; // a sprite cut from it, if any
    } cases[] = {
        {"plain", "plain.png", nullptr, nullptr},
        {"typed", "typed.png", "typed.kad", nullptr},
        {"bill", "billSheet.png", nullptr, "bill.kad"},
    };
    // An empty file is found by the scan but cannot be decoded. The three cases reach it directly,
    // through a description of the same name, and as the sheet of another sprite.
    for (const Case& c : cases) {
        writeAsset(c.picture, "");
        if (c.kad) {
            writeAsset(c.kad, "fileType=png;\nframeCount=2;\n");
        }
        if (c.sheetKad) {
            writeAsset(c.sheetKad, "sheetName=billSheet;\nframeCount=1;\nframeWidth=8;\n"
                                   "frameHeight=8;\nframe0.posX=0;\nframe0.posY=0;\n"
                                   "frame0.inWidth=8;\nframe0.inHeight=8;\n");
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("/assets/") + c.picture;
        LogCapture log;
        // Releasing after each use drops the last reference, so the next acquire loads the picture
        // again instead of returning a kept resource.
        for (int use = 0; use < 3; ++use) {
            KZAnimData* data = manager()->acquire(c.name, false);
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(data->getFrameAlpha(0, 0, 0), 0);
            manager()->release(c.name);
        }
        EXPECT_EQ(log.count("Could not create image buffer from file: " + path), 1) << log.text();
        EXPECT_EQ(log.count("Error creating image from " + path), 1) << log.text();
        // The total is checked as well as the two known lines, so a further message repeated on
        // each use would fail the test.
        EXPECT_EQ(log.count("[error]"), 3) << log.text();

        writeOpaque(c.picture, 8, 8);
        // Announcing the change is what makes the next acquire try the file again. The path is the
        // picture's, also for bill, whose own description did not change.
        KZFileSystem::instance()->onFileChanged(path, false);
        KZAnimData* mended = manager()->acquire(c.name, false);
        EXPECT_EQ(mended->getFrameAlpha(0, 0, 0), 255) << "the changed file is read again";
        manager()->release(c.name);
    }
}

// The stored alpha is 1 + x + 10 * y. The added 1 keeps every real pixel above 0, so a 0 can only
// mean a miss.
TEST_F(AnimDataTest, AlphaOfAPictureFrameIsReadRelativeToItsRectangle) {
    // Alpha is x + 10 * y on a 4 x 2 picture of two 2 x 2 frames.
    writePicture("p.png", 4, 2, [](int x, int y) { return 1 + x + 10 * y; });
    writeAsset("p.kad", "fileType=png;\nframeCount=2;\n");
    KZAnimData* data = manager()->acquire("p", false);
    struct Case {
        int frame, x, y, alpha;
    };
    // Frame 1 starts at x 2, so its point (1, 1) is picture pixel (3, 1): 1 + 3 + 10 = 14. The
    // limit is the picture and not the frame: (-1, 0) in frame 1 reads the neighbour's pixel (1,
    // 0) and gives 2, while (2, 0) lands on x 4, outside the picture, and gives 0. Frames 2 and -1
    // do not exist and give 0.
    const Case cases[] = {{0, 0, 0, 1},  {0, 1, 1, 12}, {1, 0, 0, 3}, {1, 1, 1, 14}, {1, 2, 0, 0},
                          {1, -1, 0, 2}, {0, 0, 2, 0},  {2, 0, 0, 0}, {-1, 0, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(data->getFrameAlpha(c.frame, c.x, c.y), c.alpha)
            << c.frame << " " << c.x << "," << c.y;
    }
}

// An 8 x 8 atlas with alpha 1 + x + 8 * y, and a sprite cut from it: each frame's picture
// sits at (inX, inY) inside a 10 x 10 logical frame.
class SheetTest : public AnimDataTest {
protected:
    void SetUp() override {
        AnimDataTest::SetUp();
        writePicture("atlas.png", 8, 8, [](int x, int y) { return 1 + x + 8 * y; });
        // Frame 0 takes 3 x 2 pixels at (2, 3) of the atlas and shows them at (4, 5). Frame 1
        // takes the whole atlas and leaves out inX and inY, which then count as 0.
        writeAsset("sprite.kad", "sheetName=atlas;\nframeCount=2;\nframeWidth=10;\n"
                                 "frameHeight=10;\nframeDelay=50;\n"
                                 "frame0.posX=2;\nframe0.posY=3;\nframe0.inWidth=3;\n"
                                 "frame0.inHeight=2;\nframe0.inX=4;\nframe0.inY=5;\n"
                                 "frame1.posX=0;\nframe1.posY=0;\nframe1.inWidth=8;\n"
                                 "frame1.inHeight=8;\n");
    }
};

TEST_F(SheetTest, FramesAreCutFromTheSheetAndHitWhereTheyAreDrawn) {
    KZAnimData* sprite = manager()->acquire("sprite", false);
    ASSERT_TRUE(sprite->usesSheet());
    EXPECT_EQ(sprite->getSheet(), manager()->getEntry("atlas")->resource);
    // The sprite holds one reference to its sheet, although the test never acquired the atlas
    // itself.
    EXPECT_EQ(manager()->getEntry("atlas")->refCount, 1);
    EXPECT_EQ(rectsOf(*sprite), (std::vector<Rect>{{2, 3, 5, 5}, {0, 0, 8, 8}}));
    // For a sprite cut from a sheet this is the logical frame width of 10 and not the atlas's 8,
    // and the sprite has no image of its own.
    EXPECT_EQ(sprite->getSheetWidth(), 10);
    EXPECT_EQ(sprite->getImage(), nullptr);

    struct Case {
        int frame, x, y, alpha;
    };
    // A point is moved by (-inX, -inY) and then by the frame's place in the atlas: (6, 6) becomes
    // (2, 1) and then (4, 4), so alpha is 1 + 4 + 8 * 4 = 37. Points outside the 3 x 2 picture
    // give 0 even where the atlas has pixels there.
    const Case cases[] = {
        {0, 4, 5, 1 + 2 + 8 * 3}, // the frame picture's top-left corner
        {0, 6, 6, 1 + 4 + 8 * 4}, // its bottom-right corner
        {0, 3, 5, 0},             // left of it
        {0, 7, 5, 0},             // right of it
        {0, 4, 7, 0},             // below it
        {0, 0, 0, 0},
        {1, 7, 7, 64},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sprite->getFrameAlpha(c.frame, c.x, c.y), c.alpha)
            << c.frame << " " << c.x << "," << c.y;
    }

    // Drawn from the atlas at (inX, inY), so the drawn pixels are those that hit.
    os::RecordingRenderDevice device;
    PLGraphics graphics(device);
    sprite->drawFrame(graphics, 0);
    ASSERT_EQ(device.draws().size(), 1u);
    const os::RecordedDraw& quad = device.draws()[0];
    // The quad runs from (4, 5) to (4 + 3, 5 + 2) = (7, 7), and its texture coordinates are the
    // atlas rectangle {2, 3, 5, 5} divided by 8.
    EXPECT_FLOAT_EQ(quad.vertices[0].x, 4);
    EXPECT_FLOAT_EQ(quad.vertices[0].y, 5);
    EXPECT_FLOAT_EQ(quad.vertices[3].x, 7);
    EXPECT_FLOAT_EQ(quad.vertices[3].y, 7);
    EXPECT_FLOAT_EQ(quad.vertices[0].u, 2.0f / 8);
    EXPECT_FLOAT_EQ(quad.vertices[0].v, 3.0f / 8);
    EXPECT_FLOAT_EQ(quad.vertices[3].u, 5.0f / 8);
    EXPECT_FLOAT_EQ(quad.vertices[3].v, 5.0f / 8);
    EXPECT_EQ(quad.textureWidth, 8);

    // Releasing the sprite also gives back its reference to the atlas, so both entries end up
    // empty.
    manager()->release("sprite");
    EXPECT_EQ(manager()->getEntry("sprite")->resource, nullptr);
    EXPECT_EQ(manager()->getEntry("atlas")->resource, nullptr);
}

TEST_F(SheetTest, MissingPositionsReadMinusOneAndAnUnknownSheetIsThePlaceholder) {
    writeAsset("short.kad", "sheetName=atlas;\nframeCount=1;\nframeWidth=4;\n"
                            "frameHeight=4;\nframe0.inWidth=2;\nframe0.inHeight=2;\n");
    writeAsset("orphan.kad", "sheetName=ghost;\nframeCount=2;\nframeWidth=30;\n"
                             "frameHeight=20;\nframe0.posX=0;\nframe0.posY=0;\n"
                             "frame1.posX=0;\nframe1.posY=0;\nframe1.inX=50;\n");
    LogCapture log;
    KZAnimData* shortData = manager()->acquire("short", false);
    EXPECT_EQ(log.count("/assets/short.kad has no frame0.posX"), 1);
    // Both missing positions read as -1, and the size of 2 x 2 then puts the right and bottom
    // edges at 1.
    EXPECT_EQ(rectsOf(*shortData), (std::vector<Rect>{{-1, -1, 1, 1}}));

    KZAnimData* orphan = manager()->acquire("orphan", false);
    EXPECT_EQ(log.count("Trying to acquire non-existant resource ghost"), 1);
    // The sprite itself is valid; it is its sheet that became the placeholder.
    EXPECT_TRUE(orphan->isValid());
    EXPECT_FALSE(orphan->getSheet()->isValid());
    // With a placeholder as sheet the frame's own layout is ignored: inX is 50, yet (0, 0) hits,
    // and the quad below starts at 0 and is 100 wide although frameWidth is 30.
    EXPECT_EQ(orphan->getFrameAlpha(1, 0, 0), 255);
    EXPECT_EQ(orphan->getFrameAlpha(1, 29, 19), 255);
    os::RecordingRenderDevice device;
    PLGraphics graphics(device);
    orphan->drawFrame(graphics, 1);
    ASSERT_EQ(device.draws().size(), 1u);
    EXPECT_FLOAT_EQ(device.draws()[0].vertices[0].x, 0);
    EXPECT_FLOAT_EQ(device.draws()[0].vertices[3].x, 100);
}

// Counts and sizes past what a picture can hold are reported (the file's first only) and
// bounded, so nothing allocates without end or overflows while cutting frames or hit testing
// at extreme points.
TEST_F(AnimDataTest, OutOfRangeCountsAndSizesAreReportedAndBounded) {
    writeOpaque("pic.png", 256, 64);
    struct Case {
        const char* name;
        const char* kad;
        const char* message;
        int frameCount;
        Rect first, last;
    };
    // The limit is 8192 in both directions. With 8192 frames the strip width is 256 / 8192 = 0, so
    // the frames are empty but harmless to read. In wideGrid the height of -5 leaves no usable
    // grid, so the frames are cut as a strip of 256 / 3 = 85. In farPos the clamped position and
    // height give a bottom edge of -8192 + 8192 = 0. The message names inHeight although posX
    // stands earlier in the text, so the first report follows the order of reading and not of
    // writing.
    const Case cases[] = {
        {"hugeCount",
         "fileType=png;\nframeCount=2000000000;\n",
         "frameCount 2000000000 of /assets/hugeCount.kad is above 8192; using 8192",
         8192,
         {0, 0, 0, 64},
         {0, 0, 0, 64}},
        {"tallGrid",
         "fileType=png;\nframeCount=2;\nframeWidth=16;\nframeHeight=2147483647;\n",
         "frameHeight 2147483647 of /assets/tallGrid.kad is out of range; using 8192",
         2,
         {0, 0, 16, 8192},
         {16, 0, 32, 8192}},
        {"wideGrid",
         "fileType=png;\nframeCount=3;\nframeWidth=2147483647;\nframeHeight=-5;\n",
         "frameWidth 2147483647 of /assets/wideGrid.kad is out of range; using 8192",
         3,
         {0, 0, 85, 64},
         {170, 0, 255, 64}},
        {"farPos",
         "sheetName=pic;\nframe0.posX=2147483647;\nframe0.posY=-2147483648;\n"
         "frame0.inWidth=1;\nframe0.inHeight=2147483647;\nframe0.inX=-2147483648;\n"
         "frameWidth=4;\nframeHeight=4;\n",
         "frame0.inHeight 2147483647 of /assets/farPos.kad is out of range; using 8192",
         1,
         {8192, -8192, 8193, 0},
         {8192, -8192, 8193, 0}},
        {"farRef",
         "fileType=png;\nrefX=2147483647;\nrefY=-2147483648;\n",
         "refX 2147483647 of /assets/farRef.kad is out of range; using 8192",
         1,
         {0, 0, 256, 64},
         {0, 0, 256, 64}},
    };
    for (const Case& c : cases) {
        // A description with fileType needs a picture of its own name. farPos cuts from pic
        // instead.
        if (std::string(c.kad).find("fileType") != std::string::npos) {
            writeOpaque(std::string(c.name) + ".png", 256, 64);
        }
        writeAsset(std::string(c.name) + ".kad", c.kad);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        KZAnimData* data = manager()->acquire(c.name, false);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(log.count(c.message), 1) << log.text();
        ASSERT_EQ(data->getFrameCount(), c.frameCount);
        std::vector<Rect> ends = rectsOf(*data);
        EXPECT_EQ(ends.front(), c.first);
        EXPECT_EQ(ends.back(), c.last);
        // Hit testing adds frame offsets to the point, so a left edge of 8192 plus the largest int
        // would overflow without a check. The exact alpha is left open; it only has to stay within
        // 0 to 255.
        const int extremes[] = {std::numeric_limits<int>::min(), -1, 0,
                                std::numeric_limits<int>::max()};
        for (int x : extremes) {
            for (int y : extremes) {
                const int alpha = data->getFrameAlpha(0, x, y);
                EXPECT_TRUE(alpha >= 0 && alpha <= 255) << x << "," << y;
            }
        }
        manager()->release(c.name);
    }
}

TEST_F(AnimDataTest, ASheetChainThatReachesItselfStopsAtThePlaceholder) {
    writeAsset("self.kad", "sheetName=self;\nframeCount=2;\n");
    writeAsset("ping.kad", "sheetName=pong;\n");
    writeAsset("pong.kad", "sheetName=ping;\n");
    LogCapture log;
    KZAnimData* self = manager()->acquire("self", false);
    EXPECT_FALSE(self->isValid());
    // The sheet stays null, so the resource holds no reference to itself that would keep it alive.
    EXPECT_EQ(self->getSheet(), nullptr);
    EXPECT_EQ(log.count("Sheet self of /assets/self.kad leads back to itself"), 1);

    KZAnimData* ping = manager()->acquire("ping", false);
    // The count includes the line for self. The second one comes from pong, which is loaded as
    // ping's sheet and finds ping still loading.
    EXPECT_EQ(log.count("leads back to itself"), 2);
    ASSERT_NE(ping->getSheet(), nullptr);
    EXPECT_FALSE(ping->getSheet()->isValid()); // pong stopped at ping
    // ping is cut from a placeholder, which hits at any point.
    EXPECT_EQ(ping->getFrameAlpha(0, 1, 1), 255);

    manager()->release("ping");
    manager()->release("self");
    // A link that was refused must leave no reference behind, so the counts return to 0 after the
    // release.
    EXPECT_EQ(manager()->getEntry("pong")->refCount, 0);
    EXPECT_EQ(manager()->getEntry("self")->refCount, 0);
}

// Every screen that uses a sheet loads it afresh: whatever its damage, it is told in one line
// naming the file, at the first use only.
TEST_F(AnimDataTest, DamagedSheetsAreToldOncePerFile) {
    struct Case {
        const char* name;
        const char* kad;
        bool picture; // a picture of its own beside it
        const char* message;
    };
    // strip ends in the middle of a key, cut lacks a semicolon after 60, and blank has no picture
    // beside it. unplaced lacks both positions and far exceeds both limits, yet only the first
    // fault of each is reported.
    const Case cases[] = {
        {"self", "sheetName=self;\nframeCount=2;\n", false,
         "Sheet self of /assets/self.kad leads back to itself"},
        {"strip", "fileType=png;\nframeCou", true,
         "Error in /assets/strip.kad at line 2, frameCou has neither a value nor entries below it"},
        {"cut", "fileType=png;\nframeCount=3;\nframeDelay=60\nframeWidth=1", true,
         "Error in /assets/cut.kad at line 3"},
        {"none", "fileType=png;\nframeCount=0;\n", true,
         "frameCount 0 of /assets/none.kad is below 1; using 1"},
        {"blank", "fileType=png;\nframeCount=6;\nframeDelay=60;\n", false,
         "The picture /assets/blank.png of /assets/blank.kad is missing"},
        {"unplaced",
         "sheetName=atlas;\nframeCount=2;\nframeWidth=4;\nframeHeight=4;\n"
         "frame0.inWidth=2;\nframe0.inHeight=2;\n",
         false, "/assets/unplaced.kad has no frame0.posX"},
        {"far", "fileType=png;\nrefX=2147483647;\nrefY=-2147483648;\n", true,
         "refX 2147483647 of /assets/far.kad is out of range; using 8192"},
    };
    writeOpaque("atlas.png", 8, 8);
    for (const Case& c : cases) {
        writeAsset(std::string(c.name) + ".kad", c.kad);
        if (c.picture) {
            writeOpaque(std::string(c.name) + ".png", 40, 10);
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        for (int use = 0; use < 3; ++use) {
            ASSERT_NE(manager()->acquire(c.name, false), nullptr);
            manager()->release(c.name);
        }
        EXPECT_EQ(log.count(c.message), 1) << log.text();
        // Exactly one error line over three loads rules out a repeat and also a second message
        // with other words.
        EXPECT_EQ(log.count("[error]"), 1) << log.text();
    }
}

TEST_F(AnimDataTest, AReloadThatWouldCloseAChainAlsoStops) {
    writeOpaque("p.png", 4, 4);
    writeAsset("ping.kad", "sheetName=p;\n");
    writeAsset("pong.kad", "sheetName=ping;\n");
    KZAnimData* pong = manager()->acquire("pong", false);
    // Read from the entry without acquiring, so ping is kept alive only by pong's reference to its
    // sheet.
    KZAnimData* ping = manager()->getEntry("ping")->resource;
    ASSERT_NE(ping, nullptr);

    LogCapture log;
    // At first the chain is pong, ping, p. The new text would make ping point back to pong, so
    // ping turns into the placeholder in place.
    fs->onFileChanged(writeAsset("ping.kad", "sheetName=pong;\n"), false);
    EXPECT_EQ(log.count("Sheet pong of /assets/ping.kad leads back to itself"), 1);
    EXPECT_FALSE(ping->isValid());
    // pong keeps pointing at the same object, so its frames now come from a placeholder and hit.
    EXPECT_EQ(pong->getSheet(), ping);
    EXPECT_EQ(pong->getFrameAlpha(0, 0, 0), 255);
    // Only the test's own acquire is left on pong: the refused link took no reference, and ping
    // gave back the one it had on p.
    EXPECT_EQ(manager()->getEntry("pong")->refCount, 1);
    EXPECT_EQ(manager()->getEntry("p")->resource, nullptr);
}

TEST_F(AnimDataTest, AReloadKeepsTheObjectAndRaisesTheChangeEvent) {
    writeOpaque("hero.png", 40, 10);
    writeAsset("hero.kad", "fileType=png;\nframeCount=2;\n");
    KZAnimData* data = manager()->acquire("hero", false);
    Listener listener;
    data->eventChanged.connect(&listener, &Listener::changed);

    fs->onFileChanged(writeAsset("hero.kad", "fileType=png;\nframeCount=4;\n"), false);
    // The object is refilled in place, so pointers held by users stay valid across a reload and
    // the event only tells them to read it again.
    EXPECT_EQ(manager()->getEntry("hero")->resource, data);
    EXPECT_EQ(data->getFrameCount(), 4);
    EXPECT_EQ(listener.changes, 1);

    // Losing the picture gives the placeholder without the change event.
    fs->onFileChanged(deleteAsset("hero.png"), true);
    // The description is written again with the same text, since announcing its change is what
    // reloads hero and makes it notice the lost picture.
    fs->onFileChanged(writeAsset("hero.kad", "fileType=png;\nframeCount=4;\n"), false);
    EXPECT_FALSE(data->isValid());
    EXPECT_EQ(listener.changes, 1);
}

} // namespace
