#include "b2StepTestUtil.h"

#include "physics/b2TimeOfImpact.h"

#include <benchmark/benchmark.h>

namespace {

// 150 bodies dropped into a small bin: the steps while they fall in, pile up
// and wedge (the first 90 steps after the drop), then the settled pile.
void BM_PhysicsClump(benchmark::State& state)
{
    const int skip = static_cast<int>(state.range(0));
    long steps = 0;
    long toiCalls = 0;
    int contacts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b2World world(b2Vec2(0.0f, kGravity), true);
        CreateClump(world);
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

// Argument: steps run before the 30 timed ones.
BENCHMARK(BM_PhysicsClump)->ArgName("after")->Arg(0)->Arg(30)->Arg(60)->Arg(120)->Unit(benchmark::kMillisecond);
