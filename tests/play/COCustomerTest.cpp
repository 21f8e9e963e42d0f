// The customer figure: which animation follows which, the random idling on the shared
// generator, the anger mark, and a click passed on as a serve.
#include "PlayTestSupport.h"

#include "core/KZMath.h"
#include "play/COCustomer.h"
#include "play/COCustomerBalloon.h"
#include "scene/CO2DAnim.h"
#include "scene/COMouse.h"
#include "support/LogCapture.h"
#include "ui/CO2DDropTarget.h"

#include <cstdint>
#include <cstdlib>
#include <set>

namespace play {
namespace {

// Each test gives a figure a picture prefix through setup(), steps frames until the sprite reports
// a finished animation, and reads from the picture name what the figure chose to follow it. Random
// choices are checked by copying the shared generator and asking the copy for its next output, so
// a prediction belongs after the last earlier draw and before the step or call that makes the next
// one. The helpers read whichever figure was made last, and finishes are counted only after
// countFinishes() has been connected to that figure's sprite.
const char* const kAnimations[] = {"Idle1", "Blink", "Idle2",          "Correct",
                                   "Angry", "Leave", "CompletedAngry", "CompletedHappy"};

class CustomerTest : public PlayStageTest {
protected:
    void SetUp() override {
        PlayStageTest::SetUp();
        // Two-frame strips of 50 ms a frame: one pass takes a few steps.
        for (const char* name : kAnimations) {
            // Prefix and animation name are joined without a separator, as in "girlBlink"; "girl"
            // is the prefix the tests hand to setup().
            const std::string picture = std::string("girl") + name;
            writePicture(picture, 40, 30, 200, 100, 50);
            writeAsset(picture + ".kad", "fileType=png;\nframeCount=2;\nframeDelay=50;\n");
        }
        // The mark starts hidden, so seeing it after setAngry(true) proves that the call showed
        // it.
        const std::string mark =
            "{\"key\": \"angerMark\", \"CO2DNode\": {}, \"CO2DRenderable\": {\"visible\": false}}";
        // Here the sprite and mouse come before the customer component; the bare type below
        // reverses that, to catch a set-up that relies on the order.
        writeType("customerSlot", "{\"CO2DNode\": {\"pos\": " + frontend::at(100, 100) +
                                      "}, \"CO2DAnim\": {}, \"COMouse\": {}, \"COCustomer\": {}, "
                                      "\"children\": [" +
                                      mark + "]}");
        // The figure first, its mouse and sprite after it; no anger mark.
        writeType("customerSlotBare",
                  "{\"COCustomer\": {}, \"CO2DNode\": {}, \"COMouse\": {}, \"CO2DAnim\": {}}");
        writeType("balloonStandIn", "{\"CO2DNode\": {}}");
    }

    // Replaces the figure that sprite(), shown() and countFinishes() use. The former figure stays
    // in the scene until the test removes it.
    COCustomer* makeCustomer(const std::string& type = "customerSlot") {
        figure = make(type);
        return figure->getComponent<COCustomer>();
    }
    CO2DAnim* sprite() const { return figure->getComponent<CO2DAnim>(); }
    std::string shown() const { return sprite()->getResourceName(); }
    // Steps until the sprite's animation finishes (its end has chosen the next one); false
    // when none finished within two seconds. countFinishes() must have been called.
    bool stepToNextAnimation() {
        // Finishes are compared with the count at entry, so earlier ones do not end the wait.
        const int before = finishes;
        // 120 steps are two seconds, while one pass of a strip is 2 x 50 ms. A looping "Idle1"
        // never finishes, so stepping through it returns false.
        for (int i = 0; i < 120; ++i) {
            steps(1);
            if (finishes > before) {
                return true;
            }
        }
        return false;
    }
    // Connects to the current figure's sprite only; a test that makes another figure has to call
    // it again.
    void countFinishes() { sprite()->eventFinished.connect(this, &CustomerTest::onFinished); }
    void onFinished(KZEntity*) { ++finishes; }

    // The index the next draw of the shared generator picks among n, without drawing it.
    static int nextPick(int n, int skip = 0) {
        // A copy is advanced, so the shared generator still holds the output being predicted.
        MersenneTwister probe = gRandomGenerator;
        for (int i = 0; i < skip; ++i) {
            probe.next();
        }
        // The output is read as signed, so the remainder may be negative and abs() brings it back
        // to 0..n-1. For 0xFFFFFFFC and n = 3: -4 % 3 is -1, giving 1, where unsigned arithmetic
        // would give 0.
        return std::abs(static_cast<std::int32_t>(probe.next()) % n);
    }

    KZEntity* figure = nullptr;
    int finishes = 0;
};

// Numbers outside the groups, 6 and -1 here, give an empty list.
TEST(CustomerAnimationGroups, GroupsHoldTheirNames) {
    const struct {
        int group;
        std::vector<std::string> names;
    } cases[] = {{CUSTOMER_IDLE, {"Idle1", "Blink", "Idle2"}},
                 {CUSTOMER_CORRECT, {"Correct"}},
                 {CUSTOMER_ANGRY, {"Angry"}},
                 {CUSTOMER_LEAVE, {"Leave"}},
                 {CUSTOMER_COMPLETED_ANGRY, {"CompletedAngry"}},
                 {CUSTOMER_COMPLETED_HAPPY, {"CompletedHappy"}},
                 {6, {}},
                 {-1, {}}};
    for (const auto& c : cases) {
        EXPECT_EQ(customerAnimationGroup(c.group), c.names) << c.group;
    }
}

TEST_F(CustomerTest, ArrivalDrawsAnIdleAnimationFromTheSharedGenerator) {
    const std::vector<std::string>& idle = customerAnimationGroup(CUSTOMER_IDLE);
    std::set<std::string> seen;
    for (int seed = 1; seed <= 40; ++seed) {
        gRandomGenerator.seed(seed);
        // Predicted before the figure exists, so the check also fails if making the entities draws
        // from the generator.
        const int pick = nextPick(3);
        COCustomer* customer = makeCustomer();
        KZEntity* balloon = make("balloonStandIn");
        customer->setup("girl", balloon);
        EXPECT_EQ(shown(), "girl" + idle[pick]) << seed;
        EXPECT_EQ(customer->priv()->animationPrefix, "girl");
        EXPECT_EQ(customer->priv()->balloonEntity, balloon);
        EXPECT_EQ(customer->priv()->currentGroup, CUSTOMER_IDLE);
        // "Idle1" loops; the others play once.
        EXPECT_EQ(sprite()->getLoopCount(), pick == 0 ? 0 : 1) << seed;
        EXPECT_TRUE(sprite()->isPlaying());
        EXPECT_EQ(sprite()->getCurrentFrame(), 0);
        // "Idle1" also draws a pose frame and a pose time: the next output comes after those.
        const int after = pick == 0 ? 3 : 1;
        // A second generator with the same seed skips the expected draws; equal next outputs show
        // that setup() drew exactly that many. For pick 0 the fourth outputs are compared,
        // otherwise the second ones.
        MersenneTwister probe;
        probe.seed(seed);
        for (int i = 0; i < after; ++i) {
            probe.next();
        }
        EXPECT_EQ(gRandomGenerator.next(), probe.next()) << seed;
        seen.insert(idle[pick]);
        figure->removeFromParent();
        balloon->removeFromParent();
    }
    // Forty seeds reach all three idle names, so the checks above covered both the looping and the
    // play-once case.
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(CustomerTest, Idle1LoopsWithoutStillPoses) {
    COCustomer* customer = makeCustomer();
    customer->setup("girl", nullptr);
    // Named outright, because setup() may have picked another idle animation.
    customer->play("Idle1");
    COTimer* idleTimer = customer->priv()->idleTimer;
    ASSERT_NE(idleTimer, nullptr);
    EXPECT_GE(idleTimer->interval, 1.5f);
    EXPECT_LE(idleTimer->interval, 3.0f);
    countFinishes();
    // 240 steps are four seconds, longer than the longest interval of 3 s, so the timer runs out
    // inside the loop.
    for (int i = 0; i < 240; ++i) {
        steps(1);
        ASSERT_TRUE(sprite()->isPlaying()) << i;
    }
    EXPECT_EQ(shown(), "girlIdle1");
    EXPECT_EQ(finishes, 0);
    EXPECT_EQ(idleTimer->state, TIMER_FINISHED);
}

TEST_F(CustomerTest, AnimationsPlayedOnceAreFollowedByIdling) {
    COCustomer* customer = makeCustomer();
    customer->setup("girl", nullptr);
    customer->playAnimation(CUSTOMER_CORRECT);
    EXPECT_EQ(shown(), "girlCorrect");
    EXPECT_EQ(sprite()->getLoopCount(), 1);
    // Taken after setup(), which has already used one to three outputs; the next draw comes when
    // "Correct" ends.
    const int pick = nextPick(3);
    countFinishes();
    ASSERT_TRUE(stepToNextAnimation());
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(shown(), "girl" + customerAnimationGroup(CUSTOMER_IDLE)[pick]);
    EXPECT_EQ(customer->priv()->currentGroup, CUSTOMER_IDLE);
}

TEST_F(CustomerTest, AfterCompletingTheCustomerKeepsBlinking) {
    const struct {
        int group;
        const char* first;
    } cases[] = {{CUSTOMER_COMPLETED_HAPPY, "girlCompletedHappy"},
                 {CUSTOMER_COMPLETED_ANGRY, "girlCompletedAngry"}};
    for (const auto& c : cases) {
        COCustomer* customer = makeCustomer();
        customer->setup("girl", nullptr);
        // Anger does not outweigh a completed visit.
        customer->setAngry(true);
        // Both flags are now set, so the blinking below shows which one wins.
        customer->playAnimation(c.group);
        EXPECT_EQ(shown(), c.first);
        EXPECT_TRUE(customer->priv()->completed);
        // The counter belongs to the fixture and still holds the previous case's four finishes.
        finishes = 0;
        countFinishes();
        // The first pass ends the completion animation, the other three each end a "Blink" that
        // played once.
        for (int pass = 0; pass < 4; ++pass) {
            ASSERT_TRUE(stepToNextAnimation()) << pass;
            EXPECT_EQ(shown(), "girlBlink") << c.first << " " << pass;
            EXPECT_EQ(sprite()->getLoopCount(), 1);
        }
        EXPECT_EQ(finishes, 4);
        figure->removeFromParent();
    }
}

TEST_F(CustomerTest, WhileAngryEveryFinishedAnimationTurnsAngry) {
    COCustomer* customer = makeCustomer();
    KZEntity* mark = figure->getByKey("angerMark");
    customer->setup("girl", nullptr);
    customer->setAngry(true);
    EXPECT_TRUE(mark->getComponent<CO2DRenderable>()->getVisible());
    // Starts from an animation that is not angry, so the first pass tests the change to "Angry"
    // and the later ones its repetition.
    customer->play("Correct");
    countFinishes();
    for (int pass = 0; pass < 3; ++pass) {
        ASSERT_TRUE(stepToNextAnimation());
        EXPECT_EQ(shown(), "girlAngry") << pass;
        EXPECT_EQ(customer->priv()->currentGroup, CUSTOMER_ANGRY);
    }
    customer->setAngry(false);
    EXPECT_FALSE(mark->getComponent<CO2DRenderable>()->getVisible());
    // Predicted after setAngry(false), since the idle animation is drawn when the current "Angry"
    // ends.
    const int pick = nextPick(3);
    ASSERT_TRUE(stepToNextAnimation());
    EXPECT_EQ(shown(), "girl" + customerAnimationGroup(CUSTOMER_IDLE)[pick]);
}

TEST_F(CustomerTest, AClickIsPassedOnAsAServeWhicheverOrderTheTypeGives) {
    for (const char* type : {"customerSlot", "customerSlotBare"}) {
        COCustomer* customer = makeCustomer(type);
        ASSERT_NE(customer, nullptr) << type;
        // Goods can be dropped on the figure, and it has its own idle timer.
        EXPECT_NE(figure->getComponent<CO2DDropTarget>(), nullptr) << type;
        EXPECT_NE(figure->getComponent<COTimer>(), nullptr) << type;
        // A balloon whose customer gave up collects at each serve.
        KZEntity* balloonEntity = root->appendNewChild("");
        COCustomerBalloon* balloon = balloonEntity->addComponent<COCustomerBalloon>();
        balloon->priv()->customerEntity = figure;
        // The link to the figure and state 2 together make the balloon one that collects when
        // served.
        balloon->priv()->state = 2;
        customer->setup("girl", balloonEntity);
        // Raised directly on the mouse component, so no pointer position is involved; the click
        // must travel through the customer to the balloon.
        figure->getComponent<COMouse>()->eventLeftMouseClick.raise(figure);
        // Collected: the visit is over.
        EXPECT_EQ(balloon->priv()->state, 3) << type;
        // The sprite's end reaches the figure in either order.
        customer->play("Leave");
        countFinishes();
        ASSERT_TRUE(stepToNextAnimation()) << type;
        // What follows is a random idle animation, so only the departure from "Leave" is checked.
        EXPECT_NE(shown(), "girlLeave") << type;
        figure->removeFromParent();
    }
}

TEST_F(CustomerTest, AFigureWithoutAnAngerMarkSaysSo) {
    COCustomer* customer = makeCustomer("customerSlotBare");
    // Must exist before setAngry(), which looks for the mark and logs the failed lookup.
    LogCapture log;
    customer->setAngry(true);
    EXPECT_EQ(log.count("Trying to get child out of bounds!"), 1);
    // The missing mark costs one log line; the anger itself is still recorded.
    EXPECT_TRUE(customer->priv()->angry);
}

} // namespace
} // namespace play
