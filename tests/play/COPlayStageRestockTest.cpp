// The restock queue: which labels may wait, the restock station taking them, labels sent from
// the hand and from run-out goods, goods that waiting customers want calling attention, and the
// request pads refreshed against one copy of the hand.
#include "ShopFloorTestSupport.h"

#include "items/COItemGoods.h"
#include "items/COItemLabel.h"
#include "scene/CO2DAnim.h"

using play::ShopFloorTest;

namespace {

class RestockTest : public ShopFloorTest {
protected:
    void SetUp() override {
        ShopFloorTest::SetUp();
        stage->eventRestockQueued.connect(this, &RestockTest::onQueued);
        auto& standIns = playStandIns();
        standIns.stationShowsGoods = [this](KZEntity*, const std::string& name,
                                            const std::string& color) {
            return busyWith == name + "/" + color;
        };
        standIns.stationProcessRestockQueue = [this](KZEntity* station) {
            EXPECT_EQ(station, restock);
            steps.push_back("process " + std::to_string(d->restockQueue.size()));
            if (freeSlot && !d->restockQueue.empty()) {
                d->restockQueue.erase(d->restockQueue.begin());
            }
        };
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
    KZEntity* addRestockStation() {
        d->stations["restock"][0] = nullptr;
        restock = addStation("restock", 1, 0);
        addStation("restock", 2, 0);
        return restock;
    }
    void addApples(const std::string& color, int n) {
        for (int i = 0; i < n; ++i) {
            addGoods(color, "apple");
        }
    }

    KZEntity* restock = nullptr;
    std::string busyWith;
    bool freeSlot = false;
    std::vector<std::string> steps;
};

TEST_F(RestockTest, ALabelWaitsOnlyWhileFewOfItsGoodsAreOut) {
    addRestockStation();
    struct Case {
        std::string color;
        int onFloor;
        bool busy;
        bool queued;
    };
    const Case cases[] = {{"red", 0, false, true},   {"green", 5, false, true},
                          {"blue", 6, false, false}, {"pink", 9, false, false},
                          {"white", 1, true, false}, {"black", 3, true, false}};
    for (const Case& c : cases) {
        addApples(c.color, c.onFloor);
        KZEntity* label = addItem("label", c.color, "apple");
        busyWith = c.busy ? "apple/" + c.color : "";
        steps.clear();
        EXPECT_EQ(stage->queueRestock(label), c.queued) << c.color;
        const std::vector<std::string> expected =
            c.queued ? std::vector<std::string>{"temp " + c.color, "queued " + c.color,
                                                "process " + std::to_string(d->restockQueue.size())}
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
    freeSlot = true;
    KZEntity* label = addItem("label", "red", "apple");
    EXPECT_TRUE(stage->queueRestock(label));
    EXPECT_TRUE(d->restockQueue.empty());
    EXPECT_EQ(steps, (std::vector<std::string>{"temp red", "queued red", "process 1"}));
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
    addRestockStation();
    KZEntity* label = addItem("label", "red", "apple");
    stage->onGoodsRemoved("apple", "red");
    EXPECT_EQ(d->restockQueue, std::vector<KZEntity*>{label});
    stage->onGoodsRemoved("apple", "red");
    EXPECT_EQ(d->restockQueue, std::vector<KZEntity*>{label});
    // Both times the station is told to work through its queue.
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "process 1"), 3);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "queued red"), 1);

    // A label in the hand keeps its thumbnail and is not queued.
    d->restockQueue.clear();
    ASSERT_TRUE(stage->pickUpItem(label));
    steps.clear();
    stage->refreshLabelStock(label);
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
