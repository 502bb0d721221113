#include "physics/b2BroadPhase.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int kProxies = 2000;

struct Lcg {
    std::uint32_t state;
    float Next(float lo, float hi)
    {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(state >> 8) / 16777216.0f;
    }
};

enum Layout { kRandomOrder = 0, kSortedOrder = 1, kSortedRow = 2 };

// 2,000 boxes of 0.5 to 1 units scattered over a 200 x 20 field, a level's
// worth of blocks, in random or in x-sorted insertion order; or a single row
// of boxes (a floor) in x order, the worst case of the insertion rule.
std::vector<b2AABB> MakeBoxes(int layout)
{
    Lcg rng{7u};
    std::vector<b2AABB> boxes(kProxies);
    for (b2AABB& b : boxes) {
        const float x = rng.Next(0, 200), y = layout == kSortedRow ? 0.0f : rng.Next(0, 20);
        b.lowerBound.Set(x, y);
        b.upperBound.Set(x + rng.Next(0.5f, 1), y + rng.Next(0.5f, 1));
    }
    if (layout != kRandomOrder) {
        std::sort(boxes.begin(), boxes.end(),
                  [](const b2AABB& a, const b2AABB& b) { return a.lowerBound.x < b.lowerBound.x; });
    }
    return boxes;
}

struct PairCounter {
    void AddPair(void*, void*) { ++count; }
    long count = 0;
};

void CreateProxies(benchmark::State& state)
{
    const std::vector<b2AABB> boxes = MakeBoxes(static_cast<int>(state.range(0)));
    int height = 0;
    for (auto _ : state) {
        b2BroadPhase broadPhase;
        for (const b2AABB& b : boxes)
            broadPhase.CreateProxy(b, nullptr);
        benchmark::DoNotOptimize(broadPhase.GetProxyCount());
        state.PauseTiming();
        height = broadPhase.ComputeHeight();
        state.ResumeTiming();
    }
    state.counters["height"] = height;
}

// One step: every proxy moves a small step, then the pairs are updated.
void MoveAndUpdatePairs(benchmark::State& state)
{
    std::vector<b2AABB> boxes = MakeBoxes(static_cast<int>(state.range(0)));
    b2BroadPhase broadPhase;
    std::vector<int> ids;
    for (const b2AABB& b : boxes)
        ids.push_back(broadPhase.CreateProxy(b, nullptr));
    PairCounter first;
    broadPhase.UpdatePairs(&first);

    const b2Vec2 step(0.03f, 0.01f);
    long pairs = 0;
    long steps = 0;
    for (auto _ : state) {
        for (int i = 0; i < kProxies; ++i) {
            // Alternate direction every 64 steps so the boxes stay in the field.
            const b2Vec2 d = ((steps >> 6) & 1) ? -1.0f * step : step;
            boxes[i].lowerBound += d;
            boxes[i].upperBound += d;
            broadPhase.MoveProxy(ids[i], boxes[i], d);
        }
        PairCounter counter;
        broadPhase.UpdatePairs(&counter);
        pairs += counter.count;
        ++steps;
    }
    state.counters["height"] = broadPhase.ComputeHeight();
    state.counters["pairs/step"] = steps ? static_cast<double>(pairs) / steps : 0.0;
}

// A static floor of 2,000 boxes inserted in x order (it never moves, so its
// chain stays) and 200 boxes moving above it: each step queries the chain.
void MoversOverStaticChain(benchmark::State& state)
{
    std::vector<b2AABB> floor = MakeBoxes(kSortedRow);
    b2BroadPhase broadPhase;
    for (const b2AABB& b : floor)
        broadPhase.CreateProxy(b, nullptr);

    Lcg rng{11u};
    std::vector<b2AABB> movers(200);
    std::vector<int> ids;
    for (b2AABB& b : movers) {
        const float x = rng.Next(0, 200);
        b.lowerBound.Set(x, 0.8f);
        b.upperBound.Set(x + 0.5f, 1.3f);
        ids.push_back(broadPhase.CreateProxy(b, nullptr));
    }
    PairCounter first;
    broadPhase.UpdatePairs(&first);

    const b2Vec2 step(0.05f, 0.0f);
    long pairs = 0, steps = 0;
    for (auto _ : state) {
        const b2Vec2 d = ((steps >> 6) & 1) ? -1.0f * step : step;
        for (size_t i = 0; i < movers.size(); ++i) {
            movers[i].lowerBound += d;
            movers[i].upperBound += d;
            broadPhase.MoveProxy(ids[i], movers[i], d);
        }
        PairCounter counter;
        broadPhase.UpdatePairs(&counter);
        pairs += counter.count;
        ++steps;
    }
    state.counters["height"] = broadPhase.ComputeHeight();
    state.counters["pairs/step"] = steps ? static_cast<double>(pairs) / steps : 0.0;
}

} // namespace

// layout 0: random order, 1: sorted by x, 2: one row sorted by x.
BENCHMARK(CreateProxies)->ArgName("layout")->Arg(kRandomOrder)->Arg(kSortedOrder)->Arg(kSortedRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(MoveAndUpdatePairs)->ArgName("layout")->Arg(kRandomOrder)->Arg(kSortedOrder)->Arg(kSortedRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(MoversOverStaticChain)->Unit(benchmark::kMicrosecond);
