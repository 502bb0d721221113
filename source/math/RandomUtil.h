#pragma once

#include "math/float2.h"
#include "math/float3.h"

namespace math
{

// The process-wide pseudo-random generator (complementary multiply-with-carry, lag 4096,
// seeded through xorshift128). Unseeded, the first draw seeds it with DEFAULT_SEED, so
// every run produces the same sequence. The state is shared and unlocked: draw from one
// thread only.
class RandomUtil
{
public:
    enum : unsigned { DEFAULT_SEED = 123456789u };

    RandomUtil() = delete;

    // Fills the lag table from the seed and restarts the sequence.
    static void setSeed(unsigned int seed);
    // setSeed with the current calendar time in seconds.
    static void setSeedFromTime();

    // The next raw 32-bit draw.
    static unsigned int next();
    // The next draw in [0, 1); the largest result is 0xFFFFFFFE / 2^32.
    static double random();
    // a + (b - a) * the next draw.
    static double getRandom(double a, double b);

    // Radius (r1 - r2) * u1^2 + r2 at the angle 2 pi u2.
    static void getPointOnDisk(float r1, float r2, float* x, float* y);
    static float3 getPointOnDisk(float r1, float r2);
    static float2 getPointOnDisk(const float2& centre, float r1, float r2);
    // On the disk about the centre in the plane of the normal; a zero normal gives a
    // point in the xy plane.
    static float3 getPointOnDisk(const float3& centre, const float3& normal, float r1, float r2);
    static float3 getPointInSphere(float r1, float r2);
    static float2 getPointOnLine(const float2& a, const float2& b);
    static float3 getPointOnLine(const float3& a, const float3& b);
    static float2 getPointInBox(const float2& min, const float2& max);
    static float3 getPointInBox(const float3& min, const float3& max);
    // Disk (x, y) and z in [0, height).
    static float3 getPointInCylinder(float height, float r1, float r2);
    // About the axis from a to b; a == b gives a disk in the xy plane about a.
    static float3 getPointInCylinder(const float3& a, const float3& b, float r1, float r2);
    static float2 getPointOnRectangle(const float2& origin, const float2& edge1, const float2& edge2);
    static float3 getPointOnRectangle(const float3& origin, const float3& edge1, const float3& edge2);
    static float2 getPointOnTriangle(const float2& origin, const float2& edge1, const float2& edge2);
    static float3 getPointOnTriangle(const float3& origin, const float3& edge1, const float3& edge2);
};

} // math
