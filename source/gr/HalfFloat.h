#pragma once

#include <cstdint>

namespace gr
{

// IEEE half precision as used by vertex and pixel formats.

// Exact: zeros, subnormals, infinities and NaNs included.
float halfToFloat(uint16_t h);

// Rounds by adding one unit in the last kept place when the first dropped bit is set;
// overflow gives infinity with the sign; NaN stays NaN (its lowest mantissa bit set when
// the kept bits would all be 0); magnitudes below 2^-25 give +0; values below the
// smallest normal half become subnormal halves with the same rounding.
uint16_t floatToHalf(float f);

} // namespace gr
