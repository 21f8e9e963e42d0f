// What the emitter and its layer draw: opacity and tint of free and attached particles through
// the render pass, and one picture through SDL's software renderer kept under the build folder.
#include "EmitterTestSupport.h"

#include "os/RenderDevice.h"
#include "os/test/RecordingRenderDevice.h"
#include "platform/PLGraphics.h"

#include <cstdlib>
#include <filesystem>

using namespace particletest;

namespace {

// A free kind (0) and an attached kind (1) of one colour, both born in the third update.
std::string mixedDescription(const std::string& global, const std::string& kindExtra) {
    const std::string common = "number0=120;\n";
    std::string text = "life=5;\nleft=0;\ntop=0;\nright=0;\nbottom=0;\n" + global;
    for (int i = 0; i < 2; ++i) {
        const std::string s = "start" + std::to_string(i) + ".";
        text +=
            kindText(i, s + "number0=120;\n" + s + "life0=10;\n" + s + "colorR0=1;\n" + s +
                            "colorG0=0.5;\n" + s + "colorB0=0.25;\n" +
                            (i == 1 ? s + "attachEmitter=1;\n" : std::string()) + kindExtra + "\n");
    }
    return text;
}

class EmitterComposition : public EmitterTest {
protected:
    const os::RecordedDraw& drawOfList(const std::vector<os::RecordedDraw>& draws, size_t i) {
        return draws.at(i);
    }
};

// A free particle takes the effect's visibility once, giving 255 * 0.5 = 127 after cutting. An
// attached one is also drawn through the emitter's state and takes it twice, giving 63. The tint
// reaches the attached particle alone, which is why the free one shows the same colours in both
// cases.
TEST_F(EmitterComposition, FreeAndAttachedParticlesTakeTheEffectsOpacityAndTint) {
    const struct {
        const char* name;
        std::string global;
        int attachedR, attachedG, attachedB;
    } cases[] = {
        // Without tint keys the emitter's colorize is black: attached particles draw black.
        {"NoTintKeys", "global.visibility0=0.5;\n", 0, 0, 0},
        {"WhiteTint",
         "global.visibility0=0.5;\nglobal.tintR=1;\nglobal.tintG=1;\nglobal.tintB=1;\n", 255, 127,
         63},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeAsset(std::string(c.name) + ".vfx", mixedDescription(c.global, ""));
        // Starts each case from a fresh manager, after the case's own asset has been written.
        KZParticleMgr::destroy();
        LogCapture capture;
        COParticleEmitter* emitter = makeEmitter(true, 200, 100);
        emitter->setEmitter(c.name);
        emitter->start();
        steps(3);
        ASSERT_EQ(emitter->state->particleCount(), 2);

        os::RecordingRenderDevice device;
        {
            // The inner block ends the life of graphics before the recorded draws are read.
            PLGraphics graphics(device);
            KZCO2DRenderSystem::instance()->drawTree(graphics);
        }
        // The emitter's entity comes before its layer, which was appended after it.
        ASSERT_EQ(device.draws().size(), 2u);
        const os::Vertex& attached = device.draws()[0].vertices[0];
        const os::Vertex& free = device.draws()[1].vertices[0];
        EXPECT_NE(device.draws()[0].texture, nullptr);
        EXPECT_EQ(attached.a, 63) << "0.5 in the particle, 0.5 again from the emitter's state";
        EXPECT_EQ(free.a, 127);
        EXPECT_EQ(free.r, 255);
        EXPECT_EQ(free.g, 127);
        EXPECT_EQ(free.b, 63);
        EXPECT_EQ(attached.r, c.attachedR);
        EXPECT_EQ(attached.g, c.attachedG);
        EXPECT_EQ(attached.b, c.attachedB);
        // Both are centred on the emitter: a 4 x 4 frame around (200, 100).
        EXPECT_FLOAT_EQ(attached.x, 198);
        EXPECT_FLOAT_EQ(free.y, 98);
        // Takes the emitter out and lets the update complete the removal, so that the next case's
        // tree again yields two draws.
        emitterEntity->removeFromParent();
        parent->update(0);
    }
}

TEST_F(EmitterComposition, AttachedParticlesTurnAndScaleWithTheNodeFreeOnesOnlyMove) {
    writeAsset("mixed.vfx", mixedDescription("global.visibility0=1;\nglobal.tintR=1;\n"
                                             "global.tintG=1;\nglobal.tintB=1;\n",
                                             ""));
    COParticleEmitter* emitter = makeEmitter(true, 200, 100);
    emitter->setEmitter("mixed");
    emitter->start();
    steps(3);
    emitter->stop();
    CO2DNode* node = emitterEntity->getComponent<CO2DNode>();
    // Scale and position change after the last step and no update follows, so the drawing itself
    // has to pick them up.
    node->setScaling(2);
    node->setPos(300, 100);
    os::RecordingRenderDevice device;
    {
        PLGraphics graphics(device);
        KZCO2DRenderSystem::instance()->drawTree(graphics);
    }
    ASSERT_EQ(device.draws().size(), 2u);
    const auto& attached = device.draws()[0].vertices;
    const auto& free = device.draws()[1].vertices;
    // The half width of 2 is doubled by the node: 300 - 4 = 296 and 300 + 4 = 304. The free
    // particle keeps its half width of 2 and gives 298 and 302.
    EXPECT_FLOAT_EQ(attached[0].x, 296) << "scaled about the node's pivot";
    EXPECT_FLOAT_EQ(attached[3].x, 304);
    EXPECT_FLOAT_EQ(free[0].x, 298) << "moved with the layer, not scaled";
    EXPECT_FLOAT_EQ(free[3].x, 302);
}

// ---- a picture

class EmitterPicture : public EmitterTest {
protected:
    void SetUp() override {
        EmitterTest::SetUp();
        // Has to be in place before SDL starts its video part; the last argument replaces any
        // value already set.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        PLGraphics::setGameArea(kWidth, kHeight);
    }
    void TearDown() override {
        PLGraphics::setGameArea(1280, 768);
        EmitterTest::TearDown();
    }

    static constexpr int kWidth = 96;
    static constexpr int kHeight = 48;
};

TEST_F(EmitterPicture, FreeSparksFlyOffWhileAttachedOnesStayOnTheEmitter) {
    // Free kind: red, 12 x 12, flying right at 20 px per update. Attached kind: blue, resting.
    writeAsset("pic.vfx",
               "life=0.03;\nleft=0;\ntop=0;\nright=0;\nbottom=0;\nglobal.visibility0=1;\n"
               "global.tintR=1;\nglobal.tintG=1;\nglobal.tintB=1;\n" +
                   kindText(0, "start0.number0=120;\nstart0.life0=10;\nstart0.size0=3;\n"
                               "start0.colorG0=0;\nstart0.colorB0=0;\n"
                               "start0.velocity0=1200;\n") +
                   kindText(1, "start1.number0=120;\nstart1.life0=10;\nstart1.size0=3;\n"
                               "start1.colorR0=0;\nstart1.colorG0=0;\n"
                               "start1.attachEmitter=1;\n"));
    COParticleEmitter* emitter = makeEmitter(true, 16, 24);
    emitter->setEmitter("pic");
    emitter->start();
    steps(4);
    ASSERT_EQ(emitter->state->particleCount(), 2);
    const KZParticleState& spark = emitter->state->list->particles[0]->state();
    // The checks below take entry 0 for the free particle, so the order in the list is confirmed
    // first.
    ASSERT_FALSE(emitter->state->list->particles[0]->isAttached());
    // The particle's x is relative to the emitter, which stands at 16.
    const int sparkX = static_cast<int>(16 + spark.x);
    // These bounds keep the 12 pixel wide spark clear of the attached box, which ends at 16 + 6 =
    // 22, and inside the 96 pixel canvas: at most 89 + 6 = 95.
    ASSERT_GT(sparkX, 40);
    ASSERT_LT(sparkX, 90);

    std::unique_ptr<os::OffscreenCanvas> canvas = os::createOffscreenCanvas(kWidth, kHeight);
    ASSERT_TRUE(canvas);
    // Opaque black, so that a pixel nothing was drawn on reads as {0, 0, 0}.
    canvas->clear(0, 0, 0, 255);
    {
        PLGraphics graphics(*canvas);
        KZCO2DRenderSystem::instance()->drawTree(graphics);
    }
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(canvas->readPixels(pixels));
    // Saved before the colours are compared, so the picture is there to look at when one of them
    // fails.
    EXPECT_TRUE(testimg::saveTestPicture("particles.png", kWidth, kHeight, pixels));

    auto at = [&](int x, int y) {
        // Rows follow each other with four bytes per pixel: (16, 24) starts at (24 * 96 + 16) * 4
        // = 9280. The fourth byte, alpha, is left out of the result.
        const uint8_t* p = &pixels[(size_t(y) * kWidth + x) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(16, 24), (std::vector<int>{0, 0, 255})) << "attached, on the emitter";
    // The attached box spans 10 to 22 across and 18 to 30 down, so this point lies just inside its
    // top-left corner, and x = 23 below lies just outside.
    EXPECT_EQ(at(11, 19), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(at(23, 24), (std::vector<int>{0, 0, 0})) << "past its 12 x 12 box";
    EXPECT_EQ(at(sparkX, 24), (std::vector<int>{255, 0, 0})) << "free, flown off";
    // The spark reaches 6 pixels below its centre, so 8 below must be background.
    EXPECT_EQ(at(sparkX, 24 + 8), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(at(90, 5), (std::vector<int>{0, 0, 0}));
}

} // namespace
