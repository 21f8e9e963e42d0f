// A customer coming to a balloon: how many requests, their cost in goods points, the budgeted
// generator with its limits, the special customers' lists, and the customer shown at its slot.
#include "ShopFloorTestSupport.h"

#include "base/MRK3Save.h"
#include "core/KZLog.h"
#include "files/KZPropertySet.h"
#include "files/PLProfileSystem.h"
#include "play/COCustomerBalloon.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/COAnimate.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

using play::ShopFloorTest;

namespace {

class ArrivalTest : public ShopFloorTest {
protected:
    void writeFloorAssets() override {
        writeType("customerBalloon1", "{\"CO2DNode\": {\"pos\": {\"x\": 300, \"y\": 90}, "
                                      "\"width\": 200, \"height\": 120}, \"CO2DAnim\": {}, "
                                      "\"COCustomerBalloon\": {}}");
        writeType("customerSlot", "{\"CO2DNode\": {}}");
        for (int i = 1; i <= 3; ++i) {
            writeType("customerBalloonPad" + std::to_string(i),
                      "{\"CO2DNode\": {\"pos\": {\"x\": " + std::to_string(40 * i) +
                          ", \"y\": 40}, \"width\": 30, \"height\": 30}}");
        }
        for (int i = 1; i <= 4; ++i) {
            writeType("customerHeart" + std::to_string(i), "{\"CO2DNode\": {}}");
        }
        writeType("emptyRequest", "{\"CO2DNode\": {}, \"CO2DAnim\": {}, \"children\": [" +
                                      frontend::text("txtRequestPrice", 0, 10) + "]}");
    }
    void SetUp() override {
        ShopFloorTest::SetUp();
        // Pieces of a day made by hand: the first frame builds nothing.
        d->dayBuilt = true;
        d->customerShadowLayer = stageEntity->appendNewChild("");
        d->customerSlotLayer = stageEntity->appendNewChild("");
        balloonEntity = stageEntity->appendNewChild("customerBalloon1");
        balloon = balloonEntity->getComponent<COCustomerBalloon>();
        ASSERT_NE(balloon, nullptr);
        balloon->setSlotIndex(1);
        d->customerBalloons[1] = balloonEntity;
        b = balloon->priv();
        gRandomGenerator.seed(77);
    }
    // Another waiting customer, a balloon of its own with requests set by hand.
    void waiting(int slot, std::vector<CustomerRequest> wishes) {
        KZEntity* other = stageEntity->appendNewChild("customerBalloon1");
        other->getComponent<COCustomerBalloon>()->setRequests(wishes);
        d->customerBalloons[slot] = other;
    }
    static CustomerData row(const std::string& name, const std::string& speciality,
                            int goodsPoint = 4) {
        CustomerData data;
        data.name = name;
        data.speciality = speciality;
        data.maxHeart = 3;
        data.decreaseRate = 10.0f;
        data.goodsPoint = goodsPoint;
        data.x = -100.0f;
        data.y = 10.0f;
        data.shadowX = 5.0f;
        data.shadowY = 80.0f;
        data.available = true;
        return data;
    }

public:
    void onLeft() { ++left; }

protected:
    KZEntity* balloonEntity = nullptr;
    COCustomerBalloon* balloon = nullptr;
    COCustomerBalloonPrivate* b = nullptr;
    int left = 0;
};

TEST(ArrivalCount, RollAndAllowanceGiveTheNumberOfRequests) {
    struct Case {
        int roll, allowance, count;
    };
    const Case cases[] = {{10, 2, 1}, {10, 3, 2}, {64, 5, 2}, {65, 5, 3}, {70, 5, 3},
                          {70, 3, 1}, {100, 4, 3}, {0, 1, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(COCustomerBalloon::arrivalRequestCount(c.roll, c.allowance), c.count)
            << "r " << c.roll << ", B " << c.allowance;
    }
}

TEST(ArrivalCount, ARequestCostsByItsKindAndPieces) {
    struct Case {
        int kind;
        int pieces;
        int cost;
    };
    const Case cases[] = {{1, 0, 1}, {1, 1, 2}, {2, 0, 3}, {2, 2, 5}, {3, 0, 2},
                          {4, 1, 3}, {5, 0, 2}, {6, 0, 2}};
    for (const Case& c : cases) {
        CustomerRequest request("x", "y", "x_tmb", c.kind, false);
        request.pieces.assign(static_cast<size_t>(c.pieces), "ribbon");
        EXPECT_EQ(COCustomerBalloon::requestCost(request), c.cost) << "kind " << c.kind;
    }
}

// Budgets against what the floor offers: plain goods cost 1, an assembled request 3 and may
// overrun what was left; the result is what was spent.
TEST_F(ArrivalTest, TheGeneratorSpendsItsBudgetAndMayOverrunIt) {
    addGoods("red", "apple");
    addGoods("green", "pear", ITEM_GOODS_ASSEMBLED);
    d->requestWeights = {1};
    std::vector<CustomerRequest> list;
    // Budget 2 with one assembled request: 3 points spent, the count not reached.
    EXPECT_EQ(balloon->generateRequests(list, 2, 2), 3);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].kind, ITEM_GOODS_ASSEMBLED);

    // Below 2 points left only plain goods are picked.
    d->requestWeights = {0, 1};
    list.clear();
    EXPECT_EQ(balloon->generateRequests(list, 3, 1), 1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].goodsName, "apple");

    // A count of 0 makes nothing and spends nothing.
    list.clear();
    EXPECT_EQ(balloon->generateRequests(list, 0, 5), 0);
    EXPECT_TRUE(list.empty());
}

TEST_F(ArrivalTest, TheListComesHeaviestFirst) {
    addGoods("red", "apple");
    addGoods("green", "pear", ITEM_GOODS_ASSEMBLED);
    d->requestWeights = {0, 1};
    for (int round = 0; round < 20; ++round) {
        std::vector<CustomerRequest> list;
        balloon->generateRequests(list, 3, 9);
        for (size_t i = 1; i < list.size(); ++i) {
            ASSERT_FALSE(compareRequestPriority(list[i], list[i - 1])) << "round " << round;
        }
    }
}

// Goods already asked twice by waiting customers are refused: a customer asks for fewer, with
// no error line; when every goods is, the generator gives up after its hundredth refused try
// with one error line.
TEST_F(ArrivalTest, GoodsAskedTwiceStopTheGenerator) {
    addGoods("red", "apple");
    addGoods("yellow", "banana");
    d->requestWeights = {0, 1};
    waiting(2, {wish("apple", "red"), wish("banana", "yellow")});
    waiting(3, {wish("apple", "red")});
    std::vector<CustomerRequest> list;
    {
        LogCapture log;
        balloon->generateRequests(list, 3, 9);
        EXPECT_FALSE(list.empty());
        EXPECT_EQ(log.count("Error : 0x0239192f"), 0) << log.text();
    }
    for (const CustomerRequest& request : list) {
        EXPECT_EQ(request.goodsName, "banana") << "apples are asked twice already";
    }

    waiting(3, {wish("apple", "red"), wish("banana", "yellow")});
    list.clear();
    LogCapture log;
    EXPECT_EQ(balloon->generateRequests(list, 3, 9), 0);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(log.count("Error : 0x0239192f"), 1) << log.text();
}

// A floor with nothing to ask for: every pick is an empty request, a refused try.
TEST_F(ArrivalTest, AnEmptyPickIsARefusedTry) {
    LogCapture log;
    std::vector<CustomerRequest> list;
    EXPECT_EQ(balloon->generateRequests(list, 2, 4), 0);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(log.count("Error : 0x0239192f"), 1);
}

// The generator's loop stops after a hundred refused picks; accepted picks do not count. Only
// add-on goods lie on the floor: a pick of plain goods finds nothing, and the customer asks for
// the add-on goods alone.
TEST_F(ArrivalTest, EveryRequestLoopStopsAfterAHundredRefusedPicks) {
    addGoods("red", "apple", ITEM_GOODS_ADDON);
    d->requestWeights = {0};
    const char* refusal = "no goods fit a request after 100 draws";
    {
        // 3 points: the add-on goods take 2; the point left asks for plain goods only.
        LogCapture log;
        std::vector<CustomerRequest> list;
        EXPECT_EQ(balloon->generateRequests(list, 2, 3), 2);
        EXPECT_EQ(list.size(), 1u);
        EXPECT_EQ(log.count(refusal), 100);
        EXPECT_EQ(log.count("Error : 0x0239192f"), 0);
    }
}

TEST_F(ArrivalTest, SpecialCustomersListsFollowTheirKind) {
    addGoods("red", "apple");
    addGoods("yellow", "banana");
    d->requestWeights = {0, 1};
    d->itemInfo["apple"]["red"].banOnDetective = true;
    d->itemInfo["banana"]["yellow"].banOnNegative = true;

    std::vector<CustomerRequest> rich;
    balloon->makeRichManRequests(rich);
    ASSERT_EQ(rich.size(), 3u);
    for (const CustomerRequest& request : rich) {
        EXPECT_EQ(request.goodsName, rich[0].goodsName);
        EXPECT_EQ(request.color, rich[0].color);
        EXPECT_EQ(request.kind, ITEM_GOODS);
        EXPECT_FALSE(request.onSale);
    }

    for (int round = 0; round < 10; ++round) {
        std::vector<CustomerRequest> detective;
        balloon->makeDetectiveRequests(detective);
        ASSERT_GE(detective.size(), 2u);
        ASSERT_LE(detective.size(), 3u);
        for (const CustomerRequest& request : detective) {
            EXPECT_EQ(request.goodsName, "banana") << "apples are banned for the detective";
            EXPECT_FALSE(request.negative);
        }
        std::vector<CustomerRequest> negative;
        balloon->makeNegativeRequests(negative);
        ASSERT_GE(negative.size(), 2u);
        for (const CustomerRequest& request : negative) {
            EXPECT_EQ(request.goodsName, "apple") << "bananas are banned for her";
            EXPECT_TRUE(request.negative);
        }
    }
}

// The rich man, the detective and the negative customer ask only for goods that suit them,
// however seldom the floor's weights draw those; where none do, each asks for nothing and the
// log says so (the stage sends none of them then).
TEST_F(ArrivalTest, CustomersOfTheirOwnTasteAskOnlyForGoodsThatSuitThem) {
    struct Case {
        const char* floor;
        std::function<void()> build;
        std::set<std::string> rich, detective, negative;
    };
    const Case cases[] = {
        {"plain apples drawn once in a hundred",
         [&] {
             addGoods("red", "apple");
             addGoods("green", "pear", ITEM_GOODS_ASSEMBLED);
             d->requestWeights.assign(100, 1);
             d->requestWeights[0] = 0;
         },
         {"red apple"},
         {"red apple"},
         {"red apple"}},
        {"apples banned for the detective, bananas for the negative customer",
         [&] {
             addGoods("red", "apple");
             addGoods("yellow", "banana");
             d->requestWeights = {0, 1};
             d->itemInfo["apple"]["red"].banOnDetective = true;
             d->itemInfo["banana"]["yellow"].banOnNegative = true;
         },
         {"red apple", "yellow banana"},
         {"yellow banana"},
         {"red apple"}},
        {"every plain goods banned for both",
         [&] {
             addGoods("red", "apple");
             addGoods("green", "pear", ITEM_GOODS_ASSEMBLED);
             d->requestWeights = {0, 1};
             d->itemInfo["apple"]["red"].banOnDetective = true;
             d->itemInfo["apple"]["red"].banOnNegative = true;
         },
         {"red apple"},
         {},
         {}},
        {"plain apples the floor's weights never draw",
         [&] {
             addGoods("red", "apple");
             addGoods("green", "pear", ITEM_GOODS_ASSEMBLED);
             d->requestWeights = {1, 1};
         },
         {},
         {},
         {}},
        {"only add-on goods",
         [&] {
             addGoods("red", "apple", ITEM_GOODS_ADDON);
             d->requestWeights = {0};
         },
         {},
         {},
         {}},
        {"every plain goods asked for twice by the waiting customers",
         [&] {
             addGoods("red", "apple");
             addGoods("yellow", "banana");
             d->requestWeights = {0, 1};
             waiting(2, {wish("apple", "red"), wish("banana", "yellow")});
             waiting(3, {wish("apple", "red"), wish("banana", "yellow")});
         },
         {},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.floor);
        d->goodsItems.clear();
        d->itemInfo.clear();
        d->customerBalloons.erase(2);
        d->customerBalloons.erase(3);
        c.build();
        for (const char* speciality : {"richMan", "detective", "negative"}) {
            SCOPED_TRACE(speciality);
            const std::string kind = speciality;
            const std::set<std::string>& suits = kind == "richMan"     ? c.rich
                                                 : kind == "detective" ? c.detective
                                                                       : c.negative;
            EXPECT_EQ(stage->hasGoodsFor(kind), !suits.empty());
            restartLog();
            LogCapture log;
            std::set<std::string> asked;
            for (int round = 0; round < 30; ++round) {
                std::vector<CustomerRequest> list;
                if (kind == "richMan") {
                    balloon->makeRichManRequests(list);
                } else if (kind == "detective") {
                    balloon->makeDetectiveRequests(list);
                } else {
                    balloon->makeNegativeRequests(list);
                }
                ASSERT_EQ(list.empty(), suits.empty()) << "round " << round;
                for (const CustomerRequest& request : list) {
                    asked.insert(request.color + " " + request.goodsName);
                    EXPECT_EQ(request.kind, ITEM_GOODS);
                    EXPECT_EQ(request.negative, kind == "negative");
                }
            }
            EXPECT_EQ(asked, suits);
            // Where the floor's draw seldom finds his goods, he is drawn among them instead of
            // giving up.
            EXPECT_EQ(log.count("Error : 0x0239192f"), 0);
            EXPECT_EQ(log.count("no goods on the floor suit"), suits.empty() ? 30 : 0);
        }
    }
}

// An ordinary customer takes its share of goods points from the pool; the figure stands at
// the row's offset from the balloon, the shadow at its offset from the figure, and the
// balloon fades in.
TEST_F(ArrivalTest, AnOrdinaryCustomerTakesPointsAndIsShown) {
    addGoods("red", "apple");
    d->requestWeights = {0};
    d->goodsPoint = 10;
    d->frameCount = 40;
    balloon->arrive(row("girl", "normal", 4));
    ASSERT_TRUE(balloon->hasCustomer());
    EXPECT_GT(b->goodsPointShare, 0);
    EXPECT_EQ(d->goodsPoint, 10 - b->goodsPointShare);
    EXPECT_EQ(b->goodsPointShare, static_cast<int>(b->requests.size()));
    EXPECT_EQ(balloon->getCustomerName(), "girl");
    EXPECT_EQ(b->state, 0);
    EXPECT_EQ(b->arrivalFrame, 41) << "the first customer of slot 1";
    EXPECT_TRUE(d->handChanged);
    EXPECT_FLOAT_EQ(b->patience, 3.5f);
    EXPECT_EQ(b->pads.size(), b->requests.size());

    const KZ2DVec figure = b->customerEntity->getComponent<CO2DNode>()->getGlobalPos();
    EXPECT_FLOAT_EQ(figure.x, 200.0f);
    EXPECT_FLOAT_EQ(figure.y, 100.0f);
    const KZ2DVec shadow = b->shadowEntity->getComponent<CO2DNode>()->getGlobalPos();
    EXPECT_FLOAT_EQ(shadow.x, 205.0f);
    EXPECT_FLOAT_EQ(shadow.y, 180.0f);
    EXPECT_EQ(b->customerEntity->getParent(), d->customerSlotLayer);

    COAnimate* fade = balloonEntity->getComponent<COAnimate>();
    EXPECT_FLOAT_EQ(fade->length(), 0.4f);
    EXPECT_FLOAT_EQ(balloonEntity->getComponent<CO2DRenderable>()->getOpacity(), 0.0f);
    steps(30);
    EXPECT_FLOAT_EQ(balloonEntity->getComponent<CO2DRenderable>()->getOpacity(), 1.0f);

    // A later customer of the same slot keeps the frame as it is.
    d->frameCount = 90;
    balloon->showCustomer(row("grandma", "normal"), {wish("apple", "red")});
    EXPECT_EQ(b->arrivalFrame, 90);
}

TEST_F(ArrivalTest, SpecialCustomersTakeNoPoints) {
    addGoods("red", "apple");
    d->requestWeights = {0};
    d->goodsPoint = 10;
    balloon->arrive(row("richMan", "richMan"));
    EXPECT_EQ(b->goodsPointShare, 0);
    EXPECT_EQ(d->goodsPoint, 10);
    EXPECT_EQ(b->requests.size(), 3u);
}

// The first customer of the day, with 100 % of the day left and a pool of 4, may spend 1
// point: one plain request.
TEST_F(ArrivalTest, TheDaysFirstCustomerAsksLittle) {
    addGoods("red", "apple");
    addGoods("green", "pear", ITEM_GOODS_ASSEMBLED);
    d->requestWeights = {0, 1};
    d->goodsPoint = d->baseGoodsPoint = 4;
    d->dayTimer->interval = 100.0f;
    // Each arrival replaces the last customer, who gives its own point back first.
    for (int round = 0; round < 10; ++round) {
        balloon->arrive(row("girl", "normal", 5));
        ASSERT_EQ(b->requests.size(), 1u);
        EXPECT_EQ(b->requests[0].kind, ITEM_GOODS);
        EXPECT_EQ(b->goodsPointShare, 1);
        EXPECT_EQ(d->goodsPoint, 3);
    }
}

TEST_F(ArrivalTest, AClosedDepartmentOrATutorialTakesNoCustomer) {
    addGoods("red", "apple");
    d->requestWeights = {0};
    d->departmentClosed = true;
    balloon->showCustomer(row("girl", "normal"), {wish("apple", "red")});
    EXPECT_FALSE(balloon->hasCustomer());
    EXPECT_TRUE(b->pads.empty());

    d->departmentClosed = false;
    d->tutorialPending = true;
    balloon->callNextCustomer();
    EXPECT_FALSE(balloon->hasCustomer());
}

// No customer the floor allows (none unlocked): the slot stays empty and nothing is taken.
TEST_F(ArrivalTest, WithNoCustomerToPickTheSlotStaysEmpty) {
    PLProfileSystem::instance()->getUserSet()->setBool("unlockedCustomer_girl", false);
    d->unlockedCustomer.clear();
    addGoods("red", "apple");
    d->requestWeights = {0};
    d->goodsPoint = 10;
    LogCapture log;
    balloon->callNextCustomer();
    EXPECT_FALSE(balloon->hasCustomer());
    EXPECT_TRUE(b->pads.empty());
    EXPECT_EQ(d->goodsPoint, 10);
    EXPECT_EQ(log.count("the slot stays empty"), 1);

    MRK3Save::setCustomerUnlocked("girl");
    balloon->callNextCustomer();
    EXPECT_EQ(balloon->getCustomerName(), "girl");
}

// A new customer put into an occupied slot sends the old one away first, and no third
// customer is called on the way.
TEST_F(ArrivalTest, AnOccupiedSlotIsClearedWithoutCallingAnother) {
    addGoods("red", "apple");
    d->requestWeights = {0};
    balloon->eventCustomerLeft.connect(this, &ArrivalTest::onLeft);
    balloon->showCustomer(row("girl", "normal"), {wish("apple", "red")});
    const int first = b->customerEntity->id();
    balloon->showCustomer(row("grandma", "normal"), {wish("apple", "red")});
    EXPECT_EQ(left, 1);
    ASSERT_NE(b->customerEntity, nullptr);
    EXPECT_NE(b->customerEntity->id(), first);
    EXPECT_EQ(balloon->getCustomerName(), "grandma");
    EXPECT_EQ(d->customerSlotLayer->getNumChildren(), 1);
}

} // namespace
