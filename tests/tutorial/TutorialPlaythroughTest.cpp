// A tutorial started on the generated fruit department as the stage starts one, played through
// the input queue: a click, taking a red apple through the blocker's window (a drag let go
// anywhere takes nothing), putting it back, and a drag the drag lock refuses.
#include "game/GameTestSupport.h"

#include "base/MRK3Save.h"
#include "items/COItem.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "support/ImageFiles.h"
#include "support/LogCapture.h"
#include "tutorial/COTutorial.h"
#include "ui/COTimer.h"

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
