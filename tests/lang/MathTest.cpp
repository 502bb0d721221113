#include "lang/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{

uint32_t bits(float value)
{
    uint32_t b;
    std::memcpy(&b, &value, sizeof b);
    return b;
}

} // namespace

// The constants are the floats nearest to pi and e, usable in constant
// expressions.
TEST(MathTest, ConstantsAreTheNearestFloats)
{
    static_assert(lang::Math::PI > 3.14f && lang::Math::E < 2.72f, "constant expressions");
    EXPECT_EQ(0x40490FDBu, bits(lang::Math::PI));
    EXPECT_EQ(0x402DF854u, bits(lang::Math::E));
    EXPECT_EQ(3.14159274f, lang::Math::PI);
    EXPECT_EQ(2.71828175f, lang::Math::E);
    EXPECT_EQ(static_cast<float>(std::acos(-1.0)), lang::Math::PI);
    EXPECT_EQ(static_cast<float>(std::exp(1.0)), lang::Math::E);
}
