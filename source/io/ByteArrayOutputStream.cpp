/*
 * Appends written bytes to a vector reached through m_buffer, which points at m_own or at the
 * caller's vector, so write and reset work alike for both.
 */
#include "io/ByteArrayOutputStream.h"
#include "io/IOException.h"

#include <string>

namespace io
{

ByteArrayOutputStream::ByteArrayOutputStream(int capacity) : m_buffer(&m_own), m_borrowed(false)
{
    if (capacity > 0)
        m_own.reserve(size_t(capacity));
}

ByteArrayOutputStream::ByteArrayOutputStream(std::vector<unsigned char>* target)
    : m_buffer(target ? target : &m_own), m_borrowed(target != nullptr)
{
    m_buffer->clear();
}

ByteArrayOutputStream::~ByteArrayOutputStream() {}

void ByteArrayOutputStream::write(const void* data, int count)
{
    if (count <= 0)
        return;
    // Checked after the count, so a null pointer with nothing to write is accepted.
    if (!data)
        throw IOException(lang::Format("Failed to write {0} bytes to {1}", std::to_string(count), toString()));
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    m_buffer->insert(m_buffer->end(), bytes, bytes + count);
}

std::string ByteArrayOutputStream::toString() const { return "ByteArrayOutputStream"; }

void ByteArrayOutputStream::reset() { m_buffer->clear(); }

} // namespace io
