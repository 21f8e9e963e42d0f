// Cost of raising an event to a given number of listeners.
#include "core/KZEvent.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

class Sink : public KZEventListener {
public:
    void onValue(int value) { total += value; }
    long total = 0;
};

void BM_RaiseEvent(benchmark::State& state) {
    KZEvent<void(int)> event;
    // Held by pointer because the event is given each sink's address, which must not move when the
    // vector grows.
    std::vector<std::unique_ptr<Sink>> sinks;
    for (int i = 0; i < state.range(0); ++i) {
        sinks.push_back(std::make_unique<Sink>());
        event.connect(sinks.back().get(), &Sink::onValue);
    }
    // Raising 0 adds nothing to the totals, so a total above 0 after the loop can come only from
    // the timed raises, whose values start at 1.
    event.raise(0); // applies the queued additions
    int value = 0;
    for (auto _ : state) {
        event.raise(++value);
    }
    for (const auto& sink : sinks) {
        benchmark::DoNotOptimize(sink->total);
        if (state.iterations() > 0 && sink->total == 0) {
            state.SkipWithError("a listener heard nothing");
        }
    }
    // An item is one delivery to one listener: 1,000 raises to 10 sinks count as 10,000.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_RaiseEvent)->Arg(1)->Arg(10);
