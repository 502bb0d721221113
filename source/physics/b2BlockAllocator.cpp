/*
 * Serves small memory blocks from fixed size classes, each with its own free list, and passes
 * larger requests to b2Alloc. Allocate() pops a block from its class's list, or cuts up a new
 * chunk when the list is empty; Free() pushes the block back. Chunks are released only by Clear()
 * or the destructor, which invalidates every block cut from them.
 */
#include "physics/b2BlockAllocator.h"

#include "physics/b2Settings.h"

#include <array>
#include <cstdint>
#include <cstring>

struct b2Chunk {
    int blockSize;
    b2Block* blocks;
};

// Free blocks are chained through their first word.
struct b2Block {
    b2Block* next;
};

namespace {

// Must ascend and end with b2_maxBlockSize, since MakeLookup() walks the sizes once from front to
// back.
constexpr int s_blockSizes[b2_blockSizes] = {16, 32, 64, 96, 128, 160, 192, 224, 256, 320, 384, 448, 512, 640};

static_assert(sizeof(b2Block) <= 16, "smallest block must hold the free-list link");

// Maps each request size 0..640 to the index of the smallest class that holds
// it; built at compile time, so no allocator has to build it first.
constexpr std::array<std::uint8_t, b2_maxBlockSize + 1> MakeLookup()
{
    std::array<std::uint8_t, b2_maxBlockSize + 1> table{};
    int j = 0;
    for (int i = 1; i <= b2_maxBlockSize; ++i) {
        // One step is enough because i grows by one: 16 stays in class 0, 17 moves to class 1 (32
        // bytes).
        if (i > s_blockSizes[j])
            ++j;
        table[i] = static_cast<std::uint8_t>(j);
    }
    return table;
}

constexpr std::array<std::uint8_t, b2_maxBlockSize + 1> s_blockSizeLookup = MakeLookup();

} // namespace

b2BlockAllocator::b2BlockAllocator()
    : m_chunkCount(0), m_chunkSpace(b2_chunkArrayIncrement)
{
    m_chunks = static_cast<b2Chunk*>(b2Alloc(m_chunkSpace * static_cast<int>(sizeof(b2Chunk))));
    std::memset(m_chunks, 0, m_chunkSpace * sizeof(b2Chunk));
    std::memset(m_freeLists, 0, sizeof(m_freeLists));
}

b2BlockAllocator::~b2BlockAllocator()
{
    for (int i = 0; i < m_chunkCount; ++i)
        b2Free(m_chunks[i].blocks);
    b2Free(m_chunks);
}

int b2BlockAllocator::GetClassSize(int size)
{
    if (size <= 0 || size > b2_maxBlockSize)
        return 0;
    return s_blockSizes[s_blockSizeLookup[size]];
}

void* b2BlockAllocator::Allocate(int size)
{
    if (size <= 0)
        return nullptr;
    // Such blocks belong to no chunk, so Clear() and the destructor do not release them; each has
    // to come back through Free().
    if (size > b2_maxBlockSize)
        return b2Alloc(size);

    const int index = s_blockSizeLookup[size];
    if (m_freeLists[index]) {
        b2Block* block = m_freeLists[index];
        m_freeLists[index] = block->next;
        return block;
    }

    if (m_chunkCount == m_chunkSpace) {
        b2Chunk* oldChunks = m_chunks;
        m_chunkSpace += b2_chunkArrayIncrement;
        m_chunks = static_cast<b2Chunk*>(b2Alloc(m_chunkSpace * static_cast<int>(sizeof(b2Chunk))));
        // Only the chunk records move; the blocks stay where they are, so pointers handed out
        // earlier remain valid.
        std::memcpy(m_chunks, oldChunks, m_chunkCount * sizeof(b2Chunk));
        std::memset(m_chunks + m_chunkCount, 0, b2_chunkArrayIncrement * sizeof(b2Chunk));
        b2Free(oldChunks);
    }

    b2Chunk* chunk = m_chunks + m_chunkCount;
    chunk->blocks = static_cast<b2Block*>(b2Alloc(b2_chunkSize));
    const int blockSize = s_blockSizes[index];
    chunk->blockSize = blockSize;
    // 4096 / 640 leaves the last 256 bytes of a 640-byte chunk unused.
    const int blockCount = b2_chunkSize / blockSize;
    char* base = reinterpret_cast<char*>(chunk->blocks);
    for (int i = 0; i < blockCount - 1; ++i) {
        b2Block* block = reinterpret_cast<b2Block*>(base + blockSize * i);
        block->next = reinterpret_cast<b2Block*>(base + blockSize * (i + 1));
    }
    reinterpret_cast<b2Block*>(base + blockSize * (blockCount - 1))->next = nullptr;

    // The caller gets the first block and the rest become the free list: a 100-byte request uses
    // class 128, so 4096 / 128 = 32 blocks, 31 of them left free.
    m_freeLists[index] = chunk->blocks->next;
    ++m_chunkCount;
    return chunk->blocks;
}

// The size must fall in the same class as the one given to Allocate(): a 32-byte block freed as 64
// would later be handed out for requests it cannot hold.
void b2BlockAllocator::Free(void* p, int size)
{
    if (size <= 0 || !p)
        return;
    if (size > b2_maxBlockSize) {
        b2Free(p);
        return;
    }
    const int index = s_blockSizeLookup[size];
    b2Block* block = static_cast<b2Block*>(p);
    block->next = m_freeLists[index];
    m_freeLists[index] = block;
}

void b2BlockAllocator::Clear()
{
    for (int i = 0; i < m_chunkCount; ++i)
        b2Free(m_chunks[i].blocks);
    m_chunkCount = 0;
    std::memset(m_chunks, 0, m_chunkSpace * sizeof(b2Chunk));
    // The lists point into the chunks just released, so they have to be emptied before the next
    // Allocate().
    std::memset(m_freeLists, 0, sizeof(m_freeLists));
}
