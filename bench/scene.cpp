// Cost of one frame's render pass over a tree of renderables six levels deep, on the recording
// device (the engine's own work) and on SDL's software renderer (with the pixels), of picking
// the entity under the pointer in such a tree, and of the input system's once-a-frame look at
// what lies under a still pointer.
#include "entity/KZEntity.h"
#include "entity/KZEntitySystem.h"
#include "os/RenderDevice.h"
#include "os/test/RecordingRenderDevice.h"
#include "platform/PLGraphics.h"
#include "platform/PLInputSystem.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "scene/KZCO2DRenderSystem.h"
#include "scene/KZCOInputSystem.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int kDepth = 6;
constexpr int kFanOut = 4;

// count renderables under one detached top, level by level, kFanOut children each, at most
// kDepth levels; each a 24 x 24 box with a background, optionally mouse-sensitive.
KZEntityPtr buildTree(int count, bool mice) {
    KZEntitySystem* system = KZEntitySystem::instance();
    KZEntityPtr top = system->createEntity("");
    top->addComponent<CO2DNode>();
    std::vector<KZEntity*> level{top.get()};
    int made = 0;
    for (int depth = 0; depth < kDepth && made < count; ++depth) {
        std::vector<KZEntity*> next;
        for (KZEntity* parent : level) {
            for (int i = 0; i < kFanOut && made < count; ++i, ++made) {
                KZEntity* child = parent->appendNewChild("");
                CO2DNode* node = child->addComponent<CO2DNode>();
                node->setPos(static_cast<float>(8 * i + depth), static_cast<float>(6 * i));
                node->setWidth(24);
                node->setHeight(24);
                CO2DRenderable* renderable = child->addComponent<CO2DRenderable>();
                renderable->setDrawBG(true);
                renderable->setBgColor({0.2f * i, 0.1f * depth, 0.5f});
                if (mice) {
                    child->addComponent<COMouse>();
                }
                next.push_back(child);
            }
        }
        level.swap(next);
    }
    return top;
}

// Attached under the root for the run, detached and released afterwards.
class SceneFixture {
public:
    SceneFixture(int count, bool mice) : top(buildTree(count, mice)) {
        KZEntitySystem::instance()->getRoot()->appendChild(top);
    }
    ~SceneFixture() {
        top->removeFromParent();
        KZEntitySystem::instance()->getRoot()->update(0);
    }
    KZEntityPtr top;
};

void BM_RenderPassRecording(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    SceneFixture scene(count, false);
    KZCO2DRenderSystem* renderSystem = KZCO2DRenderSystem::instance();
    os::RecordingRenderDevice device;
    for (auto _ : state) {
        device.clearDraws();
        PLGraphics graphics(device);
        renderSystem->drawTree(graphics);
    }
    state.counters["quads"] = static_cast<double>(device.draws().size());
    state.SetItemsProcessed(state.iterations() * count);
}

// The whole frame of the game's loop minus presenting: one update step, then the pass.
void BM_FrameUpdateAndDraw(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    SceneFixture scene(count, false);
    KZCO2DRenderSystem* renderSystem = KZCO2DRenderSystem::instance();
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    CO2DNode* moving = scene.top->getChildAt(0)->getComponent<CO2DNode>();
    os::RecordingRenderDevice device;
    float x = 0;
    for (auto _ : state) {
        root->update(1.0f / 60.0f);
        moving->setPosX(x += 0.5f);
        device.clearDraws();
        PLGraphics graphics(device);
        renderSystem->drawTree(graphics);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_RenderPassSoftware(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::unique_ptr<os::OffscreenCanvas> canvas = os::createOffscreenCanvas(1280, 768);
    if (!canvas) {
        state.SkipWithError("no software renderer");
        return;
    }
    SceneFixture scene(count, false);
    KZCO2DRenderSystem* renderSystem = KZCO2DRenderSystem::instance();
    for (auto _ : state) {
        canvas->clear(0, 0, 0, 255);
        PLGraphics graphics(*canvas);
        renderSystem->drawTree(graphics);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Points over the tree and beside it: hits deep down, and misses that walk everything.
void BM_Pick(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    KZCOInputSystem* input = KZCOInputSystem::instance();
    SceneFixture scene(count, true);
    const std::vector<KZ2DVec> points = {{5, 5}, {40, 30}, {90, 60}, {500, 500}};
    int hits = 0;
    for (auto _ : state) {
        for (const KZ2DVec& point : points) {
            hits += input->pick(point, input->mouseRoot()) != nullptr;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}

void movePointer(int x, int y) {
    INEVENTPtr record(new INEVENT());
    record->device = INEVENT::DEVICE_MOUSE;
    record->action = INEVENT::ACTION_MOVE;
    record->x = x;
    record->y = y;
    PLInputSystem::instance()->pushEvent(record);
    KZCOInputSystem::instance()->update();
}

// One input update with an empty queue over the tree and a mouse-sensitive box beside it.
// Second argument: 0 nothing changes; 1 the box slides back and forth away from the pointer;
// 2 it slides under the pointer; 3 the pointer lies over the tree and the box slides away.
void BM_PointerRefresh(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const int mode = static_cast<int>(state.range(1));
    KZCOInputSystem* input = KZCOInputSystem::instance();
    SceneFixture scene(count, true);
    KZEntity* box = scene.top->appendNewChild("");
    CO2DNode* node = box->addComponent<CO2DNode>();
    node->setPos(800, 500);
    node->setWidth(100);
    node->setHeight(100);
    box->addComponent<COMouse>();
    if (mode == 3) {
        movePointer(40, 30);
    } else {
        movePointer(mode == 2 ? 850 : 300, 550);
    }
    float x = 800;
    for (auto _ : state) {
        if (mode != 0) {
            node->setPosX(x = x == 800 ? 801 : 800);
        }
        input->update();
    }
    movePointer(-5000, -5000);
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_RenderPassRecording)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameUpdateAndDraw)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderPassSoftware)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pick)->Arg(500)->Arg(2000)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PointerRefresh)
    ->ArgsProduct({{500, 4096}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMicrosecond);
