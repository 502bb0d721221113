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
    m_constraints = static_cast<b2ContactConstraint*>(
        m_allocator->Allocate(m_constraintCount * static_cast<int>(sizeof(b2ContactConstraint))));
    m_movedBodies =
        static_cast<b2Body**>(m_allocator->Allocate(2 * m_constraintCount * static_cast<int>(sizeof(b2Body*))));
    m_movedBodyCount = 0;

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
        cc->invMassA = bodyA->m_invMass;
        cc->invIA = bodyA->m_invI;
        cc->invMassB = bodyB->m_invMass;
        cc->invIB = bodyB->m_invI;
        cc->shareMassA = bodyA->m_mass * bodyA->m_invMass;
        cc->shareIA = bodyA->m_mass * bodyA->m_invI;
        cc->shareMassB = bodyB->m_mass * bodyB->m_invMass;
        cc->shareIB = bodyB->m_mass * bodyB->m_invI;
        cc->manifold = manifold;
        cc->normal = worldManifold.normal;
        cc->pointCount = manifold->pointCount;
        cc->friction = b2MixFriction(fixtureA->GetFriction(), fixtureB->GetFriction());
        cc->restitution = b2MixRestitution(fixtureA->GetRestitution(), fixtureB->GetRestitution());
        cc->localPlaneNormal = manifold->localPlaneNormal;
        cc->localPoint = manifold->localPoint;
        cc->radius = radiusA + radiusB;
        cc->type = manifold->type;
        cc->K.SetZero();
        cc->normalMass.SetZero();
        {
            const b2Vec2 tangent = b2Cross(cc->normal, 1.0f);
            cc->pushNormalA = bodyA->m_invMass * cc->normal;
            cc->pushNormalB = bodyB->m_invMass * cc->normal;
            cc->pushTangentA = bodyA->m_invMass * tangent;
            cc->pushTangentB = bodyB->m_invMass * tangent;
        }

        ListMoved(bodyA, cc->shareMassA, cc->shareIA);
        ListMoved(bodyB, cc->shareMassB, cc->shareIB);

        for (int j = 0; j < cc->pointCount; ++j) {
            const b2ManifoldPoint* cp = manifold->points + j;
            b2ContactConstraintPoint* ccp = cc->points + j;

            ccp->normalImpulse = cp->normalImpulse;
            ccp->tangentImpulse = cp->tangentImpulse;
            ccp->localPoint = cp->localPoint;

            const b2Vec2 rA = worldManifold.points[j] - bodyA->m_sweep.c;
            const b2Vec2 rB = worldManifold.points[j] - bodyB->m_sweep.c;

            const float rnA = b2Cross(rA, cc->normal);
            const float rnB = b2Cross(rB, cc->normal);
            const float rnA2 = rnA * rnA;
            const float rnB2 = rnB * rnB;

            const float kNormal = bodyA->m_invMass + bodyB->m_invMass + bodyA->m_invI * rnA2 + bodyB->m_invI * rnB2;
            ccp->normalMass = InvMass(kNormal);

            const float kEqualized = bodyA->m_mass * bodyA->m_invMass + bodyB->m_mass * bodyB->m_invMass +
                                     bodyA->m_mass * bodyA->m_invI * rnA2 + bodyB->m_mass * bodyB->m_invI * rnB2;
            ccp->equalizedMass = InvMass(kEqualized);

            const b2Vec2 tangent = b2Cross(cc->normal, 1.0f);
            const float rtA = b2Cross(rA, tangent);
            const float rtB = b2Cross(rB, tangent);
            ccp->rnA = rnA;
            ccp->rnB = rnB;
            ccp->rtA = rtA;
            ccp->rtB = rtB;
            ccp->turnNormalA = bodyA->m_invI * rnA;
            ccp->turnNormalB = bodyB->m_invI * rnB;
            ccp->turnTangentA = bodyA->m_invI * rtA;
            ccp->turnTangentB = bodyB->m_invI * rtB;
            const float kTangent =
                bodyA->m_invMass + bodyB->m_invMass + bodyA->m_invI * rtA * rtA + bodyB->m_invI * rtB * rtB;
            ccp->tangentMass = InvMass(kTangent);

            // Restitution only above the threshold, so resting contacts do
            // not jitter.
            ccp->velocityBias = 0.0f;
            const float vRel =
                b2Dot(cc->normal, vB + b2Cross(wB, rB) - vA - b2Cross(wA, rA));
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

            const float rn1A = ccp1->rnA;
            const float rn1B = ccp1->rnB;
            const float rn2A = ccp2->rnA;
            const float rn2B = ccp2->rnB;

            const float k11 = invMassA + invMassB + invIA * rn1A * rn1A + invIB * rn1B * rn1B;
            const float k22 = invMassA + invMassB + invIA * rn2A * rn2A + invIB * rn2B * rn2B;
            const float k12 = invMassA + invMassB + invIA * rn1A * rn2A + invIB * rn1B * rn2B;

            if (k11 * k11 < b2_maxConditionNumber * (k11 * k22 - k12 * k12)) {
                cc->K.col1.Set(k11, k12);
                cc->K.col2.Set(k12, k22);
                cc->normalMass = cc->K.GetInverse();
            } else {
                cc->pointCount = 1;
            }
        }
    }

    for (int i = 0; i < m_movedBodyCount; ++i)
        m_movedBodies[i]->m_flags &= ~b2Body::e_solverFlag;

    m_velocityOrder =
        static_cast<int*>(m_allocator->Allocate(m_constraintCount * static_cast<int>(sizeof(int))));
    OrderVelocityConstraints();
}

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
    for (int i = 0; i < count; ++i) {
        const b2ContactConstraint* c = m_constraints + i;
        movers[2 * i] = c->invMassA != 0.0f || c->invIA != 0.0f ? c->bodyA : nullptr;
        movers[2 * i + 1] = c->invMassB != 0.0f || c->invIB != 0.0f ? c->bodyB : nullptr;
        next[i] = i + 1 < count ? i + 1 : -1;
    }
    const auto shares = [](const b2Body* a, const b2Body* b, const b2Body* const* set, int setCount) {
        for (int k = 0; k < setCount; ++k)
            if ((a && set[k] == a) || (b && set[k] == b))
                return true;
        return false;
    };

    constexpr int kLookAhead = 4;
    int head = 0;
    const b2Body* last[2] = {nullptr, nullptr};
    for (int placed = 0; placed < count; ++placed) {
        // The first constraint in the list that shares no body with the one
        // placed last, nor with any it passes.
        const b2Body* passed[2 * kLookAhead];
        int passedCount = 0;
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
            if (a)
                passed[passedCount++] = a;
            if (b)
                passed[passedCount++] = b;
        }
        if (pickPrevious < 0)
            head = next[pick];
        else
            next[pickPrevious] = next[pick];
        m_velocityOrder[placed] = pick;
        last[0] = movers[2 * pick];
        last[1] = movers[2 * pick + 1];
    }
    m_allocator->Free(next);
    m_allocator->Free(movers);
}

void b2ContactSolver::ListMoved(b2Body* body, float shareMass, float shareI)
{
    const bool moves = shareMass != 0.0f || shareI != 0.0f;
    if (moves && (body->m_flags & b2Body::e_solverFlag) == 0) {
        body->m_flags |= b2Body::e_solverFlag;
        m_movedBodies[m_movedBodyCount++] = body;
    }
}

b2ContactSolver::~b2ContactSolver()
{
    m_allocator->Free(m_velocityOrder);
    m_allocator->Free(m_movedBodies);
    m_allocator->Free(m_constraints);
}

void b2ContactSolver::InitVelocityConstraints(const b2TimeStep& step)
{
    for (int i = 0; i < m_constraintCount; ++i) {
        b2ContactConstraint* c = m_constraints + i;
        b2Body* bodyA = c->bodyA;
        b2Body* bodyB = c->bodyB;
        const float invMassA = c->invMassA;
        const float invIA = c->invIA;
        const float invMassB = c->invMassB;
        const float invIB = c->invIB;
        const b2Vec2 normal = c->normal;
        const b2Vec2 tangent = b2Cross(normal, 1.0f);

        if (step.warmStarting) {
            for (int j = 0; j < c->pointCount; ++j) {
                b2ContactConstraintPoint* ccp = c->points + j;
                ccp->normalImpulse *= step.dtRatio;
                ccp->tangentImpulse *= step.dtRatio;
                const b2Vec2 P = ccp->normalImpulse * normal + ccp->tangentImpulse * tangent;
                // r x P, with P split along the normal and the tangent.
                bodyA->m_angularVelocity -=
                    invIA * (ccp->normalImpulse * ccp->rnA + ccp->tangentImpulse * ccp->rtA);
                bodyA->m_linearVelocity -= invMassA * P;
                bodyB->m_angularVelocity +=
                    invIB * (ccp->normalImpulse * ccp->rnB + ccp->tangentImpulse * ccp->rtB);
                bodyB->m_linearVelocity += invMassB * P;
            }
        } else {
            for (int j = 0; j < c->pointCount; ++j) {
                c->points[j].normalImpulse = 0.0f;
                c->points[j].tangentImpulse = 0.0f;
            }
        }
    }
}

void b2ContactSolver::SolveVelocityConstraints()
{
    // The relative velocity at a point along a direction d is
    // d . (vB - vA) + wB (rB x d) - wA (rA x d), and an impulse lambda d
    // moves the bodies by lambda invMass d and turns them by
    // lambda invI (r x d); these come from the set-up.
    for (int k = 0; k < m_constraintCount; ++k) {
        b2ContactConstraint* c = m_constraints + m_velocityOrder[k];
        b2Body* bodyA = c->bodyA;
        b2Body* bodyB = c->bodyB;
        float wA = bodyA->m_angularVelocity;
        float wB = bodyB->m_angularVelocity;
        b2Vec2 vA = bodyA->m_linearVelocity;
        b2Vec2 vB = bodyB->m_linearVelocity;
        const b2Vec2 normal = c->normal;
        const b2Vec2 tangent = b2Cross(normal, 1.0f);
        const float friction = c->friction;
        const int pointCount = c->pointCount;

        // Friction first, bounded by the current normal impulse; two points
        // (the common case) unrolled.
        auto solveFriction = [&](b2ContactConstraintPoint* ccp) {
            const float vt = b2Dot(vB - vA, tangent) + wB * ccp->rtB - wA * ccp->rtA;
            float lambda = ccp->tangentMass * (-vt);

            const float maxFriction = friction * ccp->normalImpulse;
            const float newImpulse = b2Clamp(ccp->tangentImpulse + lambda, -maxFriction, maxFriction);
            lambda = newImpulse - ccp->tangentImpulse;

            vA -= lambda * c->pushTangentA;
            wA -= lambda * ccp->turnTangentA;
            vB += lambda * c->pushTangentB;
            wB += lambda * ccp->turnTangentB;

            ccp->tangentImpulse = newImpulse;
        };
        if (pointCount == 2) {
            solveFriction(c->points + 0);
            solveFriction(c->points + 1);
        } else {
            for (int j = 0; j < pointCount; ++j)
                solveFriction(c->points + j);
        }

        if (pointCount == 1) {
            b2ContactConstraintPoint* ccp = c->points + 0;

            const float vn = b2Dot(vB - vA, normal) + wB * ccp->rnB - wA * ccp->rnA;
            float lambda = -ccp->normalMass * (vn - ccp->velocityBias);

            const float newImpulse = b2Max(ccp->normalImpulse + lambda, 0.0f);
            lambda = newImpulse - ccp->normalImpulse;

            vA -= lambda * c->pushNormalA;
            wA -= lambda * ccp->turnNormalA;
            vB += lambda * c->pushNormalB;
            wB += lambda * ccp->turnNormalB;

            ccp->normalImpulse = newImpulse;
        } else if (pointCount == 2) {
            // The two accumulated normal impulses a = (a1, a2) solve the
            // linear complementarity problem vn = K x + b, vn >= 0, x >= 0,
            // vn . x = 0, where b holds the velocities left after removing the
            // effect of a. The four cases are tried in order; the first valid
            // one is applied as the change from a.
            b2ContactConstraintPoint* cp1 = c->points + 0;
            b2ContactConstraintPoint* cp2 = c->points + 1;

            const b2Vec2 a(cp1->normalImpulse, cp2->normalImpulse);

            const float vnLinear = b2Dot(vB - vA, normal);
            const float vn1 = vnLinear + wB * cp1->rnB - wA * cp1->rnA;
            const float vn2 = vnLinear + wB * cp2->rnB - wA * cp2->rnA;

            b2Vec2 b(vn1 - cp1->velocityBias, vn2 - cp2->velocityBias);
            b -= b2Mul(c->K, a);

            b2Vec2 x;
            bool solved = false;

            // 1. Both points active.
            x = -b2Mul(c->normalMass, b);
            if (x.x >= 0.0f && x.y >= 0.0f)
                solved = true;

            // 2. Only point 1 active: vn2 must not be negative.
            if (!solved) {
                x.x = -cp1->normalMass * b.x;
                x.y = 0.0f;
                const float vn2New = c->K.col1.y * x.x + b.y;
                if (x.x >= 0.0f && vn2New >= 0.0f)
                    solved = true;
            }

            // 3. Only point 2 active.
            if (!solved) {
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
                if (b.x >= 0.0f && b.y >= 0.0f)
                    solved = true;
            }

            // Otherwise no case holds (numerically); nothing is applied.
            if (solved) {
                const b2Vec2 d = x - a;
                const float sum = d.x + d.y;
                vA -= sum * c->pushNormalA;
                wA -= d.x * cp1->turnNormalA + d.y * cp2->turnNormalA;
                vB += sum * c->pushNormalB;
                wB += d.x * cp1->turnNormalB + d.y * cp2->turnNormalB;

                cp1->normalImpulse = x.x;
                cp2->normalImpulse = x.y;
            }
        }

        bodyA->m_linearVelocity = vA;
        bodyA->m_angularVelocity = wA;
        bodyB->m_linearVelocity = vB;
        bodyB->m_angularVelocity = wB;
    }
}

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

b2Transform b2ContactSolver::PoseTransform(b2Body* body, bool moves)
{
    if (!moves)
        return body->GetTransform();
    b2Transform xf;
    xf.R = body->RotationAt(body->m_sweep.a);
    xf.position = body->GetWorldCenter() - b2Mul(xf.R, body->GetLocalCenter());
    return xf;
}


bool b2ContactSolver::SolvePositionConstraints(float baumgarte)
{
    float minSeparation = 0.0f;

    for (int i = 0; i < m_constraintCount; ++i) {
        const b2ContactConstraint* c = m_constraints + i;
        b2Body* bodyA = c->bodyA;
        b2Body* bodyB = c->bodyB;

        // Each body's share: 1 for a dynamic body, 0 otherwise.
        const float invMassA = c->shareMassA;
        const float invIA = c->shareIA;
        const float invMassB = c->shareMassB;
        const float invIB = c->shareIB;

        // A body with no share is not moved, so its transform stays.
        const bool movesA = invMassA != 0.0f || invIA != 0.0f;
        const bool movesB = invMassB != 0.0f || invIB != 0.0f;

        // The manifold at the poses the contact is reached with; its points
        // are corrected in turn, each about the centres as moved so far. The
        // transforms follow once, after the pass.
        b2PositionSolverManifold psm;
        psm.Initialize(c, PoseTransform(bodyA, movesA), PoseTransform(bodyB, movesB));
        const b2Vec2 normal = psm.m_normal;

        // The two bodies differ, so their centres and angles are kept in
        // locals for the points and stored once.
        b2Vec2 cA = bodyA->m_sweep.c;
        float aA = bodyA->m_sweep.a;
        b2Vec2 cB = bodyB->m_sweep.c;
        float aB = bodyB->m_sweep.a;

        for (int j = 0; j < c->pointCount; ++j) {
            const b2Vec2 point = psm.m_points[j];
            const float separation = psm.m_separations[j];

            const b2Vec2 rA = point - cA;
            const b2Vec2 rB = point - cB;

            minSeparation = b2Min(minSeparation, separation);

            // Leaves a linear slop of overlap and corrects at most
            // b2_maxLinearCorrection per pass.
            const float C =
                b2Clamp(baumgarte * (separation + b2_linearSlop), -b2_maxLinearCorrection, 0.0f);
            const float impulse = -c->points[j].equalizedMass * C;
            const b2Vec2 P = impulse * normal;

            if (movesA) {
                cA -= invMassA * P;
                aA -= invIA * b2Cross(rA, P);
            }
            if (movesB) {
                cB += invMassB * P;
                aB += invIB * b2Cross(rB, P);
            }
        }

        bodyA->m_sweep.c = cA;
        bodyA->m_sweep.a = aA;
        bodyB->m_sweep.c = cB;
        bodyB->m_sweep.a = aB;
    }

    for (int i = 0; i < m_movedBodyCount; ++i)
        m_movedBodies[i]->SynchronizeTransform();

    return minSeparation >= -1.5f * b2_linearSlop;
}

void b2PositionSolverManifold::Initialize(const b2ContactConstraint* cc)
{
    Initialize(cc, cc->bodyA->m_xf, cc->bodyB->m_xf);
}

void b2PositionSolverManifold::Initialize(const b2ContactConstraint* cc, int index)
{
    Initialize(cc, cc->bodyA->m_xf, cc->bodyB->m_xf, index, index + 1);
}

void b2PositionSolverManifold::Initialize(const b2ContactConstraint* cc, const b2Transform& xfA,
                                          const b2Transform& xfB)
{
    Initialize(cc, xfA, xfB, 0, cc->pointCount);
    for (int i = cc->pointCount; i < b2_maxManifoldPoints; ++i) {
        m_points[i].SetZero();
        m_separations[i] = 0.0f;
    }
}

void b2PositionSolverManifold::Initialize(const b2ContactConstraint* cc, const b2Transform& xfA,
                                          const b2Transform& xfB, int first, int last)
{
    switch (cc->type) {
    case b2Manifold::e_circles: {
        const b2Vec2 pointA = b2Mul(xfA, cc->localPoint);
        const b2Vec2 pointB = b2Mul(xfB, cc->points[0].localPoint);
        if (b2DistanceSquared(pointA, pointB) > b2_epsilon * b2_epsilon) {
            m_normal = pointB - pointA;
            m_normal.Normalize();
        } else {
            m_normal.Set(1.0f, 0.0f);
        }
        for (int i = first; i < last; ++i) {
            m_points[i] = 0.5f * (pointA + pointB);
            m_separations[i] = b2Dot(pointB - pointA, m_normal) - cc->radius;
        }
        break;
    }

    case b2Manifold::e_faceA: {
        m_normal = b2Mul(xfA.R, cc->localPlaneNormal);
        const b2Vec2 planePoint = b2Mul(xfA, cc->localPoint);
        for (int i = first; i < last; ++i) {
            const b2Vec2 clipPoint = b2Mul(xfB, cc->points[i].localPoint);
            m_separations[i] = b2Dot(clipPoint - planePoint, m_normal) - cc->radius;
            m_points[i] = clipPoint;
        }
        break;
    }

    case b2Manifold::e_faceB: {
        m_normal = b2Mul(xfB.R, cc->localPlaneNormal);
        const b2Vec2 planePoint = b2Mul(xfB, cc->localPoint);
        for (int i = first; i < last; ++i) {
            const b2Vec2 clipPoint = b2Mul(xfA, cc->points[i].localPoint);
            m_separations[i] = b2Dot(clipPoint - planePoint, m_normal) - cc->radius;
            m_points[i] = clipPoint;
        }
        // Always from A to B.
        m_normal = -m_normal;
        break;
    }

    default:
        m_normal.Set(1.0f, 0.0f);
        for (int i = first; i < last; ++i) {
            m_points[i].SetZero();
            m_separations[i] = 0.0f;
        }
        break;
    }
}
