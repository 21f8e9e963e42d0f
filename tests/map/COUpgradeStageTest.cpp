// The floor upgrade screen on the generated "Rio_Upgrade" floor: how the view's keys become
// items, zones and tiles, what the refresh shows from the save keys, the balloon's hover rules,
// buying station steps, staff and floor tiles through the confirm pad, the first-visit tutorial
// and the exit.
#include "BetweenDaysTestSupport.h"

#include "base/COPadKeys.h"
#include "core/KZCheckedFormat.h"
#include "core/KZStringUtil.h"
#include "entity/KZEntityTypeMgr.h"
#include "files/KZPropertySet.h"
#include "files/PLDBTable.h"
#include "map/COUpgradeStage.h"
#include "map/COUpgradeStagePrivate.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/KZCOInputSystem.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/COMouse.h"
#include "support/LogCapture.h"
#include "tutorial/COTutorial.h"
#include "ui/CO2DButton.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using maptest::GeneratedContentTest;

class UpgradeStageTest : public GeneratedContentTest {
protected:
    void SetUp() override {
        GeneratedContentTest::SetUp();
        // The first mall's map as one plain screen: the exit only has to open it.
        writeAsset("entityTypes/map/Rio_Map.kze", "{\"CO2DNode\": {}}");
        MRK3Save::setMapTutorialDone(5);
        MRK3Save::setUpgradeHeart(10);
        MRK3Save::setNumPlay(5);
        for (const char* station : {"giftStation", "assemblyStation", "treat", "magicalBox"}) {
            MRK3Save::setMallFlag(station, true);
        }
        PLProfileSystem::instance()->save();
    }

    COUpgradeStage* open() {
        stageEntity = root->appendNewChild("upgradeStage");
        upgrade = stageEntity->getComponent<COUpgradeStage>();
        EXPECT_NE(upgrade, nullptr);
        d = upgrade ? upgrade->priv() : nullptr;
        return upgrade;
    }
    KZEntity* viewChild(const std::string& key) { return d->view->getByKey(key); }
    KZEntity* zone(const std::string& key) { return viewChild(key); }
    std::string background() const {
        return stageEntity->getComponent<CO2DAnim>()->getResourceName();
    }
    void clickOn(KZEntity* button) {
        ASSERT_NE(button, nullptr);
        button->getComponent<CO2DButton>()->eventClick.raise(button);
    }
    // Buys what the balloon shows: the pointer onto the buy button, its click, the confirm
    // pad's dimmer taking the pointer off the button, and the pad's OK.
    void buyHovered() {
        upgrade->onButtonMouseIn(d->upgradeButton);
        clickOn(d->upgradeButton);
        upgrade->onButtonMouseOut(d->upgradeButton);
        ASSERT_NE(d->confirmPad, nullptr);
        clickOn(d->confirmPad->getByKey("pad.ok"));
    }

    // Every station and staff place for sale in the mall, with hearts for any step.
    void openEverything(int mall) {
        MRK3Save::setMall(mall);
        MRK3Save::setReachedMall(mall);
        MRK3Save::setMapTutorialDone(5);
        MRK3Save::setUpgradeHeart(40);
        for (const char* station :
             {"restock", "giftStation", "assemblyStation", "treat", "magicalBox"}) {
            MRK3Save::setStationUpgrade(station, "Slot", 1);
            MRK3Save::setStationUpgrade(station, "Speed", 1);
            MRK3Save::setMallFlag(station, true);
        }
        open();
    }
    static KZ2DVec centreOf(KZEntity* entity) {
        CO2DNode* node = entity->getComponent<CO2DNode>();
        return node->localToScreen(KZ2DVec(node->getWidth() / 2, node->getHeight() / 2));
    }
    // The pointer moves from `from` straight to `to`, a frame every 3 pixels, as a player's
    // hand does: false, with a failure naming the point, where `held` stopped holding.
    template <class Held>
    bool moveHolding(KZ2DVec from, KZ2DVec to, Held held) {
        const float length = std::hypot(to.x - from.x, to.y - from.y);
        const int count = std::max(1, int(std::ceil(length / 3.0f)));
        for (int i = 0; i <= count; ++i) {
            const float f = float(i) / float(count);
            const int x = int(std::lround(from.x + (to.x - from.x) * f));
            const int y = int(std::lround(from.y + (to.y - from.y) * f));
            hover(x, y);
            steps(1);
            const std::string lost = held();
            if (!lost.empty()) {
                ADD_FAILURE() << "from " << from.x << "," << from.y << " at " << x << "," << y
                              << " " << lost;
                return false;
            }
        }
        return true;
    }
    // The same, the balloon showing `info` and its Buy the whole way.
    bool moveKeepingTheBalloon(KZ2DVec from, KZ2DVec to, const std::string& info) {
        return moveHolding(from, to, [&]() -> std::string {
            if (!isVisible(d->pad)) {
                return "the balloon closed";
            }
            if (shownText(d->pad->getByKey("info")) != info) {
                return "the balloon shows \"" + shownText(d->pad->getByKey("info")) + "\"";
            }
            return isVisible(d->upgradeButton) ? "" : "the Buy is gone";
        });
    }
    // Points of a place, a grid of n x n from corner to corner `inset` pixels inside its edges.
    static std::vector<KZ2DVec> gridOf(KZEntity* entity, int n, float inset = 1.0f) {
        CO2DNode* node = entity->getComponent<CO2DNode>();
        std::vector<KZ2DVec> points;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                const float x =
                    inset + (node->getWidth() - 2.0f * inset) * float(i) / float(n - 1);
                const float y =
                    inset + (node->getHeight() - 2.0f * inset) * float(j) / float(n - 1);
                points.push_back(node->localToScreen(KZ2DVec(x, y)));
            }
        }
        return points;
    }
    // The centre of the Buy a position row places.
    KZ2DVec buyOf(const UpgradeItem& item) const {
        CO2DNode* button = d->upgradeButton->getComponent<CO2DNode>();
        return KZ2DVec(item.buttonX + button->getWidth() / 2,
                       item.buttonY + button->getHeight() / 2);
    }

    KZEntity* stageEntity = nullptr;
    COUpgradeStage* upgrade = nullptr;
    COUpgradeStagePrivate* d = nullptr;
};

TEST_F(UpgradeStageTest, KeysBecomeItemsZonesAndTiles) {
    MRK3Save::setMallFlag("treat", false);
    writeType("testView",
              R"({"CO2DNode": {}, "children": [
                {"key": "z_station_treat_x_area_0", "type": {"CO2DNode": {"width": 10, "height": 10}}},
                {"key": "i_station_restock_x_slot_3", "type": {"CO2DNode": {}, "CO2DAnim": {}}},
                {"key": "i_station_assembly_giftStation_x_slot_1", "type": {"CO2DNode": {}, "CO2DAnim": {}}},
                {"key": "i_station_assembly_giftStation_NPC_x_1", "type": {"CO2DNode": {}, "CO2DAnim": {}}},
                {"key": "i_station_magicalBox_x_upgrade_2", "type": {"CO2DNode": {}, "CO2DAnim": {}}},
                {"key": "i_station_magicalBox_x_upgrade_5", "type": {"CO2DNode": {}, "CO2DAnim": {}}},
                {"key": "i_station_treat_x_slot_1", "type": {"CO2DNode": {}, "CO2DAnim": {}}},
                {"key": "i_station_dye_x_slot_x", "type": {"CO2DNode": {}, "CO2DAnim": {}}},
                {"key": "i_station_restock_x", "type": {"CO2DNode": {}}},
                {"key": "i_station", "type": {"CO2DNode": {}}},
                {"key": "i_station_assembly_gift_x", "type": {"CO2DNode": {}}},
                {"key": "i_station_magicalBox_x_1", "type": {"CO2DNode": {}}},
                {"key": "q_other_thing", "type": {"CO2DNode": {}}},
                {"key": "f_upgradeFloorThumb_tile_Original", "type": {"CO2DNode": {}, "COMouse": {}}},
                {"key": "f_upgradeFloorThumb_tile_2", "type": {"CO2DNode": {}, "COMouse": {}}}]})");
    // A stage outside the tree builds nothing by itself; the view is set up by hand.
    KZEntityPtr holder = KZEntitySystem::instance()->createEntity("");
    upgrade = holder->addComponent<COUpgradeStage>();
    d = upgrade->priv();
    d->world = "Rio";
    d->costTable.load("/assets/Upgrade/Rio_upgradeCost.xml");
    KZEntity* view = holder->appendNewChild("testView");
    d->view = view;
    LogCapture log;
    upgrade->setUp(view);
    const struct {
        const char* key;
        int classCode;
        const char* name;
        const char* kind;
        int level, cost;
        bool available;
    } cases[] = {
        {"i_station_restock_x_slot_3", 12, "restock", "Slot", 3, -1, true},
        // An add-on station has one level: its slot is not sold.
        {"i_station_assembly_giftStation_x_slot_1", 17, "giftStation", "Slot", 1, -1, true},
        {"i_station_assembly_giftStation_NPC_x_1", 17, "giftStation", "Speed", 1, 5, true},
        {"i_station_magicalBox_x_upgrade_2", 32, "magicalBox", "Slot", 2, 8, true},
        {"i_station_magicalBox_x_upgrade_5", 32, "magicalBox", "Slot", 5, -1, true},
        {"i_station_treat_x_slot_1", 23, "treat", "Slot", 1, 4, false},
        {"i_station_dye_x_slot_x", 14, "dye", "Slot", 0, -1, false},
        {"f_upgradeFloorThumb_tile_Original", 0, "floorTile", "", 0, 6, true},
        {"f_upgradeFloorThumb_tile_2", 0, "floorTile", "", 2, 6, true},
    };
    for (const auto& c : cases) {
        KZEntity* entity = view->getByKey(c.key);
        ASSERT_TRUE(d->items.count(entity)) << c.key;
        const UpgradeItem& item = d->items[entity];
        EXPECT_EQ(item.classCode, c.classCode) << c.key;
        EXPECT_EQ(item.name, c.name) << c.key;
        EXPECT_EQ(item.kind, c.kind) << c.key;
        EXPECT_EQ(item.level, c.level) << c.key;
        EXPECT_EQ(item.cost, c.cost) << c.key;
        EXPECT_EQ(item.available, c.available) << c.key;
    }
    EXPECT_EQ(d->items.size(), std::size(cases));
    for (const char* skipped : {"i_station_restock_x", "i_station", "i_station_assembly_gift_x",
                                "i_station_magicalBox_x_1"}) {
        EXPECT_EQ(log.count("\"" + std::string(skipped) + "\" is too short"), 1) << skipped;
    }
    // Hint limits of levels 2 and 5; level 6 has no row, so the next is this level's.
    const UpgradeItem& box2 = d->items[view->getByKey("i_station_magicalBox_x_upgrade_2")];
    EXPECT_EQ(box2.hintLimit, 12);
    EXPECT_EQ(box2.nextHintLimit, 15);
    EXPECT_EQ(shownText(box2.hintText->getChildAt(0)), "12");
    const UpgradeItem& box5 = d->items[view->getByKey("i_station_magicalBox_x_upgrade_5")];
    EXPECT_EQ(box5.hintLimit, 20);
    EXPECT_EQ(box5.nextHintLimit, 20);
    // The unavailable treat's zone listens to nothing; its item shows grey.
    KZEntity* treatZone = view->getByKey("z_station_treat_x_area_0");
    EXPECT_EQ(treatZone->getComponent<COMouse>(), nullptr);
    EXPECT_EQ(
        view->getByKey("i_station_treat_x_slot_1")->getComponent<CO2DAnim>()->getResourceName(),
        "_na");
    // The tiles carry their check mark and caption.
    KZEntity* tile = view->getByKey("f_upgradeFloorThumb_tile_2");
    EXPECT_EQ(d->tileChecks[2], tile->getByKey("check"));
    EXPECT_NE(tile->getByKey("over"), nullptr);
    EXPECT_EQ(upgrade->isMaxed("giftStationSpeed",
                               d->items[view->getByKey("i_station_assembly_giftStation_NPC_x_1")]),
              false);
}

// A saved tile past the mall's floor pictures shows the last one it has, with the check mark on
// that tile, and stays saved; below the first, the floor as built, and that is saved.
TEST_F(UpgradeStageTest, ASavedTileWithoutItsPictureShowsTheNearestFloor) {
    const struct {
        int saved;
        const char* background;
        int shown;
        int kept;
    } cases[] = {
        {99, "BG_Rio_Upgraded02", 2, 99}, {3, "BG_Rio_Upgraded02", 2, 3}, {-7, "BG_Rio", 0, 0}};
    MRK3Save::setFloorTile();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        MRK3Save::setCurrentBg(c.saved);
        LogCapture log;
        open();
        EXPECT_EQ(background(), c.background);
        EXPECT_EQ(MRK3Save::getCurrentBg(), c.kept);
        EXPECT_EQ(log.count("Save key currentBg_1 holds " + std::to_string(c.saved)), 1)
            << log.text();
        for (const auto& [level, check] : d->tileChecks) {
            EXPECT_EQ(isVisible(check->getChildAt(0)), level == c.shown) << level;
        }
        stageEntity->removeFromParent();
    }
}

TEST_F(UpgradeStageTest, TheScreenShowsTheSavedState) {
    MRK3Save::setStationUpgrade("restock", "Slot", 3);
    MRK3Save::setStationUpgrade("restock", "Speed", 2);
    MRK3Save::setMallFlag("assemblyStation", false);
    open();
    EXPECT_EQ(shownText(d->starsText), "x10");
    EXPECT_EQ(background(), "BG_Rio");
    // Only the saved level of each station shows.
    EXPECT_FALSE(isVisible(viewChild("i_station_restock_x_slot_1")));
    EXPECT_TRUE(isVisible(viewChild("i_station_restock_x_slot_3")));
    EXPECT_TRUE(isVisible(d->maxIcons->getByKey("restockSlot")));
    EXPECT_TRUE(isVisible(d->maxIcons->getByKey("restockSpeed")));
    // One level only: nothing was ever raised, so no badge contradicts its "Lv 1".
    EXPECT_FALSE(isVisible(d->maxIcons->getByKey("giftStationSlot")));
    EXPECT_FALSE(isVisible(d->maxIcons->getByKey("assemblyStationSlot")));
    // Staff: the hired one shows its figure, the other not.
    const UpgradeItem& restocker = d->items[viewChild("i_station_restock_NPC_x_1")];
    const UpgradeItem& wrapper = d->items[viewChild("i_station_assembly_giftStation_NPC_x_1")];
    ASSERT_NE(restocker.npcFigure, nullptr);
    EXPECT_TRUE(isVisible(restocker.npcFigure));
    EXPECT_FALSE(isVisible(wrapper.npcFigure));
    EXPECT_EQ(viewChild("i_station_restock_NPC_x_1")->getComponent<CO2DAnim>()->getResourceName(),
              "mall1_NPC_restock_idle1_L");
    // An unavailable station shows grey, still named.
    EXPECT_EQ(viewChild("i_station_assembly_assemblyStation_x_slot_1")
                  ->getComponent<CO2DAnim>()
                  ->getResourceName(),
              "upg_assemblyStation_1_na");
    EXPECT_TRUE(isVisible(viewChild("upgradeTxt_assemblyStation")));
    // Mall 1 recommends restock slots while restock is at level 1; the floor as built is checked.
    EXPECT_FALSE(isVisible(d->recommendMarker));
    EXPECT_TRUE(isVisible(d->tileChecks[0]->getChildAt(0)));
    EXPECT_FALSE(isVisible(d->tileChecks[1]->getChildAt(0)));
    EXPECT_TRUE(isVisible(d->exitButton));
    EXPECT_EQ(childOfType(stageEntity, "tutorial"), nullptr);
}

// The screen is the whole mall's: its title names the mall whichever floor's day follows; each
// station says which floors it serves.
TEST_F(UpgradeStageTest, TheTitleNamesTheMallAndStationsTheFloorsTheyServe) {
    const struct {
        int mall;
        const char* next;
        const char* title;
    } cases[] = {{1, "", "Mall upgrades: Sunny Promenade"},
                 {1, "Rio_Sport", "Mall upgrades: Sunny Promenade"},
                 {1, "Rio_Fashion", "Mall upgrades: Sunny Promenade"},
                 {1, "Rio_Fruit", "Mall upgrades: Sunny Promenade"},
                 {2, "China_Decor", "Mall upgrades: Lantern Market"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next);
        MRK3Save::setMall(c.mall);
        open();
        if (*c.next) {
            upgrade->setNextStage(c.next);
        }
        KZEntity* title = viewChild("upgradeTxt_title");
        EXPECT_EQ(shownText(title), c.title);
        // Clear of the hearts counter's bar (x 130-430), within the playing columns.
        CO2DNode* node = title->getComponent<CO2DNode>();
        EXPECT_GE(node->localToScreen(KZ2DVec(0, 0)).x, 440.0f);
        EXPECT_LE(node->localToScreen(KZ2DVec(node->getWidth(), 0)).x, 1152.0f);
        stageEntity->removeFromParent();
    }
    MRK3Save::setMall(1);
    open();
    const struct {
        const char* station;
        const char* serves;
    } stations[] = {{"restock", "All floors"},
                    {"giftStation", "Fruit Corner only"},
                    {"assemblyStation", "Fruit Corner only"},
                    {"treat", "Fruit Corner only"},
                    {"magicalBox", "Fruit Corner only"}};
    for (const auto& c : stations) {
        KZEntity* caption = viewChild(std::string("upgradeTxt_") + c.station + ".serves");
        EXPECT_EQ(shownText(caption), c.serves) << c.station;
        EXPECT_TRUE(isVisible(caption)) << c.station;
    }
}

// A locked station keeps its name, and the line under it says it opens later.
TEST_F(UpgradeStageTest, ALockedStationIsNamedAndSaysItOpensLater) {
    MRK3Save::setMallFlag("magicalBox", false);
    open();
    EXPECT_TRUE(isVisible(viewChild("upgradeTxt_magicalBox")));
    EXPECT_EQ(shownText(viewChild("upgradeTxt_magicalBox.serves")), "Opens on a later day");
    EXPECT_TRUE(isVisible(viewChild("upgradeTxt_magicalBox.serves")));
    EXPECT_EQ(shownText(viewChild("upgradeTxt_treat.serves")), "Fruit Corner only");
}

TEST_F(UpgradeStageTest, TheRecommendationFollowsTheMall) {
    const struct {
        int mall;
        const char* key;
    } cases[] = {{1, "restockSlot"}, {2, "assemblyStationSlot"}, {3, "magicalBoxSlot"},
                 {4, "restockSlot"}, {5, "restockSlot"},         {6, ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(COUpgradeStage::recommendedKey(c.mall), c.key) << c.mall;
    }
    MRK3Save::setStationUpgrade("restock", "Slot", 2);
    open();
    EXPECT_FALSE(isVisible(d->recommendMarker));
}

TEST_F(UpgradeStageTest, TheBalloonStaysWhileThePointerMovesOntoTheButtonAndClosesAfter) {
    open();
    KZEntity* restock = zone("z_station_restock_x_area_0");
    upgrade->onAreaMouseIn(restock);
    EXPECT_TRUE(isVisible(d->pad));
    EXPECT_EQ(shownText(d->pad->getByKey("cost")), "x4");
    EXPECT_EQ(shownText(d->pad->getByKey("info")),
              PLStringTable::instance()->getString("upgradePad.restock.Slot.info"));
    EXPECT_TRUE(isVisible(d->upgradeButton));
    EXPECT_TRUE(isEnabled(d->upgradeButton));
    // The next level previews in place of the current one.
    EXPECT_TRUE(isVisible(viewChild("i_station_restock_x_slot_2")));
    EXPECT_LT(opacityOf(viewChild("i_station_restock_x_slot_1")), 0.01f);
    steps(1);
    // Zone to button within one frame.
    upgrade->onAreaMouseOut(restock);
    upgrade->onButtonMouseIn(d->upgradeButton);
    steps(2);
    EXPECT_TRUE(isVisible(d->pad));
    // Leaving the button closes it at once, with the preview.
    upgrade->onButtonMouseOut(d->upgradeButton);
    EXPECT_FALSE(isVisible(d->pad));
    EXPECT_FALSE(isVisible(d->upgradeButton));
    EXPECT_FALSE(isVisible(viewChild("i_station_restock_x_slot_2")));
    EXPECT_FLOAT_EQ(opacityOf(viewChild("i_station_restock_x_slot_1")), 1.0f);
    // Leaving the zone elsewhere closes it on the next frame.
    upgrade->onAreaMouseIn(restock);
    steps(1);
    upgrade->onAreaMouseOut(restock);
    EXPECT_TRUE(isVisible(d->pad));
    steps(1);
    EXPECT_FALSE(isVisible(d->pad));
}

// By the pointer, straight from one place onto another (the engine raises every "out" before
// the "in"s): the place left takes its balloon and preview with it, and the new one's balloon
// stays open under the pointer.
TEST_F(UpgradeStageTest, MovingStraightBetweenPlacesSwapsTheBalloonAndUndoesThePreview) {
    const std::string floorInfo = PLStringTable::instance()->getString("upgradePad.floorTile.info");
    const std::string restockInfo =
        PLStringTable::instance()->getString("upgradePad.restock.Slot.info");
    const struct {
        const char* name;
        const char* from;
        const char* to;
        const std::string& info; // the balloon under the pointer after the move
        bool buy;                // with its Buy
    } moves[] = {
        {"station to tile", "z_station_restock_x_area_0", "f_upgradeFloorThumb_tile_1", floorInfo,
         false},
        {"staff to tile", "z_station_restock_NPC_area_0", "f_upgradeFloorThumb_tile_2", floorInfo,
         false},
        {"station to floor area", "z_station_restock_x_area_0", "f_upgradeFloorThumb_area_x",
         floorInfo, true},
        {"floor area to station", "f_upgradeFloorThumb_area_x", "z_station_restock_x_area_0",
         restockInfo, true},
        {"tile to station", "f_upgradeFloorThumb_tile_1", "z_station_restock_x_area_0", restockInfo,
         true},
    };
    openWindow(true);
    for (const auto& m : moves) {
        SCOPED_TRACE(m.name);
        open();
        // A point of each place that no balloon or Buy covers.
        const auto pointOf = [&](const char* key) {
            CO2DNode* node = viewChild(key)->getComponent<CO2DNode>();
            const bool area = std::string(key).find("_area") != std::string::npos;
            return node->localToScreen(area ? KZ2DVec(node->getWidth() / 2, node->getHeight() - 20)
                                            : KZ2DVec(55.0f, 60.0f));
        };
        const KZ2DVec from = pointOf(m.from), to = pointOf(m.to);
        hover(int(from.x), int(from.y));
        steps(1);
        ASSERT_TRUE(isVisible(d->pad));
        hover(int(to.x), int(to.y));
        steps(2);
        EXPECT_TRUE(isVisible(d->pad)) << "the new balloon closed under the pointer";
        EXPECT_EQ(shownText(d->pad->getByKey("info")), m.info);
        EXPECT_EQ(isVisible(d->upgradeButton), m.buy);
        // Restock shows its saved level, previewed only while pointed at; the restocker is not
        // hired, so it shows no figure.
        const bool onRestock = std::string(m.to) == "z_station_restock_x_area_0";
        EXPECT_EQ(isVisible(viewChild("i_station_restock_x_slot_2")), onRestock);
        EXPECT_EQ(opacityOf(viewChild("i_station_restock_x_slot_1")) > 0.5f, !onRestock);
        EXPECT_FALSE(isVisible(d->items[viewChild("i_station_restock_NPC_x_1")].npcFigure));
        hover(5, 5);
        steps(2);
        EXPECT_FALSE(isVisible(d->pad));
        root->removeChild(stageEntity);
        root->update(0.0f);
    }
    // Nothing was bought on the way.
    EXPECT_EQ(MRK3Save::getUpgradeHeart(), 10);
    EXPECT_EQ(MRK3Save::getStationUpgrade("restock", "Slot"), 1);
}

// Every step the screen sells shows its next level and is a counter some floor of the mall
// has: an add-on station (the gift station) has one level, so it sells no slot.
TEST_F(UpgradeStageTest, EveryStepOnSaleChangesTheFloor) {
    for (const int mall : {1, 2}) {
        SCOPED_TRACE(mall);
        MRK3Save::setMall(mall);
        MRK3Save::setReachedMall(mall);
        MRK3Save::setMapTutorialDone(5);
        MRK3Save::setUpgradeHeart(10);
        for (const char* station :
             {"restock", "giftStation", "assemblyStation", "treat", "magicalBox"}) {
            MRK3Save::setStationUpgrade(station, "Slot", 1);
            MRK3Save::setStationUpgrade(station, "Speed", 1);
            MRK3Save::setMallFlag(station, true);
        }
        open();
        // The mall's floors, as the play types list their counters.
        std::string floors;
        PLDBTable stages;
        ASSERT_TRUE(stages.load("/assets/floor/stageDB.xml"));
        for (int i = 0; i < stages.getRecordCount(); ++i) {
            if (stages.getRecordAt(i)->getInt("mall") == mall) {
                std::ifstream in(assets + "entityTypes/play/" + stages.getRecordKey(i) + ".kze");
                std::stringstream text;
                text << in.rdbuf();
                floors += text.str();
            }
        }
        ASSERT_FALSE(floors.empty());
        int onSale = 0;
        for (const auto& [entity, item] : d->items) {
            if (item.kind != "Slot" || item.cost < 0 || !item.available) {
                continue;
            }
            ++onSale;
            const int next = item.level + 1;
            const bool shown =
                std::any_of(d->items.begin(), d->items.end(), [&](const auto& other) {
                    return other.second.name == item.name && other.second.kind == "Slot" &&
                           other.second.level == next;
                });
            EXPECT_TRUE(shown) << item.upgradeKey() << " " << item.level << " sells a level "
                               << next << " the screen has no picture for";
            const std::regex counter(formatString("\"mall%d_dept[0-9]+_station_([A-Za-z0-9]+_)*%s_"
                                                  "([A-Za-z0-9]+_)*%d\"",
                                                  mall, item.name.c_str(), next));
            EXPECT_TRUE(std::regex_search(floors, counter))
                << item.upgradeKey() << " " << item.level << " sells a level " << next
                << " no floor has";
        }
        EXPECT_GE(onSale, 2);
        if (mall == 1) {
            upgrade->onAreaMouseIn(zone("z_station_assembly_giftStation_x_area_0"));
            EXPECT_FALSE(isVisible(d->pad)) << "the gift station sells nothing";
            EXPECT_FALSE(isVisible(d->upgradeButton));
        }
        root->removeChild(stageEntity);
        root->update(0.0f);
    }
}

// The lower row's stations stand on one line, and a Buy the hearts cannot pay stays a solid
// grey button: the floor does not show through it.
TEST_F(UpgradeStageTest, TheRowsLineUpAndAnUnaffordableBuyIsSolid) {
    MRK3Save::setUpgradeHeart(0);
    open();
    const auto topOf = [&](const char* key) {
        return viewChild(key)->getComponent<CO2DNode>()->localToScreen(KZ2DVec()).y;
    };
    EXPECT_FLOAT_EQ(topOf("i_station_treat_x_slot_1"), topOf("i_station_magicalBox_x_upgrade_1"));
    EXPECT_FLOAT_EQ(topOf("z_station_treat_x_area_0"), topOf("z_station_magicalBox_x_area_0"));
    upgrade->onFloorAreaMouseIn(d->floorArea);
    ASSERT_TRUE(isVisible(d->upgradeButton));
    EXPECT_FALSE(isEnabled(d->upgradeButton));
    renderScreen("upgrade-buy-unaffordable");
    const KZ2DVec corner =
        d->upgradeButton->getComponent<CO2DNode>()->localToScreen(KZ2DVec(20.0f, 24.0f));
    const Rgb buy = shot(int(corner.x), int(corner.y));
    // Grey and darker than the sand-coloured floor around it.
    EXPECT_LT(std::abs(buy.r - buy.b), 30) << buy.r << "," << buy.g << "," << buy.b;
    EXPECT_LT(buy.r, 170) << buy.r << "," << buy.g << "," << buy.b;
}

// Each row of each mall's position table, from every point of its item's zone (a grid, corners
// and edges included) straight onto its Buy: the balloon of that item and its Buy stay up the
// whole way, and the Buy is under the pointer at the end. A floor tile's Buy is its caption:
// from every point of the tile, the caption stays up the whole way and takes the click.
TEST_F(UpgradeStageTest, EveryItemOnSaleIsReachedFromItsPlaceToItsBuy) {
    openWindow(true);
    int walked = 0, zones = 0, tiles = 0;
    for (const int mall : {1, 2}) {
        SCOPED_TRACE(mall);
        openEverything(mall);
        PLDBTable positions;
        ASSERT_TRUE(positions.load("/assets/Upgrade/" + d->world + "_Pos.xml"));
        for (int r = 0; r < positions.getRecordCount(); ++r) {
            const std::string row = positions.getRecordKey(r);
            SCOPED_TRACE(row);
            KZEntity* zone = nullptr;
            for (const auto& [entity, area] : d->areas) {
                if ((area.kind.empty() ? area.name : area.name + "." + area.kind) == row) {
                    ASSERT_EQ(zone, nullptr) << "two zones of the row";
                    zone = entity;
                }
            }
            ASSERT_NE(zone, nullptr) << "the row's item has no zone of its own";
            ++zones;
            for (const KZ2DVec& from : gridOf(zone, 4)) {
                hover(5, 5);
                steps(2);
                hover(int(from.x), int(from.y));
                steps(1);
                if (!isVisible(d->pad)) {
                    // Only a station with nothing to sell opens no balloon.
                    ASSERT_NE(d->hoveredItem, nullptr) << from.x << "," << from.y;
                    EXPECT_LT(d->items[d->hoveredItem].cost, 0) << "no balloon";
                    continue;
                }
                ASSERT_NE(d->hoveredItem, nullptr);
                const UpgradeItem item = d->items[d->hoveredItem];
                const std::string info = shownText(d->pad->getByKey("info"));
                const KZ2DVec to = buyOf(item);
                if (moveKeepingTheBalloon(from, to, info)) {
                    ++walked;
                    EXPECT_TRUE(d->upgradeButton->getComponent<COMouse>()->getMouseIsOver());
                }
            }
        }
        // The tiles, each onto its own caption.
        for (const auto& [entity, item] : d->items) {
            if (item.name != "floorTile") {
                continue;
            }
            KZEntity* tile = entity;
            KZEntity* caption = tile->getByKey("over");
            SCOPED_TRACE(tile->getKey());
            ++tiles;
            // Inside the rounded corners of its picture.
            for (const KZ2DVec& from : gridOf(tile, 3, 4.0f)) {
                hover(5, 5);
                steps(2);
                hover(int(from.x), int(from.y));
                steps(1);
                ASSERT_TRUE(isVisible(caption)) << from.x << "," << from.y;
                const KZ2DVec to = centreOf(caption);
                if (moveHolding(from, to, [&]() -> std::string {
                        return isVisible(caption) ? "" : "the caption is gone";
                    })) {
                    ++walked;
                    EXPECT_TRUE(caption->getComponent<COMouse>()->getMouseIsOver());
                }
            }
        }
        hover(5, 5);
        steps(2);
        root->removeChild(stageEntity);
        root->update(0.0f);
    }
    // Mall 1: four station slots and two staff places on sale, the gift wrapper's slot with
    // nothing to sell, and the floor; mall 2: restock, its staff, the box and the floor.
    EXPECT_EQ(zones, 8 + 4);
    EXPECT_EQ(tiles, 3 + 3);
    EXPECT_EQ(walked, (7 + 4) * 16 + tiles * 9);
}

// The first mall's treats slot, by the mouse alone: pointed at, its Buy clicked, and OK.
TEST_F(UpgradeStageTest, TheTreatSlotIsBoughtWithTheMouse) {
    openWindow(true);
    openEverything(1);
    KZEntity* treats = zone("z_station_treat_x_area_0");
    const KZ2DVec from = centreOf(treats);
    hover(int(from.x), int(from.y));
    steps(1);
    ASSERT_TRUE(isVisible(d->pad));
    const KZ2DVec to = buyOf(d->items[d->hoveredItem]);
    ASSERT_TRUE(moveKeepingTheBalloon(from, to, "One more treat slot"));
    click(int(to.x), int(to.y));
    steps(2);
    ASSERT_NE(d->confirmPad, nullptr);
    const KZ2DVec ok = centreOf(d->confirmPad->getByKey("pad.ok"));
    click(int(ok.x), int(ok.y));
    steps(2);
    EXPECT_EQ(d->confirmPad, nullptr);
    EXPECT_EQ(MRK3Save::getStationUpgrade("treat", "Slot"), 2);
    EXPECT_EQ(MRK3Save::getUpgradeHeart(), 40 - 4);
    EXPECT_TRUE(isVisible(viewChild("i_station_treat_x_slot_2")));
}

// The box's balloon tells the box's size now and after the step, not the hints the player
// holds.
TEST_F(UpgradeStageTest, TheMagicalBoxBalloonFormatsItsHintLimits) {
    MRK3Save::setHint(6);
    open();
    upgrade->onAreaMouseIn(zone("z_station_magicalBox_x_area_0"));
    EXPECT_EQ(shownText(d->pad->getByKey("info")),
              kzCheckedFormat(
                  PLStringTable::instance()->getString("upgradePad.magicalBox.Slot.info"), 10, 12));
    EXPECT_EQ(shownText(d->pad->getByKey("info")), "Holds 10, then 12 hints");
}

TEST_F(UpgradeStageTest, BuyingAStepPaysTheHeartsWritesTheLevelAndSavesOnce) {
    MRK3Save::setUpgradeHeart(5);
    open();
    upgrade->onAreaMouseIn(zone("z_station_assembly_assemblyStation_x_area_0"));
    EXPECT_TRUE(isEnabled(d->upgradeButton)); // 5 hearts buy a step of 5
    // The question names the step and its price.
    upgrade->onButtonMouseIn(d->upgradeButton);
    clickOn(d->upgradeButton);
    upgrade->onButtonMouseOut(d->upgradeButton);
    ASSERT_NE(d->confirmPad, nullptr);
    EXPECT_EQ(shownText(d->confirmPad->getByKey("pad.text")),
              "Spend 5 hearts on this upgrade?\nOne more assembly slot");
    clickOn(d->confirmPad->getByKey("pad.ok"));
    EXPECT_EQ(d->confirmPad, nullptr);
    reloadProfile();
    EXPECT_EQ(MRK3Save::getUpgradeHeart(), 0);
    EXPECT_EQ(MRK3Save::getStationUpgrade("assemblyStation", "Slot"), 2);
    EXPECT_EQ(shownText(d->starsText), "x0");
    EXPECT_TRUE(isVisible(viewChild("i_station_assembly_assemblyStation_x_slot_2")));
    EXPECT_FALSE(isVisible(viewChild("i_station_assembly_assemblyStation_x_slot_1")));
    EXPECT_TRUE(isVisible(d->maxIcons->getByKey("assemblyStationSlot")));
    // The last level opens no balloon.
    steps(2);
    upgrade->onAreaMouseIn(zone("z_station_assembly_assemblyStation_x_area_0"));
    EXPECT_FALSE(isVisible(d->pad));
}

TEST_F(UpgradeStageTest, TooFewHeartsDisableTheButtonAndTheConfirmRechecks) {
    MRK3Save::setUpgradeHeart(3);
    PLProfileSystem::instance()->save();
    open();
    upgrade->onAreaMouseIn(zone("z_station_restock_x_area_0"));
    EXPECT_FALSE(isEnabled(d->upgradeButton));
    // Even so, an OK writes nothing.
    LogCapture log;
    upgrade->openConfirmPad();
    upgrade->openConfirmPad();
    EXPECT_EQ(countChildrenOfType(stageEntity, "upgradeConfirmPad"), 1);
    clickOn(d->confirmPad->getByKey("pad.ok"));
    EXPECT_EQ(d->confirmPad, nullptr);
    EXPECT_EQ(log.count("cannot be bought now"), 1);
    reloadProfile();
    EXPECT_EQ(MRK3Save::getUpgradeHeart(), 3);
    EXPECT_EQ(MRK3Save::getStationUpgrade("restock", "Slot"), 1);
}

TEST_F(UpgradeStageTest, StaffShowAsAPreviewAndOnceHiredOpenNoBalloon) {
    open();
    KZEntity* place = zone("z_station_restock_NPC_area_0");
    const UpgradeItem& restocker = d->items[viewChild("i_station_restock_NPC_x_1")];
    upgrade->onAreaMouseIn(place);
    EXPECT_TRUE(isVisible(d->pad));
    EXPECT_TRUE(isVisible(restocker.npcFigure));
    buyHovered();
    EXPECT_EQ(MRK3Save::getStationUpgrade("restock", "Speed"), 2);
    EXPECT_EQ(MRK3Save::getUpgradeHeart(), 5);
    // Still one figure after the purchase's refresh and another.
    upgrade->refresh();
    EXPECT_EQ(countChildrenOfType(viewChild("i_station_restock_NPC_x_1"), "mall1_NPC_restock_L"),
              1);
    EXPECT_TRUE(isVisible(restocker.npcFigure));
    steps(2);
    upgrade->onAreaMouseIn(place);
    EXPECT_FALSE(isVisible(d->pad));
    EXPECT_TRUE(isVisible(d->maxIcons->getByKey("restockSpeed")));
}

TEST_F(UpgradeStageTest, AMissingStaffLevelReadsAsOne) {
    PLProfileSystem::instance()->getUserSet()->clear();
    MRK3Save::setMall(1);
    MRK3Save::setMapTutorialDone(5);
    MRK3Save::setUpgradeHeart(10);
    LogCapture log;
    open();
    upgrade->onAreaMouseIn(zone("z_station_restock_NPC_area_0"));
    EXPECT_TRUE(isVisible(d->pad));
    EXPECT_GT(log.count("no saved level for restockSpeed"), 0);
}

TEST_F(UpgradeStageTest, TilesBuyTheFloorOnceThenChooseFreely) {
    MRK3Save::setUpgradeHeart(6);
    open();
    KZEntity* tile1 = viewChild("f_upgradeFloorThumb_tile_1");
    KZEntity* tile2 = viewChild("f_upgradeFloorThumb_tile_2");
    // Before the feature: the caption offers it, the floor previews, a click opens the pad.
    upgrade->onTileMouseIn(tile1);
    EXPECT_EQ(shownText(tile1->getByKey("over")->getChildAt(0)),
              PLStringTable::instance()->getString("upgradePad.upgrade"));
    EXPECT_TRUE(isVisible(d->pad));
    EXPECT_FALSE(isVisible(d->upgradeButton));
    EXPECT_EQ(background(), "BG_Rio_Upgraded01");
    upgrade->onTileClick(tile1);
    ASSERT_NE(d->confirmPad, nullptr);
    clickOn(d->confirmPad->getByKey("pad.ok"));
    reloadProfile();
    EXPECT_TRUE(MRK3Save::hasFloorTile());
    EXPECT_EQ(MRK3Save::getCurrentBg(), 1);
    EXPECT_EQ(MRK3Save::getUpgradeHeart(), 0);
    EXPECT_TRUE(isVisible(d->tileChecks[1]->getChildAt(0)));
    EXPECT_FALSE(isVisible(d->tileChecks[0]->getChildAt(0)));
    upgrade->onTileMouseOut(tile1);
    EXPECT_EQ(background(), "BG_Rio_Upgraded01");
    // After it: the purchased caption, no balloon, and a click switches at once.
    upgrade->onTileMouseIn(tile2);
    EXPECT_EQ(shownText(tile2->getByKey("over")->getChildAt(0)),
              PLStringTable::instance()->getString("upgradePad.floorTile.over.purchased"));
    EXPECT_FALSE(isVisible(d->pad));
    upgrade->onTileClick(tile2);
    EXPECT_EQ(d->confirmPad, nullptr);
    EXPECT_EQ(background(), "BG_Rio_Upgraded02");
    reloadProfile();
    EXPECT_EQ(MRK3Save::getCurrentBg(), 2);
    EXPECT_TRUE(isVisible(d->tileChecks[2]->getChildAt(0)));
    EXPECT_FALSE(isVisible(d->tileChecks[1]->getChildAt(0)));
}

TEST_F(UpgradeStageTest, TileCaptionsTellWhyATileCannotBeBought) {
    MRK3Save::setUpgradeHeart(2);
    open();
    KZEntity* original = viewChild("f_upgradeFloorThumb_tile_Original");
    upgrade->onTileMouseIn(original);
    EXPECT_EQ(shownText(original->getByKey("over")->getChildAt(0)),
              PLStringTable::instance()->getString("upgradePad.floorTile.over.original"));
    KZEntity* tile2 = viewChild("f_upgradeFloorThumb_tile_2");
    upgrade->onTileMouseIn(tile2);
    EXPECT_EQ(shownText(tile2->getByKey("over")->getChildAt(0)),
              PLStringTable::instance()->getString("upgradePad.floorTile.over.insufficient"));
    EXPECT_EQ(tile2->getByKey("over")->getComponent<CO2DAnim>()->getResourceName(),
              "pic_pad-notEnoughHeart");
    upgrade->onTileClick(tile2);
    EXPECT_EQ(d->confirmPad, nullptr);
}

// The floor as built is no purchase: before the feature is bought its tile opens no pad, so no
// hearts go for a floor that does not change.
TEST_F(UpgradeStageTest, TheOriginalTileIsNoPurchase) {
    MRK3Save::setUpgradeHeart(9);
    open();
    KZEntity* original = viewChild("f_upgradeFloorThumb_tile_Original");
    upgrade->onTileMouseIn(original);
    upgrade->onTileClick(original);
    EXPECT_EQ(d->confirmPad, nullptr);
    EXPECT_FALSE(MRK3Save::hasFloorTile());
    EXPECT_EQ(MRK3Save::getUpgradeHeart(), 9);
}

// By the pointer, as a player buys: pointing at a tile shows its caption over the tile's foot;
// the pointer goes onto the caption without leaving the tile, a click on the caption opens the
// confirm pad, and its OK lays that tile at once.
TEST_F(UpgradeStageTest, TheTilesCaptionBuysAndLaysTheTile) {
    MRK3Save::setUpgradeHeart(9);
    open();
    openWindow(true);
    KZEntity* tile1 = viewChild("f_upgradeFloorThumb_tile_1");
    KZEntity* caption = tile1->getByKey("over");
    CO2DNode* tileNode = tile1->getComponent<CO2DNode>();
    const KZ2DVec tileAt = tileNode->localToScreen(KZ2DVec(55.0f, 30.0f));
    const KZ2DVec captionAt =
        caption->getComponent<CO2DNode>()->localToScreen(KZ2DVec(75.0f, 28.0f));
    ASSERT_GT(captionAt.y, tileNode->localToScreen(KZ2DVec(0, tileNode->getHeight())).y)
        << "a point of the caption below the tile";
    hover(int(tileAt.x), int(tileAt.y));
    ASSERT_TRUE(isVisible(caption));
    EXPECT_EQ(background(), "BG_Rio_Upgraded01");
    renderScreen("upgrade-tile-caption");
    // The caption's upper edge lies over the tile's foot, so the pointer never leaves both.
    const KZ2DVec stripe = tileNode->localToScreen(KZ2DVec(18.0f, 68.0f));
    expectShot(int(stripe.x), int(stripe.y), {53, 86, 101}, "the caption over the tile's stripe",
               16);
    // Its word reads light on the dark plate (dark ink there reads as nothing).
    CO2DNode* words = caption->getChildAt(0)->getComponent<CO2DNode>();
    const KZ2DVec a = words->localToScreen(KZ2DVec());
    const KZ2DVec b = words->localToScreen(KZ2DVec(words->getWidth(), words->getHeight()));
    int light = 0;
    for (int y = int(a.y); y < int(b.y); y += 2) {
        for (int x = int(a.x); x < int(b.x); x += 2) {
            const Rgb p = shot(x, y);
            light += p.r > 190 && p.g > 190 && p.b > 180;
        }
    }
    EXPECT_GT(light, 8) << "the caption's \"" << shownText(caption->getChildAt(0)) << "\"";
    // Down onto the caption in steps, as a pointer moves.
    for (int y = int(tileAt.y); y <= int(captionAt.y); y += 5) {
        hover(int(captionAt.x), y);
        ASSERT_TRUE(isVisible(caption)) << "at y " << y;
    }
    click(int(captionAt.x), int(captionAt.y));
    ASSERT_NE(d->confirmPad, nullptr) << "the caption opens the confirm pad";
    clickOn(d->confirmPad->getByKey("pad.ok"));
    EXPECT_EQ(d->confirmPad, nullptr);
    EXPECT_EQ(background(), "BG_Rio_Upgraded01");
    EXPECT_TRUE(isVisible(d->tileChecks[1]->getChildAt(0)));
    EXPECT_EQ(MRK3Save::getUpgradeHeart(), 3);
    reloadProfile();
    EXPECT_TRUE(MRK3Save::hasFloorTile());
    EXPECT_EQ(MRK3Save::getCurrentBg(), 1);
}

// Paid through the balloon's button, the floor gets the tile the balloon offered, at once, and
// not a tile clicked some time before.
TEST_F(UpgradeStageTest, TheFloorFeatureBoughtFromTheAreaLaysItsTileAtOnce) {
    MRK3Save::setUpgradeHeart(9);
    open();
    KZEntity* tile2 = viewChild("f_upgradeFloorThumb_tile_2");
    upgrade->onTileMouseIn(tile2);
    upgrade->onTileClick(tile2);
    ASSERT_NE(d->confirmPad, nullptr);
    clickOn(d->confirmPad->getByKey("pad.cancel"));
    upgrade->onTileMouseOut(tile2);
    EXPECT_EQ(background(), "BG_Rio");
    upgrade->onFloorAreaMouseIn(d->floorArea);
    EXPECT_TRUE(isVisible(d->pad));
    EXPECT_EQ(shownText(d->pad->getByKey("info")),
              PLStringTable::instance()->getString("upgradePad.floorTile.info"));
    buyHovered();
    EXPECT_TRUE(MRK3Save::hasFloorTile());
    EXPECT_EQ(MRK3Save::getUpgradeHeart(), 3);
    EXPECT_EQ(background(), "BG_Rio_Upgraded01");
    EXPECT_TRUE(isVisible(d->tileChecks[1]->getChildAt(0)));
    EXPECT_FALSE(isVisible(d->tileChecks[0]->getChildAt(0)));
    reloadProfile();
    EXPECT_EQ(MRK3Save::getCurrentBg(), 1);
    // Bought: the area opens no balloon, and no second purchase is possible.
    steps(2);
    upgrade->onFloorAreaMouseIn(d->floorArea);
    EXPECT_FALSE(isVisible(d->pad));
    upgrade->openConfirmPad();
    clickOn(d->confirmPad->getByKey("pad.ok"));
    EXPECT_EQ(MRK3Save::getUpgradeHeart(), 3);
}

TEST_F(UpgradeStageTest, TheFirstVisitRunsItsTutorialAndHidesTheExitTillItEnds) {
    PLProfileSystem::instance()->getUserSet()->setBool("mapTutorial5", false);
    open();
    ASSERT_NE(d->tutorial, nullptr);
    COTutorial* started = d->tutorial->getComponent<COTutorial>();
    ASSERT_NE(started, nullptr);
    // Run on the screen itself, its tutorial a child of it.
    EXPECT_EQ(started->priv()->name, "mapTutorial5");
    EXPECT_EQ(started->priv()->lightParent, stageEntity);
    EXPECT_EQ(d->tutorial->getParent(), stageEntity);
    EXPECT_FALSE(isVisible(d->exitButton));
    KZEntity* tutorial = d->tutorial;
    const KZEntityPtr hold = tutorial->selfRef();
    started->eventFinished.raise(tutorial);
    EXPECT_TRUE(isVisible(d->exitButton));
    EXPECT_EQ(tutorial->getParent(), nullptr);
    reloadProfile();
    EXPECT_TRUE(MRK3Save::isMapTutorialDone(5));
}

TEST_F(UpgradeStageTest, TheRealScriptRunsOnTheScreen) {
    PLProfileSystem::instance()->getUserSet()->setBool("mapTutorial5", false);
    open();
    ASSERT_NE(d->tutorial, nullptr);
    COTutorial* tutorial = d->tutorial->getComponent<COTutorial>();
    ASSERT_NE(tutorial, nullptr);
    steps(2);
    EXPECT_EQ(tutorial->priv()->name, "mapTutorial5");
    EXPECT_GE(tutorial->stepNumber(), 1);
    EXPECT_FALSE(isVisible(d->exitButton));
    // The screen shows no Skip: Escape leaves the tutorial, which counts as seen.
    KZCOInputSystem::instance()->eventKeyUp.raise(nullptr, 128);
    steps(1);
    EXPECT_EQ(d->tutorial, nullptr);
    EXPECT_TRUE(isVisible(d->exitButton));
    EXPECT_TRUE(MRK3Save::isMapTutorialDone(5));
}

// Each step of the screen's script says what moves it on: a step that waits for a click
// without an OK of its own asks for the click in its words.
TEST_F(UpgradeStageTest, TheScriptsStepsAskForWhatTheyWaitFor) {
    PLProfileSystem::instance()->getUserSet()->setBool("mapTutorial5", false);
    open();
    ASSERT_NE(d->tutorial, nullptr);
    const KZEntityPtr hold = d->tutorial->selfRef();
    COTutorial* tutorial = d->tutorial->getComponent<COTutorial>();
    int seen = 0;
    for (int guard = 0; guard < 10 && d->tutorial; ++guard) {
        steps(2);
        if (!d->tutorial) {
            break;
        }
        SCOPED_TRACE(tutorial->stepNumber());
        ++seen;
        KZEntity* balloon = tutorial->balloon();
        ASSERT_NE(balloon, nullptr);
        const std::string words = shownText(balloon->getByKey("text"));
        KZEntity* ok = balloon->getByKey("ok");
        const bool button = ok && isVisible(ok);
        EXPECT_EQ(tutorial->step().successType, "click") << words;
        if (!button) {
            EXPECT_NE(words.find("Click"), std::string::npos) << words;
        }
        // Pointing at a station shows its price and does not move the step on.
        const int step = tutorial->stepNumber();
        upgrade->onAreaMouseIn(zone("z_station_restock_x_area_0"));
        steps(2);
        EXPECT_EQ(tutorial->stepNumber(), step);
        upgrade->onAreaMouseOut(zone("z_station_restock_x_area_0"));
        tutorial->onMouseUp(nullptr, 0, 0);
    }
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(d->tutorial, nullptr);
}

// A step whose ring falls on where a station's Buy stands opens that station's balloon and Buy
// while no other is open, also once the pointer has left another station; a ring round a
// station itself opens nothing, pointing being the player's to do.
TEST_F(UpgradeStageTest, AStepRingingWhereABuyStandsShowsThatBuy) {
    const struct {
        const char* light;
        bool opens;
    } cases[] = {{"step.1.lightSmall=175.128;", true}, {"step.1.lightBig=130.163;", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.light);
        PLProfileSystem::instance()->getUserSet()->setBool("mapTutorial5", false);
        writeAsset("entityTypes/tutorial/mapTutorial5.kzc",
                   std::string("step.1.type=buy;\nstep.1.size=small;\nstep.1.x=600;\n"
                               "step.1.y=400;\nstep.1.button=1;\nstep.1.successType=click;\n") +
                       c.light + "\n");
        open();
        steps(2);
        ASSERT_NE(d->tutorial, nullptr);
        EXPECT_EQ(isVisible(d->upgradeButton), c.opens);
        EXPECT_EQ(isVisible(d->pad), c.opens);
        if (c.opens) {
            EXPECT_EQ(d->items[d->hoveredItem].upgradeKey(), "restockSlot");
            KZEntity* staff = zone("z_station_restock_NPC_area_0");
            upgrade->onAreaMouseIn(staff);
            steps(1);
            EXPECT_EQ(d->items[d->hoveredItem].upgradeKey(), "restockSpeed");
            upgrade->onAreaMouseOut(staff);
            steps(2);
            EXPECT_EQ(d->items[d->hoveredItem].upgradeKey(), "restockSlot");
            EXPECT_TRUE(isVisible(d->upgradeButton));
        }
        root->removeChild(stageEntity);
        root->update(0.0f);
    }
}

// What a step opened through its ring (the restock's balloon, its Buy and its next level shown
// as if bought) goes with the step, however it ends; the player's own pointing opens them
// again afterwards.
TEST_F(UpgradeStageTest, TheRingedBuyGoesWithItsStep) {
    const struct {
        const char* name;
        const char* after; // a step after the ringing one
        std::function<void(COTutorial*)> end;
        bool tutorialLeft;
    } cases[] = {
        {"its click ends the tutorial", "", [](COTutorial* t) { t->onMouseUp(nullptr, 0, 0); },
         false},
        {"Escape leaves the tutorial", "",
         [](COTutorial*) { KZCOInputSystem::instance()->eventKeyUp.raise(nullptr, 128); }, false},
        {"its click moves on to a step without a ring",
         "step.2.type=hearts;\nstep.2.size=small;\nstep.2.x=600;\nstep.2.y=400;\n"
         "step.2.button=1;\nstep.2.successType=click;\n",
         [](COTutorial* t) { t->onMouseUp(nullptr, 0, 0); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PLProfileSystem::instance()->getUserSet()->setBool("mapTutorial5", false);
        writeAsset("entityTypes/tutorial/mapTutorial5.kzc",
                   std::string("step.1.type=buy;\nstep.1.size=small;\nstep.1.x=600;\n"
                               "step.1.y=400;\nstep.1.button=1;\nstep.1.successType=click;\n"
                               "step.1.lightSmall=175.128;\n") +
                       c.after);
        open();
        steps(2);
        ASSERT_NE(d->tutorial, nullptr);
        ASSERT_TRUE(isVisible(d->upgradeButton));
        ASSERT_TRUE(isVisible(viewChild("i_station_restock_x_slot_2")));
        c.end(d->tutorial->getComponent<COTutorial>());
        steps(2);
        EXPECT_EQ(d->tutorial != nullptr, c.tutorialLeft);
        EXPECT_FALSE(isVisible(d->pad));
        EXPECT_FALSE(isVisible(d->upgradeButton));
        // The station shows its real level.
        EXPECT_FALSE(isVisible(viewChild("i_station_restock_x_slot_2")));
        EXPECT_FLOAT_EQ(opacityOf(viewChild("i_station_restock_x_slot_1")), 1.0f);
        // The player's pointing still opens the balloon and its Buy, and keeps them open.
        upgrade->onAreaMouseIn(zone("z_station_restock_x_area_0"));
        steps(2);
        EXPECT_TRUE(isVisible(d->pad));
        EXPECT_TRUE(isVisible(d->upgradeButton));
        EXPECT_TRUE(isVisible(viewChild("i_station_restock_x_slot_2")));
        root->removeChild(stageEntity);
        root->update(0.0f);
    }
}

// The first visit's script answered by clicks on what lies under its steps: each click moves
// the step on and reaches nothing else (no confirmation asks for a purchase unasked), but the
// Buy the last step rings asks its question with that one click; once the tutorial is over the
// same click does its own work.
TEST_F(UpgradeStageTest, AClickThatEndsAStepReachesNothingUnderIt) {
    const struct {
        const char* name;
        std::function<KZ2DVec(COUpgradeStage*)> at;
        int asksAtStep; // the step whose click opens the confirmation, 0 for none
    } cases[] = {
        {"a floor tile",
         [](COUpgradeStage* u) {
             return centreOf(u->priv()->view->getByKey("f_upgradeFloorThumb_tile_1"));
         },
         0},
        {"the tile's caption",
         [](COUpgradeStage* u) {
             KZEntity* tile = u->priv()->view->getByKey("f_upgradeFloorThumb_tile_2");
             return centreOf(tile->getByKey("over"));
         },
         0},
        {"the Buy the last step rings",
         [this](COUpgradeStage* u) {
             return buyOf(u->priv()->items[viewChild("i_station_restock_x_slot_1")]);
         },
         3},
    };
    openWindow(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PLProfileSystem::instance()->getUserSet()->setBool("mapTutorial5", false);
        open();
        steps(2);
        const KZ2DVec at = c.at(upgrade);
        int answered = 0;
        while (d->tutorial && answered < 5) {
            const int step = d->tutorial->getComponent<COTutorial>()->stepNumber();
            hover(int(at.x), int(at.y));
            steps(1);
            click(int(at.x), int(at.y));
            steps(2);
            ++answered;
            const bool asks = step == c.asksAtStep;
            EXPECT_EQ(d->confirmPad != nullptr, asks) << "step " << step;
            EXPECT_EQ(countChildrenOfType(stageEntity, "upgradeConfirmPad"), asks ? 1 : 0)
                << "step " << step;
        }
        EXPECT_EQ(answered, 3);
        EXPECT_EQ(d->tutorial, nullptr);
        if (c.asksAtStep) {
            // The question outlives the tutorial it ended; No takes nothing.
            ASSERT_NE(d->confirmPad, nullptr);
            pressKey(COPadKeys::kEscapeKey);
            steps(1);
            EXPECT_EQ(d->confirmPad, nullptr);
        }
        EXPECT_EQ(MRK3Save::getUpgradeHeart(), 10);
        EXPECT_EQ(MRK3Save::getStationUpgrade("restock", "Slot"), 1);
        EXPECT_FALSE(MRK3Save::hasFloorTile());
        // Now the click is the player's own.
        hover(int(at.x), int(at.y));
        steps(1);
        hover(int(at.x), int(at.y));
        steps(1);
        click(int(at.x), int(at.y));
        steps(1);
        EXPECT_NE(d->confirmPad, nullptr);
        root->removeChild(stageEntity);
        root->update(0.0f);
    }
}

// A badge shows on its own item exactly while that item stands at the last of its levels: not
// on a station with one level, nor on one not open yet, nor after the level went down.
TEST_F(UpgradeStageTest, EachMaximumBadgeSitsOnItsItemAndAgreesWithIt) {
    const struct {
        const char* name;
        const char* station;
        const char* kind;
        int level;
        bool open;
        bool badge;
        const char* item; // the item entity the badge stands on
    } cases[] = {
        {"slots at the last level", "restock", "Slot", 3, true, true, "i_station_restock_x_slot_3"},
        {"slots below it", "restock", "Slot", 2, true, false, "i_station_restock_x_slot_2"},
        {"the box at its last level", "magicalBox", "Slot", 3, true, true,
         "i_station_magicalBox_x_upgrade_3"},
        {"the box at its last, not open yet", "magicalBox", "Slot", 3, false, false,
         "i_station_magicalBox_x_upgrade_3"},
        {"a station of one level", "giftStation", "Slot", 1, true, false,
         "i_station_assembly_giftStation_x_slot_1"},
        {"a station of one level, not open yet", "giftStation", "Slot", 1, false, false,
         "i_station_assembly_giftStation_x_slot_1"},
        {"hired staff", "restock", "Speed", 2, true, true, "i_station_restock_NPC_x_1"},
        {"staff not hired", "restock", "Speed", 1, true, false, "i_station_restock_NPC_x_1"},
        {"hired staff of a station not open yet", "giftStation", "Speed", 2, false, false,
         "i_station_assembly_giftStation_NPC_x_1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MRK3Save::setStationUpgrade(c.station, c.kind, c.level);
        MRK3Save::setMallFlag(c.station, c.open);
        open();
        const std::string key = std::string(c.station) + c.kind;
        KZEntity* badge = d->maxIcons->getByKey(key);
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(isVisible(badge), c.badge);
        // Every other badge stays hidden.
        for (int i = 0; i < d->maxIcons->getNumChildren(); ++i) {
            KZEntity* other = d->maxIcons->getChildAt(i);
            if (other != badge) {
                EXPECT_FALSE(isVisible(other)) << d->maxIcons->getChildKey(other);
            }
        }
        if (c.badge) {
            const KZ2DVec centre = centreOf(badge);
            CO2DNode* item = viewChild(c.item)->getComponent<CO2DNode>();
            const KZ2DVec lo = item->localToScreen(KZ2DVec(0, 0));
            const KZ2DVec hi = item->localToScreen(KZ2DVec(item->getWidth(), item->getHeight()));
            EXPECT_TRUE(centre.x >= lo.x && centre.x <= hi.x && centre.y >= lo.y &&
                        centre.y <= hi.y + 40.0f)
                << "the badge at " << centre.x << "," << centre.y << " is off " << c.item;
            // A level lowered since (a save put back) takes the badge away.
            MRK3Save::setStationUpgrade(c.station, c.kind, 1);
            upgrade->refresh();
            EXPECT_FALSE(isVisible(badge));
        }
        MRK3Save::setStationUpgrade(c.station, c.kind, 1);
        MRK3Save::setMallFlag(c.station, true);
        root->removeChild(stageEntity);
        root->update(0.0f);
    }
}

TEST_F(UpgradeStageTest, AScriptThatEndsAtOnceOrCannotRunLeavesTheExitShown) {
    for (const bool runs : {true, false}) {
        PLProfileSystem::instance()->getUserSet()->setBool("mapTutorial5", false);
        if (!runs) {
            // A "tutorial" type without its component.
            writeAsset("entityTypes/tutorial/tutorial.kze", "{\"CO2DNode\": {}}");
            KZEntityTypeMgr::destroy();
        }
        // A script without steps: it ends as it starts.
        writeAsset("entityTypes/tutorial/mapTutorial5.kzc", "");
        LogCapture log;
        open();
        EXPECT_TRUE(isVisible(d->exitButton)) << runs;
        EXPECT_EQ(d->tutorial, nullptr) << runs;
        EXPECT_EQ(MRK3Save::isMapTutorialDone(5), runs);
        EXPECT_EQ(log.count("has no COTutorial"), runs ? 0 : 1);
        root->removeChild(stageEntity);
        root->update(0.0f);
    }
}

TEST_F(UpgradeStageTest, TheExitStartsTheDayOrTheMap) {
    // The day's level script, so the day has a tutorial to choose.
    writeAsset("entityTypes/tutorial/tutorial5_Rio_Fruit.kzc",
               "step.1.type=greet;\nstep.1.text=tutorial.fruit1.1;\n");
    const struct {
        const char* next;
        bool day;
    } cases[] = {{"Rio_Fruit", true}, {"", false}, {"upgradeExitButton", false}};
    for (const auto& c : cases) {
        MRK3Save::setNumPlay(5); // a level tutorial is due
        open();
        upgrade->setNextStage(c.next);
        clickOn(d->exitButton);
        EXPECT_EQ(stageEntity->getParent(), nullptr) << c.next;
        EXPECT_EQ(countChildrenOfType(root, "Rio_Fruit"), c.day ? 1 : 0) << c.next;
        EXPECT_EQ(countChildrenOfType(root, c.next), c.day ? 1 : 0) << c.next;
        EXPECT_EQ(countChildrenOfType(root, "Rio_Map"), c.day ? 0 : 1) << c.next;
        KZEntity* day = childOfType(root, "Rio_Fruit");
        if (day) {
            EXPECT_EQ(day->getComponent<COPlayStage>()->priv()->tutorialNumber, 5) << c.next;
        }
        while (root->getNumChildren() > 0) {
            root->removeChildAt(0);
        }
        root->update(0.0f);
        g_playStageEntity = nullptr;
    }
}

TEST_F(UpgradeStageTest, AZoneWithoutAnItemForTheSavedLevelOpensNoBalloon) {
    MRK3Save::setStationUpgrade("restock", "Slot", 7);
    LogCapture log;
    open();
    upgrade->onAreaMouseIn(zone("z_station_restock_x_area_0"));
    EXPECT_FALSE(isVisible(d->pad));
    EXPECT_EQ(log.count("no item of restockSlot at level 7"), 1);
}

// The bobbing arrow and the first-visit tutorial's lights mark the same station: the one the
// mall recommends.
TEST_F(UpgradeStageTest, TheArrowAndTheTutorialLightsMarkTheRecommendedStation) {
    open();
    CO2DNode* area = zone("z_station_restock_x_area_0")->getComponent<CO2DNode>();
    const KZ2DVec lo = area->localToScreen(KZ2DVec(0, 0));
    const KZ2DVec hi = area->localToScreen(KZ2DVec(area->getWidth(), area->getHeight()));
    const auto inArea = [&](const KZ2DVec& at) {
        return at.x >= lo.x && at.x <= hi.x && at.y >= lo.y && at.y <= hi.y;
    };
    ASSERT_TRUE(isVisible(d->recommendMarker));
    // The arrow points down: its tip, a little below it, falls on the station.
    CO2DNode* marker = d->recommendMarker->getComponent<CO2DNode>();
    const KZ2DVec tip = marker->localToScreen(KZ2DVec(marker->getWidth() / 2, marker->getHeight()));
    EXPECT_TRUE(inArea(KZ2DVec(tip.x, tip.y + 30.0f))) << tip.x << "," << tip.y;

    KZPropertySet script;
    ASSERT_TRUE(script.load("/assets/entityTypes/tutorial/mapTutorial5.kzc"));
    int lights = 0;
    for (int n = 1; script.has(formatString("step.%d.type", n)); ++n) {
        for (const auto& light :
             {std::pair<const char*, const char*>{"lightSmall", "tutorialLightSmall"},
              {"lightBig", "tutorialLightBig"},
              {"light", "tutorialLight"}}) {
            const std::string key = formatString("step.%d.%s", n, light.first);
            if (!script.has(key)) {
                continue;
            }
            const std::string at = script.getString(key);
            KZEntity* shown = root->appendNewChild(light.second);
            CO2DNode* node = shown->getComponent<CO2DNode>();
            ASSERT_NE(node, nullptr) << light.second;
            const float x = std::stof(at.substr(0, at.find('.')));
            const float y = std::stof(at.substr(at.find('.') + 1));
            EXPECT_TRUE(inArea(KZ2DVec(x + node->getWidth() / 2, y + node->getHeight() / 2)))
                << key << " at " << at;
            root->removeChild(shown);
            ++lights;
        }
    }
    EXPECT_EQ(lights, 2);
}

// The purchase's confirmation: Escape is its Cancel, Enter its OK.
TEST_F(UpgradeStageTest, EscapeCancelsAndEnterConfirmsThePurchase) {
    const struct {
        int key;
        int slotLevel;
    } cases[] = {{128, 1}, {115, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        open();
        upgrade->onAreaMouseIn(zone("z_station_restock_x_area_0"));
        upgrade->openConfirmPad();
        ASSERT_NE(d->confirmPad, nullptr);
        pressKey(c.key);
        root->update(0.0f);
        EXPECT_EQ(d->confirmPad, nullptr);
        EXPECT_EQ(countChildrenOfType(stageEntity, "upgradeConfirmPad"), 0);
        EXPECT_EQ(MRK3Save::getStationUpgrade("restock", "Slot"), c.slotLevel);
        KZEntityPtr gone = stageEntity->removeFromParent();
        root->update(0.0f);
    }
}
