// The treat station's row of treats, the pause of station timers, the ribbon group and the sale
// table, driven through the pointer on the small department of the station tests.
#include "items/StationTestSupport.h"

#include "base/MRK3Save.h"
#include "items/COItemAddition.h"
#include "items/COItemHeartFiller.h"
#include "ui/COGraphicTimer.h"

namespace items {
namespace {

// Checks stations that work on timers or hold goods in slots, by pressing parts and then reading
// slots, timers and the hand. Fixtures write what a station needs (saved upgrades, types,
// pictures, tables) before open() and place the parts after it, so that order matters when a
// fixture is changed. Goods travel from a click into d->carriedItems, from there into a slot that
// heldBy() reads, and seconds() moves the slot's timer on. Waits are chosen to fall just short of
// or just past an interval. Setting d->restarting around completeWork() stands for a level
// restart, which empties or refills the slots instead of waiting for the work.
constexpr const char* kTreat = "mall1_dept1_station_treat_noColor_treat_1";

// ---- treats

class TreatStationTest : public StationTest {
protected:
    // The slots lie 40 apart, at x 300, 340 and 380, and each treat sits 5 inside its slot, at
    // 305, 345 and 385. The position checks further down are worked out from these numbers.
    // finishTreats() comes last, once the treats and the timer exist, and the tests count on
    // starting with a full row.
    void SetUp() override {
        StationTest::SetUp();
        MRK3Save::setStationUpgrade("treat", "Slot", 1);
        writeType("treatTimer", "{\"CO2DNode\": {\"width\": 20, \"height\": 20}, "
                                "\"CO2DAnim\": {\"resourceName\": \"timeCountLV01\"}, "
                                "\"COTimer\": {\"interval\": 5}, \"COGraphicTimer\": {}}");
        writePicture(kTreat, 120, 40, 250, 150, 200);
        for (int i = 1; i <= 3; ++i) {
            writePicture(kTreat + formatString("_showingPoint_%d", i), 30, 30, 120, 120, 120);
            writePicture(kTreat + formatString("_item_%d", i), 20, 20, 250, 200, 80);
        }
        open();
        KZEntity* entity = part(kTreat, 300, 100);
        for (int i = 1; i <= 3; ++i) {
            part(kTreat + formatString("_showingPoint_%d", i), 300 + (i - 1) * 40, 200);
        }
        for (int i = 1; i <= 3; ++i) {
            treats.push_back(part(kTreat + formatString("_item_%d", i), 305 + (i - 1) * 40, 205));
        }
        station = stationOf(entity);
        station->createTimers();
        station->finishTreats();
    }
    void TearDown() override {
        // The upgrade is saved through a static call and not in the fixture, so it is put back to
        // level 1 here for whichever test runs next.
        MRK3Save::setStationUpgrade("treat", "Slot", 1);
        StationTest::TearDown();
    }
    // States come in the order the treats were placed, left to right. They describe places in the
    // row and not which treat was eaten: after treats[0] is used the result is {R, R, P}, with the
    // gap at the end.
    std::vector<int> states() const {
        std::vector<int> out;
        for (KZEntity* treat : treats) {
            out.push_back(treat->getComponent<COItemHeartFiller>()->getState());
        }
        return out;
    }
    // A customer takes a carried treat: the balloon marks it, the stage hands it back.
    void giveToCustomer(KZEntity* treat) {
        // No customer or balloon exists in this fixture, so the mark is written by hand, and it
        // has to be there before the stage is told.
        treat->getComponent<COItemHeartFiller>()->priv()->treatState = TREAT_USED;
        stage->onTreatTaken(treat);
    }
    // One timer serves the whole row, so index 0 is the only one the tests read. at() throws if
    // createTimers() has not run.
    COTimer* clock() { return station->priv()->timers.at(0)->getComponent<COTimer>(); }
    KZ2DVec timerPos() { return posOf(station->priv()->timers.at(0)); }

    COItemStationWithShowPoint* station = nullptr;
    std::vector<KZEntity*> treats;
};

// One letter per place keeps an expected row readable: {R, P, E} is one treat ready, the next in
// the making and the last waiting for its turn.
constexpr int R = TREAT_READY, P = TREAT_DIMMED, E = TREAT_NOT_AVAILABLE;

TEST_F(TreatStationTest, AUsedTreatIsMadeAgainAtTheEndOfTheRow) {
    ASSERT_EQ(station->getKind(), ITEM_TREAT_STATION);
    EXPECT_EQ(states(), (std::vector<int>{R, R, R}));
    EXPECT_EQ(clock()->state, TIMER_FINISHED);
    clickOn(treats[0]);
    ASSERT_EQ(d->carriedItems, std::vector<KZEntity*>{treats[0]});
    giveToCustomer(treats[0]);
    EXPECT_TRUE(d->carriedItems.empty());
    EXPECT_EQ(states(), (std::vector<int>{R, R, P}));
    // The dial stands over the third place.
    EXPECT_FLOAT_EQ(timerPos().x, 380.0f + 15.0f - 10.0f);
    // The 20 wide dial is centred on the 30 wide slot: 380 + 15 - 10 = 385 across and 200 + 15 -
    // 10 = 205 down.
    EXPECT_FLOAT_EQ(timerPos().y, 200.0f + 15.0f - 10.0f);
    EXPECT_EQ(clock()->state, TIMER_RUNNING);
    // The treat in the making takes no press.
    clickOn(treats[2]);
    EXPECT_TRUE(d->carriedItems.empty());
    // Just past the interval of 5 in the treatTimer type.
    seconds(5.2f);
    EXPECT_EQ(states(), (std::vector<int>{R, R, R}));
    EXPECT_EQ(clock()->state, TIMER_FINISHED);
    EXPECT_FALSE(visible(station->priv()->timers[0]));
}

TEST_F(TreatStationTest, TwoTreatsUsedQuicklyAreMadeOneAfterTheOther) {
    // The middle treat goes first, to show that the gap moves to the end whichever treat is used.
    giveToCustomer(treats[1]);
    seconds(2.0f);
    giveToCustomer(treats[0]);
    EXPECT_EQ(states(), (std::vector<int>{R, P, E}));
    EXPECT_NEAR(clock()->elapsed, 2.0f, 0.05f) << "the running timer goes on";
    // 2.0 + 3.1 = 5.1 passes the interval of 5 once. The second treat then has about 0.1 on the
    // clock, which is why the check below allows less than 0.2.
    seconds(3.1f);
    EXPECT_EQ(states(), (std::vector<int>{R, R, P}));
    EXPECT_EQ(clock()->state, TIMER_RUNNING);
    EXPECT_LT(clock()->elapsed, 0.2f) << "started again for the last place";
    seconds(5.0f);
    EXPECT_EQ(states(), (std::vector<int>{R, R, R}));
}

TEST_F(TreatStationTest, ATreatClickedBackOnTheStationGoesHomeAndARestartFillsTheRow) {
    clickOn(treats[2]);
    ASSERT_EQ(d->carriedItems.size(), 1u);
    clickOn(station->owner());
    EXPECT_TRUE(d->carriedItems.empty());
    EXPECT_FLOAT_EQ(posOf(treats[2]).x, 385.0f);
    // Without a treat in the hand the station does nothing.
    clickOn(station->owner());
    EXPECT_EQ(states(), (std::vector<int>{R, R, R}));

    giveToCustomer(treats[0]);
    giveToCustomer(treats[1]);
    // Two places are open here, one in the making and one waiting. The flag makes completeWork()
    // fill both at once, where a normal finish would bring back only one. It is cleared straight
    // after, so that nothing later is taken for a restart.
    d->restarting = true;
    station->completeWork();
    d->restarting = false;
    EXPECT_EQ(states(), (std::vector<int>{R, R, R}));
    EXPECT_EQ(clock()->state, TIMER_FINISHED);
    EXPECT_FALSE(visible(station->priv()->timers[0]));
}

// ---- the pause of station timers

class TimerPauseTest : public StationTest {
protected:
    // Leaves a restock under way in slot 0, with slots 1 and 2 idle. One red apple is taken off
    // the floor first, so there is something to bring back. The right click lands inside the label
    // placed at (100, 450) and sends it to the slot without a second click on the station.
    void SetUp() override {
        StationTest::SetUp();
        open();
        for (int i = 0; i < 3; ++i) {
            apples.push_back(goods(kRedApple, 100 + 30 * i, 500));
        }
        label = part(kLabel, 100, 450);
        station = restockStation();
        goodsOf(apples[0])->removeFromFloor();
        rightClick(110, 455);
        ASSERT_EQ(heldBy(slotOf(station, 0)), label);
    }
    // Tells whether the restock is done: 1 while the apple is still gone, 0 once the job has put
    // it back.
    int missing() { return stage->countRemovedGoods("apple", "red"); }

    std::vector<KZEntity*> apples;
    KZEntity* label = nullptr;
    COItemStationWithShowPoint* station = nullptr;
};

TEST_F(TimerPauseTest, AResumedRestockTakesItsWholeTimeAgain) {
    seconds(3.0f);
    stage->setStationTimersPaused(true);
    seconds(10.0f);
    EXPECT_EQ(missing(), 1) << "nothing completes while paused";
    // A paused timer reads the same as one that has run out. State alone therefore cannot tell a
    // paused job from an idle slot, and the stage has to remember which timers it stopped.
    EXPECT_EQ(timerOf(station, 0)->state, TIMER_FINISHED);
    stage->setStationTimersPaused(false);
    EXPECT_EQ(timerOf(station, 0)->state, TIMER_RUNNING);
    EXPECT_FLOAT_EQ(timerOf(station, 0)->elapsed, 0.0f);
    // Had the 3 seconds before the pause been kept, 3.0 + 5.5 = 8.5 would have finished the job.
    // It ends only between 5.5 and 6.2 seconds after the resume, which is a whole run.
    seconds(5.5f);
    EXPECT_EQ(missing(), 1);
    seconds(0.7f);
    EXPECT_EQ(missing(), 0);
}

// Repeated switches: only what the first pause stopped runs again, once, and idle slots stay
// idle; the tutorial's call reaches the stage.
TEST_F(TimerPauseTest, OnlyWhatThePauseStoppedRunsAgain) {
    struct Case {
        const char* what;
        std::vector<bool> switches;
        int runningAfter;
    };
    // In the first case the second pause finds the timer already stopped. It must not replace what
    // the first pause remembered, or the resume would start nothing.
    const Case cases[] = {
        {"pause twice, resume once", {true, true, false}, 1},
        {"resume without a pause", {false}, 1},
        {"resume twice", {true, false, false}, 1},
        {"pause and no resume", {true}, 0},
    };
    for (const Case& c : cases) {
        // The cases share one station, so each begins by starting slot 0 again, whatever state the
        // case before left it in.
        timerOf(station, 0)->start();
        timerOf(station, 0)->elapsed = 1.0f;
        for (bool paused : c.switches) {
            stage->setStationTimersPaused(paused);
        }
        int running = 0;
        for (int i = 0; i < 3; ++i) {
            running += timerOf(station, i)->state == TIMER_RUNNING;
        }
        EXPECT_EQ(running, c.runningAfter) << c.what;
        EXPECT_EQ(timerOf(station, 1)->state, TIMER_FINISHED) << c.what;
        // Lifts a pause the case may have left on, as the last one does, so that the next case
        // starts unpaused.
        stage->setStationTimersPaused(false);
    }
}

TEST_F(TimerPauseTest, AJobFinishedDuringThePauseIsNotStartedAgain) {
    // The pause has slot 0 down as stopped, and the restart then empties that slot. Resuming must
    // not bring the timer back, since it would run for a slot that holds nothing.
    stage->setStationTimersPaused(true);
    d->restarting = true;
    station->completeWork();
    d->restarting = false;
    stage->setStationTimersPaused(false);
    EXPECT_EQ(timerOf(station, 0)->state, TIMER_FINISHED);
    EXPECT_EQ(heldBy(slotOf(station, 0)), nullptr);
}

// ---- the ribbon group

class RibbonGroupTest : public StationTest {
public:
    // The handlers keep every call in order, so a test can check both how often a signal came and
    // for which goods.
    void onStarted(KZEntity* station, KZEntity* item) { started.emplace_back(station, item); }
    void onFinished(KZEntity* station, KZEntity* item) { finished.emplace_back(station, item); }

protected:
    void SetUp() override {
        StationTest::SetUp();
        MRK3Save::setStationUpgrade("ribbon", "Speed", 1);
        writeAsset("station/additionList.xml", play::table({{"name", "price", "timer"},
                                                            {"ribbon_red", "30", "4"},
                                                            {"ribbon_blue", "30", "2"}}));
        // The interval of 1 given here is not what a job runs on: the slot's timer takes the time
        // from the ribbon's row in the list above, 4 for red.
        writeType("showPointAdditionTimer",
                  "{\"CO2DNode\": {\"width\": 20, \"height\": 20}, "
                  "\"CO2DAnim\": {\"resourceName\": \"timeCountLV01\"}, "
                  "\"COTimer\": {\"interval\": 1}, \"COGraphicTimer\": {}}");
        for (const char* colour : {"red", "blue"}) {
            writeType(std::string("ribbon_") + colour,
                      frontend::box("", 0, 0, 10, 6, frontend::rgb(1, 0, 1), "\"COMouse\": {}"));
            writePicture(kRibbon + std::string("_") + colour, 40, 20, 200, 60, 200);
            for (int i = 1; i <= 2; ++i) {
                writePicture(kRibbon + formatString("_%s_showingPoint_%d", colour, i), 30, 30, 120,
                             120, 120);
            }
        }
        writePicture(kRibbon, 200, 60, 180, 150, 220);
        writePicture(std::string(kRibbon) + "_NPC_L", 20, 30, 60, 60, 200);
        writePicture(std::string(kRibbon) + "_NPCPos_1_1", 4, 4, 0, 0, 0);
        for (const char* npc : {"mall1_NPC_ribbon_idle1_L", "mall1_NPC_ribbon_working_L",
                                "mall1_NPC_ribbon_idle1_R", "mall1_NPC_ribbon_working_R"}) {
            writePicture(npc, 20, 30, 60, 60, 200);
        }
        open();
        apple = goods(kRedApple, 100, 500);
        green = goods(kGreenApple, 140, 500);
        KZEntity* entity = part(kRibbon, 300, 60);
        red = part(std::string(kRibbon) + "_red", 300, 70);
        blue = part(std::string(kRibbon) + "_blue", 400, 70);
        // Red slots stand at x 300 and 340, blue ones at 400 and 440. The tests count on slot(0)
        // being the first red slot.
        for (const char* colour : {"red", "blue"}) {
            for (int i = 1; i <= 2; ++i) {
                part(kRibbon + formatString("_%s_showingPoint_%d", colour, i),
                     (colour[0] == 'r' ? 300 : 400) + (i - 1) * 40, 200);
            }
        }
        part(std::string(kRibbon) + "_NPCPos_1_1", 520, 60);
        KZEntity* npc = part(std::string(kRibbon) + "_NPC_L", 520, 60);
        group = stationOf(entity);
        group->createTimers();
        stage->handOverNpc("ribbon", group, npc);
        // Connected at the end of the set-up, so the two lists hold only what the test itself sets
        // off.
        group->eventWorkStarted.connect(this, &RibbonGroupTest::onStarted);
        group->eventWorkFinished.connect(this, &RibbonGroupTest::onFinished);
    }
    void TearDown() override {
        MRK3Save::setStationUpgrade("ribbon", "Speed", 1);
        StationTest::TearDown();
    }
    KZEntity* slot(int i) { return group->getShowPoints().at(i); }
    COTimer* slotClock(int i) { return timerOf(group, i); }
    // Null goods and goods without the component both give an empty list, so an empty result does
    // not prove that goods are there.
    static std::vector<std::string> additions(KZEntity* goods) {
        COItemAddition* list = goods ? goods->getComponent<COItemAddition>() : nullptr;
        return list ? list->getAdditions() : std::vector<std::string>();
    }

    KZEntity* apple = nullptr;
    KZEntity* green = nullptr;
    KZEntity* red = nullptr;
    KZEntity* blue = nullptr;
    COItemStationWithShowPoint* group = nullptr;
    std::vector<std::pair<KZEntity*, KZEntity*>> started;
    std::vector<std::pair<KZEntity*, KZEntity*>> finished;
};

TEST_F(RibbonGroupTest, CarriedGoodsGetTheirRibbonOnTheSpoolsSlot) {
    ASSERT_EQ(group->getKind(), ITEM_GROUP_STATION);
    EXPECT_EQ(group->collectGroupNames(), (std::vector<std::string>{"ribbon_blue", "ribbon_red"}));
    clickOn(apple);
    ASSERT_EQ(d->carriedItems.size(), 1u);
    KZEntity* copy = d->carriedItems[0];
    clickOn(red);
    EXPECT_TRUE(d->carriedItems.empty());
    EXPECT_EQ(heldBy(slot(0)), copy);
    EXPECT_EQ(started, (std::vector<std::pair<KZEntity*, KZEntity*>>{{group->owner(), copy}}));
    EXPECT_EQ(slotClock(0)->state, TIMER_RUNNING);
    EXPECT_FLOAT_EQ(slotClock(0)->interval, 4.0f);
    EXPECT_EQ(shown(copy), std::string(kRedApple) + "_tmb");
    EXPECT_EQ(d->lastAction, "addAddition");
    // 3.0 seconds fall short of red's 4 and the next 1.2 bring it to 4.2, so the ribbon must
    // appear between the two checks.
    seconds(3.0f);
    EXPECT_TRUE(additions(copy).empty());
    seconds(1.2f);
    EXPECT_EQ(additions(copy), std::vector<std::string>{"ribbon_red"});
    EXPECT_EQ(finished, (std::vector<std::pair<KZEntity*, KZEntity*>>{{group->owner(), copy}}));
    EXPECT_EQ(heldBy(slot(0)), copy) << "ready on the slot until picked up";

    // Picked up, it leaves the slot; goods carry one ribbon, so both spools pass it over.
    clickOn(copy);
    ASSERT_EQ(d->carriedItems, std::vector<KZEntity*>{copy});
    EXPECT_EQ(heldBy(slot(0)), nullptr);
    EXPECT_EQ(slotClock(0)->state, TIMER_FINISHED);
    // Red would repeat the ribbon the goods have and blue would add a second one. Both must leave
    // the hand alone, and the count of started jobs stays at 1.
    for (KZEntity* spool : {red, blue}) {
        clickOn(spool);
        EXPECT_EQ(d->carriedItems, std::vector<KZEntity*>{copy});
    }
    EXPECT_EQ(started.size(), 1u);
}

TEST_F(RibbonGroupTest, TheLatestGoodsWithoutTheRibbonAreTakenAndWorkGoesOnWhereItStopped) {
    clickOn(apple);
    clickOn(green);
    KZEntity* first = d->carriedItems[0];
    KZEntity* second = d->carriedItems[1];
    // The green goods were picked up last and would be taken first. Giving them the ribbon by hand
    // makes the spool look further back in the hand.
    second->addComponent<COItemAddition>()->attachAddition("ribbon_red");
    clickOn(red);
    EXPECT_EQ(heldBy(slot(0)), first) << "the goods that have the ribbon are passed over";
    EXPECT_EQ(d->carriedItems, std::vector<KZEntity*>{second});
    // Empties the hand, so that the goods lifted off the slot next are the only ones carried.
    stage->putDownItem(second, false);

    seconds(2.5f);
    clickOn(first);
    ASSERT_EQ(d->carriedItems, std::vector<KZEntity*>{first});
    EXPECT_EQ(slotClock(0)->state, TIMER_FINISHED);
    clickOn(red);
    ASSERT_EQ(heldBy(slot(0)), first);
    EXPECT_NEAR(slotClock(0)->elapsed, 2.5f, 0.05f) << "the progress travelled with the goods";
    // 2.5 + 1.7 = 4.2 passes the 4 seconds only if the earlier progress counts. A fresh start
    // would still be short of the ribbon.
    seconds(1.7f);
    EXPECT_EQ(additions(first), std::vector<std::string>{"ribbon_red"});
}

TEST_F(RibbonGroupTest, ShelfGoodsLeaveTheShelfAndARestartClearsTheSlotsSilently) {
    // Put into the hand directly, because a click would carry a copy. This is the registered shelf
    // goods itself, which the station must swap for a copy while the shelf counts one as gone.
    d->carriedItems.push_back(apple);
    ASSERT_TRUE(stage->isRegisteredGoods(apple));
    clickOn(red);
    EXPECT_EQ(stage->countRemovedGoods("apple", "red"), 1);
    KZEntity* copy = heldBy(slot(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, apple);
    EXPECT_EQ(d->spawnedItems, std::vector<KZEntity*>{copy});
    EXPECT_TRUE(d->carriedItems.empty());

    d->restarting = true;
    group->completeWork();
    d->restarting = false;
    EXPECT_EQ(heldBy(slot(0)), nullptr);
    EXPECT_EQ(goodsOf(copy)->getState(), GOODS_REMOVED);
    EXPECT_EQ(slotClock(0)->state, TIMER_FINISHED);
    EXPECT_FALSE(visible(group->priv()->timers[0]));
    // A restart throws the goods away unfinished, so listeners must not hear of a finished job.
    EXPECT_TRUE(finished.empty());
}

// ---- the sale table

class SaleStationTest : public StationTest {
protected:
    // createTimers() is not called here, unlike in the other fixtures that build their own
    // station: goods on sale wait for a customer and not for a clock.
    void SetUp() override {
        StationTest::SetUp();
        writeSaleAssets();
        open();
        for (int i = 0; i < 3; ++i) {
            apples.push_back(goods(kRedApple, 100 + 30 * i, 500));
        }
        KZEntity* entity = part(kSale, 300, 100);
        for (int i = 1; i <= 3; ++i) {
            part(kSale + formatString("_showingPoint_%d", i), 300 + (i - 1) * 40, 200);
        }
        station = stationOf(entity);
    }
    void TearDown() override {
        // The balance table is shared by the whole program. Resetting it here and not at the end
        // of a test also covers a test that stops early on a failed ASSERT.
        GameDataTables::instance()->balance.setInt("isOnlySpecialCanDrop", 0);
        StationTest::TearDown();
    }
    KZEntity* slot(int i) { return station->getShowPoints().at(i); }

    std::vector<KZEntity*> apples;
    COItemStationWithShowPoint* station = nullptr;
};

TEST_F(SaleStationTest, CarriedGoodsAreShownOnSaleUntilTheSlotsAreFull) {
    ASSERT_EQ(station->getKind(), ITEM_SALE_STATION);
    ASSERT_EQ(d->saleStation, station->owner());
    for (int i = 0; i < 3; ++i) {
        clickOn(apples[i]);
    }
    ASSERT_EQ(d->carriedItems.size(), 3u);
    // Copied by value, since the click below changes the hand. The goods picked up last,
    // carried[2], are the ones that go.
    const std::vector<KZEntity*> carried = d->carriedItems;
    clickOn(station->owner());
    KZEntity* copy = heldBy(slot(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, carried[2]);
    EXPECT_EQ(d->carriedItems, (std::vector<KZEntity*>{carried[0], carried[1]}));
    EXPECT_EQ(goodsOf(carried[2])->getState(), GOODS_REMOVED) << "the hand's goods went";
    EXPECT_TRUE(goodsOf(copy)->priv()->onSale);
    EXPECT_NE(goodsOf(copy)->priv()->saleIcon, nullptr);
    EXPECT_EQ(shown(copy), std::string(kRedApple) + "_tmb");
    // The slot has no timer, and asking for its time must still give plain answers: zero elapsed
    // and no running timer.
    EXPECT_FLOAT_EQ(station->getSlotElapsed(slot(0)), 0.0f);
    EXPECT_EQ(station->getRunningSlotTimer(slot(0)), nullptr);

    // Goods already on sale are not put on sale again.
    const std::vector<KZEntity*> hand = d->carriedItems;
    // Puts the goods from the table into the hand directly, leaving slot 0 as it is. The real hand
    // is kept aside and given back afterwards.
    d->carriedItems = {copy};
    clickOn(station->owner());
    EXPECT_EQ(heldBy(slot(1)), nullptr);
    d->carriedItems = hand;
    // One click places one item, so the two goods left in the hand need two clicks to fill slots 1
    // and 2.
    clickOn(station->owner());
    clickOn(station->owner());
    EXPECT_TRUE(d->carriedItems.empty());
    EXPECT_NE(heldBy(slot(2)), nullptr);
    // A full table takes nothing.
    clickOn(goods(kRedApple, 250, 500));
    clickOn(station->owner());
    EXPECT_EQ(d->carriedItems.size(), 1u);
    // The refused goods are dropped from the hand, so the restart below deals with the table
    // alone.
    d->carriedItems.clear();

    d->restarting = true;
    station->completeWork();
    d->restarting = false;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(heldBy(slot(i)), nullptr) << i;
    }
    EXPECT_EQ(goodsOf(copy)->getState(), GOODS_REMOVED);
}

TEST_F(SaleStationTest, PlainGoodsArePassedOverWhenOnlySpecialGoodsMayGoOnSale) {
    GameDataTables::instance()->balance.setInt("isOnlySpecialCanDrop", 1);
    clickOn(apples[0]);
    clickOn(station->owner());
    EXPECT_EQ(heldBy(slot(0)), nullptr);
    EXPECT_EQ(d->carriedItems.size(), 1u);
    // Shelf goods themselves (carried in a group drag) leave the shelf for a copy.
    GameDataTables::instance()->balance.setInt("isOnlySpecialCanDrop", 0);
    // The refused apple is still in the hand. The shelf goods are added behind it and so are the
    // ones the table takes.
    d->carriedItems.push_back(apples[1]);
    clickOn(station->owner());
    EXPECT_NE(heldBy(slot(0)), nullptr);
    EXPECT_NE(heldBy(slot(0)), apples[1]);
    EXPECT_EQ(goodsOf(apples[1])->getState(), GOODS_REMOVED);
}

} // namespace
} // namespace items
