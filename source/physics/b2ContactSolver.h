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
    float normalImpulse;
    float tangentImpulse;
    float normalMass;
    float tangentMass;
    float equalizedMass;  // position solver's mass, with each body's mass taken as 1
    float velocityBias;   // restitution target along the normal
    // With rA and rB from each body's centre of mass to the world contact
    // point: rA x normal, rB x normal, rA x tangent, rB x tangent. Fixed for
    // the solve, so the iterations need not recompute them.
    float rnA;
    float rnB;
    float rtA;
    float rtB;
    // The turn a unit impulse gives each body: invI times the cross products
    // above, made once for the iterations.
    float turnNormalA;
    float turnNormalB;
    float turnTangentA;
    float turnTangentB;
};

struct b2ContactConstraint {
    b2ContactConstraintPoint points[b2_maxManifoldPoints];
    b2Vec2 localPlaneNormal;
    b2Vec2 localPoint;
    b2Vec2 normal;
    // The velocity a unit impulse along the normal and the tangent gives each
    // body: inverse mass times the direction.
    b2Vec2 pushNormalA;
    b2Vec2 pushNormalB;
    b2Vec2 pushTangentA;
    b2Vec2 pushTangentB;
    b2Mat22 normalMass;  // inverse of K (two-point block solver)
    b2Mat22 K;
    b2Body* bodyA;
    b2Body* bodyB;
    // The bodies' inverse masses and inertias, and their position factors
    // (mass x inverse mass, mass x inverse inertia), fixed for the solve.
    float invMassA;
    float invIA;
    float invMassB;
    float invIB;
    float shareMassA;
    float shareIA;
    float shareMassB;
    float shareIB;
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
    // 1.5 linear slop. The moved bodies' transforms are brought up to date at
    // the end of the pass.
    bool SolvePositionConstraints(float baumgarte);

    // Fills m_velocityOrder; see there.
    void OrderVelocityConstraints();
    // Adds the body to m_movedBodies when the position solver moves it.
    void ListMoved(b2Body* body, float shareMass, float shareI);
    // The transform at the body's current pose; a body the solver does not
    // move keeps the one it has.
    static b2Transform PoseTransform(b2Body* body, bool moves);

    b2TimeStep m_step;
    b2StackAllocator* m_allocator;
    b2ContactConstraint* m_constraints;
    int m_constraintCount;
    // Each body the position solver moves, once.
    b2Body** m_movedBodies;
    int m_movedBodyCount;
    // The order of the velocity iterations: the constraints' own, except that
    // a constraint may come ahead of those that share no body with it whose
    // velocity either changes. That gives the same velocities, bit for bit,
    // and two constraints in a row that share no such body can be solved side
    // by side.
    int* m_velocityOrder;
};

// Normal, points and separations of a constraint at the bodies' poses, for
// the position solver.
struct b2PositionSolverManifold {
    // At the bodies' transforms: all points, or the normal and point index
    // only.
    void Initialize(const b2ContactConstraint* cc);
    void Initialize(const b2ContactConstraint* cc, int index);
    // At the given transforms of body A and body B.
    void Initialize(const b2ContactConstraint* cc, const b2Transform& xfA, const b2Transform& xfB);
    // The normal and the points [first, last).
    void Initialize(const b2ContactConstraint* cc, const b2Transform& xfA, const b2Transform& xfB, int first,
                    int last);

    b2Vec2 m_normal;
    b2Vec2 m_points[b2_maxManifoldPoints];
    float m_separations[b2_maxManifoldPoints];
};
