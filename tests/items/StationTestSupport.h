// Fixture of the station tests: the small department of the play tests with a restock station
// of three slots, its NPC and NPC spots and a label of the floor's red apples, made as the
// floor's entity types make them, the staff handed over as the day's set-up does.
#pragma once

#include "items/StageItemTestSupport.h"

#include "base/MRK3Save.h"
#include "items/COItemLabel.h"
#include "items/COItemShowPoint.h"
#include "items/COItemStationWithShowPoint.h"
#include "items/CONpc.h"
#include "ui/COTimer.h"

#include "core/KZStringUtil.h"

#include <string>
#include <vector>

namespace items {

// Stations and goods of the first sports floor that several station tests work on.
constexpr const char* kRibbon = "mall1_dept1_station_ribbon_0_0_1";
constexpr const char* kSale = "mall1_dept1_station_sale_0_1";
constexpr const char* kRepairStation = "mall1_dept1_station_repair";
constexpr const char* kRepairSlot = "mall1_dept1_station_repair_0_0_0_showingPoint";
constexpr const char* kBroken = "mall1_dept0_goods_noColor_repair1_repair";

constexpr const char* kRestock = "mall1_dept1_station_restock_noColor_restock_1";
constexpr const char* kRestock2 = "mall1_dept1_station_restock_noColor_restock_2";
constexpr const char* kLabel = "mall1_dept1_label_red_apple";
constexpr const char* kGreenLabel = "mall1_dept1_label_green_apple";

// Stations on any shop-day fixture, made of parts named as the floor names them: the restock
// station's pictures and types, written before the stage opens, and the station of a level
// with three slots, its NPC and its spots for one to three NPCs, the staff handed over as the
// day's set-up does.
template <class Floor>
class StationFloor : public Floor {
protected:
    void writeRestockAssets() {
        MRK3Save::setStationUpgrade("restock", "Speed", 1);
        this->writeAsset("station/npcMultiplier.xml",
                         play::table({{"level", "multiplier"}, {"0", "1"}, {"1", "1"},
                                      {"2", "1.5"}, {"3", "2"}}));
        this->writePicture(kRestock, 80, 40, 90, 90, 160);
        this->writePicture(kRestock2, 80, 40, 90, 160, 90);
        for (const char* label : {kLabel, kGreenLabel}) {
            for (const char* suffix : {"", "_tmb", "_tmp", "_runOut", "_almostRunOut"}) {
                this->writePicture(std::string(label) + suffix, 24, 16, 240, 240, 200);
            }
        }
        for (const char* npc : {"mall1_NPC_restock_idle1_L", "mall1_NPC_restock_working_L",
                                "mall1_NPC_restock_idle1_R", "mall1_NPC_restock_working_R",
                                "NPC_mall1_restock_tmb", "NPC_mall1_restock_hat_tmb"}) {
            this->writePicture(npc, 20, 30, 60, 60, 200);
        }
        for (int level = 1; level <= 3; ++level) {
            this->writePicture(formatString("timeCountLV%02d", level), 20, 20, 250, 250, 0);
        }
        for (const char* base : {kRestock, kRestock2}) {
            for (int i = 1; i <= 3; ++i) {
                this->writePicture(base + formatString("_showingPoint_%d", i), 30, 30, 120, 120,
                                   120);
                for (int n = i; n <= 3; ++n) {
                    this->writePicture(base + formatString("_NPCPos_%d_%d", i, n), 4, 4, 0, 0, 0);
                }
            }
            this->writePicture(std::string(base) + "_NPC_L", 20, 30, 60, 60, 200);
        }
        this->writeType("restockTimer",
                        "{\"CO2DNode\": {\"width\": 20, \"height\": 20}, "
                        "\"CO2DAnim\": {\"resourceName\": \"timeCountLV01\"}, "
                        "\"COTimer\": {\"interval\": 6}, \"COGraphicTimer\": {}}");
        this->writeType("tempLabel", "{\"CO2DNode\": {}, \"CO2DAnim\": {}}");
        this->writeType("npcFx", "{\"CO2DNode\": {}, \"CO2DAnim\": {}}");
        this->writeType("alertTextRestocked", frontend::box("", 0, 0, 40, 10, frontend::rgb(1, 1, 1),
                                                            "\"COAnimate\": {}"));
        for (const char* hat : {"mall1_NPC_restock_L", "mall1_NPC_restock_R"}) {
            this->writeType(hat, frontend::box("", 0, -8, 20, 8, frontend::rgb(1, 0, 0)));
        }
    }

    // A part of the station named as the floor names it, at (x, y) and z-order 3.
    KZEntity* stationPart(const std::string& picName, int x, int y) {
        KZEntityPtr entity = KZEntitySystem::instance()->createEntity("");
        COItem* item = entity->addComponent<COItem>();
        item->setPicName(picName);
        item->setX(x);
        item->setY(y);
        this->stageEntity->addChild(entity, 3);
        return entity.get();
    }

    COItemStationWithShowPoint* buildRestockStation(COPlayStage* stage, int level, int x,
                                                    bool staffed) {
        const std::string base =
            formatString("mall1_dept1_station_restock_noColor_restock_%d", level);
        KZEntity* station = stationPart(base, x, 100);
        for (int i = 1; i <= 3; ++i) {
            stationPart(base + formatString("_showingPoint_%d", i), x + (i - 1) * 40, 200);
        }
        for (int n = 1; n <= 3; ++n) {
            for (int i = 1; i <= n; ++i) {
                stationPart(base + formatString("_NPCPos_%d_%d", i, n), x + i * 25, 300 + n);
            }
        }
        KZEntity* npc = staffed ? stationPart(base + "_NPC_L", x, 300) : nullptr;
        COItemStationWithShowPoint* working = stationOf(station);
        working->createTimers();
        if (npc) {
            stage->handOverNpc("restock", working, npc);
        } else {
            working->applyNpcSpeed();
        }
        return working;
    }
};

class StationTest : public StationFloor<StageItemTest> {
public:
    void onLabelPlaced(KZEntity* label) { placed.push_back(label); }

protected:
    void SetUp() override {
        StageItemTest::SetUp();
        writeRestockAssets();
    }

    void TearDown() override {
        MRK3Save::setStationUpgrade("restock", "Speed", 1);
        StageItemTest::TearDown();
    }

    // A shop object named as the floor names it, at (x, y) and z-order 3; show points use
    // the plain grey square.
    KZEntity* part(const std::string& picName, int x, int y) { return goods(picName, x, y); }

    // The restock station of a level, its label placings heard.
    COItemStationWithShowPoint* restockStation(int level = 1, int x = 600, bool staffed = true) {
        COItemStationWithShowPoint* working = buildRestockStation(stage, level, x, staffed);
        working->eventLabelPlaced.connect(this, &StationTest::onLabelPlaced);
        return working;
    }

    // The sale table's level-1 pictures and text; the stage is still to be opened.
    void writeSaleAssets() {
        MRK3Save::setStationUpgrade("sale", "Slot", 1);
        writePicture(kSale, 150, 40, 250, 220, 100);
        for (int i = 1; i <= 3; ++i) {
            writePicture(kSale + formatString("_showingPoint_%d", i), 30, 30, 120, 120, 120);
        }
        writeType("saleStationText_1", "{\"CO2DNode\": {}}");
    }

    // A free NPC of the restock station's staff, not yet placed anywhere.
    KZEntity* extraNpc(int x) { return part(std::string(kRestock) + "_NPC_L", x, 400); }

    static KZEntity* slotOf(COItemStationWithShowPoint* station, int i) {
        return station->getShowPoints().at(i);
    }
    static KZEntity* heldBy(KZEntity* slot) {
        return slot->getComponent<COItemShowPoint>()->getGoods();
    }
    static COTimer* timerOf(COItemStationWithShowPoint* station, int i) {
        return station->priv()->timers.at(i)->getComponent<COTimer>();
    }
    static COItemLabelPrivate* labelOf(KZEntity* label) {
        return label->getComponent<COItemLabel>()->priv();
    }
    // Seconds of fixed steps.
    void seconds(float s) { steps(static_cast<int>(s * 60.0f + 0.5f)); }

    KZ2DVec centre(KZEntity* entity) {
        CO2DNode* node = entity->getComponent<CO2DNode>();
        const KZ2DVec at = node->getGlobalPos();
        return KZ2DVec(at.x + node->getWidth() * 0.5f, at.y + node->getHeight() * 0.5f);
    }
    void clickOn(KZEntity* entity) {
        const KZ2DVec at = centre(entity);
        click(static_cast<int>(at.x), static_cast<int>(at.y));
    }

    std::vector<KZEntity*> placed;
};

} // namespace items
