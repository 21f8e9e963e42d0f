// Goods: copies of shelf goods into the hand, the refusals, drops handed on by what lies under
// the pointer (each ending the hand's drag once), the right-click serve, stacks, the floor's
// removal and restock, the sale icon and the bounce.
#include "items/StageItemTestSupport.h"

#include "items/COItemShowPoint.h"
#include "items/COItemStation.h"
#include "scene/COAnimate.h"

#include <functional>
#include <vector>

namespace items {
namespace {

// Adds a 60 x 80 vase to the stage fixture but does not open the stage. Each test calls open()
// itself, after any assets or settings of its own.
class GoodsTest : public StageItemTest {
protected:
    void SetUp() override {
        StageItemTest::SetUp();
        writePicture("mall1_dept1_goods_blue_vase", 60, 80, 0, 0, 200);
    }

public:
    // Public because the tests are classes derived from this one, and a derived class may not form
    // a pointer to a protected member as &GoodsTest::onGoodsRemoved.
    void onGoodsRemoved(KZEntity*, KZEntity* goods) { removedFromPoint.push_back(goods); }

protected:
    std::vector<KZEntity*> removedFromPoint;
};

// The word right after the goods' name picks the kind. In red_apple_dye that is dye; in
// red_apple_big_dye it is big, so the later dye is ignored and the goods stay plain. Six of the
// seven names are red apples, and the repair goods are filed under their own name and colour.
TEST_F(GoodsTest, TheNameDecidesTheGoodsKind) {
    open();
    const std::pair<const char*, int> cases[] = {
        {"mall1_dept1_goods_red_apple", ITEM_GOODS},
        {"mall1_dept1_goods_red_apple_assembled", ITEM_GOODS_ASSEMBLED},
        {"mall1_dept1_goods_red_apple_addOn", ITEM_GOODS_ADDON},
        {"mall1_dept1_goods_red_apple_dye", ITEM_GOODS_DYE},
        {"mall1_dept1_goods_noColor_repair1_repair", ITEM_GOODS_REPAIR},
        {"mall1_dept1_goods_red_apple_3x3", ITEM_GOODS_3X3},
        {"mall1_dept1_goods_red_apple_big_dye", ITEM_GOODS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        KZEntity* entity = goods(c.first, 0, 0);
        EXPECT_EQ(entity->getComponent<COItem>()->getKind(), c.second);
        ASSERT_NE(goodsOf(entity), nullptr);
        EXPECT_NE(entity->getComponent<CO2DDropTarget>(), nullptr);
        EXPECT_NE(entity->getComponent<COAnimate>(), nullptr);
    }
    // Every one of them registered as goods of the floor.
    EXPECT_EQ(d->goodsItems["apple"]["red"].size(), 6u);
}

TEST_F(GoodsTest, AClickOnShelfGoodsCarriesACopyAndTakesTheShelfGoodsOff) {
    open();
    KZEntity* shelf = goods(kRedApple, 40, 40);
    // Counted before the click: the copy adds one child, and the shelf goods stay a child of the
    // stage although they are hidden.
    const int children = stageEntity->getNumChildren();
    click(50, 50);
    ASSERT_EQ(d->carriedItems.size(), 1u);
    KZEntity* copy = d->carriedItems[0];
    EXPECT_NE(copy, shelf);
    EXPECT_EQ(copy->getParent(), stageEntity);
    EXPECT_EQ(stageEntity->getNumChildren(), children + 1);
    EXPECT_FALSE(goodsOf(copy)->priv()->shelfGoods);
    // Goods in the hand show their thumbnail.
    EXPECT_EQ(shown(copy), std::string(kRedApple) + "_tmb");
    // Taking goods off the shelf changes their state and hides them. They stay listed in
    // goodsItems, so the floor count has to go by state and not by the length of that list.
    EXPECT_EQ(goodsOf(shelf)->getState(), GOODS_REMOVED);
    EXPECT_FALSE(visible(shelf));
    EXPECT_EQ(stage->countGoodsOnFloor("apple", "red"), 0);
    // Copies are not floor goods of their own.
    EXPECT_EQ(d->goodsItems["apple"]["red"], std::vector<KZEntity*>{shelf});

    // Removed shelf goods ignore clicks; a carried copy clicked again stays carried.
    goodsOf(shelf)->onClick(shelf);
    // The handlers are called directly because the hidden shelf goods could not be reached with
    // the pointer.
    goodsOf(copy)->onClick(copy);
    EXPECT_EQ(d->carriedItems.size(), 1u);
    EXPECT_EQ(stageEntity->getNumChildren(), children + 1);
    EXPECT_EQ(goodsOf(copy)->getState(), GOODS_CARRIED);
}

TEST_F(GoodsTest, AFullHandLeavesNoCopyAndTheShelfGoodsWhereTheyStand) {
    open();
    // Nine items fill the hand, so the click below asks for a tenth place.
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(stage->pickUpItem(goods(kGreenApple, 200, 200)));
    }
    KZEntity* shelf = goods(kRedApple, 40, 40);
    KZEntity* point = stageEntity->appendNewChild("");
    COItemShowPoint* showPoint = point->addComponent<COItemShowPoint>();
    showPoint->eventGoodsRemoved.connect(this, &GoodsTest::onGoodsRemoved);
    // Links both ways: the show point knows its goods, and the goods point back to it. Both ends
    // are checked again after the refusal.
    showPoint->setGoods(shelf);
    ASSERT_EQ(goodsOf(shelf)->priv()->showPoint, point);
    const int children = stageEntity->getNumChildren();

    click(50, 50);
    // An update of no length lets anything that waits for the next frame happen before the
    // children are counted, while no animation moves on.
    stageEntity->update(0.0f);
    EXPECT_EQ(stageEntity->getNumChildren(), children);
    EXPECT_EQ(goodsOf(shelf)->getState(), GOODS_ON_FLOOR);
    EXPECT_TRUE(visible(shelf));
    EXPECT_EQ(d->carriedItems.size(), 9u);
    // The show point was handed back before the copy went.
    EXPECT_EQ(showPoint->getGoods(), shelf);
    EXPECT_EQ(goodsOf(shelf)->priv()->showPoint, point);

    // A carried copy clicked with a full hand is refused and still counts as carried.
    KZEntity* loose = goods(kRedApple, 100, 100);
    // Clearing the flag makes these goods count as a copy, so the click tries to pick up the goods
    // themselves and makes no copy of them.
    goodsOf(loose)->priv()->shelfGoods = false;
    goodsOf(loose)->onClick(loose);
    EXPECT_EQ(goodsOf(loose)->getState(), GOODS_CARRIED);
    EXPECT_EQ(d->carriedItems.size(), 9u);
}

TEST_F(GoodsTest, ACopyOfGoodsOnAShowPointTakesTheShowPointAlong) {
    open();
    KZEntity* shelf = goods(kRedApple, 40, 40);
    KZEntity* point = stageEntity->appendNewChild("");
    COItemShowPoint* showPoint = point->addComponent<COItemShowPoint>();
    showPoint->setGoods(shelf);
    // With room in the hand the copy keeps the show point, and the shelf goods' own link is
    // cleared, so the point never has two goods claiming it.
    click(50, 50);
    ASSERT_EQ(d->carriedItems.size(), 1u);
    KZEntity* copy = d->carriedItems[0];
    EXPECT_EQ(showPoint->getGoods(), copy);
    EXPECT_EQ(goodsOf(copy)->priv()->showPoint, point);
    EXPECT_EQ(goodsOf(shelf)->priv()->showPoint, nullptr);
}

// Drops: the hand of two copies is set aside while the drag carries shelf goods, and comes back
// when the drag ends, whatever took the drop.
TEST_F(GoodsTest, EveryDropEndsTheDragOfTheHandOnce) {
    open();
    KZEntity* red = goods(kRedApple, 40, 40);
    KZEntity* green = goods(kGreenApple, 80, 40);
    click(50, 50);
    click(90, 50);
    // Two copies are in the hand. Every case below must leave the same entities in the same order.
    const std::vector<KZEntity*> hand = d->carriedItems;
    ASSERT_EQ(hand.size(), 2u);
    KZEntity* balloon = stageEntity->appendNewChild("balloon");
    // The drop on a balloon is recognised through this table, so the entity has to be entered as a
    // customer's balloon and not merely stand on the stage.
    d->customerBalloons[1] = balloon;
    KZEntity* repair = goods(kRepair, 160, 40);
    KZEntity* bin = goods(kBin, 400, 200);
    ASSERT_EQ(bin->getComponent<COItem>()->getKind(), ITEM_BIN);
    KZEntity* binned = goods(kGreenApple, 200, 40);
    goods(kGreenApple, 500, 200); // other goods, on no show point

    // One row for each thing that can lie under the pointer. The labels are the log lines expected
    // once each, and ends is how many handlers close the drop: the balloon's child logs 3.2 and
    // passes the drop to the balloon, which logs 3.1, so that row ends twice.
    struct Case {
        const char* what;
        KZEntity* dragged;
        int x, y;
        std::vector<const char*> labels;
        int ends; // "3.9" lines: one a drop, one more for each handed-on drop
    };
    // Four of the cases drag this same apple, so each relies on the one before having brought it
    // home and left it on the floor.
    KZEntity* shelf = goods(kRedApple, 120, 40);
    const Case cases[] = {
        {"floor", shelf, 600, 350, {}, 1},
        {"balloon", shelf, 310, 110, {"3.1"}, 1},
        {"balloon's child", shelf, 345, 105, {"3.2", "3.1"}, 2},
        {"other goods", shelf, 505, 205, {"3.7"}, 1},
        {"repair goods on the bin", repair, 405, 205, {"3.8"}, 1},
        {"goods on the bin", binned, 405, 205, {"3.6"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        putDown.clear();
        // A fresh capture for each case keeps the counts from adding up over the rows.
        LogCapture log;
        const KZ2DVec home = posOf(c.dragged);
        const KZ2DVec at = home;
        // The goods are taken 5 pixels inside their top left corner, wherever they currently
        // stand.
        drag(static_cast<int>(at.x) + 5, static_cast<int>(at.y) + 5, c.x, c.y);
        EXPECT_FALSE(d->dragging);
        EXPECT_EQ(d->carriedItems, hand);
        EXPECT_TRUE(d->draggedItems.empty());
        // The dragged goods are reported as put down once, even in the row where two handlers end
        // the drop. The copies set aside are not reported at all.
        EXPECT_EQ(putDown, std::vector<KZEntity*>{c.dragged});
        EXPECT_EQ(log.count("] 3.9"), c.ends);
        for (const char* label : c.labels) {
            EXPECT_EQ(log.count(std::string("] ") + label), 1) << label;
        }
        // On the bare floor no target is logged; elsewhere there is one target line for each
        // handler that ran.
        EXPECT_EQ(log.count("target : 0x"), c.labels.empty() ? 0 : c.ends);
        // Back home, showing its picture, at its resting z-order.
        EXPECT_FLOAT_EQ(posOf(c.dragged).x, home.x);
        EXPECT_FLOAT_EQ(posOf(c.dragged).y, home.y);
        // The lift during the drag is undone, also for the goods the bin has taken.
        EXPECT_EQ(c.dragged->zOrder(), 3);
        EXPECT_EQ(shown(c.dragged), c.dragged->getComponent<COItem>()->getPicName());
        // Only what the bin took left the floor.
        EXPECT_EQ(goodsOf(c.dragged)->getState() == GOODS_REMOVED, c.dragged == binned);
    }
    EXPECT_TRUE(bin->getComponent<COItemStation>()->priv()->gotGarbage);
    // The dragged shelf goods themselves travelled: no copy was made for them.
    EXPECT_EQ(goodsOf(shelf)->priv()->shelfGoods, true);
    EXPECT_EQ(goodsOf(red)->getState(), GOODS_REMOVED);
    EXPECT_EQ(goodsOf(green)->getState(), GOODS_REMOVED);
}

// The bin answers while the goods are still held over it, before any release. Repair goods cannot
// be thrown away, so neither the bin nor the goods react.
TEST_F(GoodsTest, GoodsDraggedOverTheBinLightItUpUnlessTheyAreRepairGoods) {
    open();
    KZEntity* bin = goods(kBin, 400, 200);
    for (const char* name : {kRedApple, kRepair}) {
        SCOPED_TRACE(name);
        const bool binnable = std::string(name) != kRepair;
        KZEntity* dragged = goods(name, 40, 40);
        press(45, 45);
        // The first move of 15 pixels starts the drag; the second carries the goods over the bin.
        moveTo(60, 45);
        moveTo(410, 210);
        EXPECT_EQ(shown(bin), binnable ? "Rio_binOver_bin" : "Rio_binNormal_bin");
        // The glow is made when first needed, so for repair goods it may be null. A missing glow
        // counts as not glowing.
        KZEntity* glow = dragged->getComponent<COItem>()->priv()->glowEntity;
        EXPECT_EQ(glow && visible(glow), binnable);
        moveTo(600, 350);
        EXPECT_EQ(shown(bin), "Rio_binNormal_bin");
        EXPECT_FALSE(glow && visible(glow));
        // Released over bare floor, so the goods are not binned and the bin is ready for the next
        // name.
        release(600, 350);
        EXPECT_FALSE(d->dragging);
        // Without this the next goods would be made on top of these at (40, 40).
        KZEntityPtr gone = dragged->removeFromParent();
    }
}

TEST_F(GoodsTest, ADragLockedMidwayEndsWithoutADropAndAnEndWithoutADragDoesNothing) {
    open();
    KZEntity* held = goods(kGreenApple, 80, 40);
    click(90, 50);
    const std::vector<KZEntity*> hand = d->carriedItems;
    // Ending a drag that never began must not swap the hand for an empty set of goods put aside,
    // nor report anything as put down.
    stage->endDrag();
    EXPECT_EQ(d->carriedItems, hand);
    EXPECT_TRUE(putDown.empty());

    KZEntity* shelf = goods(kRedApple, 40, 40);
    press(45, 45);
    moveTo(60, 45);
    ASSERT_TRUE(d->dragging);
    // The lock comes on after the drag has begun, as when a tutorial step starts while the player
    // is holding something.
    tutorialLockDrag = true;
    LogCapture log;
    moveTo(310, 110);
    release(310, 110);
    // No drop is logged, yet the drag must still be closed: the hand comes back and the apple is
    // reported as put down.
    EXPECT_EQ(log.count("] 3.9"), 0);
    EXPECT_FALSE(d->dragging);
    EXPECT_EQ(d->carriedItems, hand);
    EXPECT_EQ(putDown, std::vector<KZEntity*>{shelf});
    EXPECT_EQ(goodsOf(held)->getState(), GOODS_REMOVED);
}

TEST_F(GoodsTest, ARightClickPicksUpAndServesAtOnce) {
    open();
    KZEntity* held = goods(kGreenApple, 80, 40);
    click(90, 50);
    const std::vector<KZEntity*> hand = d->carriedItems;
    KZEntity* shelf = goods(kRedApple, 40, 40);
    pickedUp.clear();
    // Taken after the left click that filled the hand, so just the serves of the right click are
    // counted.
    const int servesBefore = serves;
    rightClick(50, 50);
    EXPECT_EQ(pickedUp, std::vector<KZEntity*>{shelf});
    // The goods' own serve and the stage's right-button serve.
    EXPECT_EQ(serves, servesBefore + 2);
    // Picked up and put down within the one click: nobody takes the apple, so it goes back to x 40
    // and the hand that was set aside returns.
    EXPECT_EQ(putDown, std::vector<KZEntity*>{shelf});
    EXPECT_FALSE(d->dragging);
    EXPECT_EQ(d->carriedItems, hand);
    EXPECT_FLOAT_EQ(posOf(shelf).x, 40.0f);

    // Locked, or during a drag of the hand, a right click on goods does nothing of its own.
    pickedUp.clear();
    tutorialLockRightClick = true;
    // Called directly so that the stage's own handling of the right button does not run as well.
    goodsOf(shelf)->onRightClick(shelf);
    tutorialLockRightClick = false;
    // The flag is set by hand to stand for a running drag and has to be cleared again, or the
    // fixture would be torn down in the middle of one.
    d->dragging = true;
    goodsOf(shelf)->onRightClick(shelf);
    d->dragging = false;
    EXPECT_TRUE(pickedUp.empty());
    EXPECT_EQ(goodsOf(held)->getState(), GOODS_REMOVED);
}

TEST_F(GoodsTest, StacksGoTogetherOrNotAtAll) {
    open();
    KZEntity* product = goods(kRedApple, 40, 40);
    // The product has to count as a copy: at the end of the test it is parked at y -1000, which
    // does not happen to shelf goods.
    goodsOf(product)->priv()->shelfGoods = false;
    std::vector<KZEntity*> parts;
    for (int i = 0; i < 3; ++i) {
        parts.push_back(goods(kGreenApple, 100 + 30 * i, 40));
        // Stacking hides a part and marks it, and the product keeps the parts in the order they
        // were added.
        goodsOf(product)->stackGoods(parts.back());
        EXPECT_FALSE(visible(parts.back()));
        EXPECT_EQ(goodsOf(parts.back())->getState(), GOODS_STACKED);
    }
    EXPECT_EQ(goodsOf(product)->getStackedGoods(), parts);

    // Seven of the nine places are taken. Three parts would need ten, so none is picked up,
    // although two would fit.
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(stage->pickUpItem(goods(kGreenApple, 300, 300)));
    }
    pickedUp.clear();
    EXPECT_FALSE(goodsOf(product)->pickUpStack());
    EXPECT_TRUE(pickedUp.empty());
    stage->clearHand();
    EXPECT_TRUE(goodsOf(product)->pickUpStack());
    EXPECT_EQ(pickedUp, parts);
    for (KZEntity* part : parts) {
        EXPECT_TRUE(visible(part));
        EXPECT_EQ(goodsOf(part)->getState(), GOODS_CARRIED);
    }
    // Picking the parts up does not unstack them; the product still lists them, which is how the
    // removal below finds them.
    EXPECT_EQ(goodsOf(product)->getStackedGoods(), parts);

    // Taking the product off the floor takes its parts too and ends it as a finished product.
    stage->addFinishedProduct(product);
    goodsOf(product)->removeFromFloor();
    EXPECT_TRUE(stage->getFinishedProducts().empty());
    EXPECT_TRUE(goodsOf(product)->getStackedGoods().empty());
    for (KZEntity* part : parts) {
        EXPECT_EQ(goodsOf(part)->getState(), GOODS_REMOVED);
    }
    // A copy is parked above the floor.
    EXPECT_EQ(product->getComponent<COItem>()->getY(), -1000);
}

TEST_F(GoodsTest, RemovedGoodsComeBackWithARestock) {
    open();
    KZEntity* apple = goods(kRedApple, 40, 40);
    KZEntity* second = goods(kRedApple, 70, 40);
    // Put on sale before the removal, so that taking the apple off the floor has an icon and a
    // sale flag to clear.
    goodsOf(apple)->setOnSale(true);
    KZEntity* icon = goodsOf(apple)->priv()->saleIcon;
    ASSERT_NE(icon, nullptr);
    goodsOf(apple)->removeFromFloor();
    EXPECT_EQ(icon->getParent(), nullptr);
    EXPECT_FALSE(goodsOf(apple)->priv()->onSale);
    EXPECT_EQ(stage->countRemovedGoods("apple", "red"), 1);
    // Shelf goods stay where they stand.
    EXPECT_EQ(apple->getComponent<COItem>()->getY(), 40);

    // Leaves the wrong picture showing, so the restock has to bring back the full one itself.
    apple->getComponent<COItem>()->showThumbnail();
    stage->restockGoods("apple", "red");
    EXPECT_EQ(goodsOf(apple)->getState(), GOODS_ON_FLOOR);
    EXPECT_TRUE(visible(apple));
    EXPECT_EQ(shown(apple), kRedApple);
    EXPECT_TRUE(apple->getComponent<COAnimate>()->isPaused());
    // One apple brought back and one that never left.
    EXPECT_EQ(stage->countGoodsOnFloor("apple", "red"), 2);

    // Force brings back goods that never left; without it they are left alone.
    goodsOf(second)->priv()->lastProgress = 2.0f;
    goodsOf(second)->restoreToFloor(false);
    EXPECT_FLOAT_EQ(goodsOf(second)->priv()->lastProgress, 2.0f);
    goodsOf(second)->restoreToFloor(true);
    EXPECT_FLOAT_EQ(goodsOf(second)->priv()->lastProgress, 0.0f);
}

TEST_F(GoodsTest, TheSaleIconSitsAtTheTopRight) {
    open();
    KZEntity* vase = goods("mall1_dept1_goods_blue_vase", 10, 10);
    goodsOf(vase)->setOnSale(true);
    // The second call must leave the icon alone; the children are counted below to prove it.
    goodsOf(vase)->setOnSale(true);
    KZEntity* icon = goodsOf(vase)->priv()->saleIcon;
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getParent(), vase);
    // The icon is a child of the vase, so this is measured from the vase's corner: near the right
    // end of its 60 pixels and 5 above its top.
    EXPECT_FLOAT_EQ(posOf(icon).x, 35.0f);
    EXPECT_FLOAT_EQ(posOf(icon).y, -5.0f);
    // One icon however often it is put on sale.
    int icons = 0;
    for (int i = 0; i < vase->getNumChildren(); ++i) {
        icons += vase->getChildAt(i)->entityTypeName() == "iconSale" ? 1 : 0;
    }
    EXPECT_EQ(icons, 1);
    goodsOf(vase)->setOnSale(false);
    // Ending the sale both detaches the icon and clears the pointer, so a later sale starts from
    // nothing.
    EXPECT_EQ(icon->getParent(), nullptr);
    EXPECT_EQ(goodsOf(vase)->priv()->saleIcon, nullptr);
}

TEST_F(GoodsTest, TheBounceHopsTwiceFromWhereTheGoodsAre) {
    open();
    KZEntity* apple = goods(kRedApple, 40, 100);
    COItemGoods* record = goodsOf(apple);
    // Advances in steps of a sixtieth of a second, since one long update would not show the
    // positions in between.
    auto run = [apple](int count) {
        for (int i = 0; i < count; ++i) {
            apple->update(1.0f / 60.0f);
        }
    };
    record->playBounce();
    // Step and height: the goods rest until step 18 (0.3 s), rise 20 pixels by step 30, land at
    // 42, rise 15 by step 54 and land for good at 66 (1.1 s). Smaller y is higher.
    const std::pair<int, float> samples[] = {{18, 100.0f}, {30, 80.0f}, {42, 100.0f},
                                             {54, 85.0f},  {66, 100.0f}};
    int step = 0;
    for (const auto& sample : samples) {
        // The steps are counted from the start of the bounce, so just the difference is run: 18,
        // then 12 four times.
        run(sample.first - step);
        step = sample.first;
        EXPECT_NEAR(posOf(apple).y, sample.second, 0.01f) << "step " << step;
    }
    // A bounce started mid-hop hops from there.
    record->playBounce();
    // Six of the twelve rising steps after the rest give half of the 20 pixels, so the apple is at
    // 90. The new bounce takes 90 as its ground and peaks at 90 - 20 = 70.
    run(24);
    EXPECT_NEAR(posOf(apple).y, 90.0f, 0.01f);
    record->playBounce();
    run(30);
    EXPECT_NEAR(posOf(apple).y, 70.0f, 0.01f);
}

TEST_F(GoodsTest, HoverGlowsAndHiddenGoodsAreNotHit) {
    open();
    KZEntity* apple = goods(kRedApple, 40, 40);
    // The glow does not have to exist before the first hover. Leaving hides it and keeps the
    // entity.
    hover(50, 50);
    KZEntity* glow = apple->getComponent<COItem>()->priv()->glowEntity;
    ASSERT_NE(glow, nullptr);
    EXPECT_TRUE(visible(glow));
    EXPECT_FLOAT_EQ(glow->getComponent<CO2DRenderable>()->getOpacity(), 0.2f);
    hover(600, 350);
    EXPECT_FALSE(visible(glow));

    COMouse* mouse = apple->getComponent<COMouse>();
    // The coordinates count from the goods' own corner; x 25 is past the right edge of the apple.
    EXPECT_TRUE(mouse->hitTest(5.0f, 5.0f));
    EXPECT_FALSE(mouse->hitTest(25.0f, 5.0f));
    // Hidden goods refuse a point that was a hit just before, so goods taken off the floor do not
    // catch presses.
    apple->getComponent<CO2DRenderable>()->setVisible(false);
    EXPECT_FALSE(mouse->hitTest(5.0f, 5.0f));
}

// Under a still pointer the goods come in and go out as they move, change their picture or
// hide, each noticed on the frame it happens.
TEST_F(GoodsTest, GoodsChangingUnderAStillPointerComeInAndGoOut) {
    open();
    KZEntity* apple = goods(kRedApple, 40, 40);
    COMouse* mouse = apple->getComponent<COMouse>();
    CO2DNode* node = apple->getComponent<CO2DNode>();
    // The pointer is placed once, away from the apple, and does not move again in this test.
    hover(105, 105);
    ASSERT_FALSE(mouse->getMouseIsOver());
    // The steps build on each other, so their order matters. The two that change nothing check
    // that neither state flips by itself.
    struct Step {
        const char* what;
        std::function<void()> change;
        bool over;
    };
    const std::vector<Step> steps = {
        {"nothing", [] {}, false},
        {"it slides under the pointer", [&] { node->setPos(90, 90); }, true},
        {"nothing again", [] {}, true},
        {"its smaller thumbnail leaves the pointer outside",
         [&] { apple->getComponent<COItem>()->showThumbnail(); },
         false},
        {"its picture comes back", [&] { apple->getComponent<COItem>()->showPicture(); }, true},
        {"it is hidden",
         [&] { apple->getComponent<CO2DRenderable>()->setVisible(false); },
         false},
        {"it shows again",
         [&] { apple->getComponent<CO2DRenderable>()->setVisible(true); },
         true},
        {"it slides off", [&] { node->setPos(300, 90); }, false},
    };
    for (const Step& step : steps) {
        step.change();
        // One input frame without a pointer event; the mouse state has to be worked out again from
        // where things are now.
        input->update();
        EXPECT_EQ(mouse->getMouseIsOver(), step.over) << step.what;
    }
}

} // namespace
} // namespace items
