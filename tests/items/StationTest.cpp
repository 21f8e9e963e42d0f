// Stations set up from their names, their timers and staff, and restocking with labels, driven
// through the input system where the player would act.
#include "items/StationTestSupport.h"

#include "play/COPlayStagePrivate.h"
#include "ui/COGraphicTimer.h"

#include <gtest/gtest.h>

namespace items {
namespace {

using ShopStationTest = StationTest;

// A part's kind is read from its picture name, so each row of the table is a name as the floor
// writes it and the kind it must give. The second half feeds in names that fit no station or the
// wrong level, and checks what is logged and what leaves the stage.
TEST_F(ShopStationTest, NamesDecideWhatEachPartOfAStationIs) {
    open();
    // The saved level picks the sale variant: with 1 stored, the part ending in _1 below becomes
    // the sale station, while the one ending in _2 is hidden and leaves.
    MRK3Save::setStationUpgrade("sale", "Slot", 1);
    captureLog();
    // The station has to exist before its show points and staff are made, because a part looks its
    // station up by name and level; the orphan further down shows what happens otherwise.
    KZEntity* station = part(kRestock, 600, 100);
    struct Case {
        std::string name;
        int kind;
    };
    // Order matters twice. A group station comes before its slot and the slot before its show
    // point, so that each finds its owner, and the checks below address the results by position,
    // made[0] to made[7].
    const std::vector<Case> cases = {
        {std::string(kRestock) + "_showingPoint_1", ITEM_RESTOCK_SHOW_POINT},
        {std::string(kRestock) + "_NPC_L", ITEM_NPC},
        {"mall1_dept1_station_gift_red_gift_1", ITEM_GROUP_STATION},
        {"mall1_dept1_station_gift_red_gift_1_blue", ITEM_GROUP_SLOT},
        {"mall1_dept1_station_gift_red_gift_1_blue_showingPoint", ITEM_GROUP_SHOW_POINT},
        {"mall1_dept1_station_dye_noColor_shirt_NPC", ITEM_DYE_STATION},
        {"mall1_dept1_station_assembly_noColor_cake_x_1_NPC_NPCPos", ITEM_NPC},
        {"mall1_dept1_station_sale_noColor_1", ITEM_SALE_STATION},
    };
    std::vector<KZEntity*> made;
    for (const Case& c : cases) {
        made.push_back(part(c.name, 10, 10));
        EXPECT_EQ(made.back()->getComponent<COItem>()->getKind(), c.kind) << c.name;
    }
    EXPECT_EQ(d->stations["restock"][1], station);
    EXPECT_EQ(stationOf(station)->getShowPoints(), std::vector<KZEntity*>{made[0]});
    // The link is held at both ends: the station lists the show point, and the show point keeps
    // its station.
    EXPECT_EQ(made[0]->getComponent<COItemShowPoint>()->priv()->station, station);
    EXPECT_NE(made[1]->getComponent<CONpc>(), nullptr);
    EXPECT_EQ(d->npcs["restock"], made[1]);
    // The slot joined its group, and the group's show point is the slot's too.
    COItemStationWithShowPoint* group = stationOf(made[2]);
    EXPECT_EQ((*group->priv()->groupSlots)["blue"], made[3]);
    EXPECT_EQ(stationOf(made[3])->priv()->groupSlotRecord->slotShowPoints,
              std::vector<KZEntity*>{made[4]});
    EXPECT_EQ(group->getOwnerStation(made[4]), made[3]);
    // A helper standing at the spots is invisible and has no NPC component.
    EXPECT_EQ(made[6]->getComponent<CONpc>(), nullptr);
    EXPECT_FALSE(visible(made[6]));
    EXPECT_EQ(d->saleStation, made[7]);
    // made[0] is a show point of the restock station, so the sale station has no time for it and
    // answers 0 instead of failing.
    EXPECT_FLOAT_EQ(stationOf(made[7])->getSlotElapsed(made[0]), 0.0f);
    EXPECT_TRUE(stationOf(made[7])->isStaffFull()) << "a sale station takes no staff";

    // A spot names its index and count.
    KZEntity* spot = part(std::string(kRestock) + "_NPCPos_2_3", 0, 0);
    // An assertion and not an expectation, since the lines below index the first entry. The name
    // ends in _2_3, which gives index 2 out of a count of 3.
    ASSERT_EQ(d->npcSpots["restock"].size(), 1u);
    EXPECT_EQ(d->npcSpots["restock"][0].spot, spot);
    EXPECT_EQ(d->npcSpots["restock"][0].index, 2);
    EXPECT_EQ(d->npcSpots["restock"][0].npcCount, 3);

    // Bad floor data: a missing level, a part whose station does not exist, a sale variant of
    // another level, which is hidden at once and leaves at its first update.
    part("mall1_dept1_station_restock_noColor_restock_x", 0, 0);
    // No station of level 7 was made, so this part gets no show point component and the failed
    // lookup is logged.
    KZEntity* orphan = part("mall1_dept1_station_restock_noColor_restock_7_showingPoint_1", 0, 0);
    KZEntity* variant = part("mall1_dept1_station_sale_noColor_2", 0, 0);
    KZEntity* unusedLabel = part("mall1_dept1_label_red_apple_extra", 0, 0);
    EXPECT_EQ(orphan->getComponent<COItemShowPoint>(), nullptr);
    EXPECT_EQ(unusedLabel->getComponent<COItem>()->getKind(), ITEM_LABEL_UNUSED);
    for (KZEntity* gone : {variant, unusedLabel}) {
        EXPECT_FALSE(visible(gone));
        EXPECT_EQ(gone->getParent(), stageEntity);
    }
    // The stage holds its children by reference, so these pointers keep both entities alive once
    // the update has removed them, and their parent can still be read.
    KZEntityPtr heldVariant(variant), heldLabel(unusedLabel);
    steps(1);
    EXPECT_EQ(variant->getParent(), nullptr);
    EXPECT_EQ(unusedLabel->getParent(), nullptr);
    const std::string log = capturedLog();
    // Tokens are split at underscores and counted from 0: mall1, dept1, station, restock, noColor,
    // restock, x. The level is therefore token 6, and "x" is not a number.
    EXPECT_NE(log.find("has no level at token 6"), std::string::npos);
    EXPECT_NE(log.find("has no station \"restock\" of level 7"), std::string::npos);
}

// The expected times are 1.5, 1 and 0.5 times the 6 s of the restockTimer type, giving 9, 6 and 3
// s for speeds 0, 1 and 2.
TEST_F(ShopStationTest, RestockIntervalsFollowTheSpeedUpgrade) {
    struct Case {
        int speed;
        float interval;
    };
    // The type's interval is 6 s; beyond 2 counts as 2, a missing level as 0.
    for (const Case& c : std::vector<Case>{{0, 9.0f}, {1, 6.0f}, {2, 3.0f}, {3, 3.0f}, {-1, 9.0f}}) {
        SCOPED_TRACE(c.speed);
        open();
        // Stored before the station is built, because the helper creates the timers right away and
        // the interval is checked with no further set-up.
        MRK3Save::setStationUpgrade("restock", "Speed", c.speed);
        COItemStationWithShowPoint* station = restockStation();
        // One timer for each of the three show points.
        ASSERT_EQ(station->priv()->timers.size(), 3u);
        EXPECT_FLOAT_EQ(timerOf(station, 0)->interval, c.interval);
        // Takes this round's stage away so that the next open() starts without it; the pointer
        // keeps the removed stage alive until the end of the round.
        KZEntityPtr gone = stageEntity->removeFromParent();
    }
}

// Busy depends on interval minus elapsed. With nothing elapsed, an interval of 0.001 s is still
// idle and 0.0011 s is busy, so a rounding remainder does not hold a station up.
TEST_F(ShopStationTest, BusyOnlyWithMoreThanAMillisecondLeft) {
    open();
    COItemStationWithShowPoint* station = restockStation();
    EXPECT_FALSE(station->isBusy());
    COTimer* timer = timerOf(station, 1);
    timer->state = TIMER_RUNNING;
    timer->elapsed = 0.0f;
    timer->interval = 0.001f;
    EXPECT_FALSE(station->isBusy());
    timer->interval = 0.0011f;
    EXPECT_TRUE(station->isBusy());
    // Slots and timers share their index: the second show point gives the second timer entity.
    EXPECT_EQ(station->getRunningSlotTimer(slotOf(station, 1)), station->priv()->timers[1]);
    timerOf(station, 0)->elapsed = timerOf(station, 0)->interval;
    EXPECT_EQ(station->getRunningSlotTimer(slotOf(station, 0)), nullptr) << "run out";
}

// The speed of a station's timers is the sum of its staff's multipliers. The two cases without
// staff differ: a station built without an NPC runs at 1, one whose own NPC is away stands still
// at 0.
TEST_F(ShopStationTest, StaffSpeedIsTheSumOfTheirMultipliers) {
    open();
    COItemStationWithShowPoint* empty = restockStation(2, 900, false);
    EXPECT_FLOAT_EQ(timerOf(empty, 0)->speed, 1.0f) << "no home NPC: the timer's own pace";
    EXPECT_EQ(shown(empty->priv()->timers[0]), "timeCountLV01");

    // The Speed upgrade changes a timer's interval, not its speed, so the station's own NPC still
    // gives 1.0 below.
    MRK3Save::setStationUpgrade("restock", "Speed", 0);
    COItemStationWithShowPoint* station = restockStation();
    ASSERT_EQ(station->priv()->staff.size(), 1u);
    EXPECT_FLOAT_EQ(timerOf(station, 0)->speed, 1.0f);
    KZEntity* helper = extraNpc(300);
    helper->getComponent<CONpc>()->setLevel(2);
    // Clicked into the hand, then onto the station.
    clickOn(helper);
    // Stops here if the first click missed, as the second click would then test nothing.
    ASSERT_EQ(d->carriedItems, std::vector<KZEntity*>{helper});
    clickOn(station->owner());
    EXPECT_TRUE(d->carriedItems.empty());
    EXPECT_EQ(station->priv()->staff.size(), 2u);
    EXPECT_EQ(helper->getComponent<CONpc>()->priv()->currentStation, station->owner());
    for (int i = 0; i < 3; ++i) {
        // The station's own NPC counts 1 and the level 2 helper 1.5 from npcMultiplier.xml,
        // together 2.5. The sum goes to all three timers, not just to one slot's.
        EXPECT_FLOAT_EQ(timerOf(station, i)->speed, 2.5f);
        EXPECT_EQ(shown(station->priv()->timers[i]), "timeCountLV02");
    }
    // Laid out at the spots stored for two NPCs.
    const NpcPlace& place = station->priv()->npcPlaces[std::make_pair(2, 2)];
    EXPECT_EQ(posOf(helper).x, place.x);
    EXPECT_EQ(posOf(helper).y, place.y);

    // With its own NPC away too, a station that has one waits for it.
    for (KZEntity* npc : std::vector<KZEntity*>(station->priv()->staff)) {
        npc->getComponent<CONpc>()->leaveStation();
    }
    ASSERT_TRUE(station->priv()->staff.empty());
    // At speed 0 the timers make no progress, unlike the station above that was built without an
    // NPC.
    EXPECT_FLOAT_EQ(timerOf(station, 0)->speed, 0.0f);
}

// Three is the limit: the station's own NPC and two helpers fill it. One more dropped on it
// returns to the station it came from and does not stay in the hand.
TEST_F(ShopStationTest, AFourthNpcIsSentBackHome) {
    open();
    COItemStationWithShowPoint* station = restockStation();
    for (int i = 0; i < 2; ++i) {
        KZEntity* helper = extraNpc(200 + 40 * i);
        clickOn(helper);
        clickOn(station->owner());
    }
    ASSERT_EQ(station->priv()->staff.size(), 3u);
    EXPECT_TRUE(station->isStaffFull());
    COItemStationWithShowPoint* other = restockStation(2, 900);
    // Read before the click, because picking the NPC up takes it off its station's staff.
    KZEntity* fourth = other->priv()->staff.at(0);
    clickOn(fourth);
    ASSERT_EQ(d->carriedItems, std::vector<KZEntity*>{fourth});
    clickOn(station->owner());
    EXPECT_EQ(station->priv()->staff.size(), 3u);
    EXPECT_EQ(fourth->getComponent<CONpc>()->priv()->currentStation, other->owner());
    EXPECT_EQ(other->priv()->staff, std::vector<KZEntity*>{fourth});
    EXPECT_TRUE(d->carriedItems.empty());
}

// Picking an NPC up first takes it off its station and only then tries the hand. When the hand is
// full, the NPC must be put back, or the station would be left without staff.
TEST_F(ShopStationTest, AnNpcTheFullHandRefusesGoesBackToWork) {
    open();
    COItemStationWithShowPoint* station = restockStation();
    KZEntity* npc = station->priv()->staff.at(0);
    // Nine items fill the hand. They are pushed in directly, so the test does not depend on
    // clicking goods.
    for (int i = 0; i < 9; ++i) {
        d->carriedItems.push_back(goods(kGreenApple, 10 * i, 700));
    }
    clickOn(npc);
    EXPECT_EQ(d->carriedItems.size(), 9u);
    // It left the station for the hand, and came back.
    EXPECT_EQ(npc->getComponent<CONpc>()->priv()->previousStation, station->owner());
    EXPECT_EQ(npc->getComponent<CONpc>()->priv()->currentStation, station->owner());
    EXPECT_EQ(station->priv()->staff, std::vector<KZEntity*>{npc});
    // Being back on the staff list is not enough: the speed has to be worked out again too, or the
    // timers would stay at the 0 of a station whose NPC is away.
    EXPECT_FLOAT_EQ(timerOf(station, 0)->speed, 1.0f);
}

TEST_F(ShopStationTest, HatsFromLevelTwoAndThumbnailsByLevel) {
    open();
    KZEntity* npc = extraNpc(200);
    CONpc* staff = npc->getComponent<CONpc>();
    staff->setLevel(1);
    EXPECT_EQ(npc->getByKey("hatL"), nullptr);
    npc->getComponent<COItem>()->showThumbnail();
    EXPECT_EQ(shown(npc), "NPC_mall1_restock_tmb");
    staff->setLevel(2);
    // Going through two hat levels in a row shows that the second call replaces the hats; a plain
    // add would leave two of the left type.
    staff->setLevel(3);
    ASSERT_NE(npc->getByKey("hatL"), nullptr);
    EXPECT_EQ(npc->getByKey("hatL")->entityTypeName(), "mall1_NPC_restock_L");
    EXPECT_EQ(npc->getByKey("hatR")->entityTypeName(), "mall1_NPC_restock_R");
    EXPECT_EQ(countChildrenOfType(npc, "mall1_NPC_restock_L"), 1) << "replaced, not added";
    // Level 3 has the multiplier 2 in npcMultiplier.xml.
    EXPECT_FLOAT_EQ(staff->priv()->speedMultiplier, 2.0f);
    npc->getComponent<COItem>()->showPicture();
    EXPECT_EQ(shown(npc), "mall1_NPC_restock_idle1_L");
    // Only the hat for the side the picture faces is shown, here the one for the _L picture.
    EXPECT_TRUE(visible(npc->getByKey("hatL")));
    EXPECT_FALSE(visible(npc->getByKey("hatR")));
    npc->getComponent<COItem>()->showThumbnail();
    EXPECT_EQ(shown(npc), "NPC_mall1_restock_hat_tmb");
    // The thumbnail from level 2 on is a picture of its own, with "hat" in its name, so the
    // separate hat entity is hidden with it.
    EXPECT_FALSE(visible(npc->getByKey("hatL")));
    staff->setAnimation("working");
    EXPECT_TRUE(visible(staff->priv()->fxEntity));
    staff->setAnimation("idle2");
    EXPECT_FALSE(visible(staff->priv()->fxEntity));
}

// The fixture's table has rows for levels 0 to 3. For level 7 the multiplier falls back to 1, so
// the NPC still works at the normal pace, and the gap is logged.
TEST_F(ShopStationTest, AMissingMultiplierCountsAsOne) {
    open();
    captureLog();
    KZEntity* npc = extraNpc(200);
    npc->getComponent<CONpc>()->setLevel(7);
    EXPECT_FLOAT_EQ(npc->getComponent<CONpc>()->priv()->speedMultiplier, 1.0f);
    EXPECT_NE(capturedLog().find("no npcMultiplier for level 7"), std::string::npos);
}

// ---- restocking

class RestockTest : public StationTest {
protected:
    // The base set-up writes the pictures and types, which must be there before open(). Three red
    // apples stand on the floor, so missing() starts at 0 and can reach 3.
    void SetUp() override {
        StationTest::SetUp();
        open();
        for (int i = 0; i < 3; ++i) {
            apples.push_back(goods(kRedApple, 100 + 30 * i, 500));
        }
        label = part(kLabel, 100, 450);
        station = restockStation();
    }
    // A red apple goes off the floor, as when a customer took it.
    void takeApple(int i = 0) { goodsOf(apples.at(i))->removeFromFloor(); }
    // The tests' sign that a restock is finished: it drops back to 0 when the goods return to the
    // floor.
    int missing() { return stage->countRemovedGoods("apple", "red"); }
    KZEntity* tempLabel() { return labelOf(label)->tempLabel; }

    std::vector<KZEntity*> apples;
    KZEntity* label = nullptr;
    COItemStationWithShowPoint* station = nullptr;
};

TEST_F(RestockTest, ARightClickedLabelIsRestockedFromTheQueue) {
    takeApple();
    // Taken before the click, which moves the label to the station.
    const KZ2DVec home = posOf(label);
    // Inside the label, whose picture is 24 by 16 with its corner at (100, 450).
    rightClick(110, 455);
    ASSERT_EQ(heldBy(slotOf(station, 0)), label);
    EXPECT_TRUE(d->restockQueue.empty());
    EXPECT_EQ(placed, std::vector<KZEntity*>{label});
    ASSERT_NE(tempLabel(), nullptr);
    EXPECT_EQ(shown(tempLabel()), std::string(kLabel) + "_tmp");
    EXPECT_EQ(posOf(tempLabel()).x, home.x);
    EXPECT_EQ(shown(label), std::string(kLabel) + "_tmb");
    // On the slot: centred on it and lifted by the label's offset from the goods table.
    EXPECT_FLOAT_EQ(posOf(label).x, posOf(slotOf(station, 0)).x - 12.0f + 10.0f);
    // The label's picture is 24 by 16: half its width, 12, and its whole height, 16, are taken
    // off, and 10 and 20 are the offset. The label ends up 2 left of the slot's position and 4
    // further along y.
    EXPECT_FLOAT_EQ(posOf(label).y, posOf(slotOf(station, 0)).y - 16.0f + 20.0f);

    // With speed 1 and an interval of 6 s, the work is unfinished after 5.9 s and done after 6.1
    // s. The margin keeps the test independent of the exact step on which the timer runs out.
    seconds(5.9f);
    EXPECT_EQ(missing(), 1);
    seconds(0.2f);
    EXPECT_EQ(missing(), 0);
    EXPECT_EQ(heldBy(slotOf(station, 0)), nullptr);
    EXPECT_EQ(posOf(label).x, home.x);
    EXPECT_EQ(shown(label), kLabel);
    EXPECT_EQ(countChildrenOfType(stageEntity, "tempLabel"), 0);
    EXPECT_NE(labelOf(label)->restockedAlert, nullptr);
    EXPECT_EQ(labelOf(label)->restockShowPoint, nullptr);
}

// Picking the label up copies the timer's elapsed time into the label, and placing it on the same
// station copies it back. 2 s are kept, so 3.9 s more are not enough and 4.1 s are.
TEST_F(RestockTest, ALabelTakenBackKeepsItsProgressAtItsOwnStation) {
    takeApple();
    clickOn(label);
    ASSERT_EQ(d->carriedItems, std::vector<KZEntity*>{label});
    clickOn(station->owner());
    ASSERT_EQ(heldBy(slotOf(station, 0)), label);
    EXPECT_EQ(d->lastAction, "restock");
    seconds(2.0f);
    clickOn(label);
    ASSERT_EQ(d->carriedItems, std::vector<KZEntity*>{label});
    EXPECT_EQ(heldBy(slotOf(station, 0)), nullptr);
    EXPECT_EQ(countChildrenOfType(stageEntity, "tempLabel"), 0);
    // The tolerance is a little more than one fixed step of 1/60 s, as the click may fall a step
    // to either side.
    EXPECT_NEAR(labelOf(label)->restockElapsed, 2.0f, 0.02f);
    // Back on the same station: 4 s more.
    clickOn(station->owner());
    ASSERT_EQ(heldBy(slotOf(station, 0)), label);
    EXPECT_NEAR(timerOf(station, 0)->elapsed, 2.0f, 0.02f);
    seconds(3.9f);
    EXPECT_EQ(missing(), 1);
    seconds(0.2f);
    EXPECT_EQ(missing(), 0);
}

TEST_F(RestockTest, ALabelDraggedOntoTheStationIsPlaced) {
    takeApple();
    // Both points are worked out before the drag, because the label's own position changes with
    // it.
    const KZ2DVec from = centre(label);
    const KZ2DVec to = centre(station->owner());
    drag(static_cast<int>(from.x), static_cast<int>(from.y), static_cast<int>(to.x),
         static_cast<int>(to.y));
    EXPECT_EQ(heldBy(slotOf(station, 0)), label);
    EXPECT_TRUE(d->carriedItems.empty());
    EXPECT_FALSE(d->dragging);
    EXPECT_EQ(placed, std::vector<KZEntity*>{label});
    EXPECT_EQ(d->lastAction, "restock");
}

// Progress belongs to the pair of label and station. The 2 s done at the first station count for
// nothing at the second, which needs its full 6 s.
TEST_F(RestockTest, ProgressDoesNotTravelToAnotherStation) {
    COItemStationWithShowPoint* other = restockStation(2, 900);
    takeApple();
    clickOn(label);
    clickOn(station->owner());
    seconds(2.0f);
    clickOn(label);
    clickOn(other->owner());
    ASSERT_EQ(heldBy(slotOf(other, 0)), label);
    EXPECT_FLOAT_EQ(timerOf(other, 0)->elapsed, 0.0f);
    seconds(5.9f);
    EXPECT_EQ(missing(), 1);
    seconds(0.2f);
    EXPECT_EQ(missing(), 0);
}

// Dragging pauses the slot's timer but does not give the slot up. Let go over empty floor, the
// label returns to the same spot and the timer runs on from where it stopped.
TEST_F(RestockTest, ALabelDraggedOffItsSlotComesBackAndResumes) {
    takeApple();
    rightClick(110, 455);
    ASSERT_EQ(heldBy(slotOf(station, 0)), label);
    seconds(1.0f);
    const KZ2DVec onSlot = posOf(label);
    const KZ2DVec at = centre(label);
    press(static_cast<int>(at.x), static_cast<int>(at.y));
    // A move of 12 pixels is enough for the press to count as a drag, and the timer pauses at that
    // moment, before the label is dropped anywhere.
    moveTo(static_cast<int>(at.x) + 12, static_cast<int>(at.y));
    EXPECT_EQ(timerOf(station, 0)->state, TIMER_PAUSED);
    moveTo(300, 650);
    // A second in the air: the elapsed time checked at the end is still 1 s, not 2.
    seconds(1.0f);
    release(300, 650);
    EXPECT_EQ(heldBy(slotOf(station, 0)), label);
    EXPECT_EQ(posOf(label).x, onSlot.x);
    EXPECT_EQ(posOf(label).y, onSlot.y);
    EXPECT_EQ(timerOf(station, 0)->state, TIMER_RUNNING);
    EXPECT_NEAR(timerOf(station, 0)->elapsed, 1.0f, 0.02f);
}

TEST_F(RestockTest, QueuedLabelsWaitForAFreeSlot) {
    KZEntity* green = part(kGreenLabel, 200, 450);
    // The only green apple on the floor, so taking it leaves none and sets off the green label's
    // own restock.
    KZEntity* greenApple = goods(kGreenApple, 300, 500);
    takeApple();
    // The last green apple gone: its label queues itself and takes the first slot.
    goodsOf(greenApple)->removeFromFloor();
    ASSERT_EQ(heldBy(slotOf(station, 0)), green);
    KZEntity* second = part(kLabel, 140, 450);
    KZEntity* third = part(kLabel, 170, 450);
    station->startRestock({second}, true);
    // Green holds the first slot and second the next, which leaves one slot for two queued labels.
    ASSERT_EQ(station->countFreeSlots(), 1);
    d->restockQueue = {label, third};
    // Cleared first, so that the check below proves that working off the queue sets it.
    d->handChanged = false;
    station->processRestockQueue();
    EXPECT_EQ(heldBy(slotOf(station, 2)), label);
    EXPECT_EQ(d->restockQueue, std::vector<KZEntity*>{third});
    EXPECT_EQ(placed, (std::vector<KZEntity*>{green, second, label}));
    EXPECT_TRUE(d->handChanged);
    // The next free slot takes the one still waiting.
    seconds(6.1f);
    // The labels placed first have used up their 6 s, and a slot that becomes free takes the next
    // label from the queue without another call from the test.
    EXPECT_TRUE(d->restockQueue.empty());
    EXPECT_EQ(placed.back(), third);
}

// The hand is emptied from the end: the labels were picked up as label, second, third, and the two
// free slots go to third and then second. The first one picked up stays in the hand.
TEST_F(RestockTest, ThreeCarriedLabelsForTwoFreeSlots) {
    takeApple();
    KZEntity* second = part(kLabel, 140, 450);
    KZEntity* third = part(kLabel, 170, 450);
    KZEntity* blocker = part(kLabel, 200, 450);
    station->startRestock({blocker}, true);
    for (KZEntity* each : {label, second, third}) {
        clickOn(each);
    }
    ASSERT_EQ(d->carriedItems.size(), 3u);
    EXPECT_EQ(station->getRestockCandidates(), (std::vector<KZEntity*>{third, second}));
    // Drops the blocker's placing, which the signal has already recorded, so that only the click's
    // placings are compared.
    placed.clear();
    clickOn(station->owner());
    EXPECT_EQ(heldBy(slotOf(station, 1)), third);
    EXPECT_EQ(heldBy(slotOf(station, 2)), second);
    EXPECT_EQ(d->carriedItems, std::vector<KZEntity*>{label});
    EXPECT_EQ(placed, (std::vector<KZEntity*>{third, second})) << "once per label, in order";
}

// No apple was taken, so there is nothing to bring back. The label is no candidate, and restocking
// from the hand leaves the slot empty.
TEST_F(RestockTest, ALabelWhoseGoodsAreAllOnTheFloorStaysInTheHand) {
    d->carriedItems.push_back(label);
    EXPECT_TRUE(station->getRestockCandidates().empty());
    station->restockFromHand();
    EXPECT_EQ(heldBy(slotOf(station, 0)), nullptr);
}

TEST_F(RestockTest, ARestartForgetsARestockTakenBackHalfDone) {
    takeApple();
    clickOn(label);
    clickOn(station->owner());
    ASSERT_EQ(heldBy(slotOf(station, 0)), label);
    seconds(4.0f);
    clickOn(label);
    ASSERT_EQ(d->carriedItems, std::vector<KZEntity*>{label});
    ASSERT_NEAR(labelOf(label)->restockElapsed, 4.0f, 0.02f);
    // The 4 s kept in the label must go with the old day; otherwise the next restock would finish
    // after 2 s.
    stage->restart();
    EXPECT_TRUE(d->carriedItems.empty());
    EXPECT_EQ(labelOf(label)->restockShowPoint, nullptr);
    EXPECT_FLOAT_EQ(labelOf(label)->restockElapsed, 0.0f);
    // The new day's first restock of the label takes its whole 6 s.
    takeApple();
    clickOn(label);
    clickOn(station->owner());
    ASSERT_EQ(heldBy(slotOf(station, 0)), label);
    EXPECT_NEAR(timerOf(station, 0)->elapsed, 0.0f, 0.02f);
    seconds(5.9f);
    EXPECT_EQ(missing(), 1);
    seconds(0.2f);
    EXPECT_EQ(missing(), 0);
}

// Completing work during a restart brings back both missing apples and frees the slot, but shows
// no caption and hides the timer.
TEST_F(RestockTest, ARestartCompletesSilently) {
    takeApple();
    takeApple(1);
    rightClick(110, 455);
    ASSERT_EQ(heldBy(slotOf(station, 0)), label);
    // Set by hand around the call, so that completeWork() runs as it does within a restart without
    // the rest of one.
    d->restarting = true;
    station->completeWork();
    d->restarting = false;
    EXPECT_EQ(missing(), 0);
    EXPECT_EQ(heldBy(slotOf(station, 0)), nullptr);
    EXPECT_EQ(labelOf(label)->restockedAlert, nullptr);
    EXPECT_FALSE(visible(station->priv()->timers[0]));
}

// Labels that finish together stand closer than a caption is wide: each new caption rises above
// those still showing, one far off keeps its place, and once they have faded a caption is back
// on its label.
TEST_F(RestockTest, CaptionsOfLabelsRestockedTogetherDoNotCoverEachOther) {
    // Within the drawn picture, unlike the fixture's label.
    KZEntity* first = part(kLabel, 100, 300);
    // A caption is 40 wide, so labels 5 and 10 apart would cover each other's, while the one 300
    // away cannot.
    KZEntity* near = part(kLabel, 110, 300);
    KZEntity* nearer = part(kLabel, 105, 302);
    KZEntity* far = part(kLabel, 400, 300);
    // A caption's left, top, right and bottom edges on the screen.
    struct Box {
        float l, t, r, b;
    };
    const auto boxOf = [](KZEntity* label) {
        CO2DNode* node = labelOf(label)->restockedAlert->getComponent<CO2DNode>();
        const KZ2DVec at = node->localToScreen(KZ2DVec(0.0f, 0.0f));
        return Box{at.x, at.y, at.x + node->getWidth(), at.y + node->getHeight()};
    };
    // Strict comparisons: boxes that only share an edge do not overlap, which matters because
    // stacked captions touch exactly.
    const auto overlap = [](const Box& a, const Box& b) {
        return a.l < b.r && b.l < a.r && a.t < b.b && b.t < a.b;
    };
    // The order decides the stack: a caption makes way for those shown before it, and earlier ones
    // do not move.
    for (KZEntity* each : {first, near, nearer, far}) {
        each->getComponent<COItemLabel>()->showRestockedAlert();
    }
    const std::vector<KZEntity*> all = {first, near, nearer, far};
    for (size_t i = 0; i < all.size(); ++i) {
        for (size_t j = i + 1; j < all.size(); ++j) {
            EXPECT_FALSE(overlap(boxOf(all[i]), boxOf(all[j]))) << i << " covers " << j;
        }
    }
    const float home = boxOf(first).t;
    EXPECT_FLOAT_EQ(boxOf(near).b, home);
    // Captions are 10 high, so near's top lies at home - 10 and nearer's at home - 20, although
    // nearer's label stands 2 lower than the others.
    EXPECT_FLOAT_EQ(boxOf(nearer).b, boxOf(near).t);
    EXPECT_FLOAT_EQ(boxOf(far).t, home) << "nothing to clear";

    seconds(0.5f);
    render("restocked-captions");
    for (KZEntity* each : {first, near, nearer}) {
        const Box box = boxOf(each);
        // Samples 2 pixels inside the top and bottom left corners. The caption box is filled
        // white, so another colour there would mean that something covers it or that it is not
        // drawn.
        expectPixel(int(box.l) + 2, int(box.t) + 2, 255, 255, 255);
        expectPixel(int(box.l) + 2, int(box.b) - 2, 255, 255, 255);
    }

    // 1.5 s after they appeared the captions no longer count as obstacles, so near's new one takes
    // the height it would have had alone.
    seconds(1.0f);
    near->getComponent<COItemLabel>()->showRestockedAlert();
    EXPECT_FLOAT_EQ(boxOf(near).t, home) << "the others have faded";
}

TEST_F(RestockTest, AnEarlyCarriedCompletionFindsItsPlacementWhole) {
    takeApple();
    clickOn(label);
    clickOn(station->owner());
    // Taken back with more progress than a faster station would need.
    labelOf(label)->restockElapsed = 0.0f;
    seconds(2.0f);
    clickOn(label);
    labelOf(label)->restockElapsed = 7.0f;
    clickOn(station->owner());
    EXPECT_EQ(missing(), 0);
    EXPECT_EQ(heldBy(slotOf(station, 0)), nullptr);
    EXPECT_EQ(tempLabel(), nullptr);
    EXPECT_EQ(countChildrenOfType(stageEntity, "tempLabel"), 0);
}

TEST_F(RestockTest, QueriesAnswerWithoutSideEffects) {
    takeApple();
    rightClick(110, 455);
    EXPECT_TRUE(station->showsGoods("apple", "red"));
    EXPECT_FALSE(station->showsGoods("apple", "green"));
    EXPECT_EQ(station->getOwnerStation(slotOf(station, 0)), station->owner());
    // An apple on the floor is no slot of this station, so the answer is 0.
    EXPECT_FLOAT_EQ(station->getSlotElapsed(apples[1]), 0.0f);
    EXPECT_EQ(slotOf(station, 0)->getComponent<COItemShowPoint>()->getOwnerStation(),
              station->owner());
    // A station without a mode record owns nothing.
    KZEntity* plain = part("mall1_dept1_station_restock_noColor_restock_2_NPCPos_1_1", 0, 0);
    // This entity is not put on the stage, so the pointer is its only owner and must last for the
    // checks below.
    KZEntityPtr scratch = KZEntitySystem::instance()->createEntity("");
    // Added without a picture name or any of the station's set-up, so the queries must cope with
    // empty records and answer null, empty or false.
    COItemStationWithShowPoint* bare = scratch->addComponent<COItemStationWithShowPoint>();
    EXPECT_EQ(bare->getOwnerStation(plain), nullptr);
    EXPECT_TRUE(bare->getProductNames().empty());
    EXPECT_EQ(bare->lookupAssembledResult("apple", "red"), nullptr);
    EXPECT_FALSE(bare->isBusy());
    EXPECT_EQ(bare->getRunningSlotTimer(slotOf(station, 0)), nullptr);
}

} // namespace
} // namespace items
