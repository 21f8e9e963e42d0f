// The fruit department's floor on the generated assets for a new player: its goods, crates,
// put-back bin and magical box where the department puts them, drawn in software and kept as
// test-pictures/floor-*.png; a box taken from the station and thrown into the bin.
#include "GameTestSupport.h"

#include "base/MRK3Save.h"
#include "entity/KZEntity.h"
#include "files/PLProfileSystem.h"
#include "items/COItem.h"
#include "items/COItemStation.h"
#include "platform/PLInputSystem.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "support/ImageFiles.h"
#include "ui/COTimer.h"

#include <string>
#include <vector>

namespace {

class FloorPictureTest : public GeneratedAssetsTest {
protected:
    // A new player; then the screens leave the root to the floor.
    void newPlayerAlone(const std::string& name) {
        newPlayer(name);
        while (root()->getNumChildren() > 0) {
            root()->removeChildAt(0);
        }
        run(0.1);
    }

    void shoot(const std::string& name) {
        drawTree(1);
        EXPECT_TRUE(testimg::saveTestPicture("floor-" + name + ".png", kLayoutWidth, kLayoutHeight,
                                             pixels));
    }
    // Whether the colour at a point is near the one the description paints there.
    void expectColour(int x, int y, Rgb want, const std::string& what) {
        expectNear(x, y, want, 12, what);
    }
    int lightPixels(int x0, int y0, int x1, int y1) const {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const Rgb c = at(x, y);
                count += c.r + c.g + c.b > 650;
            }
        }
        return count;
    }
};

TEST_F(FloorPictureTest, TheFruitFloorShowsItsObjectsAndHandsOutAHint) {
    newPlayerAlone("Flo");
    // A player who has the magical box already (a first day shows it not yet available).
    MRK3Save::setMallFlag("magicalBox", true);
    KZEntity* floor = root()->appendNewChild("Rio_Fruit");
    ASSERT_NE(floor, nullptr);
    run(0.2);
    COPlayStage* stage = floor->getComponent<COPlayStage>();
    ASSERT_NE(stage, nullptr);
    // The day opens behind its intro pad; the floor is seen once the banner has gone.
    click(640, 612);
    run(3.5);
    ASSERT_FALSE(globalPause);
    const int hints = MRK3Save::getHint();
    ASSERT_GT(hints, 0);
    // Only the variant of the player's slot level stands there, and it is the stage's.
    ASSERT_NE(stage->priv()->magicalBoxStation, nullptr);
    KZEntity* boxStation = stage->priv()->magicalBoxStation;
    ASSERT_NE(boxStation->getComponent<COItemStation>()->getBoxItem(), nullptr);
    shoot("fruit");

    // The apples stand in their crate; the bin, the box station and its box stand apart.
    expectColour(360 + 6 + 22, 548 + 25, {0xd6, 0x28, 0x28}, "a red apple");
    expectColour(640 + 80 + 22, 548 + 28, {0xf7, 0xd7, 0x16}, "a banana");
    expectColour(360 + 20, 580 + 50, {0x80, 0x56, 0x3b}, "the red apples' crate");
    expectColour(1050 + 45, 540 + 100, {0x2a, 0x9d, 0x8f}, "the bin");
    expectColour(185 + 12, 536 + 45, {0xf1, 0x5b, 0xb5}, "the box on its station");
    const Rgb station = at(150 + 20, 560 + 90);
    EXPECT_TRUE(station.r > station.g + 40 && station.b > station.g + 40) << "the station";
    // The number of hints is written on the station's panel.
    EXPECT_GT(lightPixels(150 + 36, 560 + 50, 150 + 94, 560 + 80), 10);

    // A box taken from the station costs a hint; thrown into the bin it gives it back.
    click(185 + 30, 536 + 30);
    ASSERT_EQ(stage->getCarriedItems().size(), 1u);
    EXPECT_EQ(stage->getCarriedItems()[0]->getComponent<COItem>()->getKind(), ITEM_MAGICAL_BOX);
    EXPECT_EQ(MRK3Save::getHint(), hints - 1);
    click(1050 + 45, 540 + 70);
    EXPECT_TRUE(stage->getCarriedItems().empty());
    EXPECT_EQ(MRK3Save::getHint(), hints);
    shoot("fruit-binned");
    // The bin plays its garbage strip: the lid is up, an item falls in.
    const Rgb bin = at(1050 + 45, 540 + 100);
    EXPECT_GT(bin.g, 0xa0) << "the bin lit while it takes the item";
    run(1.0);
    drawTree(1);
    expectColour(1050 + 45, 540 + 100, {0x2a, 0x9d, 0x8f}, "the bin back to normal");

    // An apple clicked on the shelf goes into the hand as a copy and leaves its place empty
    // until restocked; one dragged from the shelf onto the bin is thrown away.
    click(388, 572);
    ASSERT_EQ(stage->getCarriedItems().size(), 1u);
    EXPECT_EQ(stage->getCarriedItems()[0]->getComponent<COItem>()->getKind(), ITEM_GOODS);
    EXPECT_EQ(stage->countGoodsOnFloor("apple", "red"), 2);
    const int fromX = 462, fromY = 572, toX = 1050 + 45, toY = 610;
    pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, fromX, fromY, 0);
    pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_DOWN, fromX, fromY, 0);
    frame(1.0 / 60.0);
    for (int step = 1; step <= 10; ++step) {
        pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, fromX + (toX - fromX) * step / 10,
                  fromY + (toY - fromY) * step / 10, 0);
        frame(1.0 / 60.0);
    }
    pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_UP, toX, toY, 0);
    frame(1.0 / 60.0);
    EXPECT_EQ(stage->getCarriedItems().size(), 1u) << "the binned copy left the hand";
    EXPECT_EQ(stage->countGoodsOnFloor("apple", "red"), 1);
    run(0.2);
    shoot("fruit-apple-binned");
}

// A bought floor tile is laid on each department's own floor: below y 470 the tile's stripes,
// above it the department's walls, fittings and sign as they are. Drawn with everything on the
// floor hidden, the stage's own picture alone.
TEST_F(FloorPictureTest, ABoughtTileIsLaidOnTheDepartmentsFloorOnly) {
    newPlayerAlone("Tia");
    MRK3Save::setFloorTile();
    MRK3Save::setCurrentBg(1);
    const struct {
        const char* department;
        int x, y;
        Rgb wall;
        const char* what;
    } cases[] = {
        {"Rio_Fruit", 120, 300, {0xe6, 0x39, 0x46}, "a red fruit on the wall's stand"},
        {"Rio_Sport", 10, 20, {0x1d, 0x35, 0x57}, "the wall's dark stripe"},
        {"Rio_Fashion", 20, 300, {0xf7, 0xc6, 0xd9}, "the boutique's wallpaper"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.department);
        KZEntity* floor = root()->appendNewChild(c.department);
        run(0.2);
        ASSERT_NE(floor->getComponent<COPlayStage>(), nullptr);
        std::vector<KZEntity*> below;
        for (int i = 0; i < floor->getNumChildren(); ++i) {
            below.push_back(floor->getChildAt(i));
        }
        while (!below.empty()) {
            KZEntity* entity = below.back();
            below.pop_back();
            if (CO2DRenderable* renderable = entity->getComponent<CO2DRenderable>()) {
                renderable->setVisible(false);
            }
            for (int i = 0; i < entity->getNumChildren(); ++i) {
                below.push_back(entity->getChildAt(i));
            }
        }
        shoot(std::string("tiled-") + c.department);
        expectColour(c.x, c.y, c.wall, c.what);
        expectColour(30, 600, {0x9f, 0xc5, 0xe8}, "the tile's stripe");
        expectColour(90, 600, {0xcf, 0xe2, 0xf3}, "the tile between its stripes");
        expectColour(630, 480, {0x9f, 0xc5, 0xe8}, "the tile's top edge");
        root()->removeChild(floor);
        run(0.1);
    }
}

} // namespace
