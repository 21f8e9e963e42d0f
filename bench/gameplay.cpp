// The shop day measured through the game's own frame (its fixed steps and the software drawing on
// SDL's offscreen driver) on the generated assets:
// - a busy shop frame: the sport department with the fruit department's making and treat
//   stations added, 300 goods on its floor, 10 stations at work (restock, assembly, gift, treat,
//   dye, both ribbon spools, sale, repair and 3x3, their timers running), three customers, nine
//   carried items, a running combo and particle effects; CPU time of a whole frame, and of its
//   own code in frames paced as the game paces them, with the present between. Target: under
//   1 ms. The software renderer draws only what changed since the frame before;
// - a live day: the busy floor for six seconds of real time on the game's own clock and pacing,
//   the pointer moving; frames a second (target 60) and the share of a core. With
//   MERCANTO_BENCH_VIDEODRIVER=x11 under Xvfb the frames go to a real window, full screen at the
//   desktop's size, the frame stretched once to it;
// - the summary from the click that closes the shop to its first drawn frame. Target: 100 ms;
// - the world map from the summary's "Next" to its first drawn frame. Target: 100 ms;
// and, at the end, the process's peak resident memory over all of it. Target: 150 MB.
#include "GameBench.h"
#include "Smoke.h"

#include "base/MRK3Save.h"
#include "core/KZMath.h"
#include "core/KZStringUtil.h"
#include "core/PLMisc.h"
#include "files/PLProfileSystem.h"
#include "items/COItem.h"
#include "items/COItemGoods.h"
#include "items/COItemShowPoint.h"
#include "items/COItemStationWithShowPoint.h"
#include "map/COSummary.h"
#include "platform/KZMusic.h"
#include "platform/KZSoundMgr.h"
#include "platform/PLGraphics.h"
#include "platform/PLWindow.h"
#include "play/COComboCounter.h"
#include "play/COCustomerBalloon.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DNode.h"
#include "scene/KZCO2DRenderSystem.h"
#include "scene/KZCOInputSystem.h"
#include "support/Monkey.h"
#include "ui/COTimer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace frontend;

constexpr int kGoods = 300;
// Every station the floor gets, bought at level 1.
const char* const kStations[] = {"restock", "assemblyStation", "giftStation", "treat", "ribbon",
                                 "sale",    "dyeStation"};
// The goods the extra floor goods cycle through: the sport floor's own, which its price table
// knows.
const char* const kGoodsPictures[] = {"mall1_dept2_goods_red_ball", "mall1_dept2_goods_blue_ball",
                                      "mall1_dept2_goods_yellow_racket",
                                      "mall1_dept2_goods_green_cap"};

// The fruit floor's assembly, gift and treat stations with their spots and staff, as its own type
// places them, moved clear of the sport floor's stations. Their recipes take the sport floor's
// goods: fruit on this floor would have no price.
struct ShopObject {
    const char* picName;
    float x, y;
};
const ShopObject kFruitStations[] = {
    {"mall1_dept1_station_assembly_assemblyStation_0_0_1", 140, 20},
    {"mall1_dept1_station_assembly_assemblyStation_0_0_1_showingPoint_1", 165, 130},
    {"mall1_dept1_station_assembly_assemblyStation_0_0_1_showingPoint_2", 225, 130},
    {"mall1_dept1_station_assembly_assemblyStation_0_0_1_NPCPos_1_1", 355, 20},
    {"mall1_dept1_station_assembly_assemblyStation_0_0_1_NPCPos_1_2", 345, 20},
    {"mall1_dept1_station_assembly_assemblyStation_0_0_1_NPCPos_2_2", 380, 32},
    {"mall1_dept1_station_assembly_assemblyStation_0_0_1_NPCPos_1_3", 330, 20},
    {"mall1_dept1_station_assembly_assemblyStation_0_0_1_NPCPos_2_3", 360, 32},
    {"mall1_dept1_station_assembly_assemblyStation_0_0_1_NPCPos_3_3", 390, 20},
    {"mall1_dept1_station_assembly_assemblyStation_0_0_1_NPC_L", 355, 20},
    {"mall1_dept1_station_addOn_giftStation", 900, 20},
    {"mall1_dept1_station_addOn_giftStation_0_showingPoint_1", 925, 130},
    {"mall1_dept1_station_addOn_giftStation_0_showingPoint_2", 985, 130},
    {"mall1_dept1_station_addOn_giftStation_0_NPCPos_1_1", 1115, 0},
    {"mall1_dept1_station_addOn_giftStation_0_NPCPos_1_2", 1105, 0},
    {"mall1_dept1_station_addOn_giftStation_0_NPCPos_2_2", 1140, 12},
    {"mall1_dept1_station_addOn_giftStation_0_NPCPos_1_3", 1090, 0},
    {"mall1_dept1_station_addOn_giftStation_0_NPCPos_2_3", 1120, 12},
    {"mall1_dept1_station_addOn_giftStation_0_NPCPos_3_3", 1150, 0},
    {"mall1_dept1_station_addOn_giftStation_0_NPC_L", 1115, 0},
    {"mall1_dept1_station_treat_noColor_treat_1", 400, 420},
    {"mall1_dept1_station_treat_noColor_treat_1_showingPoint_1", 415, 450},
    {"mall1_dept1_station_treat_noColor_treat_1_showingPoint_2", 475, 450},
    {"mall1_dept1_station_treat_noColor_treat_1_showingPoint_3", 535, 450},
    {"mall1_dept1_station_treat_noColor_treat_1_item_1", 420, 450},
    {"mall1_dept1_station_treat_noColor_treat_1_item_2", 480, 450},
    {"mall1_dept1_station_treat_noColor_treat_1_item_3", 540, 450},
    {"mall1_dept1_assembled_mixed_basket_2_red_ball_yellow_racket_assemblyStation", 0, 0},
    {"mall1_dept1_addOn_gift_orange_blue_ball_giftStation", 0, 0},
};
// The timers of the station jobs, by their entity type.
// Restock, assembly, gift, treat, dye, two ribbon spools, sale, repair and 3x3.
constexpr int kWorkingStations = 10;
const char* const kStationTimerTypes[] = {
    "restockTimer",    "assemblyStationTimer",   "giftStationTimer", "treatTimer",
    "dyeStationTimer", "showPointAdditionTimer", "repairTimer",      "3x3Timer"};

bool g_ready = false;
double g_gameSeconds = 0.0;
// What the last busy-frame measure found at work, printed at the end.
std::string g_workingReport;

void prepare() {
    game().setClock([] { return g_gameSeconds; });
    game().setSleep([](double) {});
    if (!startWithProfile("Bench")) {
        return;
    }
    MRK3Save::setMall(1);
    MRK3Save::setReachedMall(1);
    MRK3Save::setMode(true);
    MRK3Save::setHint(10);
    // The map and the summary read the department's upgrade and its stars and hearts.
    MRK3Save::setDepartmentUpgrade(1);
    MRK3Save::setUpgradeStar(0);
    MRK3Save::setUpgradeHeart(0);
    MRK3Save::setDepartmentOpen("Rio_Fruit", true);
    MRK3Save::setDepartmentOpen("Rio_Sport", true);
    MRK3Save::setLastStage("Rio_Sport");
    // The customers a player on her sixth day has met: those a new profile starts with and
    // those the days before introduced. Today's own one is introduced by the day's pad.
    for (const char* kind :
         {"girl", "grandma", "housewife", "repairGirl", "richMan", "detective"}) {
        MRK3Save::setCustomerUnlocked(kind);
    }
    // Every station has been introduced on an earlier day: an introduction under way holds the
    // customers back, and the sport floor has no script for the added making stations.
    for (const char* station : {"restock", "assemblyStation", "giftStation", "treat", "ribbon",
                                "sale", "dyeStation", "repair", "3x3", "magicalBox"}) {
        MRK3Save::setStationIntroShown(station, true);
    }
    MRK3Save::setAssemblyShown("Rio_Sport", "assemblyStation", true);
    MRK3Save::setAddOnShown("Rio_Sport", "giftStation", true);
    for (int n = 1; n <= 9; ++n) {
        MRK3Save::setMapTutorialDone(n);
    }
    for (const char* station : kStations) {
        MRK3Save::setStationUpgrade(station, "Slot", 1);
        MRK3Save::setStationUpgrade(station, "Speed", 1);
        MRK3Save::setMallFlag(station, true);
    }
    g_ready = true;
}

// Frames of the game's own loop, 1/60 s of game time each.
void frames(int count) {
    for (int i = 0; i < count; ++i) {
        g_gameSeconds += 1.0 / 60.0;
        game().update();
    }
}

// A click at a point of the layout, through the window's pixels.
void clickAt(int x, int y) {
    monkey::toWindow(x, y);
    click(x, y);
}

struct BusyShop;
void forgetBusyShop();

void clearRoot() {
    forgetBusyShop();
    frontend::clearRoot();
}

KZEntity* addShopObject(KZEntity* stage, const std::string& picName, float x = 0.0f,
                        float y = 0.0f) {
    KZEntityPtr entity = KZEntitySystem::instance()->createEntity("");
    COItem* item = entity->addComponent<COItem>();
    item->setPicName(picName);
    item->setX(x);
    item->setY(y);
    stage->appendChild(entity);
    return entity.get();
}

int goodsOnFloor(COPlayStagePrivate* d) {
    int count = 0;
    for (const auto& name : d->goodsItems) {
        for (const auto& colour : name.second) {
            count += static_cast<int>(colour.second.size());
        }
    }
    return count;
}

// The sport department's day on the given play, as the map opens it, with the fruit floor's
// making and treat stations added and its floor filled up to 300 goods before its first frame,
// then opened: the intro pad's button clicked and the opening banner gone.
KZEntity* openDay(int play) {
    // The same customers and effects in every run: the game seeds itself from the clock, and a
    // floor that differs from run to run makes the figures differ more than the code does.
    gRandomGenerator.seed(6);
    MRK3Save::setNumPlay(play);
    MRK3Save::setNumPlayOf("Rio_Sport", play);
    KZEntity* stage = KZEntitySystem::instance()->getRoot()->appendNewChild("Rio_Sport");
    COPlayStage* playStage = stage->getComponent<COPlayStage>();
    for (const ShopObject& object : kFruitStations) {
        addShopObject(stage, object.picName, object.x, object.y);
    }
    // Rows of goods over the lower floor, each row a little apart from the last.
    const int kinds = static_cast<int>(sizeof kGoodsPictures / sizeof kGoodsPictures[0]);
    for (int i = 0; goodsOnFloor(playStage->priv()) < kGoods; ++i) {
        addShopObject(stage, kGoodsPictures[i % kinds], 40.0f + 46.0f * static_cast<float>(i % 26),
                      420.0f + 26.0f * static_cast<float>(i / 26));
    }
    frames(30);
    clickAt(640, 612);
    frames(4 * 60);
    return stage;
}

COItemStationWithShowPoint* stationNamed(COPlayStagePrivate* d, const std::string& name) {
    auto byName = d->stations.find(name);
    if (byName == d->stations.end() || byName->second.empty()) {
        return nullptr;
    }
    return stationOf(byName->second.begin()->second);
}

// Picks up goods of a kind that stand on the floor; false when none does.
bool carry(COPlayStage* stage, const std::string& name, const std::string& colour) {
    for (KZEntity* goods : stage->getGoodsItems(name, colour)) {
        COItemGoods* component = goods->getComponent<COItemGoods>();
        if (component && component->getState() == GOODS_ON_FLOOR) {
            return stage->pickUpItem(goods);
        }
    }
    return false;
}

bool timerRunning(KZEntity* timer) {
    COTimer* clock = timer ? timer->getComponent<COTimer>() : nullptr;
    return clock && clock->state == TIMER_RUNNING;
}

// Every working station under an entity: its job timer runs, or (the sale table) it shows
// goods on sale. Each ribbon spool has its own slots and timers and counts as a station.
void collectStations(KZEntity* entity, std::vector<COItemStationWithShowPoint*>& stations) {
    if (COItemStationWithShowPoint* station = entity->getComponent<COItemStationWithShowPoint>()) {
        stations.push_back(station);
    }
    for (int i = 0; i < entity->getNumChildren(); ++i) {
        collectStations(entity->getChildAt(i), stations);
    }
}

bool working(COItemStationWithShowPoint* station) {
    for (KZEntity* timer : station->priv()->timers) {
        if (timerRunning(timer)) {
            return true;
        }
    }
    if (station->getKind() == ITEM_SALE_STATION) {
        for (KZEntity* slot : station->getShowPoints()) {
            COItemShowPoint* point = slot->getComponent<COItemShowPoint>();
            if (point && point->getGoods()) {
                return true;
            }
        }
    }
    return false;
}

// The spools of a ribbon group at work: the group times every spool's slots.
int workingSpools(COItemStationWithShowPoint* group) {
    const COItemStationWithShowPointPrivate* d = group->priv();
    int count = 0;
    for (const auto& spool : *d->groupSlots) {
        COItemStationWithShowPoint* spoolStation = stationOf(spool.second);
        if (!spoolStation || !spoolStation->priv()->groupSlotRecord) {
            continue;
        }
        for (KZEntity* slot : spoolStation->priv()->groupSlotRecord->slotShowPoints) {
            const auto at = std::find(d->showPoints.begin(), d->showPoints.end(), slot);
            const auto index = static_cast<std::size_t>(at - d->showPoints.begin());
            if (at != d->showPoints.end() && index < d->timers.size() &&
                timerRunning(d->timers[index])) {
                ++count;
                break;
            }
        }
    }
    return count;
}

// The working stations by their name, e.g. "assemblyStation"; a ribbon group counts its spools.
std::map<std::string, int> workingStations(KZEntity* stage) {
    std::vector<COItemStationWithShowPoint*> stations;
    collectStations(stage, stations);
    std::map<std::string, int> byName;
    for (COItemStationWithShowPoint* station : stations) {
        COItem* item = station->owner()->getComponent<COItem>();
        const std::string name = station->getKind() == ITEM_3X3_STATION ? "3x3"
                                 : item && !item->getName().empty()
                                     ? item->getName()
                                     : formatString("kind%d", station->getKind());
        if (station->getKind() == ITEM_GROUP_SLOT) {
            continue;
        }
        if (station->priv()->groupSlots) {
            if (const int spools = workingSpools(station)) {
                byName[name + " spools"] += spools;
            }
        } else if (working(station)) {
            ++byName[name];
        }
    }
    return byName;
}

int countWorking(KZEntity* stage) {
    int count = 0;
    for (const auto& entry : workingStations(stage)) {
        count += entry.second;
    }
    return count;
}

// The job timers under an entity that run now get a long interval, so that every job is still
// under way however long the measure runs.
void stretchRunningJobs(KZEntity* entity) {
    const std::string type = entity->entityTypeName();
    for (const char* timerType : kStationTimerTypes) {
        if (type == timerType && timerRunning(entity)) {
            entity->getComponent<COTimer>()->interval = 1e6f;
        }
    }
    for (int i = 0; i < entity->getNumChildren(); ++i) {
        stretchRunningJobs(entity->getChildAt(i));
    }
}

// Sets every station to work the way a player would start it: the goods carried to it, the
// colour, broken spot or lever clicked, a treat taken, a label queued; the hand ends empty.
void startStationJobs(COPlayStage* stage) {
    COPlayStagePrivate* d = stage->priv();
    if (COItemStationWithShowPoint* restock = stationNamed(d, "restock")) {
        KZEntity* label = d->labelEntries["racket"]["yellow"].label;
        if (label && !working(restock)) {
            restock->startRestock({label}, false);
        }
    }
    if (COItemStationWithShowPoint* assembly = stationNamed(d, "assemblyStation")) {
        if (!working(assembly) && carry(stage, "ball", "red") && carry(stage, "racket", "yellow")) {
            assembly->assembleFromHand();
        }
    }
    if (COItemStationWithShowPoint* gift = stationNamed(d, "giftStation")) {
        if (!working(gift) && carry(stage, "ball", "blue")) {
            gift->addOnFromHand();
        }
    }
    if (COItemStationWithShowPoint* treat = stationNamed(d, "treat")) {
        if (!working(treat) && treat->priv()->treatItems && !treat->priv()->treatItems->empty()) {
            treat->onTreatTaken(treat->priv()->treatItems->front());
        }
    }
    if (COItemStationWithShowPoint* dye = stationNamed(d, "dyeStation")) {
        if (!working(dye) && dye->findFreeSlot() && carry(stage, "cap", "green")) {
            KZEntity* slot = dye->findFreeSlot();
            dye->dyeFromHand();
            auto popup = dye->priv()->dyeRecord->popups.find(slot);
            if (popup != dye->priv()->dyeRecord->popups.end() && popup->second->getByKey("2")) {
                dye->onDyeColorClick(popup->second->getByKey("2"));
            }
        }
    }
    if (COItemStationWithShowPoint* group = stationNamed(d, "ribbon")) {
        if (group->priv()->groupSlots) {
            for (const auto& spool : *group->priv()->groupSlots) {
                COItemStationWithShowPoint* slotStation = stationOf(spool.second);
                if (slotStation && !working(slotStation) && carry(stage, "ball", spool.first)) {
                    slotStation->addAdditionFromHand();
                }
            }
        }
    }
    if (COItemStationWithShowPoint* sale = stationOf(d->saleStation)) {
        if (!working(sale) && carry(stage, "cap", "green")) {
            sale->saleFromHand();
        }
    }
    if (COItemStationWithShowPoint* repair = stationOf(d->repairStation)) {
        if (!working(repair) && !d->repairItems.empty()) {
            stage->pickRepairRequest();
            if (d->currentRepairItem && stage->pickUpItem(d->currentRepairItem)) {
                repair->repairFromHand();
                StationRepairRecord* record = repair->priv()->repairRecord.get();
                if (record && record->mark) {
                    repair->onRepairMarked(record->mark.get());
                }
            }
        }
    }
    if (COItemStationWithShowPoint* picker = stationOf(d->station3x3)) {
        Station3x3Record* record = picker->priv()->record3x3.get();
        if (!working(picker) && record && record->lever) {
            picker->on3x3LeverClick(record->lever);
        }
    }
    // Whatever a job left in the hand goes back.
    while (!d->carriedItems.empty()) {
        stage->putDownItem(d->carriedItems.back(), false);
    }
    frames(2);
    stretchRunningJobs(stage->owner());
}

int customersWaiting(COPlayStagePrivate* d) {
    int count = 0;
    for (const auto& slot : d->customerBalloons) {
        COCustomerBalloon* balloon =
            slot.second ? slot.second->getComponent<COCustomerBalloon>() : nullptr;
        count += balloon && balloon->priv()->customerEntity;
    }
    return count;
}

// Picks up floor goods until the hand holds nine items.
void fillHand(COPlayStage* stage) {
    COPlayStagePrivate* d = stage->priv();
    for (const auto& name : d->goodsItems) {
        for (const auto& colour : name.second) {
            for (KZEntity* goods : colour.second) {
                if (d->carriedItems.size() >= 9) {
                    return;
                }
                COItemGoods* component = goods->getComponent<COItemGoods>();
                if (component && component->getState() == GOODS_ON_FLOOR) {
                    stage->pickUpItem(goods);
                }
            }
        }
    }
}

// Live particle emitters under an entity.
int emitters(KZEntity* entity) {
    int count = entity->entityTypeName() == "KZParticleEmitter";
    for (int i = 0; i < entity->getNumChildren(); ++i) {
        count += emitters(entity->getChildAt(i));
    }
    return count;
}

// The busy floor, made once and kept for both frame benchmarks.
struct BusyShop {
    KZEntity* stage = nullptr;
    COPlayStage* playStage = nullptr;
    COPlayStagePrivate* d = nullptr;
    COComboCounter* combo = nullptr;
    // The fewest stations found working at the checks during a measure.
    int fewestWorking = 0;
    // The fewest customers waiting at those checks.
    int fewestCustomers = 0;
};

BusyShop g_shop;

BusyShop& busyShop() {
    BusyShop& shop = g_shop;
    if (shop.stage) {
        return shop;
    }
    shop.stage = openDay(6);
    shop.playStage = shop.stage->getComponent<COPlayStage>();
    shop.d = shop.playStage->priv();
    // The shop stays open however long the benchmarks run: the day's clock is stopped.
    if (COTimer* clock = shop.d->dayTimer.get()) {
        clock->stop();
    }
    for (int wait = 0; wait < 240 && customersWaiting(shop.d) < 3; ++wait) {
        frames(30);
    }
    startStationJobs(shop.playStage);
    fillHand(shop.playStage);
    shop.combo =
        shop.d->comboCounter ? shop.d->comboCounter->getComponent<COComboCounter>() : nullptr;
    return shop;
}

void forgetBusyShop() {
    g_shop = BusyShop();
}

// Tops the floor up again now and then: the customers, the stations' jobs, the hand, the combo
// and the particles.
void keepBusy(BusyShop& shop) {
    // Customers who gave up are replaced before the measure goes on: world steps alone, up to
    // 20 s of game time, since a drawn frame each would cost more than the measure.
    shop.fewestCustomers = std::min(shop.fewestCustomers, customersWaiting(shop.d));
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    for (int step = 0; step < 20 * 60 && customersWaiting(shop.d) < 3; ++step) {
        g_gameSeconds += 1.0 / 60.0;
        root->update(1.0f / 60.0f);
    }
    // A job a customer ended (a cap bought off the sale table, a treat taken) starts again.
    const int working = countWorking(shop.stage);
    shop.fewestWorking = std::min(shop.fewestWorking, working);
    if (working < kWorkingStations) {
        while (!shop.d->carriedItems.empty()) {
            shop.playStage->putDownItem(shop.d->carriedItems.back(), false);
        }
        startStationJobs(shop.playStage);
    }
    if (shop.d->carriedItems.size() < 9) {
        fillHand(shop.playStage);
    }
    if (shop.combo && shop.combo->getNumCombo() < 3) {
        for (int i = shop.combo->getNumCombo(); i < 3; ++i) {
            shop.combo->addCombo();
        }
    }
    if (emitters(shop.stage) < 2) {
        shop.playStage->playTargetEffect("goalReached", 500.0f, 300.0f);
        shop.playStage->playTargetEffect("expertReached", 800.0f, 300.0f);
    }
}

// Before a measure: every station at work, and its record of the fewest reset.
void beginMeasure(BusyShop& shop) {
    keepBusy(shop);
    shop.fewestWorking = countWorking(shop.stage);
    shop.fewestCustomers = customersWaiting(shop.d);
}

void countBusyShop(benchmark::State& state, BusyShop& shop, const char* measure) {
    state.counters["goods"] = goodsOnFloor(shop.d);
    // The fewest stations at work and customers waiting at the checks made once a second of
    // game time during the measure, and the stations at work at its end.
    state.counters["working"] = shop.fewestWorking;
    std::string names;
    int count = 0;
    for (const auto& entry : workingStations(shop.stage)) {
        names += formatString(" %s x%d", entry.first.c_str(), entry.second);
        count += entry.second;
    }
    g_workingReport = formatString("%s: %d stations working at the end (fewest during it %d):%s",
                                   measure, count, shop.fewestWorking, names.c_str());
    state.counters["customers"] = shop.fewestCustomers;
    state.counters["carried"] = static_cast<double>(shop.d->carriedItems.size());
    state.counters["combo"] = shop.combo ? shop.combo->getNumCombo() : 0;
    state.counters["emitters"] = emitters(shop.stage);
}

// A whole frame: its fixed step and the software renderer's drawing on the offscreen driver.
void BM_BusyShopFrame(benchmark::State& state) {
    if (!g_ready) {
        state.SkipWithError("the game did not start");
        return;
    }
    BusyShop& shop = busyShop();
    beginMeasure(shop);
    if (shop.fewestCustomers < 3) {
        state.SkipWithError("fewer than three customers wait: not the busy shop");
        return;
    }
    long iteration = 0;
    for (auto _ : state) {
        if (iteration++ % 60 == 0) {
            state.PauseTiming();
            keepBusy(shop);
            state.ResumeTiming();
        }
        g_gameSeconds += 1.0 / 60.0;
        game().update();
    }
    countBusyShop(state, shop, __func__);
}
BENCHMARK(BM_BusyShopFrame)->Unit(benchmark::kMicrosecond)->MinTime(benchsmoke::minTime(3.0));

// The same frames' own work as the player's frame runs it: input, one fixed step of the world
// and the sounds, and the walk of the render tree recording every draw, timed on the thread's
// CPU clock. Between two passes run, untimed, what the real frame does besides: the present
// (the retained frame's matching and SDL's drawing of what changed) and the wait for the next
// 1/60 s tick; so each pass meets the caches the real frame leaves it, not those of a hot loop.
// Also counted: the whole frame's CPU time, the present included.
void BM_BusyShopFrameOwnCode(benchmark::State& state) {
    if (!g_ready) {
        state.SkipWithError("the game did not start");
        return;
    }
    BusyShop& shop = busyShop();
    beginMeasure(shop);
    if (shop.fewestCustomers < 3) {
        state.SkipWithError("fewer than three customers wait: not the busy shop");
        return;
    }
    PLWindow* window = PLWindow::instance();
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    const double period = 1.0 / 60.0;
    double nextTick = clockSeconds(CLOCK_MONOTONIC);
    double whole = 0.0;
    long iteration = 0;
    for (auto _ : state) {
        if (iteration++ % 60 == 0) {
            keepBusy(shop);
        }
        window->processMessages();
        const double start = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
        KZCOInputSystem::instance()->update();
        g_gameSeconds += period;
        root->update(static_cast<float>(period));
        KZSoundMgr::instance()->update(static_cast<float>(period));
        PLGraphics* graphics = window->beginRender();
        if (graphics) {
            KZCO2DRenderSystem::instance()->drawTree(*graphics);
        }
        const double ownEnd = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
        if (graphics) {
            window->present();
        }
        whole += clockSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
        state.SetIterationTime(ownEnd - start);
        nextTick += period;
        const double now = clockSeconds(CLOCK_MONOTONIC);
        if (now < nextTick) {
            const double wait = nextTick - now;
            const timespec pause{static_cast<time_t>(wait),
                                 static_cast<long>((wait - std::floor(wait)) * 1e9)};
            nanosleep(&pause, nullptr);
        } else {
            nextTick = now;
        }
    }
    countBusyShop(state, shop, __func__);
    state.counters["wholeFrameCpuUs"] =
        state.iterations() ? 1e6 * whole / double(state.iterations()) : 0.0;
}
BENCHMARK(BM_BusyShopFrameOwnCode)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(benchsmoke::iterations(600));

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double wallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The busy day live for six seconds on the game's own clock and pacing, as a player meets it:
// the stations' jobs running, the pointer moving over the floor, the frames paced to 1/60 s.
// Frames a second, the share of a core the process used, and CPU time a frame. With
// MERCANTO_BENCH_VIDEODRIVER=x11 under Xvfb it runs in a real window.
void BM_LiveDay(benchmark::State& state) {
    if (!g_ready) {
        state.SkipWithError("the game did not start");
        return;
    }
    BusyShop& shop = busyShop();
    beginMeasure(shop);
    if (shop.fewestCustomers < 3) {
        state.SkipWithError("fewer than three customers wait: not the busy shop");
        return;
    }
    const double liveSeconds = benchsmoke::enabled() ? 0.2 : 6.0;
    game().setClock(nullptr);
    game().setSleep(nullptr);
    game().update(); // the jump from the benchmarks' clock to the real one, not measured
    long frameCount = 0;
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double cpuStart = processCpuSeconds(), wallStart = wallSeconds();
        for (double now = wallStart; now - wallStart < liveSeconds; now = wallSeconds()) {
            const double t = now - wallStart;
            pushMouse(INEVENT::ACTION_MOVE, 200 + int(400 * (1 + std::sin(t * 1.3))),
                      250 + int(150 * (1 + std::cos(t * 0.7))));
            game().update();
            ++frameCount;
        }
        cpu += processCpuSeconds() - cpuStart;
        wall += wallSeconds() - wallStart;
    }
    // The benchmarks' clock goes on from the real one's reading.
    g_gameSeconds = PLMisc::instance()->getSecondsDouble();
    game().setClock([] { return g_gameSeconds; });
    game().setSleep([](double) {});
    countBusyShop(state, shop, __func__);
    state.counters["fps"] = wall > 0 ? double(frameCount) / wall : 0.0;
    state.counters["cpuPercent"] = wall > 0 ? 100.0 * cpu / wall : 0.0;
    state.counters["cpuMsPerFrame"] = frameCount ? 1000.0 * cpu / double(frameCount) : 0.0;
}
BENCHMARK(BM_LiveDay)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The summary of a passed day: the console's close-shop click (its handler, called directly)
// and the frame that first draws the summary.
void BM_SummaryClickToFirstFrame(benchmark::State& state) {
    if (!g_ready) {
        state.SkipWithError("the game did not start");
        return;
    }
    clearRoot();
    for (auto _ : state) {
        state.PauseTiming();
        KZEntity* stage = openDay(6);
        COPlayStage* playStage = stage->getComponent<COPlayStage>();
        playStage->addTakings(playStage->priv()->goal);
        frames(2);
        state.ResumeTiming();
        playStage->onCloseShopClicked(nullptr);
        g_gameSeconds += 1.0 / 60.0;
        game().update();
        state.PauseTiming();
        if (!playStage->priv()->summary) {
            state.SkipWithError("no summary");
        }
        clearRoot();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SummaryClickToFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchsmoke::iterations(10));

// The world map from the summary's "Next" (its handler, called directly; it writes the day's
// keys and saves) to the frame that first draws the map.
void BM_MapClickToFirstFrame(benchmark::State& state) {
    if (!g_ready) {
        state.SkipWithError("the game did not start");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        KZEntity* stage = openDay(6);
        COPlayStage* playStage = stage->getComponent<COPlayStage>();
        playStage->addTakings(playStage->priv()->goal);
        frames(2);
        KZEntity* summary = nullptr;
        {
            // The summary takes the stage's place within these frames: the stage is kept until
            // its summary has been read.
            const KZEntityPtr keepStage(stage);
            playStage->onCloseShopClicked(nullptr);
            frames(3 * 60);
            summary = playStage->priv()->summary;
        }
        COSummary* component = summary ? summary->getComponent<COSummary>() : nullptr;
        if (!component) {
            state.SkipWithError("no summary");
            break;
        }
        state.ResumeTiming();
        component->onNext(nullptr);
        g_gameSeconds += 1.0 / 60.0;
        game().update();
        state.PauseTiming();
        if (!rootChild("Rio_Map")) {
            state.SkipWithError("no map");
        }
        clearRoot();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MapClickToFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchsmoke::iterations(10));

} // namespace

int main(int argc, char** argv) {
    const int result = runGameBenchmarks(argc, argv, &prepare);
    if (!g_workingReport.empty()) {
        std::printf("%s\n", g_workingReport.c_str());
    }
    std::printf("peak resident memory of the process: %.1f MB (target under 150 MB)\n",
                peakResidentMegabytes());
    return result;
}
