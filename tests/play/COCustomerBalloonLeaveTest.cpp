// A customer leaving its balloon: the slot cleared, the goods points given back capped, the
// next customer called before listeners hear of it, and the ways a departure calls no one.
#include "ShopFloorTestSupport.h"

#include "base/MRK3Save.h"
#include "play/COCustomerBalloon.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"

#include <string>
#include <vector>

using play::ShopFloorTest;

namespace {

class LeaveTest : public ShopFloorTest {
protected:
    void writeFloorAssets() override {
        writeType("customerBalloon1", "{\"CO2DNode\": {\"pos\": {\"x\": 300, \"y\": 90}}, "
                                      "\"CO2DAnim\": {}, \"COCustomerBalloon\": {}}");
        writeType("customerSlot", "{\"CO2DNode\": {}}");
        writeType("customerShadow", "{\"CO2DNode\": {}, \"CO2DAnim\": {}}");
        writeType("customerBalloonPad1", "{\"CO2DNode\": {}}");
        writeType("customerHeart1", "{\"CO2DNode\": {}}");
        writeType("emptyRequest", "{\"CO2DNode\": {}, \"CO2DAnim\": {}}");
    }
    void SetUp() override {
        ShopFloorTest::SetUp();
        d->dayBuilt = true;
        d->customerShadowLayer = stageEntity->appendNewChild("");
        d->customerSlotLayer = stageEntity->appendNewChild("");
        balloonEntity = stageEntity->appendNewChild("customerBalloon1");
        balloon = balloonEntity->getComponent<COCustomerBalloon>();
        d->customerBalloons[1] = balloonEntity;
        b = balloon->priv();
        balloon->eventCustomerLeft.connect(this, &LeaveTest::onLeft);
        // The floor has apples and the girl may come.
        addGoods("red", "apple");
        d->requestWeights = {0};
        MRK3Save::setCustomerUnlocked("girl");
        d->goodsPoint = d->baseGoodsPoint = 30;
    }

public:
    void onLeft() { occupiedWhenTold.push_back(balloon->hasCustomer()); }

protected:
    // A customer standing at the balloon, shown as a day shows it.
    void seat() {
        CustomerData row;
        row.name = "housewife";
        row.speciality = "normal";
        row.maxHeart = 1;
        row.decreaseRate = 10.0f;
        balloon->showCustomer(row, {wish("apple", "red")});
    }

    KZEntity* balloonEntity = nullptr;
    COCustomerBalloon* balloon = nullptr;
    COCustomerBalloonPrivate* b = nullptr;
    std::vector<bool> occupiedWhenTold;
};

TEST_F(LeaveTest, GoodsPointsComeBackCappedAtTheBase) {
    struct Case {
        int share, pool, base, after;
    };
    const Case cases[] = {{3, 2, 4, 4}, {1, 2, 4, 3}, {0, 4, 4, 4}, {5, 0, 8, 5}};
    for (const Case& c : cases) {
        d->departmentClosed = false;
        seat();
        // Nobody new comes, so the pool holds only what came back.
        d->departmentClosed = true;
        b->goodsPointShare = c.share;
        d->goodsPoint = c.pool;
        d->baseGoodsPoint = c.base;
        balloon->leave();
        EXPECT_EQ(d->goodsPoint, c.after) << "share " << c.share << ", pool " << c.pool;
        EXPECT_EQ(b->goodsPointShare, 0);
    }
}

// The slot is cleared, the next customer comes at once, and only then are listeners told.
TEST_F(LeaveTest, TheNextCustomerIsShownBeforeListenersHear) {
    seat();
    KZEntity* first = b->customerEntity;
    const int firstId = first->id();
    KZEntity* pad = b->pads.at(0);
    KZEntity* tag = balloonEntity->appendNewChild("");
    b->tagX2 = tag;
    b->bill = 40;
    balloon->leave();
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(pad->getParent(), nullptr) << "the request display went with the customer";
    EXPECT_EQ(tag->getParent(), nullptr);
    EXPECT_EQ(b->tagX2, nullptr);
    EXPECT_EQ(b->bill, 0);
    ASSERT_EQ(occupiedWhenTold, std::vector<bool>{true});
    EXPECT_EQ(balloon->getCustomerName(), "girl");
    EXPECT_EQ(b->state, 0);
    ASSERT_NE(b->customerEntity, nullptr);
    EXPECT_NE(b->customerEntity->id(), firstId);
}

// Closed or restarting, a departure leaves the slot empty for good.
TEST_F(LeaveTest, AClosedOrRestartingDayCallsNoOne) {
    for (int restarting = 0; restarting < 2; ++restarting) {
        seat();
        d->departmentClosed = !restarting;
        d->restarting = restarting;
        balloon->leave();
        EXPECT_FALSE(balloon->hasCustomer());
        EXPECT_EQ(b->state, 3);
        EXPECT_EQ(balloon->getCustomerName(), "");
        EXPECT_FALSE(b->shadowEntity->getComponent<CO2DRenderable>()->getOwnVisible());
        EXPECT_EQ(occupiedWhenTold.back(), false);
        d->departmentClosed = false;
        d->restarting = false;
    }
}

// During a restart the serves still flying complete at once, the pop-up goes and no fade runs
// on.
TEST_F(LeaveTest, ARestartCompletesTheServesStillFlying) {
    seat();
    // Two serves in flight, each with its timer and its flying picture.
    // Held here so their removal can be seen.
    std::vector<KZEntityPtr> flying;
    for (int i = 0; i < 2; ++i) {
        PendingServe serve;
        serve.timer = stageEntity->appendNewChild("");
        serve.items = {{stageEntity->appendNewChild(""), 0}};
        flying.push_back(serve.timer);
        flying.push_back(serve.items[0].first);
        b->pendingServes.push_back(serve);
    }
    KZEntity* popup = stageEntity->appendNewChild("");
    b->scoreDisplay = popup;
    d->restarting = true;
    KZEntity* heart = balloonEntity->getByKey("1");
    ASSERT_NE(heart, nullptr);
    balloon->dismissCustomer();
    for (const KZEntityPtr& gone : flying) {
        EXPECT_EQ(gone->getParent(), nullptr);
    }
    EXPECT_EQ(heart->getParent(), nullptr);
    EXPECT_TRUE(b->pads.empty());
    EXPECT_TRUE(b->pendingServes.empty());
    EXPECT_EQ(popup->getParent(), nullptr);
    EXPECT_EQ(b->scoreDisplay, nullptr);
    EXPECT_FLOAT_EQ(balloonEntity->getComponent<CO2DRenderable>()->getOpacity(), 0.0f);
    EXPECT_EQ(balloonEntity->getComponent<COAnimate>()->animation(), nullptr);
    EXPECT_FALSE(balloon->hasCustomer());
}

TEST_F(LeaveTest, DismissingStopsTheBalloonAndIsSafeOnAnEmptySlot) {
    balloon->dismissCustomer();
    EXPECT_TRUE(occupiedWhenTold.empty()) << "nobody left";

    seat();
    d->departmentClosed = true;
    balloon->dismissCustomer();
    EXPECT_TRUE(balloonEntity->getComponent<COAnimate>()->isPaused());
    EXPECT_FALSE(balloon->hasCustomer());
    EXPECT_EQ(occupiedWhenTold, std::vector<bool>{false});
}

} // namespace
