// The floor's registries: what registers as the stage's children arrive, lookups that must not
// grow the goods registry, stations with their null entries, finished and spawned items.
#include "PlayTestSupport.h"

#include "items/COItem.h"

using play::PlayStageTest;

namespace {

// Builds a small floor from type files written at set-up, then compares the stage's private maps
// with the answers of its public calls. Types are written first, each test then calls makeStage(),
// and children join with the stage or later through appendNewChild. Expected keys follow from the
// picture names: mall1_dept1_goods_red_apple is filed under apple, then red.
std::string item(const std::string& picName, int x = 0, int y = 0) {
    return "{\"COItem\": {\"picName\": \"" + picName + "\", \"x\": " + std::to_string(x) +
           ", \"y\": " + std::to_string(y) + "}}";
}

class RegistriesTest : public PlayStageTest {
protected:
    void SetUp() override {
        PlayStageTest::SetUp();
        writeType("Rio_Fruit",
                  "{\"COPlayStage\": {}, \"COTimer\": {\"interval\": 100}, \"children\": [" +
                      item("mall1_dept1_goods_red_apple", 10, 10) + ", " +
                      item("mall1_dept1_goods_red_apple", 30, 10) + ", " +
                      item("mall1_dept1_goods_green_apple", 50, 10) + ", " +
                      item("mall1_dept1_label_red_apple") + ", " +
                      item("mall1_dept1_noClick_wall") + "]}");
        writeType("banana", item("mall1_dept1_goods_yellow_banana"));
        writeType("station", item("mall1_dept1_station_restock_0"));
    }
    static COItem* itemOf(KZEntity* entity) { return entity->getComponent<COItem>(); }
};

TEST_F(RegistriesTest, TheFloorsItemsRegisterAsTheyJoinTheStage) {
    COPlayStage* stage = makeStage();
    COPlayStagePrivate* d = stage->priv();
    // Three goods make one entry, since red and green apples share a name and neither label nor
    // wall counts as goods. The size is checked before the operator[] reads below, which would
    // insert an absent name.
    ASSERT_EQ(d->goodsItems.size(), 1u);
    EXPECT_EQ(d->goodsItems["apple"]["red"].size(), 2u);
    EXPECT_EQ(d->goodsItems["apple"]["green"].size(), 1u);
    EXPECT_EQ(d->goodsItems["apple"]["red"][0], stageEntity->getChildAt(0));
    ASSERT_NE(d->labelEntries["apple"]["red"].label, nullptr);
    EXPECT_EQ(itemOf(d->labelEntries["apple"]["red"].label)->getKind(), ITEM_LABEL);
    // The label keeps the place the items table gave it.
    EXPECT_FLOAT_EQ(d->labelEntries["apple"]["red"].labelX, 10.0f);

    // Goods arriving later register too, in order.
    KZEntity* banana = stageEntity->appendNewChild("banana");
    EXPECT_EQ(d->goodsItems["banana"]["yellow"], std::vector<KZEntity*>{banana});
    EXPECT_EQ(stage->countGoodsOnFloor("apple", "red"), 2);
    EXPECT_EQ(stage->countRemovedGoods("apple", "red"), 0);
    EXPECT_EQ(stage->getGoodsPrice("apple", "green"), 6);
}

TEST_F(RegistriesTest, LookupsOfUnknownGoodsDoNotGrowTheGoodsRegistry) {
    COPlayStage* stage = makeStage();
    COPlayStagePrivate* d = stage->priv();
    // A copy by value: the final compare then catches growth at either depth, a new name such as
    // pear or a new colour under apple such as blue.
    const auto before = d->goodsItems;
    EXPECT_EQ(stage->countGoodsOnFloor("pear", "red"), 0);
    EXPECT_EQ(stage->countRemovedGoods("apple", "blue"), 0);
    stage->restockGoods("pear", "red");
    stage->onGoodsRemoved("pear", "red");
    stage->refreshLabelStock(nullptr);
    EXPECT_EQ(d->goodsItems, before);
    // The request weights hold positions in the name order: still apple first, one name.
    EXPECT_EQ(d->goodsItems.begin()->first, "apple");
}

TEST_F(RegistriesTest, StationsKeepTheirNullEntriesAndUsesSkipThem) {
    COPlayStage* stage = makeStage();
    COPlayStagePrivate* d = stage->priv();
    // Answers null for a level with no station, yet the lookup leaves the name and level behind in
    // the map, as the next two checks show.
    EXPECT_EQ(stage->getStation("restock", 1), nullptr);
    ASSERT_EQ(d->stations.count("restock"), 1u);
    EXPECT_EQ(d->stations["restock"].count(1), 1u);
    // Inserts a name with no levels at all, so the walk for assembly lists below meets an empty
    // map as well as a null station.
    d->stations["empty"];

    KZEntity* station = stageEntity->appendNewChild("station");
    itemOf(station)->setName("restock");
    stage->registerStation(2, station);
    EXPECT_EQ(stage->getStation("restock", 2), station);
    KZEntity* other = stageEntity->appendNewChild("station");
    itemOf(other)->setName("restock");
    // Same name and level as before: the later station replaces the earlier one.
    stage->registerStation(2, other);
    EXPECT_EQ(stage->getStation("restock", 2), other);
    // Null levels and empty level maps are passed over.
    EXPECT_TRUE(stage->getAssemblyList("apple", "red").empty());

    itemOf(station)->setName("clerk");
    // The call takes no name: the NPC is filed under the name its item has at this moment, hence
    // the renaming just before.
    stage->registerNpc(station);
    EXPECT_EQ(d->npcs["clerk"], station);
    stage->registerNpcSpot(other, 2, 3);
    ASSERT_EQ(d->npcSpots["restock"].size(), 1u);
    EXPECT_EQ(d->npcSpots["restock"][0].spot, other);
    EXPECT_EQ(d->npcSpots["restock"][0].index, 2);
    EXPECT_EQ(d->npcSpots["restock"][0].npcCount, 3);
}

TEST_F(RegistriesTest, FinishedProductsAndSpawnedItems) {
    COPlayStage* stage = makeStage();
    COPlayStagePrivate* d = stage->priv();
    KZEntity* a = stageEntity->getChildAt(0);
    KZEntity* b = stageEntity->getChildAt(1);
    stage->addFinishedProduct(nullptr);
    stage->addFinishedProduct(a);
    stage->addFinishedProduct(b);
    // Null is dropped but duplicates are kept: a, b, a is stored, and one removal takes out the
    // first a, leaving b, a.
    stage->addFinishedProduct(a);
    stage->removeFinishedProduct(a);
    EXPECT_EQ(stage->getFinishedProducts(), (std::vector<KZEntity*>{b, a}));

    // Only an item spawned during the day is taken away.
    const int children = stageEntity->getNumChildren();
    stage->destroySpawnedItem(a);
    EXPECT_EQ(stageEntity->getNumChildren(), children);
    KZEntity* spawned = stageEntity->appendNewChild("banana");
    // Listed as spawned by hand. The append raises the child count by one and consuming the item
    // lowers it again, so it must equal the count taken before.
    d->spawnedItems.push_back(spawned);
    stage->consumeItem(spawned, false);
    EXPECT_EQ(stageEntity->getNumChildren(), children);
    EXPECT_TRUE(d->spawnedItems.empty());
}

} // namespace
