#include "gr/SortBuffer.h"

#include <algorithm>

namespace gr
{

void SortBuffer::reset(int shortCount, int floatCount)
{
    shortCount = std::max(shortCount, 0);
    floatCount = std::max(floatCount, 0);
    m_storage.resize(4 * static_cast<size_t>(floatCount) + 2 * static_cast<size_t>(shortCount) + 4);
    // The vector's memory comes from operator new, aligned for floats; the floats are
    // a multiple of 4 bytes long, so the 16-bit entries behind them are aligned too.
    m_distances = reinterpret_cast<float*>(m_storage.data());
    m_order = reinterpret_cast<uint16_t*>(m_storage.data() + 4 * static_cast<size_t>(floatCount));
}

} // namespace gr
