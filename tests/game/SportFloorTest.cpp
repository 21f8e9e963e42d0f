// The sport department's day on the generated assets: its floor drawn in software and kept as
// test-pictures/floor-sport.png, its restock station bringing the last red balls back, and for
// a player who has bought them, the ribbon group tying a ribbon to a ball and the sale table
// showing a cap on sale (test-pictures/floor-sport-stations.png).
#include "GameTestSupport.h"

#include "app/MRK3Save.h"
#include "items/COItem.h"
#include "items/COItemAddition.h"
#include "items/COItemGoods.h"
#include "items/COItemShowPoint.h"
#include "items/COItemStationWithShowPoint.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DNode.h"
#include "support/ImageFiles.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <string>

namespace {

class SportFloorTest : public GeneratedAssetsTest {
protected:
    // A player who has bought the sport department and plays its first day.
    COPlayStage* openSportDay(const std::string& player, bool stations = false) {
        newPlayer(player);
        if (stations) {
            MRK3Save::setMallFlag("ribbon", true);
            MRK3Save::setStationUpgrade("ribbon", "Slot", 1);
            MRK3Save::setStationUpgrade("ribbon", "Speed", 1);
            MRK3Save::setStationUpgrade("sale", "Slot", 1);
        }
        MRK3Save::setDepartmentOpen("Rio_Sport", true);
        MRK3Save::setLastStage("Rio_Sport");
        while (root()->getNumChildren() > 0) {
            root()->removeChildAt(0);
        }
        run(0.1);
        KZEntity* floor = root()->appendNewChild("Rio_Sport");
        if (!floor) {
            return nullptr;
        }
        run(0.2);
        click(640, 612);
        run(3.5);
        return floor->getComponent<COPlayStage>();
    }
};

TEST_F(SportFloorTest, TheSportFloorStandsWithItsGoodsLabelsBinAndRestockStation) {
    LogCapture log;
    COPlayStage* stage = openSportDay("Spo");
    ASSERT_NE(stage, nullptr);
    ASSERT_FALSE(globalPause) << "the day is open";
    COPlayStagePrivate* d = stage->priv();
    EXPECT_GT(d->goal, 0) << "priced from the sport goods";
    EXPECT_LT(d->goal, d->master);
    for (const auto& [goods, colour] : std::vector<std::pair<std::string, std::string>>{
             {"ball", "red"}, {"ball", "blue"}, {"racket", "yellow"}, {"cap", "green"}}) {
        EXPECT_EQ(stage->countGoodsOnFloor(goods, colour), 3) << colour << goods;
        EXPECT_NE(d->labelEntries[goods][colour].label, nullptr) << colour << goods;
    }
    drawTree(1);
    EXPECT_TRUE(testimg::saveTestPicture("floor-sport.png", kLayoutWidth, kLayoutHeight, pixels));
    expectNear(366 + 22, 548 + 12, {0xd6, 0x28, 0x28}, 12, "a red ball");
    expectNear(506 + 22, 548 + 12, {0x1d, 0x4e, 0xd8}, 12, "a blue ball");
    expectNear(786 + 14, 548 + 30, {0x2d, 0x9d, 0x4f}, 12, "a cap");
    expectNear(360 + 20, 580 + 48, {0x4f, 0x88, 0xa9}, 24, "the red balls' basket");
    expectNear(1120 + 45, 540 + 100, {0x2a, 0x9d, 0x8f}, 12, "the bin");
    expectNear(980 + 20, 250 + 20, {0xa8, 0xda, 0xdc}, 16, "the restock station");
    expectNear(402 + 12, 642 + 13, {0xd6, 0x28, 0x28}, 16, "the red balls' label mark");

    // The last red ball taken queues its label; the restocker brings the balls back.
    KZEntity* stationEntity = d->stations["restock"][1];
    COItemStationWithShowPoint* station = stationOf(stationEntity);
    ASSERT_NE(station, nullptr);
    ASSERT_EQ(station->getShowPoints().size(), 3u);
    ASSERT_EQ(station->priv()->staff.size(), 1u);
    for (KZEntity* ball : stage->getGoodsItems("ball", "red")) {
        clickOn(ball);
    }
    ASSERT_EQ(stage->countGoodsOnFloor("ball", "red"), 0);
    KZEntity* slot = station->getShowPoints()[0];
    EXPECT_EQ(slot->getComponent<COItemShowPoint>()->getGoods(),
              d->labelEntries["ball"]["red"].label);
    run(6.5);
    EXPECT_EQ(stage->countGoodsOnFloor("ball", "red"), 3);
    EXPECT_EQ(slot->getComponent<COItemShowPoint>()->getGoods(), nullptr);
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

// A player without them sees neither; one who bought them ties a ribbon and puts a cap on sale.
TEST_F(SportFloorTest, TheRibbonGroupAndTheSaleTableWorkForAPlayerWhoBoughtThem) {
    LogCapture log;
    COPlayStage* stage = openSportDay("Rib", true);
    ASSERT_NE(stage, nullptr);
    COPlayStagePrivate* d = stage->priv();
    COItemStationWithShowPoint* group = stationOf(d->stations["ribbon"][1]);
    COItemStationWithShowPoint* sale = stationOf(d->saleStation);
    ASSERT_NE(group, nullptr);
    ASSERT_NE(sale, nullptr);
    ASSERT_EQ(group->getShowPoints().size(), 4u);
    ASSERT_EQ(sale->getShowPoints().size(), 3u);
    ASSERT_EQ(group->priv()->staff.size(), 1u) << "the ribbon clerk works at home";
    EXPECT_NE(std::find(d->offeredAddOns.begin(), d->offeredAddOns.end(), "ribbon_red"),
              d->offeredAddOns.end());

    // A red ball to the red spool, a cap to the sale table.
    clickOn(stage->getGoodsItems("ball", "red")[0]);
    ASSERT_EQ(d->carriedItems.size(), 1u);
    KZEntity* ball = d->carriedItems[0];
    KZEntity* redSpool = (*group->priv()->groupSlots)["red"];
    clickOn(redSpool);
    EXPECT_TRUE(d->carriedItems.empty());
    KZEntity* slot = group->getShowPoints()[0];
    ASSERT_EQ(slot->getComponent<COItemShowPoint>()->getGoods(), ball);
    clickOn(stage->getGoodsItems("cap", "green")[0]);
    clickOn(d->saleStation);
    KZEntity* onSale = sale->getShowPoints()[0]->getComponent<COItemShowPoint>()->getGoods();
    ASSERT_NE(onSale, nullptr);
    EXPECT_TRUE(onSale->getComponent<COItemGoods>()->priv()->onSale);
    EXPECT_EQ(stage->countGoodsOnFloor("cap", "green"), 2);
    run(1.0);
    drawTree(1);
    EXPECT_TRUE(
        testimg::saveTestPicture("floor-sport-stations.png", kLayoutWidth, kLayoutHeight, pixels));
    expectNear(60 + 120, 330 + 104, {0x9f, 0x82, 0xc1}, 30, "the ribbon table");
    expectNear(540 + 190, 300 + 80, {0xf5, 0xa6, 0x63}, 30, "the sale table");
    // The sale icon over the cap's thumbnail on the first sale slot.
    const KZ2DVec icon = onSale->getComponent<COItemGoods>()
                             ->priv()
                             ->saleIcon->getComponent<CO2DNode>()
                             ->getGlobalPos();
    EXPECT_GT(icon.y, 250.0f);
    run(4.0);
    COItemAddition* ribbons = ball->getComponent<COItemAddition>();
    ASSERT_NE(ribbons, nullptr);
    EXPECT_EQ(ribbons->getAdditions(), std::vector<std::string>{"ribbon_red"});
    drawTree(1);
    EXPECT_TRUE(
        testimg::saveTestPicture("floor-sport-ribbon.png", kLayoutWidth, kLayoutHeight, pixels));
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

} // namespace
