#pragma once

#include "lang/Exception.h"

#include <cstdint>
#include <string>

namespace util
{

// A radix codec that turns units of IN_BYTES bytes into OUT_CHARS characters
// of an alphabet of 2^(8 * IN_BYTES / OUT_CHARS) characters, padding a short
// last unit with "=". BaseN<1, 2> is hex.
template <int IN_BYTES, int OUT_CHARS> class BaseN
{
public:
    static_assert(IN_BYTES >= 1 && IN_BYTES <= 7 && (8 * IN_BYTES) % OUT_CHARS == 0, "unsupported radix");

    // Bits per encoded character.
    static const int sm_encodedBlockSize = 8 * IN_BYTES / OUT_CHARS;
    static const char sm_padChar = '=';

    // One unit in transit: the number of valid bits and the bits, right-aligned.
    struct Unit
    {
        int bits;
        uint64_t value;
    };

    // alphabet must hold 2^sm_encodedBlockSize distinct characters.
    explicit BaseN(const std::string& alphabet) : m_alphabet(alphabet)
    {
        for (int i = 0; i < 256; ++i)
            m_decode[i] = -1;
        for (size_t i = 0; i < m_alphabet.size(); ++i)
            m_decode[static_cast<unsigned char>(m_alphabet[i])] = static_cast<int>(i);
    }

    std::string encode(const std::string& bytes) const
    {
        std::string text;
        text.reserve((bytes.size() + IN_BYTES - 1) / IN_BYTES * OUT_CHARS);
        for (size_t pos = 0; pos < bytes.size(); pos += IN_BYTES) {
            Unit unit = {0, 0};
            for (size_t i = pos; i < pos + IN_BYTES && i < bytes.size(); ++i) {
                unit.value = (unit.value << 8) | static_cast<unsigned char>(bytes[i]);
                unit.bits += 8;
            }
            writeUnit(unit, text);
        }
        return text;
    }

    // Skips spaces, carriage returns and line feeds; "=" ends a unit. A unit
    // too short for a whole byte yields nothing. Throws lang::Exception
    // "BaseN::decode: Bad character in input: {0}" for any other character
    // outside the alphabet.
    std::string decode(const std::string& text) const
    {
        std::string bytes;
        size_t pos = 0;
        while (pos < text.size()) {
            Unit unit = {0, 0};
            int digits = 0;
            while (digits < OUT_CHARS && pos < text.size()) {
                unsigned char c = static_cast<unsigned char>(text[pos++]);
                if (c == ' ' || c == '\r' || c == '\n')
                    continue;
                if (c == sm_padChar)
                    break;
                int digit = m_decode[c];
                if (digit < 0)
                    throw lang::Exception(lang::Format("BaseN::decode: Bad character in input: {0}", int(c)));
                unit.value = (unit.value << sm_encodedBlockSize) | static_cast<uint64_t>(digit);
                unit.bits += sm_encodedBlockSize;
                ++digits;
            }
            readUnit(unit, bytes);
        }
        return bytes;
    }

private:
    std::string m_alphabet;
    int m_decode[256];

    void writeUnit(Unit unit, std::string& text) const
    {
        // Align the unit's bits to whole characters, the last one zero-filled.
        int chars = (unit.bits + sm_encodedBlockSize - 1) / sm_encodedBlockSize;
        uint64_t value = unit.value << (chars * sm_encodedBlockSize - unit.bits);
        for (int i = chars - 1; i >= 0; --i)
            text += m_alphabet[(value >> (i * sm_encodedBlockSize)) & ((1u << sm_encodedBlockSize) - 1)];
        for (int i = chars; i < OUT_CHARS; ++i)
            text += sm_padChar;
    }

    static void readUnit(Unit unit, std::string& bytes)
    {
        int whole = unit.bits / 8;
        uint64_t value = unit.value >> (unit.bits - 8 * whole);
        for (int i = whole - 1; i >= 0; --i)
            bytes += static_cast<char>((value >> (8 * i)) & 0xff);
    }
};

} // namespace util
