// Pointer moves over a shop floor of 300 goods, a third of them carrying two add-ons, while the
// player drags goods with a full hand of 9 set aside: each move lays the hand out, picks the
// entity under the pointer through the goods' own hit test (add-ons included), updates the
// hover glow and searches the drop targets. Target: under 0.2 ms a move.
#include "app/Game.h"
#include "app/KZRegistration.h"
#include "entity/KZEntity.h"
#include "entity/KZEntitySystem.h"
#include "files/KZFileSystem.h"
#include "items/COItem.h"
#include "items/COItemAddition.h"
#include "items/COItemGoods.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "platform/PLInputSystem.h"
#include "scene/KZCOInputSystem.h"
#include "support/ImageFiles.h"

#include "Player.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Builds one shop floor on first use and keeps it for every run of the benchmark. Set-up writes
// small pictures and add-on files to a temporary folder, mounts it, makes a player and a stage,
// fills floor and hand, then starts a drag through queued mouse events. The stage pointer is set
// last, only if that drag took hold, and the benchmark refuses to run without it. Each timed step
// queues one move and lets the input system process it.
constexpr int kColumns = 20;
constexpr int kRows = 15;
constexpr int kSpacing = 60;
constexpr int kGoodsSize = 40;
constexpr int kKinds = 10;

// Only queues the event; callers follow it with the input system's update.
void pushMouse(int action, int x, int y) {
    INEVENTPtr record(new INEVENT());
    record->device = INEVENT::DEVICE_MOUSE;
    record->action = action;
    record->x = x;
    record->y = y;
    record->code = 0;
    PLInputSystem::instance()->pushEvent(record);
}

// The index wraps at kKinds, so all goods share ten pictures: 23 gives
// "mall1_dept1_goods_c3_item3".
std::string goodsName(int i) {
    return "mall1_dept1_goods_c" + std::to_string(i % kKinds) + "_item" + std::to_string(i % kKinds);
}

struct Floor {
    Floor() {
        registerEngineClasses(&registerGameClasses);
        char folder[] = "/tmp/bench-itemsXXXXXX";
        // mkdtemp fills in the X's in place, hence a writable array. Any early return here leaves
        // stage null.
        if (!mkdtemp(folder)) {
            return;
        }
        dir = std::string(folder) + "/";
        for (int k = 0; k < kKinds; ++k) {
            picture(goodsName(k), kGoodsSize, kGoodsSize);
            picture(goodsName(k) + "_tmb", kGoodsSize / 2, kGoodsSize / 2);
        }
        for (const char* addOn : {"bell", "bow"}) {
            picture(addOn, 20, 20);
            std::ofstream(dir + addOn + ".kze")
                << "{\"CO2DNode\": {\"width\": 20, \"height\": 20}, \"CO2DAnim\": "
                   "{\"resourceName\": \""
                << addOn << "\"}, \"COMouse\": {}}";
        }
        KZFileSystem::instance()->mountLocal("/assets/", dir, false);
        benchplayer::mountGeneratedAssets();
        if (!benchplayer::makeNewPlayer()) {
            return;
        }
        COPlayStage* fruit = benchplayer::addPlayStage("Rio_Fruit");
        // Set before the first addGoods call, which adds its entity to this stage.
        stageEntity = fruit->owner();
        for (int i = 0; i < kColumns * kRows; ++i) {
            // Row-major grid: i = 47 is column 7, row 2, so x = 440 and y = 140. Goods 40 wide at
            // a spacing of 60 leave gaps of 20.
            KZEntity* goods = addGoods(i, 20 + (i % kColumns) * kSpacing,
                                       20 + (i / kColumns) * kSpacing);
            if (i % 3 == 0) {
                COItemAddition* additions = goods->addComponent<COItemAddition>();
                additions->attachAddition("bell");
                additions->attachAddition("bow");
            }
            floor.push_back(goods);
        }
        // The hand: nine goods already carried.
        for (int i = 0; i < 9; ++i) {
            // y = 1000 keeps these clear of the floor, whose last row starts at 860.
            fruit->pickUpItem(addGoods(i, 20, 1000));
        }
        // The drag of the first floor goods sets the hand aside.
        input = KZCOInputSystem::instance();
        // 20 + 20 = 40, the middle of the first goods on both axes.
        const int x = 20 + kGoodsSize / 2;
        pushMouse(INEVENT::ACTION_MOVE, x, x);
        pushMouse(INEVENT::ACTION_DOWN, x, x);
        // Moves to x = 52 with the button held, still within the first goods' 20 to 60.
        pushMouse(INEVENT::ACTION_MOVE, x + 12, x);
        input->update();
        if (fruit->priv()->dragging && fruit->priv()->draggedItems.size() == 9) {
            stage = fruit;
        }
    }

    void picture(const std::string& name, int w, int h) {
        std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 200);
        std::ofstream(dir + name + ".png", std::ios::binary) << testimg::encodeRgbaPng(w, h, rgba);
    }

    // The raw pointer returned stays usable only while the stage holds the child, as the local
    // smart pointer ends here.
    KZEntity* addGoods(int i, int x, int y) {
        KZEntityPtr entity = KZEntitySystem::instance()->createEntity("");
        COItem* item = entity->addComponent<COItem>();
        item->setPicName(goodsName(i));
        item->setX(x);
        item->setY(y);
        stageEntity->addChild(entity, 3);
        return entity.get();
    }

    std::string dir;
    KZEntity* stageEntity = nullptr;
    // Null until the whole set-up has succeeded, so it doubles as the ready flag.
    COPlayStage* stage = nullptr;
    KZCOInputSystem* input = nullptr;
    std::vector<KZEntity*> floor;
};

Floor& shopFloor() {
    static Floor instance;
    return instance;
}

void BM_PointerMoveDraggingAFullHand(benchmark::State& state) {
    Floor& f = shopFloor();
    if (!f.stage) {
        state.SkipWithError("the floor was not laid out, or the drag of the hand did not start");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        // A path that crosses goods, add-ons and the gaps between them.
        const int x = 5 + (step * 37) % (kColumns * kSpacing);
        // Step 40 gives (285, 25). The strides share no factor with 1200 and 900, so the path
        // repeats only after 3600 moves.
        const int y = 5 + (step * 23) % (kRows * kSpacing);
        ++step;
        pushMouse(INEVENT::ACTION_MOVE, x, y);
        f.input->update();
    }
    // No button release is ever queued, so the drag should outlast the loop; if it did not, the
    // times would not be those of a full hand.
    if (!f.stage->priv()->dragging) {
        state.SkipWithError("the drag ended");
    }
}
BENCHMARK(BM_PointerMoveDraggingAFullHand)->Unit(benchmark::kMicrosecond);

} // namespace
