// Widgets drawn by the render pass through SDL's software renderer, checked by pixels and kept
// as a PNG under the build folder for a look.
#include "UITestSupport.h"

#include "os/RenderDevice.h"
#include "platform/PLGraphics.h"
#include "scene/CO2DAnim.h"
#include "scene/COMouse.h"
#include "scene/KZCO2DRenderSystem.h"
#include "ui/CO2DButton.h"
#include "ui/CO2DCheckBox.h"
#include "ui/COSlider.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// The game area and the canvas share this size, so widget positions can be checked as pixel
// positions.
constexpr int kWidth = 160;
constexpr int kHeight = 100;

class WidgetPixelTest : public uitest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        PLGraphics::setGameArea(kWidth, kHeight);
        canvas = os::createOffscreenCanvas(kWidth, kHeight);
        // A fatal failure here keeps the test body from running without a canvas; TearDown still
        // runs.
        ASSERT_TRUE(canvas);
        canvas->clear(0, 0, 0, 255);
    }
    void TearDown() override {
        canvas.reset();
        // The game area is static state, so it is set back for tests that follow in the same
        // process.
        PLGraphics::setGameArea(1280, 768);
        UITest::TearDown();
    }
    void expectAt(int x, int y, int r, int g, int b) {
        // Four bytes per pixel, row by row: (30, 20) starts at byte (20 * 160 + 30) * 4 = 12920.
        // There is no bounds check, so pixels must be filled first.
        const uint8_t* p = &pixels[(size_t(y) * kWidth + x) * 4];
        EXPECT_NEAR(p[0], r, 2) << x << "," << y;
        EXPECT_NEAR(p[1], g, 2) << x << "," << y;
        EXPECT_NEAR(p[2], b, 2) << x << "," << y;
    }

    std::unique_ptr<os::OffscreenCanvas> canvas;
    std::vector<uint8_t> pixels;
};

TEST_F(WidgetPixelTest, HoveredButtonCheckedBoxAndSliderKnob) {
    writeColour("okUp", 40, 20, 255, 0, 0);
    writeColour("okUpOver", 40, 20, 0, 255, 0);
    writeColour("boxN", 20, 20, 0, 0, 255);
    writeColour("mark", 10, 10, 255, 255, 255);
    writeColour("bar", 100, 10, 128, 128, 128);
    writeColour("knob", 10, 10, 255, 255, 0);
    writeType("KZ2DAnim", R"({"CO2DNode": {}, "CO2DAnim": {}})");

    KZEntity* ok = boxed("ok", 10, 10, 40, 20);
    ok->addComponent<CO2DAnim>();
    ok->addComponent<COMouse>();
    // Only "okUp" is named here; the green "okUpOver" has to come from the button itself once the
    // pointer is over it.
    ok->addComponent<CO2DButton>()->setNormalImage("okUp");

    KZEntity* box = boxed("box", 70, 10, 20, 20);
    box->addComponent<CO2DAnim>();
    box->addComponent<COMouse>();
    CO2DCheckBox* check = box->addComponent<CO2DCheckBox>();
    check->setResourceNameCheckBoxNormal("boxN");
    check->setResourceNameCheckBoxMark("mark");
    // The mark covers x 75 to 84 and y 15 to 24, leaving a blue rim for the checks at (72, 12) and
    // (88, 28).
    check->setMarkPos(KZ2DVec(5, 5));

    KZEntity* bar = boxed("bar", 10, 60, 0, 0);
    COSlider* slider = bar->addComponent<COSlider>();
    slider->setBarResourceName("bar");
    slider->setSliderResourceName("knob");
    slider->setValue(50);

    click(75, 15);
    // click routes its own events, but move only queues one, so route must follow for the hover to
    // be set before drawing.
    move(30, 20);
    route();
    {
        PLGraphics graphics(*canvas);
        KZCO2DRenderSystem::instance()->drawTree(graphics);
    }
    ASSERT_TRUE(canvas->readPixels(pixels));
    // Saved before the colour checks, so a failed check still leaves the picture to look at.
    EXPECT_TRUE(testimg::saveTestPicture("widgets.png", kWidth, kHeight, pixels));

    expectAt(5, 5, 0, 0, 0);
    expectAt(30, 20, 0, 255, 0);     // the button shows its hover picture
    expectAt(72, 12, 0, 0, 255);     // the box
    expectAt(80, 20, 255, 255, 255); // its mark
    expectAt(88, 28, 0, 0, 255);
    expectAt(20, 65, 128, 128, 128); // the bar
    // The bar spans x 10 to 109 from y 60 down, so half way is x 60 and the 10 x 10 knob covers 55
    // to 64 both ways.
    expectAt(60, 57, 255, 255, 0);   // the knob centred on the bar's top edge at 50 percent
    expectAt(60, 63, 255, 255, 0);
    expectAt(30, 57, 0, 0, 0);
    expectAt(67, 63, 128, 128, 128);
}

} // namespace
