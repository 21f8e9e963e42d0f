// Stations without staff of their own keep working all day; the spools, the sale table and the
// repair station light what the hand holds for them; and whatever a station makes is the
// stage's to clear once served or reworked.
#include "items/WorkStationTestSupport.h"

#include "items/COItemAddition.h"
#include "play/COCustomerBalloon.h"
#include "play/COPlayStagePrivate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace items {
namespace {

class StationPaceTest : public WorkStationTest {
public:
    void onFinished(KZEntity* station, KZEntity*) { ++finished[station]; }

protected:
    void SetUp() override {
        WorkStationTest::SetUp();
        MRK3Save::setStationUpgrade("sale", "Slot", 1);
        // The ribbon group: a red spool of two slots.
        writeAsset("station/additionList.xml",
                   play::table({{"name", "price", "timer"}, {"ribbon_red", "30", "4"}}));
        const std::string timer = "{\"CO2DNode\": {\"width\": 20, \"height\": 20}, "
                                  "\"CO2DAnim\": {\"resourceName\": \"timeCountLV01\"}, "
                                  "\"COTimer\": {\"interval\": 4}, \"COGraphicTimer\": {}}";
        writeType("showPointAdditionTimer", timer);
        writeType("repairTimer", timer);
        writeType("ribbon_red",
                  frontend::box("", 0, 0, 10, 6, frontend::rgb(1, 0, 1), "\"COMouse\": {}"));
        writePicture(kRibbon, 200, 60, 180, 150, 220);
        writePicture(std::string(kRibbon) + "_red", 40, 20, 200, 60, 200);
        for (int i = 1; i <= 2; ++i) {
            writePicture(kRibbon + formatString("_red_showingPoint_%d", i), 30, 30, 120, 120, 120);
        }
        // The sale table of one slot.
        writePicture(kSale, 100, 40, 250, 220, 100);
        writePicture(std::string(kSale) + "_showingPoint_1", 30, 30, 120, 120, 120);
        writeType("saleStationText_1", "{\"CO2DNode\": {}}");
        // The repair station; its item has no glitch pictures, so a drop starts the repair.
        writePicture(kRepairStation, 80, 40, 60, 120, 200);
        writePicture(kRepairSlot, 30, 30, 120, 120, 120);
        writePicture(kBroken, 20, 20, 200, 100, 0);
        writePicture(std::string(kBroken) + "_tmb", 10, 10, 200, 100, 0);
        writePicture("iconNeedRepair", 8, 8, 250, 0, 0);
        writePicture("repairIconDone", 8, 8, 0, 250, 0);
        writeType("onOverRepairPad",
                  frontend::box("", 0, 0, 60, 30, frontend::rgb(1, 1, 1),
                                "\"children\": [{\"key\": \"item\", \"CO2DNode\": {}, "
                                "\"CO2DAnim\": {}}, {\"key\": \"result\", \"CO2DNode\": {}, "
                                "\"CO2DAnim\": {}}]"));
        writeType("iconNeedRepair", "{\"CO2DNode\": {}, \"CO2DAnim\": "
                                    "{\"resourceName\": \"iconNeedRepair\"}}");
        writeType("customerBalloon1",
                  "{\"CO2DNode\": {}, \"CO2DAnim\": {}, \"COCustomerBalloon\": {}}");
        open();
        floorGoods();
    }

    COItemStationWithShowPoint* watched(COItemStationWithShowPoint* station) {
        station->eventWorkFinished.connect(this, &StationPaceTest::onFinished);
        return station;
    }
    // The spools' group and its red spool, at (300, 400).
    COItemStationWithShowPoint* ribbonGroup() {
        KZEntity* group = part(kRibbon, 300, 400);
        spool = part(std::string(kRibbon) + "_red", 300, 410);
        for (int i = 1; i <= 2; ++i) {
            part(kRibbon + formatString("_red_showingPoint_%d", i), 300 + (i - 1) * 40, 480);
        }
        COItemStationWithShowPoint* working = stationOf(group);
        working->createTimers();
        return working;
    }
    COItemStationWithShowPoint* saleTable() {
        KZEntity* station = part(kSale, 700, 400);
        part(std::string(kSale) + "_showingPoint_1", 720, 480);
        return stationOf(station);
    }
    COItemStationWithShowPoint* repairStation() {
        KZEntity* station = part(kRepairStation, 900, 100);
        part(kRepairSlot, 920, 200);
        COItemStationWithShowPoint* working = stationOf(station);
        working->createTimers();
        return working;
    }
    // The repair item a customer handed over, with its repair icon, broken again, in the hand.
    KZEntity* brokenInHand() {
        KZEntity* item = d->repairItems.at(0);
        d->currentRepairItem = item;
        if (!item->getByKey("iconRepair")) {
            item->setKeyToChild("iconRepair", item->appendNewChild("iconNeedRepair"));
        }
        goodsOf(item)->priv()->repaired = false;
        goodsOf(item)->restoreToFloor(true);
        EXPECT_TRUE(stage->pickUpItem(item));
        return item;
    }
    static bool listed(const std::vector<KZEntity*>& list, KZEntity* entity) {
        return std::find(list.begin(), list.end(), entity) != list.end();
    }
    static bool glowing(KZEntity* entity) {
        KZEntity* glow = entity->getComponent<COItem>()->priv()->glowEntity;
        return glow && glow->getComponent<CO2DAnim>()->getOwnVisible();
    }

    KZEntity* ribbonSlot() {
        return stationOf(spool)->priv()->groupSlotRecord->slotShowPoints.at(0);
    }

    KZEntity* spool = nullptr;
    std::map<KZEntity*, int> finished;
};

// Every station kind whose timers follow the staff, without staff of its own: its first job, the
// job after it, and the job after an NPC came and went all finish. Each job works slot 0; what
// it made is taken away before the next.
TEST_F(StationPaceTest, StationsWithoutStaffFinishEveryJobOfTheDay) {
    using Station = COItemStationWithShowPoint;
    struct Case {
        const char* kind;
        std::function<Station*()> build;
        // Starts job n (0, 1, 2) on slot 0.
        std::function<void(Station*, int)> start;
    };
    KZEntity* label = nullptr;
    const Case cases[] = {
        {"restock",
         [&] {
             label = part(kLabel, 100, 450);
             return restockStation(1, 1100, false);
         },
         [&](Station* station, int) {
             goodsOf(redApples[0])->removeFromFloor();
             clickOn(label);
             clickOn(station->owner());
         }},
        {"assembly", [this] { return assemblyStation(); },
         [this](Station* station, int n) {
             take(redApples[n]);
             take(greenApples[n]);
             drop(station);
         }},
        {"add-on", [this] { return giftStation(); },
         [this](Station* station, int n) {
             take(redApples[n]);
             drop(station);
         }},
        {"ribbon", [this] { return ribbonGroup(); },
         [this](Station*, int n) {
             take(greenApples[n]);
             clickOn(spool);
         }},
        {"repair", [this] { return repairStation(); },
         [this](Station* station, int) {
             brokenInHand();
             clickOn(station->owner());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        if (stageEntity) {
            KZEntityPtr gone = stageEntity->removeFromParent();
        }
        finished.clear();
        redApples.clear();
        greenApples.clear();
        open();
        floorGoods();
        Station* station = watched(c.build());
        // As the day's set-up treats a station without an NPC.
        station->applyNpcSpeed();
        const bool restock = station->getKind() == ITEM_RESTOCK_STATION;
        const char* rounds[] = {"first job", "after a finished job", "after an NPC came and went"};
        for (int n = 0; n < 3; ++n) {
            SCOPED_TRACE(rounds[n]);
            if (n == 2) {
                KZEntity* helper = extraNpc(40);
                ASSERT_TRUE(station->addNpc(helper));
                helper->getComponent<CONpc>()->leaveStation();
                ASSERT_TRUE(station->priv()->staff.empty());
            }
            c.start(station, n);
            KZEntity* slot = station->getShowPoints().at(0);
            ASSERT_NE(heldBy(slot), nullptr) << "the job started";
            seconds(6.5f);
            if (restock) {
                EXPECT_EQ(stage->countRemovedGoods("apple", "red"), 0);
                EXPECT_EQ(heldBy(slot), nullptr);
            } else {
                EXPECT_EQ(finished[station->owner()], n + 1);
            }
            // What it made leaves the slot.
            if (KZEntity* made = heldBy(slot)) {
                slot->getComponent<COItemShowPoint>()->clearGoods();
                if (COItemGoods* goods = goodsOf(made)) {
                    goods->removeFromFloor();
                }
            }
            stage->clearHand();
        }
    }
}

// The pointer over a spool, the sale table or the repair station lights the station and the one
// carried thing it would take now; nothing lights when it would take nothing.
TEST_F(StationPaceTest, SpoolsTheSaleTableAndTheRepairStationLightWhatTheyWouldTake) {
    COItemStationWithShowPoint* group = ribbonGroup();
    COItemStationWithShowPoint* sale = saleTable();
    COItemStationWithShowPoint* repair = repairStation();
    KZEntity* broken = d->repairItems.at(0);
    struct Case {
        const char* what;
        KZEntity* station;
        std::function<KZEntity*()> carry; // returns what should light, or null
    };
    const Case cases[] = {
        {"plain goods for the spool", spool,
         [&] {
             take(redApples[0]);
             return d->carriedItems.back();
         }},
        {"goods that have the spool's ribbon", spool,
         [&] {
             take(redApples[1]);
             d->carriedItems.back()->addComponent<COItemAddition>()->attachAddition("ribbon_red");
             return static_cast<KZEntity*>(nullptr);
         }},
        {"goods for the sale table", sale->owner(),
         [&] {
             take(greenApples[0]);
             return d->carriedItems.back();
         }},
        {"goods for a full sale table", sale->owner(),
         [&] {
             take(greenApples[1]);
             clickOn(sale->owner());
             EXPECT_NE(heldBy(sale->getShowPoints().at(0)), nullptr);
             take(greenApples[2]);
             return static_cast<KZEntity*>(nullptr);
         }},
        {"the broken item for the repair station", repair->owner(),
         [&] {
             brokenInHand();
             return broken;
         }},
        {"plain goods for the repair station", repair->owner(),
         [&] {
             take(redApples[2]);
             return static_cast<KZEntity*>(nullptr);
         }},
    };
    ASSERT_NE(group, nullptr);
    captureLog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stage->clearHand();
        moveTo(5, 5);
        KZEntity* lit = c.carry();
        const std::vector<KZEntity*> hand = d->carriedItems;
        const KZ2DVec at = centre(c.station);
        moveTo(static_cast<int>(at.x), static_cast<int>(at.y));
        EXPECT_EQ(glowing(c.station), lit != nullptr);
        for (KZEntity* item : hand) {
            EXPECT_EQ(glowing(item), item == lit);
        }
        moveTo(5, 5);
        EXPECT_FALSE(glowing(c.station));
        for (KZEntity* item : hand) {
            EXPECT_FALSE(glowing(item));
        }
    }
    EXPECT_EQ(capturedLog().find("not built yet"), std::string::npos);
}

// Goods on a spool's slot fit no request while the group still works on them; once their
// ribbon is on, they fit a request for goods with that ribbon.
TEST_F(StationPaceTest, GoodsAtWorkOnASpoolFitNoRequest) {
    ribbonGroup();
    KZEntity* balloonEntity = stageEntity->appendNewChild("customerBalloon1");
    COCustomerBalloon* balloon = balloonEntity->getComponent<COCustomerBalloon>();
    ASSERT_NE(balloon, nullptr);
    CustomerRequest plain("apple", "red", "apple_tmb", ITEM_GOODS, false);
    CustomerRequest ribboned = plain;
    ribboned.pieces = {"ribbon_red"};
    balloon->priv()->requests = {plain, ribboned};
    balloon->priv()->productIcons = {balloonEntity, balloonEntity};

    take(redApples[0]);
    clickOn(spool);
    KZEntity* atWork = heldBy(ribbonSlot());
    ASSERT_NE(atWork, nullptr);
    const std::vector<KZEntity*> hand = {atWork};
    seconds(2.0f);
    EXPECT_TRUE(balloon->matchCarriedItems(&hand).empty()) << "still at work";
    seconds(2.5f);
    ASSERT_EQ(atWork->getComponent<COItemAddition>()->getAdditions(),
              std::vector<std::string>{"ribbon_red"});
    const std::vector<std::pair<KZEntity*, int>> done = {{atWork, 1}};
    EXPECT_EQ(balloon->matchCarriedItems(&hand), done);
}

// What the assembly, add-on and dye stations make is the stage's to clear: served (the serve
// consumes it as the bin does) or put on sale (the table works on a copy), the product leaves
// the floor's tree.
TEST_F(StationPaceTest, ProductsGoOnceServedOrReworked) {
    using Station = COItemStationWithShowPoint;
    struct Case {
        const char* what;
        std::function<Station*()> build;
        std::function<void(Station*)> make;
        bool reworked;
    };
    const Case cases[] = {
        {"assembled, served", [this] { return assemblyStation(); },
         [this](Station* station) {
             take(redApples[0]);
             take(greenApples[0]);
             drop(station);
         },
         false},
        {"add-on, put on sale", [this] { return giftStation(); },
         [this](Station* station) {
             take(redApples[0]);
             drop(station);
         },
         true},
        {"dyed, served", [this] { return dyeStation({"blue"}); },
         [this](Station* station) {
             take(redApples[0]);
             drop(station);
             KZEntity* slot = station->getShowPoints().at(0);
             clickOn(station->priv()->dyeRecord->popups.at(slot)->getByKey("1"));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (stageEntity) {
            KZEntityPtr gone = stageEntity->removeFromParent();
        }
        redApples.clear();
        greenApples.clear();
        open();
        floorGoods();
        Station* station = c.build();
        Station* sale = saleTable();
        c.make(station);
        KZEntity* made = product(station, 0);
        ASSERT_NE(made, nullptr);
        ASSERT_NE(goodsOf(made)->priv()->showPoint, nullptr);
        seconds(4.5f);
        ASSERT_EQ(product(station, 0), made);
        EXPECT_TRUE(listed(d->spawnedItems, made));
        KZEntityPtr watch(made);
        clickOn(made);
        ASSERT_EQ(d->carriedItems, std::vector<KZEntity*>{made});
        if (c.reworked) {
            clickOn(sale->owner());
            KZEntity* shown = heldBy(sale->getShowPoints().at(0));
            EXPECT_NE(shown, nullptr);
            EXPECT_NE(shown, made) << "a copy goes on sale";
        } else {
            stage->consumeItem(made, false);
        }
        EXPECT_EQ(made->getParent(), nullptr);
        EXPECT_FALSE(listed(d->spawnedItems, made));
    }
}

} // namespace
} // namespace items
