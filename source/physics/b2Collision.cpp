/*
 * Turns local manifolds into world contact points, compares manifolds between steps, and holds the
 * clipping, ray and overlap tests. Initialize undoes the local storage of the collide routines, so
 * its cases must follow the same frame conventions for each manifold type. b2GetPointStates
 * matches points by id key, which is why clipping passes ids along with positions. The ray tests
 * write their outputs only on a hit. The shape overlap test goes through the general distance
 * routine.
 */
#include "physics/b2Collision.h"

#include "physics/b2Distance.h"

void b2WorldManifold::Initialize(const b2Manifold* manifold, const b2Transform& xfA, float radiusA,
                                 const b2Transform& xfB, float radiusB)
{
    // A manifold without points (a pre-solve's old manifold may be one)
    // still gives a defined result: zero normal and points.
    if (manifold->pointCount == 0) {
        normal.SetZero();
        for (int i = 0; i < b2_maxManifoldPoints; ++i)
            points[i].SetZero();
        return;
    }

    switch (manifold->type) {
    case b2Manifold::e_circles: {
        // Fallback direction for centres that coincide, where the difference vector has no usable
        // direction.
        normal.Set(1.0f, 0.0f);
        const b2Vec2 pointA = b2Mul(xfA, manifold->localPoint);
        const b2Vec2 pointB = b2Mul(xfB, manifold->points[0].localPoint);
        if (b2DistanceSquared(pointA, pointB) > b2_epsilon * b2_epsilon) {
            normal = pointB - pointA;
            normal.Normalize();
        }
        const b2Vec2 cA = pointA + radiusA * normal;
        const b2Vec2 cB = pointB - radiusB * normal;
        // The contact point lies midway between the two surfaces. With centres at x = 0 and 1.5
        // and both radii 1, cA is at 1, cB at 0.5 and the point at 0.75.
        points[0] = 0.5f * (cA + cB);
        break;
    }

    case b2Manifold::e_faceA: {
        normal = b2Mul(xfA.R, manifold->localPlaneNormal);
        const b2Vec2 planePoint = b2Mul(xfA, manifold->localPoint);
        for (int i = 0; i < manifold->pointCount; ++i) {
            const b2Vec2 clipPoint = b2Mul(xfB, manifold->points[i].localPoint);
            // Moves the clip point along the normal onto A's surface, radiusA above the plane.
            // With the plane at y = 0, normal (0, 1), a clip point at y = -0.02 and both radii
            // 0.01, cA is at 0.01, cB at -0.03 and the result at -0.01.
            const b2Vec2 cA = clipPoint + (radiusA - b2Dot(clipPoint - planePoint, normal)) * normal;
            const b2Vec2 cB = clipPoint - radiusB * normal;
            points[i] = 0.5f * (cA + cB);
        }
        break;
    }

    case b2Manifold::e_faceB: {
        normal = b2Mul(xfB.R, manifold->localPlaneNormal);
        const b2Vec2 planePoint = b2Mul(xfB, manifold->localPoint);
        for (int i = 0; i < manifold->pointCount; ++i) {
            const b2Vec2 clipPoint = b2Mul(xfA, manifold->points[i].localPoint);
            const b2Vec2 cB = clipPoint + (radiusB - b2Dot(clipPoint - planePoint, normal)) * normal;
            const b2Vec2 cA = clipPoint - radiusA * normal;
            points[i] = 0.5f * (cA + cB);
        }
        // Always from A to B.
        normal = -normal;
        break;
    }

    default:
        break;
    }
}

void b2GetPointStates(b2PointState state1[b2_maxManifoldPoints], b2PointState state2[b2_maxManifoldPoints],
                      const b2Manifold* manifold1, const b2Manifold* manifold2)
{
    // Slots past a manifold's point count keep the null state.
    for (int i = 0; i < b2_maxManifoldPoints; ++i) {
        state1[i] = b2_nullState;
        state2[i] = b2_nullState;
    }

    for (int i = 0; i < manifold1->pointCount; ++i) {
        const std::uint32_t key = manifold1->points[i].id.key;
        // Each old point counts as removed until a point with the same key turns up in the second
        // manifold.
        state1[i] = b2_removeState;
        for (int j = 0; j < manifold2->pointCount; ++j) {
            if (manifold2->points[j].id.key == key) {
                state1[i] = b2_persistState;
                break;
            }
        }
    }

    for (int i = 0; i < manifold2->pointCount; ++i) {
        const std::uint32_t key = manifold2->points[i].id.key;
        state2[i] = b2_addState;
        for (int j = 0; j < manifold1->pointCount; ++j) {
            if (manifold1->points[j].id.key == key) {
                state2[i] = b2_persistState;
                break;
            }
        }
    }
}

int b2ClipSegmentToLine(b2ClipVertex vOut[2], const b2ClipVertex vIn[2], const b2Vec2& normal, float offset)
{
    int numOut = 0;

    const float distance0 = b2Dot(normal, vIn[0].v) - offset;
    const float distance1 = b2Dot(normal, vIn[1].v) - offset;

    if (distance0 <= 0.0f)
        vOut[numOut++] = vIn[0];
    if (distance1 <= 0.0f)
        vOut[numOut++] = vIn[1];

    // The product is negative only when the ends lie strictly on opposite sides. Exactly one end
    // was kept above, so this adds the second point and vOut cannot overflow.
    if (distance0 * distance1 < 0.0f) {
        // Distances of -1 and 3 give -1 / -4 = 0.25, a quarter of the way from the first end to
        // the second.
        const float interp = distance0 / (distance0 - distance1);
        vOut[numOut].v = vIn[0].v + interp * (vIn[1].v - vIn[0].v);
        // The cut point takes the id of the end it replaces. If the first end was cut off, its
        // replacement is output second, so the order of the points can change.
        vOut[numOut].id = distance0 > 0.0f ? vIn[0].id : vIn[1].id;
        ++numOut;
    }

    return numOut;
}

bool b2AABB::RayCast(b2RayCastOutput* output, const b2RayCastInput& input) const
{
    float tmin = -b2_maxFloat;
    float tmax = b2_maxFloat;

    const b2Vec2 p = input.p1;
    const b2Vec2 d = input.p2 - input.p1;
    const b2Vec2 absD = b2Abs(d);

    b2Vec2 normal(0.0f, 0.0f);

    for (int i = 0; i < 2; ++i) {
        if (absD(i) < b2_epsilon) {
            // Parallel to this slab.
            if (p(i) < lowerBound(i) || upperBound(i) < p(i))
                return false;
        } else {
            const float inv_d = 1.0f / d(i);
            float t1 = (lowerBound(i) - p(i)) * inv_d;
            float t2 = (upperBound(i) - p(i)) * inv_d;
            // Entering through the lower face gives a normal of -1 on this axis; when the ray runs
            // the other way, the swap makes it +1 for the upper face.
            float s = -1.0f;
            if (t1 > t2) {
                b2Swap(t1, t2);
                s = 1.0f;
            }
            // The ray is inside the box only after it has entered both slabs, so the later entry
            // sets the fraction and the normal.
            if (t1 > tmin) {
                normal.SetZero();
                normal(i) = s;
                tmin = t1;
            }
            tmax = b2Min(tmax, t2);
            if (tmin > tmax)
                return false;
        }
    }

    // A negative tmin means the ray starts inside the box or past its entry, and neither counts as
    // a hit. A ray too short to move on either axis keeps -b2_maxFloat and is rejected here as
    // well.
    if (tmin < 0.0f || input.maxFraction < tmin)
        return false;

    output->fraction = tmin;
    output->normal = normal;
    return true;
}

bool b2Segment::TestSegment(float* lambda, b2Vec2* normal, const b2Segment& segment, float maxLambda) const
{
    const b2Vec2 s = segment.p1;
    const b2Vec2 r = segment.p2 - s;
    const b2Vec2 d = p2 - p1;
    b2Vec2 n = b2Cross(d, 1.0f);

    const float k_slop = 100.0f * b2_epsilon;
    const float denom = -b2Dot(r, n);

    // Only segments crossing this one from its normal side, not near parallel.
    if (denom > k_slop) {
        const b2Vec2 b = s - p1;
        float a = b2Dot(b, n);
        // Both fractions are compared while still scaled by denom, which is positive here, so the
        // division waits for a real hit.
        if (0.0f <= a && a <= maxLambda * denom) {
            // Divided by denom this is the position along this segment; the slop accepts crossings
            // just past either end.
            const float mu2 = -r.x * b.y + r.y * b.x;
            if (-k_slop * denom <= mu2 && mu2 <= denom * (1.0f + k_slop)) {
                a /= denom;
                n.Normalize();
                *lambda = a;
                *normal = n;
                return true;
            }
        }
    }
    return false;
}

bool b2TestOverlap(const b2Shape* shapeA, const b2Shape* shapeB, const b2Transform& xfA, const b2Transform& xfB)
{
    b2DistanceInput input;
    input.proxyA.Set(shapeA);
    input.proxyB.Set(shapeB);
    input.transformA = xfA;
    input.transformB = xfB;
    input.useRadii = true;

    b2SimplexCache cache;
    // A count of zero starts the distance routine without a simplex from an earlier call.
    cache.count = 0;

    b2DistanceOutput output;
    b2Distance(&output, &cache, &input);
    return output.distance < 10.0f * b2_epsilon;
}
