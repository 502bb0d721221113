#include "MallocCounter.h"
#include "b2StepTestUtil.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kSettlingSteps = 60;

// The host's setting (y down, gravity (0, 20)): a static ground box whose top
// is y = 0 and a pyramid of unit boxes, rows of n, n - 1, ... 1, each box on
// two below it and clear of its neighbours in the row.
std::unique_ptr<b2World> MakePyramid(int rows, bool sleeping)
{
    auto world = std::make_unique<b2World>(b2Vec2(0.0f, kGravity), sleeping);
    CreateGround(*world, rows + 10.0f);
    CreatePyramid(*world, rows);
    return world;
}

void RunPyramid(benchmark::State& state, bool sleeping)
{
    const int rows = static_cast<int>(state.range(0));
    std::unique_ptr<b2World> world = MakePyramid(rows, sleeping);
    StepWorld(*world, kSettlingSteps);

    long mallocCalls = 0;
    {
        MallocCounter counter;
        for (auto _ : state)
            StepWorld(*world);
        mallocCalls = counter.Calls();
    }

    int awake = 0;
    for (const b2Body* b = world->GetBodyList(); b; b = b->GetNext())
        awake += b->GetType() == b2_dynamicBody && b->IsAwake() ? 1 : 0;

    state.counters["bodies"] = world->GetBodyCount();
    state.counters["contacts"] = world->GetContactCount();
    state.counters["awake"] = awake;
    state.counters["heap_allocs_per_step"] =
        static_cast<double>(mallocCalls) / static_cast<double>(state.iterations());
    state.counters["stack_peak_bytes"] = world->GetStackAllocatorPeak();
}

void BM_PhysicsPyramid(benchmark::State& state)
{
    RunPyramid(state, false);
}

void BM_PhysicsPyramidSleeping(benchmark::State& state)
{
    RunPyramid(state, true);
}

} // namespace

BENCHMARK(BM_PhysicsPyramid)->Arg(10)->Arg(20)->Arg(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsPyramidSleeping)->Arg(20)->Unit(benchmark::kMicrosecond);
