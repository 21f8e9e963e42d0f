// The customer balloon: its parts and the stage's events taken up on joining the stage, the
// pads, prices, icons and hearts an arriving customer's requests become, the repaired item
// handed to a repair customer, and the rounding of hearts to halves.
#include "BalloonTestSupport.h"

#include "items/COItem.h"
#include "items/COItemGoods.h"
#include "play/COCustomerBalloon.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COMouse.h"
#include "support/LogCapture.h"
#include "ui/CO2DDropTarget.h"
#include "ui/CO2DPLText.h"

#include <string>
#include <vector>

namespace {

using play::BalloonTest;

TEST(RoundUpToHalf, RoundsUpToTheNextHalf) {
    // A whole number stays put while an exact half moves on to the next whole: 2.0 gives 2.0 but
    // 2.5 gives 3.0. The 2.00005 row expects 2.0, so a tiny excess over a whole number is not
    // rounded up to 2.5.
    const struct {
        float x;
        float expected;
    } cases[] = {{2.00005f, 2.0f}, {2.0f, 2.0f}, {2.3f, 2.5f}, {2.5f, 3.0f},
                 {2.9f, 3.0f},     {0.0f, 0.0f}, {0.2f, 0.5f}, {3.5f, 4.0f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(roundUpToHalf(c.x), c.expected) << c.x;
    }
}

TEST_F(BalloonTest, JoiningTheStageTakesItsPartsShadowAndPauses) {
    EXPECT_NE(balloonEntity->getComponent<COMouse>(), nullptr);
    EXPECT_NE(balloonEntity->getComponent<CO2DDropTarget>(), nullptr);
    ASSERT_NE(balloonEntity->getComponent<COAnimate>(), nullptr);
    ASSERT_NE(b->shadowEntity, nullptr);
    EXPECT_EQ(b->shadowEntity->getParent(), d->customerShadowLayer);
    EXPECT_EQ(b->state, 0);
    EXPECT_EQ(b->customerEntity, nullptr);

    // A serve that was waiting resumes; one that had finished stays finished.
    KZEntity* running = stageEntity->appendNewChild("");
    // A one-second timer that has been started is still counting when the stage pauses, so it is
    // the one expected to run again on resume.
    running->addComponent<COTimer>()->setInterval(1.0f);
    running->getComponent<COTimer>()->start();
    KZEntity* finished = stageEntity->appendNewChild("");
    // This timer gets neither an interval nor a start, so after the resume it must still read
    // TIMER_PAUSED; restarting every entry in pendingServes would break that.
    finished->addComponent<COTimer>();
    b->pendingServes = {{running, {}}, {finished, {}}};
    b->billingEntity = stageEntity->appendNewChild("");
    b->billingEntity->addComponent<COAnimate>();

    // The test calls only the stage here. The balloon, its bill and its serve timers are checked
    // afterwards to show that the pause reached them.
    stage->pause(false);
    EXPECT_TRUE(balloonEntity->getComponent<COAnimate>()->isPaused());
    EXPECT_TRUE(b->billingEntity->getComponent<COAnimate>()->isPaused());
    EXPECT_EQ(running->getComponent<COTimer>()->state, TIMER_PAUSED);
    EXPECT_EQ(finished->getComponent<COTimer>()->state, TIMER_PAUSED);

    stage->resume(false);
    EXPECT_FALSE(balloonEntity->getComponent<COAnimate>()->isPaused());
    EXPECT_FALSE(b->billingEntity->getComponent<COAnimate>()->isPaused());
    EXPECT_EQ(running->getComponent<COTimer>()->state, TIMER_RUNNING);
    EXPECT_EQ(finished->getComponent<COTimer>()->state, TIMER_PAUSED);
}

TEST_F(BalloonTest, ACustomerGetsPatienceHeartsAndOnePadARequest) {
    show({wish("apple", "red"), wish("pear", "green")});
    // Patience starts at the heart count plus 5 divided by the decrease rate: with 3 hearts and a
    // rate of 10 that is 3 + 0.5 = 3.5.
    EXPECT_FLOAT_EQ(b->patience, 3.5f);
    // One flag per heart, and only the last one starts set.
    EXPECT_EQ(b->heartFlags, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(b->maxHeart, 3);
    EXPECT_FLOAT_EQ(b->decreaseRate, 10.0f);
    EXPECT_TRUE(b->fastServe);
    EXPECT_FALSE(b->served);
    EXPECT_EQ(b->requestNames, (std::vector<std::string>{"apple", "pear"}));
    // The sizes are asserted, not just expected, because the loop below indexes both vectors and
    // must not run when an entry is absent.
    ASSERT_EQ(b->pads.size(), 2u);
    ASSERT_EQ(b->productIcons.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(b->pads[i]->getParent(), balloonEntity);
        // Pad type names count from 1 while the vector counts from 0, so pads[0] is
        // customerBalloonPad1.
        EXPECT_EQ(b->pads[i]->entityTypeName(), "customerBalloonPad" + std::to_string(i + 1));
        EXPECT_EQ(b->productIcons[i]->getParent(), balloonEntity);
        EXPECT_EQ(posOf(b->productIcons[i]).x, posOf(b->pads[i]).x);
        EXPECT_EQ(posOf(b->productIcons[i]).y, posOf(b->pads[i]).y);
        // Plain requests are served by a click on the balloon, not on their pad.
        EXPECT_EQ(b->pads[i]->getComponent<COMouse>(), nullptr);
    }
    EXPECT_EQ(pictureOf(b->productIcons[0]), "apple_tmb");
    EXPECT_EQ(priceOf(b->productIcons[0]), "$33");
    EXPECT_EQ(priceOf(b->productIcons[1]), "$10");
    for (int i = 1; i <= 3; ++i) {
        // Hearts are found by their number as a key on the balloon, running from "1" to maxHeart.
        KZEntity* heart = balloonEntity->getByKey(std::to_string(i));
        ASSERT_NE(heart, nullptr) << i;
        EXPECT_EQ(heart->entityTypeName(), "customerHeart" + std::to_string(i));
    }
    // The stage's picking now sees the balloon's own requests.
    d->customerBalloons[1] = balloonEntity;
    EXPECT_EQ(stage->getAllRequests().size(), 2u);
}

TEST_F(BalloonTest, PricesCountAddOnsAndSales) {
    // The apple costs $33 in the test above. Here two pieces bring it to $40, a sale without
    // pieces to $27, and a sale with one piece to $31. Both sale rows expect no mouse on the pad,
    // even the one whose third argument is 3 as in the first row.
    const struct {
        CustomerRequest request;
        std::string price;
        size_t pieceIcons;
        bool saleIcon;
        bool padMouse;
    } cases[] = {
        {wish("apple", "red", 3, {"ribbon", "bow"}), "$40", 2, false, true},
        {wish("apple", "red", 1, {}, true), "$27", 0, true, false},
        {wish("apple", "red", 3, {"bow"}, true), "$31", 1, true, false},
        {wish("pear", "green", 2), "$10", 0, false, true},
        {wish("banana", "yellow"), "$0", 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        // Each row gets a fresh balloon, so icons left by the row before cannot satisfy its
        // checks. The fixture's three pointers move together because show() is given no balloon,
        // and a stale b would inspect the previous row.
        KZEntity* other = stageEntity->appendNewChild("customerBalloon1");
        balloonEntity = other;
        balloon = other->getComponent<COCustomerBalloon>();
        b = balloon->priv();
        show({c.request});
        ASSERT_EQ(b->productIcons.size(), 1u);
        EXPECT_EQ(priceOf(b->productIcons[0]), c.price);
        ASSERT_EQ(b->pieceIcons.size(), c.pieceIcons);
        const KZ2DVec pad = posOf(b->pads[0]);
        // The pad's position is its centre, 10 is half its height and 2 an inset, so the first
        // piece icon is placed 8 above the centre.
        float top = pad.y - 10.0f + 2.0f;
        for (size_t i = 0; i < c.pieceIcons; ++i) {
            EXPECT_EQ(b->pieceIcons[i]->entityTypeName(), c.request.pieces[i]);
            EXPECT_EQ(b->pieceIcons[i]->getComponent<COMouse>(), nullptr);
            // Down the pad's left edge from its top-left corner, each below the one before.
            EXPECT_FLOAT_EQ(posOf(b->pieceIcons[i]).x, pad.x - 15.0f + 2.0f);
            EXPECT_FLOAT_EQ(posOf(b->pieceIcons[i]).y, top);
            // The step is the icon's own height rather than a fixed distance, so pieces of
            // different heights keep their order down the edge.
            top += b->pieceIcons[i]->getComponent<CO2DNode>()->getHeight();
        }
        EXPECT_EQ(b->saleIcon != nullptr, c.saleIcon);
        if (b->saleIcon) {
            // On the pad's top edge, at its right corner.
            EXPECT_FLOAT_EQ(posOf(b->saleIcon).x, pad.x + 15.0f + 9.0f - 12.0f);
            EXPECT_FLOAT_EQ(posOf(b->saleIcon).y, pad.y - 10.0f + 2.0f);
        }
        EXPECT_EQ(b->pads[0]->getComponent<COMouse>() != nullptr, c.padMouse);
    }
}

TEST_F(BalloonTest, SpecialCustomersSeeTheirOwnPictures) {
    // Only the negative customer changes both the product picture and the pad. The detective
    // changes the product picture alone and also has it coloured black.
    const struct {
        const char* speciality;
        const char* icon;
        const char* pad;
        bool black;
    } cases[] = {
        {"normal", "apple_tmb", "guiBalloonPadProduct", false},
        {"richMan", "apple_tmb", "guiBalloonPadProduct", false},
        {"negative", "apple_tmb_negative", "guiBalloonPadProductInvert", false},
        {"detective", "apple_tmb_detective", "guiBalloonPadProduct", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speciality);
        KZEntity* other = stageEntity->appendNewChild("customerBalloon1");
        balloonEntity = other;
        balloon = other->getComponent<COCustomerBalloon>();
        b = balloon->priv();
        show({wish("apple", "red")}, c.speciality);
        EXPECT_EQ(b->speciality, c.speciality);
        KZEntity* icon = b->productIcons.at(0);
        EXPECT_EQ(pictureOf(icon), c.icon);
        EXPECT_EQ(pictureOf(b->pads.at(0)), c.pad);
        const KZColor3f colour = icon->getComponent<CO2DRenderable>()->getColorize();
        // Comparing the all-zero test with the flag checks both directions: the detective's icon
        // must be black and the others must not be.
        EXPECT_EQ(colour.r == 0.0f && colour.g == 0.0f && colour.b == 0.0f, c.black);
        // The price never takes the icon's colour.
        EXPECT_FALSE(icon->getChildAt(0)->getComponent<CO2DRenderable>()->drawState.relativeColour);
    }
}

TEST_F(BalloonTest, BadCustomerDataIsMendedAndLogged) {
    // A rate of zero or less becomes 10 and a heart count below 1 becomes 1. Each mended value
    // logs its own message, so the last row, with both wrong, expects two.
    const struct {
        int hearts;
        float rate;
        int usedHearts;
        float usedRate;
        int errors;
    } cases[] = {
        {3, 0.0f, 3, 10.0f, 1},
        {2, -4.0f, 2, 10.0f, 1},
        {0, 5.0f, 1, 5.0f, 1},
        {-2, 0.0f, 1, 10.0f, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hearts);
        KZEntity* other = stageEntity->appendNewChild("customerBalloon1");
        balloonEntity = other;
        balloon = other->getComponent<COCustomerBalloon>();
        b = balloon->priv();
        // The capture is made anew for each row and before show(), so the count covers this row's
        // messages only.
        LogCapture log;
        show({wish("apple", "red")}, "normal", c.hearts, c.rate);
        EXPECT_EQ(log.count("decreaseRate") + log.count("maxHeart"), c.errors);
        EXPECT_EQ(b->maxHeart, c.usedHearts);
        EXPECT_FLOAT_EQ(b->decreaseRate, c.usedRate);
        // Patience follows the mended values, not the given ones: 0 hearts at rate 5 gives 1 + 5/5
        // = 2, and 2 hearts at rate -4 gives 2 + 5/10 = 2.5.
        EXPECT_FLOAT_EQ(b->patience, c.usedHearts + 5.0f / c.usedRate);
        ASSERT_EQ(b->heartFlags.size(), static_cast<size_t>(c.usedHearts));
        EXPECT_TRUE(b->heartFlags.back());
        EXPECT_NE(other->getByKey("1"), nullptr);
    }
}

TEST_F(BalloonTest, ARepairCustomerGetsTheRepairItemOnItsPad) {
    {
        // No repair item out: the pad is shown and the hand-over skipped.
        LogCapture log;
        show({wish("repair1", "noColor", 5)}, "repairGirl");
        EXPECT_EQ(log.count("no repair item"), 1);
        ASSERT_NE(b->repairIcon, nullptr);
        EXPECT_FLOAT_EQ(b->repairIcon->getComponent<CO2DRenderable>()->getOpacity(), 0.5f);
        // Without an item there is nothing to connect to, although the half-transparent icon is
        // already in place.
        EXPECT_EQ(b->repairConnections[0], nullptr);
    }

    g_playStageStatic->repairPrice["repair1"][1] = 25;
    KZEntity* station = stageEntity->appendNewChild("");
    COItem* stationItem = station->addComponent<COItem>();
    stationItem->setName("repair");
    stage->registerStation(0, station);
    stage->setupRepairItems(station);
    // The station has to be registered and its items set up first, since this call is expected to
    // leave one of them in currentRepairItem. The balloon shown below then has an item to take.
    stage->pickRepairRequest();
    KZEntity* item = d->currentRepairItem;
    ASSERT_NE(item, nullptr);
    d->balloonZOrder = 42;

    // A second balloon is used because the first has already shown its request without an item.
    KZEntity* other = stageEntity->appendNewChild("customerBalloon1");
    balloon = other->getComponent<COCustomerBalloon>();
    b = balloon->priv();
    balloonEntity = other;
    show({wish("repair1", "noColor", 5)}, "repairGirl");
    COItemGoods* goods = item->getComponent<COItemGoods>();
    ASSERT_NE(goods, nullptr);
    EXPECT_EQ(goods->priv()->showPoint, other);
    EXPECT_TRUE(goods->priv()->keepShowPoint);
    COItem* shopItem = item->getComponent<COItem>();
    CO2DNode* padNode = b->pads.at(0)->getComponent<CO2DNode>();
    // A node's position is in its parent's coordinates, so it is converted through the parent to
    // compare with the item's screen position.
    const KZ2DVec padScreen = padNode->parentToScreen(padNode->getPos());
    const float width = item->getComponent<CO2DNode>()->getWidth();
    const float height = item->getComponent<CO2DNode>()->getHeight();
    // The item is centred on the pad and the result cut to a whole number: a centre of 100 and a
    // width of 25 would give 87.
    EXPECT_EQ(shopItem->getX(), static_cast<int>(padScreen.x - width / 2.0f));
    EXPECT_EQ(shopItem->getY(), static_cast<int>(padScreen.y - height / 2.0f));
    // The hand-over must set the rest position and the rest order along with the current ones, or
    // the two would disagree.
    EXPECT_EQ(shopItem->priv()->restX, shopItem->getX());
    EXPECT_EQ(shopItem->priv()->restY, shopItem->getY());
    EXPECT_EQ(shopItem->priv()->restZOrder, 42);
    EXPECT_EQ(item->zOrder(), 42);
    // The key and the type name differ: the icon is looked up as iconRepair but created as
    // iconNeedRepair.
    KZEntity* icon = item->getByKey("iconRepair");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->entityTypeName(), "iconNeedRepair");
    EXPECT_NE(b->repairConnections[0], nullptr);
    EXPECT_NE(b->repairConnections[1], nullptr);
}

TEST_F(BalloonTest, WithoutAStagePricesAreZeroAndNothingBreaks) {
    // Off the stage's branch and with no current stage.
    KZEntity* const current = g_playStageEntity;
    // Clearing the global and adding the balloon under root, not the stage, closes both ways of
    // finding a stage. The pointer is put back at the end of the test.
    g_playStageEntity = nullptr;
    KZEntity* loose = root->appendNewChild("customerBalloon1");
    COCustomerBalloon* alone = loose->getComponent<COCustomerBalloon>();
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->priv()->shadowEntity, nullptr);
    alone->priv()->requests = {wish("apple", "red")};
    // Capturing starts after the balloon has joined the root, so the two messages counted come
    // from showRequests alone.
    LogCapture log;
    alone->showRequests(2, loose, 8.0f, "repairGirl");
    EXPECT_EQ(log.count("no play stage"), 2);
    EXPECT_EQ(priceOf(alone->priv()->productIcons.at(0)), "$0");
    g_playStageEntity = current;
}

} // namespace
