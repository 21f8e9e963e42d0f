// Cost per particle of one emitter update and one draw with 5,000 live particles: half free,
// half attached, under a directional and a point force, drawn through the recording device.
#include "core/KZMath.h"
#include "entity/KZEntity.h"
#include "entity/KZEntitySystem.h"
#include "files/KZFileSystem.h"
#include "os/test/RecordingRenderDevice.h"
#include "platform/PLGraphics.h"
#include "scene/CO2DNode.h"
#include "scene/COParticleDrawer.h"
#include "scene/COParticleEmitter.h"
#include "scene/KZParticleEmitterData.h"

#include "Player.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Scene spawns this many and both benchmarks multiply their iterations by it, so an item in the
// reported rate is one particle. Spawning alternates between the kinds, giving 2,500 of each.
constexpr int kParticles = 5000;

KZParticleParams kind(bool attached) {
    KZParticleParams p;
    p.name = attached ? "attached" : "free";
    p.resName = "spark";
    p.attachEmitter = attached;
    // Keeps the number of particles at kParticles while updates are timed: in steps of 1/60 s, a
    // life of 1e6 s takes 60 million updates to run out.
    p.life = {1e6f};
    p.size = {1, 0.5f};
    p.velocity = {80};
    p.weight = {30};
    p.spin = {2};
    p.motionRandom = {4};
    p.dDegree = 30;
    p.visibility = {1};
    p.colorR = {1};
    p.colorG = {0.8f};
    p.colorB = {0.2f};
    p.emissionAngle = {90};
    p.emissionRange = {120};
    return p;
}

std::unique_ptr<KZParticleEmitterData> description() {
    auto data = std::make_unique<KZParticleEmitterData>();
    data->life = 10;
    data->right = 200;
    data->bottom = 100;
    // The order fixes the index that Scene passes to spawnParticle: 0 is the free kind, 1 the
    // attached one.
    data->start = {kind(false), kind(true)};
    data->change.resize(2);
    for (KZParticleParams& change : data->change) {
        change.size = {1, 0.2f};
        change.velocity = {1, 0.5f};
        change.visibility = {1, 0};
    }
    KZParticleForceData wind;
    wind.polygon = {{-1000, -1000}, {1000, -1000}, {1000, 1000}, {-1000, 1000}};
    wind.str = {40};
    wind.angle = {0};
    // Copied after wind is filled in, so the point force starts with the same polygon, strength
    // and angle, and only the fields set below differ.
    KZParticleForceData blast = wind;
    blast.pointForce = true;
    blast.fX = 300;
    blast.fY = 200;
    blast.range = {180};
    data->forces.push_back(std::make_unique<KZParticleForce>(wind));
    data->forces.push_back(std::make_unique<KZParticleForce>(blast));
    for (const auto& force : data->forces) {
        force->evaluate(0.5f);
    }
    data->globalVisibility = {1};
    return data;
}

// A folder mounted at "/assets/" holding the particles' picture; false when it could not be
// written.
bool mountSpark() {
    // The static runs the lambda once in the process, so the second benchmark and repeated runs
    // reuse one folder and mount. A failure is kept too, and is not tried again.
    static const bool written = [] {
        char folder[] = "/tmp/mercanto-bench-XXXXXX";
        if (!mkdtemp(folder)) {
            return false;
        }
        const std::string root = std::string(folder) + "/";
        KZFileSystem::instance()->mountLocal("/assets/", root, false);
        return benchplayer::writePicture(root, "spark");
    }();
    return written;
}

struct Scene {
    Scene() : data(description()) {
        // The library may call a benchmark function several times while it settles on an iteration
        // count, and each call builds a new Scene; seeding here starts them all from the same
        // generator state.
        gRandomGenerator.seed(4357);
        parent = KZEntitySystem::instance()->createEntity("");
        KZEntity* entity = parent->appendNewChild("");
        entity->addComponent<CO2DNode>()->setPos(300, 200);
        emitter = entity->addComponent<COParticleEmitter>();
        emitter->setEmitterData(data.get());
        for (int i = 0; i < kParticles; ++i) {
            emitter->spawnParticle(i % 2, 0.5f);
        }
        // The emitter's layer for its free particles, beside it.
        layer = parent->getNumChildren() > 1 ? parent->getChildAt(1) : nullptr;
        // Child 0 is the emitter's own entity, so a parent with one child means that no layer was
        // made. Both benchmarks test for the null before their timed loops.
        drawer = layer ? layer->getComponent<COParticleDrawer>() : nullptr;
    }
    // Runs before the members are destroyed, so the children are cleared while the data their
    // emitter points to still exists.
    ~Scene() { parent->clearChildren(); }

    std::unique_ptr<KZParticleEmitterData> data;
    KZEntityPtr parent;
    COParticleEmitter* emitter = nullptr;
    KZEntity* layer = nullptr;
    COParticleDrawer* drawer = nullptr;
};

void BM_EmitterUpdate(benchmark::State& state) {
    if (!mountSpark()) {
        state.SkipWithError("the particles' picture could not be written");
        return;
    }
    Scene scene;
    if (!scene.drawer) {
        state.SkipWithError("the emitter made no layer for its free particles");
        return;
    }
    for (auto _ : state) {
        scene.emitter->update(scene.emitter->owner(), 1.0f / 60.0f);
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

void BM_EmitterDraw(benchmark::State& state) {
    if (!mountSpark()) {
        state.SkipWithError("the particles' picture could not be written");
        return;
    }
    Scene scene;
    if (!scene.drawer) {
        state.SkipWithError("the emitter made no layer for its free particles");
        return;
    }
    // One step outside the timed loop; the loop itself does not update, so each pass draws the
    // particles at the same moment.
    scene.emitter->update(scene.emitter->owner(), 1.0f / 60.0f);
    os::RecordingRenderDevice device;
    COParticleDrawer* drawer = scene.drawer;
    for (auto _ : state) {
        // Without this the recorded draws would pile up from pass to pass; the count read after
        // the loop covers the last pass alone.
        device.clearDraws();
        PLGraphics graphics(device);
        drawer->draw(graphics);
        scene.emitter->draw(graphics);
    }
    benchmark::DoNotOptimize(device.draws().size());
    state.SetItemsProcessed(state.iterations() * kParticles);
}

} // namespace

BENCHMARK(BM_EmitterUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmitterDraw)->Unit(benchmark::kMicrosecond);
