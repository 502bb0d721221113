#pragma once

#include <climits>
#include <cmath>

// Truncation toward zero that is defined for every float the scripts can pass:
// NaN gives 0, values beyond the int range the nearest end of it.
inline int truncateToInt(float value)
{
    if (std::isnan(value))
        return 0;
    // 2^31 is exact in float; every float below it converts without overflow.
    if (value >= 2147483648.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return int(value);
}
