#pragma once

#include <cstdint>
#include <vector>

namespace gr
{

// Scratch memory of the triangle sorts, one per context so that sorting a frame's
// primitives allocates only when a larger primitive comes along. The floats sit at the
// start of the storage, the 16-bit entries right behind them.
class SortBuffer
{
public:
    SortBuffer() = default;
    SortBuffer(const SortBuffer&) = delete;
    SortBuffer& operator=(const SortBuffer&) = delete;

    // Resizes the storage to 4 x floatCount + 2 x shortCount + 4 bytes (new bytes are 0)
    // and points distances() at its start and order() behind the floats. Earlier
    // pointers are invalid afterwards.
    void reset(int shortCount, int floatCount);

    uint16_t* order() const { return m_order; }
    float* distances() const { return m_distances; }
    // Bytes of storage held right now.
    int size() const { return static_cast<int>(m_storage.size()); }

private:
    std::vector<uint8_t> m_storage;
    uint16_t* m_order = nullptr;
    float* m_distances = nullptr;
};

// Orders triangle numbers by ascending distance.
class SortLess
{
public:
    explicit SortLess(const float* distances) : m_distances(distances) {}
    bool operator()(uint16_t a, uint16_t b) const { return m_distances[a] < m_distances[b]; }

private:
    const float* m_distances;
};

// Orders triangle numbers by descending distance.
class SortGreater
{
public:
    explicit SortGreater(const float* distances) : m_distances(distances) {}
    bool operator()(uint16_t a, uint16_t b) const { return m_distances[a] > m_distances[b]; }

private:
    const float* m_distances;
};

} // namespace gr
