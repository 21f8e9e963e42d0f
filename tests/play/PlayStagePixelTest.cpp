// The stage drawn: the floor picture, the console with its takings bar at the expert target and
// the combo gauge over it, through SDL's software renderer.
#include "PlayTestSupport.h"

using play::PlayStageTest;

TEST_F(PlayStageTest, TheConsoleShowsTheTakingsBarAndTheComboGauge) {
    COPlayStage* stage = makeStageWithoutDay();
    COPlayStagePrivate* d = stage->priv();
    attachConsole(stage);
    d->comboCounter = stageEntity->appendNewChild("");
    d->comboCounter->addComponent<CO2DNode>()->setPos(300, 200);
    COComboCounter* combo = d->comboCounter->addComponent<COComboCounter>();
    stage->showTargets();
    stage->addTakings(20);
    combo->addCombo();
    combo->addCombo();
    steps(40);
    render("play-console");
    // The floor picture at the top left, under the console.
    expectPixel(5, 5, 30, 90, 30);
    // The takings bar (green, 200 wide at x 10, y 60) filled to 70 %: 140 pixels.
    expectPixel(12, 65, 0, 255, 0);
    expectPixel(148, 65, 0, 255, 0);
    expectPixel(152, 65, 0, 0, 0);
    // Past the expert target the master pad is the one ahead: full size; the others shrank.
    expectPixel(586, 28, 0, 0, 255);
    expectPixel(536, 28, 0, 0, 0);
    expectPixel(505, 15, 0, 0, 255);
    // The combo gauge's bar (orange, 120 wide) has drained a little: its end is dark.
    expectPixel(302, 205, 255, 128, 0);
    expectPixel(419, 205, 51, 51, 51);
}

// The floor picture is one full-screen quad, drawn whole.
TEST_F(PlayStageTest, TheFloorPictureIsDrawnWholeAcrossTheScreen) {
    const int w = 1280, h = 768;
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            p[0] = x < w / 2 ? 200 : 20;
            p[1] = y < h / 2 ? 40 : 160;
            p[2] = 90;
            p[3] = 255;
        }
    }
    writeAsset("BG_Wide.png", testimg::encodeRgbaPng(w, h, rgba));
    COPlayStage* stage = makeStageWithoutDay();
    stage->priv()->background->setResourceName("BG_Wide");
    steps(1);

    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    PLGraphics::setGameArea(w, h);
    std::vector<uint8_t> drawn;
    {
        std::unique_ptr<os::OffscreenCanvas> canvas = os::createOffscreenCanvas(w, h);
        ASSERT_TRUE(canvas);
        canvas->clear(0, 0, 0, 255);
        {
            PLGraphics graphics(*canvas);
            KZCO2DRenderSystem::instance()->drawTree(graphics);
        }
        ASSERT_TRUE(canvas->readPixels(drawn));
    }
    PLGraphics::setGameArea(1280, 768);
    EXPECT_TRUE(testimg::saveTestPicture("play-floor.png", w, h, drawn));
    const struct {
        int x, y, r, g;
    } corners[] = {{4, 4, 200, 40},      {1275, 4, 20, 40},   {4, 763, 200, 160},
                   {1275, 763, 20, 160}, {639, 383, 200, 40}, {641, 385, 20, 160}};
    for (const auto& c : corners) {
        const uint8_t* p = &drawn[(size_t(c.y) * w + c.x) * 4];
        EXPECT_NEAR(p[0], c.r, 3) << c.x << "," << c.y;
        EXPECT_NEAR(p[1], c.g, 3) << c.x << "," << c.y;
        EXPECT_NEAR(p[2], 90, 3) << c.x << "," << c.y;
    }
}
