// A waiting customer's patience: hearts drained by the clock, the shakes and the red alert,
// hearts given back, and giving up.
#include "PlayTestSupport.h"

#include "base/MRK3Save.h"
#include "items/COItem.h"
#include "items/COItemGoods.h"
#include "play/COCustomer.h"
#include "play/COCustomerBalloon.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"
#include "ui/COTimer.h"

#include <string>
#include <vector>

using play::FigureWatch;
using play::PlayStageTest;

namespace {

// Drives a customer's balloon by hand, passing seconds to updatePatience, and checks the hearts,
// shakes, red alert and figure that follow from the patience left. SetUp writes the assets and
// builds one stage and one figure; arrive() must then run before the helpers that read the
// balloon, since it fills the balloon pointers. Patience is counted in hearts and starts half a
// heart above the row, so three hearts begin at 3.5. The rate is the seconds one heart lasts: at
// 10, five seconds cost 0.5. Tests often set b->patience directly to land just above a threshold
// and let one update cross it.
class PatienceTest : public PlayStageTest {
protected:
    void SetUp() override {
        PlayStageTest::SetUp();
        // The position is the resting place that the shake tests measure against: x() must read
        // 100 whenever a shake is at its centre.
        writeType("customerBalloon1", "{\"CO2DNode\": {\"pos\": {\"x\": 100, \"y\": 80}}, "
                                      "\"CO2DAnim\": {}, \"COCustomerBalloon\": {}}");
        for (int i = 1; i <= 4; ++i) {
            writeType("customerHeart" + std::to_string(i),
                      "{\"CO2DNode\": {}, \"COCustomerHeart\": {\"basePic\": \"heart\"}}");
        }
        writePicture("heart", 8, 8, 220, 30, 60);
        // The half and empty pictures are found by adding a suffix to the basePic given to the
        // hearts above, so the three names have to stay in step.
        writePicture("heartHalf", 8, 8, 220, 120, 140);
        writePicture("heartEmpty", 8, 8, 90, 90, 90);
        writeFigurePictures();
        writeType("customerShadow", "{\"CO2DNode\": {}}");
        writeType("customerBalloonPad1", "{\"CO2DNode\": {\"pos\": {\"x\": 40, \"y\": 30}}}");
        writeType("iconNeedRepair", "{\"CO2DNode\": {}, \"CO2DAnim\": {}}");
        writePicture("mall1_dept0_goods_noColor_repair1_repair", 8, 8, 90, 90, 90);
        stage = makeStage();
        // A figure with its angry mark as first child.
        customer = addFigure(stageEntity, watch);
        angryMark = customer->appendNewChild("");
        // Hidden at the start, so that a visible mark later can only come from the figure turning
        // angry.
        angryMark->addComponent<CO2DRenderable>()->setVisible(false);
        figure = customer->getComponent<COCustomer>();
    }
    // A customer arrives with one plain request at a balloon of its own.
    void arrive(int hearts = 3, float rate = 10.0f, bool repair = false) {
        // A new balloon is made on every call and the three pointers move to it, so looped cases
        // start with fresh patience, flags and hearts. The stage and the figure are shared between
        // calls, and what they carry over has to be reset by the test.
        balloonEntity = stageEntity->appendNewChild("customerBalloon1");
        balloon = balloonEntity->getComponent<COCustomerBalloon>();
        b = balloon->priv();
        CustomerRequest request("apple", "red", "apple_tmb", repair ? 5 : 1, false);
        request.repair = repair;
        b->requests = {request};
        balloon->showRequests(hearts, balloonEntity, rate, repair ? "repairGirl" : "normal");
        // Patience stands still while this is null, as the "noCustomer" case shows, so a test that
        // skipped this line would see no heart drain.
        b->customerEntity = customer;
    }
    // Ticks of 1/60 s, as the day clock gives them, until the patience falls to a level; the
    // patience at which the balloon first shook, or -1.
    float runDownTo(float level) {
        float shookAt = -1.0f;
        COAnimate* animate = balloonEntity->getComponent<COAnimate>();
        // Ends only if the patience really falls: a served, satisfied or finished customer would
        // keep it looping for ever. It stops at or just under the level, by less than one tick's
        // worth.
        while (b->patience > level) {
            // Read before the tick, because the same update lowers the patience and may start the
            // shake. The value returned is therefore up to one tick above the true crossing,
            // 0.0017 hearts at ten seconds a heart.
            const float before = b->patience;
            balloon->updatePatience(balloonEntity, 1.0f / 60.0f, false);
            // The negative start value keeps the first shake only. A balloon already animated on
            // entry would report the patience after no more than one tick, so callers start from a
            // still one.
            if (shookAt < 0.0f && animate->animation()) {
                shookAt = before;
            }
        }
        return shookAt;
    }
    std::string picture() {
        return balloonEntity->getComponent<CO2DAnim>()->getResourceName();
    }
    float x() { return balloonEntity->getComponent<CO2DNode>()->getPos().x; }
    // The picture a heart of the row shows: "heart", "heartHalf" or "heartEmpty".
    std::string heartPicture(const char* key) {
        return balloonEntity->getByKey(key)->getComponent<CO2DAnim>()->getResourceName();
    }
    // The hearts of the row whose pop plays, by key; calmHearts() stops every pop.
    std::vector<std::string> popping() {
        std::vector<std::string> keys;
        // The keys are fixed and the result of getByKey is used unchecked, so this and
        // calmHearts() need a row of three hearts with none removed.
        for (const char* key : {"1", "2", "3"}) {
            if (balloonEntity->getByKey(key)->getComponent<COAnimate>()->animation()) {
                keys.push_back(key);
            }
        }
        return keys;
    }
    void calmHearts() {
        for (const char* key : {"1", "2", "3"}) {
            // Playing a null animation leaves animation() null, which is what popping() tests for.
            balloonEntity->getByKey(key)->getComponent<COAnimate>()->play(KZAnimationPtr());
        }
    }

    COPlayStage* stage = nullptr;
    KZEntity* balloonEntity = nullptr;
    COCustomerBalloon* balloon = nullptr;
    COCustomerBalloonPrivate* b = nullptr;
    KZEntity* customer = nullptr;
    // Collects the animation groups the figure is asked to play, in order; forget() empties it so
    // that a test can check one step alone.
    FigureWatch watch;
    KZEntity* angryMark = nullptr;
    COCustomer* figure = nullptr;
    bool angry() const {
        const bool shown = angryMark->getComponent<CO2DRenderable>()->getOwnVisible();
        // The visible mark and the figure's own flag must agree, so each call to this helper
        // checks both and not just the one it returns.
        EXPECT_EQ(shown, figure->priv()->angry);
        return shown;
    }
};

TEST_F(PatienceTest, HeartsDrainWithTheClockShakeAndTurnRed) {
    arrive();
    // Five seconds at ten a heart take 3.5 to 3.0, still above the first warning at 2.1, so
    // nothing moves yet.
    balloon->updatePatience(balloonEntity, 5.0f, false);
    EXPECT_FLOAT_EQ(b->patience, 3.0f);
    EXPECT_EQ(heartPicture("1"), "heart");
    EXPECT_EQ(heartPicture("3"), "heart");
    EXPECT_EQ(balloonEntity->getComponent<COAnimate>()->animation(), nullptr);

    // The first shake comes a second before the second heart starts to empty.
    const float shookAt = runDownTo(2.05f);
    // One second is 0.1 of a heart at this rate, hence 2.0 + 0.1. The tolerance covers the single
    // tick of 0.0017 by which the reading can be early.
    EXPECT_NEAR(shookAt, 2.1f, 0.002f);
    EXPECT_EQ(b->heartFlags, (std::vector<bool>{false, true, true}));
    // At 2.05 the shake has begun but the red has not: the warning comes at 2.1 and the alert only
    // once the patience is down to 2.0.
    EXPECT_EQ(picture(), "");
    EXPECT_FALSE(angry());

    runDownTo(2.0f);
    EXPECT_EQ(picture(), "guiBalloonRedAlert");
    EXPECT_TRUE(angry());
    EXPECT_EQ(watch.groups, std::vector<int>{CUSTOMER_ANGRY});
    EXPECT_EQ(heartPicture("2"), "heart");
    EXPECT_EQ(heartPicture("3"), "heartEmpty");

    // Less than four seconds left: the shake repeats.
    runDownTo(0.39f);
    // Four seconds are 0.4 of a heart here, so 0.39 is just inside the alarm.
    EXPECT_TRUE(b->alarm);
    EXPECT_TRUE(balloonEntity->getComponent<COAnimate>()->isLooping());

    // A heart given back lifts the alarm and the red.
    balloon->addHearts(balloonEntity, 2.0f);
    // About 0.39 plus 2.0 gives 2.39, which is above both the 0.4 of the alarm and the 2.0 of the
    // red, so both are lifted by the one call.
    EXPECT_FALSE(b->alarm);
    EXPECT_FALSE(balloonEntity->getComponent<COAnimate>()->isLooping());
    EXPECT_EQ(picture(), "guiBalloon");
    EXPECT_FALSE(angry());
    EXPECT_EQ(watch.groups.back(), CUSTOMER_IDLE);
}

TEST_F(PatienceTest, WhatSlowsOrStopsThePatience) {
    // Each case starts at 3.0 and waits five seconds, a plain loss of 0.5. The floor tile cuts the
    // loss by a fifth to 0.4, giving 2.6; a customer in state 2 loses half as much, 0.25, giving
    // 2.75; the rest lose nothing.
    const struct {
        const char* what;
        float expected;
    } cases[] = {{"plain", 2.5f}, {"floorTile", 2.6f}, {"gaveUp", 2.75f},
                 {"served", 3.0f}, {"satisfied", 3.0f}, {"done", 3.0f},
                 {"noCustomer", 3.0f}, {"tutorial", 3.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string what = c.what;
        arrive(3, 10.0f);
        b->patience = 3.0f;
        b->state = what == "gaveUp" ? 2 : what == "satisfied" ? 1 : what == "done" ? 3 : 0;
        b->served = what == "served";
        if (what == "noCustomer") {
            // Cleared after arrive(), which has just set it.
            b->customerEntity = nullptr;
        }
        stage->priv()->tutorialPending = what == "tutorial";
        if (what == "floorTile") {
            MRK3Save::setFloorTile();
        }
        balloon->updatePatience(balloonEntity, 5.0f, false);
        EXPECT_FLOAT_EQ(b->patience, c.expected);
        // The flag lives in the save and not in the balloon, so without this the "gaveUp" case
        // that follows would be slowed by the tile as well.
        MRK3Save::setMallFlag("floorTile", false);
    }
}

TEST_F(PatienceTest, ShakesCentreOnTheRestingPlaceAndStayInsideTheRow) {
    arrive(3, 10.0f);
    // 1.5 seconds take 2.2 to 2.05, across the warning at 2.1, so exactly one update starts the
    // shake.
    b->patience = 2.2f;
    balloon->updatePatience(balloonEntity, 1.5f, false);
    ASSERT_NE(balloonEntity->getComponent<COAnimate>()->animation(), nullptr);
    // Caught mid-shake by the next one: it still centres on the resting place.
    balloonEntity->getComponent<CO2DNode>()->setPos(103.0f, 83.0f);
    // One second leaves 0.35, under the 0.4 of the alarm.
    b->patience = 0.45f;
    balloon->updatePatience(balloonEntity, 1.0f, false);
    EXPECT_TRUE(b->alarm);
    EXPECT_FLOAT_EQ(x(), 100.0f);
    COAnimate* animate = balloonEntity->getComponent<COAnimate>();
    // This far into the shake the offset is three units back on both axes, so 97 and 77 prove a
    // centre of 100 and 80 and not of 103 and 83.
    KZAnimation::applyAt(animate->animation(), balloonEntity, 0.1875f);
    EXPECT_FLOAT_EQ(x(), 97.0f);
    EXPECT_FLOAT_EQ(balloonEntity->getComponent<CO2DNode>()->getPos().y, 77.0f);

    // With a slow heart the running heart lies below the row: no shake, no stray flag.
    arrive(2, 0.5f);
    b->heartFlags = {false, true};
    b->patience = 0.6f;
    balloon->updatePatience(balloonEntity, 0.0f, false);
    EXPECT_EQ(b->heartFlags, (std::vector<bool>{false, true}));

    // A heart missing from the row is passed by.
    arrive(3, 10.0f);
    KZEntity* second = balloonEntity->getByKey("2");
    ASSERT_NE(second, nullptr);
    balloonEntity->removeChildAt(balloonEntity->getChildIndex(second));
    for (const char* key : {"1", "3"}) {
        // Blanked so that the pictures checked below must have been set by the update. Heart "3"
        // lies past the gap and shows that the walk goes on after the missing one.
        balloonEntity->getByKey(key)->getComponent<CO2DAnim>()->setResourceName("");
    }
    balloon->updatePatience(balloonEntity, 1.0f, false);
    EXPECT_EQ(heartPicture("1"), "heart");
    EXPECT_EQ(heartPicture("3"), "heart");
    EXPECT_EQ(balloonEntity->getByKey("2"), nullptr);
}

TEST_F(PatienceTest, AtZeroTheCustomerGivesUp) {
    const struct {
        bool served;
        int group;
    } cases[] = {{true, CUSTOMER_COMPLETED_ANGRY}, {false, CUSTOMER_LEAVE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        arrive(3, 10.0f);
        // Whether a request was already fulfilled decides how the customer goes: with one
        // fulfilled it plays the completed but angry group, with none it simply leaves.
        b->requests.front().fulfilled = c.served;
        // The update would take off 0.1, ten times what is left, so the exact zero below shows
        // that the patience is clamped and does not go negative.
        b->patience = 0.01f;
        // Drops the groups recorded up to here, including those of the previous case, as the
        // figure and its watch are shared.
        watch.forget();
        balloon->updatePatience(balloonEntity, 1.0f, false);
        EXPECT_FLOAT_EQ(b->patience, 0.0f);
        EXPECT_EQ(watch.groups, std::vector<int>{c.group});
        // Given up and paid for at once.
        EXPECT_EQ(b->state, 3);
        EXPECT_FALSE(b->fastServe);
        EXPECT_FALSE(b->served);
        // The shake is dropped for the fade-out.
        COAnimate* animate = balloonEntity->getComponent<COAnimate>();
        ASSERT_NE(animate->animation(), nullptr);
        // Zero is also inside the alarm range, whose shake loops; a looping animation here would
        // mean the shake had replaced the fade-out.
        EXPECT_FALSE(animate->isLooping());
        EXPECT_FLOAT_EQ(animate->length(), 0.8f);
        // The fade-out has to start from the resting place, not from wherever a shake left the
        // balloon.
        EXPECT_FLOAT_EQ(x(), 100.0f);
        for (const char* key : {"1", "2", "3"}) {
            KZEntity* heart = balloonEntity->getByKey(key);
            EXPECT_FALSE(heart->getComponent<CO2DRenderable>()->getOwnVisible()) << key;
            EXPECT_EQ(heartPicture(key), "heartEmpty") << key;
        }
        // Once given up, it is not given up again.
        watch.forget();
        balloon->updatePatience(balloonEntity, 1.0f, false);
        EXPECT_TRUE(watch.groups.empty());
    }
}

TEST_F(PatienceTest, HeartsGivenBackPopWhatChanged) {
    arrive(3, 10.0f);
    // Brings the heart pictures into line without any time passing. Calming the row afterwards
    // leaves popping() to report only what addHearts starts.
    balloon->updatePatience(balloonEntity, 0.0f, true);
    calmHearts();
    // Already full: nothing changes and the top heart pops anyway.
    balloon->addHearts(balloonEntity, 0.5f);
    // The half heart offered is lost, because 3.5 is the most a row of three holds.
    EXPECT_FLOAT_EQ(b->patience, 3.5f);
    EXPECT_EQ(popping(), std::vector<std::string>{"3"});

    // Full, a fifth and empty become full, full and a fifth: the two that changed pop.
    b->patience = 1.2f;
    balloon->updatePatience(balloonEntity, 0.0f, true);
    calmHearts();
    balloon->addHearts(balloonEntity, 1.0f);
    EXPECT_FLOAT_EQ(b->patience, 2.2f);
    EXPECT_EQ(popping(), (std::vector<std::string>{"2", "3"}));

    EXPECT_TRUE(balloon->canTakeHeartFiller(balloonEntity));
    b->patience = 4.5f;
    EXPECT_FALSE(balloon->canTakeHeartFiller(balloonEntity));
    b->patience = 1.0f;
    // A finished customer refuses hearts in both ways: the filler is not accepted, and addHearts
    // leaves the patience as it was although there is room.
    b->state = 3;
    EXPECT_FALSE(balloon->canTakeHeartFiller(balloonEntity));
    balloon->addHearts(balloonEntity, 1.0f);
    EXPECT_FLOAT_EQ(b->patience, 1.0f);
}

TEST_F(PatienceTest, TheDayClockDrivesPatienceUnlessPaused) {
    arrive(3, 10.0f);
    // The stage passes its clock ticks on to the balloons held in these slots, so the balloon has
    // to be in one to be reached.
    stage->priv()->customerBalloons[0] = balloonEntity;
    KZEntity* clockEntity = stageEntity->appendNewChild("");
    COTimer* clock = clockEntity->addComponent<COTimer>();
    clock->setInterval(100.0f);
    clock->start();
    clock->eventTick.connect(stage, &COPlayStage::onClockTick);
    clock->update(clockEntity, 5.0f);
    EXPECT_FLOAT_EQ(b->patience, 3.0f);
    globalPause = true;
    clock->update(clockEntity, 5.0f);
    // The pause is global, so it is lifted at once, before the expectation and before anything
    // else runs.
    globalPause = false;
    EXPECT_FLOAT_EQ(b->patience, 3.0f);
    // At double speed 2.5 seconds count as five, so the patience drops by the same 0.5 as before.
    clock->speed = 2.0f;
    clock->update(clockEntity, 2.5f);
    EXPECT_FLOAT_EQ(b->patience, 2.5f);
}

TEST_F(PatienceTest, TheRepairItemShakesWithItsBalloonAndGoesBackWhenTheCustomerGivesUp) {
    KZEntity* station = stageEntity->appendNewChild("");
    // The station, its items and the picked request must exist before the repair customer arrives,
    // because showing the request is what ties the current item to the new balloon.
    station->addComponent<COItem>()->setName("repair");
    stage->registerStation(0, station);
    stage->setupRepairItems(station);
    stage->pickRepairRequest();
    KZEntity* item = stage->priv()->currentRepairItem;
    ASSERT_NE(item, nullptr);
    arrive(3, 10.0f, true);
    ASSERT_EQ(item->getComponent<COItemGoods>()->priv()->showPoint, balloonEntity);

    b->patience = 2.2f;
    balloon->updatePatience(balloonEntity, 1.5f, false);
    COAnimate* animate = item->getComponent<COAnimate>();
    ASSERT_NE(animate, nullptr);
    ASSERT_NE(animate->animation(), nullptr);
    CO2DNode* node = item->getComponent<CO2DNode>();
    COItem* shopItem = item->getComponent<COItem>();
    // The item keeps its resting place in screen coordinates while the animation moves it in its
    // parent's, so the two must be converted before they can be compared.
    const KZ2DVec rest = node->screenToParent({static_cast<float>(shopItem->priv()->restX),
                                               static_cast<float>(shopItem->priv()->restY)});
    KZAnimation::applyAt(animate->animation(), item, 0.0625f);
    EXPECT_FLOAT_EQ(node->getPos().x, rest.x + 3.0f);
    EXPECT_FLOAT_EQ(node->getPos().y, rest.y + 3.0f);

    // Too little for one more second, so the customer gives up in this update and the stage lets
    // go of the repair item in the same call.
    b->patience = 0.01f;
    balloon->updatePatience(balloonEntity, 1.0f, false);
    EXPECT_EQ(b->state, 3);
    EXPECT_EQ(stage->priv()->currentRepairItem, nullptr);
}

} // namespace
