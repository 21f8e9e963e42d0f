// A tutorial started on the generated fruit department as the stage starts one, played through
// the input queue: a click, taking a red apple through the blocker's window (a drag let go
// anywhere takes nothing), putting it back, and a drag the drag lock refuses; on the first day,
// an apple dragged onto the customer before the step to take it has passed.
#include "game/GameTestSupport.h"

#include "base/MRK3Save.h"
#include "items/COItem.h"
#include "items/COItemGoods.h"
#include "play/COCustomerBalloon.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DNode.h"
#include "support/ImageFiles.h"
#include "support/LogCapture.h"
#include "tutorial/COTutorial.h"
#include "ui/CO2DPLText.h"
#include "ui/COTimer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

class TutorialPlaythroughTest : public GeneratedAssetsTest {
protected:
    // The first registered shelf goods of that name and colour.
    KZEntity* shelfGoods(const std::string& name, const std::string& color) {
        const std::vector<KZEntity*> goods = stage->getGoodsItems(name, color);
        return goods.empty() ? nullptr : goods.front();
    }
    void shoot(const std::string& name) {
        drawTree(1);
        EXPECT_TRUE(testimg::saveTestPicture("tutorial-" + name + ".png", kLayoutWidth,
                                             kLayoutHeight, pixels));
    }
    KZ2DVec at(KZEntity* entity) { return centreOf(entity); }
    using GeneratedAssetsTest::at;
    static KZEntity* restockStation(COPlayStagePrivate* d) {
        auto levels = d->stations.find("restock");
        return levels == d->stations.end() || levels->second.empty()
                   ? nullptr
                   : levels->second.begin()->second;
    }
    static std::string balloonText(COTutorial* tutorial) {
        KZEntity* text = tutorial->balloon() ? tutorial->balloon()->getByKey("text") : nullptr;
        CO2DPLText* label = text ? text->getComponent<CO2DPLText>() : nullptr;
        return label ? label->getText() : "<no text>";
    }

    COPlayStage* stage = nullptr;
};

TEST_F(TutorialPlaythroughTest, AScriptLeadsThePlayerThroughTheFruitFloor) {
    LogCapture log;
    newPlayer("Tia");
    MRK3Save::setMode(true);
    MRK3Save::setNumPlay(2);
    std::filesystem::copy_file(std::string(MERCANTO_FIXTURES_DIR) + "/tutorial/demoApples.kzc",
                               work + "/assets/entityTypes/tutorial/demoApples.kzc");
    KZEntity* stageEntity = root()->appendNewChild("Rio_Fruit");
    run(0.5);
    stage = stageEntity->getComponent<COPlayStage>();
    COPlayStagePrivate* d = stage->priv();
    click(640, 612); // the intro pad's start
    run(3.5);
    ASSERT_FALSE(globalPause);

    // Started as the stage starts its tutorials.
    d->tutorialPending = true;
    KZEntity* entity = stageEntity->addNewChild(998, "tutorial");
    COTutorial* tutorial = entity->getComponent<COTutorial>();
    COTutorial::start("demoApples", tutorial, nullptr);
    entity->changeZOrder(999, false);
    d->tutorial = entity;
    run(0.1);
    ASSERT_NE(tutorial->balloon(), nullptr);
    EXPECT_EQ(tutorial->blocker()->zOrder(), 998);
    shoot("greeting");
    // The balloon's paper, the veil over the floor and the window over the red apples.
    expectNear(640, 240, Rgb{253, 250, 240}, 12, "the balloon");
    // The sky (about 600 in sum) under the veil.
    const Rgb veiled = at(1000, 120);
    EXPECT_LT(veiled.r + veiled.g + veiled.b, 400) << "the veil darkens the floor";
    KZEntity* red = shelfGoods("apple", "red");
    KZEntity* green = shelfGoods("apple", "green");
    ASSERT_NE(red, nullptr);
    ASSERT_NE(green, nullptr);
    const KZ2DVec redAt = at(red);
    const Rgb apple = at(static_cast<int>(redAt.x), static_cast<int>(redAt.y));
    EXPECT_GT(apple.r, 150) << "the red apple shows through the window";

    click(200, 120);
    run(0.1);
    EXPECT_EQ(tutorial->stepNumber(), 2);
    // A green apple lies under the veil; the red one answers.
    clickOn(green);
    run(0.1);
    EXPECT_TRUE(d->carriedItems.empty());
    // Dragged off and let go at the screen's corner, the red apple goes back to its shelf and
    // the step still waits for it in the hand.
    drag(static_cast<int>(redAt.x), static_cast<int>(redAt.y), 4, 764);
    run(0.1);
    EXPECT_TRUE(d->carriedItems.empty());
    EXPECT_FALSE(d->dragging);
    EXPECT_FLOAT_EQ(at(red).x, redAt.x);
    EXPECT_FLOAT_EQ(at(red).y, redAt.y);
    EXPECT_EQ(tutorial->stepNumber(), 2);
    clickOn(red);
    run(0.1);
    ASSERT_EQ(d->carriedItems.size(), 1u);
    EXPECT_EQ(tutorial->stepNumber(), 3);

    // Put back on its place on the floor.
    KZEntity* redPlace = nullptr;
    for (int i = 0; i < stageEntity->getNumChildren(); ++i) {
        COItem* item = stageEntity->getChildAt(i)->getComponent<COItem>();
        if (item && item->getPicName() == "mall1_dept1_revertArea_red_apple") {
            redPlace = stageEntity->getChildAt(i);
        }
    }
    ASSERT_NE(redPlace, nullptr);
    clickOn(redPlace);
    run(0.1);
    EXPECT_TRUE(d->carriedItems.empty());
    EXPECT_EQ(tutorial->stepNumber(), 4);
    EXPECT_TRUE(tutorialLockDrag);

    // The drag lock ends a drag where it began: the press takes the apple as a click would,
    // and nothing follows the pointer.
    const KZ2DVec from = at(red);
    drag(static_cast<int>(from.x), static_cast<int>(from.y), 700, 300);
    run(0.1);
    shoot("no-drag");
    const KZ2DVec after = at(red);
    EXPECT_FLOAT_EQ(after.x, from.x);
    EXPECT_FLOAT_EQ(after.y, from.y);
    ASSERT_EQ(d->carriedItems.size(), 1u);
    EXPECT_EQ(tutorial->stepNumber(), 5) << "the script is over";
    EXPECT_EQ(log.count("[error]"), 0) << log.text();
}

} // namespace

// A balloon's OK stands clear of the balloon's drawn border, its rounded corners included: the
// OK's box lies inside the outline drawn 4 pixels in, less its stroke and a few pixels more.
TEST_F(TutorialPlaythroughTest, TheBalloonsOkStandsInsideItsBorder) {
    const struct {
        const char* type;
        float radius; // of the drawn outline's corners
    } balloons[] = {{"smallTutorialBalloon", 24.0f},
                    {"bigTutorialBalloon", 28.0f},
                    {"wideTutorialBalloon", 24.0f}};
    newPlayer("Tia");
    for (const auto& b : balloons) {
        SCOPED_TRACE(b.type);
        KZEntityPtr balloon(root()->appendNewChild(b.type));
        CO2DNode* node = balloon->getComponent<CO2DNode>();
        ASSERT_NE(node, nullptr);
        node->setPos(100.0f, 100.0f);
        KZEntity* ok = balloon->getByKey("ok");
        ASSERT_NE(ok, nullptr);
        run(0.1);
        drawTree(1);
        EXPECT_TRUE(testimg::saveTestPicture(std::string("tutorial-") + b.type + ".png",
                                             kLayoutWidth, kLayoutHeight, pixels));
        // The inner edge of the stroke, then a margin of 4 pixels.
        const float inset = 4.0f + 2.0f + 4.0f;
        const float left = inset, top = inset;
        const float right = node->getWidth() - inset, bottom = node->getHeight() - inset;
        const float radius = b.radius - 6.0f;
        CO2DNode* button = ok->getComponent<CO2DNode>();
        for (const KZ2DVec corner :
             {KZ2DVec(0, 0), KZ2DVec(button->getWidth(), 0), KZ2DVec(0, button->getHeight()),
              KZ2DVec(button->getWidth(), button->getHeight())}) {
            const KZ2DVec p = node->screenToLocal(button->localToScreen(corner));
            EXPECT_GE(p.x, left);
            EXPECT_LE(p.x, right);
            EXPECT_GE(p.y, top);
            EXPECT_LE(p.y, bottom);
            // Within a corner's square, within its arc.
            const float cx = std::clamp(p.x, left + radius, right - radius);
            const float cy = std::clamp(p.y, top + radius, bottom - radius);
            EXPECT_LE(std::hypot(p.x - cx, p.y - cy), radius) << p.x << "," << p.y;
        }
        KZEntityPtr gone = balloon->removeFromParent();
    }
}

// The Skip every tutorial of a day brings shows whole, a margin below the top edge (the
// narrow window shows the layout's top row at its own), above the band that the pop-ups over
// the balloons rise into, and within the columns every window shows.
TEST_F(TutorialPlaythroughTest, TheSkipStandsClearOfTheTopEdge) {
    newPlayer("Tia");
    KZEntityPtr skip(root()->appendNewChild("tutorialSkip"));
    run(0.1);
    EXPECT_EQ(placeholdersShown(), std::vector<std::string>{});
    drawTree(1);
    EXPECT_TRUE(testimg::saveTestPicture("tutorial-skip.png", kLayoutWidth, kLayoutHeight,
                                         pixels));
    int top = kLayoutHeight, bottom = -1, left = kLayoutWidth, right = -1;
    for (int y = 0; y < 120; ++y) {
        for (int x = 900; x < kLayoutWidth; ++x) {
            const Rgb c = at(x, y);
            if (c.r + c.g + c.b > 60) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    ASSERT_GE(bottom, 0) << "the button is drawn";
    EXPECT_GE(top, 6);
    EXPECT_LE(bottom, 54);
    EXPECT_GE(left, 128);
    EXPECT_LE(right, 1152);
}

// On the first day, while the step waits for the red apple in the hand, dragging it straight onto
// her balloon hands nothing over: the apple goes back as from a drop anywhere else and she keeps
// waiting, so the serving step after it can still be done and the tutorial ends on an open shop.
TEST_F(TutorialPlaythroughTest, AnAppleDroppedOnHerBalloonBeforeItIsTakenGoesBack) {
    LogCapture log;
    newPlayer("Mo");
    MRK3Save::setMode(true);
    KZEntity* stageEntity = root()->appendNewChild("Rio_Fruit");
    stage = stageEntity->getComponent<COPlayStage>();
    ASSERT_NE(stage, nullptr);
    stage->setTutorial(1);
    COPlayStagePrivate* d = stage->priv();
    run(0.5);
    ASSERT_NE(d->tutorial, nullptr);
    COTutorial* tutorial = d->tutorial->getComponent<COTutorial>();
    clickOn(d->introPad, "pad.ok");
    run(0.3);
    clickOn(tutorial->balloon(), "ok");
    run(0.2);
    ASSERT_EQ(tutorial->stepNumber(), 2);

    // Pressed on the apple's own picture: fruit is not square.
    KZEntity* red = shelfGoods("apple", "red");
    ASSERT_NE(red, nullptr);
    CO2DNode* node = red->getComponent<CO2DNode>();
    KZ2DVec from(-1.0f, -1.0f);
    for (int y = 0; y < static_cast<int>(node->getHeight()) && from.x < 0; y += 2) {
        for (int x = 0; x < static_cast<int>(node->getWidth()); x += 2) {
            if (red->getComponent<COItemGoods>()->hitTest(red, x, y)) {
                from = node->localToScreen(KZ2DVec(x + 1.0f, y + 1.0f));
                break;
            }
        }
    }
    ASSERT_GE(from.x, 0.0f) << "the apple shows no picture";
    KZEntity* her = d->customerBalloons.at(1);
    COCustomerBalloon* balloon = her->getComponent<COCustomerBalloon>();
    const KZ2DVec to = centreOf(her);
    ASSERT_TRUE(balloon->hasCustomer());
    drag(static_cast<int>(from.x), static_cast<int>(from.y), static_cast<int>(to.x),
         static_cast<int>(to.y));
    run(2.0);
    EXPECT_TRUE(d->carriedItems.empty());
    EXPECT_FALSE(d->dragging);
    ASSERT_TRUE(balloon->hasCustomer()) << "she was served by the drop and left";
    ASSERT_EQ(balloon->getRequests().size(), 1u);
    EXPECT_FALSE(balloon->getRequests()[0].fulfilled);
    EXPECT_EQ(tutorial->stepNumber(), 2);

    click(static_cast<int>(from.x), static_cast<int>(from.y));
    run(0.2);
    ASSERT_EQ(tutorial->stepNumber(), 3);
    clickOn(her);
    run(0.2);
    ASSERT_EQ(tutorial->stepNumber(), 4) << "the serving step waits for her";
    clickOn(d->labelEntries["apple"]["red"].label);
    run(0.2);
    clickOn(restockStation(d));
    run(0.2);
    ASSERT_EQ(tutorial->stepNumber(), 5);
    clickOn(tutorial->balloon(), "ok");
    run(0.2);
    EXPECT_EQ(d->tutorial, nullptr);
    run(3.5);
    EXPECT_FALSE(globalPause);
    EXPECT_EQ(d->dayTimer->state, TIMER_RUNNING);
    EXPECT_EQ(log.count("[error]"), 0) << log.text();
}

// The first day teaches only what works all that day: its label goes to the restock station by
// the hand, as every label after the tutorial does, and no balloon speaks of the right button,
// which takes and serves nothing on that day.
TEST_F(TutorialPlaythroughTest, TheFirstDaysWordsSayWhatWorksThatDay) {
    LogCapture log;
    newPlayer("Lu");
    MRK3Save::setMode(true);
    KZEntity* stageEntity = root()->appendNewChild("Rio_Fruit");
    stage = stageEntity->getComponent<COPlayStage>();
    ASSERT_NE(stage, nullptr);
    stage->setTutorial(1);
    COPlayStagePrivate* d = stage->priv();
    run(0.5);
    ASSERT_NE(d->tutorial, nullptr);
    COTutorial* tutorial = d->tutorial->getComponent<COTutorial>();
    clickOn(d->introPad, "pad.ok");
    run(0.3);
    auto noRightButton = [&] {
        const std::string text = balloonText(tutorial);
        EXPECT_EQ(text.find("ight-click"), std::string::npos) << text;
        EXPECT_EQ(text.find("ight button"), std::string::npos) << text;
    };
    noRightButton();
    clickOn(tutorial->balloon(), "ok");
    run(0.2);
    ASSERT_EQ(tutorial->stepNumber(), 2);
    noRightButton();
    clickOn(shelfGoods("apple", "red"));
    run(0.2);
    ASSERT_EQ(tutorial->stepNumber(), 3);
    noRightButton();
    clickOn(d->customerBalloons.at(1));
    run(0.2);
    ASSERT_EQ(tutorial->stepNumber(), 4);
    noRightButton();
    EXPECT_NE(balloonText(tutorial).find("restock"), std::string::npos) << balloonText(tutorial);
    shoot("first-day-restock");
    // The words end clear of the balloon's right border.
    expectNear(610, 490, Rgb{250, 242, 223}, 10, "the balloon's paper after the last line");

    // The label goes by the hand: taken, then put on the restock station.
    KZEntity* label = d->labelEntries["apple"]["red"].label;
    clickOn(label);
    run(0.2);
    ASSERT_EQ(d->carriedItems, std::vector<KZEntity*>{label});
    EXPECT_EQ(tutorial->stepNumber(), 4);
    clickOn(restockStation(d));
    run(0.2);
    EXPECT_TRUE(d->carriedItems.empty());
    ASSERT_EQ(tutorial->stepNumber(), 5);
    noRightButton();
    EXPECT_NE(balloonText(tutorial).find("restock station"), std::string::npos)
        << balloonText(tutorial);
    shoot("first-day-well-done");
    clickOn(tutorial->balloon(), "ok");
    run(0.2);
    ASSERT_EQ(d->tutorial, nullptr);
    run(3.5);

    // For the rest of the day the right button queues no label and serves nobody.
    KZEntity* green = d->labelEntries["apple"]["green"].label;
    ASSERT_NE(green, nullptr);
    const std::size_t queued = d->restockQueue.size();
    clickOn(green, 1);
    run(0.2);
    EXPECT_EQ(d->restockQueue.size(), queued);
    EXPECT_EQ(log.count("[error]"), 0) << log.text();
}
