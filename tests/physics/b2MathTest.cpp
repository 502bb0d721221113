/*
 * Pins down the physics maths with small cases, mostly ones that can be worked out by hand: tuning
 * constants, vectors, matrices, transforms and sweeps. The tests share no state and need no world,
 * so each can be read and run alone. Tolerances are used where rounding may enter, and exact
 * comparisons where a result must match bit for bit, such as the zeros from a singular matrix.
 */
#include "physics/b2Math.h"
#include "physics/b2Settings.h"

#include <gtest/gtest.h>

TEST(b2Settings, MaxTranslationPairStartsAtTwoAndFour)
{
    EXPECT_FLOAT_EQ(b2_maxTranslation, 2.0f);
    EXPECT_FLOAT_EQ(b2_maxTranslationSquared, 4.0f);
}

TEST(b2Settings, DerivedValuesMatchTheirSources)
{
    EXPECT_FLOAT_EQ(b2_polygonRadius, 0.1f);
    // In degrees this is 2, and the correction limit below it is 8.
    EXPECT_FLOAT_EQ(b2_angularSlop, 0.034906585f);
    EXPECT_FLOAT_EQ(b2_maxAngularCorrection, 0.13962634f);
    // A limit and its square must change together, or a test on a squared length would use another
    // threshold than one on the length.
    EXPECT_FLOAT_EQ(b2_maxRotation * b2_maxRotation, b2_maxRotationSquared);
    EXPECT_FLOAT_EQ(b2_angularSleepTolerance * b2_angularSleepTolerance, b2_angularSleepToleranceSquared);
    EXPECT_FLOAT_EQ(b2_linearSleepTolerance * b2_linearSleepTolerance, b2_linearSleepToleranceSquared);
}

TEST(b2Vec2, NormalizeReturnsLengthAndLeavesTinyVectorsAlone)
{
    b2Vec2 v(3.0f, 4.0f);
    // Normalize returns the old length and scales v in place, here by 1/5.
    EXPECT_FLOAT_EQ(v.Normalize(), 5.0f);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);

    // The length is below the float epsilon of about 1.19e-7, so the vector counts as having no
    // direction: the result is 0 and nothing is divided.
    b2Vec2 tiny(1.0e-7f, 0.0f);
    EXPECT_EQ(tiny.Normalize(), 0.0f);
    EXPECT_EQ(tiny.x, 1.0e-7f);
    EXPECT_EQ(tiny.y, 0.0f);
}

TEST(b2Vec2, CrossProductsTurnTheRightWay)
{
    const b2Vec2 v(1.0f, 2.0f);
    const b2Vec2 cw = b2Cross(v, 2.0f);   // (s v.y, -s v.x)
    const b2Vec2 ccw = b2Cross(2.0f, v);  // (-s v.y, s v.x)
    EXPECT_EQ(cw, b2Vec2(4.0f, -2.0f));
    EXPECT_EQ(ccw, b2Vec2(-4.0f, 2.0f));
    EXPECT_FLOAT_EQ(b2Cross(b2Vec2(1.0f, 0.0f), b2Vec2(0.0f, 1.0f)), 1.0f);
}

TEST(b2Mat22, RotationInverseAndSolve)
{
    const b2Mat22 R(0.5f);
    EXPECT_FLOAT_EQ(R.col1.x, std::cos(0.5f));
    EXPECT_FLOAT_EQ(R.col1.y, std::sin(0.5f));
    EXPECT_FLOAT_EQ(R.col2.x, -std::sin(0.5f));

    const b2Mat22 A(b2Vec2(2.0f, 1.0f), b2Vec2(1.0f, 3.0f));  // [[2 1] [1 3]]
    // Check by hand: 2 * 1 + 1 * 3 = 5 and 1 * 1 + 3 * 3 = 10.
    const b2Vec2 x = A.Solve(b2Vec2(5.0f, 10.0f));
    EXPECT_NEAR(x.x, 1.0f, 1e-6f);
    EXPECT_NEAR(x.y, 3.0f, 1e-6f);

    const b2Mat22 I = b2Mul(A, A.GetInverse());
    EXPECT_NEAR(I.col1.x, 1.0f, 1e-6f);
    EXPECT_NEAR(I.col1.y, 0.0f, 1e-6f);
    EXPECT_NEAR(I.col2.x, 0.0f, 1e-6f);
    EXPECT_NEAR(I.col2.y, 1.0f, 1e-6f);
}

TEST(b2Mat22, SingularGivesZeros)
{
    // The determinant is 1 * 4 - 2 * 2 = 0. Callers get zeros and no error, so a zero result can
    // also mean that there was no unique solution.
    const b2Mat22 S(b2Vec2(1.0f, 2.0f), b2Vec2(2.0f, 4.0f));
    EXPECT_EQ(S.Solve(b2Vec2(1.0f, 1.0f)), b2Vec2(0.0f, 0.0f));
    const b2Mat22 inv = S.GetInverse();
    EXPECT_EQ(inv.col1, b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(inv.col2, b2Vec2(0.0f, 0.0f));
}

TEST(b2Mat33, SolvesAndSingularGivesZeros)
{
    const b2Mat33 A(b2Vec3(2.0f, 0.0f, 1.0f), b2Vec3(0.0f, 3.0f, 0.0f), b2Vec3(1.0f, 0.0f, 4.0f));
    const b2Vec3 expect(1.0f, -2.0f, 0.5f);
    const b2Vec3 x = A.Solve33(b2Mul(A, expect));
    EXPECT_NEAR(x.x, expect.x, 1e-5f);
    EXPECT_NEAR(x.y, expect.y, 1e-5f);
    EXPECT_NEAR(x.z, expect.z, 1e-5f);

    // Upper-left block [[2 0] [0 3]].
    const b2Vec2 y = A.Solve22(b2Vec2(4.0f, 9.0f));
    EXPECT_NEAR(y.x, 2.0f, 1e-6f);
    EXPECT_NEAR(y.y, 3.0f, 1e-6f);

    // The second column is twice the first, in the upper-left block too, so both Solve33 and
    // Solve22 meet a zero determinant.
    const b2Mat33 S(b2Vec3(1.0f, 2.0f, 3.0f), b2Vec3(2.0f, 4.0f, 6.0f), b2Vec3(0.0f, 1.0f, 1.0f));
    const b2Vec3 z = S.Solve33(b2Vec3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(z.x, 0.0f);
    EXPECT_EQ(z.y, 0.0f);
    EXPECT_EQ(z.z, 0.0f);
    EXPECT_EQ(S.Solve22(b2Vec2(1.0f, 1.0f)), b2Vec2(0.0f, 0.0f));
}

TEST(b2Transform, MulTUndoesMul)
{
    b2Transform xf;
    xf.Set(b2Vec2(1.0f, -2.0f), 1.2f);
    const b2Vec2 p(0.3f, 0.7f);
    const b2Vec2 back = b2MulT(xf, b2Mul(xf, p));
    EXPECT_NEAR(back.x, p.x, 1e-6f);
    EXPECT_NEAR(back.y, p.y, 1e-6f);
    EXPECT_EQ(b2Mul(b2Transform_identity, p), p);
}

// A transform applies to a point as position + R p: the point is rotated
// first and the result added to the position, so each coordinate is
// position + (r1 p.x + r2 p.y). These cases round otherwise when summed from
// the left.
TEST(b2Transform, AddsTheRotatedPointToThePosition)
{
    struct Case {
        b2Vec2 position;
        float c, s;  // the rotation's cosine and sine
        b2Vec2 p;
        b2Vec2 expected;
    };
    // Hexadecimal literals give the exact bits. The rows hold cosine and sine instead of an angle,
    // so the results do not hang on the maths library's rounding.
    const Case cases[] = {
        {{0x1.3362b4p+4f, -0x1.71067p+2f}, 0x1.fb199cp-5f, 0x1.ff04a2p-1f, {0x1.b105bp-2f, 0x1.972abp-2f},
         {0x1.2d7462p+4f, -0x1.54701ap+2f}},
        {{-0x1.e3bdbcp+2f, 0x1.db02fp+3f}, 0x1.fbccfep-1f, 0x1.05c2b2p-3f, {-0x1.e9ebecp+0f, -0x1.a32d34p+0f},
         {-0x1.27e958p+3f, 0x1.9f3784p+3f}},
        {{-0x1.2b997cp+3f, 0x1.7bd4p-2f}, -0x1.75e5dcp-11f, -0x1.fffff8p-1f, {-0x1.9235f8p-1f, -0x1.101518p-1f},
         {-0x1.3c9636p+3f, 0x1.2828dp+0f}},
    };
    for (const auto& c : cases) {
        b2Transform xf;
        xf.position = c.position;
        xf.R.col1.Set(c.c, c.s);
        xf.R.col2.Set(-c.s, c.c);
        const b2Vec2 q = b2Mul(xf, c.p);
        // Exact on purpose: the two orders of summing differ only by rounding, which a tolerance
        // could hide.
        EXPECT_EQ(q.x, c.expected.x);
        EXPECT_EQ(q.y, c.expected.y);
        // Proves that the row can tell the orders apart: summing x from the left must miss the
        // expected value.
        EXPECT_NE(c.position.x + c.c * c.p.x - c.s * c.p.y, c.expected.x);
    }
}

TEST(b2Sweep, TransformPlacesTheOriginAroundTheCentreOfMass)
{
    b2Sweep sweep;
    sweep.localCenter.Set(1.0f, 0.0f);
    sweep.c0.Set(0.0f, 0.0f);
    sweep.c.Set(4.0f, 0.0f);
    sweep.a0 = 0.0f;
    sweep.a = b2_pi;
    sweep.t0 = 0.0f;

    b2Transform xf;
    // The centre and the angle are blended, not the origin. The origin itself goes from (-1, 0) to
    // (5, 0), so blending it would give (2, 0) and miss the swing around the centre.
    sweep.GetTransform(&xf, 0.5f);
    // Centre (2, 0), angle pi/2: the origin sits at centre - R (1, 0) = (2, -1).
    EXPECT_NEAR(xf.position.x, 2.0f, 1e-6f);
    EXPECT_NEAR(xf.position.y, -1.0f, 1e-6f);
    EXPECT_NEAR(b2Mul(xf, sweep.localCenter).x, 2.0f, 1e-6f);
}

TEST(b2Sweep, AdvanceMovesTheStartOnly)
{
    b2Sweep sweep;
    sweep.localCenter.SetZero();
    sweep.c0.Set(0.0f, 0.0f);
    sweep.c.Set(10.0f, 0.0f);
    sweep.a0 = 0.0f;
    sweep.a = 1.0f;
    sweep.t0 = 0.5f;

    // The fraction is (0.75 - 0.5) / (1 - 0.5) = 0.5, so the centre starts from 5 and the angle
    // from 0.5, while the end pose stays.
    sweep.Advance(0.75f);  // halfway through the remaining interval
    EXPECT_FLOAT_EQ(sweep.t0, 0.75f);
    EXPECT_FLOAT_EQ(sweep.c0.x, 5.0f);
    EXPECT_FLOAT_EQ(sweep.a0, 0.5f);
    EXPECT_FLOAT_EQ(sweep.c.x, 10.0f);

    // Taken as a fraction this would be (0.6 - 0.75) / 0.25 = -0.6 and would pull the start back
    // from 5 to 2.
    sweep.Advance(0.6f);  // earlier than t0: nothing
    EXPECT_FLOAT_EQ(sweep.t0, 0.75f);
    EXPECT_FLOAT_EQ(sweep.c0.x, 5.0f);
}
