/*
 * Plays scripted tutorials on a stage and checks what they put there: balloon, blocker, lights,
 * arrows, customer hearts and the end event. A test writes its script before start(), which finds
 * it by name, and then inspects the live entities. A click through onMouseUp takes effect in the
 * following update() of the tutorial entity, so the two are used as a pair to reach the next step.
 * Expected numbers, pictures and texts come from the small types and string table that the shared
 * fixture writes, where Rio_Fruit is the stage's name.
 */
#include "TutorialTestSupport.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace tut {
namespace {

using TutorialRunnerTest = TutorialTest;

// In timed mode steps 2 and 3 do not apply, so one click and one update lead from step 1 straight
// to step 4. Step 2 has to be dropped before its block is used: the blocker still shows dimA, and
// dimB would mean that a skipped step had left its mark. Skipping is not ending, so the end count
// stays 0.
TEST_F(TutorialRunnerTest, UntimedStepsInTimedModeAreSkippedTogetherBeforeTheirBlock) {
    MRK3Save::setMode(true);
    script("modes", "step.1.type=a;\nstep.1.block=dimA;\nstep.1.successType=click;\n"
                    "step.2.type=untimedOnly;\nstep.2.block=dimB;\n"
                    "step.3.type=untimedOnly;\nstep.4.type=timedOnly;\nstep.4.text=t.plain;\n"
                    "step.4.size=small;\n");
    start("modes");
    tutorial->onMouseUp(nullptr, 0, 0);
    update();
    EXPECT_EQ(tutorial->stepNumber(), 4);
    EXPECT_EQ(pictureOf(tutorial->blocker()), "dimA");
    EXPECT_EQ(shownText(balloonChild("text")), "Plain");
    EXPECT_EQ(finishedCount, 0);
}

TEST_F(TutorialRunnerTest, TheBalloonShowsWhatTheStepAsksAndHidesTheRest) {
    script("show", "step.1.type=a;\nstep.1.size=small;\nstep.1.x=40;\nstep.1.y=-12;\n"
                   "step.1.text=t.plain;\nstep.1.balloonHide=1;\n");
    start("show");
    KZEntity* balloon = tutorial->balloon();
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(balloon->getParent(), tutorialEntity);
    EXPECT_EQ(posOf(balloon).x, 40);
    EXPECT_EQ(posOf(balloon).y, -12);
    // The type gives the balloon the picture balloonPic. With balloonHide that picture is emptied,
    // yet the text child stays visible.
    EXPECT_EQ(pictureOf(balloon), "");
    EXPECT_TRUE(isVisible(balloonChild("text")));
    EXPECT_EQ(shownText(balloonChild("text")), "Plain");
    // The small type has all these children, but the step asks for none of them.
    for (const char* hidden : {"pic", "ok", "arrowSE", "arrowW", "tip"}) {
        EXPECT_FALSE(isVisible(balloonChild(hidden))) << hidden;
    }
}

// An id is tried as written, then with _Rio_Fruit, then with .Rio_Fruit. The table holds both
// stage forms of t.both, so "Underscore" proves which one wins. With no match at all the label
// keeps the type's own text, "kept".
TEST_F(TutorialRunnerTest, TextIsLookedUpByIdThenWithTheStageName) {
    struct Case {
        const char* id;
        const char* shown;
    } const cases[] = {{"t.plain", "Plain"},
                       {"t.both", "Underscore"},
                       {"t.dot", "Dot"},
                       {"t.none", "kept"}};
    std::string text;
    for (size_t i = 0; i < std::size(cases); ++i) {
        text += formatString("step.%zu.type=a;\nstep.%zu.size=small;\nstep.%zu.text=%s;\n"
                             "step.%zu.successType=click;\n",
                             i + 1, i + 1, i + 1, cases[i].id, i + 1);
    }
    script("texts", text);
    LogCapture log;
    start("texts");
    // Step i + 1 shows cases[i], so the check must come before the click that brings up the next
    // case.
    for (const Case& c : cases) {
        EXPECT_EQ(shownText(balloonChild("text")), c.shown) << c.id;
        tutorial->onMouseUp(nullptr, 0, 0);
        update();
    }
    EXPECT_EQ(log.count("Can't find string in string table : t.none"), 1);
}

// The name is tried first, then the name with _Rio_Fruit. When neither picture exists, the child
// stays visible with the picture of its type, typePic, and still moves to picX and picY.
TEST_F(TutorialRunnerTest, APictureFallsBackToItsStageVariantOrKeepsTheTypes) {
    struct Case {
        const char* name;
        const char* shown;
    } const cases[] = {{"picA", "picA"}, {"picB", "picB_Rio_Fruit"}, {"nope", "typePic"}};
    std::string text;
    for (size_t i = 0; i < std::size(cases); ++i) {
        text += formatString("step.%zu.type=a;\nstep.%zu.size=small;\nstep.%zu.picName=%s;\n"
                             "step.%zu.picX=7;\nstep.%zu.picY=9;\nstep.%zu.successType=click;\n",
                             i + 1, i + 1, i + 1, cases[i].name, i + 1, i + 1, i + 1);
    }
    script("pictures", text);
    start("pictures");
    for (const Case& c : cases) {
        KZEntity* pic = balloonChild("pic");
        EXPECT_EQ(pictureOf(pic), c.shown) << c.name;
        EXPECT_TRUE(isVisible(pic)) << c.name;
        EXPECT_EQ(posOf(pic).x, 7);
        EXPECT_EQ(posOf(pic).y, 9);
        tutorial->onMouseUp(nullptr, 0, 0);
        update();
    }
}

TEST_F(TutorialRunnerTest, LightsAndBlockerSitUnderTheTutorialAndALightIsReplacedEachStep) {
    script("lights", "step.1.type=a;\nstep.1.light=10.20;\nstep.1.successType=click;\n"
                     "step.2.type=b;\nstep.2.light=30.40;\nstep.2.lightBig=1.2;\n");
    start("lights");
    EXPECT_EQ(tutorial->blocker()->getParent(), stageEntity);
    // The order changes before step 2 begins, so that step's new light must follow it: the blocker
    // lies one below the tutorial, 999 - 1 = 998, and the light one lower, 997.
    tutorialEntity->changeZOrder(999, false);
    EXPECT_EQ(tutorial->blocker()->zOrder(), 998);
    KZEntity* first = tutorial->step().lights[0].entity;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getParent(), stageEntity);
    EXPECT_EQ(first->entityTypeName(), "tutorialLight");
    EXPECT_EQ(posOf(first).x, 10);
    tutorial->onMouseUp(nullptr, 0, 0);
    update();
    // Both steps have a light, but only one entity of this type remains, so the first was taken
    // off when the second came.
    EXPECT_EQ(countChildrenOfType(stageEntity, "tutorialLight"), 1);
    KZEntity* second = tutorial->step().lights[0].entity;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(posOf(second).x, 30);
    EXPECT_EQ(posOf(second).y, 40);
    EXPECT_EQ(second->zOrder(), 997);
    // The key decides the index: light fills 0 and lightBig fills 2. Index 1 stays null because
    // step 2 asks for no light of that kind.
    EXPECT_EQ(tutorial->step().lights[2].entity->entityTypeName(), "tutorialLightBig");
    EXPECT_EQ(tutorial->step().lights[1].entity, nullptr);
}

TEST_F(TutorialRunnerTest, ArrowsMoveByTheirOffsetAndBobByTheirCapitals) {
    script("arrows", "step.1.type=a;\nstep.1.size=small;\nstep.1.arrow=arrowSE.5.6_tip.0.-20_arrowW.0.0_gone.1.1;\n");
    LogCapture log;
    start("arrows");
    KZEntity* southEast = balloonChild("arrowSE");
    KZEntity* tip = balloonChild("tip");
    KZEntity* west = balloonChild("arrowW");
    EXPECT_TRUE(isVisible(southEast));
    // The offset is added to the place the type gives: 100 + 5 = 105 and 60 + 6 = 66.
    EXPECT_EQ(posOf(southEast).x, 105);
    EXPECT_EQ(posOf(southEast).y, 66);
    EXPECT_EQ(posOf(tip).y, -20);
    // The balloon has no child of this key; the item is logged and the arrows before it still
    // work.
    EXPECT_EQ(log.count("gone"), 1);
    // A quarter of a second: the bob's first key.
    for (int i = 0; i < 15; ++i) {
        tutorial->balloon()->update(1.0f / 60.0f);
    }
    // The bob starts from the shifted place: SE goes 10 right and 10 down, from 105, 66 to 115,
    // 76, and W goes 10 left from 0, 30. The key tip has no capitals and stays still. The
    // tolerance allows for fifteen summed frame times.
    EXPECT_NEAR(posOf(southEast).x, 115, 0.01);
    EXPECT_NEAR(posOf(southEast).y, 76, 0.01);
    EXPECT_NEAR(posOf(west).x, -10, 0.01);
    EXPECT_NEAR(posOf(west).y, 30, 0.01);
    EXPECT_EQ(posOf(tip).x, 50);
    EXPECT_EQ(posOf(tip).y, -20);
}

// Items read slot-hearts. The fixture starts patience at 4, so slot 1 falls by 0.5 to 3.5 and slot
// 3 by 2 to 2. Slot 2 is empty, which costs a log line and leaves the others untouched.
TEST_F(TutorialRunnerTest, HeartsAreTakenFromTheListedSlots) {
    KZEntity* first = addCustomer(1);
    KZEntity* third = addCustomer(3);
    script("hearts", "step.1.type=a;\nstep.1.decreaseHeart=1-0.5_3-2_2-1;\n");
    LogCapture log;
    start("hearts");
    EXPECT_FLOAT_EQ(first->getComponent<COCustomerBalloon>()->priv()->patience, 3.5f);
    EXPECT_FLOAT_EQ(third->getComponent<COCustomerBalloon>()->priv()->patience, 2.0f);
    EXPECT_EQ(log.count("no customer in slot 2"), 1);
}

TEST_F(TutorialRunnerTest, AHiddenBalloonStaysHiddenForLaterStepsUntilShown) {
    script("hide", "step.1.type=a;\nstep.1.size=small;\nstep.1.successType=click;\n"
                   "step.2.type=b;\nstep.2.size=plain;\n");
    start("hide");
    tutorial->setBalloonShown(false);
    EXPECT_FALSE(isVisible(tutorial->balloon()));
    tutorial->onMouseUp(nullptr, 0, 0);
    update();
    EXPECT_EQ(tutorial->stepNumber(), 1) << "a click on a hidden balloon is no answer";
    d->tutorialPending = false;
    tutorial->setBalloonShown(true);
    tutorial->onMouseUp(nullptr, 0, 0);
    update();
    EXPECT_EQ(tutorial->stepNumber(), 1) << "nor while the stage runs no tutorial";
    d->tutorialPending = true;
    // This click counts because the balloon is still shown when it arrives. Hiding before the
    // update does not cancel it, and the balloon of step 2 must then appear hidden.
    tutorial->onMouseUp(nullptr, 0, 0);
    tutorial->setBalloonShown(false);
    update();
    EXPECT_EQ(tutorial->stepNumber(), 2);
    EXPECT_FALSE(isVisible(tutorial->balloon()));
    tutorial->setBalloonShown(true);
    EXPECT_TRUE(isVisible(tutorial->balloon()));
}

TEST_F(TutorialRunnerTest, TheEndIsRaisedOnceEvenWhenTheKeptLastStepSucceedsAgain) {
    script("once", "step.1.type=a;\nstep.1.successType=click;\nstep.1.light=1.1;\n");
    start("once");
    tutorial->onMouseUp(nullptr, 0, 0);
    update();
    EXPECT_EQ(finishedCount, 1);
    // The kept last step succeeds again: nothing more.
    tutorial->onMouseUp(nullptr, 0, 0);
    update();
    EXPECT_EQ(finishedCount, 1);
    // The number has moved past the only step, although that step is still the one on the stage.
    EXPECT_EQ(tutorial->stepNumber(), 2);
}

class ReleasingHost : public TutorialTest {
public:
    // Runs inside eventFinished and takes away the component that is raising the event, so the
    // tutorial must not depend on itself after the call.
    void release(KZEntity* entity) {
        entity->removeComponent(COTutorial::classId());
        entity->removeFromParent();
        released = true;
    }

protected:
    bool released = false;
};

TEST_F(ReleasingHost, TheHostMayReleaseTheTutorialInsideTheEndEvent) {
    script("release", "step.1.type=a;\nstep.1.successType=click;\nstep.1.light=1.1;\n"
                      "step.1.block=dimA;\n");
    start("release");
    tutorial->eventFinished.connect(this, &ReleasingHost::release);
    KZEntity* entity = tutorialEntity;
    tutorial->onMouseUp(nullptr, 0, 0);
    entity->update(1.0f / 60.0f);
    EXPECT_TRUE(released);
    // Blocker and light are children of the stage, not of the tutorial entity. Removing that
    // entity alone would not take them along, so their counts show that the tutorial cleared them
    // itself.
    stageEntity->update(0.0f);
    EXPECT_EQ(countChildrenOfType(stageEntity, "tutorial"), 0);
    EXPECT_EQ(countChildrenOfType(stageEntity, "tutorialBlocker"), 0);
    EXPECT_EQ(countChildrenOfType(stageEntity, "tutorialLight"), 0);
    tutorialEntity = nullptr;
    tutorial = nullptr;
}

// The end event must come even when there is nowhere to put the tutorial, or a host waiting for it
// would hang.
TEST_F(TutorialRunnerTest, WithoutParentOrPlayStageItLogsAndEndsAtOnce) {
    script("lost", "step.1.type=a;\nstep.1.size=small;\nstep.1.successType=click;\n");
    KZEntity* host = root->appendNewChild("");
    KZEntity* entity = host->appendNewChild("tutorial");
    COTutorial* lost = entity->getComponent<COTutorial>();
    int ended = 0;
    struct Counter : KZEventListener {
        int* count;
        void on(KZEntity*) { ++*count; }
    } counter;
    counter.count = &ended;
    lost->eventFinished.connect(&counter, &Counter::on);
    // The play stage is the fallback parent. It has to be gone before the start, which the
    // assertion on g_playStageEntity confirms.
    root->removeChild(stageEntity);
    stageEntity = nullptr;
    root->update(0.0f);
    ASSERT_EQ(g_playStageEntity, nullptr);
    LogCapture log;
    COTutorial::start("lost", lost, nullptr);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(log.count("no parent and no play stage"), 1);
    // A map host passes its stage: the blocker and lights go there.
    COTutorial::start("lost", lost, host);
    // The same component can be started again after the failed try, and the end count of 1 shows
    // that this run is still open.
    EXPECT_EQ(lost->blocker()->getParent(), host);
    EXPECT_NE(lost->balloon(), nullptr);
    EXPECT_EQ(ended, 1);
}

} // namespace
} // namespace tut
