/*
 * Solves a group of contacts by applying impulses to body velocities and then shifting bodies out
 * of overlap. The constructor copies manifold, mass and material data into constraints and picks
 * an order for the velocity passes. InitVelocityConstraints must run before the first
 * SolveVelocityConstraints, and FinalizeVelocityConstraints after the last, to hand the impulses
 * back to the manifolds for the next step. SolvePositionConstraints works apart from the
 * velocities: it rebuilds the world geometry through b2PositionSolverManifold and moves the sweeps
 * directly. Both kinds of pass read and write the bodies themselves, so each constraint sees what
 * the ones before it did.
 */
#include "physics/b2ContactSolver.h"

#include "physics/b2Body.h"
#include "physics/b2Contact.h"
#include "physics/b2Fixture.h"
#include "physics/b2StackAllocator.h"

namespace {

// A contact whose bodies cannot both be pushed (say one became static inside
// a callback of this step) has a zero effective mass; its inverse is taken as
// zero so the constraint does nothing instead of producing infinities.
float InvMass(float k)
{
    return k > 0.0f ? 1.0f / k : 0.0f;
}

} // namespace

b2ContactSolver::b2ContactSolver(const b2TimeStep& step, b2Contact** contacts, int contactCount,
                                 b2StackAllocator* allocator)
    : m_step(step), m_allocator(allocator), m_constraintCount(contactCount)
{
    // Raw memory on which no constructor runs, so the loop below has to set the fields that the
    // later passes read.
    m_constraints = static_cast<b2ContactConstraint*>(
        m_allocator->Allocate(m_constraintCount * static_cast<int>(sizeof(b2ContactConstraint))));

    for (int i = 0; i < m_constraintCount; ++i) {
        b2Contact* contact = contacts[i];

        b2Fixture* fixtureA = contact->GetFixtureA();
        b2Fixture* fixtureB = contact->GetFixtureB();
        const float radiusA = fixtureA->GetShape()->m_radius;
        const float radiusB = fixtureB->GetShape()->m_radius;
        b2Body* bodyA = fixtureA->GetBody();
        b2Body* bodyB = fixtureB->GetBody();
        b2Manifold* manifold = contact->GetManifold();

        b2WorldManifold worldManifold;
        worldManifold.normal.SetZero();
        worldManifold.Initialize(manifold, bodyA->m_xf, radiusA, bodyB->m_xf, radiusB);

        const b2Vec2 vA = bodyA->m_linearVelocity;
        const b2Vec2 vB = bodyB->m_linearVelocity;
        const float wA = bodyA->m_angularVelocity;
        const float wB = bodyB->m_angularVelocity;

        b2ContactConstraint* cc = m_constraints + i;
        cc->bodyA = bodyA;
        cc->bodyB = bodyB;
        cc->manifold = manifold;
        cc->normal = worldManifold.normal;
        cc->pointCount = manifold->pointCount;
        cc->friction = b2MixFriction(fixtureA->GetFriction(), fixtureB->GetFriction());
        cc->restitution = b2MixRestitution(fixtureA->GetRestitution(), fixtureB->GetRestitution());
        // The geometry is kept in local coordinates so that the position passes can recompute
        // separations after the bodies have moved.
        cc->localPlaneNormal = manifold->localPlaneNormal;
        cc->localPoint = manifold->localPoint;
        cc->radius = radiusA + radiusB;
        cc->type = manifold->type;
        cc->K.SetZero();
        cc->normalMass.SetZero();

        for (int j = 0; j < cc->pointCount; ++j) {
            const b2ManifoldPoint* cp = manifold->points + j;
            b2ContactConstraintPoint* ccp = cc->points + j;

            ccp->normalImpulse = cp->normalImpulse;
            ccp->tangentImpulse = cp->tangentImpulse;
            ccp->localPoint = cp->localPoint;

            // The arms run from the centre of mass, not from the body's origin, because the
            // impulses turn the body about that centre.
            ccp->rA = worldManifold.points[j] - bodyA->m_sweep.c;
            ccp->rB = worldManifold.points[j] - bodyB->m_sweep.c;

            const float rnA = b2Cross(ccp->rA, cc->normal);
            const float rnB = b2Cross(ccp->rB, cc->normal);
            const float rnA2 = rnA * rnA;
            const float rnB2 = rnB * rnB;

            // The change in normal speed at this point per unit of impulse. With inverse masses 1
            // and 0, inverse inertias 2 and 0 and rnA = 0.5, it is 1 + 2 * 0.25 = 1.5, so
            // normalMass is about 0.67.
            const float kNormal = bodyA->m_invMass + bodyB->m_invMass + bodyA->m_invI * rnA2 + bodyB->m_invI * rnB2;
            ccp->normalMass = InvMass(kNormal);

            // Each body's terms are scaled by its own mass, so a dynamic body counts as 1 whatever
            // it weighs. Two dynamic bodies with no lever arm give 2 and an equalizedMass of 0.5,
            // which lets the position passes move each by half of the correction.
            const float kEqualized = bodyA->m_mass * bodyA->m_invMass + bodyB->m_mass * bodyB->m_invMass +
                                     bodyA->m_mass * bodyA->m_invI * rnA2 + bodyB->m_mass * bodyB->m_invI * rnB2;
            ccp->equalizedMass = InvMass(kEqualized);

            const b2Vec2 tangent = b2Cross(cc->normal, 1.0f);
            const float rtA = b2Cross(ccp->rA, tangent);
            const float rtB = b2Cross(ccp->rB, tangent);
            const float kTangent =
                bodyA->m_invMass + bodyB->m_invMass + bodyA->m_invI * (rtA * rtA) + bodyB->m_invI * (rtB * rtB);
            ccp->tangentMass = InvMass(kTangent);

            // Restitution only above the threshold, so resting contacts do
            // not jitter.
            ccp->velocityBias = 0.0f;
            // Speed of B relative to A along the normal, which points from A to B; negative means
            // the bodies are closing.
            const float vRel =
                b2Dot(cc->normal, vB + b2Cross(wB, ccp->rB) - vA - b2Cross(wA, ccp->rA));
            // The bias is the separating speed the solver aims for. A vRel of -4 with restitution
            // 0.5 gives a bias of 2, provided that 4 exceeds the threshold.
            if (vRel < -b2_velocityThreshold)
                ccp->velocityBias = -cc->restitution * vRel;
        }

        // Two points are solved as a block unless K is too ill-conditioned to
        // invert safely; then only the first point is kept.
        if (cc->pointCount == 2) {
            const b2ContactConstraintPoint* ccp1 = cc->points + 0;
            const b2ContactConstraintPoint* ccp2 = cc->points + 1;

            const float invMassA = bodyA->m_invMass;
            const float invIA = bodyA->m_invI;
            const float invMassB = bodyB->m_invMass;
            const float invIB = bodyB->m_invI;

            const float rn1A = b2Cross(ccp1->rA, cc->normal);
            const float rn1B = b2Cross(ccp1->rB, cc->normal);
            const float rn2A = b2Cross(ccp2->rA, cc->normal);
            const float rn2B = b2Cross(ccp2->rB, cc->normal);

            // The diagonal entries tell how an impulse at a point changes the normal speed there,
            // and k12 how it changes the speed at the other point. The matrix is symmetric, so one
            // value serves for both directions.
            const float k11 = invMassA + invMassB + invIA * (rn1A * rn1A) + invIB * (rn1B * rn1B);
            const float k22 = invMassA + invMassB + invIA * (rn2A * rn2A) + invIB * (rn2B * rn2B);
            const float k12 = invMassA + invMassB + invIA * rn1A * rn2A + invIB * rn1B * rn2B;

            // The bracket is the determinant of K. Two points at the same place give k11 = k22 =
            // k12 and a determinant of 0, which fails the test, so GetInverse is called only on a
            // matrix that can be inverted.
            if (k11 * k11 < b2_maxConditionNumber * (k11 * k22 - k12 * k12)) {
                cc->K.col1.Set(k11, k12);
                cc->K.col2.Set(k12, k22);
                cc->normalMass = cc->K.GetInverse();
            } else {
                // Only the constraint's count shrinks. The manifold keeps both points, but the
                // passes and the write-back of impulses then leave the second one alone.
                cc->pointCount = 1;
            }
        }
    }

    // Allocated after the constraints and therefore freed before them, as the stack allocator
    // requires.
    m_velocityOrder =
        static_cast<int*>(m_allocator->Allocate(m_constraintCount * static_cast<int>(sizeof(int))));
    // Needs the body pointers of all constraints, so it cannot run before the loop above is
    // finished.
    OrderVelocityConstraints();
}

// Fills m_velocityOrder with a permutation of the constraint indices in which neighbours share no
// movable body where the short search finds such a choice. Constraints that share a movable body
// keep their relative order, because a candidate is refused if it has a body in common with one it
// would overtake. For pairs of dynamic bodies (1,2), (2,3), (4,5) the order becomes 0, 2, 1:
// constraint 1 shares body 2 with constraint 0, so constraint 2 goes ahead of it.
void b2ContactSolver::OrderVelocityConstraints()
{
    const int count = m_constraintCount;
    if (count == 0)
        return;
    // The bodies whose velocities each constraint changes (none for a static
    // or kinematic body), and the constraints not yet placed, as a list in
    // their own order.
    const b2Body** movers =
        static_cast<const b2Body**>(m_allocator->Allocate(2 * count * static_cast<int>(sizeof(b2Body*))));
    int* next = static_cast<int*>(m_allocator->Allocate(count * static_cast<int>(sizeof(int))));
    // A body with neither inverse mass nor inverse inertia keeps its velocity, so it becomes null
    // and links nothing: two boxes on the same static ground count as independent.
    const auto mover = [](const b2Body* b) { return b->m_invMass != 0.0f || b->m_invI != 0.0f ? b : nullptr; };
    for (int i = 0; i < count; ++i) {
        const b2ContactConstraint* c = m_constraints + i;
        movers[2 * i] = mover(c->bodyA);
        movers[2 * i + 1] = mover(c->bodyB);
        next[i] = i + 1 < count ? i + 1 : -1;
    }
    // Null is checked before comparing, so two immovable bodies are not taken for a shared one.
    const auto shares = [](const b2Body* a, const b2Body* b, const b2Body* const* set, int setCount) {
        for (int k = 0; k < setCount; ++k)
            if ((a && set[k] == a) || (b && set[k] == b))
                return true;
        return false;
    };

    // Bounds the work for each placement and also the size of passed: at most four constraints
    // with two bodies each, so eight entries.
    constexpr int kLookAhead = 4;
    int head = 0;
    const b2Body* last[2] = {nullptr, nullptr};
    for (int placed = 0; placed < count; ++placed) {
        // The first constraint in the list that shares no body with the one
        // placed last, nor with any it passes.
        const b2Body* passed[2 * kLookAhead];
        int passedCount = 0;
        // If no candidate qualifies, the head is taken even though it shares a body with the last
        // one. It overtakes nothing, so the relative order still holds.
        int pick = head;
        int pickPrevious = -1;
        int previous = -1;
        for (int i = head, seen = 0; i >= 0 && seen < kLookAhead; previous = i, i = next[i], ++seen) {
            const b2Body* a = movers[2 * i];
            const b2Body* b = movers[2 * i + 1];
            if (!shares(a, b, passed, passedCount) && !shares(a, b, last, 2)) {
                pick = i;
                pickPrevious = previous;
                break;
            }
            // Reached only for a refused candidate; its bodies now block later candidates from
            // jumping over it.
            if (a)
                passed[passedCount++] = a;
            if (b)
                passed[passedCount++] = b;
        }
        // Takes the pick out of the list. A negative pickPrevious means that the pick is the head,
        // which has no predecessor to relink.
        if (pickPrevious < 0)
            head = next[pick];
        else
            next[pickPrevious] = next[pick];
        m_velocityOrder[placed] = pick;
        last[0] = movers[2 * pick];
        last[1] = movers[2 * pick + 1];
    }
    // Scratch memory goes back in the reverse order of its allocation, which leaves
    // m_velocityOrder on top of the stack again.
    m_allocator->Free(next);
    m_allocator->Free(movers);
}

b2ContactSolver::~b2ContactSolver()
{
    // Reverse order of allocation, as in OrderVelocityConstraints.
    m_allocator->Free(m_velocityOrder);
    m_allocator->Free(m_constraints);
}

// Prepares the accumulated impulses for the velocity passes. With warm starting, last step's
// impulses are applied to the bodies at once, so that the passes only have to find the difference.
void b2ContactSolver::InitVelocityConstraints(const b2TimeStep& step)
{
    for (int i = 0; i < m_constraintCount; ++i) {
        b2ContactConstraint* c = m_constraints + i;
        b2Body* bodyA = c->bodyA;
        b2Body* bodyB = c->bodyB;
        const float invMassA = bodyA->m_invMass;
        const float invIA = bodyA->m_invI;
        const float invMassB = bodyB->m_invMass;
        const float invIB = bodyB->m_invI;
        const b2Vec2 normal = c->normal;
        const b2Vec2 tangent = b2Cross(normal, 1.0f);

        if (step.warmStarting) {
            for (int j = 0; j < c->pointCount; ++j) {
                b2ContactConstraintPoint* ccp = c->points + j;
                // An impulse is force times time, so it is scaled to the new step length: a stored
                // 6 with a ratio of 0.5 starts as 3.
                ccp->normalImpulse *= step.dtRatio;
                ccp->tangentImpulse *= step.dtRatio;
                const b2Vec2 P = ccp->normalImpulse * normal + ccp->tangentImpulse * tangent;
                // The normal points from A to B, so A receives the impulse reversed and B receives
                // it as it is. The velocity and position passes use the same signs.
                bodyA->m_angularVelocity -= invIA * b2Cross(ccp->rA, P);
                bodyA->m_linearVelocity -= invMassA * P;
                bodyB->m_angularVelocity += invIB * b2Cross(ccp->rB, P);
                bodyB->m_linearVelocity += invMassB * P;
            }
        } else {
            for (int j = 0; j < c->pointCount; ++j) {
                // The accumulators must equal what has been applied to the bodies, which is
                // nothing here. Old values would distort the clamping in SolveVelocityConstraints.
                c->points[j].normalImpulse = 0.0f;
                c->points[j].tangentImpulse = 0.0f;
            }
        }
    }
}

// Makes one pass over the constraints; the caller repeats it to converge. The stored impulses are
// running totals, and limits apply to the total while only the change is applied to the bodies. A
// later pass can therefore take back part of what an earlier one gave.
void b2ContactSolver::SolveVelocityConstraints()
{
    for (int k = 0; k < m_constraintCount; ++k) {
        b2ContactConstraint* c = m_constraints + m_velocityOrder[k];
        b2Body* bodyA = c->bodyA;
        b2Body* bodyB = c->bodyB;
        float wA = bodyA->m_angularVelocity;
        float wB = bodyB->m_angularVelocity;
        b2Vec2 vA = bodyA->m_linearVelocity;
        b2Vec2 vB = bodyB->m_linearVelocity;
        const float invMassA = bodyA->m_invMass;
        const float invIA = bodyA->m_invI;
        const float invMassB = bodyB->m_invMass;
        const float invIB = bodyB->m_invI;
        const b2Vec2 normal = c->normal;
        const b2Vec2 tangent = b2Cross(normal, 1.0f);
        const float friction = c->friction;

        // Friction first, bounded by the current normal impulse.
        for (int j = 0; j < c->pointCount; ++j) {
            b2ContactConstraintPoint* ccp = c->points + j;

            const b2Vec2 dv = vB + b2Cross(wB, ccp->rB) - vA - b2Cross(wA, ccp->rA);
            const float vt = b2Dot(dv, tangent);
            float lambda = ccp->tangentMass * (-vt);

            // Uses the normal impulse reached so far, from warm starting or the previous pass.
            // With friction 0.5 and a normal impulse of 4 the limit is 2; a total of 1.5 with a
            // lambda of 1 is cut from 2.5 to 2, and only 0.5 is applied.
            const float maxFriction = friction * ccp->normalImpulse;
            const float newImpulse = b2Clamp(ccp->tangentImpulse + lambda, -maxFriction, maxFriction);
            lambda = newImpulse - ccp->tangentImpulse;

            const b2Vec2 P = lambda * tangent;
            vA -= invMassA * P;
            wA -= invIA * b2Cross(ccp->rA, P);
            vB += invMassB * P;
            wB += invIB * b2Cross(ccp->rB, P);

            ccp->tangentImpulse = newImpulse;
        }

        if (c->pointCount == 1) {
            b2ContactConstraintPoint* ccp = c->points + 0;

            const b2Vec2 dv = vB + b2Cross(wB, ccp->rB) - vA - b2Cross(wA, ccp->rA);
            const float vn = b2Dot(dv, normal);
            float lambda = -ccp->normalMass * (vn - ccp->velocityBias);

            // The total may not become negative, since a contact pushes but does not pull. A total
            // of 3 with a lambda of -5 ends at 0, so -3 is applied.
            const float newImpulse = b2Max(ccp->normalImpulse + lambda, 0.0f);
            lambda = newImpulse - ccp->normalImpulse;

            const b2Vec2 P = lambda * normal;
            vA -= invMassA * P;
            wA -= invIA * b2Cross(ccp->rA, P);
            vB += invMassB * P;
            wB += invIB * b2Cross(ccp->rB, P);

            ccp->normalImpulse = newImpulse;
        } else if (c->pointCount == 2) {
            // The two accumulated normal impulses a = (a1, a2) solve the
            // linear complementarity problem vn = K x + b, vn >= 0, x >= 0,
            // vn . x = 0, where b holds the velocities left after removing the
            // effect of a. The four cases are tried in order; the first valid
            // one is applied as the change from a.
            b2ContactConstraintPoint* cp1 = c->points + 0;
            b2ContactConstraintPoint* cp2 = c->points + 1;

            const b2Vec2 a(cp1->normalImpulse, cp2->normalImpulse);

            const b2Vec2 dv1 = vB + b2Cross(wB, cp1->rB) - vA - b2Cross(wA, cp1->rA);
            const b2Vec2 dv2 = vB + b2Cross(wB, cp2->rB) - vA - b2Cross(wA, cp2->rA);
            const float vn1 = b2Dot(dv1, normal);
            const float vn2 = b2Dot(dv2, normal);

            // The unknown x is the new total, not an increment. The current velocities already
            // contain the effect of a, so K a is subtracted to avoid counting it twice.
            b2Vec2 b(vn1 - cp1->velocityBias, vn2 - cp2->velocityBias);
            b -= b2Mul(c->K, a);

            b2Vec2 x;
            bool solved = false;

            // 1. Both points active.
            x = -b2Mul(c->normalMass, b);
            // normalMass is the inverse of K, so this x brings both points exactly to their target
            // speeds. It is valid only if neither impulse has to pull.
            if (x.x >= 0.0f && x.y >= 0.0f)
                solved = true;

            // 2. Only point 1 active: vn2 must not be negative.
            if (!solved) {
                // The first row alone gives x1 = -b1 / k11, and the second row then gives the
                // speed left at point 2. With k11 = k22 = 2, k12 = 1 and b = (-2, 1), case 1
                // yields a negative second impulse; here x1 = 1 and vn2 = 1 * 1 + 1 = 2, so the
                // case holds.
                x.x = -cp1->normalMass * b.x;
                x.y = 0.0f;
                const float vn2New = c->K.col1.y * x.x + b.y;
                if (x.x >= 0.0f && vn2New >= 0.0f)
                    solved = true;
            }

            // 3. Only point 2 active.
            if (!solved) {
                // The mirror image of case 2: the second row gives the impulse and the first row
                // the speed left at point 1.
                x.x = 0.0f;
                x.y = -cp2->normalMass * b.y;
                const float vn1New = c->K.col2.x * x.y + b.x;
                if (x.y >= 0.0f && vn1New >= 0.0f)
                    solved = true;
            }

            // 4. Neither active.
            if (!solved) {
                x.x = 0.0f;
                x.y = 0.0f;
                // Both points already separate fast enough without any impulse. Accepting x = 0
                // makes d equal to -a, which takes back everything accumulated so far.
                if (b.x >= 0.0f && b.y >= 0.0f)
                    solved = true;
            }

            // Otherwise no case holds (numerically); nothing is applied.
            if (solved) {
                // The bodies already carry a, so only the difference is applied, while the stored
                // totals become x.
                const b2Vec2 d = x - a;
                const b2Vec2 P1 = d.x * normal;
                const b2Vec2 P2 = d.y * normal;
                vA -= invMassA * (P1 + P2);
                wA -= invIA * (b2Cross(cp1->rA, P1) + b2Cross(cp2->rA, P2));
                vB += invMassB * (P1 + P2);
                wB += invIB * (b2Cross(cp1->rB, P1) + b2Cross(cp2->rB, P2));

                cp1->normalImpulse = x.x;
                cp2->normalImpulse = x.y;
            }
        }

        // Written back before the next constraint, which may involve the same bodies.
        bodyA->m_linearVelocity = vA;
        bodyA->m_angularVelocity = wA;
        bodyB->m_linearVelocity = vB;
        bodyB->m_angularVelocity = wB;
    }
}

// Stores the totals in the contacts' own manifolds, where b2Contact::Update finds them by feature
// key in the next step. Has to run before the destructor frees the constraints.
void b2ContactSolver::FinalizeVelocityConstraints()
{
    for (int i = 0; i < m_constraintCount; ++i) {
        const b2ContactConstraint* c = m_constraints + i;
        b2Manifold* m = c->manifold;
        for (int j = 0; j < c->pointCount; ++j) {
            m->points[j].normalImpulse = c->points[j].normalImpulse;
            m->points[j].tangentImpulse = c->points[j].tangentImpulse;
        }
    }
}

// Makes one pass that moves positions and angles directly and leaves the velocities alone, so
// removing overlap adds no speed. Returns true when the deepest overlap met was within one and a
// half slops, which tells the caller that it may stop.
bool b2ContactSolver::SolvePositionConstraints(float baumgarte)
{
    float minSeparation = 0.0f;

    for (int i = 0; i < m_constraintCount; ++i) {
        const b2ContactConstraint* c = m_constraints + i;
        b2Body* bodyA = c->bodyA;
        b2Body* bodyB = c->bodyB;

        // Each body's share: 1 for a dynamic body, 0 otherwise.
        const float invMassA = bodyA->m_mass * bodyA->m_invMass;
        // Scaled by mass in the same way as equalizedMass; the two must match for the correction
        // to come out at the intended size.
        const float invIA = bodyA->m_mass * bodyA->m_invI;
        const float invMassB = bodyB->m_mass * bodyB->m_invMass;
        const float invIB = bodyB->m_mass * bodyB->m_invI;

        // Recomputed per point: the previous point moved the bodies.
        for (int j = 0; j < c->pointCount; ++j) {
            b2PositionSolverManifold psm;
            // Fills only slot j of the points and separations, so no other slot may be read.
            psm.Initialize(c, j);
            const b2Vec2 normal = psm.m_normal;
            const b2Vec2 point = psm.m_points[j];
            const float separation = psm.m_separations[j];

            const b2Vec2 rA = point - bodyA->m_sweep.c;
            const b2Vec2 rB = point - bodyB->m_sweep.c;

            // Taken before this point is corrected, so the result describes the overlap the pass
            // met, not what it left.
            minSeparation = b2Min(minSeparation, separation);

            // Leaves a linear slop of overlap and corrects at most
            // b2_maxLinearCorrection per pass.
            const float C =
                b2Clamp(baumgarte * (separation + b2_linearSlop), -b2_maxLinearCorrection, 0.0f);
            // C is at most 0, so the impulse pushes apart or does nothing. With an assumed slop of
            // 0.01, a separation of -0.11 and a baumgarte of 0.2 give C = -0.02 unless the limit
            // is tighter. An equalizedMass of 0.5 then moves each of two dynamic bodies by 0.01.
            const float impulse = -c->points[j].equalizedMass * C;
            const b2Vec2 P = impulse * normal;

            bodyA->m_sweep.c -= invMassA * P;
            bodyA->m_sweep.a -= invIA * b2Cross(rA, P);
            // Refreshed at once because the next Initialize reads world points through the body's
            // transform, not through its sweep.
            bodyA->SynchronizeTransform();

            bodyB->m_sweep.c += invMassB * P;
            bodyB->m_sweep.a += invIB * b2Cross(rB, P);
            bodyB->SynchronizeTransform();
        }
    }

    // The correction stops at one slop of overlap, so asking for exactly that could take many
    // passes; the extra half slop lets the loop end sooner. With no constraints the minimum stays
    // 0 and the result is true.
    return minSeparation >= -1.5f * b2_linearSlop;
}

void b2PositionSolverManifold::Initialize(const b2ContactConstraint* cc)
{
    Initialize(cc, 0, cc->pointCount);
}

void b2PositionSolverManifold::Initialize(const b2ContactConstraint* cc, int index)
{
    Initialize(cc, index, index + 1);
}

// Fills the slots from first up to but not including last, from the current body transforms. The
// normal is common to all points.
void b2PositionSolverManifold::Initialize(const b2ContactConstraint* cc, int first, int last)
{
    const b2Body* bodyA = cc->bodyA;
    const b2Body* bodyB = cc->bodyB;

    switch (cc->type) {
    case b2Manifold::e_circles: {
        const b2Vec2 pointA = bodyA->GetWorldPoint(cc->localPoint);
        const b2Vec2 pointB = bodyB->GetWorldPoint(cc->points[0].localPoint);
        // Coinciding points have no direction between them, so a fixed unit normal is used and the
        // bodies are still pushed apart.
        if (b2DistanceSquared(pointA, pointB) > b2_epsilon * b2_epsilon) {
            m_normal = pointB - pointA;
            m_normal.Normalize();
        } else {
            m_normal.Set(1.0f, 0.0f);
        }
        // One point; it is computed for whichever index is asked.
        for (int i = first; i < last; ++i) {
            // The separation is the distance less both radii: points 1.5 apart with a combined
            // radius of 2 give -0.5.
            m_points[i] = 0.5f * (pointA + pointB);
            m_separations[i] = b2Dot(pointB - pointA, m_normal) - cc->radius;
        }
        break;
    }

    case b2Manifold::e_faceA: {
        // The reference face belongs to A and the clip points are stored in B's coordinates, so
        // each part is transformed by its own body.
        m_normal = bodyA->GetWorldVector(cc->localPlaneNormal);
        const b2Vec2 planePoint = bodyA->GetWorldPoint(cc->localPoint);
        for (int i = first; i < last; ++i) {
            const b2Vec2 clipPoint = bodyB->GetWorldPoint(cc->points[i].localPoint);
            // Signed distance from the face plane less the combined radius; negative means
            // overlap.
            m_separations[i] = b2Dot(clipPoint - planePoint, m_normal) - cc->radius;
            m_points[i] = clipPoint;
        }
        break;
    }

    case b2Manifold::e_faceB: {
        // The separations are measured along the outward normal of B's face, so the normal may
        // only be reversed after the loop.
        m_normal = bodyB->GetWorldVector(cc->localPlaneNormal);
        const b2Vec2 planePoint = bodyB->GetWorldPoint(cc->localPoint);
        for (int i = first; i < last; ++i) {
            const b2Vec2 clipPoint = bodyA->GetWorldPoint(cc->points[i].localPoint);
            m_separations[i] = b2Dot(clipPoint - planePoint, m_normal) - cc->radius;
            m_points[i] = clipPoint;
        }
        // Always from A to B.
        m_normal = -m_normal;
        break;
    }

    default:
        // For any other type a separation of 0 makes the clamped correction 0, so the bodies stay
        // where they are.
        m_normal.Set(1.0f, 0.0f);
        for (int i = first; i < last; ++i) {
            m_points[i].SetZero();
            m_separations[i] = 0.0f;
        }
        break;
    }
}
