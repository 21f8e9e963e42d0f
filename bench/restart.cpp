// The day's restart on the generated assets: the fruit department's stage with 300 goods on its
// floor (a tenth of them served away), 10 stations of its level and three waiting customers, put back to the
// start of its day. Only the restart is timed; bringing the customers back and taking goods off
// the floor between rounds is not. Target: within one 16 ms frame.
#include "GameBench.h"

#include "base/MRK3Save.h"
#include "core/KZStringUtil.h"
#include "items/COItem.h"
#include "items/COItemGoods.h"
#include "platform/KZMusic.h"
#include "play/COCustomerBalloon.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"

#include <benchmark/benchmark.h>

namespace {

using namespace frontend;

constexpr int kGoods = 300;
// The goods the floor's 300 cycle through: the fruit floor's own, which its price table knows.
const char* const kGoodsPictures[] = {"mall1_dept1_goods_red_apple", "mall1_dept1_goods_green_apple",
                                      "mall1_dept1_goods_yellow_banana",
                                      "mall1_dept1_goods_orange_orange"};
constexpr int kStationCount = 10;
const char* const kStations[kStationCount] = {"restock",   "assemblyStation", "giftStation",
                                              "treat",     "bows",            "cakeStand",
                                              "wrapTable", "cookieOven",      "ribbons",
                                              "restock2"};
const int kStationKinds[kStationCount] = {12, 17, 19, 23, 14, 17, 19, 23, 14, 12};

bool g_ready = false;

void prepare() {
    if (!startWithProfile("Bench")) {
        return;
    }
    for (const char* customer : {"girl", "grandma"}) {
        MRK3Save::setCustomerUnlocked(customer);
    }
    for (const char* station : kStations) {
        MRK3Save::setStationUpgrade(station, "Slot", 1);
        MRK3Save::setMallFlag(station, true);
    }
    g_ready = true;
}

KZEntity* addShopObject(KZEntity* stage, const std::string& picName) {
    KZEntityPtr entity = KZEntitySystem::instance()->createEntity("");
    entity->addComponent<COItem>()->setPicName(picName);
    stage->appendChild(entity);
    return entity.get();
}

// The department with its floor filled, built, and its shop open.
KZEntity* makeOpenDay() {
    KZEntity* stage = KZEntitySystem::instance()->getRoot()->appendNewChild("Rio_Fruit");
    for (int i = 0; i < kGoods; ++i) {
        addShopObject(stage, kGoodsPictures[i % 4]);
    }
    COPlayStage* playStage = stage->getComponent<COPlayStage>();
    for (int i = 0; i < kStationCount; ++i) {
        KZEntity* station =
            addShopObject(stage, formatString("mall1_dept1_noClick_station%d_1", i));
        COItem* item = station->getComponent<COItem>();
        item->priv()->kind = kStationKinds[i];
        item->setName(kStations[i]);
        playStage->registerStation(1, station);
    }
    stage->update(1.0f / 60.0f);
    return stage;
}

// The middle of a day: three customers waiting, a tenth of the goods off the floor.
void busyDay(COPlayStage* stage) {
    COPlayStagePrivate* d = stage->priv();
    d->dayStarted = true;
    stage->resume(false);
    int served = 0;
    for (const auto& byName : d->goodsItems) {
        for (const auto& byColor : byName.second) {
            for (KZEntity* goods : byColor.second) {
                if (served++ % 10 == 0) {
                    goods->getComponent<COItemGoods>()->removeFromFloor();
                }
            }
        }
    }
    for (const auto& slot : d->customerBalloons) {
        if (COCustomerBalloon* balloon = slot.second->getComponent<COCustomerBalloon>()) {
            balloon->callNextCustomer();
        }
    }
}

void BM_RestartTheDay(benchmark::State& state) {
    if (!g_ready) {
        state.SkipWithError("the game did not start");
        return;
    }
    KZEntity* stageEntity = makeOpenDay();
    COPlayStage* stage = stageEntity->getComponent<COPlayStage>();
    COPlayStagePrivate* d = stage->priv();
    int customers = 0;
    for (auto _ : state) {
        state.PauseTiming();
        busyDay(stage);
        customers = 0;
        for (const auto& slot : d->customerBalloons) {
            COCustomerBalloon* balloon = slot.second->getComponent<COCustomerBalloon>();
            customers += balloon && balloon->hasCustomer();
        }
        state.ResumeTiming();
        stage->restart();
        state.PauseTiming();
        if (d->dayStarted || d->restarting) {
            state.SkipWithError("the day was not set back");
        }
        // The restart's own frame lets go of what it detached.
        stageEntity->update(1.0f / 60.0f);
        KZMusic::instance()->popAll();
        state.ResumeTiming();
    }
    state.counters["goods"] = kGoods;
    state.counters["customers"] = customers;
    int stations = 0;
    for (const auto& name : d->stations) {
        stations += static_cast<int>(name.second.size());
    }
    state.counters["stations"] = stations;
    stageEntity->removeFromParent();
    KZEntitySystem::instance()->getRoot()->update(0.0f);
}
BENCHMARK(BM_RestartTheDay)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runGameBenchmarks(argc, argv, &prepare);
}
