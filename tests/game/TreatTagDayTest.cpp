// Treats and x2 tags on the fruit department's floor, on the generated assets: a player who has
// the treat station gives a waiting customer a treat and a tag, the customer's patience and bill
// take them, and the station makes the used treat again. The floor with its treats is kept as
// test-pictures/floor-fruit-treats.png.
#include "GameTestSupport.h"

#include "base/MRK3Save.h"
#include "core/KZMath.h"
#include "items/COItem.h"
#include "items/COItemHeartFiller.h"
#include "items/COItemStationWithShowPoint.h"
#include "play/COCustomerBalloon.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "support/ImageFiles.h"
#include "support/LogCapture.h"
#include "ui/COTimer.h"

#include <string>
#include <vector>

namespace {

class TreatTagDayTest : public GeneratedAssetsTest {};

TEST_F(TreatTagDayTest, ATreatAndATagReachAWaitingCustomer) {
    LogCapture log;
    newPlayer("Tina");
    MRK3Save::setMallFlag("treat", true);
    // The first mall shows its x2 tags from the eighth day on.
    MRK3Save::setNumPlay(8);
    while (root()->getNumChildren() > 0) {
        root()->removeChildAt(0);
    }
    run(0.1);
    gRandomGenerator.seed(2024);
    KZEntity* floor = root()->appendNewChild("Rio_Fruit");
    ASSERT_NE(floor, nullptr);
    run(0.2);
    COPlayStage* stage = floor->getComponent<COPlayStage>();
    ASSERT_NE(stage, nullptr);
    COPlayStagePrivate* d = stage->priv();
    click(640, 612);
    ASSERT_TRUE(untilUnpaused());
    COItemStationWithShowPoint* station = stationOf(d->stations["treat"][1]);
    ASSERT_NE(station, nullptr);
    const std::vector<KZEntity*> treats = *station->priv()->treatItems;
    ASSERT_EQ(treats.size(), 3u);
    for (KZEntity* treat : treats) {
        EXPECT_EQ(treat->getComponent<COItemHeartFiller>()->getState(), TREAT_READY);
    }
    ASSERT_EQ(d->tagItems.size(), 2u);
    run(0.5);
    drawTree(1);
    EXPECT_TRUE(
        testimg::saveTestPicture("floor-fruit-treats.png", kLayoutWidth, kLayoutHeight, pixels));
    expectNear(420 + 20, 450 + 26, {0xf6, 0xbd, 0x60}, 16, "a ready treat");
    expectNear(680 + 14, 450 + 20, {0xff, 0xd1, 0x66}, 16, "an x2 tag");
    expectNear(400 + 10, 420 + 60, {0xe4, 0x7e, 0xa7}, 40, "the treat counter");

    COCustomerBalloon* balloon = d->customerBalloons.at(2)->getComponent<COCustomerBalloon>();
    ASSERT_TRUE(balloon->hasCustomer());
    run(3.0);
    clickOn(treats[0]);
    clickOn(d->tagItems[1]);
    ASSERT_EQ(d->carriedItems.size(), 2u);
    // A click on the balloon hands over one special item, the treat first.
    const float patience = balloon->priv()->patience;
    clickOn(balloon->owner());
    ASSERT_EQ(d->carriedItems, std::vector<KZEntity*>{d->tagItems[1]});
    run(0.5);
    EXPECT_GT(balloon->priv()->patience, patience) << "the treat gave hearts";
    clickOn(balloon->owner());
    EXPECT_TRUE(d->carriedItems.empty());
    EXPECT_TRUE(balloon->isTaggedX2());
    run(0.5);
    EXPECT_NE(balloon->priv()->tagX2, nullptr) << "the tag landed on the balloon";
    // The row is laid out from the front: the last place is made again.
    EXPECT_EQ(treats[0]->getComponent<COItemHeartFiller>()->getState(), TREAT_READY);
    EXPECT_EQ(treats[2]->getComponent<COItemHeartFiller>()->getState(), TREAT_DIMMED);
    COTimer* clock = station->priv()->timers[0]->getComponent<COTimer>();
    EXPECT_EQ(clock->state, TIMER_RUNNING);
    run(clock->interval + 0.5);
    EXPECT_EQ(treats[2]->getComponent<COItemHeartFiller>()->getState(), TREAT_READY);
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

} // namespace
