// The picture games' boards on a department of 300 shop objects: the jigsaw's and the swap
// game's board built again as another attempt does (department build, filter, sixteen cuts).
// Target: under 50 ms each. A third timing deals the jigsaw on a board area that barely leaves
// room for its holes, where the draws stop at their cap.
#include "app/Game.h"
#include "app/KZRegistration.h"
#include "entity/KZEntity.h"
#include "entity/KZEntitySystem.h"
#include "files/KZFileSystem.h"
#include "minigames/COMinigamesJigsaw.h"
#include "minigames/COMinigamesSwap.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// A 2 x 2 orange picture.
const unsigned char kPicture[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72,
    0xb6, 0x0d, 0x24, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
    0xdf, 0xa0, 0xf0, 0x1f, 0x84, 0x19, 0x60, 0x0c, 0x00, 0x5f, 0x0a, 0x0a, 0x79, 0xa7, 0x18,
    0xb0, 0x38, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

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
            std::abort();
        }
        dir = std::string(folder) + "/";
        std::ofstream(dir + "sprite.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(kPicture), sizeof(kPicture));
        // 300 objects spread over the floor, a third of them upgrades or running out.
        std::string objects;
        for (int i = 0; i < 300; ++i) {
            const char* name =
                i % 3 == 0 ? "shelf_upgrade_2" : (i % 3 == 1 ? "shelf" : "goods_runOut");
            objects += std::string(i ? ", " : "") + "{" +
                       node(float(i * 37 % 1200), float(i * 53 % 700), 60, 40) +
                       ", \"CO2DAnim\": {\"resourceName\": \"" + (i % 2 ? "sprite" : name) + "\"}}";
        }
        write("dept", "{\"CO2DNode\": {}, \"CO2DAnim\": {\"resourceName\": \"sprite\"}, "
                      "\"children\": [" +
                          objects + "]}");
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
    }
    static std::string jigsaw(float w, float h) {
        return "{\"CO2DNode\": {}, \"COMouse\": {}, \"COMinigamesJigsaw\": {\"name\": "
               "\"minigamesJigsaw\"}, "
               "\"children\": [{\"key\": \"pad\", \"CO2DNode\": {}, \"children\": [{" +
               node(20, 20, w, h) + ", \"CO2DRenderable\": {}}]}]}";
    }
    void write(const std::string& name, const std::string& json) {
        std::ofstream(dir + name + ".kze") << json;
    }
    std::string dir;
};

Assets& assets() {
    static Assets made;
    return made;
}

template <class Game> Game* open(const std::string& type) {
    assets();
    KZEntity* screen = KZEntitySystem::instance()->getRoot()->appendNewChild(type);
    auto* game = screen->getComponent<Game>();
    // The frame's pads are not in this asset tree: their error lines, no board of theirs.
    game->setStage("dept");
    return game;
}

// Another attempt at the jigsaw of the given type, timed without letting go of the last board.
void jigsawBoards(benchmark::State& state, const char* type) {
    auto* jigsaw = open<COMinigamesJigsaw>(type);
    for (auto _ : state) {
        jigsaw->restart();
        state.PauseTiming();
        // Lets go of the last board's removed entities.
        jigsaw->owner()->update(0.0f);
        state.ResumeTiming();
    }
    jigsaw->owner()->removeFromParent();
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
    auto* swap = open<COMinigamesSwap>("swap");
    for (auto _ : state) {
        swap->restart();
        state.PauseTiming();
        swap->getBoard()->update(0.0f);
        state.ResumeTiming();
    }
    swap->owner()->removeFromParent();
}
BENCHMARK(BM_SwapAnotherBoard)->Unit(benchmark::kMillisecond);

} // namespace
