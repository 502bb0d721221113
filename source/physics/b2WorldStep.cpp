#include "physics/b2World.h"

#include "physics/b2Body.h"
#include "physics/b2Contact.h"
#include "physics/b2Fixture.h"
#include "physics/b2Island.h"
#include "physics/b2Joint.h"
#include "physics/b2TimeOfImpact.h"

#include <cstdint>
#include <cstring>

void b2World::Step(float dt, int velocityIterations, int positionIterations)
{
    // A step started from one of its own callbacks would walk lists it is
    // changing.
    if (IsLocked())
        return;
    if (!b2IsValid(dt)) {
        RefuseNonFinite(b2_inputTimeStep);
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

void b2World::MarkTOIStale(b2Contact* c)
{
    // Contacts made after the search array was last extended are not in it
    // yet; they come in stale.
    const int i = c->m_toiIndex;
    if (i >= 0 && i < m_toiCapacity && m_toiContacts[i] == c && m_toiStates[i] != e_toiOut)
        m_toiStates[i] = e_toiStale;
}

void b2World::AppendNewTOIContacts(int* count)
{
    // New contacts go to the head of the list, and none goes during the
    // phase: those down to the head the array last saw are the ones made
    // since.
    const int added = m_contactManager.m_contactCount - m_toiContactsSeen;
    m_toiContactsSeen = m_contactManager.m_contactCount;
    if (*count + added > m_toiCapacity) {
        int capacity = b2Max(64, m_toiCapacity);
        while (capacity < *count + added)
            capacity *= 2;
        auto* contacts = static_cast<b2Contact**>(b2Alloc(capacity * static_cast<int>(sizeof(b2Contact*))));
        auto* keys = static_cast<float*>(b2Alloc(capacity * static_cast<int>(sizeof(float))));
        auto* states = static_cast<std::uint8_t*>(b2Alloc(capacity));
        if (*count > 0) {
            std::memcpy(contacts, m_toiContacts, *count * sizeof(b2Contact*));
            std::memcpy(keys, m_toiKeys, *count * sizeof(float));
            std::memcpy(states, m_toiStates, *count);
        }
        FreeTOIArrays();
        m_toiContacts = contacts;
        m_toiKeys = keys;
        m_toiStates = states;
        m_toiCapacity = capacity;
    }
    // Appended in reverse, so that the array read backwards is in list order.
    // Only candidates: the flags that make one change only through an
    // impact's own update, and that contact is a candidate already.
    int i = *count + added;
    for (b2Contact* c = m_contactManager.m_contactList; c && c != m_toiListHead; c = c->m_next) {
        c->m_flags &= ~b2Contact::e_islandFlag;
        c->m_toiCount = 0;
        c->m_toiIndex = -1;
        if (!c->IsTOICandidate())
            continue;
        --i;
        m_toiContacts[i] = c;
        m_toiKeys[i] = 1.0f;
        m_toiStates[i] = e_toiStale;
        c->m_toiIndex = i;
    }
    // Close the gap left by the others.
    const int kept = *count + added - i;
    if (i > *count) {
        std::memmove(m_toiContacts + *count, m_toiContacts + i, kept * sizeof(b2Contact*));
        std::memmove(m_toiKeys + *count, m_toiKeys + i, kept * sizeof(float));
        std::memmove(m_toiStates + *count, m_toiStates + i, kept);
        for (int k = *count; k < *count + kept; ++k)
            m_toiContacts[k]->m_toiIndex = k;
    }
    *count += kept;
    m_toiListHead = m_contactManager.m_contactList;
}

void b2World::FreeTOIArrays()
{
    b2Free(m_toiContacts);
    b2Free(m_toiKeys);
    b2Free(m_toiStates);
    m_toiContacts = nullptr;
    m_toiKeys = nullptr;
    m_toiStates = nullptr;
    m_toiCapacity = 0;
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
    // Every contact starts the phase out of any island and without impacts.
    int toiCount = 0;
    m_toiListHead = nullptr;
    m_toiContactsSeen = 0;
    AppendNewTOIContacts(&toiCount);
    for (b2Joint* j = m_jointList; j; j = j->m_next)
        j->m_islandFlag = false;

    b2ContactListener* listener = m_contactManager.m_contactListener;

    for (;;) {
        // The earliest impact among the continuous contacts; on a tie the
        // first in list order (the search array holds them in reverse). The
        // impacts still known from earlier rounds bound the search: a contact
        // whose impact cannot come before the earliest one known is not
        // computed now (it keeps its bound until its bodies move), which
        // leaves the choice as it would be.
        // Local copies: the arrays move only when new contacts are added.
        float* const keys = m_toiKeys;
        std::uint8_t* const states = m_toiStates;
        b2Contact* const* const contacts = m_toiContacts;

        float known = 1.0f;
        for (int i = 0; i < toiCount; ++i) {
            const float key = keys[i];
            known = states[i] == e_toiExact && b2_epsilon < key && key < known ? key : known;
        }

        b2Contact* minContact = nullptr;
        float minAlpha = 1.0f;
        for (int i = toiCount - 1; i >= 0; --i) {
            const std::uint8_t state = states[i];
            if (state == e_toiOut)
                continue;
            float alpha = keys[i];
            if (state != e_toiExact) {
                if (state == e_toiLower && alpha > b2Min(known, minAlpha))
                    continue;
                b2Contact* c = contacts[i];
                if (!c->IsTOICandidate()) {
                    // Stays out for the step: only an impact's own update
                    // changes these flags, and it puts the contact back.
                    states[i] = e_toiOut;
                    continue;
                }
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

                const float speed = c->ComputeTOISpeed(bA->m_sweep, bB->m_sweep);
                bool cannotClose = false;
                if (state == e_toiStale) {
                    const float lower = b2TimeOfImpactLowerBound(speed, b2_linearSlop);
                    cannotClose = lower >= 1.0f;
                    if (!cannotClose) {
                        keys[i] = (1.0f - lower) * t0 + lower;
                        states[i] = e_toiLower;
                        if (keys[i] > b2Min(known, minAlpha))
                            continue;
                    }
                }
                if (cannotClose) {
                    // What the computation would answer.
                    alpha = 1.0f;
                } else {
                    // Only an answer at or below the threshold matters now:
                    // above it, a bound from the first separation is kept.
                    const float threshold = b2Min(known, minAlpha);
                    bool bounded = false;
                    alpha = c->ComputeTOI(bA->m_sweep, bB->m_sweep, speed, (threshold - t0) / (1.0f - t0), &bounded);
                    if (bounded) {
                        const float lower = (1.0f - alpha) * t0 + alpha;
                        if (lower > threshold) {
                            keys[i] = lower;
                            states[i] = e_toiLower;
                            continue;
                        }
                        alpha = c->ComputeTOI(bA->m_sweep, bB->m_sweep);
                    }
                    // From the fraction of [t0, 1] to the fraction of the step.
                    if (0.0f < alpha && alpha < 1.0f)
                        alpha = b2Min((1.0f - alpha) * t0 + alpha, 1.0f);
                }
                keys[i] = alpha;
                states[i] = e_toiExact;
            }

            if (b2_epsilon < alpha && alpha < minAlpha) {
                minContact = contacts[i];
                minAlpha = alpha;
            }
        }

        // A listener may have disabled a contact whose impact was known.
        if (minContact && !minContact->IsTOICandidate()) {
            m_toiStates[minContact->m_toiIndex] = e_toiOut;
            continue;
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
        m_toiStates[minContact->m_toiIndex] = e_toiStale;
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
                MarkTOIStale(ce->contact);
        }

        for (int i = 0; i < island.m_contactCount; ++i)
        {
            island.m_contacts[i]->m_flags &= ~b2Contact::e_islandFlag;
            MarkTOIStale(island.m_contacts[i]);
        }
        for (int i = 0; i < island.m_jointCount; ++i)
            island.m_joints[i]->m_islandFlag = false;

        // The sub-step may have brought new pairs together; their contacts
        // take part in the search from the next round on.
        m_contactManager.FindNewContacts();
        AppendNewTOIContacts(&toiCount);
    }

    m_stackAllocator.Free(queue);
}
