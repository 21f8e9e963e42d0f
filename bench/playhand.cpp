// Laying out a full hand of nine carried items around the pointer, as every mouse move does
// while the player carries goods.
#include "app/Game.h"
#include "app/KZRegistration.h"
#include "entity/KZEntity.h"
#include "entity/KZEntitySystem.h"
#include "files/KZFileSystem.h"
#include "items/COItem.h"
#include "play/COPlayStage.h"
#include "play/COPlayStagePrivate.h"
#include "scene/CO2DNode.h"

#include "Player.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

// The stage pointer is set as the last step, so it stays null when the folder or the player could
// not be made, and the benchmark takes that null as failure.
struct Hand {
    Hand() {
        registerEngineClasses(&registerGameClasses);
        char folder[] = "/tmp/bench-playhandXXXXXX";
        if (!mkdtemp(folder)) {
            return;
        }
        KZFileSystem::instance()->mountLocal("/assets/", std::string(folder) + "/", false);
        benchplayer::mountGeneratedAssets();
        if (!benchplayer::makeNewPlayer()) {
            return;
        }
        COPlayStage* fruit = benchplayer::addPlayStage("Rio_Fruit");
        KZEntity* stageEntity = fruit->owner();
        // Shelves under the stage, as on a floor: the items' parents are moved and scaled.
        KZEntity* shelf = stageEntity->appendNewChild("");
        CO2DNode* shelfNode = shelf->addComponent<CO2DNode>();
        shelfNode->setPos(120.0f, 80.0f);
        for (int i = 0; i < 9; ++i) {
            KZEntity* item = shelf->appendNewChild("");
            item->addComponent<COItem>();
            // Fetched, not added: the node has to have come with COItem.
            CO2DNode* node = item->getComponent<CO2DNode>();
            node->setWidth(40.0f);
            node->setHeight(40.0f);
            // Put straight into the stage's list, with no pick-up played. The items stay children
            // of the shelf, whose position offsets them.
            fruit->priv()->carriedItems.push_back(item);
        }
        stage = fruit;
    }
    COPlayStage* stage = nullptr;
};

Hand& hand() {
    // Built on the first call, before the timed loop, and shared by later runs of the benchmark.
    static Hand instance;
    return instance;
}

void BM_ArrangeNineCarriedItems(benchmark::State& state) {
    COPlayStage* stage = hand().stage;
    if (!stage || stage->priv()->carriedItems.size() != 9) {
        state.SkipWithError("the hand of nine items was not made");
        return;
    }
    int x = 100;
    for (auto _ : state) {
        // Starting from 100, the passes use 600, 100, 600 and so on: the pointer is 500 away from
        // its last place each time, so no pass repeats the position just laid out.
        x = x == 100 ? 600 : 100;
        stage->arrangeCarriedItems(0, 0, x, 300);
    }
}
BENCHMARK(BM_ArrangeNineCarriedItems)->Unit(benchmark::kMicrosecond);

} // namespace
