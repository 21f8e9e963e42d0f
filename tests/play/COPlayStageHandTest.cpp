// The player's hand: picking up and putting down, the layout around the pointer, the ninth-item
// limit, serving with labels in the hand, and the magical box's hint.
#include "PlayTestSupport.h"

#include "entity/KZEntitySystem.h"
#include "files/PLProfileSystem.h"
#include "items/COItem.h"
#include "scene/COMouse.h"

using play::PlayStageTest;

namespace {

class HandTest : public PlayStageTest {
public:
    void onPickedUp(KZEntity* item) { pickedUp.push_back(item); }
    void onPutDown(KZEntity* item) { putDown.push_back(item); }
    void onServeDone() { ++serves; }

protected:
    void SetUp() override {
        PlayStageTest::SetUp();
        for (const char* name :
             {"mall1_dept1_goods_red_apple", "mall1_dept1_label_red_apple", "magicalBox"}) {
            writePicture(name, 20, 20, 200, 0, 0);
            writePicture(std::string(name) + "_tmb", 10, 10, 200, 0, 0);
        }
        writePicture("itemMagicalBox_tmb", 10, 10, 0, 0, 200);
        stage = makeStageWithoutDay();
        stage->eventItemPickedUp.connect(this, &HandTest::onPickedUp);
        stage->eventItemPutDown.connect(this, &HandTest::onPutDown);
        stage->eventServeDone.connect(this, &HandTest::onServeDone);
        d = stage->priv();
    }

    // A shop item on the floor at (x, y), resting at z-order 3.
    KZEntity* floorItem(const std::string& picName, int x = 40, int y = 40) {
        KZEntityPtr entity = KZEntitySystem::instance()->createEntity("");
        COItem* item = entity->addComponent<COItem>();
        entity->addComponent<COMouse>();
        item->setPicName(picName);
        item->setX(x);
        item->setY(y);
        stageEntity->addChild(entity, 3);
        return entity.get();
    }
    static KZ2DVec centre(KZEntity* entity) {
        CO2DNode* node = entity->getComponent<CO2DNode>();
        return {node->getPos().x + node->getWidth() / 2, node->getPos().y + node->getHeight() / 2};
    }

    COPlayStage* stage = nullptr;
    COPlayStagePrivate* d = nullptr;
    std::vector<KZEntity*> pickedUp;
    std::vector<KZEntity*> putDown;
    int serves = 0;
};

TEST_F(HandTest, TheHandFollowsThePointerInRowsOfThree) {
    hover(300, 200);
    std::vector<KZEntity*> items;
    for (int i = 0; i < 4; ++i) {
        items.push_back(floorItem("mall1_dept1_goods_red_apple"));
        ASSERT_TRUE(stage->pickUpItem(items.back()));
    }
    EXPECT_EQ(pickedUp, items);
    EXPECT_EQ(stage->getLastAction(), "addToStack");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(items[i]->zOrder(), 1000 + i);
        EXPECT_FALSE(items[i]->getComponent<COMouse>()->getPickEnabled());
        EXPECT_EQ(items[i]->getComponent<CO2DAnim>()->getResourceName(),
                  "mall1_dept1_goods_red_apple_tmb");
    }
    // The newest takes the first cell, 5 left of and 25 above the pointer; the oldest of four
    // starts the second row.
    EXPECT_FLOAT_EQ(centre(items[3]).x, 295.0f);
    EXPECT_FLOAT_EQ(centre(items[3]).y, 175.0f);
    EXPECT_FLOAT_EQ(centre(items[2]).x, 350.0f);
    EXPECT_FLOAT_EQ(centre(items[1]).x, 405.0f);
    EXPECT_FLOAT_EQ(centre(items[0]).x, 295.0f);
    EXPECT_FLOAT_EQ(centre(items[0]).y, 230.0f);

    // At either edge of the columns every window shows (128 to 1152) the rows move in just
    // far enough to show whole; the thumbnails are 10 wide.
    hover(100, 120);
    EXPECT_FLOAT_EQ(centre(items[3]).x, 133.0f);
    EXPECT_FLOAT_EQ(centre(items[3]).y, 95.0f);
    hover(1150, 120);
    EXPECT_FLOAT_EQ(centre(items[1]).x, 1147.0f);
    EXPECT_FLOAT_EQ(centre(items[3]).x, 1037.0f);
    EXPECT_FLOAT_EQ(centre(items[3]).y, 95.0f);

    // During a drag of the hand the former hand sits 50 pixels further right.
    d->draggedItems.swap(d->carriedItems);
    d->dragging = true;
    stage->arrangeCarriedItems(0, 0, 100, 120);
    EXPECT_FLOAT_EQ(centre(items[3]).x, 145.0f);
    stage->arrangeCarriedItems(0, 0, 1000, 120);
    EXPECT_FLOAT_EQ(centre(items[1]).x, 1147.0f);
    EXPECT_EQ(stage->getCarriedAndDraggedItems(), items);
}

TEST_F(HandTest, ATenthItemAndTheSameItemTwiceAreRefused) {
    std::vector<KZEntity*> items;
    for (int i = 0; i < 9; ++i) {
        items.push_back(floorItem("mall1_dept1_goods_red_apple"));
        ASSERT_TRUE(stage->pickUpItem(items.back()));
    }
    KZEntity* tenth = floorItem("mall1_dept1_goods_red_apple");
    EXPECT_FALSE(stage->pickUpItem(tenth));
    stage->putDownItem(items[4], false);
    EXPECT_FALSE(stage->pickUpItem(items[0]));
    EXPECT_TRUE(stage->pickUpItem(tenth));
    EXPECT_EQ(stage->getCarriedItems().size(), 9u);
    EXPECT_EQ(tenth->zOrder(), 1008);
    EXPECT_EQ(pickedUp.size(), 10u);
}

TEST_F(HandTest, PuttingDownReturnsTheItemHome) {
    hover(300, 200);
    KZEntity* apple = floorItem("mall1_dept1_goods_red_apple", 40, 50);
    ASSERT_TRUE(stage->pickUpItem(apple));
    d->handChanged = false;
    stage->putDownItem(apple, false);
    EXPECT_TRUE(stage->getCarriedItems().empty());
    EXPECT_EQ(apple->zOrder(), 3);
    EXPECT_FLOAT_EQ(apple->getComponent<CO2DNode>()->getPos().x, 40.0f);
    EXPECT_FLOAT_EQ(apple->getComponent<CO2DNode>()->getPos().y, 50.0f);
    EXPECT_EQ(apple->getComponent<CO2DAnim>()->getResourceName(), "mall1_dept1_goods_red_apple");
    EXPECT_TRUE(apple->getComponent<COMouse>()->getPickEnabled());
    EXPECT_TRUE(d->handChanged);

    // An item in neither list is only made pickable again and reported.
    KZEntity* loose = floorItem("mall1_dept1_goods_red_apple");
    loose->getComponent<COMouse>()->setPickEnabled(false);
    stage->putDownItem(loose, false);
    EXPECT_TRUE(loose->getComponent<COMouse>()->getPickEnabled());
    EXPECT_EQ(putDown, (std::vector<KZEntity*>{apple, loose}));
}

TEST_F(HandTest, ServingPutsDownEveryLabelAndHonoursPauseAndLocks) {
    KZEntity* apple = floorItem("mall1_dept1_goods_red_apple");
    KZEntity* first = floorItem("mall1_dept1_label_red_apple");
    KZEntity* second = floorItem("mall1_dept1_label_red_apple");
    d->restockQueue.push_back(first);
    for (KZEntity* item : {first, second, apple}) {
        ASSERT_TRUE(stage->pickUpItem(item));
    }
    // Taken into the hand, a label is no longer queued.
    EXPECT_TRUE(d->restockQueue.empty());

    stage->pause(false);
    stage->serveCustomers(nullptr, 0, 0);
    EXPECT_EQ(serves, 0);
    stage->resume(false);
    tutorialLockServe = tutorialLockRightClick = true;
    stage->serveCustomers(nullptr, 0, 0);
    EXPECT_EQ(serves, 0);
    tutorialLockServe = false;

    // Two labels side by side both leave the hand.
    stage->serveCustomers(nullptr, 0, 0);
    EXPECT_EQ(serves, 1);
    EXPECT_FALSE(d->serving);
    EXPECT_EQ(stage->getCarriedItems(), std::vector<KZEntity*>{apple});

    // The right button serves too.
    push(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_DOWN, 5, 5, 1);
    push(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_UP, 5, 5, 1);
    input->update();
    EXPECT_EQ(serves, 2);
}

TEST_F(HandTest, AMagicalBoxPutBackReturnsItsHintAndLeavesTheFloor) {
    // The fixture's profile has no hint slots: the counter is capped at 0 from above.
    writeAsset("floor/hintLimit.xml", play::table({{"level", "hint"}, {"1", "12"}}));
    GameDataTables::destroy();
    MRK3Save::setHint(0);
    stage->useMagicalBox();
    EXPECT_EQ(MRK3Save::getHint(), 0) << "none held, none taken";
    ASSERT_NE(PLProfileSystem::instance()->getUserSet(), nullptr);
    EXPECT_EQ(PLProfileSystem::instance()->getUserSet()->getInt("hint"), 0) << "nothing below 0";
    KZEntity* box = floorItem("magicalBox");
    ASSERT_TRUE(stage->pickUpItem(box));
    EXPECT_EQ(box->getComponent<CO2DAnim>()->getResourceName(), "itemMagicalBox_tmb");
    KZEntityPtr keep(box);
    stage->putDownItem(box, false);
    EXPECT_EQ(MRK3Save::getHint(), 0);
    EXPECT_EQ(box->getParent(), nullptr);
}

// Hints held above the box's limit (won with a bigger box in another mall): a box taken costs
// one, and put back gives that one back.
TEST_F(HandTest, ABoxTakenAboveTheLimitIsGivenBackWhole) {
    writeAsset("floor/hintLimit.xml", play::table({{"level", "hint"}, {"1", "10"}}));
    GameDataTables::destroy();
    MRK3Save::setStationUpgrade("magicalBox", "Slot", 1);
    PLProfileSystem::instance()->getUserSet()->setInt("hint", 15);
    stage->useMagicalBox();
    EXPECT_EQ(MRK3Save::getHint(), 14) << "a spend above the limit costs one";
    KZEntity* box = floorItem("magicalBox");
    ASSERT_TRUE(stage->pickUpItem(box));
    KZEntityPtr keep(box);
    stage->putDownItem(box, false);
    EXPECT_EQ(MRK3Save::getHint(), 15);
}

TEST_F(HandTest, ClearingTheHandEmptiesIt) {
    for (const char* name : {"mall1_dept1_goods_red_apple", "mall1_dept1_label_red_apple"}) {
        ASSERT_TRUE(stage->pickUpItem(floorItem(name)));
    }
    stage->clearHand();
    EXPECT_TRUE(stage->getCarriedItems().empty());
    EXPECT_EQ(putDown.size(), 2u);
}

} // namespace
