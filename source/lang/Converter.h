#pragma once

#include "lang/Object.h"

namespace lang
{

// Code-unit codec: turns one code point into units of some encoding and back.
class Converter : public Object
{
public:
    virtual ~Converter() {}

    // Reads one code point from the bytes [begin, end). Returns true with the
    // code point and the number of bytes used, or false; on failure *used says
    // how many bytes a caller should step over (0 when no byte is available).
    virtual bool decode(const void* begin, const void* end, int* used, int* codePoint) const = 0;

    // Writes one code point into the room [begin, end). Returns true with the
    // number of bytes written, or false with 0 written when the code point
    // cannot be encoded or does not fit.
    virtual bool encode(void* begin, void* end, int* written, int codePoint) const = 0;
};

} // namespace lang
