// Picking requests and customers: the draws from the shared generator, the featured colour,
// the filters, the sale station, the give-ups, the customer weights and the goods-point
// allowance.
#include "ShopFloorTestSupport.h"

#include "items/COItemAddition.h"
#include "items/COItemGoods.h"
#include "items/COItemShowPoint.h"
#include "items/COItemStationWithShowPoint.h"
#include "scene/CO2DRenderable.h"

#include <map>
#include <set>
#include <string>

using play::ShopFloorTest;

namespace {

class PickingTest : public ShopFloorTest {
protected:
    void SetUp() override {
        ShopFloorTest::SetUp();
        gRandomGenerator.seed(1234);
    }
    // apple in three colours (names in map order: apple, pear), pear assembled.
    void plainAndAssembled() {
        addGoods("green", "apple");
        addGoods("red", "apple");
        addGoods("red", "apple");
        addGoods("yellow", "apple");
        addGoods("brown", "pear", ITEM_GOODS_ASSEMBLED);
        d->requestWeights = {0, 1};
    }
    std::map<int, int> kindsOver(int calls, bool plainOnly, bool specialOnly) {
        std::map<int, int> kinds;
        for (int i = 0; i < calls; ++i) {
            ++kinds[stage->pickRequest(plainOnly, specialOnly, false).kind];
        }
        return kinds;
    }
};

TEST_F(PickingTest, ARequestNamesTheDrawnGoodsWithItsThumbnail) {
    addGoods("red", "apple");
    d->requestWeights = {0};
    const CustomerRequest request = stage->pickRequest(false, false, false);
    EXPECT_EQ(request.goodsName, "apple");
    EXPECT_EQ(request.color, "red");
    EXPECT_EQ(request.thumbnail, "mall1_dept1_goods_red_apple_tmb");
    EXPECT_EQ(request.kind, ITEM_GOODS);
    EXPECT_FALSE(request.fulfilled || request.onSale || request.negative || request.repair);
    EXPECT_TRUE(request.pieces.empty());
}

TEST_F(PickingTest, DrawsTakeAPositionThenAColourThenAnItem) {
    plainAndAssembled();
    d->featuredGoodsName = "apple";
    d->featuredGoodsColor = "red";
    for (int call = 0; call < 200; ++call) {
        MersenneTwister copy = gRandomGenerator;
        const int v = d->requestWeights[pickAmong(copy, 2)];
        std::string color = "brown";
        if (v == 0) {
            // Three colours, red second: a pick among 7, past the colours means red.
            int n = pickAmong(copy, 7);
            color = n > 2 ? "red" : std::vector<std::string>{"green", "red", "yellow"}[n];
            pickAmong(copy, color == "red" ? 2 : 1);
        } else {
            pickAmong(copy, 1);
            pickAmong(copy, 1);
        }
        const CustomerRequest request = stage->pickRequest(false, false, false);
        ASSERT_EQ(request.color, color) << "call " << call;
        ASSERT_EQ(gRandomGenerator.next(), copy.next()) << "call " << call;
    }
}

TEST_F(PickingTest, TheFeaturedColourComesFiveTimesInSevenOfThree) {
    plainAndAssembled();
    d->requestWeights = {0};
    d->featuredGoodsName = "apple";
    d->featuredGoodsColor = "red";
    std::map<std::string, int> colours;
    for (int i = 0; i < 7000; ++i) {
        ++colours[stage->pickRequest(false, false, false).color];
    }
    EXPECT_NEAR(colours["red"], 5000, 200);
    EXPECT_NEAR(colours["green"], 1000, 150);
    EXPECT_NEAR(colours["yellow"], 1000, 150);
}

TEST_F(PickingTest, AFeaturedColourTheFloorLacksGetsAPlainPick) {
    plainAndAssembled();
    d->requestWeights = {0};
    d->featuredGoodsName = "apple";
    d->featuredGoodsColor = "blue";
    std::map<std::string, int> colours;
    for (int i = 0; i < 3000; ++i) {
        ++colours[stage->pickRequest(false, false, false).color];
    }
    ASSERT_EQ(colours.size(), 3u);
    for (const auto& colour : colours) {
        EXPECT_NEAR(colour.second, 1000, 120) << colour.first;
    }
}

TEST_F(PickingTest, KindFiltersAndTheThirdSpecialCustomer) {
    plainAndAssembled();
    EXPECT_EQ(kindsOver(60, true, false), (std::map<int, int>{{ITEM_GOODS, 60}}));
    EXPECT_EQ(kindsOver(60, false, true), (std::map<int, int>{{ITEM_GOODS_ASSEMBLED, 60}}));
    EXPECT_EQ(kindsOver(60, false, false).size(), 2u);

    // Two customers with special requests: the next normal request is plain.
    addBalloon(1, {wish("apple", "red"), wish("pear", "brown", ITEM_GOODS_DYE)});
    addBalloon(2, {wish("pear", "brown", ITEM_GOODS_ASSEMBLED)});
    addBalloon(3, {wish("apple", "green")});
    EXPECT_EQ(kindsOver(60, false, false), (std::map<int, int>{{ITEM_GOODS, 60}}));
    // With three of them the rule no longer applies.
    setWishes(d->customerBalloons[3], {wish("pear", "brown", ITEM_GOODS_3X3)});
    EXPECT_EQ(kindsOver(60, false, false).size(), 2u);
}

TEST_F(PickingTest, ThreeByThreeGoodsAreNotAskedWhileTheFlagIsSet) {
    addGoods("red", "apple");
    addGoods("blue", "cube", ITEM_GOODS_3X3);
    d->requestWeights = {0, 1, 1, 1};
    const std::map<int, int> kinds = kindsOver(100, false, false);
    EXPECT_EQ(kinds.at(ITEM_GOODS_3X3), 1);
    EXPECT_TRUE(d->picked3x3);
    // The billing clears the flag; then the cube may come again.
    d->picked3x3 = false;
    EXPECT_EQ(kindsOver(100, false, false).at(ITEM_GOODS_3X3), 1);
}

TEST_F(PickingTest, TheSaleStationGivesOneSaleRequestAtATime) {
    addGoods("red", "apple");
    KZEntity* shirt = addGoods("white", "shirt", ITEM_GOODS_ADDON);
    d->requestWeights = {0};
    KZEntity* sale = addStation("sale", 0, 25);
    d->saleStation = sale;
    // The sale station shows the shirt, on sale and with a bow, on its one show point.
    writeAsset("entityTypes/saleBalance.kzc", "isAffectRandom=1;\n");
    GameDataTables::destroy();
    KZEntity* point = sale->appendNewChild("");
    point->addComponent<COItemShowPoint>()->priv()->goods = shirt;
    sale->addComponent<COItemStationWithShowPoint>()->priv()->showPoints.push_back(point);
    shirt->getComponent<COItemGoods>()->priv()->onSale = true;
    shirt->addComponent<COItemAddition>()->priv()->additions = {"bow"};

    // The shown goods skip the kind filters.
    CustomerRequest request = stage->pickRequest(true, false, true);
    EXPECT_EQ(request.goodsName, "shirt");
    EXPECT_TRUE(request.onSale);
    EXPECT_EQ(request.pieces, std::vector<std::string>{"bow"});
    EXPECT_EQ(request.kind, ITEM_GOODS_ADDON);
    EXPECT_EQ(stage->pickRequest(true, false, false).goodsName, "apple");

    // A waiting customer already has one on sale: the normal draw answers.
    CustomerRequest onSale = wish("shirt", "white", ITEM_GOODS_ADDON);
    onSale.onSale = true;
    addBalloon(1, {onSale});
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(stage->pickRequest(false, false, true).goodsName, "apple");
    }
}

TEST_F(PickingTest, NoPossibleRequestGivesUpWithAnEmptyOne) {
    LogCapture log;
    // Nothing to weigh: at once, without a draw.
    MersenneTwister copy = gRandomGenerator;
    CustomerRequest request = stage->pickRequest(false, false, false);
    EXPECT_TRUE(request.goodsName.empty());
    EXPECT_EQ(gRandomGenerator.next(), copy.next());
    EXPECT_EQ(log.count("no request weights"), 1);

    // Only special goods for a plain request: a hundred refused draws, three draws each.
    addGoods("brown", "pear", ITEM_GOODS_ASSEMBLED);
    d->requestWeights = {0};
    copy = gRandomGenerator;
    request = stage->pickRequest(true, false, false);
    EXPECT_TRUE(request.goodsName.empty());
    EXPECT_EQ(log.count("no goods fit a request after 100 draws"), 1);
    for (int i = 0; i < 300; ++i) {
        copy.next();
    }
    EXPECT_EQ(gRandomGenerator.next(), copy.next());

    // A weight past the goods' names.
    d->requestWeights = {3};
    EXPECT_TRUE(stage->pickRequest(false, false, false).goodsName.empty());
    EXPECT_EQ(log.count("request weight 3 names no goods"), 1);
}

// Goods whose picture is missing are not on the floor: no request names them, as none names
// goods the floor cannot make; goods of which one item has its picture are still asked for.
TEST_F(PickingTest, GoodsWithoutTheirPictureAreNeverAskedFor) {
    // Named after a picture that does not exist, as a damaged floor's goods are.
    auto addLostGoods = [this](const std::string& color, const std::string& name) {
        KZEntityPtr entity = KZEntitySystem::instance()->createEntity("");
        entity->addComponent<COItem>()->setPicName("mall1_dept1_goods_" + color + "_" + name);
        stageEntity->appendChild(entity);
        return entity.get();
    };
    const struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> pictured, lost; // (colour, name)
        std::set<std::string> asked;                                     // "colour name"
    } cases[] = {
        {"one colour lost", {{"red", "apple"}}, {{"green", "apple"}}, {"red apple"}},
        {"one name lost", {{"red", "apple"}}, {{"brown", "pear"}}, {"red apple"}},
        {"one of two items lost",
         {{"red", "apple"}, {"green", "apple"}},
         {{"red", "apple"}},
         {"red apple", "green apple"}},
        {"everything lost", {}, {{"red", "apple"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        d->goodsItems.clear();
        LogCapture log;
        std::vector<KZEntity*> added;
        for (const auto& goods : c.pictured) {
            added.push_back(addGoods(goods.first, goods.second));
        }
        for (const auto& goods : c.lost) {
            added.push_back(addLostGoods(goods.first, goods.second));
        }
        for (const auto& goods : c.lost) {
            EXPECT_GE(log.count(std::string("no picture \"mall1_dept1_goods_") + goods.first + "_" +
                                goods.second + "\""),
                      1);
        }
        d->requestWeights.clear();
        for (int i = 0; i < static_cast<int>(d->goodsItems.size()); ++i) {
            d->requestWeights.push_back(i);
        }
        std::set<std::string> asked;
        for (int i = 0; i < 200; ++i) {
            const CustomerRequest request = stage->pickRequest(false, false, false);
            if (!request.goodsName.empty()) {
                asked.insert(request.color + " " + request.goodsName);
            }
        }
        EXPECT_EQ(asked, c.asked);
        for (KZEntity* entity : added) {
            entity->removeFromParent();
        }
    }
}

TEST_F(PickingTest, CustomersComeByTheirWeights) {
    auto& rows = g_playStageStatic->customerData;
    rows["girl"] = CustomerData{"girl", "normal", 4, 10, 3, 0, 0, 0, 0, true};
    rows["grandma"] = CustomerData{"grandma", "normal", 4, 10, 3, 0, 0, 0, 0, true};
    MRK3Save::setCustomerUnlocked("girl");
    MRK3Save::setCustomerUnlocked("grandma");
    g_playStageStatic->customerAvailability["Rio_Fruit"] = {{"girl", 6}, {"grandma", 4}};
    d->availabilityTotal = 10;
    d->unlockedCustomer.clear();
    for (int call = 0; call < 200; ++call) {
        MersenneTwister copy = gRandomGenerator;
        const int x = pickAmong(copy, 11);
        ASSERT_EQ(stage->pickCustomer().name, x <= 6 ? "girl" : "grandma") << "x " << x;
    }

    // A name already waiting comes again only 31 times in 101.
    addBalloon(1, {}, "girl");
    g_playStageStatic->customerAvailability["Rio_Fruit"] = {{"girl", 1}};
    d->availabilityTotal = 0;
    for (int call = 0; call < 50; ++call) {
        MersenneTwister copy = gRandomGenerator;
        do {
            pickAmong(copy, 1);
        } while (pickAmong(copy, 101) > 30);
        ASSERT_EQ(stage->pickCustomer().name, "girl");
        ASSERT_EQ(gRandomGenerator.next(), copy.next());
    }
}

TEST_F(PickingTest, RefusedCustomersAndTheFirstCustomerOfTheDay) {
    auto& rows = g_playStageStatic->customerData;
    rows["girl"] = CustomerData{"girl", "normal", 4, 10, 3, 0, 0, 0, 0, true};
    rows["grandma"] = CustomerData{"grandma", "normal", 4, 10, 3, 0, 0, 0, 0, true};
    rows["tourist"] = CustomerData{"tourist", "normal", 4, 10, 3, 0, 0, 0, 0, false};
    rows["repairGirl"] = CustomerData{"repairGirl", "repairGirl", 4, 10, 3, 0, 0, 0, 0, true};
    for (const char* name : {"girl", "tourist", "repairGirl"}) {
        MRK3Save::setCustomerUnlocked(name);
    }
    g_playStageStatic->customerAvailability["Rio_Fruit"] = {
        {"girl", 1}, {"grandma", 5}, {"repairGirl", 5}, {"tourist", 5}};
    d->availabilityTotal = 16;
    // The repair customer waits while a repair item is out.
    KZEntity* broken = stageEntity->appendNewChild("");
    d->repairItems = {broken};
    d->currentRepairItem = broken;
    d->unlockedCustomer = "repairGirl";
    d->firstCustomerPending = true;
    for (int i = 0; i < 30; ++i) {
        // grandma is locked, tourist unavailable, repairGirl held back.
        ASSERT_EQ(stage->pickCustomer().name, "girl");
    }
    EXPECT_TRUE(d->firstCustomerPending);
    d->currentRepairItem = nullptr;
    // Nor on a floor without repair items, where she would have nothing to bring.
    d->repairItems.clear();
    for (int i = 0; i < 30; ++i) {
        ASSERT_EQ(stage->pickCustomer().name, "girl");
    }
    EXPECT_TRUE(d->firstCustomerPending);
    d->repairItems = {broken};
    EXPECT_EQ(stage->pickCustomer().name, "repairGirl");
    EXPECT_FALSE(d->firstCustomerPending);

    LogCapture log;
    g_playStageStatic->customerAvailability["Rio_Fruit"] = {{"tourist", 5}};
    EXPECT_TRUE(stage->pickCustomer().name.empty());
    EXPECT_EQ(log.count("no customer accepted after 100 draws"), 1);
    g_playStageStatic->customerAvailability.erase("Rio_Fruit");
    EXPECT_TRUE(stage->pickCustomer().name.empty());
    EXPECT_EQ(log.count("has no customers"), 1);
}

// The rich man, the detective and the negative customer come only while some goods on the
// floor suit them, the day's newly unlocked one included: none stands there asking for nothing.
TEST_F(PickingTest, ACustomerOfHisOwnTasteComesOnlyWhileGoodsSuitHim) {
    auto& rows = g_playStageStatic->customerData;
    rows["girl"] = CustomerData{"girl", "normal", 4, 10, 3, 0, 0, 0, 0, true};
    rows["richMan"] = CustomerData{"richMan", "richMan", 4, 10, 3, 0, 0, 0, 0, true};
    rows["detective"] = CustomerData{"detective", "detective", 4, 10, 3, 0, 0, 0, 0, true};
    for (const char* name : {"girl", "richMan", "detective"}) {
        MRK3Save::setCustomerUnlocked(name);
    }
    g_playStageStatic->customerAvailability["Rio_Fruit"] = {
        {"detective", 5}, {"girl", 1}, {"richMan", 5}};
    d->availabilityTotal = 11;
    d->unlockedCustomer.clear();
    addGoods("red", "apple");
    d->requestWeights = {0};
    d->itemInfo.clear();
    d->itemInfo["apple"]["red"].banOnDetective = true;
    const auto comers = [&] {
        std::set<std::string> names;
        for (int i = 0; i < 60; ++i) {
            names.insert(stage->pickCustomer().name);
        }
        return names;
    };
    EXPECT_EQ(comers(), (std::set<std::string>{"girl", "richMan"})) << "apples only, banned";
    // The apples asked for twice already: only the ordinary customer comes.
    addBalloon(2, {wish("apple", "red"), wish("apple", "red")}, "grandma");
    EXPECT_EQ(comers(), std::set<std::string>{"girl"});
    // Newly unlocked, the detective waits for goods to his taste.
    d->unlockedCustomer = "detective";
    d->firstCustomerPending = true;
    EXPECT_EQ(comers(), std::set<std::string>{"girl"});
    EXPECT_TRUE(d->firstCustomerPending);
    addGoods("yellow", "banana");
    d->requestWeights = {0, 1};
    EXPECT_EQ(stage->pickCustomer().name, "detective");
    EXPECT_FALSE(d->firstCustomerPending);
    EXPECT_EQ(comers(), (std::set<std::string>{"girl", "richMan", "detective"}));
}

// The draw for such a customer keeps the floor's weights and its featured colour, refusing
// what does not suit him: two entries of apples to one of bananas, an apple's colour drawn
// 1 : 5 : 1 with the featured red, the yellow apples banned and the assembled pears refused.
TEST_F(PickingTest, ACustomerOfHisOwnTasteDrawsByTheFloorsWeights) {
    addGoods("green", "apple");
    addGoods("red", "apple");
    addGoods("yellow", "apple");
    addGoods("yellow", "banana");
    addGoods("brown", "pear", ITEM_GOODS_ASSEMBLED);
    d->requestWeights = {0, 0, 1, 2, 2, 2};
    d->featuredGoodsName = "apple";
    d->featuredGoodsColor = "red";
    // The floor's own table bans nothing here but the yellow apples.
    d->itemInfo.clear();
    d->itemInfo["apple"]["yellow"].banOnDetective = true;
    std::map<std::string, int> asked;
    for (int i = 0; i < 3000; ++i) {
        const CustomerRequest request = stage->pickRequestFor("detective");
        ++asked[request.color + " " + request.goodsName];
    }
    // Of what suits him: red apples 2/6 x 5/7, green apples 2/6 x 1/7, bananas 1/6, that is
    // 10 : 2 : 7.
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_NEAR(asked["red apple"], 3000 * 10 / 19, 110);
    EXPECT_NEAR(asked["green apple"], 3000 * 2 / 19, 70);
    EXPECT_NEAR(asked["yellow banana"], 3000 * 7 / 19, 110);
}

TEST_F(PickingTest, TheGoodsPointAllowanceGrowsWithTheDay) {
    struct Case {
        float elapsed;
        int pool;
        int allowance;
    };
    const Case cases[] = {{10, 5, 2}, {10, 2, 1}, {14, 5, 2},  {16, 5, 3},  {29, 5, 3}, {31, 5, 4},
                          {44, 5, 4}, {46, 5, 5}, {100, 5, 5}, {100, 0, 1}, {0, 9, 6}};
    COTimer* clock = d->dayTimer.get();
    ASSERT_NE(clock, nullptr);
    ASSERT_FLOAT_EQ(clock->interval, 100.0f);
    for (const Case& c : cases) {
        clock->elapsed = c.elapsed;
        d->goodsPoint = c.pool;
        EXPECT_EQ(stage->getGoodsPointAllowance(), c.allowance)
            << "elapsed " << c.elapsed << ", pool " << c.pool;
    }
    // A day of no length has nothing left: the whole pool.
    clock->interval = 0.0f;
    EXPECT_FLOAT_EQ(stage->getRemainingTimePercent(), 0.0f);
    EXPECT_EQ(stage->getGoodsPointAllowance(), 9);
}

TEST_F(PickingTest, AddOnsAreLimitedToTheOfferedOnes) {
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(stage->pickAddOn(), "");
    }
    d->offeredAddOns = {"bow"};
    std::map<std::string, int> names;
    for (int i = 0; i < 300; ++i) {
        ++names[stage->pickAddOn()];
    }
    EXPECT_EQ(names.count("ribbon"), 0u);
    EXPECT_GT(names["bow"], 0);
}

TEST_F(PickingTest, ARepairRequestPutsOneItemOutAtATime) {
    LogCapture log;
    EXPECT_TRUE(stage->pickRepairRequest().goodsName.empty());
    EXPECT_EQ(log.count("no repair items"), 1);

    std::vector<KZEntity*> items;
    for (int n = 1; n <= 2; ++n) {
        KZEntity* entity = stageEntity->appendNewChild("");
        COItem* item = entity->addComponent<COItem>();
        item->setPicName("mall1_dept0_goods_noColor_repair" + std::to_string(n) + "_repair");
        item->priv()->kind = ITEM_GOODS_REPAIR;
        entity->getComponent<CO2DRenderable>()->setVisible(false);
        items.push_back(entity);
    }
    d->repairItems = items;
    const CustomerRequest request = stage->pickRepairRequest();
    ASSERT_NE(d->currentRepairItem, nullptr);
    COItem* out = d->currentRepairItem->getComponent<COItem>();
    EXPECT_EQ(request.goodsName, out->getName());
    EXPECT_EQ(request.color, "noColor");
    EXPECT_EQ(request.thumbnail, out->getPicName() + "_tmb");
    EXPECT_EQ(request.kind, ITEM_GOODS_REPAIR);
    EXPECT_FALSE(request.onSale);
    EXPECT_TRUE(d->currentRepairItem->getComponent<CO2DRenderable>()->getOwnVisible());
    EXPECT_EQ(stage->findRepairItemIndex(request), d->currentRepairItem == items[0] ? 0 : 1);
    // While one is out no other comes.
    EXPECT_TRUE(stage->pickRepairRequest().goodsName.empty());
}

} // namespace
