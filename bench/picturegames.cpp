// The picture games' boards on the department a new player has open, the fruit floor: the
// jigsaw's and the swap game's board built again as another attempt does (department build,
// filter, sixteen cuts).
// Target: under 50 ms each. A third timing deals the jigsaw on a board area that barely leaves
// room for its holes, where the draws stop at their cap.
#include "app/Game.h"
#include "app/KZRegistration.h"
#include "entity/KZEntity.h"
#include "entity/KZEntitySystem.h"
#include "files/KZFileSystem.h"
#include "minigames/COMinigamesJigsaw.h"
#include "minigames/COMinigamesSwap.h"

#include "Player.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string node(float x, float y, float w, float h) {
    return "\"CO2DNode\": {\"pos\": {\"x\": " + std::to_string(x) +
           ", \"y\": " + std::to_string(y) + "}, \"width\": " + std::to_string(w) +
           ", \"height\": " + std::to_string(h) + "}";
}

struct Assets {
    Assets() {
        registerEngineClasses(&registerGameClasses);
        char folder[] = "/tmp/bench-picturegamesXXXXXX";
        if (!mkdtemp(folder)) {
            return;
        }
        dir = std::string(folder) + "/";
        write("minigameJigsawMark",
              "{" + node(0, 0, 90, 90) + ", \"CO2DRenderable\": {}, \"COMouse\": {}}");
        write("minigameJigsawSlot", "{" + node(0, 0, 96, 96) +
                                        ", \"CO2DRenderable\": {}, \"COMouse\": {}, "
                                        "\"children\": [{" +
                                        node(3, 3, 90, 90) + ", \"CO2DRenderable\": {}}]}");
        write("minigameSwapTarget",
              "{" + node(0, 0, 224, 124) + ", \"CO2DRenderable\": {}, \"COMouse\": {}}");
        write("minigameSwapSlot",
              "{" + node(0, 0, 224, 124) +
                  ", \"CO2DRenderable\": {}, \"COMouse\": {}, "
                  "\"children\": [{\"key\": \"bg\", \"CO2DNode\": {}, \"CO2DAnim\": {}}]}");
        write("minigameSwapPin", "{" + node(190, 6, 10, 10) + ", \"CO2DRenderable\": {}}");
        write("jigsaw", jigsaw(600, 380));
        write("jigsawTight", jigsaw(200, 200));
        write("swap", "{\"CO2DNode\": {}, \"COMinigamesSwap\": {\"name\": \"minigamesSwap\"}, "
                      "\"children\": [{\"key\": \"pad\", " +
                          node(183, 120, 913, 511) + "}]}");
        KZFileSystem::instance()->mountLocal("/assets/", dir, false);
        benchplayer::mountGeneratedAssets();
        player = benchplayer::makeNewPlayer();
    }
    static std::string jigsaw(float w, float h) {
        return "{\"CO2DNode\": {}, \"COMouse\": {}, \"COMinigamesJigsaw\": {\"name\": "
               "\"minigamesJigsaw\"}, "
               "\"children\": [{\"key\": \"pad\", \"CO2DNode\": {}, \"children\": [{" +
               node(20, 20, w, h) + ", \"CO2DRenderable\": {}}]}]}";
    }
    // The game's own types where the content has them: the minigame's frame is the game's.
    void write(const std::string& name, const std::string& json) {
        if (!benchplayer::generated(name, ".kze")) {
            std::ofstream(dir + name + ".kze") << json;
        }
    }
    std::string dir;
    bool player = false;
};

Assets& assets() {
    static Assets made;
    return made;
}

// The game of the type on its department, or null with the benchmark stopped.
template <class Game> Game* open(benchmark::State& state, const std::string& type) {
    if (assets().dir.empty() || !assets().player) {
        state.SkipWithError("the asset folder or the player could not be made");
        return nullptr;
    }
    KZEntity* screen = KZEntitySystem::instance()->getRoot()->appendNewChild(type);
    auto* game = screen->getComponent<Game>();
    if (!game) {
        state.SkipWithError("the game's screen was not made");
        screen->removeFromParent();
        return nullptr;
    }
    game->setStage("Rio_Fruit");
    return game;
}

// Another attempt at the jigsaw of the given type, timed without letting go of the last board.
void jigsawBoards(benchmark::State& state, const char* type) {
    auto* jigsaw = open<COMinigamesJigsaw>(state, type);
    if (!jigsaw) {
        return;
    }
    for (auto _ : state) {
        jigsaw->restart();
        state.PauseTiming();
        // Lets go of the last board's removed entities.
        jigsaw->owner()->update(0.0f);
        state.ResumeTiming();
    }
    jigsaw->owner()->removeFromParent();
    benchplayer::clearRootAtExit();
}

void BM_JigsawAnotherBoard(benchmark::State& state) {
    jigsawBoards(state, "jigsaw");
}
BENCHMARK(BM_JigsawAnotherBoard)->Unit(benchmark::kMillisecond);

void BM_JigsawTightBoard(benchmark::State& state) {
    jigsawBoards(state, "jigsawTight");
}
BENCHMARK(BM_JigsawTightBoard)->Unit(benchmark::kMillisecond);

void BM_SwapAnotherBoard(benchmark::State& state) {
    auto* swap = open<COMinigamesSwap>(state, "swap");
    if (!swap) {
        return;
    }
    for (auto _ : state) {
        swap->restart();
        state.PauseTiming();
        swap->getBoard()->update(0.0f);
        state.ResumeTiming();
    }
    swap->owner()->removeFromParent();
    benchplayer::clearRootAtExit();
}
BENCHMARK(BM_SwapAnotherBoard)->Unit(benchmark::kMillisecond);

} // namespace
