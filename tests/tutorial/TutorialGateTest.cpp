/*
 * Checks what a tutorial forbids while it runs and what it gives back at its end. Pick-ups are
 * judged against the requests the current step still has open, first through the static check and
 * then through the stage, which asks the tutorial set in its data. Restrictions are switched by
 * name, either by a step's restrict list or directly, and act on global locks, the stage's parts
 * or the staff. They stay in force from step to step until changed, and are lifted at the end
 * depending on the stage's pending flag and the day number.
 */
#include "TutorialTestSupport.h"

#include "items/COItemStation.h"
#include "items/COItemStationWithShowPoint.h"
#include "play/COComboCounter.h"
#include "support/LogCapture.h"
#include "ui/CO2DDraggable.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tut {
namespace {

class TutorialGateTest : public TutorialTest {
protected:
    void SetUp() override {
        TutorialTest::SetUp();
        // Staff that outlives the stage.
        KZEntity* npc = root->appendNewChild("");
        npcDrag = npc->addComponent<CO2DDraggable>();
        d->npcs["restock"] = npc;
    }
    void TearDown() override {
        // The locks are global, so one left on would carry over into the next test.
        tutorialLockClick = tutorialLockDrag = tutorialLockServe = tutorialLockRightClick = false;
        TutorialTest::TearDown();
    }
    // The script has this one step, so completing it ends the whole tutorial instead of moving to
    // a second step.
    void stepWith(const std::string& type, const std::string& goal) {
        script("goal", goal);
        script("gate", "step.1.type=a;\nstep.1.successType=" + type +
                           ";\nstep.1.successData=goal;\n");
        start("gate");
    }
    CO2DDraggable* npcDrag = nullptr;
};

TEST_F(TutorialGateTest, PickUpsFollowTheStepsOpenRequests) {
    KZEntity* red = addGoods("red", "shirt");
    KZEntity* red2 = addGoods("red", "shirt");
    KZEntity* blue = addGoods("blue", "shirt");
    KZEntity* hat = addGoods("green", "hat");
    KZEntity* hatLabel = addItem("label", "green", "hat", ITEM_LABEL);
    addAssemblyStation("tailor");
    // A blue outfit is made of a red shirt and a green hat, so a step asking for the outfit must
    // let its pieces be taken. With type goods the hat itself passes and the hat's label does not;
    // without a type both pass.
    addRecipe("tailor", "blue", "outfit", {{"shirt", "red"}, {"hat", "green"}});
    const std::string oneRed = "item.1.nameKey=shirt;\nitem.1.color=red;\n";
    const std::string outfit = "item.1.nameKey=outfit;\nitem.1.color=blue;\n";
    struct Case {
        const char* what;
        std::string type;
        std::string goal;
        KZEntity* item;
        std::vector<KZEntity*> carried;
        bool allowed;
    } const cases[] = {
        {"a click step without a goal", "click", "special=x;\n", red, {}, false},
        {"the red shirt asked for", "collectItem", oneRed, red, {}, true},
        {"a blue shirt not asked for", "collectItem", oneRed, blue, {}, false},
        {"a second red shirt", "collectItem", oneRed, red2, {red}, false},
        {"a piece of any kind for a product of kind 0", "collectItem", outfit, hatLabel, {}, true},
        {"a piece of the right kind", "collectItem", outfit + "item.1.type=goods;\n", hat, {}, true},
        {"a piece of another kind", "collectItem", outfit + "item.1.type=goods;\n", hatLabel, {},
         false},
        {"anything on a drop step", "dropItem", oneRed, blue, {red}, true},
        {"anything while staff are placed", "stationNpc", "", hat, {}, true},
        {"a label for goods asked as goods", "collectItem", oneRed + "item.1.type=goods;\n",
         addItem("label", "red", "shirt", ITEM_LABEL), {}, false},
    };
    for (const Case& c : cases) {
        stepWith(c.type, c.goal);
        // The hand is passed in and not read from the stage. In the second-red-shirt row the
        // carried shirt already fills the single request, so nothing is open for another.
        EXPECT_EQ(COTutorial::isDropAllowed(tutorial, c.item, c.carried), c.allowed) << c.what;
    }
}

TEST_F(TutorialGateTest, ThePlayStageAsksTheRunningTutorialBeforeAPickUp) {
    KZEntity* red = addGoods("red", "shirt");
    KZEntity* blue = addGoods("blue", "shirt");
    stepWith("collectItem", "item.1.nameKey=shirt;\nitem.1.color=red;\n");
    d->tutorial = tutorialEntity;
    EXPECT_FALSE(stage->pickUpItem(blue));
    EXPECT_TRUE(stage->pickUpItem(red));
    EXPECT_EQ(d->carriedItems, std::vector<KZEntity*>{red});
    update();
    // The stage's own pick-up raises the event that completes the step, and with no further step
    // the tutorial finishes.
    EXPECT_EQ(finishedCount, 1) << "the pick-up completed the step";
    d->tutorial = nullptr;
    // The same blue shirt was refused above; without a tutorial on the stage nothing holds it
    // back.
    EXPECT_TRUE(stage->pickUpItem(blue));
}

// Goods held in a drag of the hand count as held: a step that asks for one red shirt refuses a
// second while the first is dragged.
TEST_F(TutorialGateTest, GoodsInADragCountAgainstTheStepsRequests) {
    KZEntity* red = addGoods("red", "shirt");
    KZEntity* red2 = addGoods("red", "shirt");
    stepWith("collectItem", "item.1.nameKey=shirt;\nitem.1.color=red;\n");
    d->tutorial = tutorialEntity;
    d->draggedItems = {red};
    d->dragging = true;
    EXPECT_FALSE(stage->pickUpItem(red2));
    EXPECT_TRUE(d->carriedItems.empty());
    // With the drag gone the same shirt is accepted, so the refusal came from the dragged one
    // filling the request.
    d->draggedItems.clear();
    d->dragging = false;
    EXPECT_TRUE(stage->pickUpItem(red2));
    d->tutorial = nullptr;
}

TEST_F(TutorialGateTest, StepsSwitchRestrictionsAndRecordThem) {
    script("locks", "step.1.type=a;\nstep.1.restrict=drag|click|rsend|rclick;\n"
                    "step.1.successType=click;\nstep.2.type=b;\nstep.2.restrict=!drag|bogus;\n");
    start("locks");
    EXPECT_TRUE(tutorialLockDrag && tutorialLockClick && tutorialLockServe &&
                tutorialLockRightClick);
    tutorial->onMouseUp(nullptr, 0, 0);
    update();
    // The second step names only drag, with "!" to switch it off. The click lock from the first
    // step therefore stays on, and the unknown name is still recorded.
    EXPECT_FALSE(tutorialLockDrag);
    EXPECT_TRUE(tutorialLockClick);
    EXPECT_FALSE(tutorial->restrictions().at("drag"));
    EXPECT_TRUE(tutorial->restrictions().at("bogus"));
}

TEST_F(TutorialGateTest, DyeColoursAreSwitchedOnlyByAColourName) {
    LogCapture log;
    COTutorial::applyRestriction("dyeColor_red", true);
    EXPECT_EQ(log.count("needs the dye station"), 1);
    COItemStationWithShowPoint* dye = stationOf(addItem("station", "dye", "dyeStation"));
    ASSERT_NE(dye, nullptr);
    ASSERT_NE(dye->priv()->dyeRecord, nullptr);
    // A reference into the station's record, so the checks below see each change without fetching
    // it again.
    const std::map<std::string, bool>& locks = dye->priv()->dyeRecord->colorLocks;
    COTutorial::applyRestriction("dyeColor_red", true);
    COTutorial::applyRestriction("dyeColor", true);
    COTutorial::applyRestriction("dyeColor_red_blue", true);
    COTutorial::applyRestriction("dyeColor__red", true);
    // One entry proves that the three malformed names were ignored: no colour, two colours, and an
    // empty part before the colour. Switching off later keeps the entry and sets it to false.
    EXPECT_EQ(locks, (std::map<std::string, bool>{{"red", true}}));
    COTutorial::applyRestriction("dyeColor_red", false);
    EXPECT_EQ(locks, (std::map<std::string, bool>{{"red", false}}));
}

TEST_F(TutorialGateTest, StageRestrictionsAreSafeWithoutWhatTheyActOn) {
    LogCapture log;
    for (const char* name : {"combo", "comboVisible", "hintItemDrag"}) {
        COTutorial::applyRestriction(name, true);
    }
    // Two of the three names, combo and comboVisible, need the counter; hintItemDrag needs the
    // hint box.
    EXPECT_EQ(log.count("needs the combo counter"), 2);
    EXPECT_EQ(log.count("needs the hint box"), 1);
    // With the combo counter they act on it.
    d->comboCounter = stageEntity->appendNewChild("");
    COComboCounter* counter = d->comboCounter->addComponent<COComboCounter>();
    COTutorial::applyRestriction("combo", true);
    EXPECT_NE(counter->toJsonString().find("pause 1"), std::string::npos);

    root->removeChild(stageEntity);
    // The stage is gone, so the fixture must not keep a pointer to it for the teardown.
    stageEntity = nullptr;
    root->update(0.0f);
    ASSERT_EQ(currentPlayStage(), nullptr);
    COTutorial::applyRestriction("restockTimer", true);
    COTutorial::applyRestriction("npcDrag", true);
    EXPECT_EQ(log.count("needs a play stage"), 2);
    // The staff entity still exists, but it is reached through the stage, so its dragging stays
    // enabled.
    EXPECT_TRUE(npcDrag->enabled);
    COTutorial::applyRestriction("drag", true);
    COTutorial::applyRestriction("rclick", true);
    EXPECT_TRUE(tutorialLockDrag);
    EXPECT_TRUE(tutorialLockRightClick);
}

TEST_F(TutorialGateTest, TheEndLiftsRestrictionsButNpcDraggingAndTheFirstDaysRightClick) {
    struct Case {
        int numPlay;
        bool rightClickAfter;
    } const cases[] = {{1, true}, {2, false}};
    for (const Case& c : cases) {
        MRK3Save::setNumPlay(c.numPlay);
        script("lift", "step.1.type=a;\nstep.1.restrict=drag|rclick|rsend|npcDrag|!click;\n");
        start("lift");
        EXPECT_FALSE(npcDrag->enabled);
        // Switched back by hand, so that finding it disabled further down must come from the
        // second start.
        npcDrag->enabled = true;
        // Still running for the stage: nothing lifts.
        stageEntity->removeChild(tutorialEntity);
        stageEntity->update(0.0f);
        EXPECT_TRUE(tutorialLockDrag);
        // Over for the stage: lifted once.
        start("lift");
        // The pending flag decides: while it was set, destroying the tutorial lifted nothing. It
        // has to be cleared before the lift.
        d->tutorialPending = false;
        tutorial->liftRestrictions();
        EXPECT_FALSE(tutorialLockDrag);
        EXPECT_EQ(tutorialLockRightClick, c.rightClickAfter) << c.numPlay;
        EXPECT_EQ(tutorialLockServe, c.rightClickAfter) << c.numPlay;
        // A probe: the lift has already run, so if the destructor lifted again it would clear this
        // lock.
        tutorialLockDrag = true;
        stageEntity->removeChild(tutorialEntity);
        stageEntity->update(0.0f);
        EXPECT_TRUE(tutorialLockDrag) << "the destructor does not lift twice";
        EXPECT_FALSE(npcDrag->enabled) << "npcDrag stays";
        // Destroyed without an explicit lift once the stage's flag is clear.
        start("lift");
        // The flag is still false from above, so this time the destructor does the lifting itself.
        stageEntity->removeChild(tutorialEntity);
        stageEntity->update(0.0f);
        EXPECT_FALSE(tutorialLockDrag);
        // Puts back the flag and the dragging that the next row expects at its start.
        d->tutorialPending = true;
        npcDrag->enabled = true;
    }
}

} // namespace
} // namespace tut
