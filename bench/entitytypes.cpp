// Entity types at the scale of a game's screens: reading 500 types (each with a component block,
// an include and children) and building a tree of 1,000 entities from them.
#include "entity/KZComponent.h"
#include "entity/KZEntity.h"
#include "entity/KZEntitySystem.h"
#include "entity/KZEntityType.h"
#include "entity/KZEntityTypeMgr.h"
#include "files/KZFileSystem.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

class BenchNode : public KZComponent {
    KZ_REFLECTED_OBJECT(BenchNode)
    explicit BenchNode(KZEntity* owner) : KZComponent(owner) {}
    int getWidth() const { return width; }
    void setWidth(int value) { width = value; }
    const std::string& getLabel() const { return label; }
    void setLabel(const std::string& value) { label = value; }
    int width = 0;
    std::string label;
};

constexpr int typeCount = 500;

// Type i includes type i-1 and has two inline children; type 0 has three.
std::string typeText(int i) {
    std::string text = "{\"BenchNode\": {\"width\": " + std::to_string(i) + ", \"label\": \"t" +
                       std::to_string(i) + "\"}";
    if (i > 0) {
        text += ", \"includes\": \"type" + std::to_string(i - 1) + "\"";
        text += ", \"children\": [{\"BenchNode\": {\"width\": 1}, \"key\": \"c" +
                std::to_string(i) + "\"}, {}]";
    } else {
        text += ", \"children\": [{}, {\"zorder\": 3}, {\"key\": \"z\"}]";
    }
    return text + "}";
}

// The folder of the types, or empty when they could not be written.
std::string makeAssets() {
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("kze-bench-" + std::to_string(getpid())))
            .string() +
        "/";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (int i = 0; i < typeCount && !error; ++i) {
        std::ofstream out(folder + "type" + std::to_string(i) + ".kze");
        if (!(out << typeText(i)).flush()) {
            return std::string();
        }
    }
    return error ? std::string() : folder;
}

// False when the types could not be written, or one of them does not read.
bool setUp() {
    static bool done = false;
    static bool ready = false;
    if (done) {
        return ready;
    }
    done = true;
    BenchNode::classType();
    const std::string folder = makeAssets();
    if (folder.empty()) {
        return false;
    }
    KZFileSystem::instance()->mountLocal("/assets/", folder, false);
    // In order, as the benchmark reads them: each type's include is read before it.
    ready = true;
    for (int i = 0; i < typeCount && ready; ++i) {
        ready = KZEntityTypeMgr::instance()->acquire("type" + std::to_string(i), true) != nullptr;
    }
    return ready;
}

void BM_LoadEntityTypes(benchmark::State& state) {
    if (!setUp()) {
        state.SkipWithError("the entity types could not be written or read");
        return;
    }
    for (auto _ : state) {
        KZEntityTypeMgr::destroy();
        KZEntityTypeMgr* manager = KZEntityTypeMgr::instance();
        for (int i = 0; i < typeCount; ++i) {
            benchmark::DoNotOptimize(manager->acquire("type" + std::to_string(i), true));
        }
    }
    state.SetItemsProcessed(state.iterations() * typeCount);
}
BENCHMARK(BM_LoadEntityTypes)->Unit(benchmark::kMillisecond);

// 200 entities of types near the end of the include chain, each with its include's two children
// and its own two: 1,000 entities in all.
void BM_InstantiateTree(benchmark::State& state) {
    if (!setUp()) {
        state.SkipWithError("the entity types could not be written or read");
        return;
    }
    KZEntityTypeMgr* manager = KZEntityTypeMgr::instance();
    for (int i = 0; i < typeCount; ++i) {
        manager->acquire("type" + std::to_string(i), true);
    }
    KZEntitySystem* system = KZEntitySystem::instance();
    int entities = 0;
    for (auto _ : state) {
        KZEntityPtr root = system->createEntity("");
        for (int i = 0; i < 200; ++i) {
            root->appendNewChild("type" + std::to_string(typeCount - 1 - (i % 10)));
        }
        entities = 0;
        for (int i = 0; i < root->getNumChildren(); ++i) {
            entities += 1 + root->getChildAt(i)->getNumChildren();
        }
        root = nullptr;
        if (entities != 1000) {
            state.SkipWithError("the tree is not the 1,000 entities its types make");
            break;
        }
    }
    state.counters["entities"] = entities;
}
BENCHMARK(BM_InstantiateTree)->Unit(benchmark::kMillisecond);

} // namespace

void BenchNode::registerClass() {
    declareComponentClass<BenchNode, KZComponent>("BenchNode")
        .addProperty("width", &BenchNode::getWidth, &BenchNode::setWidth)
        .addProperty("label", &BenchNode::getLabel, &BenchNode::setLabel);
}
