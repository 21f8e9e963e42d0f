// The restock queue: which labels may wait, the restock station taking them, labels sent from
// the hand and from run-out goods, goods that waiting customers want calling attention, and the
// request pads refreshed against one copy of the hand.
#include "ShopFloorTestSupport.h"

#include "items/COItemGoods.h"
#include "items/COItemLabel.h"
#include "items/StationTestSupport.h"
#include "scene/CO2DAnim.h"

using play::ShopFloorTest;

namespace {

class RestockTest : public items::StationFloor<ShopFloorTest> {
protected:
    void writeFloorAssets() override { writeRestockAssets(); }
    void SetUp() override {
        StationFloor::SetUp();
        stage->eventRestockQueued.connect(this, &RestockTest::onQueued);
    }
    void TearDown() override {
        MRK3Save::setStationUpgrade("restock", "Speed", 1);
        StationFloor::TearDown();
    }

public:
    void onQueued(KZEntity* label) {
        // The temporary picture shows before listeners hear of the label.
        if (temporary(label)) {
            log("temp", label);
        }
        log("queued", label);
        // Raised while the label still waits, before the station takes it.
        EXPECT_NE(std::find(d->restockQueue.begin(), d->restockQueue.end(), label),
                  d->restockQueue.end());
    }
    void onPlaced(KZEntity* label) { log("placed", label); }

protected:
    void log(const std::string& what, KZEntity* label) {
        steps.push_back(what + " " + label->getComponent<COItem>()->getColor());
    }
    static bool temporary(KZEntity* label) {
        return label->getComponent<COItemLabel>()->priv()->temporary;
    }
    // A label not queued calls attention to its goods on the floor.
    static bool pulsing(KZEntity* goods) {
        return goods->getComponent<COItem>()->priv()->glowPulsing;
    }
    // Two real restock stations behind an empty level: the lowest one there takes the labels.
    COItemStationWithShowPoint* addRestockStation() {
        d->stations["restock"][0] = nullptr;
        restock = buildRestockStation(stage, 1, 600, true);
        COItemStationWithShowPoint* spare = buildRestockStation(stage, 2, 900, true);
        for (COItemStationWithShowPoint* station : {restock, spare}) {
            station->eventLabelPlaced.connect(this, &RestockTest::onPlaced);
        }
        return restock;
    }
    // Labels taken into every slot of the station: the white and black apples' and a pear's.
    std::vector<KZEntity*> fillSlots() {
        std::vector<KZEntity*> shown = {addItem("label", "white", "apple"),
                                        addItem("label", "black", "apple"),
                                        addItem("label", "yellow", "pear")};
        for (KZEntity* label : shown) {
            EXPECT_TRUE(stage->queueRestock(label));
        }
        EXPECT_EQ(restock->findFreeSlot(), nullptr);
        EXPECT_TRUE(d->restockQueue.empty());
        steps.clear();
        return shown;
    }
    void addApples(const std::string& color, int n) {
        for (int i = 0; i < n; ++i) {
            addGoods(color, "apple");
        }
    }

    COItemStationWithShowPoint* restock = nullptr;
    std::vector<std::string> steps;
};

TEST_F(RestockTest, ALabelWaitsOnlyWhileFewOfItsGoodsAreOut) {
    addRestockStation();
    const std::vector<KZEntity*> shown = fillSlots();
    struct Case {
        std::string color;
        int onFloor;
        KZEntity* onStation;
        bool queued;
    };
    // A label the station already shows is not queued again.
    const Case cases[] = {{"red", 0, nullptr, true},   {"green", 5, nullptr, true},
                          {"blue", 6, nullptr, false}, {"pink", 9, nullptr, false},
                          {"white", 1, shown[0], false}, {"black", 3, shown[1], false}};
    for (const Case& c : cases) {
        addApples(c.color, c.onFloor);
        KZEntity* label = c.onStation ? c.onStation : addItem("label", c.color, "apple");
        steps.clear();
        EXPECT_EQ(stage->queueRestock(label), c.queued) << c.color;
        // With every slot taken the label waits.
        const std::vector<std::string> expected =
            c.queued ? std::vector<std::string>{"temp " + c.color, "queued " + c.color}
                     : std::vector<std::string>{};
        EXPECT_EQ(steps, expected) << c.color;
        EXPECT_EQ(temporary(label), c.queued) << c.color;
        for (KZEntity* goods : stage->getGoodsItems("apple", c.color)) {
            EXPECT_EQ(pulsing(goods), !c.queued) << c.color;
        }
    }
    EXPECT_EQ(d->restockQueue.size(), 2u);
}

TEST_F(RestockTest, TheSameLabelWaitsOnce) {
    addRestockStation();
    fillSlots();
    KZEntity* apple = addGoods("red", "apple");
    KZEntity* label = addItem("label", "red", "apple");
    EXPECT_TRUE(stage->queueRestock(label));
    EXPECT_FALSE(pulsing(apple));
    steps.clear();
    EXPECT_FALSE(stage->queueRestock(label));
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(pulsing(apple));
    EXPECT_EQ(d->restockQueue, std::vector<KZEntity*>{label});
    // Taken into the hand, it waits no more.
    ASSERT_TRUE(stage->pickUpItem(label));
    EXPECT_TRUE(d->restockQueue.empty());
}

TEST_F(RestockTest, AFreeSlotTakesTheLabelAtOnce) {
    addRestockStation();
    KZEntity* label = addItem("label", "red", "apple");
    EXPECT_TRUE(stage->queueRestock(label));
    EXPECT_TRUE(d->restockQueue.empty());
    EXPECT_EQ(steps, (std::vector<std::string>{"temp red", "queued red", "placed red"}));
    EXPECT_TRUE(restock->showsGoods("apple", "red"));
    EXPECT_FALSE(temporary(label));
}

TEST_F(RestockTest, WithoutARestockStationLabelsStillWait) {
    KZEntity* label = addItem("label", "red", "apple");
    EXPECT_TRUE(stage->queueRestock(label));
    EXPECT_EQ(d->restockQueue, std::vector<KZEntity*>{label});
    EXPECT_EQ(steps, (std::vector<std::string>{"temp red", "queued red"}));
    // The station is looked up by inserting its name.
    EXPECT_EQ(d->stations.count("restock"), 1u);
    EXPECT_TRUE(d->stations["restock"].empty());
}

TEST_F(RestockTest, ServingSendsEveryCarriedLabelToTheQueue) {
    addRestockStation();
    fillSlots();
    addApples("green", 6);
    KZEntity* red = addItem("label", "red", "apple");
    KZEntity* green = addItem("label", "green", "apple");
    KZEntity* yellow = addItem("label", "yellow", "apple");
    KZEntity* goods = addGoods("blue", "apple");
    for (KZEntity* item : {red, green, goods, yellow}) {
        ASSERT_TRUE(stage->pickUpItem(item));
    }
    steps.clear();
    stage->serveCustomers(nullptr, 0, 0);
    // Every label is visited, whatever the queue answers; the goods stay in the hand.
    EXPECT_EQ(d->restockQueue, (std::vector<KZEntity*>{red, yellow}));
    EXPECT_EQ(d->carriedItems, std::vector<KZEntity*>{goods});
    EXPECT_FALSE(temporary(green));
    for (KZEntity* apple : stage->getGoodsItems("apple", "green")) {
        EXPECT_TRUE(pulsing(apple));
    }
}

TEST_F(RestockTest, RunOutGoodsQueueTheirLabelOnce) {
    KZEntity* label = addItem("label", "red", "apple");
    stage->onGoodsRemoved("apple", "red");
    EXPECT_EQ(d->restockQueue, std::vector<KZEntity*>{label});
    stage->onGoodsRemoved("apple", "red");
    EXPECT_EQ(d->restockQueue, std::vector<KZEntity*>{label});
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "queued red"), 1);

    // A station opened since is told to work through the queue at the next run-out, and a label
    // it shows is not queued again.
    addRestockStation();
    for (int i = 0; i < 2; ++i) {
        stage->onGoodsRemoved("apple", "red");
        EXPECT_TRUE(d->restockQueue.empty());
        EXPECT_TRUE(restock->showsGoods("apple", "red"));
    }
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "queued red"), 1);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "placed red"), 1);

    // A label in the hand keeps its thumbnail and is not queued.
    KZEntity* green = addItem("label", "green", "apple");
    ASSERT_TRUE(stage->pickUpItem(green));
    steps.clear();
    stage->refreshLabelStock(green);
    EXPECT_TRUE(d->restockQueue.empty());
    EXPECT_TRUE(steps.empty());
}

TEST_F(RestockTest, GoodsWaitingCustomersWantCallAttention) {
    KZEntity* first = addGoods("red", "apple");
    KZEntity* second = addGoods("red", "apple");
    KZEntity* other = addGoods("green", "apple");
    KZEntity* waiting = addBalloon(1);
    auto pulsing = [](KZEntity* goods) {
        return goods->getComponent<COItem>()->priv()->glowPulsing;
    };
    stage->restockGoods("apple", "red");
    stage->addFinishedProduct(other);
    EXPECT_FALSE(pulsing(first) || pulsing(second) || pulsing(other));
    d->restarting = true;
    setWishes(waiting, {wish("apple", "red")});
    stage->restockGoods("apple", "red");
    EXPECT_FALSE(pulsing(first) || pulsing(second));
    d->restarting = false;
    stage->restockGoods("apple", "red");
    EXPECT_TRUE(pulsing(first) && pulsing(second));
    EXPECT_FALSE(pulsing(other));
    KZEntity* product = addGoods("red", "apple");
    stage->addFinishedProduct(product);
    EXPECT_TRUE(pulsing(product));
}

TEST_F(RestockTest, PadsAreRefreshedAgainstOneHandForAllCustomers) {
    KZEntity* a = addGoods("red", "apple");
    KZEntity* b = addGoods("green", "apple");
    for (KZEntity* goods : {a, b}) {
        ASSERT_NE(goods->getComponent<COItemGoods>(), nullptr);
        ASSERT_TRUE(stage->pickUpItem(goods));
    }
    // The first customer keeps the red apple in hand; the second finds only the green one left.
    KZEntity* first = addBalloon(1, {wish("apple", "red")});
    KZEntity* second = addBalloon(2, {wish("apple", "red"), wish("apple", "green")});
    auto padsOf = [](KZEntity* balloon) {
        COCustomerBalloonPrivate* shown = balloon->getComponent<COCustomerBalloon>()->priv();
        for (std::size_t i = 0; i < shown->requests.size(); ++i) {
            KZEntity* pad = balloon->appendNewChild("");
            pad->addComponent<CO2DAnim>();
            shown->pads.push_back(pad);
        }
        return shown->pads;
    };
    const std::vector<KZEntity*> firstPads = padsOf(first);
    const std::vector<KZEntity*> secondPads = padsOf(second);
    stage->refreshRequestPads();
    auto look = [](KZEntity* pad) { return pad->getComponent<CO2DAnim>()->getResourceName(); };
    EXPECT_EQ(look(firstPads[0]), "guiBalloonPadProductKept");
    EXPECT_NE(look(secondPads[0]), "guiBalloonPadProductKept");
    EXPECT_EQ(look(secondPads[1]), "guiBalloonPadProductKept");
    // The stage's own hand is left as it was.
    EXPECT_EQ(d->carriedItems, (std::vector<KZEntity*>{a, b}));
}

} // namespace
