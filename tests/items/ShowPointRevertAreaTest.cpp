// Show points and goods keep one link between them from either side; revert areas put back the
// newest carried item of their kind: a copy lets its shelf goods stand again, a product takes
// its slot again or stays in the hand.
#include "items/StationTestSupport.h"

#include "items/COItemRevertArea.h"
#include "items/COItemShowPoint.h"

#include <algorithm>

namespace items {
namespace {

class ShowPointTest : public StageItemTest {
public:
    void onGoodsRemoved(KZEntity* point, KZEntity* goods) { removed.push_back({point, goods}); }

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

TEST_F(ShowPointTest, GoodsPutDownOnSaleGroupAndDyeShowPointsShowTheirThumbnail) {
    open();
    const std::pair<int, bool> kinds[] = {
        {15, true}, {22, true}, {26, true}, {18, false}, {0, false}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.first);
        COItemShowPoint* point = makeShowPoint();
        point->owner()->addComponent<COItem>()->priv()->kind = kind.first;
        KZEntity* apple = goods(kRedApple, 10, 10);
        point->setGoods(apple);
        ASSERT_TRUE(stage->pickUpItem(apple));
        stage->putDownItem(apple, false);
        EXPECT_EQ(shown(apple), std::string(kRedApple) + (kind.second ? "_tmb" : ""));
    }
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

TEST_F(RevertAreaTest, ACopyPutBackGoesAndItsShelfGoodsStandAgainOnTheirShowPoint) {
    KZEntity* shelf = goods(kRedApple, 60, 70);
    COItemShowPoint* point = makeShowPoint();
    point->setGoods(shelf);
    const KZ2DVec home = posOf(shelf);
    const int children = stageEntity->getNumChildren();
    click(65, 75);
    ASSERT_EQ(d->carriedItems.size(), 1u);
    KZEntityPtr copy(d->carriedItems[0]);
    ASSERT_EQ(point->getGoods(), copy.get());
    click(410, 310);
    EXPECT_TRUE(d->carriedItems.empty());
    EXPECT_EQ(putDown, std::vector<KZEntity*>{copy.get()});
    EXPECT_EQ(copy->getParent(), nullptr);
    EXPECT_EQ(stageEntity->getNumChildren(), children);
    EXPECT_EQ(goodsOf(shelf)->getState(), GOODS_ON_FLOOR);
    EXPECT_TRUE(visible(shelf));
    EXPECT_EQ(posOf(shelf).x, home.x);
    EXPECT_EQ(posOf(shelf).y, home.y);
    EXPECT_EQ(shown(shelf), kRedApple);
    EXPECT_EQ(point->getGoods(), shelf);

    // A copy a station moved to a slot of its own leaves that slot empty: the shelf goods
    // take back only the show point they gave.
    click(65, 75);
    ASSERT_EQ(d->carriedItems.size(), 1u);
    KZEntity* again = d->carriedItems[0];
    goodsOf(again)->leaveShowPoint();
    COItemShowPoint* slot = makeShowPoint();
    slot->setGoods(again);
    click(410, 310);
    EXPECT_TRUE(d->carriedItems.empty());
    EXPECT_EQ(goodsOf(shelf)->getState(), GOODS_ON_FLOOR);
    EXPECT_EQ(slot->getGoods(), nullptr);
    EXPECT_EQ(goodsOf(shelf)->priv()->showPoint, nullptr);
}

// Three red apples on the shelf with their label, the restock station and the apples' crate.
class PutBackTest : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        writePicture("mall1_dept1_revertArea_red_apple", 40, 40, 80, 0, 0);
        writeType("revertRed", "{\"COItem\": {\"picName\": \"mall1_dept1_revertArea_red_apple\", "
                               "\"x\": 400, \"y\": 300}}");
        open();
        for (int i = 0; i < 3; ++i) {
            apples.push_back(goods(kRedApple, 100 + 30 * i, 500));
            homes.push_back(posOf(apples.back()));
        }
        label = part(kLabel, 100, 450);
        station = restockStation();
        crate = stageEntity->appendNewChild("revertRed");
    }
    // Red apples drawn on the floor, outside the hand: each at one of the shelf's places.
    std::vector<KZEntity*> standing() {
        std::vector<KZEntity*> seen;
        for (int i = 0; i < stageEntity->getNumChildren(); ++i) {
            KZEntity* child = stageEntity->getChildAt(i);
            COItem* item = child->getComponent<COItem>();
            if (item && goodsOf(child) && item->getName() == "apple" && item->getColor() == "red" &&
                visible(child) &&
                std::find(d->carriedItems.begin(), d->carriedItems.end(), child) ==
                    d->carriedItems.end()) {
                seen.push_back(child);
            }
        }
        return seen;
    }
    void expectShelf(std::size_t count, const std::string& picture) {
        const std::vector<KZEntity*> seen = standing();
        EXPECT_EQ(seen.size(), count);
        std::vector<int> places;
        for (KZEntity* apple : seen) {
            const KZ2DVec at = posOf(apple);
            auto home = std::find_if(homes.begin(), homes.end(),
                                     [&](const KZ2DVec& h) { return h.x == at.x && h.y == at.y; });
            ASSERT_NE(home, homes.end()) << "an apple off the shelf's places";
            places.push_back(static_cast<int>(home - homes.begin()));
        }
        std::sort(places.begin(), places.end());
        EXPECT_EQ(std::unique(places.begin(), places.end()), places.end()) << "two on one place";
        EXPECT_EQ(stage->countGoodsOnFloor("apple", "red"), static_cast<int>(count));
        EXPECT_EQ(shown(label), std::string(kLabel) + picture);
    }

    std::vector<KZEntity*> apples;
    std::vector<KZ2DVec> homes;
    KZEntity* label = nullptr;
    KZEntity* crate = nullptr;
    COItemStationWithShowPoint* station = nullptr;
};

TEST_F(PutBackTest, PutBackGoodsStandOnceAndCountForTheLabelARestockAndARestart) {
    struct Case {
        const char* what;
        int putBacks;
        const char* afterPutBack;
        bool restart;
        const char* afterTake; // one more apple taken
    };
    const Case cases[] = {
        {"one put back, then take and restock", 1, "", false, "_almostRunOut"},
        {"two put back, then take and restock", 2, "", false, ""},
        {"one put back, then the day restarts", 1, "", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stage->restart();
        expectShelf(3, "");
        clickOn(apples[0]);
        clickOn(apples[1]);
        ASSERT_EQ(d->carriedItems.size(), 2u);
        expectShelf(1, "_almostRunOut");
        for (int i = 0; i < c.putBacks; ++i) {
            clickOn(crate);
        }
        EXPECT_EQ(d->carriedItems.size(), 2u - c.putBacks);
        expectShelf(1 + c.putBacks, c.afterPutBack);
        // The newest copy went first: its own shelf goods stand again.
        EXPECT_TRUE(visible(apples[1]));
        if (c.restart) {
            stage->restart();
            EXPECT_TRUE(d->carriedItems.empty());
            expectShelf(3, "");
            continue;
        }
        clickOn(standing().front());
        expectShelf(c.putBacks, c.afterTake);
        EXPECT_TRUE(d->restockQueue.empty()) << "goods still stand";
        EXPECT_EQ(heldBy(slotOf(station, 0)), nullptr);
        stage->queueRestock(label);
        ASSERT_EQ(heldBy(slotOf(station, 0)), label);
        seconds(6.1f);
        expectShelf(3, "");
    }
}

} // namespace
} // namespace items
