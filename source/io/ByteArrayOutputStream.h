#pragma once

#include "io/OutputStream.h"

#include <string>
#include <vector>

namespace io
{

// An output stream that appends every byte to a vector, its own or the
// caller's.
class ByteArrayOutputStream : public OutputStream
{
public:
    // Writes into a vector of its own, with room reserved for capacity bytes.
    explicit ByteArrayOutputStream(int capacity = 0);
    // Writes into target, which is emptied at once and outlives the stream
    // (a null target falls back to a vector of the stream's own).
    explicit ByteArrayOutputStream(std::vector<unsigned char>* target);
    ~ByteArrayOutputStream() override;

    // Appends count bytes; a count of 0 or less writes nothing.
    void write(const void* data, int count) override;
    // "ByteArrayOutputStream".
    std::string toString() const override;

    // Empties the vector; its capacity stays.
    void reset();
    // The vector that receives the bytes.
    const std::vector<unsigned char>& data() const { return *m_buffer; }
    int size() const { return int(m_buffer->size()); }
    // True when the vector is the caller's.
    bool borrowed() const { return m_borrowed; }

private:
    std::vector<unsigned char> m_own;
    std::vector<unsigned char>* m_buffer;
    bool m_borrowed;
};

} // namespace io
