#include "b2StepTestUtil.h"

#include "physics/b2TimeOfImpact.h"

#include <benchmark/benchmark.h>

namespace {

// 150 bullets dropped into a small closed box, loose or wedged (see
// CreateClump): 30 steps timed after the given number of steps, while they
// fall, pile up and wedge, and once they have settled.
void BM_PhysicsClump(benchmark::State& state)
{
    const bool wedged = state.range(0) != 0;
    const int skip = static_cast<int>(state.range(1));
    long steps = 0;
    long toiCalls = 0;
    int contacts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b2World world(b2Vec2(0.0f, kGravity), true);
        CreateClump(world, wedged);
        StepWorld(world, skip);
        const int calls0 = b2_toiCalls;
        state.ResumeTiming();
        StepWorld(world, 30);
        state.PauseTiming();
        toiCalls += b2_toiCalls - calls0;
        steps += 30;
        contacts = world.GetContactCount();
        state.ResumeTiming();
    }
    state.counters["toi_calls_per_step"] = steps ? static_cast<double>(toiCalls) / steps : 0.0;
    state.counters["contacts"] = contacts;
    state.counters["time_per_step"] =
        benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

// Arguments: loose (0) or wedged (1); steps run before the 30 timed ones.
BENCHMARK(BM_PhysicsClump)
    ->ArgNames({"wedged", "after"})
    ->ArgsProduct({{0, 1}, {0, 60}})
    ->Unit(benchmark::kMillisecond);
