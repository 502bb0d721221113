#include "physics/b2Body.h"
#include "physics/b2Fixture.h"
#include "physics/b2PolygonShape.h"
#include "physics/b2World.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>

// Calls of the C library's allocator are counted while s_counting is set, to
// report the general-heap allocations per step (expected 0).
namespace {
bool s_counting = false;
long s_mallocCalls = 0;
} // namespace

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void __libc_free(void* p);

void* malloc(std::size_t size) noexcept
{
    if (s_counting)
        ++s_mallocCalls;
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept
{
    if (s_counting)
        ++s_mallocCalls;
    return __libc_calloc(count, size);
}

void* realloc(void* p, std::size_t size) noexcept
{
    if (s_counting)
        ++s_mallocCalls;
    return __libc_realloc(p, size);
}

void free(void* p) noexcept
{
    __libc_free(p);
}
}

namespace {

constexpr float kDt = 1.0f / 30.0f;
constexpr int kVelocityIterations = 10;
constexpr int kPositionIterations = 10;
constexpr int kSettlingSteps = 60;

// Resting gap between two polygons' cores: both skins less the linear slop.
constexpr float kRestGap = 2.0f * b2_polygonRadius - b2_linearSlop;

// The host's setting (y down, gravity (0, 20)): a static ground box whose top
// is y = 0 and a pyramid of unit boxes, rows of n, n - 1, ... 1, each box on
// two below it and clear of its neighbours in the row.
std::unique_ptr<b2World> MakePyramid(int rows, bool sleeping)
{
    auto world = std::make_unique<b2World>(b2Vec2(0.0f, 20.0f), sleeping);

    b2BodyDef groundDef;
    groundDef.position.Set(0.0f, 0.5f);
    b2Body* ground = world->CreateBody(&groundDef);
    b2PolygonShape groundBox;
    groundBox.SetAsBox(rows + 10.0f, 0.5f);
    ground->CreateFixture(&groundBox, 0.0f);

    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    b2FixtureDef fd;
    fd.shape = &box;
    fd.density = 1.0f;
    fd.friction = 0.6f;

    for (int row = 0; row < rows; ++row) {
        const int count = rows - row;
        for (int i = 0; i < count; ++i) {
            b2BodyDef bd;
            bd.type = b2_dynamicBody;
            bd.position.Set((i - 0.5f * (count - 1)) * 1.25f, -(0.5f + kRestGap) - row * (1.0f + kRestGap));
            world->CreateBody(&bd)->CreateFixture(&fd);
        }
    }
    return world;
}

void Step(b2World& world)
{
    world.Step(kDt, kVelocityIterations, kPositionIterations);
    world.ClearForces();
}

void RunPyramid(benchmark::State& state, bool sleeping)
{
    const int rows = static_cast<int>(state.range(0));
    std::unique_ptr<b2World> world = MakePyramid(rows, sleeping);
    for (int i = 0; i < kSettlingSteps; ++i)
        Step(*world);

    s_mallocCalls = 0;
    s_counting = true;
    for (auto _ : state)
        Step(*world);
    s_counting = false;

    int awake = 0;
    for (const b2Body* b = world->GetBodyList(); b; b = b->GetNext())
        awake += b->GetType() == b2_dynamicBody && b->IsAwake() ? 1 : 0;

    state.counters["bodies"] = world->GetBodyCount();
    state.counters["contacts"] = world->GetContactCount();
    state.counters["awake"] = awake;
    state.counters["heap_allocs_per_step"] =
        static_cast<double>(s_mallocCalls) / static_cast<double>(state.iterations());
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
