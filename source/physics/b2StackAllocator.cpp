/*
 * Serves short-lived blocks in last-in, first-out order from a buffer inside the object, and from
 * b2Alloc when the buffer's rest is too small. Allocate records each block in the entry table, and
 * Free looks only at the newest record to decide where the block goes back. Overflow blocks pass
 * through the spare table between uses: KeepSpare files them and TakeSpare hands them out again.
 * The destructor returns what is left in both tables.
 */
#include "physics/b2StackAllocator.h"

#include <climits>
#include <cstring>

namespace {

// Works because the alignment is a power of two: 20 becomes 35 & ~15 = 32, while 0 and 32 stay as
// they are.
int RoundUp(int size)
{
    return (size + b2_allocAlignment - 1) & ~(b2_allocAlignment - 1);
}

} // namespace

b2StackAllocator::b2StackAllocator()
    : m_index(0), m_allocation(0), m_maxAllocation(0),
      m_entries(m_inlineEntries), m_entryCapacity(b2_maxStackEntries), m_entryCount(0), m_spareCount(0)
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
    for (int i = 0; i < m_spareCount; ++i)
        b2Free(m_spares[i].data);
}

// Best fit, so larger spares stay available for larger requests.
bool b2StackAllocator::TakeSpare(int size, b2StackEntry* entry)
{
    int best = -1;
    for (int i = 0; i < m_spareCount; ++i) {
        if (m_spares[i].capacity >= size && (best < 0 || m_spares[i].capacity < m_spares[best].capacity))
            best = i;
    }
    if (best < 0)
        return false;
    entry->data = m_spares[best].data;
    entry->capacity = m_spares[best].capacity;
    // The last record fills the gap, so the spares are in no particular order and the searches
    // have to scan them all.
    m_spares[best] = m_spares[--m_spareCount];
    return true;
}

void b2StackAllocator::DropLargestSpare()
{
    if (m_spareCount == 0)
        return;
    int largest = 0;
    for (int i = 1; i < m_spareCount; ++i) {
        if (m_spares[i].capacity > m_spares[largest].capacity)
            largest = i;
    }
    b2Free(m_spares[largest].data);
    m_spares[largest] = m_spares[--m_spareCount];
}

void b2StackAllocator::KeepSpare(char* data, int capacity)
{
    if (m_spareCount < b2_maxStackEntries) {
        m_spares[m_spareCount].data = data;
        m_spares[m_spareCount].capacity = capacity;
        ++m_spareCount;
        return;
    }
    int smallest = 0;
    for (int i = 1; i < m_spareCount; ++i) {
        if (m_spares[i].capacity < m_spares[smallest].capacity)
            smallest = i;
    }
    // With a full table only a block larger than the smallest spare is worth keeping; an equal one
    // is released.
    if (m_spares[smallest].capacity >= capacity) {
        b2Free(data);
        return;
    }
    b2Free(m_spares[smallest].data);
    m_spares[smallest].data = data;
    m_spares[smallest].capacity = capacity;
}

void* b2StackAllocator::Allocate(int size)
{
    if (size < 0)
        size = 0;

    // Growth comes before the entry pointer is taken, since it moves the table.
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
    // The first test keeps RoundUp and the sum from overflowing on huge sizes.
    if (size <= b2_stackSize && m_index + RoundUp(size) <= b2_stackSize) {
        entry->data = m_data + m_index;
        entry->capacity = 0;
        entry->usedMalloc = false;
        m_index += RoundUp(size);
    } else {
        entry->usedMalloc = true;
        if (!TakeSpare(size, entry)) {
            // Every spare is too small for a demand that has grown: give the
            // largest back and take a new block with a quarter to spare, so a
            // slowly growing world does not reach the C library every step.
            DropLargestSpare();
            // For 110,000 bytes this gives 137,500, rounded up to 137,504. Near INT_MAX the extra
            // quarter is left out, as the sum would overflow.
            entry->capacity = size <= INT_MAX - size / 4 - b2_allocAlignment ? RoundUp(size + size / 4) : size;
            entry->data = static_cast<char*>(b2Alloc(entry->capacity));
        }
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
    // The index drops by the rounded size, exactly what Allocate added, while m_allocation counts
    // requested bytes: 20 bytes move them by 32 and 20.
    if (entry->usedMalloc)
        KeepSpare(entry->data, entry->capacity);
    else
        m_index -= RoundUp(entry->size);
    m_allocation -= entry->size;
    --m_entryCount;
}
