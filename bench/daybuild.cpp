// The shop day's first frame on the generated assets: the fruit department's stage with 300
// goods on its floor and 10 stations (five kinds at two levels, one level of each removed by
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

constexpr int kGoodsNames = 30;
constexpr int kColours = 10;
const char* const kStations[] = {"restock", "assemblyStation", "giftStation", "treat", "bows"};
const int kStationKinds[] = {12, 17, 19, 23, 14};

bool g_ready = false;

void prepare() {
    if (!startWithProfile("Bench")) {
        return;
    }
    MRK3Save::setMall(1);
    MRK3Save::setNumPlay(2);
    MRK3Save::setMode(true);
    MRK3Save::setHint(10);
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
    for (int name = 0; name < kGoodsNames; ++name) {
        for (int colour = 0; colour < kColours; ++colour) {
            addShopObject(stage, formatString("mall1_dept1_goods_c%d_goods%02d", colour, name));
        }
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
    state.counters["goods"] = kGoodsNames * kColours;
    state.counters["stationsKept"] = stations;
}
BENCHMARK(BM_DayBuildFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runGameBenchmarks(argc, argv, &prepare);
}
