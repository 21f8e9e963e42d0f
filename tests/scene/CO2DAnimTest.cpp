/*
 * Checks how an animated sprite steps through its frames, ends, idles, wakes, reloads and takes
 * hits, and then which pixels it leaves when drawn. Each test writes its pictures and .kad texts
 * first, makes a sprite on a fresh entity under a holder, drives that entity's updates by hand and
 * compares frames and event counts. The helpers share the newest sprite's entity and node, so
 * making another sprite redirects them. The pixel tests build on the same fixture and add a small
 * offscreen canvas, drawn to once the sprites are placed.
 */
#include "AnimDataTestSupport.h"

#include "entity/KZEntitySystem.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/COMouse.h"
#include "scene/KZCO2DRenderSystem.h"

#include "os/RenderDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <utility>

namespace {

// Runs an action from its entity's updates.
struct Waker : KZEventListener {
    explicit Waker(std::function<void()> action) : action(std::move(action)) {}
    void onUpdate(KZEntity*, float) { action(); }
    std::function<void()> action;
};

// Also an event listener, so the fixture's own methods can be connected to the sprites' events and
// count them.
class SpriteTest : public AnimDataTest, public KZEventListener {
protected:
    void SetUp() override {
        AnimDataTest::SetUp();
        holder = KZEntitySystem::instance()->getRoot()->appendNewChild("");
    }
    // The holder leaves the tree and the root gets one update while the animation manager still
    // exists. The base TearDown destroys that manager, so it has to come last: the sprites give
    // back their resources by name through it.
    void TearDown() override {
        holder->removeFromParent();
        KZEntitySystem::instance()->getRoot()->update(0);
        AnimDataTest::TearDown();
    }

    // A sprite on a new entity with a node, showing the named resource.
    CO2DAnim* makeSprite(const std::string& name, KZEntity* parent = nullptr) {
        // Replaces the shared entity and node, so run() and onFinished() follow the newest sprite
        // from here on. The handlers are connected before the name is set, which is why the first
        // name already shows up in names.
        entity = (parent ? parent : holder)->appendNewChild("");
        node = entity->addComponent<CO2DNode>();
        CO2DAnim* sprite = entity->addComponent<CO2DAnim>();
        sprite->eventFinished.connect(this, &SpriteTest::onFinished);
        sprite->eventResourceChanged.connect(this, &SpriteTest::onResourceChanged);
        sprite->setResourceName(name);
        return sprite;
    }

    // The frame shown after each of n updates of the given step.
    std::vector<int> run(CO2DAnim* sprite, int n, float step = 0.01f) {
        // Updates the shared entity, not the entity of the sprite passed in, so the sprite must be
        // the newest one. Older sprites under the holder stand still meanwhile.
        std::vector<int> shown;
        for (int i = 0; i < n; ++i) {
            entity->update(step);
            shown.push_back(sprite->getCurrentFrame());
        }
        return shown;
    }

    // Fails if a sprite other than the newest one finishes.
    void onFinished(KZEntity* who) {
        EXPECT_EQ(who, entity);
        ++finished;
    }
    void onResourceChanged(KZEntity*, std::string name) { names.push_back(name); }

    // Four frames of 10 x 10 that loop from frame 2, no delay.
    void writeStrip(int frameCount = 4, int delay = 0) {
        // The sheet is as wide as all its frames together, 40 x 10 for four, so each frame stays
        // 10 x 10 whatever the count.
        writeOpaque("strip.png", 10 * frameCount, 10);
        writeAsset("strip.kad", "fileType=png;\nframeCount=" + std::to_string(frameCount) +
                                    ";\nloopBeginFrame=2;\nframeDelay=" + std::to_string(delay) +
                                    ";\n");
    }

    KZEntity* holder = nullptr;
    KZEntity* entity = nullptr;
    CO2DNode* node = nullptr;
    // Adds up over all sprites of a test; a test that checks cases in a loop has to set it back to
    // zero itself.
    int finished = 0;
    std::vector<std::string> names;
};

TEST_F(SpriteTest, FramesRunFromZeroThenLoopFromTheLoopStart) {
    struct Case {
        int loopCount;
        std::vector<int> frames;
        int finished;
    };
    // With no delay each 0.01 s update moves one frame. A count of 2 shows 1, 2, 3, goes back to
    // 2, reaches 3 again and ends on the sixth update, holding frame 3. A count of 1 ends on the
    // fourth. A count of 0 loops without end.
    const Case cases[] = {{0, {1, 2, 3, 2, 3, 2, 3, 2}, 0},
                          {2, {1, 2, 3, 2, 3, 3, 3, 3}, 1},
                          {1, {1, 2, 3, 3, 3, 3, 3, 3}, 1}};
    writeStrip();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loopCount);
        finished = 0;
        CO2DAnim* sprite = makeSprite("strip");
        sprite->setLoopCount(c.loopCount);
        EXPECT_EQ(run(sprite, 8), c.frames);
        EXPECT_EQ(finished, c.finished);
        EXPECT_EQ(sprite->isPlaying(), c.finished == 0);
    }
}

TEST_F(SpriteTest, AFrameAdvancesOnlyOnceItsDelayIsExceeded) {
    writeOpaque("still.png", 10, 10);
    writeAsset("still.kad", "fileType=png;\nframeDelay=500;\n");
    CO2DAnim* sprite = makeSprite("still");
    sprite->setLoopCount(1);
    // The delay is in milliseconds and the step in seconds. Quarters are exact in a float, so two
    // steps make exactly 0.5 and test the strict comparison; the third makes 0.75 and ends the
    // play, and that time is kept.
    run(sprite, 2, 0.25f); // 0.5 equals the delay: no end yet
    EXPECT_EQ(finished, 0);
    run(sprite, 1, 0.25f);
    EXPECT_EQ(finished, 1);
    EXPECT_FLOAT_EQ(sprite->getFrameTime(), 0.75f);

    // Endless, a one-frame sprite never finishes.
    CO2DAnim* endless = makeSprite("still");
    // Ten steps make 2.5 s, several times the delay, yet one loop is all that is counted. The loop
    // counter of an endless still picture therefore can't serve as a clock. The finished count of
    // 1 is left over from the sprite before.
    run(endless, 10, 0.25f);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(endless->isPlaying());
    EXPECT_EQ(endless->getLoopsDone(), 1);
}

// What a still pointer must look under again: a frame that changes, never a still picture
// looping onto its own frame with each update.
TEST_F(SpriteTest, OnlyAChangedFrameIsNotedForThePointer) {
    writeStrip();
    writeOpaque("still.png", 10, 10);
    // The switch is static and outlives the sprites, so it is turned off again at the end of the
    // test.
    COMouse::setNotingChanges(true);
    std::vector<int> ids;
    auto notedAfterUpdates = [&](CO2DAnim* sprite, int n) {
        // Takes away what making the sprite has noted, so that only the updates below are counted.
        COMouse::takeChanges(ids);
        int noted = 0;
        for (int i = 0; i < n; ++i) {
            entity->update(0.01f);
            EXPECT_TRUE(COMouse::takeChanges(ids));
            // An update counts once, however many ids it leaves.
            noted += ids.empty() ? 0 : 1;
        }
        return std::make_pair(noted, sprite->getCurrentFrame());
    };
    // A still picture, endless, and a strip whose loop holds one frame.
    EXPECT_EQ(notedAfterUpdates(makeSprite("still"), 10), std::make_pair(0, 0));
    CO2DAnim* strip = makeSprite("strip");
    EXPECT_EQ(notedAfterUpdates(strip, 3), std::make_pair(3, 3)) << "0 to 1, 2, 3";
    EXPECT_EQ(notedAfterUpdates(strip, 2), std::make_pair(2, 3)) << "back to 2, on to 3";
    // A counted still picture's end is noted once.
    CO2DAnim* counted = makeSprite("still");
    counted->setLoopCount(1);
    EXPECT_EQ(notedAfterUpdates(counted, 3), std::make_pair(1, 0));
    COMouse::setNotingChanges(false);
}

TEST_F(SpriteTest, AFinishedCountedSpriteNeedsANewCountToRunAgain) {
    writeStrip();
    CO2DAnim* sprite = makeSprite("strip");
    sprite->setLoopCount(1);
    run(sprite, 4);
    ASSERT_EQ(finished, 1);
    sprite->play();
    // play() goes back to frame 0 but doesn't renew the used-up count, so the sprite stands there.
    // Setting the count again, even to the same value, lets it advance from 0 to 1 and 2.
    EXPECT_EQ(run(sprite, 2), (std::vector<int>{0, 0}));
    sprite->setLoopCount(1);
    EXPECT_EQ(run(sprite, 2), (std::vector<int>{1, 2}));

    sprite->stop();
    EXPECT_EQ(run(sprite, 2), (std::vector<int>{2, 2}));
    // finish() reports the end even for a sprite that has been stopped, hence the second event.
    sprite->finish();
    EXPECT_EQ(finished, 2);
}

// A sprite with nothing to do leaves its entity's updates; whatever gives it work again brings
// it back on the very next update, as if it had never left.
TEST_F(SpriteTest, AnIdleSpriteTakesUpItsFramesOnTheCallThatGivesItWork) {
    struct Case {
        const char* name;
        const char* resource;
        // idle may be null: an endless still picture runs out of work without help.
        std::function<void(CO2DAnim*)> idle, wake;
        std::vector<int> frames;
        int finished;
    };
    const Case cases[] = {
        {"stopped",
         "strip",
         [](CO2DAnim* s) { s->stop(); },
         [](CO2DAnim* s) { s->play(); },
         {1, 2, 3, 2},
         0},
        {"finished",
         "strip",
         [](CO2DAnim* s) { s->setLoopCount(1); },
         [](CO2DAnim* s) {
             // Both calls are needed. The count gives the sprite loops to run, and play() takes it
             // from its last frame 3 back to 0, so that the next update shows 1.
             s->setLoopCount(2);
             s->play();
         },
         {1, 2, 3, 2, 3, 3},
         1},
        {"still, then counted",
         "still",
         nullptr,
         [](CO2DAnim* s) { s->setLoopCount(1); },
         {0, 0},
         1},
        {"still, then a strip",
         "still",
         nullptr,
         [](CO2DAnim* s) { s->setResourceName("strip"); },
         {1, 2, 3},
         0},
    };
    writeStrip();
    writeOpaque("still.png", 10, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CO2DAnim* sprite = makeSprite(c.resource);
        if (c.idle) {
            c.idle(sprite);
        }
        // Eight updates are enough for the counted strip to end, which happens on the fourth. That
        // end is wiped from the count below, so only what follows the wake is checked.
        run(sprite, 8);
        finished = 0;
        c.wake(sprite);
        EXPECT_EQ(run(sprite, static_cast<int>(c.frames.size())), c.frames);
        EXPECT_EQ(finished, c.finished);
    }
}

// Woken by another update listener of its entity, a sprite still advances in that same update
// only when its own listener comes later.
TEST_F(SpriteTest, AWokenSpriteKeepsItsPlaceAmongItsEntitysUpdates) {
    writeStrip();
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before ? "woken by an earlier listener" : "woken by a later listener");
        entity = holder->appendNewChild("");
        CO2DAnim* sprite = nullptr;
        std::function<void()> waker;
        // Does nothing until waker is set, so the hook can be connected early and still act only
        // after the sprite has gone idle.
        Waker hook{[&] {
            if (waker) {
                waker();
            }
        }};
        // Listeners run in the order they were connected, and the sprite's place comes from when
        // it was added. A hook connected first calls play() before the sprite's turn, giving 1, 2.
        // One connected afterwards comes too late for that update, giving 0, 1.
        if (before) {
            entity->eventUpdate.connect(&hook, &Waker::onUpdate);
        }
        entity->addComponent<CO2DNode>();
        sprite = entity->addComponent<CO2DAnim>();
        sprite->setResourceName("strip");
        if (!before) {
            entity->eventUpdate.connect(&hook, &Waker::onUpdate);
        }
        sprite->stop();
        run(sprite, 3);
        waker = [&] {
            sprite->play();
            waker = nullptr;
        };
        EXPECT_EQ(run(sprite, 2), (before ? std::vector<int>{1, 2} : std::vector<int>{0, 1}));
    }
}

TEST_F(SpriteTest, SetFrameIgnoresIndicesOutsideTheFrames) {
    writeStrip();
    CO2DAnim* sprite = makeSprite("strip");
    LogCapture log;
    // 4 is the first index past the four frames. Each refused index leaves the frame alone and
    // logs one line.
    for (int bad : {-1, 4, 1000}) {
        sprite->setFrame(bad);
    }
    EXPECT_EQ(sprite->getCurrentFrame(), 0);
    EXPECT_EQ(log.count("setFrame: frame"), 3);
    run(sprite, 1);
    // An accepted index also starts the frame's time again from zero.
    sprite->setFrame(3);
    EXPECT_EQ(sprite->getCurrentFrame(), 3);
    EXPECT_FLOAT_EQ(sprite->getFrameTime(), 0.0f);
}

TEST_F(SpriteTest, TheNameIsAcquiredOnceAndReleasedWhenItChanges) {
    writeStrip();
    CO2DAnim* sprite = makeSprite("strip");
    // Setting the name it already has neither acquires the resource again nor sends an event.
    sprite->setResourceName("strip");
    EXPECT_EQ(manager()->getEntry("strip")->refCount, 1);
    EXPECT_EQ(names, std::vector<std::string>{"strip"});
    EXPECT_FLOAT_EQ(node->getWidth(), 10);
    EXPECT_FLOAT_EQ(node->getHeight(), 10);

    LogCapture log;
    // The last user of strip lets go, so its resource is dropped though its entry stays. The
    // unknown name is still counted like any other and sizes the node to the 100 x 100
    // placeholder.
    sprite->setResourceName("nobody");
    EXPECT_EQ(manager()->getEntry("strip")->resource, nullptr);
    EXPECT_FLOAT_EQ(node->getWidth(), 100);
    sprite->setResourceName("");
    EXPECT_EQ(sprite->getData(), nullptr);
    EXPECT_EQ(manager()->getEntry("nobody")->refCount, 0);
    EXPECT_EQ(names, (std::vector<std::string>{"strip", "nobody", ""}));

    // The sprite's name has been released already, so its removal must not release anything a
    // second time. The manager would log that.
    holder->removeChild(entity);
    holder->update(0);
    EXPECT_EQ(log.count("Trying to release"), 0);
}

TEST_F(SpriteTest, TheResourceBlendModeAppliesOnlyOverNormal) {
    writeOpaque("glow.png", 4, 4);
    writeAsset("glow.kad", "fileType=png;\nblendMode=KZ_BLEND_ADDITIVE;\n");
    EXPECT_EQ(makeSprite("glow")->drawState.blendMode, KZ_BLEND_ADDITIVE);

    // Built by hand because makeSprite() sets the name at once, and here the blend mode has to be
    // chosen before it.
    entity = holder->appendNewChild("");
    entity->addComponent<CO2DNode>();
    CO2DAnim* chosen = entity->addComponent<CO2DAnim>();
    chosen->drawState.blendMode = KZ_BLEND_DISABLE;
    chosen->setResourceName("glow");
    EXPECT_EQ(chosen->drawState.blendMode, KZ_BLEND_DISABLE);
}

TEST_F(SpriteTest, ANodeAddedLaterIsSizedToTheFrame) {
    writeStrip();
    entity = holder->appendNewChild("");
    CO2DAnim* sprite = entity->addComponent<CO2DAnim>();
    sprite->setResourceName("strip");
    // Without a node the sprite holds its resource but doesn't play. Adding the node both sizes it
    // and starts the play.
    EXPECT_FALSE(sprite->isPlaying());
    CO2DNode* late = entity->addComponent<CO2DNode>();
    EXPECT_FLOAT_EQ(late->getWidth(), 10);
    EXPECT_TRUE(sprite->isPlaying());
}

TEST_F(SpriteTest, AReloadWhilePlayingRestartsEndlessAndResizes) {
    writeStrip();
    CO2DAnim* sprite = makeSprite("strip");
    sprite->setLoopCount(3);
    run(sprite, 3);
    ASSERT_EQ(sprite->getCurrentFrame(), 3);

    // The picture is replaced before the change of the .kad is announced, so the reload finds both
    // new. 60 pixels over two frames give a width of 30. The count of 3 is lost: the sprite
    // restarts as an endless one.
    writeOpaque("strip.png", 60, 20);
    fs->onFileChanged(writeAsset("strip.kad", "fileType=png;\nframeCount=2;\n"), false);
    EXPECT_EQ(sprite->getCurrentFrame(), 0);
    EXPECT_EQ(sprite->getLoopCount(), 0);
    EXPECT_TRUE(sprite->isPlaying());
    EXPECT_FLOAT_EQ(node->getWidth(), 30);
    EXPECT_FLOAT_EQ(node->getHeight(), 20);

    // A reload that loses the picture leaves the placeholder without a restart; the frame
    // index that no longer exists is never read.
    run(sprite, 1);
    fs->onFileChanged(deleteAsset("strip.png"), true);
    fs->onFileChanged(writeAsset("strip.kad", "fileType=png;\nframeCount=2;\n"), false);
    EXPECT_EQ(sprite->getCurrentFrame(), 1);
    // The updates bring the stale index 1 back to 0, and the placeholder takes the hit.
    run(sprite, 3);
    EXPECT_EQ(sprite->getCurrentFrame(), 0);
    EXPECT_TRUE(sprite->hitTest(5, 5));
}

TEST_F(SpriteTest, AnUndecodablePictureNeitherAdvancesNorHits) {
    writeAsset("broken.png", "garbage");
    LogCapture log;
    CO2DAnim* sprite = makeSprite("broken");
    EXPECT_EQ(run(sprite, 3), (std::vector<int>{0, 0, 0}));
    // A file that is there but can't be decoded differs from an unknown name, whose placeholder
    // does take hits at this point.
    EXPECT_FALSE(sprite->hitTest(0, 0));
}

// A counted play of a sprite with no frame to show (or only the placeholder) ends at its first
// update, once; an endless one just stands.
TEST_F(SpriteTest, ACountedPlayWithoutAFrameEndsAtOnce) {
    const struct {
        const char* name;
        const char* file;
        const char* text;
    } cases[] = {
        {"undecodable", "undecodable.png", "garbage"},
        {"emptied", "emptied.kad", ""},
        {"pictureGarbage", "pictureGarbage.kad", "fileType=png;\nframeCount=3;\n"},
        {"noFile", nullptr, nullptr},
    };
    writeAsset("pictureGarbage.png", "garbage");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.file) {
            writeAsset(c.file, c.text);
        }
        LogCapture log;
        // The loop count doubles as the expected number of ends: one for the counted play, none
        // for the endless one.
        for (const int loops : {1, 0}) {
            finished = 0;
            CO2DAnim* sprite = makeSprite(c.name);
            sprite->setLoopCount(loops);
            sprite->play();
            run(sprite, 3);
            EXPECT_EQ(finished, loops) << loops << " loops";
            holder->removeChild(entity);
        }
    }
}

TEST_F(SpriteTest, HitsNeedTheBoxAndAnOpaquePixel) {
    // Left half transparent, right half opaque, two frames of 4 x 4: frame 1 all opaque.
    writePicture("half.png", 8, 4, [](int x, int) { return x < 2 ? 0 : 255; });
    // Columns 0 to 3 of the sheet are frame 0 and columns 4 to 7 are frame 1. Column 4 is opaque
    // in the sheet, yet (4, 0) must miss because it lies outside frame 0's box.
    writeAsset("half.kad", "fileType=png;\nframeCount=2;\nframeDelay=1000;\n");
    CO2DAnim* sprite = makeSprite("half");
    struct Case {
        int x, y;
        bool hit;
    };
    const Case frame0[] = {{0, 0, false}, {1, 3, false},  {2, 0, true}, {3, 3, true},
                           {4, 0, false}, {-1, 1, false}, {2, 4, false}};
    for (const Case& c : frame0) {
        EXPECT_EQ(sprite->hitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
    }
    sprite->setFrame(1);
    EXPECT_TRUE(sprite->hitTest(0, 0));

    // The placeholder is solid over its 100 x 100 box, so 99 is the last coordinate that hits.
    CO2DAnim* placeholder = makeSprite("nobody");
    EXPECT_TRUE(placeholder->hitTest(0, 0));
    EXPECT_TRUE(placeholder->hitTest(99, 99));
    EXPECT_FALSE(placeholder->hitTest(100, 50));

    CO2DAnim* empty = makeSprite("");
    EXPECT_FALSE(empty->hitTest(0, 0));
}

TEST_F(SpriteTest, TheMouseHitsASpriteOnlyOnItsOpaquePixels) {
    writePicture("half.png", 4, 4, [](int x, int) { return x < 2 ? 0 : 255; });
    CO2DAnim* sprite = makeSprite("half");
    COMouse* mouse = entity->addComponent<COMouse>();
    struct Case {
        float x, y;
        bool hit;
    };
    // Fractions are cut off rather than rounded: 1.9 still belongs to the transparent column 1,
    // while 2.0 is the first opaque one.
    const Case cases[] = {{0.5f, 1, false},   {1.9f, 1, false}, {2.0f, 1, true},
                          {3.9f, 3.9f, true}, {4.0f, 1, false}, {-0.5f, 1, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(mouse->hitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
    }
    sprite->setVisible(false);
    EXPECT_FALSE(mouse->hitTest(3, 1));
}

TEST_F(SpriteTest, AClippingAncestorCutsHits) {
    writeOpaque("block.png", 20, 20);
    KZEntity* parent = holder->appendNewChild("");
    CO2DNode* frame = parent->addComponent<CO2DNode>();
    frame->setWidth(10);
    frame->setHeight(10);
    // The sprite is opaque over 20 x 20, so the miss at (15, 15) comes from the parent's 10 x 10
    // box alone.
    parent->addComponent<CO2DRenderable>()->setClipContents(true);
    CO2DAnim* sprite = makeSprite("block", parent);
    EXPECT_TRUE(sprite->hitTest(5, 5));
    EXPECT_FALSE(sprite->hitTest(15, 15));
}

} // namespace

namespace {

// Sprites drawn by the render pass through SDL's software renderer, kept as a PNG under the
// build folder and checked by pixels.
class SpritePixelTest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // SDL reads the driver name when its video starts, so it is set before the canvas is made.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        PLGraphics::setGameArea(kSize, kSize);
        canvas = os::createOffscreenCanvas(kSize, kSize);
        ASSERT_TRUE(canvas);
        // Opaque black is the background that the empty spots are compared with.
        canvas->clear(0, 0, 0, 255);
    }
    void TearDown() override {
        canvas.reset();
        // The game area is static, so the size is put back for the tests that run after this one.
        PLGraphics::setGameArea(1280, 768);
        SpriteTest::TearDown();
    }

    CO2DAnim* place(const std::string& name, float x, float y, float scaling) {
        CO2DAnim* sprite = makeSprite(name);
        // node is the one makeSprite() has just added, so this moves the new sprite.
        node->setPos(x, y);
        node->setScaling(scaling);
        return sprite;
    }

    void drawAndRead(const std::string& file) {
        {
            // The inner block ends the life of graphics before the canvas is read.
            PLGraphics graphics(*canvas);
            KZCO2DRenderSystem::instance()->drawTree(graphics);
        }
        ASSERT_TRUE(canvas->readPixels(pixels));
        EXPECT_TRUE(testimg::saveTestPicture(file, kSize, kSize, pixels));
    }
    void expectPixel(int x, int y, int r, int g, int b) {
        const uint8_t* p = &pixels[(size_t(y) * kSize + x) * 4];
        // Allows 3 steps of rounding in each colour. Alpha isn't compared.
        EXPECT_NEAR(p[0], r, 3) << x << "," << y;
        EXPECT_NEAR(p[1], g, 3) << x << "," << y;
        EXPECT_NEAR(p[2], b, 3) << x << "," << y;
    }

    static constexpr int kSize = 48;
    std::unique_ptr<os::OffscreenCanvas> canvas;
    std::vector<uint8_t> pixels;
};

TEST_F(SpritePixelTest, FramesPlaceholdersAndSheetCutsLandOnTheirPixels) {
    // Two 8 x 8 frames: red with a transparent top-left quarter, then blue.
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            if (x >= 8) {
                rgba.insert(rgba.end(), {0, 0, 255, 255});
            } else if (x < 4 && y < 4) {
                // White under zero alpha: if the alpha were ignored, this quarter would show up
                // white instead of black.
                rgba.insert(rgba.end(), {255, 255, 255, 0});
            } else {
                rgba.insert(rgba.end(), {255, 0, 0, 255});
            }
        }
    }
    writeAsset("duo.png", testimg::encodeRgbaPng(16, 8, rgba));
    writeAsset("duo.kad", "fileType=png;\nframeCount=2;\nframeDelay=10000;\n");
    // A 4 x 4 green picture cut from the right half of duo's atlas, placed at (5, 1).
    writeAsset("cut.kad", "sheetName=duo;\nframeCount=1;\nframeWidth=10;\nframeHeight=6;\n"
                          "frame0.posX=8;\nframe0.posY=0;\nframe0.inWidth=4;\n"
                          "frame0.inHeight=4;\nframe0.inX=5;\nframe0.inY=1;\n");

    // The 8 x 8 frame at scale 2 covers 4 to 19 both ways, and its transparent quarter covers 4 to
    // 11. Pixel 18 comes from frame pixel (18 - 4) / 2 = 7, the last one.
    place("duo", 4, 4, 2);
    CO2DAnim* faded = place("duo", 4, 26, 1);
    faded->setFrame(1);
    faded->setOpacity(0.5f);
    place("nobody", 30, 4, 0.1f);
    place("cut", 28, 30, 2);
    drawAndRead("sprites.png");

    expectPixel(6, 6, 0, 0, 0);     // the transparent quarter, scaled
    expectPixel(14, 6, 255, 0, 0);  // red beside it
    expectPixel(18, 18, 255, 0, 0); // last scaled pixel of the frame
    expectPixel(21, 10, 0, 0, 0);   // past the frame
    // Half of 255 over black is about 128.
    expectPixel(6, 28, 0, 0, 128);  // frame 1 at half opacity
    expectPixel(13, 28, 0, 0, 0);   // frame 1 is 8 wide
    expectPixel(34, 8, 255, 0, 0);  // the placeholder, 100 x 100 at a tenth
    expectPixel(41, 8, 0, 0, 0);
    expectPixel(39, 33, 0, 0, 255); // the cut: (28 + 2 * 5, 30 + 2 * 1) onwards, 8 x 8
    expectPixel(37, 33, 0, 0, 0);
    // The cut spans 38 to 45 across and 32 to 39 down, so this is its last corner, while 37 and 31
    // lie just outside.
    expectPixel(45, 39, 0, 0, 255);
    expectPixel(39, 31, 0, 0, 0);
}

} // namespace
