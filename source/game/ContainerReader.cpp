#include "game/ContainerReader.h"
#include "io/BundleInputStream.h"
#include "io/IOException.h"

#include <vector>

namespace game
{

ContainerReader::ContainerReader(const std::string& fileName)
    : m_data(m_bytes), m_fileName(fileName), m_container(false)
{
    io::BundleInputStream in(fileName);
    std::vector<unsigned char> bytes(size_t(in.available() > 0 ? in.available() : 0));
    int got = 0;
    while (got < int(bytes.size())) {
        const int n = in.read(bytes.data() + got, int(bytes.size()) - got);
        if (n <= 0)
            break;
        got += n;
    }
    m_bytes.reset(bytes.data(), got);
}

ContainerReader::ContainerReader(io::InputStream& stream)
    : m_bytes(stream), m_data(m_bytes), m_fileName(stream.toString()), m_container(false)
{
}

ContainerReader::ContainerReader(const void* bytes, int size, const std::string& fileName)
    : m_bytes(bytes, size), m_data(m_bytes), m_fileName(fileName), m_container(false)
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
    if (remaining() <= 0)
        return false;
    chunkTag = m_data.readInt();
    length = m_data.readInt();
    if (length < 0 || length > remaining())
        fail();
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
        if (length < 2)
            fail();
        const int v = m_data.readShort();
        if (v >= minVersion && v <= maxVersion) {
            if (version)
                *version = v;
            return true;
        }
        skip(length - 2);
    }
    return false;
}

void ContainerReader::skip(int bytes)
{
    if (bytes < 0 || bytes > remaining())
        fail();
    m_data.skip(bytes);
}

int ContainerReader::checkCount(int count, int minRecordBytes)
{
    if (count <= 0)
        return 0;
    if (int64_t(count) * minRecordBytes > remaining())
        fail();
    return count;
}

} // namespace game
