/*
 * Copies a whole resource into memory and walks its chunks by a single read position. The header
 * check comes first and either leaves that position at the first chunk or rewinds it for the
 * headerless layout. Chunk search then alternates between reading tags and passing over bodies,
 * and its caller must read an accepted body to the end before searching again.
 */
#include "game/ContainerReader.h"
#include "io/BundleInputStream.h"
#include "io/IOException.h"
#include "io/ReadAll.h"

namespace game
{

namespace
{

// The in-memory copy carries the file's name, which the data reader's messages
// then show.
lang::Ptr<io::ByteArrayInputStream> copyOfBundleFile(const std::string& fileName)
{
    io::BundleInputStream file(fileName);
    return lang::Ptr<io::ByteArrayInputStream>(
        new io::ByteArrayInputStream(io::readAll(file, ContainerReader::MAX_FILE_SIZE), fileName));
}

lang::Ptr<io::ByteArrayInputStream> copyOf(io::InputStream& stream)
{
    return lang::Ptr<io::ByteArrayInputStream>(
        new io::ByteArrayInputStream(io::readAll(stream, ContainerReader::MAX_FILE_SIZE), stream.toString()));
}

} // namespace

// The initialisers rely on the declaration order: the data reader is built on the copy, so the
// copy must exist first.
ContainerReader::ContainerReader(const std::string& fileName)
    : m_bytes(copyOfBundleFile(fileName)), m_data(*m_bytes), m_fileName(fileName), m_container(false)
{
}

ContainerReader::ContainerReader(io::InputStream& stream)
    : m_bytes(copyOf(stream)), m_data(*m_bytes), m_fileName(stream.toString()),
      m_container(false)
{
}

ContainerReader::ContainerReader(const void* bytes, int size, const std::string& fileName)
    : m_bytes(new io::ByteArrayInputStream(bytes, size, fileName)), m_data(*m_bytes), m_fileName(fileName),
      m_container(false)
{
}

ContainerReader::~ContainerReader() {}

void ContainerReader::fail() const
{
    if (m_container)
        throw io::IOException(lang::Format("Malformed ZQ4T file: {0}", m_fileName));
    throw io::IOException(lang::Format("Malformed file: {0}", m_fileName));
}

void ContainerReader::checkSize(SizeCheck check)
{
    const int32_t size = m_data.readInt();
    const int left = remaining();
    // A size field of 0xFFFFFFFF is -1 when signed and passes, but 4294967295 when unsigned and
    // fails. The bytes left are counted after the size field itself.
    const bool tooLarge = check == SIZE_SIGNED ? size > left : uint32_t(size) > uint32_t(left);
    if (tooLarge)
        fail();
}

bool ContainerReader::readHeader(SizeCheck check)
{
    if (m_data.readInt() != MAGIC) {
        m_data.seek(0, io::InputStream::SEEKMODE_START);
        return false;
    }
    // Set before the size check, so that a failure there already gives the container message.
    m_container = true;
    checkSize(check);
    return true;
}

void ContainerReader::requireHeader(SizeCheck check)
{
    if (!readHeader(check)) {
        m_container = true;
        fail();
    }
}

bool ContainerReader::nextChunk(int32_t& chunkTag, int32_t& length)
{
    // Only an exact end of data finishes the walk quietly; one to seven stray bytes make the reads
    // below throw.
    if (remaining() <= 0)
        return false;
    chunkTag = m_data.readInt();
    length = m_data.readInt();
    return true;
}

bool ContainerReader::findChunk(int32_t chunkTag, int minVersion, int maxVersion, int* version)
{
    int32_t t = 0;
    int32_t length = 0;
    while (nextChunk(t, length)) {
        if (t != chunkTag) {
            skip(length);
            continue;
        }
        // The version is part of the body and counted in its length: for an unaccepted version in
        // a chunk of length 10, 8 bytes remain to be passed over.
        const int v = m_data.readShort();
        if (v >= minVersion && v <= maxVersion) {
            if (version)
                *version = v;
            return true;
        }
        // The rest of the chunk; a length below the version's two bytes has no
        // rest to pass over.
        if (length < 2)
            fail();
        skip(length - 2);
    }
    return false;
}

void ContainerReader::skip(int bytes)
{
    // A length with its top bit set arrives as a negative number, which would otherwise pass the
    // upper limit.
    if (bytes < 0 || bytes > remaining())
        fail();
    m_data.skip(bytes);
}

} // namespace game
