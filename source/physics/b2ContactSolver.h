#pragma once

#include "physics/b2Collision.h"
#include "physics/b2Math.h"
#include "physics/b2TimeStep.h"

class b2Body;
class b2Contact;
class b2StackAllocator;

// Friction of two fixtures: the geometric mean.
inline float b2MixFriction(float friction1, float friction2)
{
    return b2Sqrt(friction1 * friction2);
}

// Restitution of two fixtures: the larger one.
inline float b2MixRestitution(float restitution1, float restitution2)
{
    return restitution1 > restitution2 ? restitution1 : restitution2;
}

struct b2ContactConstraintPoint {
    b2Vec2 localPoint;
    b2Vec2 rA;  // from body A's centre of mass to the world contact point
    b2Vec2 rB;
    float normalImpulse;
    float tangentImpulse;
    float normalMass;
    float tangentMass;
    float equalizedMass;  // position solver's mass, with each body's mass taken as 1
    float velocityBias;   // restitution target along the normal
};

struct b2ContactConstraint {
    b2ContactConstraintPoint points[b2_maxManifoldPoints];
    b2Vec2 localPlaneNormal;
    b2Vec2 localPoint;
    b2Vec2 normal;
    b2Mat22 normalMass;  // inverse of K (two-point block solver)
    b2Mat22 K;
    b2Body* bodyA;
    b2Body* bodyB;
    int type;      // b2Manifold::Type
    float radius;  // both shapes' radii added
    float friction;
    float restitution;
    int pointCount;
    b2Manifold* manifold;  // impulses are written back here
};

// Sequential-impulse solver of the touching contacts of one island: normal
// impulses with friction and restitution, warm started from the manifolds,
// with a block solver for two-point manifolds, and a position pass that
// pushes overlapping shapes apart. The constraints live on the stack
// allocator for the life of the solver.
class b2ContactSolver {
public:
    b2ContactSolver(const b2TimeStep& step, b2Contact** contacts, int contactCount, b2StackAllocator* allocator);
    ~b2ContactSolver();

    b2ContactSolver(const b2ContactSolver&) = delete;
    b2ContactSolver& operator=(const b2ContactSolver&) = delete;

    // Warm start: applies the stored impulses scaled by the step's dt ratio,
    // or zeroes them when warm starting is off.
    void InitVelocityConstraints(const b2TimeStep& step);
    void SolveVelocityConstraints();
    // Copies the impulses back into the manifolds for the next step.
    void FinalizeVelocityConstraints();
    // One position iteration; true when no point overlaps by more than
    // 1.5 linear slop.
    bool SolvePositionConstraints(float baumgarte);

    // Fills m_velocityOrder; see there.
    void OrderVelocityConstraints();

    b2TimeStep m_step;
    b2StackAllocator* m_allocator;
    b2ContactConstraint* m_constraints;
    int m_constraintCount;
    // The order of the velocity iterations: the constraints' own, except that
    // a constraint may come ahead of those that share no body with it whose
    // velocity either changes. That gives the same velocities, bit for bit,
    // and two constraints in a row that share no such body can be solved side
    // by side.
    int* m_velocityOrder;
};

// Normal, points and separations of a constraint at the bodies' current
// positions, for the position solver.
struct b2PositionSolverManifold {
    // All points, or the normal and the one point index (the same numbers
    // the whole manifold has for it).
    void Initialize(const b2ContactConstraint* cc);
    void Initialize(const b2ContactConstraint* cc, int index);
    // The normal and the points [first, last).
    void Initialize(const b2ContactConstraint* cc, int first, int last);

    b2Vec2 m_normal;
    b2Vec2 m_points[b2_maxManifoldPoints];
    float m_separations[b2_maxManifoldPoints];
};
