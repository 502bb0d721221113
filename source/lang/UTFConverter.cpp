/*
 * Translates between byte ranges and code points, one code point per call. The constructor settles
 * the byte order once; decode and encode then clamp the range to an int length and switch on the
 * stored encoding, with helpers for UTF-8 and UTF-16. Units of 16 and 32 bits go through readUnit
 * and writeUnit, which work byte by byte and so need no alignment. On failure decode can still
 * report how many bytes to step over, while encode reports zero written.
 */
#include "lang/UTFConverter.h"

#include <cstdint>

namespace lang
{

namespace
{

// The lowest-addressed byte of a 16-bit 1 is 1 on a little-endian host and 0 on a big-endian one.
bool hostIsLittleEndian()
{
    const uint16_t probe = 1;
    return *reinterpret_cast<const unsigned char*>(&probe) == 1;
}

const int MAX_CODE_POINT = 0x10FFFF;
// Three bits from the lead byte plus three times six from the continuation bytes make 21.
const int MAX_UTF8_VALUE = 0x1FFFFF;

bool isSurrogate(int cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

// Takes the most significant byte first, mirroring the index for little-endian input: bytes 3D D8
// read as little-endian give 0xD8 << 8 | 0x3D = 0xD83D.
uint32_t readUnit(const unsigned char* p, int size, bool bigEndian)
{
    uint32_t v = 0;
    for (int i = 0; i < size; ++i)
        v |= uint32_t(p[bigEndian ? i : size - 1 - i]) << (8 * (size - 1 - i));
    return v;
}

void writeUnit(unsigned char* p, int size, bool bigEndian, uint32_t v)
{
    for (int i = 0; i < size; ++i) {
        const unsigned char byte = static_cast<unsigned char>(v >> (8 * (size - 1 - i)));
        p[bigEndian ? i : size - 1 - i] = byte;
    }
}

// Needs at least one byte at s, since the lead is read before available is checked.
bool decodeUTF8(const unsigned char* s, int available, int* used, int* codePoint)
{
    const unsigned lead = s[0];
    if (lead < 0x80) {
        *used = 1;
        *codePoint = int(lead);
        return true;
    }
    // Any failure steps over the lead byte only, so that whatever follows it
    // (continuation bytes are then refused one by one) is decoded on its own.
    *used = 1;
    int length;
    int cp;
    // Smallest value that really needs this length. It exposes overlong forms: C0 80 carries 0,
    // which is below 0x80, and is refused.
    int minimum;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = int(lead & 0x1F);
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = int(lead & 0x0F);
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = int(lead & 0x07);
        minimum = 0x10000;
    } else {
        return false; // a continuation byte as lead, or 5- and 6-byte forms
    }
    // Must come before the loop, which reads up to s[length - 1].
    if (length > available)
        return false;
    for (int i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return false;
        // Each continuation byte appends six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | int(s[i] & 0x3F);
    }
    if (cp < minimum || isSurrogate(cp) || cp > MAX_CODE_POINT)
        return false;
    *used = length;
    *codePoint = cp;
    return true;
}

// Surrogates and values up to 0x1FFFFF are written like any other: the four-byte
// form holds 21 bits.
bool encodeUTF8(unsigned char* d, int room, int* written, int cp)
{
    if (cp < 0 || cp > MAX_UTF8_VALUE)
        return false;
    int length = cp <= 0x7F ? 1 : cp <= 0x7FF ? 2 : cp <= 0xFFFF ? 3 : 4;
    if (length > room)
        return false;
    switch (length) {
    case 1:
        d[0] = static_cast<unsigned char>(cp);
        break;
    case 2:
        d[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        d[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        break;
    case 3:
        d[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        d[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        d[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        break;
    default:
        d[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
        d[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
        d[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        d[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        break;
    }
    *written = length;
    return true;
}

bool decodeUTF16(const unsigned char* s, int available, bool bigEndian, int* used, int* codePoint)
{
    if (available < 2) {
        *used = 0;
        return false;
    }
    // With fewer than two bytes used is 0, so a caller that loops has to stop there instead of
    // advancing by it.
    const int unit = int(readUnit(s, 2, bigEndian));
    *used = 2;
    if (!isSurrogate(unit)) {
        *codePoint = unit;
        return true;
    }
    // A lone low surrogate, a high surrogate at the end or a high surrogate
    // not followed by a low one is one bad unit; the next unit stands alone.
    if (unit >= 0xDC00 || available < 4)
        return false;
    // A valid pair joins ten bits from each half: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600.
    const int next = int(readUnit(s + 2, 2, bigEndian));
    if (next < 0xDC00 || next > 0xDFFF)
        return false;
    *used = 4;
    *codePoint = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
    return true;
}

// A surrogate value is written as its one unit; above U+10FFFF there is no pair.
bool encodeUTF16(unsigned char* d, int room, bool bigEndian, int* written, int cp)
{
    if (cp < 0 || cp > MAX_CODE_POINT)
        return false;
    if (cp < 0x10000) {
        if (room < 2)
            return false;
        writeUnit(d, 2, bigEndian, uint32_t(cp));
        *written = 2;
        return true;
    }
    if (room < 4)
        return false;
    // At most 0xFFFFF, so it splits into two ten-bit halves: 0x1F600 leaves 0xF600, whose halves
    // 0x3D and 0x200 become D83D DE00.
    const int value = cp - 0x10000;
    writeUnit(d, 2, bigEndian, uint32_t(0xD800 + (value >> 10)));
    writeUnit(d + 2, 2, bigEndian, uint32_t(0xDC00 | (value & 0x3FF)));
    *written = 4;
    return true;
}

} // namespace

UTFConverter::UTFConverter(EncodingType encoding) : m_encoding(encoding)
{
    // Replaces the two platform-order values by explicit ones, because the switches in decode and
    // encode have no case for them and would fail through default.
    const bool little = hostIsLittleEndian();
    if (m_encoding == ENCODING_UTF16)
        m_encoding = little ? ENCODING_UTF16_LE : ENCODING_UTF16_BE;
    else if (m_encoding == ENCODING_UTF32)
        m_encoding = little ? ENCODING_UTF32_LE : ENCODING_UTF32_BE;
}

bool UTFConverter::decode(const void* begin, const void* end, int* used, int* codePoint) const
{
    const unsigned char* s = static_cast<const unsigned char*>(begin);
    const long long availableLong = static_cast<const unsigned char*>(end) - s;
    // A longer range is cut to the int maximum, which loses nothing as one call reads at most four
    // bytes; an end before begin counts as empty.
    const int available = availableLong > 0x7FFFFFFF ? 0x7FFFFFFF : availableLong < 0 ? 0 : int(availableLong);
    int usedBytes = 0;
    int cp = 0;
    bool ok = false;
    if (available > 0) {
        switch (m_encoding) {
        case ENCODING_ASCII:
            usedBytes = 1;
            cp = s[0];
            ok = true;
            break;
        case ENCODING_UTF8:
            ok = decodeUTF8(s, available, &usedBytes, &cp);
            break;
        case ENCODING_UTF16_BE:
        case ENCODING_UTF16_LE:
            ok = decodeUTF16(s, available, m_encoding == ENCODING_UTF16_BE, &usedBytes, &cp);
            break;
        case ENCODING_UTF32_BE:
        case ENCODING_UTF32_LE:
            // A shorter tail fails with used left at 0, as for a cut UTF-16 unit.
            if (available >= 4) {
                cp = int(readUnit(s, 4, m_encoding == ENCODING_UTF32_BE));
                usedBytes = 4;
                ok = true;
            }
            break;
        default:
            break;
        }
    }
    // Both out pointers are optional. The byte count is stored on failure too, so the caller can
    // skip bad input, whereas codePoint keeps its old value.
    if (used)
        *used = usedBytes;
    if (ok && codePoint)
        *codePoint = cp;
    return ok;
}

bool UTFConverter::encode(void* begin, void* end, int* written, int codePoint) const
{
    unsigned char* d = static_cast<unsigned char*>(begin);
    const long long roomLong = static_cast<unsigned char*>(end) - d;
    // Clamped as in decode; a reversed range has no room, so every encoding fails without writing.
    const int room = roomLong > 0x7FFFFFFF ? 0x7FFFFFFF : roomLong < 0 ? 0 : int(roomLong);
    int bytes = 0;
    bool ok = false;
    switch (m_encoding) {
    case ENCODING_ASCII:
        if (room >= 1 && codePoint >= 0 && codePoint <= 127) {
            d[0] = static_cast<unsigned char>(codePoint);
            bytes = 1;
            ok = true;
        }
        break;
    case ENCODING_UTF8:
        ok = encodeUTF8(d, room, &bytes, codePoint);
        break;
    case ENCODING_UTF16_BE:
    case ENCODING_UTF16_LE:
        ok = encodeUTF16(d, room, m_encoding == ENCODING_UTF16_BE, &bytes, codePoint);
        break;
    case ENCODING_UTF32_BE:
    case ENCODING_UTF32_LE:
        if (room >= 4) {
            writeUnit(d, 4, m_encoding == ENCODING_UTF32_BE, uint32_t(codePoint));
            bytes = 4;
            ok = true;
        }
        break;
    default:
        break;
    }
    if (!ok)
        bytes = 0;
    if (written)
        *written = bytes;
    return ok;
}

} // namespace lang
