/*
 * Produces repeatable random numbers and random points on simple shapes from one process-wide
 * generator. Values flow from next() through random() and nextFloat() into the point functions,
 * which scale them to the shape. Because all of them draw from the same sequence, changing how
 * many draws a function takes, or their order, changes every later result for the same seed.
 */
#include "math/RandomUtil.h"
#include "math/float3x3.h"

#include "lang/Math.h"

#include <cmath>
#include <cstdint>
#include <ctime>

namespace math
{

namespace
{

// The lag table: each word is replaced when it is used and comes round again 4096 draws later.
uint32_t s_Q[4096];
// The carry from the last multiplication, which enters the next one.
uint32_t s_c = 362436;
// Index of the word used last; 4095 makes the first draw wrap to word 0.
int s_i = 4095;
bool s_seedSet = false;
// The xorshift128 state left by the last seeding; the draws do not use it.
uint32_t s_x = 0, s_y = 0, s_z = 0, s_w = 0;

// Narrowing rounds to the nearest float, so a draw within about 3e-8 of 1 becomes exactly 1;
// callers must allow for both ends of the range.
float nextFloat()
{
    return static_cast<float>(RandomUtil::random());
}

// Two unit draws past the diagonal are mirrored back, so that the point
// lands inside the triangle spanned by the two edges.
void foldIntoTriangle(float& u1, float& u2)
{
    // For example (0.8, 0.6) becomes (0.2, 0.4), whose sum is below 1.
    if (u1 + u2 >= 1.f)
    {
        u1 = 1.f - u1;
        u2 = 1.f - u2;
    }
}

// Basis columns 0 and 1 for the plane normal to axis.
void planeBasis(const float3& axis, float3* u, float3* v)
{
    // The axis is normalised first because column 1 takes its length from it. A zero axis leaves
    // the identity's columns, (1, 0, 0) and (0, 1, 0).
    float3x3 basis;
    basis.generateOrthonormalBasisFromZ(normalize0(axis));
    *u = basis.getColumn(0);
    *v = basis.getColumn(1);
}

} // namespace

void RandomUtil::setSeed(unsigned int seed)
{
    // The three fixed words are not zero, so even seed 0 avoids the all-zero state that xorshift
    // can never leave.
    uint32_t x = seed, y = 362436069u, z = 521288629u, w = 88675123u;
    for (int k = 0; k < 4096; ++k)
    {
        uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        s_Q[k] = w;
    }
    s_x = x;
    s_y = y;
    s_z = z;
    s_w = w;
    // Carry and index restart along with the table; otherwise the same seed would give different
    // sequences depending on earlier draws.
    s_c = 362436;
    s_i = 4095;
    s_seedSet = true;
}

void RandomUtil::setSeedFromTime()
{
    // Two calls within the same second restart the same sequence.
    setSeed(static_cast<unsigned int>(std::time(nullptr)));
}

unsigned int RandomUtil::next()
{
    if (!s_seedSet)
        setSeed(DEFAULT_SEED);
    // The mask wraps the index, 4095 + 1 to 0, and works because the table size is a power of two.
    s_i = (s_i + 1) & 4095;
    // The product plus carry stays below 2^47, so 64 bits hold it; the high half becomes the new
    // carry.
    uint64_t t = 18782ull * s_Q[s_i] + s_c;
    s_c = static_cast<uint32_t>(t >> 32);
    uint32_t x = static_cast<uint32_t>(t) + s_c;
    // A sum smaller than one of its terms has wrapped past 2^32; the lost carry is added back to
    // both the word and the carry.
    if (x < s_c)
    {
        ++x;
        ++s_c;
    }
    s_Q[s_i] = 0xFFFFFFFEu - x;
    return s_Q[s_i];
}

double RandomUtil::random()
{
    // The factor is 2^-32, so a raw draw of 0x80000000 gives 0.5.
    return next() * 2.3283064365386963e-10;
}

// The bounds may come in either order; equal bounds return that value but still use up a draw.
double RandomUtil::getRandom(double a, double b)
{
    return a + (b - a) * random();
}

// Squaring u1 crowds the points towards r2: with r1 = 4, r2 = 2 and u1 = 0.5 the radius is 2.5.
// Takes two draws, radius before angle.
void RandomUtil::getPointOnDisk(float r1, float r2, float* x, float* y)
{
    float u1 = nextFloat();
    float u2 = nextFloat();
    float radius = (r1 - r2) * u1 * u1 + r2;
    float angle = 2.f * lang::Math::PI * u2;
    *x = std::cos(angle) * radius;
    *y = radius * std::sin(angle);
}

float3 RandomUtil::getPointOnDisk(float r1, float r2)
{
    float x, y;
    getPointOnDisk(r1, r2, &x, &y);
    return float3(x, y, 0.f);
}

float2 RandomUtil::getPointOnDisk(const float2& centre, float r1, float r2)
{
    float x, y;
    getPointOnDisk(r1, r2, &x, &y);
    return centre + float2(x, y);
}

float3 RandomUtil::getPointOnDisk(const float3& centre, const float3& normal, float r1, float r2)
{
    float3 u, v;
    planeBasis(normal, &u, &v);
    float x, y;
    getPointOnDisk(r1, r2, &x, &y);
    return centre + u * x + v * y;
}

// z is the height on a unit sphere and s the radius of the circle there, so (s cos, s sin, z) has
// length 1 before scaling. The cube pulls points towards r2: radii 4 and 2 with u3 = 0.5 give
// 2.25.
float3 RandomUtil::getPointInSphere(float r1, float r2)
{
    float u1 = nextFloat();
    float u2 = nextFloat();
    float u3 = nextFloat();
    float z = (u1 - .5f) * 2.f;
    float angle = 2.f * lang::Math::PI * u2;
    float radius = (r1 - r2) * u3 * u3 * u3 + r2;
    float s = std::sqrt(1.f - z * z);
    return float3(s * std::cos(angle) * radius, s * std::sin(angle) * radius, z * radius);
}

float2 RandomUtil::getPointOnLine(const float2& a, const float2& b)
{
    return a + (b - a) * nextFloat();
}

float3 RandomUtil::getPointOnLine(const float3& a, const float3& b)
{
    return a + (b - a) * nextFloat();
}

float2 RandomUtil::getPointInBox(const float2& min, const float2& max)
{
    // Separate statements fix the order of the draws; as constructor arguments they could be
    // evaluated in any order.
    float x = min.x + (max.x - min.x) * nextFloat();
    float y = min.y + (max.y - min.y) * nextFloat();
    return float2(x, y);
}

float3 RandomUtil::getPointInBox(const float3& min, const float3& max)
{
    float x = min.x + (max.x - min.x) * nextFloat();
    float y = min.y + (max.y - min.y) * nextFloat();
    float z = min.z + (max.z - min.z) * nextFloat();
    return float3(x, y, z);
}

float3 RandomUtil::getPointInCylinder(float height, float r1, float r2)
{
    float x, y;
    getPointOnDisk(r1, r2, &x, &y);
    // A negative height extends the cylinder downwards from z = 0.
    float z = nextFloat() * height;
    return float3(x, y, z);
}

float3 RandomUtil::getPointInCylinder(const float3& a, const float3& b, float r1, float r2)
{
    float3 axis = b - a;
    float3 u, v;
    planeBasis(axis, &u, &v);
    float x, y;
    getPointOnDisk(r1, r2, &x, &y);
    float u3 = nextFloat();
    // The axis keeps its full length, so u3 runs from a to b, while u and v are unit vectors, so x
    // and y are true distances.
    return a + axis * u3 + u * x + v * y;
}

// The edges are vectors from the origin, not corner points, and need not be perpendicular; a
// slanted pair covers a parallelogram.
float2 RandomUtil::getPointOnRectangle(const float2& origin, const float2& edge1, const float2& edge2)
{
    float u1 = nextFloat();
    float u2 = nextFloat();
    return origin + edge1 * u1 + edge2 * u2;
}

float3 RandomUtil::getPointOnRectangle(const float3& origin, const float3& edge1, const float3& edge2)
{
    float u1 = nextFloat();
    float u2 = nextFloat();
    return origin + edge1 * u1 + edge2 * u2;
}

float2 RandomUtil::getPointOnTriangle(const float2& origin, const float2& edge1, const float2& edge2)
{
    float u1 = nextFloat();
    float u2 = nextFloat();
    // Must come before the edges are applied, or half of the points would fall outside the
    // triangle.
    foldIntoTriangle(u1, u2);
    return origin + edge1 * u1 + edge2 * u2;
}

float3 RandomUtil::getPointOnTriangle(const float3& origin, const float3& edge1, const float3& edge2)
{
    float u1 = nextFloat();
    float u2 = nextFloat();
    foldIntoTriangle(u1, u2);
    return origin + edge1 * u1 + edge2 * u2;
}

} // math
