#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pack
{

// Writes the big-endian structured resource files that game::ContainerReader
// reads: the "ZQ4T" container with its size field and {tag, length, body}
// chunks, which nest (sub-chunks of "TEXT"), or a headerless layout. Values
// out of their field's range throw lang::Exception; callers check what comes
// from a description first, so that the error can name its line.
class ContainerWriter
{
public:
    // container: start with the magic and a size field that finish() fills.
    explicit ContainerWriter(bool container = true);

    ContainerWriter& i8(int value);
    // -32768 to 32767.
    ContainerWriter& i16(int value);
    // 0 to 65535 (code points of glyph records).
    ContainerWriter& u16(int value);
    ContainerWriter& i32(int32_t value);
    // An int16 byte count (at most 32767) and the bytes.
    ContainerWriter& utf(const std::string& text);
    ContainerWriter& raw(const void* bytes, size_t size);

    // Opens a chunk: its tag and a length field that endChunk fills with the
    // bytes written since. Chunks nest.
    void beginChunk(const char (&tag)[5]);
    void endChunk();

    // Fills the size field; every chunk must be closed. The file's bytes.
    const std::vector<unsigned char>& finish();
    // The bytes written so far.
    const std::vector<unsigned char>& bytes() const { return m_bytes; }

    // Writes bytes to path through path.tmp and a rename, so a failure leaves
    // an existing file as it was. Throws lang::Exception naming the path.
    static void writeFile(const std::string& path, const std::vector<unsigned char>& bytes);

    static const int MAX_UTF_BYTES = 32767;

private:
    std::vector<unsigned char> m_bytes;
    std::vector<size_t> m_open;
    bool m_container;

    void put32At(size_t at, uint32_t value);
};

} // namespace pack
