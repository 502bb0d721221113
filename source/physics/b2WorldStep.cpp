#include "physics/b2World.h"

#include "physics/b2Body.h"
#include "physics/b2Contact.h"
#include "physics/b2Fixture.h"
#include "physics/b2Island.h"
#include "physics/b2Joint.h"

void b2World::Step(float dt, int velocityIterations, int positionIterations)
{
    // A step started from one of its own callbacks would walk lists it is
    // changing.
    if (IsLocked())
        return;
    if (!b2IsValid(dt)) {
        RefuseInput(b2_inputTimeStep);
        return;
    }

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

    if (m_continuousPhysics && step.dt > 0.0f)
        SolveTOI(step);

    if (step.dt > 0.0f)
        m_inv_dt0 = step.inv_dt;

    m_flags &= ~e_locked;
}

void b2World::Solve(const b2TimeStep& step)
{
    // Sized once for the worst case: every island is cleared and refilled.
    b2Island island(m_bodyCount, m_contactManager.m_contactCount, m_jointCount, &m_stackAllocator,
                    m_contactManager.m_contactListener);

    for (b2Body* b = m_bodyList; b; b = b->m_next)
        b->m_flags &= ~b2Body::e_islandFlag;
    for (b2Contact* c = m_contactManager.m_contactList; c; c = c->m_next)
        c->m_flags &= ~b2Contact::e_islandFlag;
    for (b2Joint* j = m_jointList; j; j = j->m_next)
        j->m_islandFlag = false;

    // Depth-first search. A body is pushed only once per island (it is
    // flagged when pushed), so the stack never holds more than every body.
    const int stackSize = m_bodyCount;
    b2Body** stack = static_cast<b2Body**>(m_stackAllocator.Allocate(stackSize * static_cast<int>(sizeof(b2Body*))));

    for (b2Body* seed = m_bodyList; seed; seed = seed->m_next) {
        if (seed->m_flags & b2Body::e_islandFlag)
            continue;
        if (!seed->IsAwake() || !seed->IsActive())
            continue;
        // Only dynamic and kinematic bodies start islands.
        if (seed->GetType() == b2_staticBody)
            continue;

        island.Clear();
        int stackCount = 0;
        stack[stackCount++] = seed;
        seed->m_flags |= b2Body::e_islandFlag;

        while (stackCount > 0) {
            b2Body* b = stack[--stackCount];
            island.Add(b);

            if (!b->IsAwake())
                b->Wake();

            // Islands do not grow across static bodies.
            if (b->GetType() == b2_staticBody)
                continue;

            for (b2ContactEdge* ce = b->m_contactList; ce; ce = ce->next) {
                b2Contact* contact = ce->contact;
                if (contact->m_flags & b2Contact::e_islandFlag)
                    continue;
                if (!contact->IsEnabled() || !contact->IsTouching() || contact->IsSensor())
                    continue;

                island.Add(contact);
                contact->m_flags |= b2Contact::e_islandFlag;

                b2Body* other = ce->other;
                if (other->m_flags & b2Body::e_islandFlag)
                    continue;
                stack[stackCount++] = other;
                other->m_flags |= b2Body::e_islandFlag;
            }

            for (b2JointEdge* je = b->m_jointList; je; je = je->next) {
                if (je->joint->m_islandFlag)
                    continue;
                b2Body* other = je->other;
                if (!other->IsActive())
                    continue;

                island.Add(je->joint);
                je->joint->m_islandFlag = true;

                if (other->m_flags & b2Body::e_islandFlag)
                    continue;
                stack[stackCount++] = other;
                other->m_flags |= b2Body::e_islandFlag;
            }
        }

        island.Solve(step, m_gravity, m_allowSleep);

        // A static body may belong to several islands.
        for (int i = 0; i < island.m_bodyCount; ++i) {
            b2Body* b = island.m_bodies[i];
            if (b->GetType() == b2_staticBody)
                b->m_flags &= ~b2Body::e_islandFlag;
        }
    }

    m_stackAllocator.Free(stack);

    // Proxies follow the bodies that moved.
    for (b2Body* b = m_bodyList; b; b = b->m_next) {
        if (!b->IsAwake() || !b->IsActive())
            continue;
        if (b->GetType() == b2_staticBody)
            continue;
        b->SynchronizeFixtures();
    }

    m_contactManager.FindNewContacts();
}

void b2World::SolveTOI(const b2TimeStep& step)
{
    // Contacts and joints per island are capped; bodies are not, so the queue
    // and the island hold every body at once if need be.
    b2Island island(m_bodyCount, b2_maxTOIContactsPerIsland, b2_maxTOIJointsPerIsland, &m_stackAllocator,
                    m_contactManager.m_contactListener);

    const int queueCapacity = m_bodyCount;
    b2Body** queue = static_cast<b2Body**>(m_stackAllocator.Allocate(queueCapacity * static_cast<int>(sizeof(b2Body*))));

    for (b2Body* b = m_bodyList; b; b = b->m_next) {
        b->m_flags &= ~b2Body::e_islandFlag;
        b->m_sweep.t0 = 0.0f;
    }
    for (b2Contact* c = m_contactManager.m_contactList; c; c = c->m_next) {
        c->m_flags &= ~(b2Contact::e_toiFlag | b2Contact::e_islandFlag);
        c->m_toiCount = 0;
    }
    for (b2Joint* j = m_jointList; j; j = j->m_next)
        j->m_islandFlag = false;

    b2ContactListener* listener = m_contactManager.m_contactListener;

    for (;;) {
        // The earliest impact among the continuous contacts; on a tie the
        // first in list order.
        b2Contact* minContact = nullptr;
        float minAlpha = 1.0f;

        for (b2Contact* c = m_contactManager.m_contactList; c; c = c->m_next) {
            if (c->m_flags & b2Contact::e_sensorFlag)
                continue;
            if ((c->m_flags & b2Contact::e_enabledFlag) == 0 || (c->m_flags & b2Contact::e_continuousFlag) == 0)
                continue;
            // Bounds the loop (see b2_maxTOIEventsPerContact).
            if (c->m_toiCount >= b2_maxTOIEventsPerContact)
                continue;

            float alpha = 1.0f;
            if (c->m_flags & b2Contact::e_toiFlag) {
                alpha = c->m_toi;
            } else {
                b2Body* bA = c->m_fixtureA->m_body;
                b2Body* bB = c->m_fixtureB->m_body;
                const bool movesA = bA->GetType() == b2_dynamicBody && bA->IsAwake();
                const bool movesB = bB->GetType() == b2_dynamicBody && bB->IsAwake();
                if (!movesA && !movesB)
                    continue;

                // Both sweeps must start at the same fraction of the step.
                float t0 = bA->m_sweep.t0;
                if (bA->m_sweep.t0 < bB->m_sweep.t0) {
                    t0 = bB->m_sweep.t0;
                    bA->m_sweep.Advance(t0);
                } else if (bB->m_sweep.t0 < bA->m_sweep.t0) {
                    bB->m_sweep.Advance(t0);
                }

                alpha = c->ComputeTOI(bA->m_sweep, bB->m_sweep);
                // From the fraction of [t0, 1] to the fraction of the step.
                if (0.0f < alpha && alpha < 1.0f)
                    alpha = b2Min((1.0f - alpha) * t0 + alpha, 1.0f);

                c->m_toi = alpha;
                c->m_flags |= b2Contact::e_toiFlag;
            }

            if (b2_epsilon < alpha && alpha < minAlpha) {
                minContact = c;
                minAlpha = alpha;
            }
        }

        if (!minContact || 1.0f - 100.0f * b2_epsilon < minAlpha)
            break;

        // Both bodies to their poses at the impact.
        b2Body* bA = minContact->m_fixtureA->m_body;
        b2Body* bB = minContact->m_fixtureB->m_body;
        const b2Sweep backupA = bA->m_sweep;
        const b2Sweep backupB = bB->m_sweep;
        bA->Advance(minAlpha);
        bB->Advance(minAlpha);

        // The impact most likely has new contact points.
        minContact->Update(listener);
        minContact->m_flags &= ~b2Contact::e_toiFlag;
        ++minContact->m_toiCount;

        if (minContact->IsSensor() || !minContact->IsEnabled()) {
            // Turned into a sensor or disabled by the listener: this impact
            // does not happen.
            bA->m_sweep = backupA;
            bB->m_sweep = backupB;
            bA->SynchronizeTransform();
            bB->SynchronizeTransform();
            continue;
        }

        // Numerically the shapes may still be apart; the bodies stay at the
        // impact pose and the search goes on from there.
        if (!minContact->IsTouching())
            continue;

        b2Body* seed = bA->GetType() == b2_dynamicBody ? bA : bB;

        // Breadth first from the seed; only dynamic bodies grow the island.
        island.Clear();
        int queueStart = 0;
        int queueSize = 0;
        queue[queueStart + queueSize++] = seed;
        seed->m_flags |= b2Body::e_islandFlag;

        while (queueSize > 0) {
            b2Body* b = queue[queueStart++];
            --queueSize;

            island.Add(b);
            if (!b->IsAwake())
                b->Wake();

            if (b->GetType() != b2_dynamicBody)
                continue;

            for (b2ContactEdge* ce = b->m_contactList; ce; ce = ce->next) {
                // The rest of a large pile waits for the next step.
                if (island.IsContactFull())
                    break;

                b2Contact* contact = ce->contact;
                if (contact->m_flags & b2Contact::e_islandFlag)
                    continue;
                if (!contact->IsEnabled() || !contact->IsTouching() || contact->IsSensor())
                    continue;

                island.Add(contact);
                contact->m_flags |= b2Contact::e_islandFlag;

                b2Body* other = ce->other;
                if (other->m_flags & b2Body::e_islandFlag)
                    continue;
                if (other->GetType() != b2_staticBody) {
                    other->Advance(minAlpha);
                    other->Wake();
                }
                queue[queueStart + queueSize++] = other;
                other->m_flags |= b2Body::e_islandFlag;
            }

            for (b2JointEdge* je = b->m_jointList; je; je = je->next) {
                if (island.IsJointFull())
                    continue;
                b2Joint* joint = je->joint;
                if (joint->m_islandFlag)
                    continue;
                b2Body* other = je->other;
                if (!other->IsActive())
                    continue;

                island.Add(joint);
                joint->m_islandFlag = true;

                if (other->m_flags & b2Body::e_islandFlag)
                    continue;
                if (other->GetType() != b2_staticBody) {
                    other->Advance(minAlpha);
                    other->Wake();
                }
                queue[queueStart + queueSize++] = other;
                other->m_flags |= b2Body::e_islandFlag;
            }
        }

        // The rest of the step, from the impact on.
        b2TimeStep subStep;
        subStep.dt = (1.0f - minAlpha) * step.dt;
        subStep.inv_dt = 1.0f / subStep.dt;
        subStep.dtRatio = 0.0f;
        subStep.velocityIterations = step.velocityIterations;
        subStep.positionIterations = step.positionIterations;
        subStep.warmStarting = false;
        island.SolveTOI(subStep);

        for (int i = 0; i < island.m_bodyCount; ++i) {
            b2Body* b = island.m_bodies[i];
            b->m_flags &= ~b2Body::e_islandFlag;
            if (!b->IsAwake() || b->GetType() == b2_staticBody)
                continue;

            b->SynchronizeFixtures();

            // The body moved: its impacts are computed again, also those of
            // contacts outside this island.
            for (b2ContactEdge* ce = b->m_contactList; ce; ce = ce->next)
                ce->contact->m_flags &= ~b2Contact::e_toiFlag;
        }

        for (int i = 0; i < island.m_contactCount; ++i)
            island.m_contacts[i]->m_flags &= ~(b2Contact::e_toiFlag | b2Contact::e_islandFlag);
        for (int i = 0; i < island.m_jointCount; ++i)
            island.m_joints[i]->m_islandFlag = false;

        // The sub-step may have brought new pairs together; their contacts
        // take part in the search from the next round on.
        m_contactManager.FindNewContacts();
    }

    m_stackAllocator.Free(queue);
}
