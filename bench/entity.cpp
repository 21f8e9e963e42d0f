// Cost of the per-frame update walk over a large tree, and of creating and destroying entities.
#include "entity/KZEntity.h"
#include "entity/KZEntitySystem.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kEntityCount = 10000;

// One instance listens to all the counted entities, so its sum tells how many of them a pass
// reached: 10,000 steps of 0.001 add about 10.
class Ticker : public KZEventListener {
public:
    void onUpdate(KZEntity*, float step) { elapsed += step; }
    double elapsed = 0;
};

// 100 groups of 100 leaves under one parent, each entity with one update listener.
void BM_UpdateWalk(benchmark::State& state) {
    KZEntitySystem* system = KZEntitySystem::instance();
    // Declared before the tree so that it is destroyed after it: the entities' events hold a
    // pointer to this listener.
    Ticker ticker;
    KZEntityPtr top = system->createEntity("");
    int made = 0;
    // A group counts as an entity too, so each round makes 1 + 99 = 100 and a hundred rounds reach
    // 10,000. The top entity is neither counted nor listened to.
    while (made < kEntityCount) {
        KZEntity* group = top->appendNewChild("");
        group->eventUpdate.connect(&ticker, &Ticker::onUpdate);
        ++made;
        for (int i = 0; i < 99 && made < kEntityCount; ++i, ++made) {
            group->appendNewChild("")->eventUpdate.connect(&ticker, &Ticker::onUpdate);
        }
    }
    // The zero step leaves the sum at 0, whoever hears it.
    top->update(0.0f); // applies the queued listener additions
    top->update(0.001f);
    // The bound is 9.99 against an expected 10, which leaves room for 0.001f not being exact.
    if (ticker.elapsed < 0.001 * kEntityCount * 0.999) {
        state.SkipWithError("not every entity is updated");
        return;
    }
    for (auto _ : state) {
        top->update(0.001f);
    }
    benchmark::DoNotOptimize(ticker.elapsed);
    state.SetItemsProcessed(state.iterations() * kEntityCount);
}

void BM_CreateAndDestroy(benchmark::State& state) {
    KZEntitySystem* system = KZEntitySystem::instance();
    for (auto _ : state) {
        KZEntityPtr top = system->createEntity("");
        for (int i = 0; i < kEntityCount; ++i) {
            top->appendNewChild("");
        }
        if (top->getNumChildren() != kEntityCount) {
            state.SkipWithError("the entities were not made");
            break;
        }
        // Lets go of the tree inside the pass, so the time covers destruction as well as creation.
        top.reset();
    }
    state.SetItemsProcessed(state.iterations() * kEntityCount);
}

} // namespace

BENCHMARK(BM_UpdateWalk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreateAndDestroy)->Unit(benchmark::kMillisecond);
