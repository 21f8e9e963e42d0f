// Serving a customer: which carried items fill which requests, the pads' looks along the
// serve order, the serve itself with its flights, checks, hearts and bonuses, magical boxes,
// and a restart that flushes waiting serves.
#include "BalloonTestSupport.h"

#include "base/MRK3Save.h"
#include "entity/KZEntitySystem.h"
#include "files/PLStringTable.h"
#include "items/COItemAddition.h"
#include "items/COItemShowPoint.h"
#include "items/COItemStation.h"
#include "play/COCustomer.h"
#include "scene/COAnimate.h"
#include "support/LogCapture.h"
#include "ui/CO2DPLText.h"
#include "ui/COTimer.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using play::BalloonTest;

class ServeTest : public BalloonTest {
protected:
    void SetUp() override {
        BalloonTest::SetUp();
        writeAsset("strings.xml", play::table({{"id", "text"},
                                               {"currency.unit", "$"},
                                               {"gameplay.serveAtOnce", "at once +"},
                                               {"gameplay.bonus", "Bonus"}}));
        PLStringTable::destroy();
        d->itemInfo["apple"]["green"].price = 30;
        d->customerBalloons[0] = balloonEntity;
        d->dayBuilt = true;
        writeAsset("floor/hintLimit.xml", play::table({{"level", "hint"}, {"1", "9"}}));
        GameDataTables::destroy();
        MRK3Save::setStationUpgrade("magicalBox", "Slot", 1);
    }
    // A customer stands at the balloon with these requests.
    void arrive(std::vector<CustomerRequest> requests, const std::string& speciality = "normal",
                int hearts = 3) {
        b->customerEntity = addFigure(stageEntity, watch);
        b->voicePrefix = "girl";
        show(std::move(requests), speciality, hearts);
    }
    // Floor goods of a colour and name, a shop object of the stage as the floor makes them.
    KZEntity* goods(const std::string& color, const std::string& name) {
        KZEntityPtr entity = KZEntitySystem::instance()->createEntity("");
        entity->addComponent<COItem>()->setPicName("mall1_dept1_goods_" + color + "_" + name);
        stageEntity->appendChild(entity);
        return entity.get();
    }
    KZEntity* carry(const std::string& color, const std::string& name) {
        KZEntity* item = goods(color, name);
        EXPECT_TRUE(stage->pickUpItem(item));
        return item;
    }
    static bool fulfilled(const COCustomerBalloonPrivate* p, size_t i) {
        return p->requests.at(i).fulfilled;
    }
    std::vector<std::pair<KZEntity*, int>> matchesOf(const std::vector<KZEntity*>& hand) {
        return balloon->matchCarriedItems(&hand);
    }
    void wait(float seconds) { steps(static_cast<int>(seconds * 60.0f + 0.5f)); }

    play::FigureWatch watch;
    // The serve-at-once pop-ups still showing, one a balloon at most, in the slots' order.
    std::vector<std::string> bonuses() const {
        std::vector<std::string> texts;
        for (const auto& slot : d->customerBalloons) {
            KZEntity* popup = slot.second ? slot.second->getComponent<COCustomerBalloon>()
                                                ->priv()
                                                ->scoreDisplay
                                          : nullptr;
            if (popup) {
                texts.push_back(popup->getComponent<CO2DPLText>()->getText());
            }
        }
        return texts;
    }
};

TEST_F(ServeTest, CarriedItemsFillOpenRequestsInTheHandsOrder) {
    arrive({wish("apple", "red"), wish("apple", "red"), wish("pear", "green")});
    KZEntity* first = goods("red", "apple");
    KZEntity* second = goods("red", "apple");
    KZEntity* pear = goods("green", "pear");
    KZEntity* stranger = goods("yellow", "banana");
    KZEntity* box = stageEntity->appendNewChild("");
    box->addComponent<COItem>()->priv()->kind = ITEM_MAGICAL_BOX;

    using Matches = std::vector<std::pair<KZEntity*, int>>;
    EXPECT_EQ(matchesOf({first, second}), (Matches{{first, 0}, {second, 1}}));
    // The box takes the first request no ordinary item took, after the ordinary ones.
    EXPECT_EQ(matchesOf({box, second, stranger}), (Matches{{second, 0}, {box, 1}}));
    EXPECT_EQ(matchesOf({pear, first, box, second}), (Matches{{pear, 2}, {first, 0}, {second, 1}}));
    b->requests[0].fulfilled = true;
    EXPECT_EQ(matchesOf({first, second}), (Matches{{first, 1}}));
    // A customer who gave up, or has gone, takes nothing.
    for (int state : {2, 3}) {
        b->state = state;
        EXPECT_TRUE(matchesOf({first, pear, box}).empty()) << state;
    }
}

TEST_F(ServeTest, PiecesRepairsShowPointsAndSalesDecideTheFit) {
    KZEntity* plain = goods("red", "apple");
    KZEntity* withBow = goods("red", "apple");
    withBow->addComponent<COItemAddition>()->addAddition("bow");
    KZEntity* broken = goods("noColor", "repair1");
    broken->getComponent<COItem>()->priv()->kind = ITEM_GOODS_REPAIR;
    KZEntity* mended = goods("noColor", "repair1");
    mended->getComponent<COItem>()->priv()->kind = ITEM_GOODS_REPAIR;
    mended->getComponent<COItemGoods>()->priv()->repaired = true;
    KZEntity* onSale = goods("red", "apple");
    onSale->getComponent<COItemGoods>()->priv()->onSale = true;
    KZEntity* onPoint = goods("red", "apple");
    KZEntity* point = stageEntity->appendNewChild("");
    point->addComponent<CO2DNode>();
    point->addComponent<COItemShowPoint>();
    onPoint->getComponent<COItemGoods>()->priv()->showPoint = point;
    KZEntity* onOther = goods("red", "apple");
    onOther->getComponent<COItemGoods>()->priv()->showPoint = balloonEntity;

    CustomerRequest repair = wish("repair1", "noColor", 5);
    repair.repair = true;
    const struct {
        const char* what;
        CustomerRequest request;
        KZEntity* item;
        bool pieceOnly;
        bool fits;
    } cases[] = {
        {"plain goods", wish("apple", "red"), plain, false, true},
        {"another colour", wish("apple", "green"), plain, false, false},
        {"add-ons asked, none carried", wish("apple", "red", 3, {"bow"}), plain, false, false},
        {"add-ons asked and carried", wish("apple", "red", 3, {"bow"}), withBow, false, true},
        {"add-ons carried, none asked", wish("apple", "red"), withBow, false, false},
        {"a broken item", repair, broken, false, false},
        {"a mended item", repair, mended, false, true},
        {"a mended item, plain request", wish("repair1", "noColor", 5), mended, false, false},
        {"goods on a free show point", wish("apple", "red"), onPoint, false, true},
        {"goods on something else", wish("apple", "red"), onOther, false, false},
        {"sale goods, sale ignored", wish("apple", "red"), onSale, false, true},
        {"sale goods, sale counts", wish("apple", "red"), onSale, true, false},
        {"plain goods, sale request, sale counts", wish("apple", "red", 1, {}, true), plain, true,
         false},
        {"sale goods, sale request, sale counts", wish("apple", "red", 1, {}, true), onSale, true,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameDataTables::instance()->balance.setBool("isNeedThisPieceOnly", c.pieceOnly);
        KZEntity* other = stageEntity->appendNewChild("customerBalloon1");
        balloonEntity = other;
        balloon = other->getComponent<COCustomerBalloon>();
        b = balloon->priv();
        arrive({c.request});
        EXPECT_EQ(matchesOf({c.item}).size(), c.fits ? 1u : 0u);
    }
}

TEST_F(ServeTest, PadsShowWhatTheHandHoldsWhatTheFloorLacksAndWhatIsDone) {
    CustomerRequest negative = wish("pear", "green");
    negative.negative = true;
    CustomerRequest negativeDone = negative;
    negativeDone.fulfilled = true;
    CustomerRequest done = wish("pear", "green");
    done.fulfilled = true;
    goods("green", "pear");
    KZEntity* apple = goods("red", "apple");
    KZEntity* taken = goods("green", "apple");
    taken->getComponent<COItemGoods>()->priv()->state = GOODS_REMOVED;

    const struct {
        const char* what;
        CustomerRequest request;
        std::vector<KZEntity*> hand;
        std::string look;
    } cases[] = {
        {"done", done, {}, "guiBalloonPadProductSold"},
        {"done, inverted", negativeDone, {}, "guiBalloonPadProductInvertSold"},
        {"in the hand", wish("apple", "red"), {apple}, "guiBalloonPadProductKept"},
        {"in the hand, inverted",
         negative,
         {goods("green", "pear")},
         "guiBalloonPadProductInvertKept"},
        {"on the floor", wish("pear", "green"), {}, "guiBalloonPadProduct"},
        {"never on the floor", wish("banana", "yellow"), {}, "guiBalloonPadProductNeddRestock"},
        {"all taken off the floor", wish("apple", "green"), {}, "guiBalloonPadProductNeddRestock"},
        {"on the floor, inverted", negative, {}, "guiBalloonPadProductInvert"},
        {"crafted", wish("pear", "green", 2), {}, "guiBalloonPadAssemblyProduct"},
        {"crafted on sale", wish("pear", "green", 2, {}, true), {}, "guiBalloonPadProduct"},
        {"repair", wish("banana", "yellow", 5), {}, "guiBalloonPadAssemblyProduct"},
        {"3x3", wish("banana", "yellow", 6), {}, "guiBalloonPadAssemblyProduct"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KZEntity* other = stageEntity->appendNewChild("customerBalloon1");
        balloonEntity = other;
        balloon = other->getComponent<COCustomerBalloon>();
        b = balloon->priv();
        arrive({c.request});
        std::vector<KZEntity*> carried = c.hand;
        std::vector<KZEntity*> reserved;
        balloon->updatePadLooks(carried, reserved);
        EXPECT_EQ(pictureOf(b->pads.at(0)), c.look);
    }
}

TEST_F(ServeTest, OneItemLightsOnePadOfAllCustomersAndOneFloorItemCountsOnce) {
    goods("green", "pear");
    KZEntity* apple = goods("red", "apple");
    arrive({wish("apple", "red"), wish("pear", "green"), wish("pear", "green")});
    KZEntity* richEntity = stageEntity->appendNewChild("customerBalloon1");
    COCustomerBalloon* rich = richEntity->getComponent<COCustomerBalloon>();
    rich->priv()->requests = {wish("apple", "red")};
    rich->priv()->customerEntity = stageEntity->appendNewChild("");
    rich->showRequests(3, richEntity, 10.0f, "richMan");
    rich->priv()->arrivalFrame = 50;
    b->arrivalFrame = 10;
    d->customerBalloons[1] = richEntity;

    stage->pickUpItem(apple);
    stage->refreshRequestPads();
    // The rich man comes first though he came later; the girl's apple is then missing.
    EXPECT_EQ(pictureOf(rich->priv()->pads.at(0)), "guiBalloonPadProductKept");
    EXPECT_EQ(pictureOf(b->pads.at(0)), "guiBalloonPadProduct");
    // One pear on the floor: the second request for it waits for a restock.
    EXPECT_EQ(pictureOf(b->pads.at(1)), "guiBalloonPadProduct");
    EXPECT_EQ(pictureOf(b->pads.at(2)), "guiBalloonPadProductNeddRestock");

    EXPECT_EQ(stage->countOpenRequests("pear", "green"), 2);
    EXPECT_EQ(stage->countOpenRequests("apple", "red"), 2);
    b->requests[1].fulfilled = true;
    EXPECT_EQ(stage->countOpenRequests("pear", "green"), 1);
}

TEST_F(ServeTest, AServeFliesTheItemsChecksThemLaterAndBillsThem) {
    arrive({wish("apple", "red"), wish("pear", "green"), wish("apple", "green", 1, {}, true)});
    KZEntity* apple = carry("red", "apple");
    const float before = b->patience = 2.0f;
    balloon->serveCarriedItems(balloonEntity);

    EXPECT_TRUE(fulfilled(b, 0));
    EXPECT_FALSE(fulfilled(b, 1));
    EXPECT_EQ(b->bill, 33);
    EXPECT_TRUE(d->carriedItems.empty());
    EXPECT_FALSE(apple->getComponent<CO2DRenderable>()->getOwnVisible());
    EXPECT_EQ(watch.groups, (std::vector<int>{CUSTOMER_CORRECT}));
    ASSERT_EQ(b->pendingServes.size(), 1u);
    ASSERT_EQ(b->pendingServes[0].items.size(), 1u);
    KZEntity* flight = b->pendingServes[0].items[0].first;
    EXPECT_EQ(flight->getParent(), stageEntity);
    EXPECT_EQ(pictureOf(flight), "apple_tmb");
    EXPECT_TRUE(b->soldChecks.empty());

    wait(0.3f);
    EXPECT_TRUE(b->soldChecks.empty());
    EXPECT_LT(b->patience, before);
    wait(0.1f);
    ASSERT_EQ(b->soldChecks.size(), 1u);
    EXPECT_EQ(posOf(b->soldChecks[0]).x, posOf(b->productIcons[0]).x);
    // Half a heart back, less what 0.4 s of waiting took.
    EXPECT_NEAR(b->patience, before + 0.5f, 0.05f);
    EXPECT_EQ(flight->getParent(), nullptr);
    EXPECT_TRUE(b->pendingServes.empty());
    EXPECT_TRUE(bonuses().empty());
    EXPECT_EQ(d->satisfactionCount, 0);

    // On sale: charged half the goods price, 30 -> 15.
    carry("green", "apple");
    balloon->serveCarriedItems(balloonEntity);
    EXPECT_EQ(b->bill, 33 + 15);
}

TEST_F(ServeTest, TheLastServeCompletesTheCustomerAfterEveryPendingServe) {
    d->averagePrice = 300;
    arrive({wish("apple", "red"), wish("pear", "green"), wish("apple", "green")});
    carry("red", "apple");
    balloon->serveCarriedItems(balloonEntity);
    wait(0.2f);
    EXPECT_EQ(watch.groups, (std::vector<int>{CUSTOMER_CORRECT}));
    // Still showing the first serve's joy: blanked, so that the second one shows anew.
    watch.forget();
    carry("green", "pear");
    carry("green", "apple");
    balloon->serveCarriedItems(balloonEntity);
    // Happy at once; satisfied only when the last serve completes.
    EXPECT_EQ(watch.groups, (std::vector<int>{CUSTOMER_CORRECT, CUSTOMER_COMPLETED_HAPPY}));
    wait(0.2f);
    EXPECT_EQ(d->satisfactionCount, 0);
    EXPECT_FALSE(b->busy);
    EXPECT_EQ(b->billingTimer, nullptr);
    wait(0.2f);
    EXPECT_EQ(d->satisfactionCount, 1);
    EXPECT_NE(b->billingTimer, nullptr);
    EXPECT_TRUE(b->busy);
    EXPECT_EQ(b->soldChecks.size(), 3u);
    // Two at once while the first request was already served: two units of 100.
    EXPECT_EQ(bonuses(), (std::vector<std::string>{"2 at once +200"}));
    EXPECT_EQ(d->lastAction, "SELLITEMATONCE");

    // A busy balloon takes nothing more.
    KZEntity* more = carry("red", "apple");
    balloon->serveCarriedItems(balloonEntity);
    EXPECT_EQ(d->carriedItems, (std::vector<KZEntity*>{more}));
}

TEST_F(ServeTest, OneHandServedToSeveralCustomersBuildsAServeAtOnceStreak) {
    d->averagePrice = 300;
    std::vector<COCustomerBalloon*> waiting;
    for (int slot = 0; slot < 3; ++slot) {
        KZEntity* other = stageEntity->appendNewChild("customerBalloon1");
        balloonEntity = other;
        balloon = other->getComponent<COCustomerBalloon>();
        b = balloon->priv();
        arrive({wish("apple", "red"), wish("pear", "green")});
        b->arrivalFrame = slot;
        d->customerBalloons[slot] = other;
        waiting.push_back(balloon);
    }
    for (int i = 0; i < 3; ++i) {
        carry("red", "apple");
        carry("green", "pear");
    }
    stage->serveCustomers(nullptr, 0, 0);
    EXPECT_TRUE(d->carriedItems.empty());
    wait(0.4f);
    // Each served whole at once: the streak of one, two and three multiplies two units of 100.
    EXPECT_EQ(bonuses(),
              (std::vector<std::string>{"Bonus +200", "Bonus x2 +400", "Bonus x3 +600"}));
    EXPECT_EQ(d->satisfactionCount, 3);
}

TEST_F(ServeTest, ARestartFlushesServesWithTheirChecksOnly) {
    arrive({wish("apple", "red"), wish("pear", "green")});
    carry("red", "apple");
    carry("green", "pear");
    b->patience = 2.0f;
    balloon->serveCarriedItems(balloonEntity);
    d->restarting = true;
    wait(0.4f);
    EXPECT_EQ(b->soldChecks.size(), 2u);
    EXPECT_LT(b->patience, 2.0f);
    EXPECT_TRUE(bonuses().empty());
    EXPECT_EQ(d->satisfactionCount, 0);
    EXPECT_EQ(b->billingTimer, nullptr);
    EXPECT_NE(d->lastAction, "SELLITEMATONCE");
}

TEST_F(ServeTest, NobodyHereOrAGivenUpCustomerTakesNothingButIsBilled) {
    show({wish("apple", "red")});
    KZEntity* apple = carry("red", "apple");
    balloon->serveCarriedItems(balloonEntity);
    EXPECT_EQ(d->carriedItems, (std::vector<KZEntity*>{apple}));
    EXPECT_TRUE(b->pendingServes.empty());

    b->customerEntity = stageEntity->appendNewChild("");
    b->state = 2;
    balloon->serveCarriedItems(balloonEntity);
    EXPECT_EQ(d->carriedItems.size(), 1u);
    // Billed and done.
    EXPECT_EQ(b->state, 3);
}

TEST_F(ServeTest, MagicalBoxesStandInForAnyRequestAndCostOneHint) {
    MRK3Save::setHint(5);
    arrive({wish("apple", "red", 3, {"ribbon", "bow"}), wish("pear", "green")});

    // A box taken by a click: the hint it took is the only one it costs.
    KZEntity* clicked = stageEntity->appendNewChild("");
    clicked->addComponent<COItem>()->setPicName("magicalBox");
    ASSERT_TRUE(stage->pickUpItem(clicked));
    stage->useMagicalBox();
    ASSERT_EQ(MRK3Save::getHint(), 4);
    balloon->serveCarriedItems(balloonEntity);
    EXPECT_EQ(MRK3Save::getHint(), 4);
    EXPECT_TRUE(fulfilled(b, 0));
    // The request's goods and pieces are charged: 33 + 3 + 4.
    EXPECT_EQ(b->bill, 40);
    EXPECT_EQ(clicked->getParent(), nullptr);

    // A box item dragged in: the drag took the hint, the serve takes none.
    KZEntity* dragged = stageEntity->appendNewChild("");
    dragged->addComponent<COItem>()->priv()->kind = ITEM_MAGICAL_BOX_ITEM;
    d->dragging = true;
    stage->useMagicalBox();
    ASSERT_TRUE(stage->pickUpItem(dragged));
    balloon->serveCarriedItems(balloonEntity);
    EXPECT_EQ(MRK3Save::getHint(), 3);
    EXPECT_TRUE(fulfilled(b, 1));
    EXPECT_EQ(b->bill, 50);
}

// A box costs the one hint its taking paid: a box clicked into the hand paid it then, however
// the customer is served, also when it was the last hint held; one still in the hand when the
// day ends was never given and pays it back; a box item dragged while the hand was full never
// reached the hand and costs nothing, wherever it is dropped.
TEST_F(ServeTest, ABoxCostsTheOneHintItsTakingPaid) {
    enum class Way { Click, Release, DayEnds, FullHandDropOnBalloon, FullHandDropOnCustomer };
    const struct {
        int hints;
        Way way;
        int left;
        bool served;
    } cases[] = {{1, Way::Click, 0, true},
                 {1, Way::Release, 0, true},
                 {4, Way::Click, 3, true},
                 {4, Way::Release, 3, true},
                 {4, Way::FullHandDropOnBalloon, 4, false},
                 {4, Way::FullHandDropOnCustomer, 4, false},
                 {4, Way::DayEnds, 4, false},
                 {1, Way::DayEnds, 1, false}};
    // The magical-box station with its box item, as the floor makes them.
    for (const char* name : {"mall1_dept1_station_magicalBox_0_upgrade_1",
                             "mall1_dept1_station_magicalBox_item_upgrade_1"}) {
        KZEntityPtr entity = KZEntitySystem::instance()->createEntity("");
        entity->addComponent<COItem>()->setPicName(name);
        stageEntity->appendChild(entity);
    }
    KZEntity* boxItem = stageEntity->getChildAt(stageEntity->getNumChildren() - 1);
    COItemStation* boxListener = boxItem->getComponent<COItemStation>();
    ASSERT_NE(boxListener, nullptr);
    ASSERT_EQ(boxItem->getComponent<COItem>()->getKind(), ITEM_MAGICAL_BOX_ITEM);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hints << " way " << static_cast<int>(c.way));
        LogCapture log;
        MRK3Save::setHint(c.hints);
        // A balloon of its own for each case: the last one's customer is satisfied.
        balloonEntity = stageEntity->appendNewChild("customerBalloon1");
        balloon = balloonEntity->getComponent<COCustomerBalloon>();
        b = balloon->priv();
        d->customerBalloons[0] = balloonEntity;
        arrive({wish("apple", "red")});
        KZEntity* box = nullptr;
        KZEntityPtr keep;
        if (c.way == Way::FullHandDropOnBalloon || c.way == Way::FullHandDropOnCustomer) {
            // A group drag with a full hand of goods nobody here asks for.
            d->dragging = true;
            for (int i = 0; i < 9; ++i) {
                carry("green", "pear");
            }
            boxListener->onBoxDragBegin(boxItem);
            EXPECT_EQ(d->carriedItems.size(), 9u);
            boxListener->onBoxDrop(boxItem, c.way == Way::FullHandDropOnBalloon
                                                ? balloonEntity
                                                : b->customerEntity);
            EXPECT_FALSE(d->dragging);
            stage->clearHand();
        } else {
            box = stageEntity->appendNewChild("");
            box->addComponent<COItem>()->setPicName("magicalBox");
            keep = KZEntityPtr(box);
            ASSERT_TRUE(stage->pickUpItem(box));
            stage->useMagicalBox();
            ASSERT_EQ(MRK3Save::getHint(), c.hints - 1);
            if (c.way == Way::Release) {
                stage->serveCustomers(nullptr, 0, 0);
            } else if (c.way == Way::Click) {
                balloon->serveCarriedItems(balloonEntity);
            } else {
                d->takings = d->goal;
                stage->rateDay();
                EXPECT_TRUE(d->carriedItems.empty());
                // The next case's day goes on.
                goOnAfterTheRating(stage);
            }
            EXPECT_EQ(box->getParent(), nullptr);
        }
        EXPECT_EQ(fulfilled(b, 0), c.served);
        EXPECT_EQ(MRK3Save::getHint(), c.left);
        EXPECT_EQ(log.count("outside"), 0) << log.text();
    }
}

// Goods still flying to the balloon when the day is rated (the shop closed by its button, or
// their customer leaving after closing time) leave the floor with the rating: the summary
// freezes the floor for good, and nothing may hang in mid-air over it. Nobody pays for them.
TEST_F(ServeTest, GoodsFlyingWhenTheDayIsRatedLeaveWithTheRating) {
    enum class End { CloseShop, CustomerLeaves };
    for (End end : {End::CloseShop, End::CustomerLeaves}) {
        SCOPED_TRACE(end == End::CloseShop ? "the shop closes" : "the customer leaves");
        balloonEntity = stageEntity->appendNewChild("customerBalloon1");
        balloon = balloonEntity->getComponent<COCustomerBalloon>();
        b = balloon->priv();
        d->customerBalloons[0] = balloonEntity;
        arrive({wish("apple", "red"), wish("apple", "red")});
        carry("red", "apple");
        carry("red", "apple");
        balloon->serveCarriedItems(balloonEntity);
        std::vector<KZEntityPtr> flights;
        for (const auto& flown : b->pendingServes.at(0).items) {
            flights.emplace_back(flown.first);
        }
        ASSERT_EQ(flights.size(), 2u);
        wait(0.1f);
        const int takings = d->takings;
        if (end == End::CloseShop) {
            stage->onCloseShopClicked(nullptr);
        } else {
            d->departmentClosed = true;
            balloon->dismissCustomer();
            stage->checkDayEnd();
        }
        ASSERT_NE(d->summary, nullptr);
        for (const KZEntityPtr& flight : flights) {
            EXPECT_EQ(flight->getParent(), nullptr) << "a picture left in the air";
        }
        wait(1.0f);
        EXPECT_EQ(d->takings, takings);
        // The next case's day goes on.
        goOnAfterTheRating(stage);
    }
}

TEST_F(ServeTest, ABusyBalloonGivesADraggedBoxBackOnce) {
    MRK3Save::setHint(2);
    arrive({wish("apple", "red")});
    b->busy = true;
    KZEntity* dragged = stageEntity->appendNewChild("");
    dragged->addComponent<COItem>()->priv()->kind = ITEM_MAGICAL_BOX_ITEM;
    const struct {
        bool dragging;
        int hints;
    } cases[] = {{false, 2}, {true, 3}};
    for (const auto& c : cases) {
        d->carriedItems = {dragged};
        d->dragging = c.dragging;
        MRK3Save::setHint(2);
        balloon->serveCarriedItems(balloonEntity);
        EXPECT_EQ(MRK3Save::getHint(), c.hints) << c.dragging;
        EXPECT_FALSE(fulfilled(b, 0));
    }
    d->carriedItems.clear();
    d->dragging = false;
}

TEST_F(ServeTest, TimersAndFlightsRemovedFromTheirOwnEventsAreSafe) {
    arrive({wish("apple", "red")});
    carry("red", "apple");
    balloon->serveCarriedItems(balloonEntity);
    // The serve's timer goes in its own finish event, the flight right after its last key.
    KZEntity* timer = b->pendingServes.at(0).timer;
    KZEntityPtr held(timer);
    wait(0.5f);
    EXPECT_EQ(timer->getParent(), nullptr);
    EXPECT_EQ(timer->getComponent<COTimer>(), nullptr);
    // A second finish, had it been kept, would find no pending serve.
    balloon->onServeTimer(timer);
    EXPECT_EQ(b->soldChecks.size(), 1u);
}

// Real serves through the real billing: the pop-ups' bonuses, the bill and the takings.
class ServeBillingTest : public ServeTest {
protected:
    void SetUp() override {
        ServeTest::SetUp();
        d->averagePrice = 100;
    }
    COCustomerBalloon* customer(int slot, int requests) {
        KZEntity* other = stageEntity->appendNewChild("customerBalloon1");
        balloonEntity = other;
        balloon = other->getComponent<COCustomerBalloon>();
        b = balloon->priv();
        const std::vector<CustomerRequest> all = {wish("apple", "red"), wish("pear", "green"),
                                                  wish("apple", "green", 1, {}, true)};
        arrive(std::vector<CustomerRequest>(all.begin(), all.begin() + requests));
        b->arrivalFrame = slot;
        d->customerBalloons[slot] = other;
        return balloon;
    }
    void carryFor(int requests) {
        const std::pair<const char*, const char*> goods[] = {
            {"red", "apple"}, {"green", "pear"}, {"green", "apple"}};
        for (int i = 0; i < requests; ++i) {
            carry(goods[i].first, goods[i].second);
        }
    }
};

TEST_F(ServeBillingTest, TwoOfThreeAtOncePayTwoThirdsOfTheAveragePrice) {
    customer(0, 3);
    carryFor(2);
    stage->serveCustomers(nullptr, 0, 0);
    wait(0.4f);
    // unit 100 / 3 = 33, two items: 66 straight into the takings.
    EXPECT_EQ(d->takings, 66);
    EXPECT_EQ(b->bill, 33 + 10);
}

TEST_F(ServeBillingTest, AllAtOnceBonusesGrowWithTheStreak) {
    // Three customers served from one hand: streaks 1, 2 and 3 of three items each.
    for (int slot = 0; slot < 3; ++slot) {
        customer(slot, 3);
    }
    for (int slot = 0; slot < 3; ++slot) {
        carryFor(3);
    }
    stage->serveCustomers(nullptr, 0, 0);
    EXPECT_TRUE(d->carriedItems.empty());
    wait(0.4f);
    EXPECT_EQ(d->takings, 99 + 198 + 297);
    // Each bill: 33 + 10 + the sale apple's 30 charged 15.
    for (int slot = 0; slot < 3; ++slot) {
        COCustomerBalloon* served = d->customerBalloons[slot]->getComponent<COCustomerBalloon>();
        EXPECT_EQ(served->priv()->bill, 58) << slot;
        EXPECT_EQ(served->priv()->state, 1) << slot;
    }
}

TEST_F(ServeBillingTest, ARestartWithServesPendingPaysAndCountsNothing) {
    customer(0, 2);
    carryFor(2);
    stage->serveCustomers(nullptr, 0, 0);
    d->restarting = true;
    wait(1.0f);
    EXPECT_EQ(d->takings, 0);
    EXPECT_EQ(d->satisfactionCount, 0);
    EXPECT_EQ(b->billingEntity, nullptr);
}

// Patience running out before the serve, while its goods fly (0.4 s) or after they landed: the
// apple of 33 is paid once at most, and only a customer still waiting when they land is
// satisfied.
TEST_F(ServeBillingTest, PatienceEndingAroundAServeBillsOnce) {
    struct Case {
        const char* when;
        float patience; // a tenth of a heart goes each second
        float wait;     // before the serve
        int stateAtLanding;
        int takings;
        int satisfied;
    };
    const Case cases[] = {{"before", 0.02f, 0.3f, 3, 0, 0},
                          {"during", 0.02f, 0.0f, 3, 33, 0},
                          {"after", 0.06f, 0.0f, 1, 33, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        d->averagePrice = 0;
        d->takings = 0;
        d->satisfactionCount = 0;
        customer(0, 1);
        b->patience = c.patience;
        wait(c.wait);
        carryFor(1);
        stage->serveCustomers(nullptr, 0, 0);
        wait(0.45f);
        EXPECT_EQ(b->state, c.stateAtLanding);
        wait(2.0f);
        EXPECT_EQ(d->takings, c.takings);
        EXPECT_EQ(d->satisfactionCount, c.satisfied);
        stage->clearHand();
    }
}

TEST_F(ServeBillingTest, AnX2TagStillFlyingDoublesTheBill) {
    customer(0, 2);
    KZEntityPtr tag = KZEntitySystem::instance()->createEntity("");
    tag->addComponent<COItem>()->setPicName("mall1_tagX2");
    stageEntity->appendChild(tag);
    stage->pickUpItem(tag.get());
    balloon->serveCarriedItems(balloonEntity);
    ASSERT_TRUE(balloon->isTaggedX2());
    carryFor(2);
    balloon->serveCarriedItems(balloonEntity);
    wait(0.75f);
    ASSERT_NE(b->billingEntity, nullptr);
    KZEntity* text = b->billingEntity->getByKey("text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getComponent<CO2DPLText>()->getText(), "+$86");
}

TEST_F(ServeBillingTest, TheRightButtonServesARichManFirstAndAFigureTakesADrop) {
    COCustomerBalloon* girl = customer(0, 1);
    COCustomerBalloon* rich = customer(1, 1);
    rich->priv()->speciality = "richMan";
    carryFor(1);
    stage->serveCustomers(nullptr, 0, 0);
    EXPECT_TRUE(rich->priv()->requests[0].fulfilled);
    EXPECT_FALSE(girl->priv()->requests[0].fulfilled);

    // Goods dropped on the girl's figure go to her balloon.
    KZEntity* figure = stageEntity->appendNewChild("");
    figure->addComponent<CO2DNode>();
    figure->addComponent<COCustomer>()->setup("girl", d->customerBalloons[0]);
    KZEntity* apple = carry("red", "apple");
    apple->getComponent<COItemGoods>()->onDrop(apple, figure);
    EXPECT_TRUE(girl->priv()->requests[0].fulfilled);
    EXPECT_TRUE(d->carriedItems.empty());
}

// Shelf goods pressed while the day runs and released over a customer: served, unless the day
// was paused (the pause pad came up) before the release, which then lands on nothing and leaves
// the goods standing where they were.
TEST_F(ServeBillingTest, GoodsReleasedOverACustomerWhileTheDayIsPausedAreNotServed) {
    struct Case {
        const char* what;
        bool paused;
        bool served;
        int x; // of the customer's balloon, each case's own
    };
    const Case cases[] = {{"running", false, true, 100}, {"paused", true, false, 350}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COCustomerBalloon* girl = customer(0, 1);
        balloonEntity->getComponent<CO2DNode>()->setPos(static_cast<float>(c.x), 100.0f);
        KZEntity* shelf = goods("red", "apple");
        COItem* item = shelf->getComponent<COItem>();
        item->setX(500);
        item->setY(400);
        const KZ2DVec home = posOf(shelf);
        press(510, 410);
        moveTo(525, 410);
        ASSERT_TRUE(d->dragging);
        if (c.paused) {
            stage->pause(true);
        }
        moveTo(c.x + 50, 130);
        release(c.x + 50, 130);
        EXPECT_FALSE(d->dragging);
        EXPECT_EQ(girl->priv()->requests[0].fulfilled, c.served);
        if (c.paused) {
            stage->resume(true);
            wait(0.5f);
            EXPECT_FALSE(girl->priv()->requests[0].fulfilled);
            EXPECT_TRUE(d->carriedItems.empty());
            EXPECT_EQ(posOf(shelf).x, home.x);
            EXPECT_EQ(posOf(shelf).y, home.y);
            EXPECT_TRUE(shelf->getComponent<CO2DRenderable>()->getOwnVisible());
        }
    }
}

} // namespace
