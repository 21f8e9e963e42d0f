// A small scene drawn by the render pass through SDL's software renderer, checked by pixels and
// kept as a PNG under the build folder for a look.
#include "SceneTestSupport.h"

#include "os/RenderDevice.h"
#include "platform/PLGraphics.h"
#include "scene/CO2DRenderable.h"
#include "scene/KZCO2DRenderSystem.h"
#include "support/ImageFiles.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

using namespace scenetest;

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

class RenderPixelTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        PLGraphics::setGameArea(kWidth, kHeight);
        canvas = os::createOffscreenCanvas(kWidth, kHeight);
        ASSERT_TRUE(canvas);
        canvas->clear(0, 0, 0, 255);
    }
    void TearDown() override {
        canvas.reset();
        PLGraphics::setGameArea(1280, 768);
        EntityTest::TearDown();
    }

    // A box filled with its background colour.
    CO2DRenderable* box(KZEntity* parent, const NodeSetup& setup, KZColor3f color, int z = 0) {
        KZEntity* entity = parent->addNewChild(z, "");
        addNode(entity, setup);
        CO2DRenderable* renderable = entity->addComponent<CO2DRenderable>();
        renderable->setDrawBG(true);
        renderable->setBgColor(color);
        return renderable;
    }

    void expectAt(int x, int y, int r, int g, int b) {
        const uint8_t* p = &pixels[(size_t(y) * kWidth + x) * 4];
        EXPECT_NEAR(p[0], r, 2) << x << "," << y;
        EXPECT_NEAR(p[1], g, 2) << x << "," << y;
        EXPECT_NEAR(p[2], b, 2) << x << "," << y;
    }

    std::unique_ptr<os::OffscreenCanvas> canvas;
    std::vector<uint8_t> pixels;
};

TEST_F(RenderPixelTest, ASmallTreeDrawsInOrderWithClipOpacityAndRotation) {
    // A blue panel clipping its children: a red box sticking out, a green one behind it and a
    // half-transparent white one on top.
    CO2DRenderable* panel = box(holder, {10, 10, 100, 80}, {0, 0, 1});
    panel->setClipContents(true);
    KZEntity* p = panel->owner();
    box(p, {50, 30, 80, 60}, {1, 0, 0});
    box(p, {-5, -5, 30, 30}, {0, 1, 0}, -1);
    box(p, {10, 40, 20, 20}, {1, 1, 1}, 1)->setOpacity(0.5f);
    // A node-only entity turned by 90 degrees carries a yellow box.
    KZEntity* turn = holder->addNewChild(0, "");
    addNode(turn, {130, 20, 0, 0, 90});
    box(turn, {0, 0, 20, 10}, {1, 1, 0});
    // A hidden box hides its child too.
    CO2DRenderable* hidden = box(holder, {120, 60, 30, 30}, {1, 0, 1});
    box(hidden->owner(), {5, 5, 10, 10}, {0, 1, 1});
    hidden->setVisible(false);

    {
        PLGraphics graphics(*canvas);
        KZCO2DRenderSystem::instance()->drawTree(graphics);
    }
    ASSERT_TRUE(canvas->readPixels(pixels));
    EXPECT_TRUE(testimg::saveTestPicture("scene-tree.png", kWidth, kHeight, pixels));

    expectAt(5, 5, 0, 0, 0);         // outside everything
    expectAt(12, 12, 0, 0, 255);     // the panel covers the green box behind it
    expectAt(80, 60, 255, 0, 0);     // red inside the panel
    expectAt(115, 60, 0, 0, 0);      // red cut at the panel's right edge
    expectAt(80, 95, 0, 0, 0);       // ... and at its bottom edge
    expectAt(25, 55, 127, 127, 255); // half white over blue
    expectAt(135, 10, 255, 255, 0);  // the turned box stands upright above its node's place
    expectAt(135, 25, 0, 0, 0);
    expectAt(145, 5, 0, 0, 0);
    expectAt(135, 75, 0, 0, 0); // hidden subtree
}

} // namespace
