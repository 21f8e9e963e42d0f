// A shop day drawn frame after frame only where it changed, over the last frame's pixels, shows
// exactly what each whole frame drawn afresh shows: the intro pad and its dimmer going, the
// customers walking in, their balloons and hearts, the pointer moving over the floor.
#include "GameTestSupport.h"

#include "os/RetainedFrame.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "support/ImageFiles.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

class RetainedDrawingTest : public GeneratedAssetsTest {
protected:
    // The frame drawn both ways; false when they differ.
    bool drawBothWays(const std::string& what) {
        drawTree(1);
        if (!keptFrame) {
            keptCanvas = os::createOffscreenCanvas(kLayoutWidth, kLayoutHeight);
            EXPECT_TRUE(keptCanvas);
            if (!keptCanvas) {
                return false;
            }
            keptFrame = std::make_unique<os::RetainedFrame>(*keptCanvas);
        }
        keptFrame->begin();
        {
            PLGraphics graphics(*keptFrame);
            KZCO2DRenderSystem::instance()->drawTree(graphics);
        }
        keptFrame->finish();
        drawnArea += keptFrame->lastDrawnArea();
        ++framesDrawn;
        std::vector<uint8_t> kept;
        EXPECT_TRUE(keptCanvas->readPixels(kept));
        size_t differing = 0, first = 0;
        for (size_t i = 0; i + 3 < kept.size() && i + 3 < pixels.size(); i += 4) {
            if (kept[i] != pixels[i] || kept[i + 1] != pixels[i + 1] ||
                kept[i + 2] != pixels[i + 2]) {
                first = differing++ ? first : i / 4;
            }
        }
        EXPECT_EQ(differing, 0u) << what << ": first at " << first % kLayoutWidth << ","
                                 << first / kLayoutWidth;
        if (differing) {
            testimg::saveTestPicture("retained-" + what + "-kept.png", kLayoutWidth, kLayoutHeight,
                                     kept);
            testimg::saveTestPicture("retained-" + what + "-whole.png", kLayoutWidth, kLayoutHeight,
                                     pixels);
        }
        return differing == 0;
    }

    std::unique_ptr<os::OffscreenCanvas> keptCanvas;
    std::unique_ptr<os::RetainedFrame> keptFrame;
    int64_t drawnArea = 0;
    int framesDrawn = 0;
};

TEST_F(RetainedDrawingTest, AShopDayDrawnWhereItChangedMatchesItsWholeFrames) {
    newPlayer("Rita");
    while (root()->getNumChildren() > 0) {
        root()->removeChildAt(0);
    }
    run(0.1);
    gRandomGenerator.seed(7);
    KZEntity* stageEntity = root()->appendNewChild("Rio_Fruit");
    run(0.2);
    COPlayStage* stage = stageEntity->getComponent<COPlayStage>();
    ASSERT_NE(stage, nullptr);
    ASSERT_NE(stage->priv()->introPad, nullptr);
    ASSERT_TRUE(drawBothWays("intro pad"));
    click(640, 612);
    // The pad and its dimmer go, the shop opens and the first customers walk in; a frame in
    // every three is drawn, as a slow machine would.
    for (int i = 0; i < 240; ++i) {
        const double t = i / 60.0;
        pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, 640 + int(400 * std::sin(t * 1.7)),
                  450 + int(200 * std::cos(t * 1.1)), 0);
        frame(1.0 / 60.0);
        if (i % 3 == 0 && !drawBothWays("frame " + std::to_string(i))) {
            break;
        }
    }
    EXPECT_FALSE(globalPause);
    // Most of a day's frames change a small part of the screen.
    EXPECT_LT(drawnArea, int64_t(framesDrawn) * kLayoutWidth * kLayoutHeight / 2);
}

// The idle world map: only its clouds drift, a frame in every four ticks as the game paces
// such a screen, and each frame drawn where they moved matches the whole frame.
TEST_F(RetainedDrawingTest, TheIdleMapDrawnWhereItsCloudsMovedMatchesItsWholeFrames) {
    newPlayer("Rita");
    while (root()->getNumChildren() > 0) {
        root()->removeChildAt(0);
    }
    run(0.1);
    gRandomGenerator.seed(11);
    root()->appendNewChild("Rio_Map");
    run(2.0);
    ASSERT_TRUE(drawBothWays("map"));
    drawnArea = 0;
    framesDrawn = 0;
    for (int i = 0; i < 120; ++i) {
        run(4.0 / 60.0);
        if (!drawBothWays("map frame " + std::to_string(i))) {
            break;
        }
    }
    // The clouds, and what lies under and over them, alone: a small part of each frame.
    EXPECT_GT(drawnArea, 0);
    EXPECT_LT(drawnArea, int64_t(framesDrawn) * kLayoutWidth * kLayoutHeight / 10);
}

} // namespace
