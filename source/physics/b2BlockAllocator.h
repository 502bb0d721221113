#pragma once

constexpr int b2_chunkSize = 4096;
constexpr int b2_maxBlockSize = 640;
constexpr int b2_blockSizes = 14;
constexpr int b2_chunkArrayIncrement = 128;

struct b2Block;
struct b2Chunk;

// Small-object allocator: 14 size classes (16 to 640 bytes) cut from
// 4096-byte chunks, with one free list per class. Memory returns to the C
// library only on Clear or destruction. Every class is a multiple of 16, so
// every block is aligned for any type. Requests above 640 bytes are passed to
// b2Alloc and their frees to b2Free; such blocks are not chunk memory, so
// Clear and destruction do not give them back.
class b2BlockAllocator {
public:
    b2BlockAllocator();
    ~b2BlockAllocator();

    b2BlockAllocator(const b2BlockAllocator&) = delete;
    b2BlockAllocator& operator=(const b2BlockAllocator&) = delete;

    // Size 0 (or less) gives null.
    void* Allocate(int size);
    // size must be the size that was asked for; size 0 or a null block does nothing.
    void Free(void* p, int size);
    // Gives every chunk back; blocks handed out before become invalid.
    void Clear();

    int GetChunkCount() const { return m_chunkCount; }
    int GetChunkCapacity() const { return m_chunkSpace; }

    // Block size of the class that serves a request: 0 for size 0, and 0 for
    // sizes above 640, which are not served from chunks.
    static int GetClassSize(int size);

private:
    b2Chunk* m_chunks;
    int m_chunkCount;
    int m_chunkSpace;
    b2Block* m_freeLists[b2_blockSizes];
};
