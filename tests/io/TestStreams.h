/*
 * Gives tests a source that is slow in a controlled way: a stream over bytes in memory that
 * returns short reads, and a maker of patterned bytes to fill it with. Reading and skipping move
 * one shared position, so skipped bytes are not read later.
 */
#pragma once

#include "io/InputStream.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace testing_io
{

// A source that hands out its bytes at most `step` at a time and reports a
// chosen available() value, like a socket or a pipe would.
class TrickleStream : public io::InputStream
{
public:
    TrickleStream(std::vector<unsigned char> bytes, int step, int reportedAvailable, std::string name = "trickle")
        : m_bytes(std::move(bytes)), m_step(step), m_available(reportedAvailable), m_name(std::move(name))
    {
    }

    int read(void* buffer, int count) override
    {
        ++reads;
        const int left = int(m_bytes.size()) - m_position;
        // With 10 bytes and a step of 4, reads of 8 give 4, 4, 2 and then 0. A count or step of
        // zero or less also gives 0 and moves nothing.
        const int n = std::min({count, left, m_step});
        if (n <= 0)
            return 0;
        std::memcpy(buffer, m_bytes.data() + m_position, size_t(n));
        m_position += n;
        return n;
    }
    int skip(int count) override
    {
        // The step does not limit a skip, only the bytes left do; a negative count moves nothing.
        const int n = std::max(0, std::min(count, int(m_bytes.size()) - m_position));
        m_position += n;
        return n;
    }
    bool seek(int, SeekMode) override { return false; }
    int available() const override { return m_available; }
    std::string toString() const override { return m_name; }

    // Counts the calls of read, those that return 0 included.
    int reads = 0;

private:
    std::vector<unsigned char> m_bytes;
    int m_position = 0;
    int m_step;
    int m_available;
    std::string m_name;
};

// Byte i is i * 7 + 1 modulo 256: 1, 8, 15 and so on. No value repeats within 256 bytes, so a
// misplaced piece shows. n must not be negative.
inline std::vector<unsigned char> counting(int n)
{
    std::vector<unsigned char> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = static_cast<unsigned char>(i * 7 + 1);
    return v;
}

} // namespace testing_io
