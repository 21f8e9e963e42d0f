/*
 * Checks how tutorial scripts are read, from single values up to whole files. The plain tests call
 * the parsing helpers directly and need no stage. The fixture tests write scripts, start them and
 * judge the reading by its effect on steps, customers, goals and log lines. Broken input has two
 * outcomes: a bad list item is logged and skipped, while a step that could not be completed ends
 * the tutorial through the same event as a normal finish, so that play goes on.
 */
#include "TutorialTestSupport.h"

#include "support/LogCapture.h"
#include "tutorial/TutorialScript.h"

#include <gtest/gtest.h>

#include <iterator>

namespace tut {
namespace {

// A number is read as far as it goes, and text without a leading number gives 0: "+5px.abc"
// becomes 5 and 0. What makes a value fail is a missing part, as in "7", which has no second
// number. The second argument is the script key, used to name the place in the log.
TEST(TutorialScript, ValueFormsReadLeadingNumbersAndSkipShortItems) {
    float x = -1;
    float y = -1;
    EXPECT_TRUE(tutorial::position("12.-30", "p", x, y));
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, -30);
    EXPECT_TRUE(tutorial::position("+5px.abc", "p", x, y));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 0);
    {
        LogCapture log;
        EXPECT_FALSE(tutorial::position("7", "step.1.light", x, y));
        EXPECT_EQ(log.count("step.1.light"), 1);
    }

    LogCapture log;
    // "bad.1" has two parts where three are needed, so it is dropped with one log line. The
    // repeated key tip is kept twice and in order, so the list is not keyed by name.
    const auto arrows = tutorial::arrowList("tip.0.-20_tip.0.20_bad.1", "step.2.arrow");
    ASSERT_EQ(arrows.size(), 2u);
    EXPECT_EQ(arrows[0].key, "tip");
    EXPECT_EQ(arrows[0].y, -20);
    EXPECT_EQ(arrows[1].y, 20);
    // Parts are split at the minus sign, which leaves the dot free for fractions such as 0.5. "4"
    // has no heart count and is skipped.
    const auto hearts = tutorial::heartList("1-0.5_3-2_4", "step.2.decreaseHeart");
    ASSERT_EQ(hearts.size(), 2u);
    EXPECT_EQ(hearts[0].slot, 1);
    EXPECT_FLOAT_EQ(hearts[0].hearts, 0.5f);
    EXPECT_EQ(hearts[1].slot, 3);
    EXPECT_FLOAT_EQ(hearts[1].hearts, 2.0f);
    EXPECT_EQ(log.count("step.2.arrow"), 1);
    EXPECT_EQ(log.count("step.2.decreaseHeart"), 1);

    EXPECT_EQ(tutorial::barList("a||b|"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(tutorial::readInt("-4x"), -4);
    EXPECT_EQ(tutorial::readInt("x4"), 0);
    EXPECT_FLOAT_EQ(tutorial::readFloat("1.5"), 1.5f);
    EXPECT_FLOAT_EQ(tutorial::readFloat("soon"), 0.0f);
}

// N and S move y by -1 and +1, W and E move x by -1 and +1, and the capitals add up: in arrowEWS,
// E and W cancel and S remains, giving 0, 1.
TEST(TutorialScript, ArrowCapitalsGiveTheBobDirection) {
    struct Case {
        const char* key;
        int dx;
        int dy;
    } const cases[] = {{"arrowNE", 1, -1}, {"arrowSE", 1, 1}, {"arrowW", -1, 0},
                       {"tip", 0, 0},      {"arrowN", 0, -1}, {"arrowEWS", 0, 1}};
    for (const Case& c : cases) {
        // Starting at 9 shows that the function writes both values even when the direction is 0.
        int dx = 9;
        int dy = 9;
        tutorial::arrowDirection(c.key, dx, dy);
        EXPECT_EQ(dx, c.dx) << c.key;
        EXPECT_EQ(dy, c.dy) << c.key;
    }
    EXPECT_EQ(tutorial::itemKind("goods"), 1);
    EXPECT_EQ(tutorial::itemKind("label"), 7);
    // Case matters here; a word that is not known gives 0.
    EXPECT_EQ(tutorial::itemKind("Goods"), 0);
}

using TutorialFormatTest = TutorialTest;

// Step 3 is absent, so the run ends after step 2 and step 4 is never reached. The last step read
// stays in place, which is why the type is still "b".
TEST_F(TutorialFormatTest, StepsRunWhileTheirNumbersFollowOn) {
    script("gap", "step.1.type=a;\nstep.1.successType=click;\nstep.2.type=b;\n"
                  "step.2.successType=click;\nstep.4.type=d;\n");
    start("gap");
    EXPECT_EQ(tutorial->stepNumber(), 1);
    tutorial->onMouseUp(nullptr, 0, 0);
    update();
    EXPECT_EQ(tutorial->stepNumber(), 2);
    EXPECT_EQ(finishedCount, 0);
    tutorial->onMouseUp(nullptr, 0, 0);
    update();
    EXPECT_EQ(finishedCount, 1);
    EXPECT_EQ(tutorial->step().type, "b");
}

// Numbering has to begin at 1, so a script holding only step 2 has no steps to run. The second
// start makes a new tutorial entity, and its own end event brings the shared count to 2.
TEST_F(TutorialFormatTest, AScriptWithoutStepOneOrWithoutAFileEndsAtOnce) {
    script("empty", "step.2.type=b;\n");
    start("empty");
    EXPECT_EQ(finishedCount, 1);
    LogCapture log;
    start("missing");
    EXPECT_EQ(finishedCount, 2);
    EXPECT_NE(log.text().find("missing.kzc"), std::string::npos);
}

// Step 2 says nothing about the blocker, which leaves dimA in place instead of clearing it.
TEST_F(TutorialFormatTest, TheBlockerKeepsThePictureOfTheLastStepThatSetOne) {
    script("block", "step.1.type=a;\nstep.1.block=dimA;\nstep.1.successType=click;\n"
                    "step.2.type=b;\nstep.2.successType=click;\n"
                    "step.3.type=c;\nstep.3.block=dimB;\n");
    start("block");
    EXPECT_EQ(pictureOf(tutorial->blocker()), "dimA");
    tutorial->onMouseUp(nullptr, 0, 0);
    update();
    EXPECT_EQ(pictureOf(tutorial->blocker()), "dimA");
    tutorial->onMouseUp(nullptr, 0, 0);
    update();
    EXPECT_EQ(pictureOf(tutorial->blocker()), "dimB");
}

// The limit itself does not count: 0.001 leaves the old -1, and 0.002 is taken.
TEST_F(TutorialFormatTest, TheComboConstantIsSetAboveOneThousandth) {
    d->comboConst = -1.0f;
    script("combo", "step.1.type=a;\nstep.1.comboConst=0.001;\nstep.1.successType=click;\n"
                    "step.2.type=b;\nstep.2.comboConst=0.002;\n");
    start("combo");
    EXPECT_FLOAT_EQ(d->comboConst, -1.0f);
    tutorial->onMouseUp(nullptr, 0, 0);
    update();
    EXPECT_FLOAT_EQ(d->comboConst, 0.002f);
}

TEST_F(TutorialFormatTest, CustomerAndGoalFilesFallBackToTheStageNamedFile) {
    // Each scripted request is on the floor; a request of a type draws the assembled cake.
    addGoods("red", "apple");
    addGoods("grey", "wrench", ITEM_GOODS_REPAIR);
    addGoods("white", "cake", ITEM_GOODS_ASSEMBLED);
    // The weights list the cake's position alone, so the drawn request can only be the cake. The
    // position is worked out after the goods are added, since another entry could shift it.
    d->requestWeights = {
        static_cast<int>(std::distance(d->goodsItems.begin(), d->goodsItems.find("cake")))};
    d->customerSlotLayer = stageEntity->appendNewChild("");
    KZEntity* balloon = addBalloon(2);
    // Only the stage-named file exists, while the step below asks for plain "boy". The customer
    // inside it is girl, so the voice prefix shows that the content counts, not the file name.
    script("boy_Rio_Fruit", "customer=girl;\nstation=2;\nrequest.1.nameKey=apple;\n"
                            "request.1.color=red;\nrequest.1.addition=bow|ribbon;\n"
                            "request.2.nameKey=wrench;\nrequest.2.color=grey;\n"
                            "request.2.itemType=repair;\nrequest.1.type=assembly;\n");
    script("goalApple_Rio_Fruit", "item.1.nameKey=apple;\nitem.1.color=green;\n");
    script("fallback", "step.1.type=a;\nstep.1.genCustomer=boy|ghost;\n"
                       "step.1.successType=collectItem;\nstep.1.successData=goalApple;\n");
    LogCapture log;
    start("fallback");
    COCustomerBalloon* girl = balloon->getComponent<COCustomerBalloon>();
    EXPECT_EQ(girl->priv()->voicePrefix, "girl");
    const std::vector<CustomerRequest>& requests = girl->priv()->requests;
    // Two requests are named outright and come first, in number order. The type line of number 1
    // adds a third, drawn one behind them.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].goodsName, "apple");
    EXPECT_EQ(requests[0].pieces, (std::vector<std::string>{"bow", "ribbon"}));
    EXPECT_EQ(requests[1].kind, ITEM_GOODS_REPAIR);
    EXPECT_TRUE(requests[1].repair);
    // The addition of number 1 serves the first drawn request too.
    EXPECT_EQ(requests[2].goodsName, "cake");
    EXPECT_EQ(requests[2].pieces, (std::vector<std::string>{"bow", "ribbon"}));
    EXPECT_EQ(log.count("Can't find customer data : ghost"), 1);
    KZEntity* green = addGoods("green", "apple");
    KZEntity* red = addGoods("red", "apple");
    // The goal file, also found by its stage name, asks for a green apple. The red one has the
    // right name but the wrong color, so both must match.
    EXPECT_TRUE(COTutorial::isDropAllowed(tutorial, green, {}));
    EXPECT_FALSE(COTutorial::isDropAllowed(tutorial, red, {}));
}

// A player could never get past such a step, so the tutorial has to end with exactly one line
// naming file, step and key. Most faults show up when their step begins; a file cut off inside a
// value is refused as a whole, before step 1.
TEST_F(TutorialFormatTest, AStepThatCannotCompleteEndsTheTutorialWithAnErrorLine) {
    // This goal serves the control run at the end: the same kind of step with a goal file that
    // exists must stay open.
    writeAsset("entityTypes/tutorial/goalApple.kzc", "item.1.nameKey=apple;\nitem.1.color=red;\n");
    const std::string first = "step.1.type=a;\nstep.1.successType=click;\n";
    const struct {
        const char* what;
        std::string text;
        int endsAtStep; // the step shown when it ends; 0: ends as it starts
        const char* error;
    } cases[] = {
        {"unknown success type", first + "step.2.type=b;\nstep.2.successType=clik;\n", 2,
         "damaged.kzc, step 2, \"successType\": \"clik\" is unknown"},
        {"goal file nobody wrote",
         first + "step.2.type=b;\nstep.2.successType=collectItem;\n"
                 "step.2.successData=goalPear;\n",
         2, "damaged.kzc, step 2, \"successData\": no goal file \"goalPear\""},
        {"goal type without data", "step.1.type=a;\nstep.1.successType=sendItem;\n", 0,
         "damaged.kzc, step 1, \"successData\": no goal file \"\""},
        {"hint box word",
         "step.1.type=a;\nstep.1.successType=putItemBackToStation;\n"
         "step.1.successData=box;\n",
         0, "step 1, \"successData\": \"box\" is unknown"},
        {"gap in the numbers", first + "step.3.type=c;\nstep.3.successType=click;\n", 1,
         "damaged.kzc, step 2: no \"type\", so step 3"},
        {"truncated in a value", first + "step.2.type=b;\nstep.2.successType=cl", 0,
         "damaged.kzc cannot be read whole"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one file name, so the change has to be announced for the damage to be
        // logged anew.
        script("damaged", c.text);
        finishedCount = 0;
        LogCapture log;
        start("damaged");
        if (c.endsAtStep != 0) {
            EXPECT_EQ(finishedCount, 0);
            // Clicks lead up to the faulty step, which then ends the tutorial without another
            // click. For step 2 that is one click.
            for (int step = 1; step < c.endsAtStep; ++step) {
                tutorial->onMouseUp(nullptr, 0, 0);
                update();
            }
            // With a gap, step 1 itself is sound and the loop above does nothing. The end comes
            // only when step 1 succeeds and no step 2 follows.
            if (c.endsAtStep == 1) {
                tutorial->onMouseUp(nullptr, 0, 0);
                update();
            }
        }
        EXPECT_EQ(finishedCount, 1) << "play goes on";
        EXPECT_EQ(log.count(c.error), 1) << log.text();
        EXPECT_EQ(log.count("the tutorial ends"), 1) << log.text();
        // Taken off so that the next case begins without the previous tutorial on the stage.
        tutorialEntity->removeFromParent();
    }
    // The same goal that exists does not end it.
    script("fine", first + "step.2.type=b;\nstep.2.successType=collectItem;\n"
                           "step.2.successData=goalApple;\n");
    finishedCount = 0;
    LogCapture log;
    start("fine");
    tutorial->onMouseUp(nullptr, 0, 0);
    update();
    EXPECT_EQ(tutorial->stepNumber(), 2);
    EXPECT_EQ(finishedCount, 0);
    EXPECT_EQ(log.count("the tutorial ends"), 0) << log.text();
}

// Passing a parent makes the difference: there a step without a success type could never be left,
// so it ends as it starts.
TEST_F(TutorialFormatTest, OnAScreenAStepWaitingForNothingEndsTheTutorial) {
    script("still", "step.1.type=a;\nstep.1.size=small;\n");
    KZEntity* host = root->appendNewChild("");
    LogCapture log;
    start("still", host);
    EXPECT_EQ(finishedCount, 1);
    EXPECT_EQ(log.count("still.kzc, step 1, \"successType\": no value; the tutorial ends"), 1)
        << log.text();
    // The shop's own tutorials may wait: the stage's skip button and the day end them.
    tutorialEntity->removeFromParent();
    start("still");
    // Still 1 from the first run, so this second tutorial did not end.
    EXPECT_EQ(finishedCount, 1);
}

} // namespace
} // namespace tut
