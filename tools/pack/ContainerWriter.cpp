/*
 * Builds a big-endian byte image in memory and can save such bytes to disk. Values are appended to
 * one growing vector, while length fields are first written as zero and patched in place once the
 * size is known. A stack of open chunk positions pairs each endChunk() with the latest
 * beginChunk() still open, and finish() refuses to hand out the bytes while that stack is not
 * empty.
 */
#include "ContainerWriter.h"

#include "lang/Exception.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace pack
{

ContainerWriter::ContainerWriter(bool container) : m_container(container)
{
    if (container)
        raw("ZQ4T", 4).i32(0);
}

// Takes both signed and unsigned bytes, so -1 and 255 are both stored as FF.
ContainerWriter& ContainerWriter::i8(int value)
{
    if (value < -128 || value > 255)
        throw lang::Exception(lang::Format("Value {0} does not fit in 8 bits", value));
    m_bytes.push_back((unsigned char)value);
    return *this;
}

ContainerWriter& ContainerWriter::i16(int value)
{
    if (value < -32768 || value > 32767)
        throw lang::Exception(lang::Format("Value {0} does not fit in a signed 16-bit field", value));
    // High byte first; the cast keeps the low 8 bits, so -2 becomes FF FE.
    m_bytes.push_back((unsigned char)(value >> 8));
    m_bytes.push_back((unsigned char)value);
    return *this;
}

ContainerWriter& ContainerWriter::u16(int value)
{
    if (value < 0 || value > 65535)
        throw lang::Exception(lang::Format("Value {0} does not fit in an unsigned 16-bit field", value));
    m_bytes.push_back((unsigned char)(value >> 8));
    m_bytes.push_back((unsigned char)value);
    return *this;
}

ContainerWriter& ContainerWriter::i32(int32_t value)
{
    const uint32_t v = uint32_t(value);
    for (int shift = 24; shift >= 0; shift -= 8)
        m_bytes.push_back((unsigned char)(v >> shift));
    return *this;
}

ContainerWriter& ContainerWriter::utf(const std::string& text)
{
    if (text.size() > size_t(MAX_UTF_BYTES))
        throw lang::Exception(
            lang::Format("String of {0} bytes is longer than 32767 bytes", std::to_string(text.size())));
    i16(int(text.size()));
    return raw(text.data(), text.size());
}

ContainerWriter& ContainerWriter::raw(const void* bytes, size_t size)
{
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    m_bytes.insert(m_bytes.end(), b, b + size);
    return *this;
}

void ContainerWriter::put32At(size_t at, uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        m_bytes[at + size_t(k)] = (unsigned char)(value >> (24 - 8 * k));
}

void ContainerWriter::beginChunk(const char (&tag)[5])
{
    raw(tag, 4).i32(0);
    // Remembers where the body starts, just past the length field, so that field is found at this
    // position minus 4.
    m_open.push_back(m_bytes.size());
}

void ContainerWriter::endChunk()
{
    if (m_open.empty())
        throw lang::Exception("No chunk is open");
    const size_t start = m_open.back();
    m_open.pop_back();
    // Counts the body without the chunk's own tag and length, but with the whole of a nested
    // chunk: one with a 6-byte body adds 14.
    const size_t length = m_bytes.size() - start;
    if (length > 0x7fffffffu)
        throw lang::Exception("Chunk longer than 2 GB");
    put32At(start - 4, uint32_t(length));
}

const std::vector<unsigned char>& ContainerWriter::finish()
{
    if (!m_open.empty())
        throw lang::Exception(lang::Format("{0} chunks are still open", int(m_open.size())));
    // The size field follows the 4-byte magic and leaves out these first 8 bytes, so 30 bytes in
    // total give 22.
    if (m_container)
        put32At(4, uint32_t(m_bytes.size() - 8));
    return m_bytes;
}

void ContainerWriter::writeFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Closing flushes the buffer, so a late write error shows in the check below, before the
        // rename.
        out.close();
        if (!out) {
            std::remove(tmp.c_str());
            throw lang::Exception(lang::Format("Cannot write {0}", path));
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        throw lang::Exception(lang::Format("Cannot write {0}", path));
    }
}

} // namespace pack
