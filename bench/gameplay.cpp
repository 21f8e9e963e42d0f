// The shop day measured through the game's own frame (its fixed steps and the software drawing on
// SDL's offscreen driver) on the generated assets:
// - a busy shop frame: the fruit department with 300 goods and 10 more stations on its floor,
//   three customers, nine carried items, a running combo and particle effects; CPU time of a
//   whole frame, and of its own code with the draws going nowhere. Target: under 1 ms;
// - the summary from the click that closes the shop to its first drawn frame. Target: 100 ms;
// - the world map from the summary's "Next" to its first drawn frame. Target: 100 ms;
// and, at the end, the process's peak resident memory over all of it. Target: 150 MB.
#include "GameBench.h"

#include "app/MRK3Save.h"
#include "core/KZStringUtil.h"
#include "files/PLProfileSystem.h"
#include "items/COItem.h"
#include "items/COItemGoods.h"
#include "map/COSummary.h"
#include "os/RenderDevice.h"
#include "platform/KZMusic.h"
#include "platform/KZSoundMgr.h"
#include "platform/PLGraphics.h"
#include "play/COComboCounter.h"
#include "play/COCustomerBalloon.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DNode.h"
#include "scene/KZCO2DRenderSystem.h"
#include "scene/KZCOInputSystem.h"
#include "ui/COTimer.h"
#include "support/Monkey.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace frontend;

constexpr int kGoods = 300;
const char* const kStations[] = {"restock", "assemblyStation", "giftStation", "treat", "bows"};
const int kStationKinds[] = {12, 17, 19, 23, 14};

bool g_ready = false;
double g_gameSeconds = 0.0;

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
    MRK3Save::setDepartmentOpen("Rio_Fruit", true);
    for (int n = 1; n <= 9; ++n) {
        MRK3Save::setMapTutorialDone(n);
    }
    for (const char* station : kStations) {
        MRK3Save::setStationUpgrade(station, "Slot", 2);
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

KZEntity* rootChild(const std::string& type) {
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    for (int i = root->getNumChildren() - 1; i >= 0; --i) {
        if (root->getChildAt(i)->entityTypeName() == type) {
            return root->getChildAt(i);
        }
    }
    return nullptr;
}

struct BusyShop;
void forgetBusyShop();

void clearRoot() {
    forgetBusyShop();
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    while (root->getNumChildren() > 0) {
        root->removeChildAt(0);
    }
    root->update(0.0f);
    KZMusic::instance()->popAll();
}

KZEntity* addShopObject(KZEntity* stage, const std::string& picName) {
    KZEntityPtr entity = KZEntitySystem::instance()->createEntity("");
    entity->addComponent<COItem>()->setPicName(picName);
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

// The fruit department's day on the given play, as the map opens it, its floor filled up to 300
// goods and 10 stations before its first frame, then opened: the intro pad's button clicked and
// the opening banner gone.
KZEntity* openDay(int play) {
    MRK3Save::setNumPlay(play);
    KZEntity* stage = KZEntitySystem::instance()->getRoot()->appendNewChild("Rio_Fruit");
    COPlayStage* playStage = stage->getComponent<COPlayStage>();
    for (int i = 0; goodsOnFloor(playStage->priv()) < kGoods; ++i) {
        addShopObject(stage, formatString("mall1_dept1_goods_c%d_goods%02d", i % 10, 10 + i / 10));
    }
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
    frames(30);
    clickAt(640, 612);
    frames(4 * 60);
    return stage;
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

// A point of the screen that the goods' own picture covers, or false.
bool pointOn(KZEntity* goods, int& px, int& py) {
    CO2DNode* node = goods->getComponent<CO2DNode>();
    COItemGoods* component = goods->getComponent<COItemGoods>();
    if (!node || !component) {
        return false;
    }
    for (int y = 0; y < static_cast<int>(node->getHeight()); y += 2) {
        for (int x = 0; x < static_cast<int>(node->getWidth()); x += 2) {
            if (component->hitTest(goods, x, y)) {
                const KZ2DVec screen = node->localToScreen(KZ2DVec(x + 1.0f, y + 1.0f));
                px = static_cast<int>(screen.x);
                py = static_cast<int>(screen.y);
                return true;
            }
        }
    }
    return false;
}

// Clicks floor goods until the hand holds nine items.
void fillHand(COPlayStagePrivate* d) {
    for (const auto& name : d->goodsItems) {
        for (const auto& colour : name.second) {
            for (KZEntity* goods : colour.second) {
                int x = 0, y = 0;
                if (d->carriedItems.size() >= 9) {
                    return;
                }
                COItemGoods* component = goods->getComponent<COItemGoods>();
                if (component && component->getState() == GOODS_ON_FLOOR &&
                    pointOn(goods, x, y)) {
                    clickAt(x, y);
                    frames(2);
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
    fillHand(shop.d);
    shop.combo = shop.d->comboCounter ? shop.d->comboCounter->getComponent<COComboCounter>()
                                      : nullptr;
    return shop;
}

void forgetBusyShop() {
    g_shop = BusyShop();
}

// Tops the floor up again now and then: the combo, the particles and the hand.
void keepBusy(BusyShop& shop) {
    if (shop.combo && shop.combo->getNumCombo() < 3) {
        for (int i = shop.combo->getNumCombo(); i < 3; ++i) {
            shop.combo->addCombo();
        }
    }
    if (emitters(shop.stage) < 2) {
        shop.playStage->playTargetEffect("goalReached", 500.0f, 300.0f);
        shop.playStage->playTargetEffect("expertReached", 800.0f, 300.0f);
    }
    if (shop.d->carriedItems.size() < 9) {
        fillHand(shop.d);
    }
}

void countBusyShop(benchmark::State& state, BusyShop& shop) {
    state.counters["goods"] = goodsOnFloor(shop.d);
    int stations = 0;
    for (const auto& name : shop.d->stations) {
        stations += static_cast<int>(name.second.size());
    }
    state.counters["stations"] = stations;
    state.counters["customers"] = customersWaiting(shop.d);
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
    countBusyShop(state, shop);
}
BENCHMARK(BM_BusyShopFrame)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

// Takes the draws and does nothing with them: what is left of a frame is our own code.
class IdleDevice : public os::RenderDevice {
public:
    int32_t outputWidth() const override { return 1280; }
    int32_t outputHeight() const override { return 768; }
    void setClip(const os::ClipRect&) override {}
    void drawQuad(const os::Vertex quad[4], const os::TextureSource*, os::Blend) override {
        benchmark::DoNotOptimize(quad);
        ++draws;
    }
    void drawLine(const os::Vertex&, const os::Vertex&, os::Blend) override { ++draws; }
    int64_t draws = 0;
};

// The same frame's own work: input, one fixed step of the world and the sounds, and the walk of
// the render tree with every draw call, without SDL behind them.
void BM_BusyShopFrameOwnCode(benchmark::State& state) {
    if (!g_ready) {
        state.SkipWithError("the game did not start");
        return;
    }
    BusyShop& shop = busyShop();
    IdleDevice device;
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    long iteration = 0;
    for (auto _ : state) {
        if (iteration++ % 60 == 0) {
            state.PauseTiming();
            keepBusy(shop);
            state.ResumeTiming();
        }
        KZCOInputSystem::instance()->update();
        root->update(1.0f / 60.0f);
        KZSoundMgr::instance()->update(1.0f / 60.0f);
        PLGraphics graphics(device);
        KZCO2DRenderSystem::instance()->drawTree(graphics);
    }
    countBusyShop(state, shop);
    state.counters["drawsPerFrame"] =
        state.iterations() ? double(device.draws) / double(state.iterations()) : 0.0;
}
BENCHMARK(BM_BusyShopFrameOwnCode)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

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
BENCHMARK(BM_SummaryClickToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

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
        playStage->onCloseShopClicked(nullptr);
        frames(3 * 60);
        KZEntity* summary = playStage->priv()->summary;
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
BENCHMARK(BM_MapClickToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    const int result = runGameBenchmarks(argc, argv, &prepare);
    std::printf("peak resident memory of the process: %.1f MB (target under 150 MB)\n",
                peakResidentMegabytes());
    return result;
}
