/*
 * Checks the two physics allocators through the addresses they return, their counters and the
 * global b2_byteCount. The block allocator tests cover size classes, reuse of freed blocks, growth
 * of the chunk list and the way large requests leave it. The stack allocator tests cover
 * last-in-first-out use and the overflow once the buffer is full. b2_byteCount is shared by the
 * whole program, so the tests compare it with a value read earlier and not with a fixed number.
 */
#include "physics/b2BlockAllocator.h"
#include "physics/b2Settings.h"
#include "physics/b2StackAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

bool Aligned(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p) % b2_allocAlignment == 0;
}

} // namespace

// A request of 12 bytes adds 12 plus b2_allocAlignment to the count, because the header takes one
// alignment unit. Freeing null must leave the count alone.
TEST(b2Alloc, CountsBlocksWithTheirHeaders)
{
    const int before = b2_byteCount;
    void* p = b2Alloc(12);
    EXPECT_EQ(b2_byteCount, before + 12 + b2_allocAlignment);
    EXPECT_TRUE(Aligned(p));
    b2Free(p);
    EXPECT_EQ(b2_byteCount, before);

    b2Free(nullptr);
    EXPECT_EQ(b2_byteCount, before);
}

TEST(b2BlockAllocator, RequestSizesMapToTheirClass)
{
    struct Case {
        int request;
        int classSize;
    };
    // The rows sit on both sides of the class borders: 256 still fits the 256 class, while 257
    // goes up to 320. A result of 0 means that no class serves the request, as for 0 itself and
    // for 641.
    const Case cases[] = {
        {0, 0},     {1, 16},    {16, 16},   {17, 32},   {32, 32},   {33, 64},   {64, 64},
        {65, 96},   {97, 128},  {129, 160}, {161, 192}, {193, 224}, {225, 256}, {256, 256},
        {257, 320}, {321, 384}, {385, 448}, {449, 512}, {513, 640}, {640, 640}, {641, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(b2BlockAllocator::GetClassSize(c.request), c.classSize);
        if (c.classSize == 0)
            continue;
        // On a fresh allocator the first two blocks of a class are adjacent in
        // its first chunk.
        b2BlockAllocator allocator;
        char* first = static_cast<char*>(allocator.Allocate(c.request));
        char* second = static_cast<char*>(allocator.Allocate(c.request));
        EXPECT_EQ(second - first, c.classSize);
        EXPECT_EQ(allocator.GetChunkCount(), 1);
    }
}

TEST(b2BlockAllocator, ZeroSizeAndNullAreNoOps)
{
    b2BlockAllocator allocator;
    EXPECT_EQ(allocator.Allocate(0), nullptr);
    EXPECT_EQ(allocator.GetChunkCount(), 0);
    void* p = allocator.Allocate(24);
    allocator.Free(p, 0);
    allocator.Free(nullptr, 24);
    // p was not given back, so the next block is a different one.
    EXPECT_NE(allocator.Allocate(24), p);
}

TEST(b2BlockAllocator, FreedBlockIsReusedFirst)
{
    b2BlockAllocator allocator;
    // Request 100 falls in the 128-byte class. Another block is taken before a is freed, so
    // getting a back shows that a freed block is handed out before an untouched one.
    void* a = allocator.Allocate(100);
    allocator.Allocate(100);
    allocator.Free(a, 100);
    EXPECT_EQ(allocator.Allocate(100), a);
    EXPECT_EQ(allocator.GetChunkCount(), 1);
}

TEST(b2BlockAllocator, SecondChunkOpensWhenTheFirstFills)
{
    b2BlockAllocator allocator;
    // 256 blocks of 16 bytes make 4096 bytes and fill one chunk, so block 257 needs a new one.
    for (int i = 0; i < 256; ++i)
        allocator.Allocate(16);
    EXPECT_EQ(allocator.GetChunkCount(), 1);
    allocator.Allocate(16);
    EXPECT_EQ(allocator.GetChunkCount(), 2);

    // 640-byte blocks: six to a chunk.
    b2BlockAllocator big;
    for (int i = 0; i < 6; ++i)
        big.Allocate(640);
    EXPECT_EQ(big.GetChunkCount(), 1);
    big.Allocate(600);
    EXPECT_EQ(big.GetChunkCount(), 2);
}

TEST(b2BlockAllocator, ChunkTableGrowsBy128)
{
    b2BlockAllocator allocator;
    EXPECT_EQ(allocator.GetChunkCapacity(), 128);
    // 128 chunks of six blocks each fill the chunk table exactly. The next block needs chunk 129,
    // which takes the capacity from 128 to 256.
    for (int i = 0; i < 128 * 6; ++i)
        allocator.Allocate(640);
    EXPECT_EQ(allocator.GetChunkCount(), 128);
    EXPECT_EQ(allocator.GetChunkCapacity(), 128);
    allocator.Allocate(640);
    EXPECT_EQ(allocator.GetChunkCount(), 129);
    EXPECT_EQ(allocator.GetChunkCapacity(), 256);
}

TEST(b2BlockAllocator, ClearGivesChunksBackAndStartsAgain)
{
    const int before = b2_byteCount;
    {
        b2BlockAllocator allocator;
        for (int i = 0; i < 300; ++i)
            allocator.Allocate(48);
        const int held = b2_byteCount;
        allocator.Clear();
        EXPECT_EQ(allocator.GetChunkCount(), 0);
        // Only a drop is required here, which leaves room for memory that Clear keeps. The exact
        // balance is checked once the destructor has run.
        EXPECT_LT(b2_byteCount, held);
        allocator.Allocate(48);
        EXPECT_EQ(allocator.GetChunkCount(), 1);
    }
    EXPECT_EQ(b2_byteCount, before);
}

TEST(b2BlockAllocator, LargeRequestsGoToTheGeneralAllocator)
{
    b2BlockAllocator allocator;
    const int before = b2_byteCount;
    void* p = allocator.Allocate(641);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(Aligned(p));
    EXPECT_EQ(allocator.GetChunkCount(), 0);
    EXPECT_EQ(b2_byteCount, before + 641 + b2_allocAlignment);
    allocator.Free(p, 641);
    EXPECT_EQ(b2_byteCount, before);
}

TEST(b2BlockAllocator, EveryBlockIsAligned)
{
    b2BlockAllocator allocator;
    for (int size = 1; size <= 700; ++size) {
        void* p = allocator.Allocate(size);
        ASSERT_TRUE(Aligned(p)) << size;
        // Freeing every third size lets later requests land on reused blocks too. Blocks over
        // b2_maxBlockSize lie in no chunk, so giving back the chunks would not release them.
        if (size % 3 == 0 || size > b2_maxBlockSize)
            allocator.Free(p, size);
    }
}

TEST(b2StackAllocator, FillsTheBufferExactlyThenOverflows)
{
    auto stack = std::make_unique<b2StackAllocator>();
    void* all = stack->Allocate(b2_stackSize);
    EXPECT_EQ(stack->GetIndex(), b2_stackSize);

    const int before = b2_byteCount;
    void* extra = stack->Allocate(1);
    EXPECT_EQ(stack->GetIndex(), b2_stackSize);
    EXPECT_GE(b2_byteCount, before + 1 + b2_allocAlignment);
    EXPECT_TRUE(Aligned(extra));

    // The overflow block is kept for the next overflow, not given back.
    const int held = b2_byteCount;
    stack->Free(extra);
    EXPECT_EQ(b2_byteCount, held);
    EXPECT_EQ(stack->GetSpareCount(), 1);
    EXPECT_EQ(stack->GetIndex(), b2_stackSize);
    EXPECT_EQ(stack->Allocate(1), extra);
    EXPECT_EQ(b2_byteCount, held);
    stack->Free(extra);

    stack->Free(all);
    EXPECT_EQ(stack->GetIndex(), 0);
    EXPECT_EQ(stack->GetAllocation(), 0);
    EXPECT_EQ(stack->GetMaxAllocation(), b2_stackSize + 1);

    // The object itself came from new, which b2_byteCount does not follow. What the count has to
    // lose here is the overflow block kept as a spare.
    stack.reset();
    EXPECT_EQ(b2_byteCount, before);
}

TEST(b2StackAllocator, BlocksAreAlignedAndFreedLastInFirstOut)
{
    auto stack = std::make_unique<b2StackAllocator>();
    const int sizes[] = {1, 3, 17, 100, 16, 33};
    std::vector<void*> blocks;
    for (const int size : sizes) {
        void* p = stack->Allocate(size);
        EXPECT_TRUE(Aligned(p)) << size;
        blocks.push_back(p);
    }
    // The sum of the requested sizes, 170, without the padding that aligns the blocks.
    EXPECT_EQ(stack->GetAllocation(), 1 + 3 + 17 + 100 + 16 + 33);

    // Freeing anything but the most recent block is ignored.
    stack->Free(blocks[0]);
    EXPECT_EQ(stack->GetEntryCount(), 6);

    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        stack->Free(*it);
    EXPECT_EQ(stack->GetEntryCount(), 0);
    EXPECT_EQ(stack->GetIndex(), 0);
    EXPECT_EQ(stack->GetMaxAllocation(), 170);
}

TEST(b2StackAllocator, HoldsMoreThan32BlocksWithoutOverrun)
{
    const int before = b2_byteCount;
    {
        auto stack = std::make_unique<b2StackAllocator>();
        std::vector<void*> blocks;
        for (int i = 0; i < 70; ++i)
            blocks.push_back(stack->Allocate(8));
        EXPECT_EQ(stack->GetEntryCount(), 70);
        for (int i = 69; i >= 0; --i)
            stack->Free(blocks[i]);
        EXPECT_EQ(stack->GetIndex(), 0);
    }
    EXPECT_EQ(b2_byteCount, before);
}
