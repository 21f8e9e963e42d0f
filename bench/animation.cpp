// Cost of one fixed step for sprites advancing frames and for property animations, per
// component: 1,000 sprites, and 1,000 animations of three tracks each.
#include "entity/KZEntity.h"
#include "entity/KZEntitySystem.h"
#include "files/KZFileSystem.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/COAnimate.h"
#include "scene/KZAnimDataMgr.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Times groups of entities by updating the entity that holds them, so nothing else under the
// engine's root enters the figure. Each benchmark builds its group with makeGroup, then has
// stepChanges take one step and skips with an error when nothing moved, since a group standing
// still would give a meaninglessly low time. Only then does the timed loop run. The sprites depend
// on the strip that mountAssets writes; the property animation is built in memory.
constexpr int kComponentCount = 1000;
constexpr float kStep = 1.0f / 60.0f;

// A folder mounted at "/assets/" holding a four-frame strip with no delay, so every step
// advances every sprite. False when the strip could not be written.
bool mountAssets() {
    static bool mounted = false;
    static bool written = false;
    if (mounted) {
        return written;
    }
    // Set before the work so that a failure is remembered too: the library may enter a benchmark
    // several times while it settles the iteration count, and later calls return the first result
    // without another folder or mount.
    mounted = true;
    char folder[] = "/tmp/mercanto-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        return false;
    }
    const std::string root = std::string(folder) + "/";
    std::vector<uint8_t> pixels(32 * 8 * 4, 255);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 32;
    image.height = 8;
    image.format = PNG_FORMAT_RGBA;
    std::ofstream description(root + "strip.kad");
    description << "fileType=png;\nframeCount=4;\nloopBeginFrame=1;\n";
    // The flush puts the text on disk while the stream is still open, so its result can be checked
    // before the mount.
    written = png_image_write_to_file(&image, (root + "strip.png").c_str(), 0, pixels.data(), 0,
                                      nullptr) &&
              description.flush().good();
    KZFileSystem::instance()->mountLocal("/assets/", root, false);
    return written;
}

// Whether a step moves the group's first sprite on from the frame it shows, or its first node.
bool stepChanges(KZEntity* top) {
    KZEntity* first = top->getNumChildren() > 0 ? top->getChildAt(0) : nullptr;
    CO2DAnim* sprite = first ? first->getComponent<CO2DAnim>() : nullptr;
    CO2DNode* node = first ? first->getComponent<CO2DNode>() : nullptr;
    if (!node) {
        return false;
    }
    const int frame = sprite ? sprite->getCurrentFrame() : 0;
    const float x = node->getPos().x;
    // A real step of the group: the frame and x are read before it, and the timed loop starts one
    // step in.
    top->update(kStep);
    return sprite ? sprite->getCurrentFrame() != frame : node->getPos().x != x;
}

// fill is a plain function pointer, so a lambda given here can capture nothing. It runs once the
// entity has its CO2DNode.
KZEntityPtr makeGroup(void (*fill)(KZEntity*)) {
    KZEntityPtr top = KZEntitySystem::instance()->createEntity("");
    for (int i = 0; i < kComponentCount; ++i) {
        KZEntity* entity = top->appendNewChild("");
        entity->addComponent<CO2DNode>();
        fill(entity);
    }
    top->update(0.0f); // applies the queued listener additions
    return top;
}

void BM_SpriteFrames(benchmark::State& state) {
    if (!mountAssets()) {
        state.SkipWithError("the sprite strip could not be written");
        return;
    }
    KZAnimDataMgr::instance();
    KZEntityPtr top = makeGroup(
        [](KZEntity* entity) { entity->addComponent<CO2DAnim>()->setResourceName("strip"); });
    if (!stepChanges(top.get())) {
        state.SkipWithError("the sprites do not advance");
        return;
    }
    for (auto _ : state) {
        top->update(kStep);
    }
    // Counts component steps: 500 us an iteration would show as 2 million items a second, 0.5 us
    // each.
    state.SetItemsProcessed(state.iterations() * kComponentCount);
}

void BM_PropertyAnimations(benchmark::State& state) {
    KZAnimationPtr animation(new KZAnimation());
    // Five keys half a second apart span two seconds: pos.x takes 0, 10, 20, 30 and 40, scaling 1
    // to 5.
    for (int key = 0; key <= 4; ++key) {
        const float time = 0.5f * static_cast<float>(key);
        KZAnimation::addKey(CO2DNode::classId(), "pos.x", animation.get(), time, 10.0f * key, 0);
        KZAnimation::addKey(CO2DNode::classId(), "pos.y", animation.get(), time, 5.0f * key, 4);
        KZAnimation::addKey(CO2DNode::classId(), "scaling", animation.get(), time, 1.0f + key, 6);
    }
    // Static storage lets the captureless lambda below reach the one animation that all the
    // entities play.
    static KZAnimationPtr shared;
    shared = animation;
    KZEntityPtr top = makeGroup([](KZEntity* entity) {
        COAnimate* animate = entity->addComponent<COAnimate>();
        animate->setLoop(true);
        animate->play(shared);
    });
    if (!stepChanges(top.get())) {
        state.SkipWithError("the animations do not move their nodes");
        return;
    }
    for (auto _ : state) {
        top->update(kStep);
    }
    state.SetItemsProcessed(state.iterations() * kComponentCount);
}

} // namespace

BENCHMARK(BM_SpriteFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PropertyAnimations)->Unit(benchmark::kMicrosecond);
