// Refreshing the request pads of every waiting customer against the hand, as each change of the
// hand does: nine carried items, three customers of three requests, 300 goods on the floor.
#include "app/Game.h"
#include "app/KZRegistration.h"
#include "base/MRK3Save.h"
#include "entity/KZEntity.h"
#include "entity/KZEntitySystem.h"
#include "files/KZFileSystem.h"
#include "items/COItem.h"
#include "play/COCustomerBalloon.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"

#include "Player.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

// Builds one shop floor in memory and times how long the stage takes to refresh its customers'
// request pads. The Floor constructor does all the set-up: pictures on disk, the asset mount, a
// player, then the stage with its goods, customers and hand. floorOfGoods() keeps that single
// floor for the whole process, and the benchmark takes the stage from it before its timed loop
// starts. A set-up step that fails shows only as a null stage, which the benchmark has to test
// first.
const char* const kNames[] = {"apple", "pear",  "banana", "melon", "grape",
                              "lemon", "peach", "plum",   "kiwi",  "mango"};
const char* const kColors[] = {"red", "green", "yellow"};

struct Floor {
    Floor() {
        registerEngineClasses(&registerGameClasses);
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char folder[] = "/tmp/bench-servingXXXXXX";
        if (!mkdtemp(folder)) {
            return;
        }
        const std::string dir = std::string(folder) + "/";
        for (const char* name : kNames) {
            for (const char* color : kColors) {
                const std::string picture = std::string("mall1_dept1_goods_") + color + "_" + name;
                // Here name hides the outer loop's goods name and is the full picture name, with
                // and without "_tmb". Names that generatedPicture() reports are not written.
                for (const std::string& name : {picture, picture + "_tmb"}) {
                    if (!benchplayer::generatedPicture(name) &&
                        !benchplayer::writePicture(dir, name)) {
                        return;
                    }
                }
            }
        }
        KZFileSystem::instance()->mountLocal("/assets/", dir, false);
        benchplayer::mountGeneratedAssets();
        if (!benchplayer::makeNewPlayer()) {
            return;
        }
        // The sale balance switch the game's tables hold.
        GameDataTables::instance()->balance.setBool("isNeedThisPieceOnly", false);
        COPlayStage* fruit = benchplayer::addPlayStage("Rio_Fruit");
        KZEntity* stageEntity = fruit->owner();
        COPlayStagePrivate* d = fruit->priv();
        // Ten goods names in three colours, ten of each: 300 on the floor.
        for (int n = 0; n < 300; ++n) {
            // The colour moves on once per ten names, so every pair comes round each 30 goods: n =
            // 47 gives name 7 and colour 4 % 3 = 1, a green plum.
            const std::string name = kNames[n % 10];
            const std::string color = kColors[(n / 10) % 3];
            KZEntity* goods = stageEntity->appendNewChild("");
            goods->addComponent<COItem>()->setPicName("mall1_dept1_goods_" + color + "_" + name);
            d->goodsItems[name][color].push_back(goods);
        }
        // Three customers, each asking for three goods; the hand holds some of them.
        // The layer their shadows go to, as the day's build lays it.
        d->customerShadowLayer = stageEntity->appendNewChild("");
        for (int slot = 0; slot < 3; ++slot) {
            KZEntity* balloonEntity = stageEntity->appendNewChild("");
            COCustomerBalloon* balloon = balloonEntity->addComponent<COCustomerBalloon>();
            COCustomerBalloonPrivate* b = balloon->priv();
            b->arrivalFrame = slot;
            b->speciality = slot == 2 ? "richMan" : "normal";
            for (int i = 0; i < 3; ++i) {
                // Picks run from 0 to 8 over the three slots, so no two requests share a name. One
                // pad and one icon are added per request, keeping the three lists in step by
                // index.
                const int pick = slot * 3 + i;
                b->requests.emplace_back(kNames[pick % 10], kColors[pick % 3], "", 1, false);
                KZEntity* pad = balloonEntity->appendNewChild("");
                pad->addComponent<CO2DNode>();
                pad->addComponent<CO2DAnim>();
                b->pads.push_back(pad);
                b->productIcons.push_back(balloonEntity->appendNewChild(""));
            }
            d->customerBalloons[slot] = balloonEntity;
        }
        for (int i = 0; i < 9; ++i) {
            // Even picks give a partial match: 0, 2, 4, 6 and 8 equal five of the nine requests,
            // while 10 to 16 repeat requested names in another colour (10 is a green apple, the
            // request a red one).
            const int pick = i * 2;
            KZEntity* item = stageEntity->appendNewChild("");
            item->addComponent<COItem>()->setPicName(std::string("mall1_dept1_goods_") +
                                                     kColors[pick % 3] + "_" + kNames[pick % 10]);
            d->carriedItems.push_back(item);
        }
        // Set last, so an early return above leaves it null.
        stage = fruit;
    }
    COPlayStage* stage = nullptr;
};

Floor& floorOfGoods() {
    static Floor instance;
    return instance;
}

void BM_RefreshRequestPads(benchmark::State& state) {
    COPlayStage* stage = floorOfGoods().stage;
    if (!stage || stage->priv()->customerBalloons.size() != 3 ||
        stage->priv()->carriedItems.size() != 9) {
        state.SkipWithError("the floor, its customers or the hand were not made");
        return;
    }
    for (auto _ : state) {
        stage->refreshRequestPads();
    }
}
BENCHMARK(BM_RefreshRequestPads)->Unit(benchmark::kMicrosecond);

} // namespace
