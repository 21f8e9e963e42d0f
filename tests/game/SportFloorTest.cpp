// The sport department's day on the generated assets: its floor drawn in software and kept as
// test-pictures/floor-sport.png, and its restock station bringing the last red balls back.
#include "GameTestSupport.h"

#include "app/MRK3Save.h"
#include "items/COItem.h"
#include "items/COItemShowPoint.h"
#include "items/COItemStationWithShowPoint.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "support/ImageFiles.h"
#include "support/LogCapture.h"

#include <string>

namespace {

class SportFloorTest : public GeneratedAssetsTest {
protected:
    // A player who has bought the sport department and plays its first day.
    COPlayStage* openSportDay(const std::string& player) {
        newPlayer(player);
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

} // namespace
