/*
 * Decodes big-endian numbers and length-prefixed strings from a wrapped stream. Every typed read
 * ends in readFully, which keeps calling read until all its bytes have arrived or throws.
 * Multi-byte numbers pass through readBE for the byte order, and the readUTF variants take their
 * length from readLength first. Nothing is read ahead, so the position is that of the wrapped
 * stream, and bytes taken before a failure stay consumed.
 */
#include "io/DataInputStream.h"
#include "io/IOException.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace io
{

namespace
{

bool hostIsLittleEndian()
{
    // The low byte of 1 comes first in memory only on a little-endian host, so the first byte is 1
    // there and 0 on a big-endian one.
    const uint16_t probe = 1;
    return *reinterpret_cast<const unsigned char*>(&probe) == 1;
}

const int CHARS_CHUNK = 249;

} // namespace

DataInputStream::DataInputStream(InputStream& stream) : InputStream(stream) {}

DataInputStream::DataInputStream(lang::Ptr<InputStream> stream) : InputStream(stream) {}

DataInputStream::~DataInputStream() {}

int DataInputStream::read(void* buffer, int count) { return InputStream::read(buffer, count); }

int DataInputStream::skip(int count) { return InputStream::skip(count); }

bool DataInputStream::seek(int offset, SeekMode mode) { return InputStream::seek(offset, mode); }

int DataInputStream::readFully(void* buffer, int count)
{
    unsigned char* out = static_cast<unsigned char*>(buffer);
    int done = 0;
    while (done < count) {
        const int got = read(out + done, count - done);
        // A result of 0 means the end of the data; throwing on it also keeps the loop from running
        // forever.
        if (got <= 0)
            throw IOException(lang::Format("Unexpected end of file in {0}.", toString()));
        done += std::min(got, count - done);
    }
    return count < 0 ? 0 : count;
}

void DataInputStream::readBE(void* buffer, int size)
{
    readFully(buffer, size);
    // The bytes 01 02 mean 258; a little-endian host needs them stored as 02 01, hence the
    // reversal. A single byte has no order.
    if (size > 1 && hostIsLittleEndian()) {
        unsigned char* bytes = static_cast<unsigned char*>(buffer);
        std::reverse(bytes, bytes + size);
    }
}

bool DataInputStream::readBoolean()
{
    unsigned char b = 0;
    readFully(&b, 1);
    return b != 0;
}

int DataInputStream::readByte()
{
    unsigned char b = 0;
    readFully(&b, 1);
    return b;
}

char DataInputStream::readChar()
{
    unsigned char b = 0;
    readFully(&b, 1);
    return static_cast<char>(static_cast<signed char>(b));
}

short DataInputStream::readShort()
{
    int16_t v = 0;
    readBE(&v, sizeof v);
    return v;
}

int DataInputStream::readInt()
{
    int32_t v = 0;
    readBE(&v, sizeof v);
    return v;
}

float DataInputStream::readFloat()
{
    static_assert(sizeof(float) == 4, "IEEE single expected");
    float v = 0;
    readBE(&v, sizeof v);
    return v;
}

double DataInputStream::readDouble()
{
    static_assert(sizeof(double) == 8, "IEEE double expected");
    double v = 0;
    readBE(&v, sizeof v);
    return v;
}

int DataInputStream::readLength()
{
    const int length = readShort();
    // The prefix is read as a signed short, so 7F FF gives the longest length, 32767, while 80 00
    // gives -32768 and is refused.
    if (length < 0)
        throw IOException(lang::Format("Invalid UTF-8 data in {0}.", toString()));
    return length;
}

std::string DataInputStream::readUTF()
{
    const int length = readLength();
    if (length == 0)
        return std::string();
    // The scratch buffer only grows and is reused by later calls.
    if (m_scratch.size() < size_t(length) + 1)
        m_scratch.resize(size_t(length) + 1);
    readFully(m_scratch.data(), length);
    return std::string(reinterpret_cast<const char*>(m_scratch.data()), size_t(length));
}

int DataInputStream::readUTF(char* buffer, int size)
{
    const int length = readLength();
    // Equality is refused too, because the closing zero needs a place: a size of 8 takes at most 7
    // bytes. The prefix is already consumed when this throws.
    if (length >= size)
        throw IOException(
            lang::Format("Too small buffer ({0}) for UTF-8 data in {1}.", std::to_string(size), toString()));
    readFully(buffer, length);
    buffer[length] = 0;
    return length;
}

void DataInputStream::readUTF(std::vector<char>& out)
{
    const int length = readLength();
    out.resize(size_t(length) + 1);
    readFully(out.data(), length);
    out[size_t(length)] = 0;
}

std::string DataInputStream::readChars(int count)
{
    std::string result;
    char chunk[CHARS_CHUNK];
    int inChunk = 0;
    auto flush = [&]() {
        // A chunk counts up to its first zero byte only.
        result.append(chunk, strnlen(chunk, size_t(inChunk)));
        inChunk = 0;
    };
    // All count bytes are consumed even where zeros shorten the result. A count of 300 is flushed
    // as 249 bytes and then 51, each cut on its own.
    for (int i = 0; i < count; ++i) {
        chunk[inChunk++] = readChar();
        if (inChunk == CHARS_CHUNK)
            flush();
    }
    if (inChunk > 0)
        flush();
    return result;
}

} // namespace io
