/*
 * Converts between 16-bit half and 32-bit float values by rearranging their bit patterns with
 * integer arithmetic, keeping no state.
 */
#include "gr/HalfFloat.h"

#include <cstring>

namespace gr
{

float halfToFloat(uint16_t h)
{
    uint32_t sign = static_cast<uint32_t>(h & 0x8000) << 16;
    uint32_t exp = (h >> 10) & 0x1f;
    uint32_t mant = h & 0x3ff;
    uint32_t bits;
    if (exp == 0x1f) {
        bits = sign | 0x7f800000u | (mant << 13);
    } else if (exp != 0) {
        // The exponent biases are 15 and 127, hence the 112: 0x3c00 has exponent 15, which becomes
        // 127 and gives 1.0.
        bits = sign | ((exp + 112) << 23) | (mant << 13);
    } else if (mant == 0) {
        bits = sign;
    } else {
        // Subnormal half: shift the mantissa up until its leading bit is the implicit one.
        uint32_t e = 113;
        // Ends because mant is not zero here; a mant of 1 takes ten shifts and leaves e at 103,
        // which is 2^-24.
        while (!(mant & 0x400)) {
            mant <<= 1;
            --e;
        }
        bits = sign | (e << 23) | ((mant & 0x3ff) << 13);
    }
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

uint16_t floatToHalf(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    uint32_t sign = (bits >> 16) & 0x8000;
    int exp = static_cast<int>((bits >> 23) & 0xff);
    uint32_t mant = bits & 0x7fffff;

    if (exp == 0xff) {
        if (mant == 0)
            return static_cast<uint16_t>(sign | 0x7c00);
        uint32_t kept = mant >> 13;
        if (kept == 0)
            kept = 1;
        return static_cast<uint16_t>(sign | 0x7c00 | kept);
    }
    if (exp < 102)
        return 0;
    if (exp < 113) {
        uint32_t m = mant | 0x800000;
        // The shift grows as the value shrinks: 2^-25 has exp 102 and shift 24, so h is 0 and the
        // rounding bit makes it 1.
        int shift = 126 - exp;
        uint32_t h = m >> shift;
        if ((m >> (shift - 1)) & 1)
            ++h;
        return static_cast<uint16_t>(sign | h);
    }
    int he = exp - 112;
    if (he >= 31)
        return static_cast<uint16_t>(sign | 0x7c00);
    uint32_t h = (static_cast<uint32_t>(he) << 10) | (mant >> 13);
    // A carry out of the mantissa steps the exponent, up to infinity.
    if (mant & 0x1000)
        ++h;
    return static_cast<uint16_t>(sign | h);
}

} // namespace gr
