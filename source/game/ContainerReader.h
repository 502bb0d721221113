#pragma once

#include "io/ByteArrayInputStream.h"
#include "io/DataInputStream.h"
#include "lang/Ptr.h"

#include <cstdint>
#include <string>

namespace game
{

// Reads a structured resource file held whole in memory: the "ZQ4T" chunk
// container, or one of the older headerless layouts. All values are big-endian;
// strings are an int16 byte count and the bytes (data().readUTF()).
//
// Container layout: int32 magic "ZQ4T"; uint32 size, the bytes after it (a
// sanity check only: the walk goes on until no byte remains); then chunks
// {int32 tag, int32 length, body}. Every body a reader knows starts with an
// int16 version. The length of a chunk whose body is read is not used: the
// next chunk starts where the body's last field ended, and a body that runs out
// ends in the data reader's message. Unknown tags and versions a reader does
// not accept are passed over by their length.
//
// A chunk reader, sheets for example:
//
//     ContainerReader file(fileName);               // the bundle file, read whole
//     if (file.readHeader()) {                      // magic found and size checked
//         while (file.findChunk(ContainerReader::tag("SPRT"), 1, 1))
//             readSheetBody(file);                  // from just after the version
//     } else {
//         readSheetBody(file);                      // headerless, from offset 0
//     }
//
// A reader of nested chunks (the "TEXT" chunk's sub-chunks) walks them with
// nextChunk and skip, which apply the same rules.
//
// Lengths and counts in a file are untrusted. Passing over a negative length
// or past the end of the data throws io::IOException "Malformed ZQ4T file: {0}"
// ("Malformed file: {0}" for a headerless file) naming the file; a record count
// of 0 or less reads no record. Data that ends inside a field throws the data
// reader's "Unexpected end of file in {0}." and a negative string length its
// "Invalid UTF-8 data in {0}."; the in-memory copy carries the file's name, so
// these name the file too. Nothing is read past the copy.
class ContainerReader
{
public:
    // The declared size compared with the bytes after it as an unsigned number
    // (sheets, composite sprites, fonts) or as a signed one (localisation, where
    // a size with the top bit set passes).
    enum SizeCheck
    {
        SIZE_UNSIGNED,
        SIZE_SIGNED
    };

    // Four ASCII characters in file order as one big-endian int32.
    static constexpr int32_t tag(const char (&text)[5])
    {
        return int32_t(uint32_t((unsigned char)text[0]) << 24 | uint32_t((unsigned char)text[1]) << 16 |
            uint32_t((unsigned char)text[2]) << 8 | uint32_t((unsigned char)text[3]));
    }
    // "ZQ4T".
    static constexpr int32_t MAGIC = 0x5A513454;

    // The largest resource file that is read (16 MiB): the game's own are a
    // few kilobytes. A larger one throws io::IOException naming it (io::readAll).
    static const size_t MAX_FILE_SIZE = size_t(16) << 20;

    // Reads the bundle file whole; every message names fileName. Open failures
    // pass out.
    explicit ContainerReader(const std::string& fileName);
    // Copies what is left of the stream; every message names stream.toString().
    explicit ContainerReader(io::InputStream& stream);
    // Copies size bytes, as if read from the file fileName.
    ContainerReader(const void* bytes, int size, const std::string& fileName);
    ContainerReader(const ContainerReader&) = delete;
    ContainerReader& operator=(const ContainerReader&) = delete;
    ~ContainerReader();

    // The big-endian reader over the copy, at the current position.
    io::DataInputStream& data() { return m_data; }
    const std::string& fileName() const { return m_fileName; }
    // Bytes left after the current position.
    int remaining() const { return m_bytes->available(); }

    // Reads the first int32. The magic: checks the size field and returns true,
    // positioned at the first chunk; anything else: rewinds to offset 0 for the
    // headerless layout and returns false. Fewer than four bytes throw
    // "Unexpected end of file in {0}.".
    bool readHeader(SizeCheck check = SIZE_UNSIGNED);
    // As readHeader, for files that exist only as containers: a missing magic
    // throws "Malformed ZQ4T file: {0}".
    void requireHeader(SizeCheck check = SIZE_UNSIGNED);
    // Whether readHeader found the magic.
    bool isContainer() const { return m_container; }

    // Passes over chunks until one with the tag and a version from minVersion to
    // maxVersion; stores the version (when version is not null) and returns true
    // positioned just after it. False when the data end first.
    bool findChunk(int32_t chunkTag, int minVersion, int maxVersion, int* version = nullptr);
    // Reads the next chunk's tag and length; false when no byte remains. The
    // length is checked only when the chunk is passed over (skip).
    bool nextChunk(int32_t& chunkTag, int32_t& length);
    // Passes over bytes, which must lie inside the data.
    void skip(int bytes);
    // A record count read from the file: 0 or negative reads none.
    static int records(int count) { return count > 0 ? count : 0; }

    // Throws the malformed-file io::IOException naming the file.
    [[noreturn]] void fail() const;

private:
    lang::Ptr<io::ByteArrayInputStream> m_bytes;
    io::DataInputStream m_data;
    std::string m_fileName;
    bool m_container;

    void checkSize(SizeCheck check);
};

} // namespace game
