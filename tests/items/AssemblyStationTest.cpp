// Recipes and the assembly and add-on stations: matching carried goods, the product made on a
// slot, its cancel and carried progress, the reminder after failed drops, the silent restart,
// driven through the input system where the player would act.
#include "items/WorkStationTestSupport.h"

#include "items/COItemAddition.h"
#include "play/COPlayStagePrivate.h"

#include <gtest/gtest.h>

namespace items {
namespace {

class AssemblyTest : public WorkStationTest {
public:
    void onStarted(KZEntity* station, KZEntity* item) { started.emplace_back(station, item); }
    void onFinished(KZEntity* station, KZEntity* item) { finished.emplace_back(station, item); }

protected:
    void SetUp() override {
        WorkStationTest::SetUp();
        open();
        floorGoods();
    }
    COItemStationWithShowPoint* watched(COItemStationWithShowPoint* station) {
        station->eventWorkStarted.connect(this, &AssemblyTest::onStarted);
        station->eventWorkFinished.connect(this, &AssemblyTest::onFinished);
        return station;
    }
    COTimer* slotTimer(COItemStationWithShowPoint* station, int i) { return timerOf(station, i); }
    COAnimate* reminder(COItemStationWithShowPoint* station) {
        return station->priv()->productRecord->reminder->getComponent<COAnimate>();
    }
    static bool flashing(COAnimate* animate) {
        return animate->animation() && !animate->isFinished();
    }

    std::vector<std::pair<KZEntity*, KZEntity*>> started;
    std::vector<std::pair<KZEntity*, KZEntity*>> finished;
};

// ---- recipes

TEST_F(AssemblyTest, ARecipeNamesItsPartsPadProductAndStation) {
    COItemStationWithShowPoint* station = assemblyStation();
    COItemAssembled* basket = recipeItems[0]->getComponent<COItemAssembled>();
    ASSERT_NE(basket, nullptr);
    EXPECT_EQ(recipeItems[0]->getComponent<COItem>()->getKind(), ITEM_ASSEMBLED);
    const std::vector<std::pair<std::string, std::string>> parts = {{"apple", "red"},
                                                                    {"apple", "green"}};
    EXPECT_EQ(basket->getPartPairs(), parts);
    EXPECT_EQ(basket->priv()->resultName, kBasket);
    EXPECT_EQ(basket->getGoodsName(), "basket");
    EXPECT_EQ(basket->getGoodsColor(), "mixed");
    EXPECT_EQ(basket->getStationName(), "assemblyStation");
    EXPECT_FALSE(visible(recipeItems[0]));
    EXPECT_EQ(station->priv()->productRecord->products, recipeItems);
    // The pad of two parts pictures them, the station and the product.
    KZEntityPtr pad = basket->getResultIfMatches("basket", "mixed");
    ASSERT_TRUE(pad);
    EXPECT_EQ(pad->entityTypeName(), "onOverAssemblyPad_2");
    EXPECT_EQ(shown(pad->getByKey("1")), std::string(kRedApple) + "_tmb");
    EXPECT_EQ(shown(pad->getByKey("2")), std::string(kGreenApple) + "_tmb");
    EXPECT_EQ(shown(pad->getByKey("station")), std::string(kAssembly) + "_tmb");
    EXPECT_EQ(shown(pad->getByKey("result")), std::string(kBasket) + "_tmb");
    EXPECT_FALSE(basket->getResultIfMatches("basket", "red"));

    // The stage reads recipes and pads through the station.
    EXPECT_EQ(stage->getAssemblyList("basket", "mixed"), parts);
    EXPECT_EQ(station->findAssembledResult("pair", "red"),
              recipeItems[1]->getComponent<COItemAssembled>()->getResultIfMatches("pair", "red"));
    EXPECT_FALSE(station->findAssembledResult("pair", "green"));
    EXPECT_TRUE(station->getAssemblyList("pair", "green").empty());

    // Two products made from one recipe are independent goods of the product's picture.
    KZEntity* first = basket->createProduct();
    KZEntity* second = basket->createProduct();
    ASSERT_NE(first, second);
    for (KZEntity* made : {first, second}) {
        EXPECT_EQ(made->getParent(), stageEntity);
        EXPECT_EQ(made->getComponent<COItem>()->getKind(), ITEM_GOODS_ASSEMBLED);
        EXPECT_FALSE(goodsOf(made)->priv()->shelfGoods);
    }
}

TEST_F(AssemblyTest, AnAddOnRecipeStandsAtLevelOneAndAnAssemblyAtItsSavedLevel) {
    MRK3Save::setStationUpgrade("assemblyStation", "Slot", 2);
    LogCapture log;
    KZEntity* level2 = part("mall1_dept1_station_assembly_assemblyStation_0_0_2", 300, 100);
    part(kBasketRecipe, 0, 0);
    giftStation();
    EXPECT_EQ(stationOf(level2)->priv()->productRecord->products.size(), 1u);
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
    // The gift station takes its recipes at level 1 whatever a saved level says.
    MRK3Save::setStationUpgrade("giftStation", "Slot", 3);
    part(kGiftRecipe, 0, 0);
    EXPECT_EQ(stationOf(d->stations["giftStation"][1])->priv()->productRecord->products.size(), 2u);

    // Broken recipes: too few tokens, no station of that name: an error line, no product.
    KZEntity* shortName = part("mall1_dept1_assembled_red_x_2_red_apple_assemblyStation", 0, 0);
    KZEntity* unknown = part("mall1_dept1_addOn_gift_pear_red_apple_noStation", 0, 0);
    EXPECT_EQ(countOf(log.text(), "COItemAssembled: "), 2);
    EXPECT_TRUE(shortName->getComponent<COItemAssembled>()->getPartPairs().empty());
    EXPECT_EQ(unknown->getComponent<COItemAssembled>()->getStationName(), "noStation");
}

TEST_F(AssemblyTest, MatchingTakesTheLatestFreeGoodsAndEachCandidateOnce) {
    assemblyStation();
    KZEntity* redA = goods(kRedApple, 0, 0);
    KZEntity* green = goods(kGreenApple, 0, 0);
    KZEntity* redB = goods(kRedApple, 0, 0);
    COItemAssembled* basket = recipeItems[0]->getComponent<COItemAssembled>();
    COItemAssembled* pair = recipeItems[1]->getComponent<COItemAssembled>();
    EXPECT_EQ(basket->matchParts({redA, green, redB}), (std::vector<int>{2, 1}));
    EXPECT_EQ(pair->matchParts({redA, green, redB}), (std::vector<int>{2, 0}));
    // One red apple fills one part of a pair, not both.
    EXPECT_TRUE(pair->matchParts({green, redB}).empty());

    // Goods on sale, with an add-on, or a product themselves fill no part.
    goodsOf(redB)->setOnSale(true);
    EXPECT_EQ(basket->matchParts({redA, green, redB}), (std::vector<int>{0, 1}));
    goodsOf(redB)->setOnSale(false);
    redB->addComponent<COItemAddition>()->priv()->additions.push_back("ribbon");
    EXPECT_EQ(basket->matchParts({redA, green, redB}), (std::vector<int>{0, 1}));
    KZEntity* gift = goods(kGiftApple, 0, 0);
    EXPECT_TRUE(basket->matchParts({gift, green}).empty());
    for (const AssembledPart& part : basket->priv()->parts) {
        EXPECT_FALSE(part.matched);
    }
}

TEST_F(AssemblyTest, TheProductOfTheMostRecentlyPickedGoodsIsMade) {
    COItemStationWithShowPoint* station = assemblyStation();
    struct Case {
        const char* hand; // r red, g green, in the order picked up
        const char* made; // the goods name made, "" for none
    };
    const Case cases[] = {
        {"rgr", "basket"},                  // both use the last red; the basket's green came later
        {"rrg", "basket"}, {"rrr", "pair"}, // no green: only the pair, of two different apples
        {"grr", "pair"},   {"rg", "basket"}, {"r", ""},
    };
    for (const Case& c : cases) {
        d->carriedItems.clear();
        for (const char* at = c.hand; *at; ++at) {
            d->carriedItems.push_back(goods(*at == 'r' ? kRedApple : kGreenApple, 0, 0));
        }
        unsigned index = 99;
        const std::vector<KZEntity*> consumed = station->findAssembly(&index);
        if (!*c.made) {
            EXPECT_TRUE(consumed.empty()) << c.hand;
            continue;
        }
        ASSERT_EQ(consumed.size(), 2u) << c.hand;
        const std::string name = std::string(c.made) == "pair" ? "pair" : "basket";
        EXPECT_EQ(
            station->priv()->productRecord->products.at(index)->getComponent<COItem>()->getName(),
            name)
            << c.hand;
    }
    // Dragged goods count after the carried ones.
    d->carriedItems = {goods(kGreenApple, 0, 0)};
    d->draggedItems = {goods(kRedApple, 0, 0)};
    EXPECT_EQ(station->findAssembly(nullptr),
              (std::vector<KZEntity*>{d->draggedItems[0], d->carriedItems[0]}));
    d->draggedItems.clear();
}

// ---- making a product

TEST_F(AssemblyTest, DroppedPiecesBecomeAProductThatIsReadyAfterItsTime) {
    COItemStationWithShowPoint* station = watched(assemblyStation());
    take(redApples[0]);
    take(greenApples[0]);
    const std::vector<KZEntity*> pieces = d->carriedItems;
    ASSERT_EQ(pieces.size(), 2u);
    drop(station);
    EXPECT_EQ(d->lastAction, "assembly");
    EXPECT_TRUE(d->carriedItems.empty());
    KZEntity* made = product(station, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getComponent<COItem>()->getPicName(), kBasket);
    EXPECT_FLOAT_EQ(opacity(made), 0.5f);
    EXPECT_EQ(goodsOf(made)->getStackedGoods(), pieces);
    for (KZEntity* piece : pieces) {
        EXPECT_FALSE(visible(piece));
        EXPECT_EQ(stateOf(piece), GOODS_STACKED);
    }
    EXPECT_EQ(posOf(made).x, posOf(slotOf(station, 0)).x);
    EXPECT_EQ(made->zOrder(), slotOf(station, 0)->zOrder());
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], std::make_pair(station->owner(), made));

    seconds(3.9f);
    EXPECT_TRUE(finished.empty());
    seconds(0.2f);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].second, made);
    EXPECT_FLOAT_EQ(opacity(made), 1.0f);
    EXPECT_EQ(d->finishedProducts, std::vector<KZEntity*>{made});
    for (KZEntity* piece : pieces) {
        EXPECT_EQ(stateOf(piece), GOODS_REMOVED);
    }
    EXPECT_EQ(
        countChildrenOfType(d->alertLayer ? d->alertLayer : stageEntity, "alertTextAssembled"), 1);
    seconds(1.6f);
    EXPECT_EQ(
        countChildrenOfType(d->alertLayer ? d->alertLayer : stageEntity, "alertTextAssembled"), 0);

    // Taken: into the hand, the slot free again.
    clickOn(made);
    EXPECT_EQ(d->carriedItems, std::vector<KZEntity*>{made});
    EXPECT_EQ(product(station, 0), nullptr);
}

TEST_F(AssemblyTest, AProductBeingMadeIsCancelledOnlyWhenTheHandHasRoom) {
    COItemStationWithShowPoint* station = assemblyStation();
    take(redApples[0]);
    take(greenApples[0]);
    const std::vector<KZEntity*> pieces = d->carriedItems;
    drop(station);
    KZEntity* made = product(station, 0);
    ASSERT_NE(made, nullptr);
    seconds(1.0f);

    // A full hand: the product stays on its slot and goes on being made.
    d->maxCarriedItems = 0;
    clickOn(made);
    EXPECT_EQ(product(station, 0), made);
    EXPECT_TRUE(d->carriedItems.empty());
    EXPECT_EQ(slotTimer(station, 0)->state, TIMER_RUNNING);
    EXPECT_EQ(posOf(made).x, posOf(slotOf(station, 0)).x);

    // With room: the pieces come back, the product goes, the slot's time stops.
    d->maxCarriedItems = 9;
    KZEntityPtr held(made);
    clickOn(made);
    EXPECT_EQ(d->carriedItems, pieces);
    EXPECT_EQ(made->getParent(), nullptr);
    EXPECT_EQ(product(station, 0), nullptr);
    EXPECT_NE(slotTimer(station, 0)->state, TIMER_RUNNING);
    for (KZEntity* piece : pieces) {
        EXPECT_TRUE(visible(piece));
        EXPECT_EQ(stateOf(piece), GOODS_CARRIED);
    }
    // The first piece carries the slot's progress back to the same station.
    EXPECT_NEAR(goodsOf(pieces[0])->priv()->lastProgress, 1.0f, 0.05f);
    drop(station);
    ASSERT_NE(product(station, 0), nullptr);
    EXPECT_NEAR(slotTimer(station, 0)->elapsed, 1.0f, 0.05f);
    seconds(3.1f);
    EXPECT_FLOAT_EQ(opacity(product(station, 0)), 1.0f);
}

TEST_F(AssemblyTest, ProgressDoesNotTravelToAnotherStation) {
    COItemStationWithShowPoint* station = assemblyStation();
    take(redApples[0]);
    take(greenApples[0]);
    drop(station);
    seconds(1.0f);
    clickOn(product(station, 0));
    ASSERT_EQ(d->carriedItems.size(), 2u);
    goodsOf(d->carriedItems[0])->priv()->lastStation = stageEntity;
    drop(station);
    EXPECT_NEAR(slotTimer(station, 0)->elapsed, 0.0f, 0.02f);
}

TEST_F(AssemblyTest, DraggingTheHandPausesTheSlotAndADropElsewhereResumesIt) {
    COItemStationWithShowPoint* station = assemblyStation();
    take(redApples[0]);
    take(greenApples[0]);
    drop(station);
    KZEntity* made = product(station, 0);
    seconds(1.0f);
    const KZ2DVec from = centre(made);
    press(static_cast<int>(from.x), static_cast<int>(from.y));
    moveTo(static_cast<int>(from.x) + 12, static_cast<int>(from.y));
    EXPECT_EQ(slotTimer(station, 0)->state, TIMER_PAUSED);
    EXPECT_FALSE(visible(station->priv()->timers[0]));
    moveTo(600, 380);
    release(600, 380);
    EXPECT_EQ(product(station, 0), made);
    EXPECT_EQ(slotTimer(station, 0)->state, TIMER_RUNNING);
    EXPECT_NEAR(slotTimer(station, 0)->elapsed, 1.0f, 0.05f);
}

// ---- failed drops and the reminder

TEST_F(AssemblyTest, TheReminderFlashesAtEverySecondFailedDrop) {
    COItemStationWithShowPoint* station = assemblyStation();
    COAnimate* flash = reminder(station);
    take(redApples[0]);
    drop(station);
    EXPECT_EQ(station->priv()->productRecord->failedDrops, 1);
    EXPECT_FALSE(flashing(flash));
    drop(station);
    EXPECT_TRUE(flashing(flash));
    EXPECT_EQ(station->priv()->productRecord->failedDrops, 0);
    drop(station);
    EXPECT_EQ(station->priv()->productRecord->failedDrops, 1);
    // While it still flashes a second failure waits for it.
    drop(station);
    EXPECT_EQ(station->priv()->productRecord->failedDrops, 2);

    // A click on the reminder puts it out.
    seconds(0.5f);
    station->onReminderClick(station->priv()->productRecord->reminder);
    EXPECT_EQ(flash->animation(), nullptr);
    EXPECT_FLOAT_EQ(opacity(station->priv()->productRecord->reminder), 0.0f);
    drop(station);
    EXPECT_TRUE(flashing(flash));
}

TEST_F(AssemblyTest, ADropOnAFullStationIsAFailedDrop) {
    COItemStationWithShowPoint* station = assemblyStation();
    for (int i = 0; i < 2; ++i) {
        take(redApples[i]);
        take(greenApples[i]);
        drop(station);
        ASSERT_NE(product(station, i), nullptr);
    }
    take(redApples[2]);
    take(greenApples[2]);
    drop(station);
    EXPECT_EQ(d->carriedItems.size(), 2u);
    EXPECT_EQ(station->priv()->productRecord->failedDrops, 1);
}

// ---- add-on

TEST_F(AssemblyTest, AnAddOnStationTakesOneGoodsItemAndCountsNoFailures) {
    COItemStationWithShowPoint* station = watched(giftStation());
    take(greenApples[0]);
    drop(station);
    EXPECT_EQ(d->lastAction, "addOn");
    EXPECT_EQ(product(station, 0), nullptr);
    EXPECT_EQ(station->priv()->productRecord->failedDrops, 0);
    EXPECT_EQ(station->priv()->productRecord->reminder, nullptr);
    take(redApples[0]);
    drop(station);
    KZEntity* made = product(station, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getComponent<COItem>()->getKind(), ITEM_GOODS_ADDON);
    EXPECT_EQ(d->carriedItems.size(), 1u) << "the green apple stays";
    ASSERT_EQ(goodsOf(made)->getStackedGoods().size(), 1u);
    seconds(4.1f);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0], std::make_pair(station->owner(), made));
}

// ---- restart

TEST_F(AssemblyTest, ARestartTakesEveryProductOffTheFloorSilently) {
    COItemStationWithShowPoint* station = watched(assemblyStation());
    take(redApples[0]);
    take(greenApples[0]);
    drop(station);
    seconds(4.1f);
    take(redApples[1]);
    take(greenApples[1]);
    drop(station);
    KZEntity* ready = product(station, 0);
    KZEntity* half = product(station, 1);
    ASSERT_NE(half, nullptr);
    station->priv()->productRecord->failedDrops = 1;
    finished.clear();
    const int alerts =
        countChildrenOfType(d->alertLayer ? d->alertLayer : stageEntity, "alertTextAssembled");
    d->restarting = true;
    station->completeWork();
    d->restarting = false;
    // Once per slot: the ready slot has nothing more to finish but is reported too.
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(finished[1].second, half);
    for (KZEntity* made : {ready, half}) {
        EXPECT_EQ(stateOf(made), GOODS_REMOVED);
        EXPECT_FALSE(visible(made));
    }
    EXPECT_EQ(product(station, 0), nullptr);
    EXPECT_EQ(product(station, 1), nullptr);
    EXPECT_EQ(station->priv()->productRecord->failedDrops, 0);
    EXPECT_EQ(
        countChildrenOfType(d->alertLayer ? d->alertLayer : stageEntity, "alertTextAssembled"),
        alerts);
    EXPECT_TRUE(d->finishedProducts.empty());
}

TEST_F(AssemblyTest, AStationLeftOutOfTheDayWithdrawsItsProducts) {
    COItemStationWithShowPoint* station = assemblyStation();
    goods(kBasket, 0, -1000);
    ASSERT_FALSE(stage->getGoodsItems("basket", "mixed").empty());
    station->destroyContents();
    EXPECT_TRUE(stage->getGoodsItems("basket", "mixed").empty());
}

// ---- drawn

TEST_F(AssemblyTest, AProductBeingMadeShowsHalfSeeThroughOnItsSlot) {
    COItemStationWithShowPoint* station = assemblyStation();
    take(redApples[0]);
    take(greenApples[0]);
    drop(station);
    moveTo(600, 380);
    seconds(1.0f);
    render("assembly-in-progress");
    // The station, a free slot, and the product at half opacity over the first slot.
    expectPixel(340, 120, 90, 60, 30);
    expectPixel(345, 225, 120, 120, 120);
    expectPixel(303, 221, 185, 160, 60);
    // The working slot's dial above the product; the free slot shows none.
    expectPixel(330, 198, 250, 250, 0);
    expectPixel(370, 198, 0, 0, 0);
}

// A finished product put back through the crate of the goods it was made from: one product per
// slot, so it takes its own slot again, or stays in the hand while that slot makes another.
class ProductPutBackTest : public WorkStationTest {
protected:
    void SetUp() override {
        WorkStationTest::SetUp();
        writePicture("mall1_dept1_revertArea_red_apple", 40, 40, 80, 0, 0);
        writeType("revertRed", "{\"COItem\": {\"picName\": \"mall1_dept1_revertArea_red_apple\", "
                               "\"x\": 500, \"y\": 380}}");
        open();
        floorGoods();
        crate = stageEntity->appendNewChild("revertRed");
    }
    static int indexOf(KZEntity* child) {
        KZEntity* parent = child->getParent();
        for (int i = 0; i < parent->getNumChildren(); ++i) {
            if (parent->getChildAt(i) == child) {
                return i;
            }
        }
        return -1;
    }
    KZEntity* crate = nullptr;
};

TEST_F(ProductPutBackTest, AFinishedProductTakesItsSlotAgainOrStaysInTheHand) {
    COItemStationWithShowPoint* station = assemblyStation();
    take(redApples[0]);
    take(greenApples[0]);
    drop(station);
    seconds(4.1f);
    KZEntity* made = product(station, 0);
    ASSERT_NE(made, nullptr);
    clickOn(made);
    ASSERT_EQ(d->carriedItems, std::vector<KZEntity*>{made});
    ASSERT_EQ(product(station, 0), nullptr);

    // Its slot free: held by it again, where the slot shows it, still a finished product.
    clickOn(crate);
    EXPECT_TRUE(d->carriedItems.empty());
    EXPECT_EQ(product(station, 0), made);
    EXPECT_EQ(goodsOf(made)->priv()->showPoint, slotOf(station, 0));
    EXPECT_EQ(posOf(made).x, posOf(slotOf(station, 0)).x);
    EXPECT_EQ(shown(made), kBasket);
    EXPECT_FLOAT_EQ(opacity(made), 1.0f);
    EXPECT_EQ(d->finishedProducts, std::vector<KZEntity*>{made});

    // The next product goes to the other slot, and the first is taken as a finished one.
    take(redApples[1]);
    take(greenApples[1]);
    drop(station);
    KZEntity* second = product(station, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, made);
    clickOn(made);
    EXPECT_EQ(d->carriedItems, std::vector<KZEntity*>{made});
    EXPECT_EQ(product(station, 1), second);
    EXPECT_EQ(timerOf(station, 1)->state, TIMER_RUNNING);

    // Its slot busy making another: the crate refuses it and the other goes on being made.
    take(redApples[2]);
    take(greenApples[2]);
    drop(station);
    KZEntity* third = product(station, 0);
    ASSERT_NE(third, nullptr);
    ASSERT_EQ(d->carriedItems, std::vector<KZEntity*>{made});
    putDown.clear();
    clickOn(crate);
    EXPECT_EQ(d->carriedItems, std::vector<KZEntity*>{made});
    EXPECT_TRUE(putDown.empty());
    EXPECT_EQ(product(station, 0), third);
    EXPECT_EQ(goodsOf(made)->priv()->showPoint, nullptr);
    EXPECT_EQ(timerOf(station, 0)->state, TIMER_RUNNING);
    EXPECT_FLOAT_EQ(opacity(third), 0.5f);
}

// Put back through the crate, a finished product is drawn on its slot as when it was made,
// over the slot's card: an assembly station's basket, a gift station's wrapped apple and a dye
// station's blue apple.
TEST_F(ProductPutBackTest, APutBackProductIsDrawnOnItsSlotAsWhenItWasMade) {
    COItemStationWithShowPoint* assembly = assemblyStation();
    // Beside the dye station, which stands where the fixture puts the gift station.
    const std::string wrapping = std::string(kGift) + "_0_showingPoint_";
    COItemStationWithShowPoint* gift =
        makeStation(kGift, {wrapping + "1", wrapping + "2"}, 600, {kGiftRecipe});
    COItemStationWithShowPoint* dye = dyeStation({"blue"});
    // As on a floor, the shelves' goods are drawn under the stations' slots.
    for (KZEntity* apple : redApples) {
        apple->getComponent<COItem>()->priv()->restZOrder = 1;
        apple->changeZOrder(1, false);
    }
    for (KZEntity* apple : greenApples) {
        apple->getComponent<COItem>()->priv()->restZOrder = 1;
        apple->changeZOrder(1, false);
    }
    enum Making { ASSEMBLED, WRAPPED, DYED };
    struct Case {
        const char* what;
        COItemStationWithShowPoint* station;
        Making making;
        int r, g, b; // of the product's picture
    };
    const Case cases[] = {{"basket", assembly, ASSEMBLED, 250, 200, 0},
                          {"gift apple", gift, WRAPPED, 250, 200, 0},
                          {"blue apple", dye, DYED, 10, 10, 200}};
    int apple = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        take(redApples[apple]);
        if (c.making == ASSEMBLED) {
            take(greenApples[apple]);
        }
        ++apple;
        drop(c.station);
        if (c.making == DYED) {
            KZEntity* popup = c.station->priv()->dyeRecord->popups.at(slotOf(c.station, 0));
            clickOn(popup->getByKey("1"));
        }
        seconds(4.1f);
        KZEntity* made = product(c.station, 0);
        ASSERT_NE(made, nullptr);
        KZEntity* slot = slotOf(c.station, 0);
        const int z = made->zOrder();
        ASSERT_EQ(z, slot->zOrder());
        ASSERT_GT(indexOf(made), indexOf(slot)) << "made over its slot";
        const KZ2DVec at = posOf(made);
        const std::string picture = shown(made);

        clickOn(made);
        ASSERT_EQ(d->carriedItems, std::vector<KZEntity*>{made});
        clickOn(crate);
        ASSERT_TRUE(d->carriedItems.empty());
        EXPECT_EQ(product(c.station, 0), made);
        EXPECT_EQ(made->zOrder(), z);
        EXPECT_EQ(made->getComponent<COItem>()->priv()->restZOrder, z);
        EXPECT_GT(indexOf(made), indexOf(slot)) << "drawn over its slot";
        EXPECT_EQ(posOf(made).x, at.x);
        EXPECT_EQ(posOf(made).y, at.y);
        EXPECT_EQ(shown(made), picture);

        moveTo(700, 500);
        render("product-put-back-" + std::to_string(apple));
        const KZ2DVec middle = centre(made);
        expectPixel(static_cast<int>(middle.x), static_cast<int>(middle.y), c.r, c.g, c.b);
    }
}

} // namespace
} // namespace items
