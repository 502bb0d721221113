#pragma once

#include "physics/b2Settings.h"

constexpr int b2_stackSize = 100 * 1024;  // 102,400 bytes
constexpr int b2_maxStackEntries = 32;

struct b2StackEntry {
    char* data;
    int size;         // as requested
    int capacity;     // of an overflow block: its size when taken from the C library
    bool usedMalloc;  // taken from the C library rather than the buffer
};

// Last-in, first-out allocator for the short-lived arrays of one step. Blocks
// come from a 100 KiB buffer inside the object; a request that does not fit the
// rest of the buffer is served from b2Alloc instead of failing. Such overflow
// blocks (a quarter larger than asked) are kept when freed and reused for
// later requests that fit them, so a world whose steps repeat the same demand
// reaches the C library only in its first such step; they go back with the
// allocator. Each block starts on
// a 16-byte boundary (buffer offsets are rounded up to 16), so any type may be
// stored.
class b2StackAllocator {
public:
    b2StackAllocator();
    ~b2StackAllocator();

    b2StackAllocator(const b2StackAllocator&) = delete;
    b2StackAllocator& operator=(const b2StackAllocator&) = delete;

    void* Allocate(int size);
    // Releases the most recent allocation still held. Any other pointer is
    // ignored, so a misordered free cannot corrupt the buffer.
    void Free(void* p);

    // Largest total ever held at once, in requested bytes.
    int GetMaxAllocation() const { return m_maxAllocation; }
    int GetAllocation() const { return m_allocation; }
    // First free byte of the buffer.
    int GetIndex() const { return m_index; }
    int GetEntryCount() const { return m_entryCount; }
    // Overflow blocks held for reuse.
    int GetSpareCount() const { return m_spareCount; }

private:
    alignas(b2_allocAlignment) char m_data[b2_stackSize];
    int m_index;
    int m_allocation;
    int m_maxAllocation;

    // The entry table holds 32 records inline and moves to a larger b2Alloc
    // block should more be held at once, rather than overrunning.
    b2StackEntry m_inlineEntries[b2_maxStackEntries];
    b2StackEntry* m_entries;
    int m_entryCapacity;
    int m_entryCount;

    // Freed overflow blocks (data and capacity), at most b2_maxStackEntries;
    // when full, the smallest one gives way.
    b2StackEntry m_spares[b2_maxStackEntries];
    int m_spareCount;

    // Moves the smallest spare that holds size bytes into the entry's data
    // and capacity; false when none does.
    bool TakeSpare(int size, b2StackEntry* entry);
    void KeepSpare(char* data, int capacity);
    void DropLargestSpare();
};
