// The second mall's departments on the generated assets, reached the way a player reaches them:
// the keys of a freshly opened second mall, its map, a click on the department. The souvenir
// day is played to its summary: its floor drawn in software and kept as
// test-pictures/floor-china-souvenir.png, customers served with shelf goods until the goal, the
// restocker bringing sold-out goods back, the closing and the summary's way back to the map.
#include "GameTestSupport.h"

#include "base/MRK3Save.h"
#include "core/KZMath.h"
#include "files/PLProfileSystem.h"
#include "files/PLStringTable.h"
#include "items/COItem.h"
#include "items/COItemGoods.h"
#include "items/COItemShowPoint.h"
#include "items/COItemStationWithShowPoint.h"
#include "map/COUpgradeStage.h"
#include "map/COUpgradeStagePrivate.h"
#include "map/WorldMap.h"
#include "minigames/DepartmentPicture.h"
#include "platform/PLInputSystem.h"
#include "play/COCustomerBalloon.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DAnim.h"
#include "support/ImageFiles.h"
#include "support/LogCapture.h"
#include "ui/CO2DPLText.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class ChinaFloorTest : public GeneratedAssetsTest {
protected:
    // A player who has just opened the second mall (the keys its opening writes), on its map.
    KZEntity* openChinaMap(const std::string& player, int stars, int plays = 1, int hearts = 0) {
        newPlayer(player);
        MRK3Save::setMode(true);
        writeSecondMallOpening();
        MRK3Save::setUpgradeStar(stars);
        MRK3Save::setUpgradeHeart(hearts);
        MRK3Save::setNumPlay(plays);
        // Seen in the first mall or on the way: the map's and the upgrade screen's first visits.
        for (int tutorial = 1; tutorial <= 9; ++tutorial) {
            MRK3Save::setMapTutorialDone(tutorial);
        }
        PLProfileSystem::instance()->save();
        if (!enterWorldMap()) {
            return nullptr;
        }
        run(0.5);
        return childOfType(root(), "China_Map");
    }

    // The department's day opened from the map's button (or the upgrade screen's exit), its
    // intro pad closed; null when either is missing.
    COPlayStage* playFromMap(KZEntity* map, const std::string& department) {
        clickOn(map, department);
        run(0.3);
        return openIntro(department);
    }
    COPlayStage* openIntro(const std::string& department) {
        KZEntity* day = childOfType(root(), department);
        COPlayStage* stage = day ? day->getComponent<COPlayStage>() : nullptr;
        if (!stage || !stage->priv()->introPad) {
            return nullptr;
        }
        introDepartment = textOf(stage->priv()->introPad->getByKey("pad.department"));
        CO2DAnim* pic = stage->priv()->introPad->getByKey("pad.pic")->getComponent<CO2DAnim>();
        introPicture = pic ? pic->getResourceName() : "";
        clickOn(stage->priv()->introPad, "pad.ok");
        return untilUnpaused() ? stage : nullptr;
    }

    static std::string textOf(KZEntity* entity) {
        CO2DPLText* text = entity ? entity->getComponent<CO2DPLText>() : nullptr;
        return text ? text->getText() : "";
    }

    static KZEntity* onFloor(COPlayStagePrivate* d, const CustomerRequest& request) {
        for (KZEntity* goods : d->goodsItems[request.goodsName][request.color]) {
            COItemGoods* component = goods->getComponent<COItemGoods>();
            if (component && component->getState() == GOODS_ON_FLOOR) {
                return goods;
            }
        }
        return nullptr;
    }

    // A waiting customer whose every open request is shelf goods standing on the floor.
    static KZEntity* servableCustomer(COPlayStagePrivate* d) {
        for (const auto& slot : d->customerBalloons) {
            COCustomerBalloon* balloon =
                slot.second ? slot.second->getComponent<COCustomerBalloon>() : nullptr;
            if (!balloon || !balloon->hasCustomer() || balloon->priv()->state != 0) {
                continue;
            }
            const auto& requests = balloon->priv()->requests;
            if (!requests.empty() &&
                std::all_of(requests.begin(), requests.end(), [d](const CustomerRequest& r) {
                    return r.fulfilled ||
                           (r.kind == ITEM_GOODS && !r.onSale && onFloor(d, r) != nullptr);
                })) {
                return slot.second;
            }
        }
        return nullptr;
    }

    // Each open request taken from the floor and handed over by a click on the balloon.
    bool serve(COPlayStagePrivate* d, KZEntity* balloonEntity) {
        COCustomerBalloonPrivate* b = balloonEntity->getComponent<COCustomerBalloon>()->priv();
        for (size_t i = 0; i < b->requests.size(); ++i) {
            KZEntity* goods = b->requests[i].fulfilled ? nullptr : onFloor(d, b->requests[i]);
            if (!goods) {
                continue;
            }
            clickOn(goods);
            run(0.1);
            clickOn(balloonEntity);
            run(0.45);
        }
        return std::all_of(b->requests.begin(), b->requests.end(),
                           [](const CustomerRequest& r) { return r.fulfilled; });
    }

    void moveTo(KZEntity* entity) {
        const KZ2DVec centre = centreOf(entity);
        pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, static_cast<int>(centre.x),
                  static_cast<int>(centre.y), 0);
        frame(1.0 / 60.0);
    }

    std::string introDepartment, introPicture;
};

struct Shelf {
    const char* name;
    const char* colour;
    int x; // the first of the three goods standing on the floor
    struct {
        int r, g, b;
    } look;
    int dx, dy; // a point of the goods' own colour, from the item's corner
};

const Shelf kSouvenirShelves[] = {
    {"lantern", "red", 366, {0xd6, 0x28, 0x28}, 22, 28},
    {"fan", "pink", 506, {0xf4, 0x72, 0xb6}, 30, 12},
    {"tea", "green", 646, {0x2f, 0x85, 0x5a}, 12, 36},
    {"vase", "blue", 786, {0x1e, 0x40, 0xaf}, 14, 24},
};

TEST_F(ChinaFloorTest, TheSouvenirDayOpensFromTheMapAndPlaysThroughToTheSummary) {
    LogCapture log;
    KZEntity* map = openChinaMap("Lin", 0);
    ASSERT_NE(map, nullptr);
    gRandomGenerator.seed(4242);
    COPlayStage* stage = playFromMap(map, "China_Souvenir");
    ASSERT_NE(stage, nullptr) << "the day opens behind its intro pad, whose OK opens the shop";
    COPlayStagePrivate* d = stage->priv();
    EXPECT_EQ(introDepartment, PLStringTable::instance()->getString("China_Souvenir"));
    EXPECT_EQ(introPicture.rfind("mall2_dept1_goods_", 0), 0u) << introPicture;
    // Mall 2's first day: its own targets in units of the floor's mean price (165).
    EXPECT_EQ(d->goal, 60 * 165);
    EXPECT_EQ(d->master, 130 * 165);

    for (const Shelf& shelf : kSouvenirShelves) {
        EXPECT_EQ(stage->countGoodsOnFloor(shelf.name, shelf.colour), 3) << shelf.name;
        EXPECT_NE(d->labelEntries[shelf.name][shelf.colour].label, nullptr) << shelf.name;
    }
    KZEntity* restockEntity = d->stations["restock"][1];
    COItemStationWithShowPoint* restock = stationOf(restockEntity);
    ASSERT_NE(restock, nullptr);
    ASSERT_EQ(restock->getShowPoints().size(), 3u);
    ASSERT_EQ(restock->priv()->staff.size(), 1u) << "the restocker works at home";
    drawTree(1);
    EXPECT_TRUE(
        testimg::saveTestPicture("floor-china-souvenir.png", kLayoutWidth, kLayoutHeight, pixels));
    for (const Shelf& shelf : kSouvenirShelves) {
        expectNear(shelf.x + shelf.dx, 548 + shelf.dy, {shelf.look.r, shelf.look.g, shelf.look.b},
                   16, shelf.name);
    }
    expectNear(360 + 10, 580 + 34, {0x90, 0x3a, 0x29}, 16, "a lacquered tray");
    expectNear(1050 + 45, 540 + 70, {0xc8, 0x1d, 0x25}, 16, "the red bin");
    expectNear(950 + 100, 250 + 60, {0x89, 0x35, 0x25}, 12, "the restock counter");
    expectNear(402 + 12, 642 + 13, {0xd6, 0x28, 0x28}, 16, "the lanterns' label mark");
    expectNear(640, 30, {0x3b, 0x0a, 0x0a}, 16, "the dark beam over the floor");

    // Customers served from the shelves until the goal; the restocker brings back what sells
    // out, so the shelves never stay empty.
    const int takingsBefore = d->takings;
    int served = 0;
    for (int i = 0; i < 400 && d->takings < d->goal; ++i) {
        if (KZEntity* balloon = servableCustomer(d)) {
            served += serve(d, balloon) ? 1 : 0;
        }
        run(0.5);
    }
    EXPECT_GT(served, 0);
    EXPECT_GT(d->takings, takingsBefore);
    EXPECT_GE(d->takings, d->goal) << served << " customers served";

    // The last goods of a shelf taken by hand: its label queues, the restocker brings it back.
    KZEntity* slot = restock->getShowPoints()[0];
    run(10.0);
    for (KZEntity* held : std::vector<KZEntity*>(d->carriedItems)) {
        stage->putDownItem(held, false);
    }
    const Shelf& tea = kSouvenirShelves[2];
    for (KZEntity* tin : stage->getGoodsItems(tea.name, tea.colour)) {
        if (tin->getComponent<COItemGoods>()->getState() == GOODS_ON_FLOOR) {
            clickOn(tin);
        }
    }
    ASSERT_EQ(stage->countGoodsOnFloor(tea.name, tea.colour), 0);
    EXPECT_EQ(slot->getComponent<COItemShowPoint>()->getGoods(),
              d->labelEntries[tea.name][tea.colour].label);
    run(6.5);
    EXPECT_EQ(stage->countGoodsOnFloor(tea.name, tea.colour), 3);
    for (KZEntity* held : std::vector<KZEntity*>(d->carriedItems)) {
        stage->putDownItem(held, false);
    }

    // The clock runs out, the last customer leaves and the summary shows the passed day.
    KZEntity* summary = nullptr;
    for (int i = 0; i < 300 && !summary; ++i) {
        run(1.0);
        summary = childOfType(root(), "summaryScreen");
    }
    ASSERT_NE(summary, nullptr);
    run(3.0);
    drawTree(1);
    EXPECT_TRUE(testimg::saveTestPicture("floor-china-souvenir-summary.png", kLayoutWidth,
                                         kLayoutHeight, pixels));
    const Rgb star = at(440, 368);
    EXPECT_GT(star.r, star.g + 80) << "the mall's star beside the stars won";
    KZEntity* next = summary->getByKey("pad.nextButton");
    ASSERT_NE(next, nullptr);
    clickOn(next);
    run(1.0);
    EXPECT_NE(childOfType(root(), "China_Map"), nullptr) << "the second play opens no minigame";
    EXPECT_EQ(MRK3Save::getNumPlayOf("China_Souvenir"), 1);
    EXPECT_GE(MRK3Save::getRank("China_Souvenir"), 1);
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

// The decor department is bought on the map with stars and its day opens with its own shelves.
TEST_F(ChinaFloorTest, TheDecorDepartmentIsBoughtOnTheMapAndItsDayOpens) {
    LogCapture log;
    KZEntity* map = openChinaMap("Wen", 5);
    ASSERT_NE(map, nullptr);
    clickOn(map, "China_Decor");
    KZEntity* pad = map->getByKey("buyDeptPad");
    ASSERT_NE(pad, nullptr) << "a department for sale asks before it is bought";
    run(0.2);
    clickOn(pad, "pad.ok");
    run(2.0);
    EXPECT_TRUE(MRK3Save::isDepartmentOpen("China_Decor"));
    EXPECT_EQ(MRK3Save::getUpgradeStar(), 1);
    // Every department bought: that quest's mark flies in, holding the buttons until it bursts.
    run(4.0);
    gRandomGenerator.seed(77);
    COPlayStage* stage = playFromMap(map, "China_Decor");
    ASSERT_NE(stage, nullptr);
    COPlayStagePrivate* d = stage->priv();
    EXPECT_EQ(introDepartment, PLStringTable::instance()->getString("China_Decor"));
    EXPECT_EQ(introPicture.rfind("mall2_dept2_goods_", 0), 0u) << introPicture;
    const Shelf shelves[] = {
        {"scroll", "yellow", 366, {0xf6, 0xd3, 0x65}, 14, 28},
        {"jade", "green", 506, {0x34, 0xa7, 0x7a}, 10, 24},
        {"knot", "red", 646, {0xc8, 0x1d, 0x25}, 22, 8},
    };
    for (const Shelf& shelf : shelves) {
        EXPECT_EQ(stage->countGoodsOnFloor(shelf.name, shelf.colour), 3) << shelf.name;
    }
    ASSERT_EQ(stationOf(d->stations["restock"][1])->priv()->staff.size(), 1u);
    drawTree(1);
    EXPECT_TRUE(
        testimg::saveTestPicture("floor-china-decor.png", kLayoutWidth, kLayoutHeight, pixels));
    for (const Shelf& shelf : shelves) {
        expectNear(shelf.x + shelf.dx, 548 + shelf.dy, {shelf.look.r, shelf.look.g, shelf.look.b},
                   16, shelf.name);
    }
    expectNear(360 + 10, 580 + 34, {0x35, 0x5d, 0x4f}, 16, "a green tray");
    expectNear(640, 30, {0x08, 0x1c, 0x15}, 16, "the dark beam over the floor");
    bool served = false;
    for (int i = 0; i < 120 && !served; ++i) {
        if (KZEntity* balloon = servableCustomer(d)) {
            served = serve(d, balloon);
        }
        run(0.5);
    }
    EXPECT_TRUE(served);
    run(2.0);
    EXPECT_GT(d->takings, 0);
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

// From the second play on a department's day passes through the mall's upgrade screen; a
// restock counter with more slots bought there stands on the floor and restocks.
TEST_F(ChinaFloorTest, TheUpgradeScreenSellsARestockCounterThatTheFloorThenShows) {
    LogCapture log;
    KZEntity* map = openChinaMap("Yun", 0, 2, 10);
    ASSERT_NE(map, nullptr);
    clickOn(map, "China_Souvenir");
    run(0.3);
    KZEntity* upgradeEntity = childOfType(root(), "upgradeStage");
    ASSERT_NE(upgradeEntity, nullptr);
    const KZEntityPtr holdUpgrade = upgradeEntity->selfRef();
    COUpgradeStagePrivate* u = upgradeEntity->getComponent<COUpgradeStage>()->priv();
    ASSERT_NE(u->view, nullptr);
    EXPECT_EQ(u->view->entityTypeName(), "China_Upgrade");
    moveTo(u->view->getByKey("z_station_restock_x_area_0"));
    moveTo(u->upgradeButton);
    clickOn(u->upgradeButton);
    ASSERT_NE(u->confirmPad, nullptr);
    run(0.2);
    clickOn(u->confirmPad, "pad.ok");
    run(0.2);
    EXPECT_EQ(MRK3Save::getStationUpgrade("restock", "Slot"), 2);
    pushInput(INEVENT::DEVICE_MOUSE, INEVENT::ACTION_MOVE, 640, 740, 0);
    run(0.2);
    drawTree(1);
    EXPECT_TRUE(testimg::saveTestPicture("floor-china-upgrade.png", kLayoutWidth, kLayoutHeight,
                                         pixels));
    expectNear(640, 300 + 40, {0xc0, 0x85, 0x52}, 20, "the mall's floor plan");
    expectNear(905 + 20, 580 + 20, {0x9b, 0x22, 0x26}, 16, "the red-lacquer tile");
    clickOn(u->exitButton);
    run(0.5);
    gRandomGenerator.seed(99);
    COPlayStage* stage = openIntro("China_Souvenir");
    ASSERT_NE(stage, nullptr);
    COPlayStagePrivate* d = stage->priv();
    ASSERT_EQ(d->stations["restock"].size(), 1u) << "only the bought counter stays";
    COItemStationWithShowPoint* restock = stationOf(d->stations["restock"][2]);
    ASSERT_NE(restock, nullptr);
    ASSERT_EQ(restock->getShowPoints().size(), 4u);
    ASSERT_EQ(restock->priv()->staff.size(), 1u);
    drawTree(1);
    EXPECT_TRUE(testimg::saveTestPicture("floor-china-souvenir-counter2.png", kLayoutWidth,
                                         kLayoutHeight, pixels));
    // The bought counter's level mark, and its fourth slot on the row below the first three.
    expectNear(950 + 100, 250 + 60, {0x3b, 0x0a, 0x0a}, 12, "the bought counter's mark");
    expectNear(1025 + 25, 406 + 20, {0xfd, 0xf0, 0xd5}, 12, "the fourth slot");
    const Shelf& fans = kSouvenirShelves[1];
    for (KZEntity* fan : stage->getGoodsItems(fans.name, fans.colour)) {
        clickOn(fan);
    }
    ASSERT_EQ(stage->countGoodsOnFloor(fans.name, fans.colour), 0);
    run(6.5);
    EXPECT_EQ(stage->countGoodsOnFloor(fans.name, fans.colour), 3);
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

// The picture games cut their picture from a bought department of the current mall: both of the
// second mall's floors give one, the counter and the shelves among their scenery.
TEST_F(ChinaFloorTest, ThePictureGamesCutTheSecondMallsFloors) {
    LogCapture log;
    ASSERT_NE(openChinaMap("Hua", 0), nullptr);
    const struct {
        const char* department;
        const char* dept;
        int goods;
    } floors[] = {{"China_Souvenir", "mall2_dept1", 12}, {"China_Decor", "mall2_dept2", 9}};
    for (const auto& [department, deptToken, goods] : floors) {
        const std::string dept = deptToken;
        DepartmentPicture picture;
        ASSERT_TRUE(buildDepartmentPicture(department, NodeRect{0, 0, 1280, 768}, picture));
        EXPECT_EQ(picture.background, std::string("BG_") + department);
        std::vector<std::string> names;
        for (const KZEntityPtr& object : picture.scenery) {
            names.push_back(object->getComponent<CO2DAnim>()->getResourceName());
        }
        EXPECT_EQ(std::count(names.begin(), names.end(),
                             dept + "_station_restock_noColor_restock_1"),
                  1)
            << department;
        EXPECT_EQ(std::count_if(names.begin(), names.end(),
                                [&](const std::string& name) {
                                    return name.rfind(dept + "_goods_", 0) == 0;
                                }),
                  goods)
            << department;
    }
    EXPECT_EQ(unexpectedErrorLines(log.text()), 0) << log.text();
}

} // namespace
