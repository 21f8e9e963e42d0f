// What items reach of the shop floor: the stage and the customers found by what they implement,
// and the parts of the stage's record items read and write through it.
#include "items/StageItemTestSupport.h"

#include "items/ShopCustomer.h"
#include "items/ShopFloor.h"
#include "play/COCustomer.h"
#include "play/COCustomerBalloon.h"
#include "play/COPlayStagePrivate.h"

#include <gtest/gtest.h>

namespace items {
namespace {

using ShopFloorTest = StageItemTest;

TEST_F(ShopFloorTest, ItemsFindTheFloorAndTheCustomersByWhatTheyImplement) {
    ShopFloor* floor = open();
    KZEntity* item = goods(kRedApple, 10, 10);
    KZEntity* inner = item->appendNewChild("");
    EXPECT_EQ(findShopFloor(inner), floor) << "from a grandchild, walking up";
    EXPECT_EQ(findShopFloor(stageEntity), floor);
    EXPECT_EQ(currentShopFloor(), floor);
    EXPECT_EQ(floor->floorEntity(), stageEntity);
    // No parent holds this entity, so the smart pointer keeps it alive, and the walk up from it
    // ends without meeting a floor.
    KZEntityPtr loose = KZEntitySystem::instance()->createEntity("");
    EXPECT_EQ(findShopFloor(loose.get()), nullptr);
    EXPECT_EQ(findShopFloor(nullptr), nullptr);

    KZEntity* balloon = stageEntity->appendNewChild("balloon");
    // The assignment compiles only while COCustomerBalloon converts to ShopBalloon, and the lookup
    // must return this same interface pointer.
    ShopBalloon* ownBalloon = balloon->getComponent<COCustomerBalloon>();
    ASSERT_NE(ownBalloon, nullptr);
    EXPECT_EQ(shopBalloonOf(balloon), ownBalloon);
    // Unlike findShopFloor, which climbs from inner to the stage, this lookup does not go up to
    // the parent that has the balloon component.
    EXPECT_EQ(shopBalloonOf(balloon->getChildAt(0)), nullptr) << "only the entity's own";
    EXPECT_EQ(shopBalloonOf(item), nullptr);
    EXPECT_EQ(shopBalloonOf(nullptr), nullptr);
    EXPECT_FALSE(shopBalloonOf(balloon)->isBusy());
    // The flag is set in the component's own record and read back through the interface, so isBusy
    // must report the current state.
    balloon->getComponent<COCustomerBalloon>()->priv()->busy = true;
    EXPECT_TRUE(shopBalloonOf(balloon)->isBusy());

    KZEntity* figure = stageEntity->appendNewChild("");
    ShopCustomer* customer = figure->addComponent<COCustomer>();
    EXPECT_EQ(shopCustomerOf(figure), customer);
    EXPECT_EQ(shopCustomerOf(balloon), nullptr);
    EXPECT_EQ(customer->balloonEntity(), nullptr) << "before it arrived";
    // Set by hand in place of an arrival; the interface must then return this entity instead of
    // null.
    figure->getComponent<COCustomer>()->priv()->balloonEntity = balloon;
    EXPECT_EQ(customer->balloonEntity(), balloon);
}

TEST_F(ShopFloorTest, StationLookupsNeverEnterAStation) {
    ShopFloor* floor = open();
    EXPECT_EQ(floor->findStation("restock", 1), nullptr);
    // Checked with count because indexing with [] would itself insert the missing key and hide
    // what findStation did.
    EXPECT_EQ(d->stations.count("restock"), 0u);
    KZEntity* station = stageEntity->appendNewChild("");
    d->stations["restock"][1] = station;
    EXPECT_EQ(floor->findStation("restock", 1), station);
    EXPECT_EQ(floor->findStation("restock", 2), nullptr);
    // Indexing is harmless here since the key exists; a size of 2 would mean the failed lookup of
    // number 2 left an entry behind.
    EXPECT_EQ(d->stations["restock"].size(), 1u);
}

TEST_F(ShopFloorTest, AGroupDragSetsTheHandAsideOnce) {
    ShopFloor* floor = open();
    KZEntity* red = goods(kRedApple, 10, 10);
    KZEntity* green = goods(kGreenApple, 40, 10);
    d->carriedItems = {red, green};
    floor->startGroupDrag();
    EXPECT_TRUE(floor->isDragging());
    EXPECT_TRUE(floor->carriedItems().empty());
    EXPECT_EQ(d->draggedItems, (std::vector<KZEntity*>{red, green}));
    // While the drag runs, what the drag picks up stays in the hand.
    d->carriedItems = {red};
    // A second start during a drag must change nothing: moving the hand again would empty
    // carriedItems and replace or extend the dragged pair.
    floor->startGroupDrag();
    EXPECT_EQ(floor->carriedItems(), std::vector<KZEntity*>{red});
    EXPECT_EQ(d->draggedItems, (std::vector<KZEntity*>{red, green}));
}

TEST_F(ShopFloorTest, QueuedRestocksLeaveInTheirOrder) {
    ShopFloor* floor = open();
    EXPECT_FALSE(floor->hasQueuedRestock());
    // Taking from an empty queue gives null, so a caller may take without asking hasQueuedRestock
    // first.
    EXPECT_EQ(floor->takeQueuedRestock(), nullptr);
    KZEntity* first = goods(kRedApple, 10, 10);
    KZEntity* second = goods(kGreenApple, 40, 10);
    // Filled directly in the record; each take removes the front entry, so two takes leave the
    // queue empty.
    d->restockQueue = {first, second};
    EXPECT_TRUE(floor->hasQueuedRestock());
    EXPECT_EQ(floor->takeQueuedRestock(), first);
    EXPECT_EQ(floor->takeQueuedRestock(), second);
    EXPECT_FALSE(floor->hasQueuedRestock());
}

} // namespace
} // namespace items
