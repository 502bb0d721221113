#pragma once

#include <string>

namespace io
{

// Typed big-endian reads. io::DataInputStream implements it; readers that
// only need the typed reads may take this interface. Objects are never
// deleted through it.
class DataInput
{
public:
    virtual int skip(int count) = 0;
    virtual int read(void* buffer, int count) = 0;
    virtual int readFully(void* buffer, int count) = 0;
    virtual bool readBoolean() = 0;
    virtual int readByte() = 0;
    virtual char readChar() = 0;
    virtual std::string readChars(int count) = 0;
    virtual double readDouble() = 0;
    virtual float readFloat() = 0;
    virtual int readInt() = 0;
    virtual short readShort() = 0;
    virtual std::string readUTF() = 0;
    virtual int readUTF(char* buffer, int size) = 0;

protected:
    ~DataInput() {}
};

} // namespace io
