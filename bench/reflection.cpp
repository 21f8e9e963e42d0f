// A reflected property read and write by name against the direct calls they stand for.
#include "core/KZObject.h"

#include <benchmark/benchmark.h>
#include <boost/intrusive_ptr.hpp>

namespace {

class BenchNode : public KZObject {
    KZ_REFLECTED_OBJECT(BenchNode)
    float getRotation() const { return rotation; }
    void setRotation(float value) { rotation = value; }
    float rotation = 0.0f;
};

// The string "rotation" given here is the key the reflected benchmarks look up, so a rename must
// be made in both places.
void BenchNode::registerClass() {
    KZClassTypeImpl<BenchNode>::instance()
        ->declare("BenchNode")
        .addBase<KZObject>()
        .setSerializer(new KZObjectSerializer())
        .addProperty("rotation", &BenchNode::getRotation, &BenchNode::setRotation);
}

void directGetSet(benchmark::State& state) {
    boost::intrusive_ptr<BenchNode> node(new BenchNode());
    float value = 0.0f;
    for (auto _ : state) {
        node->setRotation(value);
        // Each pass writes what the last one read plus one: 0, 1, 2 and so on, until 16777216,
        // where a float no longer grows by adding 1.
        value = node->getRotation() + 1.0f;
        benchmark::DoNotOptimize(value);
        // Makes the compiler treat memory as read and changed, so the store into the node is not
        // optimized away.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(directGetSet);

void reflectedGetSetByName(benchmark::State& state) {
    boost::intrusive_ptr<BenchNode> node(new BenchNode());
    KZClassType* type = BenchNode::classType();
    // Made once, outside the loop, so its cost stays out of the timing.
    KZValueHolderPtr self = node->makeTypedHolder();
    // The loop dereferences the result unchecked, so a failed lookup has to end the run here.
    if (!type->getPropertyValue(self, "rotation")) {
        state.SkipWithError("no reflected rotation");
        return;
    }
    float value = 0.0f;
    for (auto _ : state) {
        // The setter takes the name before the holder, the getter the holder first.
        type->setPropertyValue("rotation", self, makeValueHolder(value));
        value = type->getPropertyValue(self, "rotation")->as<float>() + 1.0f;
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(reflectedGetSetByName);

// Including the typed holder an object makes of itself for each access.
void objectPropertyValue(benchmark::State& state) {
    boost::intrusive_ptr<BenchNode> node(new BenchNode());
    if (!node->getPropertyValue("rotation")) {
        state.SkipWithError("no reflected rotation");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(node->getPropertyValue("rotation")->as<float>());
    }
}
BENCHMARK(objectPropertyValue);

} // namespace
