/*
 * Serves reads from a byte vector held in memory, filled from a pointer, a moved vector or another
 * stream. Reading, skipping and seeking share m_position, which stays between 0 and size(), so
 * available() is their plain difference.
 */
#include "io/ByteArrayInputStream.h"

#include <climits>
#include <cstring>
#include <utility>

namespace io
{

namespace
{

const int CHUNK = 1024;

} // namespace

ByteArrayInputStream::ByteArrayInputStream() : m_position(0) {}

ByteArrayInputStream::ByteArrayInputStream(const void* data, int size, const std::string& name)
    : m_name(name), m_position(0)
{
    reset(data, size);
}

ByteArrayInputStream::ByteArrayInputStream(std::vector<unsigned char>&& bytes, const std::string& name)
    : m_bytes(std::move(bytes)), m_name(name), m_position(0)
{
    // Positions are ints.
    if (m_bytes.size() > size_t(INT_MAX))
        m_bytes.resize(size_t(INT_MAX));
}

ByteArrayInputStream::ByteArrayInputStream(InputStream& source) : ByteArrayInputStream(source, source.toString()) {}

ByteArrayInputStream::ByteArrayInputStream(InputStream& source, const std::string& name)
    : m_name(name), m_position(0)
{
    const int available = source.available();
    if (available == 0)
        return;
    // A known size is read to the end too: a source may deliver it in pieces.
    // Whatever does not arrive is cut off rather than left as zeros.
    size_t received = 0;
    for (;;) {
        // With 2500 bytes announced and 1000 delivered first, the next request is 1500 and the one
        // after is 0, which ends the loop. A negative available() means an unknown length, read
        // 1024 bytes at a time until the source gives nothing.
        const int want = available > 0 ? int(size_t(available) - received) : CHUNK;
        if (want <= 0)
            break;
        m_bytes.resize(received + size_t(want));
        const int got = source.read(m_bytes.data() + received, want);
        if (got <= 0)
            break;
        // Capped at want, so received never passes the end of the vector even if the source
        // reports more.
        received += size_t(got < want ? got : want);
    }
    m_bytes.resize(received);
}

ByteArrayInputStream::~ByteArrayInputStream() {}

void ByteArrayInputStream::reset(const void* data, int size)
{
    if (size < 0)
        size = 0;
    m_bytes.resize(size_t(size));
    if (data && size > 0)
        std::memcpy(m_bytes.data(), data, size_t(size));
    m_position = 0;
}

const void* ByteArrayInputStream::data() const { return m_bytes.empty() ? nullptr : m_bytes.data(); }

int ByteArrayInputStream::read(void* buffer, int count)
{
    const int left = size() - m_position;
    // With 10 bytes held and the position at 7, a request for 5 yields 3; a negative count yields
    // 0 and moves nothing.
    const int n = count < left ? count : left;
    if (n <= 0)
        return 0;
    std::memcpy(buffer, m_bytes.data() + m_position, size_t(n));
    m_position += n;
    return n;
}

int ByteArrayInputStream::skip(int count)
{
    const int left = size() - m_position;
    const int n = count < left ? count : left;
    if (n <= 0)
        return 0;
    m_position += n;
    return n;
}

bool ByteArrayInputStream::seek(int offset, SeekMode mode)
{
    // In 64 bits, so that offsets near the int limits cannot overflow.
    long long target;
    switch (mode) {
    case SEEKMODE_START:
        target = offset;
        break;
    case SEEKMODE_CURRENT:
        target = (long long)m_position + offset;
        break;
    case SEEKMODE_END:
        target = (long long)size() + offset;
        break;
    default:
        return true;
    }
    // With 10 bytes held, 20 before the end becomes 0 and 5 past the end becomes 10. The result
    // therefore fits an int, and read and skip never see a negative remainder.
    if (target < 0)
        target = 0;
    if (target > size())
        target = size();
    m_position = int(target);
    return true;
}

int ByteArrayInputStream::available() const { return size() - m_position; }

std::string ByteArrayInputStream::toString() const
{
    return m_name.empty() ? std::string("ByteArrayInputStream") : m_name;
}

} // namespace io
