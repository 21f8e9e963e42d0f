// The end of a customer's visit: the satisfied state, the serve-at-once pop-up and its bonus,
// the bill after everything was served or after giving up, the money with its fast-serve and
// streak bonuses, the fade that ends the visit, and pauses holding all of it.
#include "ShopFloorTestSupport.h"

#include "base/MRK3Save.h"
#include "play/COCustomer.h"
#include "play/COCustomerBalloon.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"
#include "scene/KZAnimation.h"
#include "ui/CO2DPLText.h"
#include "ui/COTimer.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using play::PlayStageTest;
using play::ShopFloorTest;

namespace {

// Builds only the CO2DNode member of a type, with no braces around it, so a caller can join
// further components after it with commas and must add the outer braces itself.
std::string node(float x, float y, float w = 0.0f, float h = 0.0f) {
    return "\"CO2DNode\": {\"pos\": " + frontend::at(x, y) + ", \"width\": " +
           std::to_string(w) + ", \"height\": " + std::to_string(h) + "}";
}

// Each test works on a stage without a day. Balloons are added by hand, and balloon, balloonEntity
// and b point at the newest one. Older balloons stay on the stage and still get frames, so
// expectations after a loop concern the last balloon unless a test kept a pointer.
class BillingTest : public PlayStageTest {
protected:
    void SetUp() override {
        PlayStageTest::SetUp();
        // Three balloon types, 100 pixels apart and 200 by 120 each, with pads and hearts 1 to 3.
        // The positions return in the expectations: type 1 spans x 100 to 300 and y 100 to 220.
        for (int i = 1; i <= 3; ++i) {
            writeType("customerBalloon" + std::to_string(i),
                      "{" + node(100.0f * i, 100, 200, 120) +
                          ", \"CO2DAnim\": {\"resourceName\": \"guiBalloon\"}, "
                          "\"COCustomerBalloon\": {}}");
            writeType("customerBalloonPad" + std::to_string(i),
                      "{" + node(40.0f * i, 50, 30, 20) + "}");
            writeType("customerHeart" + std::to_string(i), "{" + node(20.0f * i, 0, 8, 8) + "}");
        }
        writeType("emptyRequest", "{" + node(0, 0, 16, 16) + ", \"CO2DAnim\": {}, \"children\": [" +
                                      frontend::text("txtRequestPrice", 0, 10) + "]}");
        writeType("iconSale", "{" + node(0, 0, 12, 12) + "}");
        writeType("iconNeedRepair", "{" + node(0, 0, 10, 10) + ", \"CO2DAnim\": {}}");
        writeType("soldCheck", "{" + node(0, 0, 10, 10) + "}");
        writeType("ribbon", "{" + node(0, 0, 8, 8) + "}");
        writeType("customerShadow", "{\"CO2DNode\": {}}");
        writeType("tagX2OnBalloon", "{" + node(180, 0, 20, 20) + ", \"COAnimate\": {}}");
        writeType("collectMoney", "{" + node(150, 10) +
                                      ", \"CO2DAnim\": {}, \"COAnimate\": {}, \"children\": [" +
                                      frontend::text("text", 0, 0) + "]}");
        // The picture inside the pop-up starts hidden, so a test that finds it visible knows that
        // collecting the money switched it on.
        writeType("scoreDisplay",
                  "{" + node(0, -40) +
                      ", \"CO2DPLText\": {\"font\": \"default\"}, \"COAnimate\": {}, "
                      "\"children\": [{\"key\": \"pic\", \"CO2DNode\": {}, "
                      "\"CO2DRenderable\": {\"visible\": false}, \"children\": [" +
                      frontend::text("text", 0, 0) + "]}]}");
        // The text "as made" marks a pop-up whose text nobody has set. A case that expects it
        // proves that the code left the text alone.
        writeType("scoreDisplay2", "{" + node(0, -40) +
                                       ", \"CO2DPLText\": {\"font\": \"default\", \"text\": "
                                       "\"as made\"}, \"COAnimate\": {}}");
        // Six frames of 90 ms: the bill appears in a little over half a second.
        writePicture("BTBillingAppear", 240, 20, 250, 220, 90);
        // The sheet is 240 pixels wide with six frames, so one frame is 40 by 20, the size of the
        // idle picture. Its 6 x 90 ms make 0.54 s, and the waits in the tests are chosen around
        // that figure.
        writeAsset("BTBillingAppear.kad", "fileType=png;\nframeCount=6;\nframeDelay=90;\n");
        writePicture("BTBillingIdle", 40, 20, 250, 220, 90);
        writePicture("guiBalloon", 200, 120, 240, 240, 240);
        // Hearts against a multiplier of the average price. With the average of 20 set below, 2
        // hearts pay 10, 3 pay 20 and 5 pay 50. Rows for 1 and 4 are left out, and the tests use
        // the gap at 1 to get a collection without this bonus.
        writeAsset("floor/fastServeBonus.xml",
                   play::table({{"hearts", "multiplier"}, {"2", "0.5"}, {"3", "1"}, {"5", "2.5"}}));
        writeAsset("strings.xml", play::table({{"id", "text"},
                                               {"currency.unit", "$"},
                                               {"gameplay.serveAtOnce", "at once +"},
                                               {"gameplay.bonus", "Bonus"},
                                               {"gameplay.comboCollect", "Combo"}}));
        // Drops a string table that may already be loaded, so that the texts written just above
        // are the ones looked up. It has to come after the asset is written and before a test
        // reads a text.
        PLStringTable::destroy();
        stage = makeStageWithoutDay();
        d = stage->priv();
        d->customerShadowLayer = stageEntity->appendNewChild("");
        d->itemInfo["apple"]["red"].price = 30;
        d->averagePrice = 20;
        // Nobody new comes after a customer leaves.
        d->departmentClosed = true;
        // Last, because the balloon needs the types, the stage and the shadow layer made above.
        // Each test therefore starts with one balloon of type 1 and a waiting customer.
        addBalloon();
    }
    // A balloon of its own with a customer waiting, for one apple unless told.
    void addBalloon(std::vector<CustomerRequest> requests = {
                        CustomerRequest("apple", "red", "apple_tmb", 1, false)}) {
        // The types are used in turn: the first balloon gets type 1, the third type 3 and the
        // fourth type 1 again. A balloon made after a wrap stands exactly over an older one.
        const int type = static_cast<int>(balloons.size()) % 3 + 1;
        balloonEntity = stageEntity->appendNewChild("customerBalloon" + std::to_string(type));
        balloon = balloonEntity->getComponent<COCustomerBalloon>();
        b = balloon->priv();
        balloons.push_back(balloonEntity);
        balloon->eventCustomerLeft.connect(this, &BillingTest::onLeft);
        // The requests must be in place before showRequests, which makes the pads and product
        // icons for them. It is called with 3 hearts, and the patience then stands at 3.5.
        b->requests = std::move(requests);
        balloon->showRequests(3, balloonEntity, 10.0f, "normal");
        // A bare entity is enough as the figure here. The tests look only at whether it is still
        // set, since it goes back to null when the customer leaves.
        b->customerEntity = stageEntity->appendNewChild("");
    }

    // Frames of 1/60 s.
    void run(float seconds) {
        // Rounds to whole frames: 0.32 s gives 19 frames, 0.25 s gives 15. Time passes in small
        // steps, as in play, so timers, sheets and fades can follow one another within one call.
        for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i) {
            root->update(1.0f / 60.0f);
        }
    }

    KZEntity* popup() { return b->scoreDisplay; }
    std::string textOf(KZEntity* entity) {
        CO2DPLText* text = entity ? entity->getComponent<CO2DPLText>() : nullptr;
        return text ? text->getText() : "<none>";
    }
    std::string fontOf(KZEntity* entity) {
        return entity->getComponent<CO2DPLText>()->getFont();
    }
    float opacityOf(KZEntity* entity) {
        return entity->getComponent<CO2DRenderable>()->getOpacity();
    }
    KZ2DVec posOf(KZEntity* entity) { return entity->getComponent<CO2DNode>()->getPos(); }
    CO2DAnim* billSprite() { return b->billingEntity->getComponent<CO2DAnim>(); }
    // A null child counts as absent, but the parent is read from the entity itself. A test that
    // asks after a removal must hold a KZEntityPtr to it, or the pointer may dangle.
    bool hasChild(KZEntity* child) { return child && child->getParent() == balloonEntity; }

public:
    // Connected to each balloon that addBalloon makes, so the count is a total over the whole test
    // and not the figure of the newest balloon.
    void onLeft() { ++left; }

protected:
    COPlayStage* stage = nullptr;
    COPlayStagePrivate* d = nullptr;
    KZEntity* balloonEntity = nullptr;
    COCustomerBalloon* balloon = nullptr;
    COCustomerBalloonPrivate* b = nullptr;
    std::vector<KZEntity*> balloons;
    // Some tests declare a local or a struct member of the same name, which hides this counter
    // there.
    int left = 0;
};

TEST_F(BillingTest, SatisfactionCountsThePatienceLeft) {
    balloon->markSatisfied();
    EXPECT_EQ(b->state, 1);
    EXPECT_TRUE(b->served);
    EXPECT_EQ(d->satisfactionCount, 1);
    // The patience of 3.5 hearts, taken as a share of five, gives the 0.7.
    EXPECT_FLOAT_EQ(d->satisfactionSum, 0.7f);
    // A satisfied customer's patience stands still.
    balloon->updatePatience(balloonEntity, 5.0f, false);
    EXPECT_FLOAT_EQ(b->patience, 3.5f);
}

// The bonus is about a third of the average price for each piece, cut to a whole number before it
// is multiplied. An average of 100 gives 33, so two pieces pay 66, three pay 99, and a streak of 3
// pays 3 x 99 = 297. An average of 2 gives 0 a piece, and the bonus stays 0 for any count in the
// table; cutting after the multiplication would pay 1 for three pieces at a streak of 2 even
// before doubling.
TEST_F(BillingTest, ServeAtOnceBonusPopUp) {
    const struct {
        int averagePrice, delivered, streak, left;
        const char* text;
        const char* font;
        int bonus;
    } cases[] = {
        {100, 2, 0, 1, "2 at once +66", "txtScoreDisplay_AmountDelivery", 66},
        {100, 3, 1, 0, "Bonus +99", "txtScoreDisplay_AllInOneDelivery_1", 99},
        {100, 3, 3, 0, "Bonus x3 +297", "txtScoreDisplay_AllInOneDelivery_1", 297},
        {2, 2, 0, 1, "2 at once +0", "txtScoreDisplay_AmountDelivery", 0},
        {2, 3, 2, 0, "Bonus x2 +0", "txtScoreDisplay_AllInOneDelivery_1", 0},
        // Everything in one serve, but not as a streak: the pop-up keeps its own text.
        {100, 3, 0, 0, "as made", "default", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        d->averagePrice = c.averagePrice;
        // The takings add up over the cases on one balloon, so each case compares the difference
        // and not the total.
        const int before = d->takings;
        balloon->showServeAtOnceBonus(c.delivered, c.streak, c.left);
        ASSERT_NE(popup(), nullptr);
        EXPECT_EQ(popup()->getParent(), stageEntity);
        EXPECT_EQ(popup()->zOrder(), 1200);
        EXPECT_EQ(popup()->entityTypeName(), "scoreDisplay2");
        EXPECT_EQ(textOf(popup()), c.text);
        EXPECT_EQ(fontOf(popup()), c.font);
        EXPECT_EQ(d->takings - before, c.bonus);
    }
    // Over the balloon's middle, rising 30 pixels from its top edge in its first second as it
    // shows, above where the bill comes up.
    EXPECT_FLOAT_EQ(posOf(popup()).x, 100.0f + 100.0f);
    EXPECT_FLOAT_EQ(posOf(popup()).y, 105.0f);
    EXPECT_FLOAT_EQ(opacityOf(popup()), 0.0f);
    // The position is compared with a tolerance, because it results from sixty added steps of 1/60
    // s.
    run(1.0f);
    EXPECT_NEAR(posOf(popup()).y, 75.0f, 0.01f);
    EXPECT_FLOAT_EQ(opacityOf(popup()), 1.0f);
}

// Over a balloon at either end of the row, a long pop-up, the serve-at-once bonus or the
// collected bill's streak with its fast-serve picture, moves in just far enough to show whole
// in a 1024-wide window (layout columns 128 to 1152); over the middle it stays centred.
TEST_F(BillingTest, PopUpsShowWholeOverABalloonAtTheEdge) {
    // The high average makes long texts and a three-digit bonus, so that the pop-ups are wide
    // enough to cross the edge.
    d->averagePrice = 100;
    const struct {
        float balloonX;
        const char* where;
        bool collect;
    } cases[] = {{1050.0f, "right", false}, {-80.0f, "left", false}, {540.0f, "middle", false},
                 {1050.0f, "right", true},  {-80.0f, "left", true},  {540.0f, "middle", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.where) + (c.collect ? ", collected" : ", served at once"));
        // The balloon is 200 wide, so the pop-up's centre would be at 1150, 20 or 640. The first
        // two lie next to or beyond the limits of 1152 and 128; the last is the middle of the
        // window.
        balloonEntity->getComponent<CO2DNode>()->setPos(c.balloonX, 100.0f);
        if (c.collect) {
            // The second collection in a row by a customer with all her hearts.
            stage->recordAction("collectMoney");
            // The rounds share one balloon, and collecting leaves the state at 3, where a further
            // collection does nothing. State, bill and patience are therefore put back before each
            // call.
            b->state = 1;
            b->bill = 7;
            b->patience = 5.0f;
            b->fastServe = true;
            balloon->collectMoney();
        } else {
            balloon->showServeAtOnceBonus(3, 3, 0);
        }
        ASSERT_NE(popup(), nullptr);
        // The width is known only after the text is set, so the extent is measured on the finished
        // pop-up, in screen coordinates, which take in the offsets of its parents.
        CO2DNode* node = popup()->getComponent<CO2DNode>();
        ASSERT_GT(node->getWidth(), 100.0f) << "a long text";
        float left = node->localToScreen(KZ2DVec(0.0f, 0.0f)).x;
        float right = node->localToScreen(KZ2DVec(node->getWidth(), 0.0f)).x;
        // The picture is a child with a place of its own and can reach past the text. The extent
        // to be kept inside the window is that of both together.
        if (c.collect) {
            KZEntity* pic = popup()->getByKey("pic");
            ASSERT_TRUE(pic->getComponent<CO2DRenderable>()->getOwnVisible());
            CO2DNode* picNode = pic->getComponent<CO2DNode>();
            left = std::min(left, picNode->localToScreen(KZ2DVec(0.0f, 0.0f)).x);
            right = std::max(right, picNode->localToScreen(KZ2DVec(picNode->getWidth(), 0.0f)).x);
        }
        EXPECT_GE(left, 128.0f - 0.01f);
        EXPECT_LE(right, 1152.0f + 0.01f);
        if (std::string(c.where) == "middle") {
            EXPECT_FLOAT_EQ(posOf(popup()).x, c.balloonX + 100.0f);
        } else {
            // The side that would have been cut off must end exactly on the limit. This catches a
            // pop-up that was moved in too far, which the two checks above would accept.
            EXPECT_NEAR(std::string(c.where) == "right" ? right : left,
                        std::string(c.where) == "right" ? 1152.0f : 128.0f, 0.01f)
                << "moved no further than needed";
        }
    }
}

TEST_F(BillingTest, ANewPopUpReplacesTheOldAndAFinishedOneGoes) {
    balloon->showServeAtOnceBonus(2, 0, 1);
    KZEntity* first = popup();
    // Replacing the pop-up takes it off the stage. This reference keeps the entity alive so that
    // its parent can still be read afterwards.
    KZEntityPtr keep(first);
    balloon->showServeAtOnceBonus(2, 0, 1);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(countChildrenOfType(stageEntity, "scoreDisplay2"), 1);
    KZEntity* second = popup();
    KZEntityPtr keepSecond(second);
    // The two runs bracket the pop-up's life: it is still on the stage after 2.7 s and gone by 2.8
    // s. The pointer in the balloon must be cleared as well, or the next pop-up would try to
    // replace one that no longer exists.
    run(2.7f);
    EXPECT_EQ(second->getParent(), stageEntity);
    run(0.1f);
    EXPECT_EQ(second->getParent(), nullptr);
    EXPECT_FALSE(second->getComponent<CO2DRenderable>()->getOwnVisible());
    EXPECT_EQ(popup(), nullptr);
}

// Follows a whole payment in time. The bill comes about 0.3 s after scheduling, the money once the
// 0.54 s sheet has run, and the customer leaves when the balloon's 0.8 s fade ends. The state
// stays 1 until the money is paid and is 3 from then on.
TEST_F(BillingTest, ASatisfiedCustomerIsBilledAndPaysWhenTheBillHasAppeared) {
    b->requests.front().fulfilled = true;
    b->bill = 45;
    b->patience = 2.7f;
    // A request marker shown for this customer goes with the bill.
    KZEntityPtr marker = KZEntitySystem::instance()->createEntity("");
    marker->addComponent<CO2DNode>();
    marker->addComponent<COTimer>()->setInterval(5.0f);
    balloon->showMarker(b->pads.front(), marker);
    ASSERT_EQ(balloon->getMarker(), marker.get());
    const int before = d->takings;
    balloon->markSatisfied();
    balloon->scheduleBilling();
    KZEntity* timer = b->billingTimer;
    ASSERT_TRUE(hasChild(timer));
    KZEntityPtr keepTimer(timer);
    // Still short of the delay before the bill; the further 0.1 s below takes it past.
    run(0.25f);
    EXPECT_EQ(b->billingEntity, nullptr);
    // Taken now because the balloon empties both lists when the bill comes. The references keep
    // the entities readable for the checks that follow.
    KZEntityPtr pad(b->pads.front());
    KZEntityPtr icon(b->productIcons.front());
    run(0.1f);
    ASSERT_NE(b->billingEntity, nullptr);
    EXPECT_FALSE(hasChild(timer));
    EXPECT_TRUE(hasChild(b->billingEntity));
    // A bill with an amount stands 30 pixels left of its type's own x: 150 - 30 = 120. An empty
    // bill keeps 150.
    EXPECT_FLOAT_EQ(posOf(b->billingEntity).x, 120.0f);
    EXPECT_EQ(billSprite()->getResourceName(), "BTBillingAppear");
    EXPECT_EQ(textOf(b->billingEntity->getByKey("text")), "+$45");
    // The request display goes as the bill comes.
    EXPECT_FALSE(hasChild(pad.get()));
    EXPECT_FALSE(hasChild(icon.get()));
    EXPECT_TRUE(b->pads.empty() && b->productIcons.empty() && b->requests.empty());
    EXPECT_EQ(balloon->getMarker(), nullptr);
    EXPECT_EQ(marker->getParent(), nullptr);
    // Nothing is paid until the bill has appeared, and no click is needed.
    EXPECT_EQ(d->takings, before);
    EXPECT_EQ(b->state, 1);
    // Brings the time to about 1.05 s. The sheet ends at about 0.84 s, so the money is in while
    // the fade is still on its way.
    run(0.7f);
    EXPECT_EQ(b->state, 3);
    EXPECT_EQ(billSprite()->getResourceName(), "BTBillingIdle");
    EXPECT_EQ(billSprite()->getLoopCount(), 0);
    // 2.7 hearts count as 3: the fast-serve bonus is the average price.
    EXPECT_EQ(d->takings - before, 45 + 20);
    EXPECT_EQ(popup()->entityTypeName(), "scoreDisplay");

    // The balloon fades; at its end the bill and hearts go and the customer leaves.
    KZEntity* bill = b->billingEntity;
    KZEntityPtr keepBill(bill);
    KZEntity* heart = balloonEntity->getByKey("1");
    ASSERT_NE(heart, nullptr);
    // Any picture other than the usual one will do. It shows that the end of the visit puts
    // guiBalloon back for the next customer.
    balloonEntity->getComponent<CO2DAnim>()->setResourceName("guiBalloonRedAlert");
    COAnimate* fade = balloonEntity->getComponent<COAnimate>();
    // Sets the balloon to one moment of the fade without waiting for it. Half opacity at 0.55 s of
    // 0.8 s means that the balloon stays opaque for a while first; an even fade over the whole
    // length would already be down to about 0.31.
    KZAnimation::applyAt(fade->animation(), balloonEntity, 0.55f);
    EXPECT_FLOAT_EQ(opacityOf(balloonEntity), 0.5f);
    EXPECT_EQ(left, 0);
    run(0.85f);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(b->customerEntity, nullptr);
    EXPECT_FALSE(hasChild(bill));
    EXPECT_EQ(b->billingEntity, nullptr);
    for (const char* key : {"1", "2", "3"}) {
        EXPECT_EQ(balloonEntity->getByKey(key), nullptr) << key;
    }
    // The same COAnimate also runs the fade-in of an arriving customer, so the connection for the
    // end of this fade must not outlive the visit.
    EXPECT_EQ(b->fadeConnection, nullptr);
    EXPECT_EQ(balloonEntity->getComponent<CO2DAnim>()->getResourceName(), "guiBalloon");
}

// A bill whose appearing sheet has no frame to show (its picture damaged) has appeared all the
// same: the money comes in without a click and the bill settles.
TEST_F(BillingTest, ABillWhoseSheetHasNoFramePaysAllTheSame) {
    // Overwrites the picture before any bill has been shown; the description with six frames stays
    // as it was.
    writeAsset("BTBillingAppear.png", "damaged");
    b->requests.front().fulfilled = true;
    b->bill = 45;
    b->patience = 2.7f;
    const int before = d->takings;
    balloon->markSatisfied();
    balloon->scheduleBilling();
    // Long enough for the delay before the bill but not for a 0.54 s sheet after it. State 3 at
    // this point shows that the payment did not wait for frames that cannot play.
    run(0.4f);
    ASSERT_NE(b->billingEntity, nullptr);
    EXPECT_EQ(billSprite()->getResourceName(), "BTBillingIdle");
    EXPECT_EQ(b->state, 3);
    EXPECT_EQ(d->takings - before, 45 + 20);
}

// Drawn: the bill with its amount over the balloon while the money comes in, then nothing once
// the balloon has faded and the customer left.
TEST_F(BillingTest, TheBillIsDrawnOverTheBalloonUntilItFades) {
    b->bill = 45;
    balloon->markSatisfied();
    balloon->scheduleBilling();
    // After 1 s the bill has settled and the fade has begun, but the balloon is still in its
    // opaque part, so its full colours can be compared.
    run(1.0f);
    ASSERT_EQ(b->state, 3);
    ASSERT_EQ(left, 0);
    render("play-bill");
    // The balloon, and the bill at (150 - 30, 10) within it, its amount written over it.
    expectPixel(105, 215, 240, 240, 240);
    // The bill's corner is at 100 + 120 = 220 and 100 + 10 = 110 on the stage. This is the pixel
    // just inside it, clear of the amount's text.
    expectPixel(221, 111, 250, 220, 90);
    EXPECT_TRUE(boxHasOtherThan(220, 110, 260, 130, 250, 220, 90)) << "the amount";
    run(1.0f);
    ASSERT_EQ(left, 1);
    render("play-bill-gone");
    expectPixel(105, 215, 0, 0, 0);
    expectPixel(221, 111, 0, 0, 0);
}

TEST_F(BillingTest, AnXTwoTagDoublesTheBillAndPulses) {
    b->bill = 45;
    b->tagX2 = balloonEntity->appendNewChild("tagX2OnBalloon");
    // Without the fast-serve bonus the takings are the doubled bill alone: 2 x 45 = 90.
    b->fastServe = false;
    const int before = d->takings;
    balloon->markSatisfied();
    balloon->scheduleBilling();
    run(0.32f);
    EXPECT_EQ(textOf(b->billingEntity->getByKey("text")), "+$90");
    CO2DNode* tag = b->tagX2->getComponent<CO2DNode>();
    COAnimate* pulse = b->tagX2->getComponent<COAnimate>();
    ASSERT_NE(pulse->animation(), nullptr);
    // The same scale at 0.2 s and at 0.6 s of a 0.8 s animation shows two beats, one in each half.
    KZAnimation::applyAt(pulse->animation(), b->tagX2, 0.2f);
    EXPECT_FLOAT_EQ(tag->getScaling(), 1.4f);
    KZAnimation::applyAt(pulse->animation(), b->tagX2, 0.6f);
    EXPECT_FLOAT_EQ(tag->getScaling(), 1.4f);
    EXPECT_FLOAT_EQ(pulse->length(), 0.8f);
    run(0.7f);
    EXPECT_EQ(d->takings - before, 90);
}

// Giving up pays in the same call that uses up the patience, before any bill is seen. The bill
// that follows is only shown, and its appearing must not pay a second time.
TEST_F(BillingTest, ACustomerWhoGivesUpPaysForWhatWasServedAtOnce) {
    const struct {
        int bill;
        bool anyServed;
    } cases[] = {{30, true}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bill);
        addBalloon();
        // A second request that is never fulfilled, so in both cases the customer goes with
        // something still owed to her.
        b->requests.push_back(CustomerRequest("apple", "red", "apple_tmb", 1, false));
        b->requests.front().fulfilled = c.anyServed;
        b->bill = c.bill;
        // A streak of collections before does not pay extra for one who gave up.
        stage->recordAction("collectMoney");
        stage->recordAction("collectMoney");
        const int streak = d->actionStreak;
        // Set so that a streak bonus paid by mistake would show in the takings; with a unit of 0
        // it would go unnoticed.
        b->comboUnit = 10;
        const int before = d->takings;
        // So little is left that one update of a second uses it up, and the customer gives up
        // within that call.
        b->patience = 0.01f;
        balloon->updatePatience(balloonEntity, 1.0f, false);
        EXPECT_EQ(b->state, 3);
        EXPECT_EQ(d->takings - before, c.bill);
        EXPECT_EQ(d->actionStreak, streak);
        EXPECT_EQ(textOf(popup()), "");
        ASSERT_TRUE(hasChild(b->billingTimer));

        run(0.32f);
        ASSERT_NE(b->billingEntity, nullptr);
        EXPECT_TRUE(b->pads.empty());
        KZEntity* bill = b->billingEntity;
        if (c.bill != 0) {
            EXPECT_EQ(billSprite()->getResourceName(), "BTBillingAppear");
            EXPECT_EQ(textOf(bill->getByKey("text")), "+$30");
        } else {
            // The empty bill floats off, fading, where it stands.
            EXPECT_FLOAT_EQ(posOf(bill).x, 150.0f);
            COAnimate* away = bill->getComponent<COAnimate>();
            ASSERT_NE(away->animation(), nullptr);
            EXPECT_FLOAT_EQ(away->length(), 1.5f);
            KZAnimation::applyAt(away->animation(), bill, 1.5f);
            EXPECT_FLOAT_EQ(posOf(bill).y, 10.0f - 50.0f);
            EXPECT_FLOAT_EQ(opacityOf(bill), 0.0f);
            // Quadratic ease-in: still more than half there half-way.
            KZAnimation::applyAt(away->animation(), bill, 0.75f);
            EXPECT_GT(opacityOf(bill), 0.5f);
        }
        // Collected once only, however the bill comes.
        run(0.6f);
        EXPECT_EQ(d->takings - before, c.bill);
        EXPECT_EQ(b->customerEntity, nullptr);
    }
}

TEST_F(BillingTest, CollectingTheMoney) {
    const struct {
        const char* what;
        int bill;
        bool tagX2, fastServe;
        float patience;
        int takings;
        bool pic;
        const char* picText;
    } cases[] = {
        {"x2, no fast serve", 50, true, false, 3.0f, 100, false, ""},
        {"2.7 hearts count as 3", 10, false, true, 2.7f, 10 + 20, false, ""},
        {"2.2 hearts count as 2", 10, false, true, 2.2f, 10 + 10, false, ""},
        {"a heart count the table lacks", 10, false, true, 1.0f, 10, false, ""},
        {"five hearts or more show the bonus", 10, false, true, 6.1f, 10 + 50, true, "+$50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        addBalloon();
        b->bill = c.bill;
        b->fastServe = c.fastServe;
        b->patience = c.patience;
        if (c.tagX2) {
            b->tagX2 = balloonEntity->appendNewChild("tagX2OnBalloon");
        }
        // Breaks the streak left by the case before, so that no combo money gets into the takings.
        // It also shows, through lastAction, that a collection without fast serve is not recorded
        // as an action.
        stage->recordAction("other");
        const int before = d->takings;
        balloon->collectMoney();
        EXPECT_EQ(b->state, 3);
        EXPECT_EQ(d->takings - before, c.takings);
        KZEntity* pic = popup()->getByKey("pic");
        EXPECT_EQ(pic->getComponent<CO2DRenderable>()->getOwnVisible(), c.pic);
        if (c.pic) {
            EXPECT_EQ(textOf(popup()->getByKey("pic.text")), c.picText);
        }
        EXPECT_EQ(d->lastAction, c.fastServe ? "collectMoney" : "other");
        // A second call for the same customer does nothing.
        balloon->collectMoney();
        EXPECT_EQ(d->takings - before, c.takings);
    }
    // The pop-up rises from the balloon's middle over the stage; the balloon fades alone.
    EXPECT_EQ(popup()->getParent(), stageEntity);
    EXPECT_EQ(popup()->zOrder(), 1200);
    EXPECT_FLOAT_EQ(posOf(popup()).y, 100.0f + 20.0f);
    COAnimate* fade = balloonEntity->getComponent<COAnimate>();
    EXPECT_FALSE(fade->isLooping());
    EXPECT_FLOAT_EQ(fade->length(), 0.8f);
}

// The extra is the unit times the collections before this one: 10 for the second, 2 x 10 = 20 for
// the third. The text names the unit, so it reads +10 both times.
TEST_F(BillingTest, CollectingInARowPaysAStreak) {
    const struct {
        const char* text;
        int extra;
    } expected[] = {{"", 0}, {"Combo x2! +10", 10}, {"Combo x3! +10", 20}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.text);
        addBalloon();
        b->bill = 7;
        // One heart has no row in the bonus table, which leaves the bill and the streak as the
        // only sources of money.
        b->patience = 1.0f;
        const int before = d->takings;
        balloon->collectMoney();
        EXPECT_EQ(textOf(popup()), e.text);
        EXPECT_EQ(d->takings - before, 7 + e.extra);
    }
    EXPECT_EQ(d->actionStreak, 3);
    // Another action breaks the streak.
    stage->recordAction("SELLITEMATONCE");
    addBalloon();
    b->patience = 1.0f;
    const int before = d->takings;
    balloon->collectMoney();
    EXPECT_EQ(textOf(popup()), "");
    // This balloon was given no bill, so nothing is owed, and the streak begins again at 1 without
    // an extra.
    EXPECT_EQ(d->takings, before);
    EXPECT_EQ(d->actionStreak, 1);
}

// With nothing to pay there is no wait for the appearing sheet. The state is 3 as soon as the
// delay is over, at 0.32 s, where a bill with an amount would still need about half a second. It
// counts as a collection for the streak all the same.
TEST_F(BillingTest, ASatisfiedCustomerWhoOwesNothingPaysAtOnce) {
    b->requests.front().fulfilled = true;
    b->bill = 0;
    b->patience = 1.0f;
    balloon->markSatisfied();
    balloon->scheduleBilling();
    run(0.32f);
    EXPECT_EQ(b->state, 3);
    EXPECT_EQ(d->lastAction, "collectMoney");
    run(1.0f);
    EXPECT_EQ(left, 1);
}

TEST_F(BillingTest, ClearingTheRequestDisplay) {
    CustomerRequest big("crate", "red", "crate_tmb", 6, false);
    CustomerRequest onSale("apple", "red", "apple_tmb", 1, true);
    onSale.pieces = {"ribbon"};
    addBalloon({big, onSale});
    // Added by hand, as no goods are sold in this test; the flag below is set for the same reason,
    // so that clearing has something to reset.
    b->soldChecks.push_back(balloonEntity->appendNewChild("soldCheck"));
    d->picked3x3 = true;
    std::vector<KZEntityPtr> shown;
    for (KZEntity* entity : b->pads) {
        shown.emplace_back(entity);
    }
    for (KZEntity* entity : b->productIcons) {
        shown.emplace_back(entity);
    }
    shown.emplace_back(b->pieceIcons.front());
    shown.emplace_back(b->saleIcon);
    shown.emplace_back(b->soldChecks.front());
    // Two pads, two product icons, one piece icon, one sale icon and one sold check. The count
    // guards the loop below, which would prove little if some of them had never been made.
    ASSERT_EQ(shown.size(), 7u);
    balloon->clearRequestDisplay();
    EXPECT_FALSE(d->picked3x3);
    for (const KZEntityPtr& entity : shown) {
        EXPECT_EQ(entity->getParent(), nullptr) << entity->entityTypeName();
    }
    EXPECT_EQ(b->saleIcon, nullptr);
    EXPECT_TRUE(b->pieceIcons.empty() && b->soldChecks.empty() && b->requests.empty());
    // The hearts stay until the customer leaves.
    EXPECT_NE(balloonEntity->getByKey("3"), nullptr);
}

// Each pause lasts longer than the step it interrupts: 1 s against the delay of 0.3 s, then 2 s
// against the sheet of 0.54 s and the fade of 0.8 s. A step that went on running while paused
// would be over by the time of the check.
TEST_F(BillingTest, APauseHoldsTheBillAndTheMoney) {
    b->requests.front().fulfilled = true;
    b->bill = 45;
    balloon->markSatisfied();
    balloon->scheduleBilling();
    stage->pause(true);
    run(1.0f);
    EXPECT_EQ(b->billingEntity, nullptr);
    stage->resume(true);
    // The delay needs its full time after the pause, so the paused second has not counted towards
    // it.
    run(0.32f);
    ASSERT_NE(b->billingEntity, nullptr);
    const int before = d->takings;
    stage->pause(true);
    run(2.0f);
    EXPECT_EQ(b->state, 1);
    EXPECT_EQ(d->takings, before);
    stage->resume(true);
    run(0.7f);
    EXPECT_EQ(b->state, 3);
    EXPECT_GT(d->takings, before);
    // The fade waits too.
    stage->pause(true);
    run(2.0f);
    EXPECT_EQ(left, 0);
    stage->resume(true);
    run(0.85f);
    EXPECT_EQ(left, 1);
}

TEST_F(BillingTest, ACustomerDismissedBeforeTheBillTakesItWith) {
    b->requests.front().fulfilled = true;
    b->bill = 45;
    balloon->markSatisfied();
    balloon->scheduleBilling();
    // Falls between scheduling and the bill's appearance, when only the timer exists. The timer
    // must go with the customer, since it would otherwise bring up a bill on an empty balloon.
    balloon->dismissCustomer();
    EXPECT_EQ(left, 1);
    run(0.5f);
    EXPECT_EQ(b->billingEntity, nullptr);
    EXPECT_EQ(b->billingTimer, nullptr);
}


// Whole visits on a floor where the next customer really comes.
class VisitTest : public ShopFloorTest {
protected:
    // Only the pieces for slot 1 and one heart are written, which fits the single balloon and the
    // maxHeart of 1 below. The bill and the pop-up have no text children here, so these visits
    // also run without a place for the amounts.
    void writeFloorAssets() override {
        writeType("customerBalloon1",
                  "{" + node(300, 90, 200, 120) + ", \"CO2DAnim\": {}, \"COCustomerBalloon\": {}}");
        writeType("customerBalloonPad1", "{" + node(40, 50, 30, 20) + "}");
        writeType("customerHeart1", "{\"CO2DNode\": {}}");
        writeType("emptyRequest", "{\"CO2DNode\": {}, \"CO2DAnim\": {}}");
        writeType("collectMoney", "{" + node(150, 10) + ", \"CO2DAnim\": {}, \"COAnimate\": {}}");
        writeType("scoreDisplay", "{\"CO2DNode\": {}, \"COAnimate\": {}}");
        writeType("customerSlot",
                  "{\"CO2DNode\": {}, \"CO2DAnim\": {}, \"COMouse\": {}, \"COCustomer\": {}}");
        writeFigurePictures("housewife");
        writeFigurePictures("girl");
    }
    void SetUp() override {
        ShopFloorTest::SetUp();
        // The layers and the balloon are put in place by hand below, so the first frame must not
        // build a day of its own.
        d->dayBuilt = true;
        d->customerShadowLayer = stageEntity->appendNewChild("");
        d->customerSlotLayer = stageEntity->appendNewChild("");
        balloonEntity = stageEntity->appendNewChild("customerBalloon1");
        balloon = balloonEntity->getComponent<COCustomerBalloon>();
        d->customerBalloons[1] = balloonEntity;
        b = balloon->priv();
        balloon->eventCustomerLeft.connect(this, &VisitTest::onLeft);
        addGoods("red", "apple");
        d->requestWeights = {0};
        // Gives the floor a customer to choose once the first has gone, and the points below give
        // her a budget for requests. The department is left open, unlike in the billing tests.
        MRK3Save::setCustomerUnlocked("girl");
        d->goodsPoint = d->baseGoodsPoint = 30;
        CustomerData row;
        row.name = "housewife";
        row.speciality = "normal";
        row.maxHeart = 1;
        row.decreaseRate = 10.0f;
        balloon->showCustomer(row, {wish("apple", "red")});
        // The figure exists only once the customer is shown, so watching starts here and records
        // the animation groups asked for from then on.
        watch.watch(b->customerEntity);
    }
    void run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i) {
            root->update(1.0f / 60.0f);
        }
    }

public:
    // Notes at the moment of the signal whether the slot is taken, because the order of the next
    // arrival and the signal is what matters and cannot be seen afterwards.
    void onLeft() { occupiedWhenTold.push_back(balloon->hasCustomer()); }

protected:
    KZEntity* balloonEntity = nullptr;
    COCustomerBalloon* balloon = nullptr;
    COCustomerBalloonPrivate* b = nullptr;
    play::FigureWatch watch;
    std::vector<bool> occupiedWhenTold;
};

TEST_F(VisitTest, ACustomerWhoGivesUpIsFollowedByTheNext) {
    ASSERT_NE(b->customerEntity, nullptr);
    // The id is kept rather than the pointer, as a new figure could be given the address of the
    // old one.
    const int first = b->customerEntity->id();
    b->patience = 0.01f;
    balloon->updatePatience(balloonEntity, 1.0f, false);
    EXPECT_EQ(watch.groups, std::vector<int>{CUSTOMER_LEAVE});
    run(0.32f);
    // Nothing was served: the empty bill floats off.
    KZEntity* bill = b->billingEntity;
    ASSERT_NE(bill, nullptr);
    EXPECT_NE(bill->getComponent<COAnimate>()->animation(), nullptr);
    EXPECT_TRUE(occupiedWhenTold.empty());
    // Makes about 0.87 s in all since giving up, just past the 0.8 s fade that ends the visit.
    run(0.55f);
    // After the fade the next customer stands here before listeners are told.
    EXPECT_EQ(occupiedWhenTold, std::vector<bool>{true});
    ASSERT_NE(b->customerEntity, nullptr);
    EXPECT_NE(b->customerEntity->id(), first);
    EXPECT_EQ(b->state, 0);
    EXPECT_EQ(b->billingEntity, nullptr);
    EXPECT_FALSE(b->pads.empty());
}

// A customer sent away before its bill showed takes the bill with it: the bill still on its way
// must not clear the next customer's requests.
TEST_F(VisitTest, TheNextCustomerKeepsItsPadsWhenTheLastBillWasStillOnItsWay) {
    b->requests.front().fulfilled = true;
    b->bill = 12;
    balloon->markSatisfied();
    balloon->scheduleBilling();
    CustomerData row;
    row.name = "girl";
    row.speciality = "normal";
    row.maxHeart = 1;
    row.decreaseRate = 10.0f;
    // Shown while the old bill's timer is still running. Showing a customer in a taken slot first
    // sends the old one away, and that step has to stop the timer.
    balloon->showCustomer(row, {wish("apple", "red")});
    ASSERT_EQ(b->pads.size(), 1u);
    KZEntity* pad = b->pads.front();
    // Passes the moment at which the old bill was due. Had it come, it would have cleared the new
    // pad and the new requests, as a bill does for its own customer.
    run(0.5f);
    EXPECT_EQ(b->billingEntity, nullptr);
    ASSERT_EQ(b->pads.size(), 1u);
    EXPECT_EQ(pad->getParent(), balloonEntity);
    EXPECT_EQ(b->state, 0);
}

} // namespace
