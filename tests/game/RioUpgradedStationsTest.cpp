// The first mall's floors keep what the upgrade screen sells: a restock counter with more
// slots and a magical box of a higher level, bought on the fruit department's upgrade screen,
// stand on the next fruit and sport days and work there (pictures
// test-pictures/floor-rio-fruit-counter2.png, floor-rio-sport-counter2.png); and with every
// station bought, no counter of any level covers another station
// (test-pictures/floor-rio-<floor>-all-<level>.png).
#include "GameTestSupport.h"

#include "base/MRK3Save.h"
#include "files/PLProfileSystem.h"
#include "items/COItem.h"
#include "items/COItemShowPoint.h"
#include "items/COItemStationWithShowPoint.h"
#include "map/COUpgradeStage.h"
#include "map/COUpgradeStagePrivate.h"
#include "map/WorldMap.h"
#include "minigames/COMinigames.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DRenderable.h"
#include "support/ImageFiles.h"
#include "support/LogCapture.h"
#include "ui/COTimer.h"

#include <string>
#include <vector>

namespace {

class RioUpgradedStationsTest : public GeneratedAssetsTest {
protected:
    // A player on the first mall's fifth play (the first that passes through the upgrade
    // screen) with both of its first departments bought.
    void prepare(const std::string& player, int hearts) {
        newPlayer(player);
        MRK3Save::setNumPlay(5);
        MRK3Save::setUpgradeHeart(hearts);
        MRK3Save::setMallFlag("magicalBox", true);
        MRK3Save::setStationUpgrade("magicalBox", "Slot", 1);
        MRK3Save::setStationUpgrade("restock", "Slot", 1);
        MRK3Save::setDepartmentOpen("Rio_Sport", true);
        for (int tutorial = 1; tutorial <= 9; ++tutorial) {
            MRK3Save::setMapTutorialDone(tutorial);
        }
        PLProfileSystem::instance()->save();
    }

    void moveTo(KZEntity* entity) {
        ASSERT_NE(entity, nullptr);
        const KZ2DVec centre = centreOf(entity);
        pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, static_cast<int>(centre.x),
                  static_cast<int>(centre.y), 0);
        frame(1.0 / 60.0);
    }

    // One purchase on the upgrade screen: the station's zone, its button, the confirmation.
    void buy(COUpgradeStagePrivate* u, const std::string& zone) {
        moveTo(u->view->getByKey(zone));
        moveTo(u->upgradeButton);
        clickOn(u->upgradeButton);
        ASSERT_NE(u->confirmPad, nullptr) << zone;
        run(0.2);
        clickOn(u->confirmPad, "pad.ok");
        run(0.2);
        pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, 640, 740, 0);
        run(0.2);
    }

    // The department's day with its intro pad closed: the one the upgrade screen opened, or a
    // new one on a cleared root.
    COPlayStage* openDay(const std::string& department, bool fresh = true) {
        KZEntity* day = fresh ? nullptr : childOfType(root(), department);
        if (!day) {
            while (root()->getNumChildren() > 0) {
                root()->removeChildAt(0);
            }
            run(0.1);
            MRK3Save::setLastStage(department);
            day = root()->appendNewChild(department);
            run(0.2);
        }
        COPlayStage* stage = day ? day->getComponent<COPlayStage>() : nullptr;
        if (!stage || !stage->priv()->introPad) {
            return nullptr;
        }
        clickOn(stage->priv()->introPad, "pad.ok");
        return untilUnpaused() ? stage : nullptr;
    }

    static std::string picOf(KZEntity* entity) {
        COItem* item = entity ? entity->getComponent<COItem>() : nullptr;
        return item ? item->getFirstPicName() : "";
    }
    static bool shown(KZEntity* entity) {
        CO2DRenderable* renderable = entity ? entity->getComponent<CO2DRenderable>() : nullptr;
        return renderable && renderable->getVisible();
    }
    // The floor's shown item whose picture is that name, or null.
    static KZEntity* shownItem(COPlayStage* stage, const std::string& pic) {
        KZEntity* floor = stage->owner();
        for (int i = 0; i < floor->getNumChildren(); ++i) {
            KZEntity* child = floor->getChildAt(i);
            if (picOf(child) == pic && shown(child)) {
                return child;
            }
        }
        return nullptr;
    }

    // The restock counter of the level wanted, its slot count and staff, and its restocker
    // bringing back the last goods of a kind taken off the floor.
    void expectCounterRestocks(COPlayStage* stage, const std::string& dept, int level,
                               const std::string& goods, const std::string& colour) {
        COPlayStagePrivate* d = stage->priv();
        ASSERT_EQ(d->stations["restock"].size(), 1u) << "only the bought counter stays";
        KZEntity* counter = d->stations["restock"][level];
        ASSERT_NE(counter, nullptr) << dept << " level " << level;
        EXPECT_EQ(picOf(counter),
                  dept + "_station_restock_noColor_restock_" + std::to_string(level));
        EXPECT_TRUE(shown(counter));
        COItemStationWithShowPoint* restock = stationOf(counter);
        ASSERT_NE(restock, nullptr);
        ASSERT_EQ(restock->getShowPoints().size(), static_cast<size_t>(level + 2));
        ASSERT_EQ(restock->priv()->staff.size(), 1u);
        for (KZEntity* item : stage->getGoodsItems(goods, colour)) {
            clickOn(item);
        }
        ASSERT_EQ(stage->countGoodsOnFloor(goods, colour), 0) << colour << goods;
        run(6.5);
        EXPECT_EQ(stage->countGoodsOnFloor(goods, colour), 3) << colour << goods;
    }
};

// Bought on the fruit department's upgrade screen, the second counter and box stand on the
// fruit day that follows and on the next sport day.
TEST_F(RioUpgradedStationsTest, TheUpgradeScreensCounterAndBoxStayOnTheNextDays) {
    LogCapture log;
    prepare("Rio", 20);
    ASSERT_TRUE(enterWorldMap());
    run(0.5);
    KZEntity* map = childOfType(root(), "Rio_Map");
    ASSERT_NE(map, nullptr);
    clickOn(map, "Rio_Fruit");
    run(0.3);
    KZEntity* upgradeEntity = childOfType(root(), "upgradeStage");
    ASSERT_NE(upgradeEntity, nullptr);
    const KZEntityPtr holdUpgrade = upgradeEntity->selfRef();
    COUpgradeStagePrivate* u = upgradeEntity->getComponent<COUpgradeStage>()->priv();
    ASSERT_NE(u->view, nullptr);
    EXPECT_EQ(u->view->entityTypeName(), "Rio_Upgrade");
    buy(u, "z_station_restock_x_area_0");
    buy(u, "z_station_magicalBox_x_area_0");
    EXPECT_EQ(MRK3Save::getStationUpgrade("restock", "Slot"), 2);
    EXPECT_EQ(MRK3Save::getStationUpgrade("magicalBox", "Slot"), 2);
    clickOn(u->exitButton);
    run(0.5);

    COPlayStage* fruit = openDay("Rio_Fruit", false);
    ASSERT_NE(fruit, nullptr);
    const std::string box = "mall1_dept1_station_magicalBox_";
    KZEntity* boxStation = fruit->priv()->magicalBoxStation;
    ASSERT_NE(boxStation, nullptr) << "the bought box stays";
    EXPECT_EQ(picOf(boxStation), box + "0_upgrade_2");
    EXPECT_TRUE(shown(boxStation));
    EXPECT_NE(shownItem(fruit, box + "item_upgrade_2"), nullptr);
    for (const char* other : {"0_upgrade_1", "item_upgrade_1", "0_upgrade_3", "item_upgrade_3"}) {
        EXPECT_EQ(shownItem(fruit, box + other), nullptr) << other;
    }
    drawTree(1);
    EXPECT_TRUE(testimg::saveTestPicture("floor-rio-fruit-counter2.png", kLayoutWidth,
                                         kLayoutHeight, pixels));
    // The bought counter's level mark, its fourth slot on the row below the first three, and
    // the brighter box.
    expectNear(950 + 100, 250 + 60, {0x6b, 0x42, 0x26}, 16, "the bought counter's mark");
    expectNear(1025 + 25, 406 + 20, {0xfd, 0xf6, 0xe3}, 12, "the fourth slot");
    expectNear(150 + 20, 560 + 60, {144, 88, 197}, 8, "the bought box");
    expectCounterRestocks(fruit, "mall1_dept1", 2, "apple", "green");

    COPlayStage* sport = openDay("Rio_Sport");
    ASSERT_NE(sport, nullptr);
    drawTree(1);
    EXPECT_TRUE(testimg::saveTestPicture("floor-rio-sport-counter2.png", kLayoutWidth,
                                         kLayoutHeight, pixels));
    expectNear(958 + 95, 250 + 60, {0x1d, 0x35, 0x57}, 16, "the bought counter's mark");
    expectCounterRestocks(sport, "mall1_dept2", 2, "ball", "blue");
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

// With every station of a floor bought, the restock counter of each level, its slots and the
// places of one to three restockers lie in the columns a 4:3 screen shows (x 128-1152) and
// cover no other station, its slots, staff or the floor's tags and bin.
TEST_F(RioUpgradedStationsTest, NoCounterOfAnyLevelCoversAnotherStation) {
    LogCapture log;
    prepare("All", 0);
    for (const char* flag : {"treat", "assemblyStation", "giftStation", "addOnStation", "tagX2",
                             "ribbon", "sale", "repair", "3x3", "dyeStation"}) {
        MRK3Save::setMallFlag(flag, true);
    }
    for (const char* station : {"assemblyStation", "addOnStation", "giftStation", "treat", "ribbon",
                                "sale", "magicalBox"}) {
        MRK3Save::setStationUpgrade(station, "Slot", 1);
        MRK3Save::setStationUpgrade(station, "Speed", 1);
    }
    // The gift wrapper works from the department's second day on.
    MRK3Save::setNumPlayOf("Rio_Fruit", 1);
    const struct {
        const char* department;
        const char* dept;
        const char* shot;
    } floors[] = {{"Rio_Fruit", "mall1_dept1", "fruit"}, {"Rio_Sport", "mall1_dept2", "sport"}};
    for (const auto& floor : floors) {
        for (int level = 1; level <= 3; ++level) {
            SCOPED_TRACE(std::string(floor.department) + " level " + std::to_string(level));
            MRK3Save::setStationUpgrade("restock", "Slot", level);
            MRK3Save::setStationUpgrade("magicalBox", "Slot", level);
            COPlayStage* stage = openDay(floor.department);
            ASSERT_NE(stage, nullptr);
            drawTree(1);
            EXPECT_TRUE(testimg::saveTestPicture(std::string("floor-rio-") + floor.shot + "-all-" +
                                                     std::to_string(level) + ".png",
                                                 kLayoutWidth, kLayoutHeight, pixels));
            const std::string dept = floor.dept;
            std::vector<KZEntity*> others, spots;
            std::vector<std::pair<std::string, NodeRect>> counter;
            KZEntity* restocker = nullptr;
            KZEntity* floorEntity = stage->owner();
            for (int i = 0; i < floorEntity->getNumChildren(); ++i) {
                KZEntity* child = floorEntity->getChildAt(i);
                const std::string pic = picOf(child);
                const bool restock = pic.rfind(dept + "_station_restock_", 0) == 0;
                if (restock && pic.find("NPCPos") != std::string::npos) {
                    spots.push_back(child);
                }
                if (!shown(child) || pic.find("NPCPos") != std::string::npos) {
                    continue;
                }
                if (restock) {
                    if (pic.find("_NPC") == std::string::npos) {
                        counter.emplace_back(pic, getNodeRect(child));
                    } else {
                        restocker = child;
                    }
                } else if (pic.find("_station_") != std::string::npos ||
                           pic.find("tagX2") != std::string::npos) {
                    others.push_back(child);
                }
            }
            ASSERT_EQ(counter.size(), static_cast<size_t>(1 + level + 2));
            EXPECT_GE(others.size(), 8u) << "the bought stations stand";
            // A restocker as large as the one standing there, on each place more staff take.
            ASSERT_NE(restocker, nullptr);
            ASSERT_EQ(spots.size(), 6u);
            const NodeRect staff = getNodeRect(restocker);
            for (KZEntity* spot : spots) {
                const NodeRect at = getNodeRect(spot);
                counter.emplace_back(picOf(spot),
                                     NodeRect{at.left, at.top, at.left + staff.right - staff.left,
                                              at.top + staff.bottom - staff.top});
            }
            for (const auto& [name, a] : counter) {
                EXPECT_TRUE(a.left >= 128 && a.right <= 1152) << name;
                for (KZEntity* other : others) {
                    const NodeRect b = getNodeRect(other);
                    EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom &&
                                 b.top < a.bottom)
                        << name << " covers " << picOf(other);
                }
            }
        }
    }
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

} // namespace
