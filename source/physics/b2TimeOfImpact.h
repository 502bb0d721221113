#pragma once

#include "physics/b2Distance.h"
#include "physics/b2Math.h"

struct b2TOIInput {
    b2DistanceProxy proxyA;
    b2DistanceProxy proxyB;
    b2Sweep sweepA;
    b2Sweep sweepB;
    float tolerance;  // the contacts pass b2_linearSlop
};

// Separation of two proxies along an axis chosen from a distance simplex:
// between two points, or between a face of one proxy and the other proxy.
struct b2SeparationFunction {
    enum Type { e_points = 0, e_faceA = 1, e_faceB = 2 };

    // From a cache of 1 or 2 vertices and the transforms at the current
    // fraction. Returns the separation at those transforms.
    float Initialize(const b2SimplexCache* cache, const b2DistanceProxy* proxyA, const b2Transform& transformA,
                     const b2DistanceProxy* proxyB, const b2Transform& transformB);

    float Evaluate(const b2Transform& transformA, const b2Transform& transformB) const;

    const b2DistanceProxy* m_proxyA;
    const b2DistanceProxy* m_proxyB;
    Type m_type;
    b2Vec2 m_localPoint;  // face types: a point of the face, in the face's shape frame
    b2Vec2 m_axis;        // e_points: world axis; face types: face normal in the face's shape frame
};

// Fraction of the step (0 to 1) at which the core shapes (radii not counted)
// first come within the target distance, by conservative advancement along a
// separating axis with a bracketing root finder. 1 means no impact in the step,
// shapes that already overlap or touch included.
float b2TimeOfImpact(const b2TOIInput* input);

// Counters of the routine; nothing in the engine reads them.
extern int b2_toiCalls;
extern int b2_toiIters;
extern int b2_toiMaxIters;
extern int b2_toiRootIters;
extern int b2_toiMaxRootIters;
