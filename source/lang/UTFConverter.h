#pragma once

#include "lang/Converter.h"

namespace lang
{

// ASCII, UTF-8, UTF-16 and UTF-32 codec. Decoding is strict: malformed UTF-8
// (bad continuation bytes, overlong forms, surrogates, values above U+10FFFF)
// and unpaired UTF-16 surrogates fail after one code unit, so the units after
// them decode normally. Encoders write what has a form in the target: UTF-8
// any value from 0 to 0x1FFFFF, surrogates included; UTF-16 up to U+10FFFF, a
// surrogate as its one unit; ASCII 0 to 127; UTF-32 any value as it is.
class UTFConverter : public Converter
{
public:
    enum EncodingType
    {
        ENCODING_ASCII = 1,
        ENCODING_UTF8 = 2,
        // Platform byte order; the constructor stores the explicit order.
        ENCODING_UTF16 = 3,
        ENCODING_UTF16_BE = 4,
        ENCODING_UTF16_LE = 5,
        // Platform byte order; the constructor stores the explicit order.
        ENCODING_UTF32 = 6,
        ENCODING_UTF32_BE = 7,
        ENCODING_UTF32_LE = 8
    };

    explicit UTFConverter(EncodingType encoding);

    EncodingType encoding() const { return m_encoding; }

    bool decode(const void* begin, const void* end, int* used, int* codePoint) const override;
    bool encode(void* begin, void* end, int* written, int codePoint) const override;

private:
    EncodingType m_encoding;
};

} // namespace lang
