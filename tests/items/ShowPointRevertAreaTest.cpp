// Show points and goods keep one link between them from either side; revert areas put back the
// newest carried item of their kind.
#include "items/StageItemTestSupport.h"

#include "items/COItemRevertArea.h"
#include "items/COItemShowPoint.h"

namespace items {
namespace {

class ShowPointTest : public StageItemTest {
public:
    void onGoodsRemoved(KZEntity* point, KZEntity* goods) {
        removed.push_back({point, goods});
    }

protected:
    COItemShowPoint* makeShowPoint() {
        KZEntity* entity = stageEntity->appendNewChild("");
        COItemShowPoint* point = entity->addComponent<COItemShowPoint>();
        point->eventGoodsRemoved.connect(this, &ShowPointTest::onGoodsRemoved);
        return point;
    }
    std::vector<std::pair<KZEntity*, KZEntity*>> removed;
};

TEST_F(ShowPointTest, EitherSideBindsAndUnbindsAndTheRemovalIsAnnouncedOnce) {
    open();
    KZEntity* a = goods(kRedApple, 10, 10);
    KZEntity* b = goods(kGreenApple, 40, 10);
    COItemShowPoint* point = makeShowPoint();
    point->clearGoods();
    EXPECT_TRUE(removed.empty());

    point->setGoods(a);
    point->setGoods(b);
    EXPECT_EQ(point->getGoods(), a);
    EXPECT_EQ(goodsOf(a)->priv()->showPoint, point->owner());
    EXPECT_EQ(goodsOf(b)->priv()->showPoint, nullptr);

    point->clearGoods();
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0], std::make_pair(point->owner(), a));
    EXPECT_EQ(goodsOf(a)->priv()->showPoint, nullptr);

    // From the goods' side, the same one announcement.
    goodsOf(b)->placeOnShowPoint(point->owner());
    EXPECT_EQ(point->getGoods(), b);
    goodsOf(b)->leaveShowPoint();
    EXPECT_EQ(removed.size(), 2u);
    EXPECT_EQ(point->getGoods(), nullptr);

    // Goods held for a job leave without clearing the show point.
    goodsOf(a)->placeOnShowPoint(point->owner());
    goodsOf(a)->priv()->keepShowPoint = true;
    goodsOf(a)->leaveShowPoint();
    EXPECT_EQ(point->getGoods(), a);
    EXPECT_EQ(removed.size(), 2u);
    // Placed again, the flag is cleared.
    goodsOf(a)->placeOnShowPoint(point->owner());
    EXPECT_FALSE(goodsOf(a)->priv()->keepShowPoint);
}

class RevertAreaTest : public ShowPointTest {
protected:
    void SetUp() override {
        ShowPointTest::SetUp();
        writePicture("mall1_dept1_revertArea_red_apple", 40, 40, 80, 0, 0);
        writeType("revertRed", "{\"COItem\": {\"picName\": \"mall1_dept1_revertArea_red_apple\", "
                               "\"x\": 400, \"y\": 300}}");
        open();
        area = stageEntity->appendNewChild("revertRed");
    }
    KZEntity* area = nullptr;
};

TEST_F(RevertAreaTest, AClickPutsDownTheNewestMatchOnly) {
    ASSERT_NE(area->getComponent<COItemRevertArea>(), nullptr);
    EXPECT_EQ(area->getComponent<COItem>()->getKind(), ITEM_REVERT_AREA);
    KZEntity* first = goods(kRedApple, 10, 10);
    KZEntity* green = goods(kGreenApple, 40, 10);
    KZEntity* third = goods(kRedApple, 70, 10);
    for (KZEntity* item : {first, green, third}) {
        ASSERT_TRUE(stage->pickUpItem(item));
    }
    click(410, 310);
    EXPECT_EQ(putDown, std::vector<KZEntity*>{third});
    click(410, 310);
    EXPECT_EQ(putDown, (std::vector<KZEntity*>{third, first}));
    click(410, 310);
    EXPECT_EQ(putDown.size(), 2u);
    EXPECT_EQ(d->carriedItems, std::vector<KZEntity*>{green});
}

TEST_F(RevertAreaTest, AProductCountsAsItsFirstStackedGoods) {
    KZEntity* product = goods(kGreenApple, 40, 10);
    goodsOf(product)->stackGoods(goods(kRedApple, 10, 10));
    goodsOf(product)->stackGoods(goods(kGreenApple, 70, 10));
    KZEntity* other = goods(kGreenApple, 100, 10);
    goodsOf(other)->stackGoods(goods(kGreenApple, 130, 10));
    ASSERT_TRUE(stage->pickUpItem(product));
    ASSERT_TRUE(stage->pickUpItem(other));
    click(410, 310);
    EXPECT_EQ(putDown, std::vector<KZEntity*>{product});
}

TEST_F(RevertAreaTest, ACopyPutBackLandsWhereItsShelfGoodsStood) {
    KZEntity* shelf = goods(kRedApple, 60, 70);
    click(65, 75);
    ASSERT_EQ(d->carriedItems.size(), 1u);
    KZEntity* copy = d->carriedItems[0];
    click(410, 310);
    EXPECT_TRUE(d->carriedItems.empty());
    EXPECT_FLOAT_EQ(posOf(copy).x, posOf(shelf).x);
    EXPECT_FLOAT_EQ(posOf(copy).y, posOf(shelf).y);
    EXPECT_EQ(copy->zOrder(), shelf->zOrder());
    EXPECT_EQ(shown(copy), kRedApple);
}

} // namespace
} // namespace items
