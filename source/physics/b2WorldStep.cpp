#include "physics/b2World.h"

#include "physics/b2Body.h"
#include "physics/b2Contact.h"
#include "physics/b2ContactSolver.h"
#include "physics/b2Fixture.h"
#include "physics/b2Joint.h"

void b2World::Step(float dt, int velocityIterations, int positionIterations)
{
    // A step started from one of its own callbacks would walk lists it is
    // changing.
    if (IsLocked())
        return;

    // Locked before the search for new contacts too: that search calls the
    // contact filter, which must not change the world either.
    m_flags |= e_locked;

    if (m_flags & e_newFixture) {
        m_contactManager.FindNewContacts();
        m_flags &= ~e_newFixture;
    }

    b2TimeStep step;
    step.dt = dt;
    step.velocityIterations = velocityIterations;
    step.positionIterations = positionIterations;
    step.inv_dt = dt > 0.0f ? 1.0f / dt : 0.0f;
    step.dtRatio = m_inv_dt0 * dt;
    step.warmStarting = m_warmStarting;

    // Every contact of an awake pair is filtered, dropped or updated here,
    // with BeginContact, EndContact and PreSolve on the way.
    m_contactManager.Collide();

    if (step.dt > 0.0f)
        Solve(step);

    if (step.dt > 0.0f)
        m_inv_dt0 = step.inv_dt;

    m_flags &= ~e_locked;
}

// One solve over all awake bodies with their touching contacts and joints, as
// a single island: no islands, no sleeping and no time-of-impact sub-steps
// yet. It follows the island solve's order (integrate velocities, contact
// and joint velocity iterations, integrate positions with the per-step
// clamps, position iterations, PostSolve reports) so that an island solver
// can take its place.
void b2World::Solve(const b2TimeStep& step)
{
    // Awake non-static bodies pull their touching neighbours in, as an
    // island search would.
    bool changed = true;
    while (changed) {
        changed = false;
        for (b2Contact* c = m_contactManager.m_contactList; c; c = c->GetNext()) {
            if (!c->IsTouching() || !c->IsEnabled() || c->IsSensor())
                continue;
            b2Body* bA = c->GetFixtureA()->GetBody();
            b2Body* bB = c->GetFixtureB()->GetBody();
            const bool drivesA = bA->IsAwake() && bA->m_type != b2_staticBody;
            const bool drivesB = bB->IsAwake() && bB->m_type != b2_staticBody;
            if (drivesA && !bB->IsAwake() && bB->m_type != b2_staticBody) {
                bB->Wake();
                changed = true;
            }
            if (drivesB && !bA->IsAwake() && bA->m_type != b2_staticBody) {
                bA->Wake();
                changed = true;
            }
        }
    }

    auto moves = [](const b2Body* b) {
        return b->IsAwake() && b->IsActive() && b->m_type != b2_staticBody;
    };

    b2Body** bodies = static_cast<b2Body**>(
        m_stackAllocator.Allocate(m_bodyCount * static_cast<int>(sizeof(b2Body*))));
    int bodyCount = 0;
    for (b2Body* b = m_bodyList; b; b = b->m_next) {
        if (moves(b))
            bodies[bodyCount++] = b;
    }

    b2Contact** contacts = static_cast<b2Contact**>(
        m_stackAllocator.Allocate(m_contactManager.m_contactCount * static_cast<int>(sizeof(b2Contact*))));
    int contactCount = 0;
    for (b2Contact* c = m_contactManager.m_contactList; c; c = c->GetNext()) {
        if (!c->IsTouching() || !c->IsEnabled() || c->IsSensor())
            continue;
        if (moves(c->GetFixtureA()->GetBody()) || moves(c->GetFixtureB()->GetBody()))
            contacts[contactCount++] = c;
    }

    b2Joint** joints = static_cast<b2Joint**>(
        m_stackAllocator.Allocate(m_jointCount * static_cast<int>(sizeof(b2Joint*))));
    int jointCount = 0;
    for (b2Joint* j = m_jointList; j; j = j->m_next) {
        if (j->IsActive() && (moves(j->m_bodyA) || moves(j->m_bodyB)))
            joints[jointCount++] = j;
    }

    // Velocities: gravity and forces, then damping.
    for (int i = 0; i < bodyCount; ++i) {
        b2Body* b = bodies[i];
        if (b->m_type != b2_dynamicBody)
            continue;
        b->m_linearVelocity += step.dt * (m_gravity + b->m_invMass * b->m_force);
        b->m_angularVelocity += step.dt * b->m_invI * b->m_torque;
        b->m_linearVelocity *= b2Clamp(1.0f - step.dt * b->m_linearDamping, 0.0f, 1.0f);
        b->m_angularVelocity *= b2Clamp(1.0f - step.dt * b->m_angularDamping, 0.0f, 1.0f);
    }

    {
        b2ContactSolver contactSolver(step, contacts, contactCount, &m_stackAllocator);
        contactSolver.InitVelocityConstraints(step);
        for (int i = 0; i < jointCount; ++i)
            joints[i]->InitVelocityConstraints(step);

        for (int it = 0; it < step.velocityIterations; ++it) {
            for (int i = 0; i < jointCount; ++i)
                joints[i]->SolveVelocityConstraints(step);
            contactSolver.SolveVelocityConstraints();
        }

        for (int i = 0; i < jointCount; ++i)
            joints[i]->FinalizeVelocityConstraints();
        contactSolver.FinalizeVelocityConstraints();

        // Positions, with the translation and rotation per step clamped.
        for (int i = 0; i < bodyCount; ++i) {
            b2Body* b = bodies[i];

            const b2Vec2 translation = step.dt * b->m_linearVelocity;
            if (b2Dot(translation, translation) > b2_maxTranslationSquared) {
                b2Vec2 direction = translation;
                direction.Normalize();
                b->m_linearVelocity = (b2_maxTranslation * step.inv_dt) * direction;
            }
            const float rotation = step.dt * b->m_angularVelocity;
            if (rotation * rotation > b2_maxRotationSquared) {
                b->m_angularVelocity =
                    rotation < 0.0f ? -step.inv_dt * b2_maxRotation : step.inv_dt * b2_maxRotation;
            }

            b->m_sweep.c0 = b->m_sweep.c;
            b->m_sweep.a0 = b->m_sweep.a;
            b->m_sweep.c += step.dt * b->m_linearVelocity;
            b->m_sweep.a += step.dt * b->m_angularVelocity;
            b->SynchronizeTransform();
        }

        for (int it = 0; it < step.positionIterations; ++it) {
            const bool contactsOkay = contactSolver.SolvePositionConstraints(b2_contactBaumgarte);
            bool jointsOkay = true;
            for (int i = 0; i < jointCount; ++i) {
                const bool jointOkay = joints[i]->SolvePositionConstraints(b2_contactBaumgarte);
                jointsOkay = jointsOkay && jointOkay;
            }
            if (contactsOkay && jointsOkay)
                break;
        }

        b2ContactListener* listener = m_contactManager.m_contactListener;
        for (int i = 0; i < contactSolver.m_constraintCount; ++i) {
            const b2ContactConstraint* cc = contactSolver.m_constraints + i;
            b2ContactImpulse impulse;
            for (int j = 0; j < b2_maxManifoldPoints; ++j) {
                impulse.normalImpulses[j] = j < cc->pointCount ? cc->points[j].normalImpulse : 0.0f;
                impulse.tangentImpulses[j] = j < cc->pointCount ? cc->points[j].tangentImpulse : 0.0f;
            }
            listener->PostSolve(contacts[i], &impulse);
        }
    }

    m_stackAllocator.Free(joints);
    m_stackAllocator.Free(contacts);

    for (int i = 0; i < bodyCount; ++i)
        bodies[i]->SynchronizeFixtures();
    m_stackAllocator.Free(bodies);

    m_contactManager.FindNewContacts();
}
