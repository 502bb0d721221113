/*
 * Checks the static generator behind RandomUtil, first its raw sequence and then the shapes
 * sampled from it. The generator's state is shared by the whole program, so each test sets its own
 * seed first and the results repeat from run to run. Extra or reordered draws inside a test change
 * the values that follow.
 */
#include "math/RandomUtil.h"
#include "math/float3x3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using math::RandomUtil;
using math::float2;
using math::float3;

namespace
{

// Taken before any test runs: nothing else in this program draws during static start-up.
const unsigned s_firstUnseededDraws[3] = {RandomUtil::next(), RandomUtil::next(), RandomUtil::next()};

// Each call advances the shared generator by n steps, so two calls in a row return consecutive
// stretches of one sequence.
std::vector<unsigned> draws(int n)
{
    std::vector<unsigned> v;
    for (int i = 0; i < n; ++i)
        v.push_back(RandomUtil::next());
    return v;
}

} // namespace

TEST(RandomUtil, UnseededStartEqualsDefaultSeed)
{
    RandomUtil::setSeed(RandomUtil::DEFAULT_SEED);
    std::vector<unsigned> seeded = draws(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s_firstUnseededDraws[i], seeded[i]) << i;
}

TEST(RandomUtil, KnownSequence)
{
    // Values of an independent implementation of the same generator.
    struct Case
    {
        unsigned seed;
        std::vector<unsigned> first;
    };
    const Case cases[] = {
        {123456789u, {0x6d16d313u, 0xd8b1ba7bu, 0x9f034706u, 0x47072697u, 0xce910c99u}},
        {1u, {0x36456bbdu, 0x145ddf31u, 0x6b5fc7a7u}},
    };
    for (const auto& c : cases)
    {
        RandomUtil::setSeed(c.seed);
        EXPECT_EQ(draws(static_cast<int>(c.first.size())), c.first) << c.seed;
    }

    // Past one lap of the lag table the draws feed on earlier draws.
    RandomUtil::setSeed(123456789u);
    std::vector<unsigned> lap = draws(5000);
    // Indices count from 0, so this is the 4096th draw and the next line checks the 4097th.
    EXPECT_EQ(lap[4095], 0x944955cau);
    EXPECT_EQ(lap[4096], 0x6f6dda68u);
    EXPECT_EQ(lap[4999], 0xf7d1e55eu);
}

TEST(RandomUtil, ReseedingRestartsTheSequence)
{
    RandomUtil::setSeed(42);
    std::vector<unsigned> a = draws(10);
    // Moves the state well away from the start, so that equality below can only come from the
    // reseeding.
    draws(100);
    RandomUtil::setSeed(42);
    EXPECT_EQ(draws(10), a);
}

TEST(RandomUtil, DrawsStayInRange)
{
    RandomUtil::setSeed(7);
    // The two start at the opposite ends of the range so that the draws pull them apart.
    double lo = 1, hi = 0;
    for (int i = 0; i < 20000; ++i)
    {
        double r = RandomUtil::random();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        lo = std::min(lo, r);
        hi = std::max(hi, r);
        // The upper bound comes first. The checks expect the lower bound to be excluded and the
        // upper one included, the reverse of random().
        double g = RandomUtil::getRandom(5, 1);
        ASSERT_GT(g, 1.0);
        ASSERT_LE(g, 5.0);
    }
    // Of 20000 uniform draws about 20 fall below 0.001 and as many above 0.999, so a generator
    // that misses the ends of its range fails here.
    EXPECT_LT(lo, 0.001);
    EXPECT_GT(hi, 0.999);
    EXPECT_EQ(RandomUtil::getRandom(2, 2), 2.0);
}

TEST(RandomUtil, SamplersStayInsideTheirShapes)
{
    RandomUtil::setSeed(99);
    // Allows for float rounding at the edges of the shapes.
    const float eps = 1e-4f;
    for (int i = 0; i < 2000; ++i)
    {
        float x, y;
        // The outer radius precedes the inner one: the point lies in the ring between 1 and 3.
        RandomUtil::getPointOnDisk(3, 1, &x, &y);
        float r = std::sqrt(x * x + y * y);
        ASSERT_GE(r, 1 - eps);
        ASSERT_LE(r, 3 + eps);

        float2 c = RandomUtil::getPointOnDisk(float2(10, 20), 2, 0);
        ASSERT_LE((c - float2(10, 20)).length(), 2 + eps);

        // A disk in the plane through the centre normal to (1, 1, 0).
        float3 centre(1, 2, 3), normal(1, 1, 0);
        float3 d = RandomUtil::getPointOnDisk(centre, normal, 2, 1);
        // The offset from the centre has no component along the unit normal when the point lies in
        // the disk's plane.
        ASSERT_NEAR((d - centre).dot(math::normalize0(normal)), 0.f, eps);
        ASSERT_LE((d - centre).length(), 2 + eps);
        ASSERT_GE((d - centre).length(), 1 - eps);

        float3 s = RandomUtil::getPointInSphere(4, 2);
        ASSERT_GE(s.length(), 2 - eps);
        ASSERT_LE(s.length(), 4 + eps);

        float3 b = RandomUtil::getPointInBox(float3(-1, 2, 5), float3(1, 3, 6));
        ASSERT_TRUE(b.x >= -1 && b.x <= 1 && b.y >= 2 && b.y <= 3 && b.z >= 5 && b.z <= 6);

        float3 a(0, 0, 0), top(0, 0, 10);
        float3 cyl = RandomUtil::getPointInCylinder(a, top, 1, 0.5f);
        ASSERT_GE(cyl.z, 0.f);
        ASSERT_LE(cyl.z, 10.f);
        ASSERT_LE(cyl.xy().length(), 1 + eps);
        // Height 5 with both radii 1 leaves a wall of no thickness, so the distance from the axis
        // is exactly the radius, up to rounding.
        float3 cyl2 = RandomUtil::getPointInCylinder(5, 1, 1);
        ASSERT_NEAR(cyl2.xy().length(), 1.f, eps);
        ASSERT_TRUE(cyl2.z >= 0 && cyl2.z <= 5);

        float2 t = RandomUtil::getPointOnTriangle(float2(0, 0), float2(1, 0), float2(0, 1));
        ASSERT_GE(t.x, -eps);
        ASSERT_GE(t.y, -eps);
        ASSERT_LE(t.x + t.y, 1 + eps);

        float3 l = RandomUtil::getPointOnLine(float3(1, 1, 1), float3(3, 5, 1));
        // From (1, 1, 1) to (3, 5, 1), y rises by 4 while x rises by 2, hence the factor 2.
        ASSERT_NEAR(l.y - 1, 2 * (l.x - 1), eps);
        ASSERT_TRUE(l.x >= 1 && l.x <= 3);

        // The arguments are a corner and two edge vectors, so the opposite corner is (3, 4).
        float2 q = RandomUtil::getPointOnRectangle(float2(1, 1), float2(2, 0), float2(0, 3));
        ASSERT_TRUE(q.x >= 1 && q.x <= 3 && q.y >= 1 && q.y <= 4);
    }
}

TEST(RandomUtil, SamplersDrawInOrder)
{
    // The box sampler takes one draw per axis in the order x, y, z.
    RandomUtil::setSeed(5);
    // Three separate statements fix the order of the draws; as arguments of one call their order
    // would be unspecified.
    float u0 = static_cast<float>(RandomUtil::random());
    float u1 = static_cast<float>(RandomUtil::random());
    float u2 = static_cast<float>(RandomUtil::random());
    RandomUtil::setSeed(5);
    float3 b = RandomUtil::getPointInBox(float3(0, 0, 0), float3(1, 2, 4));
    // Exact equality is possible because scaling by 2 and 4 does not round.
    EXPECT_EQ(b, float3(u0, 2 * u1, 4 * u2));
}
