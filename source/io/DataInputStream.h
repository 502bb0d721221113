#pragma once

#include "io/DataInput.h"
#include "io/InputStream.h"

#include <string>
#include <vector>

namespace io
{

// Reads big-endian integers, IEEE floats and length-prefixed strings from
// another stream. Every typed read fails with io::IOException
// "Unexpected end of file in {0}." when the data ends early; messages name
// the wrapped stream.
class DataInputStream : public InputStream, public DataInput
{
public:
    // Reads from stream without owning it.
    explicit DataInputStream(InputStream& stream);
    // Reads from stream and keeps it alive.
    explicit DataInputStream(lang::Ptr<InputStream> stream);
    ~DataInputStream() override;

    int read(void* buffer, int count) override;
    int skip(int count) override;
    bool seek(int offset, SeekMode mode) override;
    using InputStream::available;
    using InputStream::toString;

    // Reads until count bytes arrived (the wrapped stream may deliver them in
    // pieces) and returns count; throws at the end of the data.
    int readFully(void* buffer, int count) override;
    bool readBoolean() override;
    // One byte, 0 to 255.
    int readByte() override;
    // One byte, -128 to 127.
    char readChar() override;
    // count characters; each chunk of 249 is cut at its first zero byte.
    std::string readChars(int count) override;
    double readDouble() override;
    float readFloat() override;
    int readInt() override;
    short readShort() override;
    // A 16-bit length L (at most 32767) and L bytes taken as they are.
    std::string readUTF() override;
    // Stores the L bytes and a zero in buffer and returns L; throws
    // "Too small buffer ({0}) for UTF-8 data in {1}." unless L < size.
    int readUTF(char* buffer, int size) override;
    // Resizes out to L + 1 and stores the L bytes and a zero.
    void readUTF(std::vector<char>& out);

    // Reads size bytes fully and turns them from big-endian to host order.
    void readBE(void* buffer, int size);

private:
    std::vector<unsigned char> m_scratch;

    int readLength();
};

} // namespace io
