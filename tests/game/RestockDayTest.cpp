// The fruit department's first day on the generated assets: customers' takings stand in for by
// the player's own hand, the last red apple leaves the floor, its label goes to the restock
// station and the restocker works the slot until the apples stand on the shelf again. The
// restock under way is kept as test-pictures/restock-under-way.png.
#include "GameTestSupport.h"

#include "base/MRK3Save.h"
#include "items/COItem.h"
#include "items/COItemLabel.h"
#include "items/COItemShowPoint.h"
#include "items/COItemStationWithShowPoint.h"
#include "items/CONpc.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "support/ImageFiles.h"
#include "ui/COTimer.h"

#include <string>

namespace {

class RestockDayTest : public GeneratedAssetsTest {
protected:
    KZ2DVec globalCentre(KZEntity* entity) {
        CO2DNode* node = entity->getComponent<CO2DNode>();
        const KZ2DVec at = node->localToScreen(KZ2DVec(node->getWidth() * 0.5f,
                                                       node->getHeight() * 0.5f));
        return at;
    }
};

TEST_F(RestockDayTest, ADemoDayRestocksWithItsStaff) {
    newPlayer("Reta");
    while (root()->getNumChildren() > 0) {
        root()->removeChildAt(0);
    }
    run(0.1);
    KZEntity* floor = root()->appendNewChild("Rio_Fruit");
    ASSERT_NE(floor, nullptr);
    run(0.2);
    COPlayStage* stage = floor->getComponent<COPlayStage>();
    ASSERT_NE(stage, nullptr);
    click(640, 612);
    run(3.5);
    COPlayStagePrivate* d = stage->priv();
    KZEntity* stationEntity = d->stations["restock"][1];
    COItemStationWithShowPoint* station = stationOf(stationEntity);
    ASSERT_NE(station, nullptr);
    ASSERT_EQ(station->getShowPoints().size(), 3u);
    ASSERT_EQ(station->priv()->staff.size(), 1u) << "the restocker works at home";
    KZEntity* npc = station->priv()->staff[0];
    EXPECT_EQ(npc->getComponent<CONpc>()->priv()->homeStation, stationEntity);
    EXPECT_EQ(npc->getComponent<COItem>()->getPicName(), "mall1_NPC_restock_idle1_L");
    EXPECT_FLOAT_EQ(station->priv()->timers[0]->getComponent<COTimer>()->interval, 6.0f);

    // The three red apples go into the hand; the last one leaves their label run out, and it
    // queues itself for the station.
    for (KZEntity* apple : stage->getGoodsItems("apple", "red")) {
        clickOn(apple);
    }
    ASSERT_EQ(stage->countGoodsOnFloor("apple", "red"), 0);
    KZEntity* label = d->labelEntries["apple"]["red"].label;
    ASSERT_NE(label, nullptr);
    KZEntity* slot = station->getShowPoints()[0];
    ASSERT_EQ(slot->getComponent<COItemShowPoint>()->getGoods(), label);
    run(2.0);
    EXPECT_EQ(npc->getComponent<COItem>()->getPicName(), "mall1_NPC_restock_working_L");
    KZEntity* timer = station->priv()->timers[0];
    EXPECT_NEAR(timer->getComponent<COTimer>()->elapsed, 2.0f, 0.05f);

    drawTree(1);
    EXPECT_TRUE(testimg::saveTestPicture("restock-under-way.png", kLayoutWidth, kLayoutHeight,
                                         pixels));
    // The label's thumbnail on the slot, the dial over it, the restocker's apron.
    // The apple mark of the card sits 12, 13 into it, above the slot.
    const KZ2DVec card = label->getComponent<CO2DNode>()->getGlobalPos();
    const Rgb mark = at(static_cast<int>(card.x) + 12, static_cast<int>(card.y) + 13);
    EXPECT_GT(mark.r, 190);
    EXPECT_LT(mark.g, 110);
    EXPECT_LT(card.y + 26, globalCentre(slot).y) << "the card stands above its slot's middle";
    // Idle slots show no dial.
    EXPECT_FALSE(station->priv()->timers[1]->getComponent<CO2DAnim>()->getVisible());
    const KZ2DVec dial = globalCentre(timer);
    expectNear(static_cast<int>(dial.x), static_cast<int>(dial.y) - 15, {0xfd, 0xf6, 0xe3}, 20,
               "the dial's face");
    const KZ2DVec staff = globalCentre(npc);
    expectNear(static_cast<int>(staff.x) - 12, static_cast<int>(staff.y) + 10,
               {0x2a, 0x9d, 0x8f}, 20, "the restocker's coat");

    run(4.2);
    EXPECT_EQ(stage->countGoodsOnFloor("apple", "red"), 3);
    EXPECT_EQ(slot->getComponent<COItemShowPoint>()->getGoods(), nullptr);
    EXPECT_EQ(label->getComponent<COItem>()->getPicName(), "mall1_dept1_label_red_apple");
    EXPECT_EQ(npc->getComponent<COItem>()->getPicName(), "mall1_NPC_restock_idle1_L");
    EXPECT_NE(label->getComponent<COItemLabel>()->priv()->restockedAlert, nullptr);
}

} // namespace
