// The fashion department's day on the generated assets: its floor drawn in software and kept as
// test-pictures/floor-fashion.png, its clothes served from the floor, and its staffed restock
// station bringing the last dresses back.
#include "GameTestSupport.h"

#include "base/MRK3Save.h"
#include "files/PLDBTable.h"
#include "items/COItemShowPoint.h"
#include "items/COItemStationWithShowPoint.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "support/ImageFiles.h"
#include "support/LogCapture.h"

#include <string>
#include <utility>
#include <vector>

namespace {

class FashionFloorTest : public GeneratedAssetsTest {
protected:
    // A player past the first days (whose targets come from their own table) who has bought
    // the fashion department and plays a day there.
    COPlayStage* openFashionDay(const std::string& player) {
        newPlayer(player);
        MRK3Save::setDepartmentOpen("Rio_Sport", true);
        MRK3Save::setDepartmentOpen("Rio_Fashion", true);
        MRK3Save::setLastStage("Rio_Fashion");
        MRK3Save::setNumPlay(5);
        while (root()->getNumChildren() > 0) {
            root()->removeChildAt(0);
        }
        run(0.1);
        KZEntity* floor = root()->appendNewChild("Rio_Fashion");
        if (!floor) {
            return nullptr;
        }
        run(0.2);
        click(640, 612);
        run(3.5);
        return floor->getComponent<COPlayStage>();
    }
};

TEST_F(FashionFloorTest, TheFashionFloorStandsWithItsClothesLabelsBinAndRestockStation) {
    LogCapture log;
    COPlayStage* stage = openFashionDay("Fas");
    ASSERT_NE(stage, nullptr);
    ASSERT_FALSE(globalPause) << "the day is open";
    COPlayStagePrivate* d = stage->priv();
    // Priced from the clothes: the targets are goods counts times the average price.
    EXPECT_EQ(d->averagePrice, (220 + 160 + 180 + 240) / 4);
    PLDBTable stages;
    ASSERT_TRUE(stages.load("/assets/floor/stageDB.xml"));
    EXPECT_EQ(d->goal, stages.getRecord("Rio_Fashion")->getInt("goal") * d->averagePrice);
    EXPECT_LT(d->goal, d->expert);
    EXPECT_LT(d->expert, d->master);
    const std::vector<std::pair<std::string, std::string>> clothes = {
        {"dress", "red"}, {"shirt", "blue"}, {"skirt", "yellow"}, {"bag", "purple"}};
    for (const auto& [goods, colour] : clothes) {
        EXPECT_EQ(stage->countGoodsOnFloor(goods, colour), 3) << colour << goods;
        EXPECT_NE(d->labelEntries[goods][colour].label, nullptr) << colour << goods;
    }
    drawTree(1);
    EXPECT_TRUE(testimg::saveTestPicture("floor-fashion.png", kLayoutWidth, kLayoutHeight, pixels));
    struct Spot {
        int x, y;
        Rgb colour;
        const char* what;
    };
    const Spot spots[] = {
        {366 + 22, 548 + 30, {0xc9, 0x18, 0x4a}, "a red dress"},
        {506 + 22, 548 + 30, {0x3a, 0x86, 0xff}, "a blue shirt"},
        {646 + 22, 548 + 30, {0xff, 0xbe, 0x0b}, "a yellow skirt"},
        {786 + 12, 548 + 34, {0x83, 0x38, 0xec}, "a purple bag"},
        {360 + 20, 580 + 24, {0xf2, 0xe1, 0xdd}, "the dresses' table"},
        {1050 + 45, 540 + 100, {0x2a, 0x9d, 0x8f}, "the bin"},
        {950 + 30, 250 + 70, {0xb0, 0x6e, 0xe6}, "the wardrobe restock station"},
        {402 + 18, 642 + 13, {0xc9, 0x18, 0x4a}, "the dresses' tag mark"},
        {20, 300, {0xf7, 0xc6, 0xd9}, "the striped wallpaper"},
        {60, 300, {0xfb, 0xe3, 0xec}, "the wallpaper's light stripe"},
        {100, 520, {0xbc, 0x83, 0x54}, "the parquet"},
    };
    for (const Spot& spot : spots) {
        expectNear(spot.x, spot.y, spot.colour, 24, spot.what);
    }

    // The last dress taken queues its tag; the clerk brings the dresses back.
    COItemStationWithShowPoint* station = stationOf(d->stations["restock"][1]);
    ASSERT_NE(station, nullptr);
    ASSERT_EQ(station->getShowPoints().size(), 3u);
    ASSERT_EQ(station->priv()->staff.size(), 1u);
    for (KZEntity* dress : stage->getGoodsItems("dress", "red")) {
        clickOn(dress);
    }
    ASSERT_EQ(stage->countGoodsOnFloor("dress", "red"), 0);
    KZEntity* slot = station->getShowPoints()[0];
    EXPECT_EQ(slot->getComponent<COItemShowPoint>()->getGoods(),
              d->labelEntries["dress"]["red"].label);
    run(6.5);
    EXPECT_EQ(stage->countGoodsOnFloor("dress", "red"), 3);
    EXPECT_EQ(slot->getComponent<COItemShowPoint>()->getGoods(), nullptr);
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

} // namespace
