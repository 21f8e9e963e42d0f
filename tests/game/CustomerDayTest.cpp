// Customers on the fruit department's first day, on the generated assets with a seeded
// generator at 1/60 s a frame: they come to the three balloons when the shop opens, wait while
// their hearts drain, give up and leave, and the next customer steps in; drawn in software and
// kept as test-pictures/customers-*.png.
#include "GameTestSupport.h"

#include "base/MRK3Save.h"
#include "core/KZMath.h"
#include "entity/KZEntity.h"
#include "files/PLStringTable.h"
#include "platform/PLInputSystem.h"
#include "play/COCustomerBalloon.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"
#include "support/ImageFiles.h"
#include "support/LogCapture.h"
#include "ui/CO2DPLText.h"
#include "ui/COTimer.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class CustomerDayTest : public GeneratedAssetsTest {
protected:
    // A new player's first day, seeded, opened by the intro pad's OK; returns when the shop
    // is open.
    void openFirstDay(std::int32_t seed) {
        newPlayer("Cara");
        while (root()->getNumChildren() > 0) {
            root()->removeChildAt(0);
        }
        run(0.1);
        gRandomGenerator.seed(seed);
        stageEntity = root()->appendNewChild("Rio_Fruit");
        run(0.2);
        stage = stageEntity->getComponent<COPlayStage>();
        ASSERT_NE(stage, nullptr);
        d = stage->priv();
        ASSERT_NE(d->introPad, nullptr);
        click(640, 612);
        ASSERT_TRUE(untilUnpaused());
        for (int slot = 1; slot <= 3; ++slot) {
            balloons.push_back(d->customerBalloons.at(slot)->getComponent<COCustomerBalloon>());
            ASSERT_NE(balloons.back(), nullptr) << slot;
        }
    }
    void shoot(const std::string& name) {
        drawTree(1);
        EXPECT_TRUE(testimg::saveTestPicture("customers-" + name + ".png", kLayoutWidth,
                                             kLayoutHeight, pixels));
    }
    void escape() {
        pushInput(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_DOWN, 0, 0, 128);
        pushInput(INEVENT::DEVICE_KEYBOARD, INEVENT::ACTION_UP, 0, 0, 128);
        frame(1.0 / 60.0);
    }
    // Frames until the condition holds, at most the seconds given; whether it held.
    template <class Condition> bool runUntil(double seconds, Condition condition) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            if (condition()) {
                return true;
            }
            frame(1.0 / 60.0);
        }
        return condition();
    }
    static std::string pictureOf(KZEntity* entity) {
        CO2DAnim* anim = entity ? entity->getComponent<CO2DAnim>() : nullptr;
        return anim ? anim->getResourceName() : "";
    }
    static float opacityOf(KZEntity* entity) {
        return entity->getComponent<CO2DRenderable>()->getOpacity();
    }

public:
    void onSlotOneLeft() { slotOneOccupiedWhenTold.push_back(balloons[0]->hasCustomer()); }

protected:
    KZEntity* stageEntity = nullptr;
    COPlayStage* stage = nullptr;
    COPlayStagePrivate* d = nullptr;
    std::vector<COCustomerBalloon*> balloons;
    std::vector<bool> slotOneOccupiedWhenTold;
};

// The shop opens with a customer at each balloon: the day's new customer first, requests the
// floor can serve priced from its table, hearts full; the picture shows them waiting.
TEST_F(CustomerDayTest, TheShopOpensWithACustomerAtEachBalloon) {
    LogCapture log;
    openFirstDay(2024);
    const std::string currency = PLStringTable::instance()->getString("currency.unit");
    int taken = 0;
    for (COCustomerBalloon* balloon : balloons) {
        COCustomerBalloonPrivate* b = balloon->priv();
        ASSERT_TRUE(balloon->hasCustomer());
        ASSERT_FALSE(b->requests.empty());
        EXPECT_EQ(b->pads.size(), b->requests.size());
        EXPECT_EQ(b->state, 0);
        taken += b->goodsPointShare;
        for (size_t i = 0; i < b->requests.size(); ++i) {
            const CustomerRequest& request = b->requests[i];
            EXPECT_FALSE(request.onSale) << "the fruit floor has no sale station";
            EXPECT_TRUE(request.pieces.empty()) << "nor add-on stations";
            const int price = d->itemInfo[request.goodsName][request.color].price;
            EXPECT_GT(price, 0) << request.goodsName;
            EXPECT_EQ(b->productIcons[i]->getChildAt(0)->getComponent<CO2DPLText>()->getText(),
                      currency + std::to_string(price));
            EXPECT_EQ(pictureOf(b->productIcons[i]), request.thumbnail);
        }
    }
    EXPECT_EQ(balloons[0]->getCustomerName(), "girl") << "the day's new customer comes first";
    EXPECT_EQ(d->goodsPoint, d->baseGoodsPoint - taken);
    // The balloons have faded in and show full hearts.
    run(0.5);
    for (COCustomerBalloon* balloon : balloons) {
        EXPECT_FLOAT_EQ(opacityOf(balloon->owner()), 1.0f);
        EXPECT_EQ(pictureOf(balloon->owner()->getByKey("1")), "guiHeart");
    }

    shoot("waiting");
    // Each balloon's left edge, the outer two drawn in so a 1024-wide window shows them.
    const int balloonX[] = {236, 560, 930};
    for (int slot = 0; slot < 3; ++slot) {
        const int x = balloonX[slot];
        expectNear(x + 190, 92 + 10, Rgb{254, 253, 251}, 12, "the balloon above its last pad");
        expectNear(x + 24 + 12, 92 + 112 + 12, Rgb{230, 57, 70}, 25, "the first heart");
        int dark = 0;
        for (int y = 92 + 81; y < 92 + 96; ++y) {
            for (int px = x + 46 - 28; px < x + 46 + 28; ++px) {
                const Rgb c = at(px, y);
                dark += c.r + c.g + c.b < 450;
            }
        }
        EXPECT_GT(dark, 40) << "the first request's price under its pad at slot " << slot + 1;
        // The portrait to the balloon's left: its circle's edge colour and its shirt.
        const Rgb shirt = at(x - 104 + 48, 92 + 8 + 86);
        // (The girl's red, the grandma's purple, the housewife's teal.)
        EXPECT_GT(std::max({shirt.r, shirt.g, shirt.b}) - std::min({shirt.r, shirt.g, shirt.b}),
                  60)
            << "a coloured shirt at slot " << slot + 1;
    }
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

// The girl's three hearts at 10 s each: 3.5 on arrival, 3.0 after 5 s, nothing lost under the
// pause pad, the first shake as the patience passes 2.1, the red alert at 2.0; she gives up at
// 0 with "Leave", her empty bill is collected and floats off, the next customer fades in, and
// only then are listeners told; the goods points come back capped.
TEST_F(CustomerDayTest, AWaitingCustomerGivesUpAndTheNextStepsIn) {
    openFirstDay(2024);
    COCustomerBalloon* girl = balloons[0];
    COCustomerBalloonPrivate* b = girl->priv();
    ASSERT_EQ(girl->getCustomerName(), "girl");
    girl->eventCustomerLeft.connect(this, &CustomerDayTest::onSlotOneLeft);
    EXPECT_NEAR(b->patience, 3.5f, 0.01f);
    const float start = b->patience;
    run(5.0);
    EXPECT_NEAR(b->patience, start - 0.5f, 0.005f);

    escape();
    ASSERT_TRUE(globalPause);
    const float paused = b->patience;
    run(3.0);
    EXPECT_FLOAT_EQ(b->patience, paused) << "no patience lost under the pause pad";
    escape();
    run(0.2);
    ASSERT_FALSE(globalPause);

    COAnimate* animate = girl->owner()->getComponent<COAnimate>();
    KZAnimation* before = animate->animation();
    ASSERT_TRUE(runUntil(20.0, [&] { return b->patience < 2.1f; }));
    EXPECT_GT(b->patience, 2.09f);
    EXPECT_NE(animate->animation(), before) << "the balloon shakes";
    EXPECT_EQ(pictureOf(girl->owner()), "guiBalloon");
    ASSERT_TRUE(runUntil(2.0, [&] { return b->patience <= 2.0f; }));
    EXPECT_EQ(pictureOf(girl->owner()), "guiBalloonRedAlert");
    EXPECT_TRUE(b->customerEntity->getChildAt(0)->getComponent<CO2DRenderable>()->getOwnVisible())
        << "the anger mark";

    KZEntity* figure = b->customerEntity;
    // The other balloons may change hands meanwhile: the pool and every customer's share
    // together stay what they were.
    auto pooled = [&] {
        int total = d->goodsPoint;
        for (COCustomerBalloon* balloon : balloons) {
            total += balloon->priv()->goodsPointShare;
        }
        return total;
    };
    const int pool = pooled();
    ASSERT_TRUE(runUntil(25.0, [&] { return b->patience <= 0.0f; }));
    EXPECT_EQ(pictureOf(figure), "girlLeave");
    EXPECT_EQ(b->state, 3) << "what was served (nothing) is collected at once";
    ASSERT_TRUE(runUntil(1.0, [&] { return b->billingEntity != nullptr; }));
    EXPECT_EQ(b->billingEntity->entityTypeName(), "collectMoney");
    ASSERT_TRUE(runUntil(2.0, [&] { return b->scoreDisplay != nullptr; }));
    KZEntity* popup = b->scoreDisplay;
    const float popupY = popup->getComponent<CO2DNode>()->getPos().y;
    run(0.3);
    EXPECT_LT(popup->getComponent<CO2DNode>()->getPos().y, popupY) << "the bill floats off";
    EXPECT_TRUE(slotOneOccupiedWhenTold.empty());

    ASSERT_TRUE(runUntil(2.0, [&] { return b->customerEntity != figure; }));
    EXPECT_EQ(figure->getParent(), nullptr);
    ASSERT_EQ(slotOneOccupiedWhenTold, std::vector<bool>{true})
        << "told once, with the next customer already in place";
    ASSERT_TRUE(girl->hasCustomer());
    EXPECT_FALSE(girl->getCustomerName().empty());
    EXPECT_EQ(b->state, 0);
    EXPECT_EQ(pooled(), pool) << "the share went back to the pool and the next one was borrowed";
    EXPECT_LT(opacityOf(girl->owner()), 0.2f);
    run(0.5);
    EXPECT_FLOAT_EQ(opacityOf(girl->owner()), 1.0f) << "the next customer's balloon faded in";
    EXPECT_EQ(pictureOf(girl->owner()), "guiBalloon");
    shoot("next");
}

// With the floor-tile upgrade a heart lasts 12.5 s instead of 10. When the clock runs out the
// department closes: customers who leave are not replaced, and the slots stay empty for the
// rest of the day.
TEST_F(CustomerDayTest, AClosedDepartmentStaysEmpty) {
    openFirstDay(7);
    MRK3Save::setFloorTile();
    COCustomerBalloonPrivate* girl = balloons[0]->priv();
    ASSERT_EQ(balloons[0]->getCustomerName(), "girl");
    const float start = girl->patience;
    run(5.0);
    EXPECT_NEAR(girl->patience, start - 5.0f / 12.5f, 0.005f);

    ASSERT_NE(d->dayTimer.get(), nullptr);
    d->dayTimer->elapsed = d->dayTimer->interval - 0.5f;
    ASSERT_TRUE(runUntil(2.0, [&] { return d->departmentClosed; }));
    for (COCustomerBalloon* balloon : balloons) {
        EXPECT_TRUE(balloon->hasCustomer()) << "those waiting stay";
    }
    ASSERT_TRUE(runUntil(90.0, [&] {
        return !balloons[0]->hasCustomer() && !balloons[1]->hasCustomer() &&
               !balloons[2]->hasCustomer();
    }));
    run(5.0);
    for (COCustomerBalloon* balloon : balloons) {
        EXPECT_FALSE(balloon->hasCustomer());
        EXPECT_EQ(balloon->priv()->state, 3);
        EXPECT_TRUE(balloon->priv()->pads.empty());
    }
    EXPECT_EQ(d->goodsPoint, d->baseGoodsPoint) << "every share came back";
}

} // namespace
