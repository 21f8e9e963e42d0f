// The shop day's first frame on the generated assets, for a player on her second day: the fruit
// department's stage with 300 goods on its floor (its own four kinds over and over) and 10
// stations (five kinds at two levels, one level of each removed by
// the build), built behind its intro pad: targets, balloons, console, stations, request weights,
// pads and music. Only that frame is timed; making and removing the stage is not. Target: under
// 50 ms.
#include "GameBench.h"

#include "base/MRK3Save.h"
#include "core/KZStringUtil.h"
#include "files/PLProfileSystem.h"
#include "items/COItem.h"
#include "platform/KZMusic.h"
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
const char* const kStations[] = {"restock", "assemblyStation", "giftStation", "treat", "bows"};
const int kStationKinds[] = {12, 17, 19, 23, 14};

bool g_ready = false;

void prepare() {
    if (!startWithProfile("Bench")) {
        return;
    }
    for (const char* station : kStations) {
        MRK3Save::setStationUpgrade(station, "Slot", 2);
        MRK3Save::setStationUpgrade(station, "Speed", 1);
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

// The department as the map opens it, its floor filled before its first frame.
KZEntity* makeFloor() {
    KZEntity* stage = KZEntitySystem::instance()->getRoot()->appendNewChild("Rio_Fruit");
    for (int i = 0; i < kGoods; ++i) {
        addShopObject(stage, kGoodsPictures[i % 4]);
    }
    COPlayStage* playStage = stage->getComponent<COPlayStage>();
    for (int i = 0; i < 5; ++i) {
        for (int level = 1; level <= 2; ++level) {
            KZEntity* station =
                addShopObject(stage, formatString("mall1_dept1_noClick_station%d_%d", i, level));
            COItem* item = station->getComponent<COItem>();
            item->priv()->kind = kStationKinds[i];
            item->setName(kStations[i]);
            playStage->registerStation(level, station);
        }
    }
    return stage;
}

void BM_DayBuildFrame(benchmark::State& state) {
    if (!g_ready) {
        state.SkipWithError("the game did not start");
        return;
    }
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    int stations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        KZEntity* stage = makeFloor();
        state.ResumeTiming();
        stage->update(1.0f / 60.0f);
        state.PauseTiming();
        COPlayStagePrivate* d = stage->getComponent<COPlayStage>()->priv();
        if (!d->dayBuilt || d->requestWeights.empty()) {
            state.SkipWithError("the day was not built");
        }
        stations = 0;
        for (const auto& name : d->stations) {
            stations += static_cast<int>(name.second.size());
        }
        stage->removeFromParent();
        root->update(0.0f);
        KZMusic::instance()->popAll();
        state.ResumeTiming();
    }
    state.counters["goods"] = kGoods;
    state.counters["stationsKept"] = stations;
}
BENCHMARK(BM_DayBuildFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runGameBenchmarks(argc, argv, &prepare);
}
