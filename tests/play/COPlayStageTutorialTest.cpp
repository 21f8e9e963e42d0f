// The stage as host of the scripted tutorials: choosing the numbered one, the tutorial entity and
// its skip button, the chain of introductions at each end, ends inside a restart or inside the
// start itself, and the stage operations the steps use.
#include "DayTestSupport.h"

#include "items/COItemStationWithShowPoint.h"
#include "tutorial/COTutorial.h"
#include "ui/CO2DDraggable.h"

#include <algorithm>

using play::DayTest;

namespace {

// Plays scripted tutorials on a stage and checks what each end does to the clock, the pause count
// and the opening of the day. SetUp writes small entity types and one single-step script under
// three names, so any introduction can be finished with one click. A test makes a stage, keeps its
// private state in d, chooses or starts a tutorial and builds the day; the intro pad's ok then
// sets the day going. The order of choosing and building matters, since a tutorial chosen before
// the build is started by it and one chosen later needs runTutorial or a restart.
class StageTutorialTest : public DayTest {
protected:
    void SetUp() override {
        DayTest::SetUp();
        using frontend::box;
        using frontend::rgb;
        writeType("tutorial", "{\"CO2DNode\": {}, \"COTutorial\": {}}");
        writeType("tutorialBlocker", "{\"CO2DNode\": {\"width\": 640, \"height\": 400}, "
                                     "\"CO2DAnim\": {}, \"COMouse\": {}}");
        writeType("smallTutorialBalloon", box("", 200, 200, 100, 40, rgb(1, 1, 1)));
        // The position matters: the skipping test clicks at 510, 370, which has to land on this
        // button.
        writeType("tutorialSkip", "{\"CO2DNode\": {\"pos\": {\"x\": 500, \"y\": 360}}, "
                                  "\"CO2DAnim\": {\"resourceName\": \"btn\"}, \"COMouse\": {}, "
                                  "\"CO2DButton\": {\"normalImage\": \"btn\"}}");
        // One step, answered by a click, that restricts dragging while it is shown. The
        // restriction is what the tests observe as tutorialLockDrag.
        const std::string oneClick =
            "step.1.type=click;\nstep.1.size=small;\nstep.1.successType=click;\n"
            "step.1.restrict=drag;\n";
        // The same script serves the numbered tutorial and both introductions, so the chain test
        // can tell them apart only by name.
        for (const char* name : {"tutorial1_Rio_Fruit", "assembly/Rio_Fruit", "addOn/Rio_Fruit"}) {
            writeAsset(std::string("entityTypes/tutorial/") + name + ".kzc", oneClick);
        }
    }

    COTutorial* running() const {
        // Gives null before d is set, when no tutorial is up and when the tutorial entity has no
        // COTutorial, so it can be asked at any point of a test.
        return d && d->tutorial ? d->tutorial->getComponent<COTutorial>() : nullptr;
    }
    // The running tutorial's one step answered by a click while the stage runs; its end comes
    // with its next update.
    void answerStep() {
        // The click lands far from the skip button, so it answers the step and does not skip it.
        click(5, 5);
        steps(1);
    }
    // The opening banner's slide to its end.
    void openShop() { steps(200); }

    // Each test sets this after makeStage and has to set it anew for every further stage;
    // running() reads through it.
    COPlayStagePrivate* d = nullptr;
};

TEST_F(StageTutorialTest, OnlyANumberWithAScriptIsChosen) {
    stage = makeStage();
    d = stage->priv();
    captureLog();
    stage->setTutorial(7);
    // Without a script the choice is undone completely. A number or pending flag left behind would
    // have the day wait for a tutorial that cannot run.
    EXPECT_EQ(d->tutorialNumber, 0);
    EXPECT_EQ(d->tutorialName, "");
    EXPECT_FALSE(d->tutorialPending);
    EXPECT_NE(capturedLog().find(
                  "Tried to read tutorial at: /assets/entityTypes/tutorial/tutorial7_Rio_Fruit.kzc"),
              std::string::npos);
    stage->setTutorial(1);
    EXPECT_EQ(d->tutorialNumber, 1);
    EXPECT_EQ(d->tutorialName, "tutorial1_Rio_Fruit");
    EXPECT_TRUE(d->tutorialPending);
}

// The numbered tutorial waits hidden behind the intro pad with its skip button; its end, by the
// script or by the skip button alike, lifts its lock, lets the clock run and opens the day.
TEST_F(StageTutorialTest, SkippingEndsTheNumberedTutorialExactlyAsItsOwnEndDoes) {
    // The same checks run for both ways of ending, so a difference between the skip button and the
    // script's own end shows up as a failure in one pass.
    for (const bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "skipped" : "played");
        stage = makeStage();
        d = stage->priv();
        // Chosen before the day is built, so that the build itself creates the tutorial entity and
        // its skip button.
        stage->setTutorial(1);
        buildDay();
        ASSERT_NE(running(), nullptr);
        // The stage drops its own pointers when the tutorial ends. These references keep both
        // entities alive so that their parents can still be checked after that.
        const KZEntityPtr tutorial = d->tutorial->selfRef();
        ASSERT_NE(d->tutorialSkip, nullptr);
        const KZEntityPtr skipButton = d->tutorialSkip->selfRef();
        EXPECT_EQ(tutorial->zOrder(), 999);
        EXPECT_EQ(skipButton->zOrder(), 999);
        EXPECT_TRUE(d->levelTutorialShown);
        EXPECT_FALSE(isVisible(running()->balloon())) << "hidden until the day starts it";

        clickButton(d->introPad, "pad.ok");
        EXPECT_EQ(childOfType("openDepartmentAnnouncement"), nullptr);
        EXPECT_EQ(d->pauseCount, 0);
        // The pause count is already 0 here, so the tutorial holds the clock separately from the
        // pauses. Its end must therefore start the clock again itself.
        EXPECT_EQ(d->dayTimer->state, TIMER_PAUSED) << "the clock waits for the tutorial";
        EXPECT_TRUE(isVisible(running()->balloon()));
        EXPECT_TRUE(tutorialLockDrag);
        if (skip) {
            // Hits the skip button, which SetUp placed at 500, 360.
            click(510, 370);
        } else {
            answerStep();
        }
        // The stage's pointers are cleared at once, whereas the entities are checked for having
        // left the tree only after a further frame.
        EXPECT_EQ(d->tutorial, nullptr);
        EXPECT_EQ(d->tutorialSkip, nullptr);
        EXPECT_FALSE(d->tutorialPending);
        EXPECT_FALSE(tutorialLockDrag) << "the tutorial's lock is lifted";
        EXPECT_EQ(d->dayTimer->state, TIMER_RUNNING);
        EXPECT_NE(childOfType("openDepartmentAnnouncement"), nullptr) << "the day opens";
        steps(1);
        EXPECT_EQ(tutorial->getParent(), nullptr);
        EXPECT_EQ(skipButton->getParent(), nullptr);
        openShop();
        // Ends at 0 on both paths, so opening pad, tutorial and banner have each given back
        // whatever pause they took.
        EXPECT_EQ(d->pauseCount, 0);
        EXPECT_FALSE(globalPause);
        // The stage has to leave the tree before the next pass makes its own, or the two would be
        // present together.
        stageEntity->removeFromParent();
        steps(1);
    }
}

// Each end runs the next introduction that is due, each with its skip button; after the last the
// day opens.
TEST_F(StageTutorialTest, EachEndRunsTheNextIntroductionUntilTheDayOpens) {
    stage = makeStage();
    d = stage->priv();
    buildDay();
    // As a build that found an assembly and an add-on station due for their introductions on a
    // numbered tutorial's day: it ran the first of them.
    d->assemblyIntroName = "cakeStand";
    d->addOnIntroName = "bowTable";
    // Chosen after the build, so the build did not start it and it is left as the last link of the
    // chain.
    stage->setTutorial(1);
    // Marked as shown before it is run, as the build would do. Otherwise the end of this
    // introduction would find it still due and run it again.
    d->assemblyIntroShown = true;
    stage->runTutorial("assembly/Rio_Fruit");
    clickButton(d->introPad, "pad.ok");
    ASSERT_EQ(childOfType("openDepartmentAnnouncement"), nullptr);
    // The fixed order is assembly station, add-on station, then the numbered tutorial.
    const struct {
        const char* script;
        bool skipButton;
    } chain[] = {{"assembly/Rio_Fruit", true},
                 {"addOn/Rio_Fruit", true},
                 {"tutorial1_Rio_Fruit", true}};
    for (const auto& link : chain) {
        SCOPED_TRACE(link.script);
        // Each pass depends on the previous one: answerStep at the foot of the loop ends one
        // tutorial and the stage starts the next within the same frame.
        ASSERT_NE(running(), nullptr);
        EXPECT_EQ(running()->priv()->name, link.script);
        EXPECT_EQ(d->tutorialSkip != nullptr, link.skipButton);
        EXPECT_TRUE(isVisible(running()->balloon())) << "the day shows each at once";
        EXPECT_EQ(d->pauseCount, 0);
        answerStep();
    }
    EXPECT_EQ(running(), nullptr);
    EXPECT_TRUE(d->assemblyIntroShown && d->addOnIntroShown && d->levelTutorialShown);
    // The opening banner was absent after the intro pad closed and appears only now that no
    // introduction is left.
    EXPECT_NE(childOfType("openDepartmentAnnouncement"), nullptr);
    openShop();
    EXPECT_EQ(d->pauseCount, 0);
}

TEST_F(StageTutorialTest, AnEndDuringARestartOnlyRemovesTheTutorialAndLetsTheClockRun) {
    stage = makeStage();
    d = stage->priv();
    stage->setTutorial(1);
    buildDay();
    clickButton(d->introPad, "pad.ok");
    KZEntity* tutorial = d->tutorial;
    ASSERT_NE(tutorial, nullptr);
    // Counted beforehand because the chain could put a new tutorial in place of the old one. One
    // fewer afterwards means removed and not replaced.
    const int tutorialsBefore = countChildrenOfType(stageEntity, "tutorial");
    // The flag is set by hand around the call, so only the end of the tutorial is tested and not
    // the rest of a restart.
    d->restarting = true;
    stage->onTutorialFinished(tutorial);
    d->restarting = false;
    EXPECT_EQ(d->tutorial, nullptr);
    EXPECT_EQ(d->tutorialSkip, nullptr);
    // An ordinary end clears this flag. Here it must survive, since it is what makes the restart
    // start the tutorial again.
    EXPECT_TRUE(d->tutorialPending) << "the restart runs it again";
    EXPECT_EQ(d->pauseCount, 0) << "no pause";
    EXPECT_EQ(d->dayTimer->state, TIMER_RUNNING);
    EXPECT_EQ(countChildrenOfType(stageEntity, "tutorial"), tutorialsBefore - 1)
        << "no further tutorial";
    EXPECT_EQ(childOfType("openDepartmentAnnouncement"), nullptr);
}

// A script without a first step ends inside its own start: before the day starts nothing is left
// waiting and the intro pad opens the day; once the day runs the day goes on at once.
TEST_F(StageTutorialTest, AScriptThatEndsInsideItsStartLeavesNothingWaiting) {
    // Replaces the script from SetUp with one that has no step.1, so the tutorial is over before
    // its start has returned.
    writeAsset("entityTypes/tutorial/tutorial1_Rio_Fruit.kzc", "nothing=1;\n");
    stage = makeStage();
    d = stage->priv();
    stage->setTutorial(1);
    // The capture begins before the build and is read only after two further starts, so it shows
    // how often the script was reported in total.
    captureLog();
    buildDay();
    EXPECT_EQ(d->tutorial, nullptr);
    EXPECT_EQ(d->tutorialSkip, nullptr);
    EXPECT_FALSE(d->tutorialPending);
    // The one hold belongs to the intro pad. A second would mean that the tutorial's end had
    // paused the day without giving it back.
    EXPECT_EQ(d->pauseCount, 1) << "still behind the intro pad";
    EXPECT_TRUE(isVisible(d->introPad));
    clickButton(d->introPad, "pad.ok");
    ASSERT_NE(childOfType("openDepartmentAnnouncement"), nullptr);
    openShop();
    EXPECT_EQ(d->pauseCount, 0);
    // A running state alone could hide a held clock, so the elapsed time is compared across 30
    // frames.
    const float before = d->dayTimer->elapsed;
    steps(30);
    EXPECT_GT(d->dayTimer->elapsed, before) << "the clock is not held";
    // Started again, as restarts and later days do: nothing more is told.
    for (int again = 0; again < 2; ++again) {
        stage->runTutorial("");
        EXPECT_EQ(d->tutorial, nullptr);
    }
    // The one line naming the script.
    const std::string told = unexpectedErrors(capturedLog());
    EXPECT_NE(told.find("tutorial/tutorial1_Rio_Fruit.kzc has no steps"), std::string::npos)
        << told;
    // Three starts of the same empty script, one in the build and two in the loop, may produce one
    // line only.
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;

    // A missing script in a running day: the day goes on.
    stage->runTutorial("noSuchScript");
    EXPECT_EQ(d->tutorial, nullptr);
    EXPECT_FALSE(d->tutorialPending);
    EXPECT_EQ(d->dayTimer->state, TIMER_RUNNING);
}

TEST_F(StageTutorialTest, ATutorialTypeWithoutItsComponentCountsAsAnEndAtOnce) {
    // Overwrites the type from SetUp before the stage is made, so the tutorial entity comes up
    // without the component that would run the script.
    writeType("tutorial", "{\"CO2DNode\": {}}");
    stage = makeStage();
    d = stage->priv();
    buildDay();
    clickButton(d->introPad, "pad.ok");
    // Carries the first opening banner to its end, so the one looked for at the bottom comes from
    // the tutorial's immediate end.
    openShop();
    captureLog();
    stage->runTutorial("addOn/Rio_Fruit");
    EXPECT_NE(capturedLog().find("\"tutorial\" has no COTutorial"), std::string::npos);
    EXPECT_EQ(d->tutorial, nullptr);
    EXPECT_FALSE(d->tutorialPending);
    EXPECT_NE(childOfType("openDepartmentAnnouncement"), nullptr) << "the day goes on";
}

// A restart right after the choice of a tutorial (no tutorial entity yet) has nothing to remove
// and runs the chosen one.
TEST_F(StageTutorialTest, ARestartRightAfterTheChoiceRunsTheChosenTutorial) {
    stage = makeStage();
    d = stage->priv();
    buildDay();
    // The day is already built, so this only notes the choice. No entity exists until the restart
    // creates it.
    stage->setTutorial(1);
    ASSERT_EQ(d->tutorial, nullptr);
    stage->restart();
    ASSERT_NE(running(), nullptr);
    EXPECT_EQ(running()->priv()->name, "tutorial1_Rio_Fruit");
    EXPECT_TRUE(d->tutorialPending);
    EXPECT_NE(d->tutorialSkip, nullptr);
    // The restart must take its flag back, because a tutorial ending while it is set does not open
    // the day.
    EXPECT_FALSE(d->restarting);
}

TEST_F(StageTutorialTest, RequestsOfATypeTakeTheirFlagsFromTheExactTypeName) {
    // Only the exact words narrow the choice: "normal" leaves out assembled goods and "assembly"
    // leaves out plain ones. Any other word, such as "bow" or "Normal" with a capital, accepts
    // both kinds.
    const struct {
        int floorKind;
        const char* type;
        bool found;
    } cases[] = {{ITEM_GOODS, "normal", true},           {ITEM_GOODS, "assembly", false},
                 {ITEM_GOODS, "Normal", true},           {ITEM_GOODS_ASSEMBLED, "normal", false},
                 {ITEM_GOODS_ASSEMBLED, "assembly", true}, {ITEM_GOODS_ASSEMBLED, "Normal", true},
                 {ITEM_GOODS_ASSEMBLED, "bow", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " on kind " + std::to_string(c.floorKind));
        stage = makeStageWithoutDay();
        d = stage->priv();
        KZEntity* goods = addItem("mall1_dept1_goods_red_apple", c.floorKind, "apple");
        goods->getComponent<COItem>()->setColor("red");
        // Goods are filed by name and then by colour. This single red apple is all the stage can
        // pick from, so the result depends on the type word and the item's kind alone.
        d->goodsItems["apple"]["red"].push_back(goods);
        d->requestWeights = {0};
        const CustomerRequest request = stage->pickRequestOfType(c.type);
        EXPECT_EQ(request.goodsName, c.found ? "apple" : "");
        // Each case gets a stage of its own, so the old one is taken out and given a frame to go.
        stageEntity->removeFromParent();
        steps(1);
    }
}

TEST_F(StageTutorialTest, OnlyRestockStationsHaveTheirTimersHeld) {
    stage = makeStageWithoutDay();
    d = stage->priv();
    // Stations of each kind with one running job timer.
    auto station = [&](const std::string& picName, int kind, const std::string& name) {
        KZEntity* entity = addItem(picName, kind, name);
        COItemStationWithShowPoint* working = entity->addComponent<COItemStationWithShowPoint>();
        KZEntity* timer = entity->appendNewChild("");
        COTimer* clock = timer->addComponent<COTimer>();
        clock->setInterval(10.0f);
        clock->start();
        working->priv()->timers.push_back(timer);
        return entity;
    };
    auto running = [](KZEntity* entity) {
        return stationOf(entity)->priv()->timers.at(0)->getComponent<COTimer>()->state ==
               TIMER_RUNNING;
    };
    KZEntity* restockA = station("station_restock_1", ITEM_RESTOCK_STATION, "restock");
    KZEntity* restockB = station("station_restock_2", ITEM_RESTOCK_STATION, "restock");
    KZEntity* others[] = {station("station_cake", ITEM_ASSEMBLY_STATION, "cakeStand"),
                          station("station_dye", ITEM_DYE_STATION, "dye"),
                          station("station_treat", ITEM_TREAT_STATION, "treat")};
    // Stations are filed by name and then by number. Two restock stations are entered to show that
    // the hold reaches every number under the name and not just the first.
    d->stations["restock"][1] = restockA;
    d->stations["restock"][2] = restockB;
    d->stations["cakeStand"][1] = others[0];
    d->stations["dye"][1] = others[1];
    d->stations["treat"][1] = others[2];
    // An empty place in the table, which the stage has to step over when it walks through the
    // stations.
    d->stations["missing"][1] = nullptr;
    auto held = [](KZEntity* entity) { return stationOf(entity)->priv()->timersPaused; };
    stage->setStationTimersPaused(true);
    for (KZEntity* restock : {restockA, restockB}) {
        // Both the station's own flag and the state of its timer are checked, since setting the
        // flag alone would leave the job running.
        EXPECT_TRUE(held(restock));
        EXPECT_FALSE(running(restock));
    }
    for (KZEntity* other : others) {
        EXPECT_FALSE(held(other)) << other->getComponent<COItem>()->getName();
        EXPECT_TRUE(running(other)) << other->getComponent<COItem>()->getName();
    }
    stage->setStationTimersPaused(false);
    for (KZEntity* restock : {restockA, restockB}) {
        EXPECT_FALSE(held(restock));
    }
    for (KZEntity* other : others) {
        EXPECT_TRUE(running(other)) << other->getComponent<COItem>()->getName();
    }
}

TEST_F(StageTutorialTest, StepControlsReachTheComboNpcsAndTags) {
    stage = makeStage();
    d = stage->priv();
    buildDay();
    COComboCounter* combo = d->comboCounter->getComponent<COComboCounter>();
    // The drain rate is read first, so the check below rests on the change and not on the
    // counter's starting value.
    const float rate = combo->getDrainRate();
    stage->setComboConst(2.0f);
    EXPECT_FLOAT_EQ(d->comboConst, 2.0f);
    // The constant is added on top of the existing rate: a value of 2 raises it by twice
    // COMBO_CONSUMTION_DECREASE_RATE.
    EXPECT_FLOAT_EQ(combo->getDrainRate(), rate + 2.0f * COMBO_CONSUMTION_DECREASE_RATE);

    KZEntity* npc = addItem("mall1_dept1_npc_restock");
    CO2DDraggable* draggable = npc->addComponent<CO2DDraggable>();
    d->npcs["restock"] = npc;
    // A name without an entity, like the null tag further down, has to be passed over without
    // stopping the work on the others.
    d->npcs["nobody"] = nullptr;
    stage->disableNpcDragging();
    EXPECT_FALSE(draggable->enabled);

    KZEntity* tag = addItem("mall1_dept1_tag_x2", ITEM_TAG_X2, "tag");
    d->tagItems = {tag, nullptr};
    COItem* item = tag->getComponent<COItem>();
    stage->glowAllTags();
    // Both calls are checked on the same tag, so the pulse seen here is also the one that
    // stopTagsGlow has to end.
    EXPECT_TRUE(item->priv()->glowPulsing);
    stage->stopTagsGlow();
    EXPECT_FALSE(item->priv()->glowPulsing);

    // Restrictions come only from a running tutorial; with none, the stage lets the item be used.
    EXPECT_TRUE(stage->isAllowedByTutorial(tag)) << "no tutorial runs";
}

} // namespace
