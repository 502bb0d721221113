#include "MallocCounter.h"
#include "b2StepTestUtil.h"

#include "physics/b2StackAllocator.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace {

// A scene that needs more than the stack allocator's buffer in one island
// (a 30-row pyramid has 465 boxes and about 900 touching contacts), with time
// of impact against the ground and a bullet.
void BuildBigScene(b2World& world)
{
    CreateGround(world, 60.0f);
    CreatePyramid(world, 30, false);
    for (int i = 0; i < 3; ++i) {
        StepBody spec;
        spec.position.Set(-40.0f + 3.0f * i, -20.0f);
        spec.velocity.Set(0.0f, 60.0f);
        spec.bullet = i == 1;
        spec.allowSleep = false;
        CreateCircleBody(world, spec, 0.25f);
    }
}

} // namespace

TEST(b2StepAllocation, StepsTakeNothingFromTheHeapOnceTheAllocatorsHaveTheirChunks)
{
    auto world = std::make_unique<b2World>(b2Vec2(0.0f, kGravity), false);
    BuildBigScene(*world);
    // Warm-up: the first step takes the overflow block and the contacts'
    // chunks; the circles land at about the tenth step, taking the first
    // chunk of their contact class.
    StepWorld(*world, 30);

    const int peak = world->GetStackAllocatorPeak();
    EXPECT_GT(peak, b2_stackSize) << "the scene is meant to overflow the buffer";

    // Under the sanitizer only the engine's own count is checked: it would
    // miss a block taken and given back within a step.
    const int bytes = b2_byteCount;
    long calls = 0;
    {
        MallocCounter counter;
        StepWorld(*world, 60);
        calls = counter.Calls();
    }
    EXPECT_EQ(b2_byteCount, bytes);
#if TUMBLE_COUNT_MALLOC
    EXPECT_EQ(calls, 0);
#else
    (void)calls;
#endif
}

TEST(b2StackAllocator, OverflowBlocksAreReusedWhileTheDemandRepeats)
{
    auto stack = std::make_unique<b2StackAllocator>();
    const int before = b2_byteCount;

    // The same nesting of requests as an island solve beyond the buffer:
    // island arrays, the search stack and a large constraint array.
    const int sizes[] = {60000, 30000, 150000, 20000};
    for (int round = 0; round < 3; ++round) {
        std::vector<void*> blocks;
        for (const int size : sizes)
            blocks.push_back(stack->Allocate(size));
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
            stack->Free(*it);
        EXPECT_EQ(stack->GetIndex(), 0);
        EXPECT_EQ(stack->GetAllocation(), 0);
        EXPECT_EQ(stack->GetSpareCount(), 2) << round;
    }
    const int held = b2_byteCount;

    // A slightly larger demand fits the quarter to spare.
    void* p = stack->Allocate(160000);
    EXPECT_EQ(b2_byteCount, held);
    stack->Free(p);

    // A much larger one replaces the largest spare instead of adding to it.
    p = stack->Allocate(400000);
    stack->Free(p);
    EXPECT_EQ(stack->GetSpareCount(), 2);
    EXPECT_GT(b2_byteCount, held);

    stack.reset();
    EXPECT_EQ(b2_byteCount, before);
}

TEST(b2StackAllocator, SpareTableKeepsTheLargestBlocks)
{
    auto stack = std::make_unique<b2StackAllocator>();
    void* fill = stack->Allocate(b2_stackSize);
    std::vector<void*> blocks;
    for (int i = 0; i < 40; ++i)
        blocks.push_back(stack->Allocate(100 + 16 * i));
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        stack->Free(*it);
    EXPECT_EQ(stack->GetSpareCount(), b2_maxStackEntries);

    // The 32 largest were kept: the largest request is served from a spare.
    const int held = b2_byteCount;
    void* p = stack->Allocate(100 + 16 * 39);
    EXPECT_EQ(b2_byteCount, held);
    stack->Free(p);
    stack->Free(fill);
}
