/*
 * Drives the tutorial's step conditions one at a time: a short script starts whose first step
 * waits for one success type, the matching event is raised by hand, and the step number after an
 * update tells whether the step completed. Conditions weigh stage state as well as the event, so
 * the hand and the drag flag are set before the raise, and stations are in place before the script
 * starts. A raise alone does not move the script; the next update does. Where a near miss comes
 * first on the same step, the later success also shows that the miss did not count.
 */
#include "TutorialTestSupport.h"

#include "items/COItemAddition.h"
#include "items/COItemStation.h"
#include "items/COItemStationWithShowPoint.h"
#include "map/COMap.h"
#include "support/LogCapture.h"
#include "ui/COTimer.h"

#include <gtest/gtest.h>

#include <functional>

namespace tut {
namespace {

// A test may start several scripts in a row, so the tests go through the tutorial member after
// each waitFor rather than keep a copy of the pointer.
class TutorialConditionsTest : public TutorialTest {
protected:
    // A one-step script waiting for the success type, with a goal file when given.
    void waitFor(const std::string& type, const std::string& goal = "", const std::string& data = "") {
        std::string text = "step.1.type=" + type + ";\nstep.1.size=small;\nstep.1.successType=" +
                           type + ";\n";
        // A goal wins over data: with both given, the data is dropped. An empty string means "not
        // given", so a goal without items still needs some text, such as "special=none;".
        if (!goal.empty()) {
            script("goal", goal);
            text += "step.1.successData=goal;\n";
        } else if (!data.empty()) {
            text += "step.1.successData=" + data + ";\n";
        }
        // A completed first step lands on this second one, which names no success type. Its number
        // is the 2 that advanced() looks for.
        script("wait", text + "step.2.type=done;\nstep.2.size=small;\n");
        start("wait");
    }
    // A station that reports its work, bought and registered at level 1 under its name.
    KZEntity* addWorkingStation(const std::string& name, int kind) {
        // The level saved here and the level passed to addStation agree: both are 1.
        MRK3Save::setStationUpgrade(name, "Slot", 1);
        KZEntity* station = addStation(name, 1, kind);
        station->addComponent<COItemStationWithShowPoint>();
        return station;
    }
    // Whether the step completed: the next update moves on.
    bool advanced() {
        // This is not a plain query: it runs an update, so a check that expects false also moves
        // the waiting step one frame on.
        update();
        return tutorial->stepNumber() == 2;
    }
};

// The hand is matched to the requests as a set with counts, not in order. Two reds against "one
// red, one blue" fail: the first red fills the red request, the second fits nothing, and blue
// stays open.
TEST_F(TutorialConditionsTest, TheHandMustHoldExactlyTheRequestedGoods) {
    KZEntity* red = addGoods("red", "shirt");
    KZEntity* red2 = addGoods("red", "shirt");
    KZEntity* blue = addGoods("blue", "shirt");
    KZEntity* adorned = addGoods("red", "shirt");
    // Name and colour still fit the red request; the bow alone makes this shirt a different
    // product.
    adorned->addComponent<COItemAddition>()->priv()->additions = {"bow"};
    struct Case {
        const char* what;
        std::vector<KZEntity*> hand;
        bool completes;
    } const cases[] = {{"blue then red", {blue, red}, true},
                       {"two reds", {red, red2}, false},
                       {"red with an add-on", {blue, adorned}, false},
                       {"one of two", {blue}, false}};
    for (const Case& c : cases) {
        // Red is asked for first and blue second, the reverse of the hand in the first row, so
        // that row passes only if order is ignored.
        waitFor("collectItem", "item.1.nameKey=shirt;\nitem.1.color=red;\n"
                               "item.2.nameKey=shirt;\nitem.2.color=blue;\n");
        // The event names just the last item taken. The rest of the hand reaches the condition
        // through carriedItems, so that is filled before the raise.
        d->carriedItems = c.hand;
        stage->eventItemPickedUp.raise(c.hand.back());
        EXPECT_EQ(advanced(), c.completes) << c.what;
    }
    // What a drag picks up goes down again when it ends, never into the hand: no pick-up to
    // judge while a drag runs, whether or not the drag lock holds it.
    struct Drag {
        const char* what;
        bool dragging;
        bool locked;
        bool completes;
    } const drags[] = {{"a drag under the drag lock", true, true, false},
                       {"a free drag", true, false, false},
                       {"no drag", false, false, true}};
    for (const Drag& c : drags) {
        waitFor("collectItem", "item.1.nameKey=shirt;\nitem.1.color=blue;\n");
        // The hand fits the request in all three rows, so the dragging flag alone decides. The
        // lock differs between the two drag rows and changes nothing.
        d->carriedItems = {blue};
        d->dragging = c.dragging;
        tutorialLockDrag = c.locked;
        stage->eventItemPickedUp.raise(blue);
        EXPECT_EQ(advanced(), c.completes) << c.what;
    }
    // The drag lock is global and would reach later tests. The last row happens to leave both
    // flags false, but the reset keeps that true if rows are added or reordered.
    d->dragging = false;
    tutorialLockDrag = false;
}

// What counts is the hand that remains, not the item put down: the green apple is raised both
// times, and the step completes only once the hand is down from red and green to red alone.
TEST_F(TutorialConditionsTest, DropItemCompletesWhenAPutDownLeavesTheRequestedHand) {
    KZEntity* apple = addGoods("red", "apple");
    KZEntity* green = addGoods("green", "apple");
    waitFor("dropItem", "item.1.nameKey=apple;\nitem.1.color=red;\n");
    d->carriedItems = {apple, green};
    stage->eventItemPutDown.raise(green);
    EXPECT_FALSE(advanced());
    d->carriedItems = {apple};
    stage->eventItemPutDown.raise(green);
    EXPECT_TRUE(advanced());
    // A goal without items waits for an empty hand.
    waitFor("dropItem", "special=none;\n");
    // The hand still holds the red apple from the first half, so this put-down does not yet leave
    // it empty.
    stage->eventItemPutDown.raise(apple);
    EXPECT_FALSE(advanced());
    d->carriedItems = {};
    stage->eventItemPutDown.raise(apple);
    EXPECT_TRUE(advanced());
}

TEST_F(TutorialConditionsTest, RestockNeedsOneLabelPerRequestAndQueueingMarksOneAtATime) {
    KZEntity* label = addItem("label", "red", "apple", ITEM_LABEL);
    KZEntity* green = addItem("label", "green", "apple", ITEM_LABEL);
    waitFor("restock", "item.1.nameKey=apple;\nitem.1.color=red;\n"
                       "item.2.nameKey=apple;\nitem.2.color=red;\n");
    // One report fills one open request. The red label fills the first, the green one fits
    // neither, and the second red report fills the other. Raising the same label entity again is
    // enough, since reports are counted and not distinct labels.
    stage->eventRestockStationItem.raise(label);
    stage->eventRestockStationItem.raise(green);
    EXPECT_FALSE(advanced());
    stage->eventRestockStationItem.raise(label);
    EXPECT_TRUE(advanced());

    waitFor("restockQueue", "item.1.nameKey=apple;\nitem.1.color=red;\n"
                            "item.2.nameKey=apple;\nitem.2.color=red;\n");
    // Both requests are equal, so a search that marked all matches would complete here on the
    // first report.
    stage->eventRestockQueued.raise(label);
    EXPECT_FALSE(advanced());
    stage->eventRestockQueued.raise(label);
    EXPECT_TRUE(advanced());
}

// Stations are registered before the waitFor that needs them, because the step looks them up as it
// starts: the missing cashier at the end is logged with no update in between.
TEST_F(TutorialConditionsTest, StationConditionsCountEveryReport) {
    KZEntity* assembly = addWorkingStation("assembly", 17);
    KZEntity* sale = addWorkingStation("sale", 25);
    KZEntity* apple = addGoods("red", "apple");
    d->saleStation = sale;
    COItemStationWithShowPoint* assemblyEvents = assembly->getComponent<COItemStationWithShowPoint>();
    COItemStationWithShowPoint* saleEvents = sale->getComponent<COItemStationWithShowPoint>();
    LogCapture log;

    // A station listed twice needs two finished jobs.
    waitFor("waitStation", "station.1=assembly;\nstation.2=sale;\nstation.3=assembly;\n");
    // The list asks for assembly twice and sale once. After one report from each, assembly is
    // still one short; its second report closes the list.
    assemblyEvents->eventWorkFinished.raise(assembly, nullptr);
    saleEvents->eventWorkFinished.raise(sale, apple);
    EXPECT_FALSE(advanced());
    assemblyEvents->eventWorkFinished.raise(assembly, nullptr);
    EXPECT_TRUE(advanced());

    // The last count each station reported must equal the required one.
    waitFor("stationNpc", "npc.1.station=assembly;\nnpc.1.num=2;\n");
    // The entries are null because the condition needs just the length of the list.
    const std::vector<KZEntity*> two(2, nullptr);
    const std::vector<KZEntity*> three(3, nullptr);
    // Three is more than the two required and still fails, as the match is exact. The later report
    // of two replaces the three instead of adding to it, which would make five.
    assemblyEvents->eventNpcsLaidOut.raise(assembly, three);
    EXPECT_FALSE(advanced());
    saleEvents->eventNpcsLaidOut.raise(sale, two);
    EXPECT_FALSE(advanced()) << "the sale station is not listed";
    assemblyEvents->eventNpcsLaidOut.raise(assembly, two);
    EXPECT_TRUE(advanced());

    // Two requests for the same goods need two separate items.
    waitFor("addToStation", "item.1.nameKey=apple;\nitem.1.color=red;\n"
                            "item.2.nameKey=apple;\nitem.2.color=red;\nstation.1=sale;\n"
                            "station.2=sale;\n");
    // The same apple reported twice stands for two items: the first report fills one request and
    // leaves its twin open.
    saleEvents->eventWorkStarted.raise(sale, apple);
    EXPECT_FALSE(advanced());
    saleEvents->eventWorkStarted.raise(sale, apple);
    EXPECT_TRUE(advanced());

    // The choice must report both values.
    KZEntity* reels = addWorkingStation("3x3", 29);
    // The 3x3 steps name no station in their script, so the stage's own pointer has to be set
    // before they start.
    d->station3x3 = reels;
    COItemStationWithShowPoint* reelEvents = reels->getComponent<COItemStationWithShowPoint>();
    waitFor("choose3x3", "upper=2;\nlower=0;\n");
    // The event passes the upper value first. With 0 and 2 both numbers are right but swapped, so
    // the step must keep waiting.
    reelEvents->event3x3Chosen.raise(0, 2);
    EXPECT_FALSE(advanced());
    reelEvents->event3x3Chosen.raise(2, 0);
    EXPECT_TRUE(advanced());
    waitFor("ok3x3");
    reelEvents->event3x3Confirmed.raise();
    EXPECT_TRUE(advanced());

    // Dyeing and repairing report one signal each.
    KZEntity* dye = addWorkingStation("dye", ITEM_DYE_STATION);
    waitFor("chooseDyeColor");
    dye->getComponent<COItemStationWithShowPoint>()->eventDyeColorChosen.raise("red");
    EXPECT_TRUE(advanced());
    KZEntity* repair = addWorkingStation("repair", 27);
    d->repairStation = repair;
    waitFor("clickRepair");
    repair->getComponent<COItemStationWithShowPoint>()->eventRepairStarted.raise();
    EXPECT_TRUE(advanced());

    // A name the floor lacks is logged and never reports.
    waitFor("waitStation", "station.1=cashier;\n");
    EXPECT_GE(log.count("the floor has no station cashier"), 1);
}

// Listeners sit on the station, which outlives the step. If they stayed connected, a repair during
// the click step would be taken as that step's success.
TEST_F(TutorialConditionsTest, AStepsStationListenersEndWithTheStep) {
    KZEntity* repair = addWorkingStation("repair", 27);
    d->repairStation = repair;
    // The third step gives a wrong advance somewhere to go: a stale listener would show as step 3.
    script("two", "step.1.type=a;\nstep.1.successType=clickRepair;\n"
                  "step.2.type=b;\nstep.2.successType=click;\nstep.3.type=c;\n");
    start("two");
    COItemStationWithShowPoint* events = repair->getComponent<COItemStationWithShowPoint>();
    events->eventRepairStarted.raise();
    update();
    // Unless the first repair moved the script to the click step, the check after the second one
    // would prove nothing.
    ASSERT_EQ(tutorial->stepNumber(), 2);
    events->eventRepairStarted.raise();
    update();
    EXPECT_EQ(tutorial->stepNumber(), 2) << "a second repair does not answer a click step";
}

TEST_F(TutorialConditionsTest, ServingTheListedSlotsCompletes) {
    KZEntity* first = addCustomer(1);
    KZEntity* second = addCustomer(2);
    struct Case {
        const char* type;
        // Of the four events, eventServed alone carries the slot. For the others the step has to
        // tell the slot from the balloon entity, so those lambdas ignore the number.
        std::function<void(KZEntity*, int)> give;
    } const cases[] = {
        {"sendItem", [](KZEntity* b, int slot) {
             b->getComponent<COCustomerBalloon>()->eventServed.raise(b, slot);
         }},
        {"sendTreat", [](KZEntity* b, int) {
             b->getComponent<COCustomerBalloon>()->eventHeartFillerUsed.raise(b);
         }},
        {"sendTag", [](KZEntity* b, int) {
             b->getComponent<COCustomerBalloon>()->eventTagX2Used.raise(b);
         }},
        {"overAssemblyRecipe", [](KZEntity* b, int) {
             b->getComponent<COCustomerBalloon>()->eventPadHovered.raise(b, nullptr);
         }}};
    for (const auto& c : cases) {
        // Hovering a recipe pad reads its slots from overStation keys, the three giving steps from
        // send keys.
        const std::string slots = std::string(c.type) == "overAssemblyRecipe"
                                      ? "overStation.1=1;\noverStation.2=2;\n"
                                      : "send.1=1;\nsend.2=2;\n";
        waitFor(c.type, slots);
        // Serving slot 1 twice makes two reports but covers one slot, so a plain count of reports
        // would complete too early.
        c.give(first, 1);
        c.give(first, 1);
        EXPECT_FALSE(advanced()) << c.type;
        c.give(second, 2);
        EXPECT_TRUE(advanced()) << c.type;
    }
    // A slot without a customer leaves the step waiting.
    LogCapture log;
    // Customers stand in slots 1 and 2. Serving slot 1 meets half the goal, and slot 5 can never
    // report, so the step stays where it is.
    waitFor("sendItem", "send.1=1;\nsend.2=5;\n");
    first->getComponent<COCustomerBalloon>()->eventServed.raise(first, 1);
    EXPECT_FALSE(advanced());
    EXPECT_EQ(log.count("no customer in slot 5"), 1);
}

TEST_F(TutorialConditionsTest, SignalsCompleteWhileTheStepStillWaitsForThem) {
    struct Case {
        const char* type;
        std::function<void()> signal;
    } const cases[] = {
        {"waitComboGauge", [this] { stage->eventComboEnded.raise(); }},
        {"rSend", [this] { stage->eventServeDone.raise(); }},
        {"buyDept", [this] { tutorial->onBuyDepartment(); }},
        {"clickPlay", [this] { tutorial->onPlayDepartment(); }}};
    // The map's steps wait only where a map is on show.
    KZEntity* mapEntity = root->appendNewChild("");
    mapEntity->addComponent<COMap>();
    for (const auto& c : cases) {
        waitFor(c.type);
        c.signal();
        EXPECT_TRUE(advanced()) << c.type;
    }
    // The update after the removal lets it finish before the next script starts.
    root->removeChild(mapEntity);
    root->update(0.0f);
    // Another step's signal does not count.
    waitFor("click");
    tutorial->onBuyDepartment();
    tutorial->onComboEnded();
    EXPECT_FALSE(advanced());
    // A serve that leaves something in the hand does not count.
    waitFor("rSend");
    // The same signal completed rSend in the loop above, where the hand was empty; one apple in
    // the hand is the whole difference.
    d->carriedItems = {addGoods("red", "apple")};
    stage->eventServeDone.raise();
    EXPECT_FALSE(advanced());
}

// At 60 updates a second, 60 + 28 = 88 unpaused updates make about 1.47 s, just short of 1.5, and
// three more make about 1.52. Had the 60 paused ones counted, the total would have passed 1.5 s
// long before.
TEST_F(TutorialConditionsTest, DelayCountsOnlyUnpausedTime) {
    waitFor("delay", "", "1.5");
    // Hidden by hand, so that seeing the balloon again later marks the moment the delay runs out.
    tutorial->balloon()->getComponent<CO2DRenderable>()->setVisible(false);
    update(60);
    EXPECT_EQ(tutorial->stepNumber(), 1);
    globalPause = true;
    update(60);
    EXPECT_EQ(tutorial->stepNumber(), 1);
    globalPause = false;
    update(28);
    EXPECT_EQ(tutorial->stepNumber(), 1);
    EXPECT_FALSE(isVisible(tutorial->balloon()));
    // The sum of steps reaches 1.5 s within a step or two.
    update(3);
    EXPECT_TRUE(isVisible(tutorial->balloon()));
    EXPECT_TRUE(advanced());
    // Data that is no number waits no time.
    waitFor("delay", "", "soon");
    update(2);
    EXPECT_EQ(tutorial->stepNumber(), 2);
}

TEST_F(TutorialConditionsTest, AClickCountsOnlyOnAShownBalloonOfARunningStage) {
    waitFor("click");
    d->pauseCount = 1;
    click(10, 10);
    EXPECT_FALSE(advanced());
    // The click made during the pause is not stored: lifting the pause does not let it through at
    // the next update.
    d->pauseCount = 0;
    tutorial->setBalloonShown(false);
    click(10, 10);
    EXPECT_FALSE(advanced());
    tutorial->setBalloonShown(true);
    // Of these two key codes, 115 answers a click step and 116 does not.
    pressKey(116);
    EXPECT_FALSE(advanced());
    pressKey(115);
    EXPECT_TRUE(advanced());
    // The pause pad's own click is taken back.
    waitFor("click");
    click(10, 10);
    // A click stays pending until the next update, so it can be withdrawn only between the two;
    // after advanced() it would be too late.
    tutorial->cancelPendingClick();
    EXPECT_FALSE(advanced());
}

// The same event is raised in both halves. Only the step's data differs, and "hint" is the value
// that lets the returned box complete it.
TEST_F(TutorialConditionsTest, TheHintBoxMustComeBackForAHintStep) {
    KZEntity* box = addStation("magicalBox", 0, ITEM_MAGICAL_BOX);
    COItemStation* station = box->addComponent<COItemStation>();
    d->magicalBoxStation = box;
    waitFor("putItemBackToStation", "", "other");
    station->eventBoxReturned.raise();
    EXPECT_FALSE(advanced());
    waitFor("putItemBackToStation", "", "hint");
    station->eventBoxReturned.raise();
    EXPECT_TRUE(advanced());
}

TEST_F(TutorialConditionsTest, GlowingTagsStopWithTheStep) {
    KZEntity* tag = addItem("tag", "noColor", "x2", ITEM_TAG_X2);
    // The tags must be known to the stage before the step starts, since the glow is checked
    // straight after the start, without an update.
    d->tagItems = {tag};
    const COItemPrivate* item = tag->getComponent<COItem>()->priv();
    waitFor("click", "special=glowAllTags|other;\n");
    EXPECT_TRUE(item->glowPulsing);
    EXPECT_TRUE(tutorial->restrictions().at("glowAllTags"));
    tutorial->onMouseUp(nullptr, 0, 0);
    update();
    EXPECT_FALSE(item->glowPulsing);
}


TEST_F(TutorialConditionsTest, MapStepsListenToTheWorldMap) {
    LogCapture log;
    // This step starts before a map exists: it logs the lack once and has nothing to listen to.
    waitFor("buyDept");
    EXPECT_EQ(log.count("\"buyDept\" waits for the world map, which is not on screen"), 1);
    KZEntity* mapEntity = root->appendNewChild("");
    COMap* map = mapEntity->addComponent<COMap>();
    ASSERT_EQ(currentMapEntity, mapEntity);
    struct Case {
        const char* type;
        // A reference, because the loop below tells the events apart by their address and raises
        // the map's own ones. It is valid only while the map lives, so the loop ends before the
        // map is removed.
        KZEvent<void()>& event;
    } const cases[] = {{"buyDept", map->eventBuyDepartment},
                       {"waitBuyDeptAnim", map->eventBuyDepartmentDone},
                       {"clickPlay", map->eventPlayDepartment}};
    for (const Case& c : cases) {
        waitFor(c.type);
        // While the purchase animation plays the balloon is out of the way; the other two steps
        // show it from the start.
        EXPECT_EQ(isVisible(tutorial->balloon()), std::string(c.type) != "waitBuyDeptAnim")
            << c.type;
        for (const Case& other : cases) {
            if (&other.event != &c.event) {
                other.event.raise();
            }
        }
        EXPECT_FALSE(advanced()) << c.type << " heard another step's event";
        c.event.raise();
        // Checked before advanced() runs its update: the event itself brings the balloon back.
        EXPECT_TRUE(isVisible(tutorial->balloon())) << c.type;
        EXPECT_TRUE(advanced()) << c.type;
    }
    root->removeChild(mapEntity);
    root->update(0.0f);
}


TEST_F(TutorialConditionsTest, ThePlayStageShowsTheBalloonAndTakesBackThePausePadsClick) {
    waitFor("click");
    d->tutorial = tutorialEntity;
    tutorial->setBalloonShown(false);
    stage->startTutorial();
    EXPECT_TRUE(isVisible(tutorial->balloon()));
    d->subMenu = stageEntity->appendNewChild("");
    d->subMenu->addComponent<CO2DNode>();
    d->subMenu->addComponent<CO2DRenderable>();
    // The pad's press also arrives as a mouse-up, which leaves a click pending. Opening the sub
    // menu must withdraw it before the next update turns it into a completed step.
    tutorial->onMouseUp(nullptr, 0, 0);
    stage->openSubMenu(nullptr);
    EXPECT_FALSE(advanced());
    // The stage held the tutorial for this test alone; clearing the field gives the teardown the
    // same state as in the other tests here.
    d->tutorial = nullptr;
}

} // namespace
} // namespace tut
