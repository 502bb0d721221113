#pragma once

#include "physics/b2Math.h"

#include <cstdint>

// Narrow phase: contact manifolds, clipping, box and segment ray tests, and
// the shape overlap test. Manifolds are kept in local coordinates so that they
// survive body motion and can be matched by feature key from step to step.

class b2Shape;
class b2CircleShape;
class b2PolygonShape;

// The features that meet at a contact point.
struct b2ContactFeature {
    std::uint8_t referenceEdge;
    std::uint8_t incidentEdge;
    std::uint8_t incidentVertex;
    std::uint8_t flip;  // 1 when the reference face is on shape B
};

// The four feature bytes read together as one key; two points are the same
// point across steps when their keys are equal. Circle contacts use key 0.
union b2ContactID {
    b2ContactFeature features;
    std::uint32_t key;
};

static_assert(sizeof(b2ContactID) == 4, "contact id must be four bytes");

struct b2ManifoldPoint {
    b2Vec2 localPoint;     // meaning depends on the manifold type
    float normalImpulse;   // carried from step to step for warm starting
    float tangentImpulse;
    b2ContactID id;
};

// Contact of two shapes in local coordinates:
// - e_circles: localPoint = centre of circle A (A's frame), points[0].localPoint
//   = centre of circle B (B's frame); localPlaneNormal is zero and unused.
// - e_faceA: localPlaneNormal and localPoint = normal and midpoint of A's
//   reference face (A's frame); each point's localPoint = clip point in B's frame.
// - e_faceB: the same with A and B exchanged.
struct b2Manifold {
    enum Type { e_circles = 0, e_faceA = 1, e_faceB = 2 };

    b2ManifoldPoint points[b2_maxManifoldPoints];
    b2Vec2 localPlaneNormal;
    b2Vec2 localPoint;
    int type;
    int pointCount;
};

// A manifold in world coordinates; the normal points from A to B.
struct b2WorldManifold {
    void Initialize(const b2Manifold* manifold, const b2Transform& xfA, float radiusA,
                    const b2Transform& xfB, float radiusB);

    b2Vec2 normal;
    b2Vec2 points[b2_maxManifoldPoints];
};

enum b2PointState {
    b2_nullState = 0,     // point absent
    b2_addState = 1,      // new in the second manifold
    b2_persistState = 2,  // in both
    b2_removeState = 3    // gone from the first
};

void b2GetPointStates(b2PointState state1[b2_maxManifoldPoints], b2PointState state2[b2_maxManifoldPoints],
                      const b2Manifold* manifold1, const b2Manifold* manifold2);

struct b2ClipVertex {
    b2Vec2 v;
    b2ContactID id;
};

// The ray p1 + t (p2 - p1) for t in [0, maxFraction].
struct b2RayCastInput {
    b2Vec2 p1, p2;
    float maxFraction;
};

struct b2RayCastOutput {
    b2Vec2 normal;  // world, unit
    float fraction;
};

struct b2Segment {
    // Intersects the other segment with this one; on a hit lambda is the
    // fraction along the other segment and normal this segment's normal.
    bool TestSegment(float* lambda, b2Vec2* normal, const b2Segment& segment, float maxLambda) const;

    b2Vec2 p1, p2;
};

// World axis-aligned box.
struct b2AABB {
    bool IsValid() const
    {
        const b2Vec2 d = upperBound - lowerBound;
        return d.x >= 0.0f && d.y >= 0.0f && lowerBound.IsValid() && upperBound.IsValid();
    }

    b2Vec2 GetCenter() const { return 0.5f * (lowerBound + upperBound); }
    b2Vec2 GetExtents() const { return 0.5f * (upperBound - lowerBound); }

    void Combine(const b2AABB& a, const b2AABB& b)
    {
        lowerBound = b2Min(a.lowerBound, b.lowerBound);
        upperBound = b2Max(a.upperBound, b.upperBound);
    }

    bool Contains(const b2AABB& aabb) const
    {
        return lowerBound.x <= aabb.lowerBound.x && lowerBound.y <= aabb.lowerBound.y &&
               aabb.upperBound.x <= upperBound.x && aabb.upperBound.y <= upperBound.y;
    }

    // Slab test; the normal is that of the face entered.
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input) const;

    b2Vec2 lowerBound;
    b2Vec2 upperBound;
};

inline bool operator==(const b2AABB& a, const b2AABB& b)
{
    return a.lowerBound == b.lowerBound && a.upperBound == b.upperBound;
}

// Boxes overlap unless one's lower bound exceeds the other's upper bound on
// some axis; touching boxes overlap.
inline bool b2TestOverlap(const b2AABB& a, const b2AABB& b)
{
    if (b.lowerBound.x > a.upperBound.x || b.lowerBound.y > a.upperBound.y)
        return false;
    if (a.lowerBound.x > b.upperBound.x || a.lowerBound.y > b.upperBound.y)
        return false;
    return true;
}

// The collide routines give a point count of 0 when the shapes are farther
// apart than the sum of their radii.
void b2CollideCircles(b2Manifold* manifold, const b2CircleShape* circleA, const b2Transform& xfA,
                      const b2CircleShape* circleB, const b2Transform& xfB);
void b2CollidePolygonAndCircle(b2Manifold* manifold, const b2PolygonShape* polygon, const b2Transform& xfA,
                               const b2CircleShape* circle, const b2Transform& xfB);
void b2CollidePolygons(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA,
                       const b2PolygonShape* polygonB, const b2Transform& xfB);

// Keeps the part of the segment vIn on the negative side of the line
// normal . p = offset; returns the number of output points (0 to 2).
int b2ClipSegmentToLine(b2ClipVertex vOut[2], const b2ClipVertex vIn[2], const b2Vec2& normal, float offset);

// True when the shapes, radii included, are less than 10 epsilon apart.
bool b2TestOverlap(const b2Shape* shapeA, const b2Shape* shapeB, const b2Transform& xfA, const b2Transform& xfB);
