#include "physics/b2StackAllocator.h"

#include <cstring>

namespace {

int RoundUp(int size)
{
    return (size + b2_allocAlignment - 1) & ~(b2_allocAlignment - 1);
}

} // namespace

b2StackAllocator::b2StackAllocator()
    : m_index(0), m_allocation(0), m_maxAllocation(0),
      m_entries(m_inlineEntries), m_entryCapacity(b2_maxStackEntries), m_entryCount(0)
{
}

b2StackAllocator::~b2StackAllocator()
{
    // Blocks still held from the C library belong to callers that broke the
    // last-in, first-out rule; give them back rather than leak them.
    for (int i = 0; i < m_entryCount; ++i) {
        if (m_entries[i].usedMalloc)
            b2Free(m_entries[i].data);
    }
    if (m_entries != m_inlineEntries)
        b2Free(m_entries);
}

void* b2StackAllocator::Allocate(int size)
{
    if (size < 0)
        size = 0;

    if (m_entryCount == m_entryCapacity) {
        const int capacity = 2 * m_entryCapacity;
        b2StackEntry* entries = static_cast<b2StackEntry*>(b2Alloc(capacity * static_cast<int>(sizeof(b2StackEntry))));
        std::memcpy(entries, m_entries, m_entryCount * sizeof(b2StackEntry));
        if (m_entries != m_inlineEntries)
            b2Free(m_entries);
        m_entries = entries;
        m_entryCapacity = capacity;
    }

    b2StackEntry* entry = m_entries + m_entryCount;
    entry->size = size;
    if (size <= b2_stackSize && m_index + RoundUp(size) <= b2_stackSize) {
        entry->data = m_data + m_index;
        entry->usedMalloc = false;
        m_index += RoundUp(size);
    } else {
        entry->data = static_cast<char*>(b2Alloc(size));
        entry->usedMalloc = true;
    }

    m_allocation += size;
    if (m_allocation > m_maxAllocation)
        m_maxAllocation = m_allocation;
    ++m_entryCount;
    return entry->data;
}

void b2StackAllocator::Free(void* p)
{
    if (m_entryCount == 0)
        return;
    b2StackEntry* entry = m_entries + m_entryCount - 1;
    if (p != entry->data)
        return;
    if (entry->usedMalloc)
        b2Free(p);
    else
        m_index -= RoundUp(entry->size);
    m_allocation -= entry->size;
    --m_entryCount;
}
