/*
 * Keeps the set of live contacts in step with the broad phase. AddPair turns a reported pair into
 * a contact and links it into the manager's list and into one list per body; Destroy undoes those
 * links before freeing. Collide walks the manager's list, destroying contacts that a filter
 * refuses or whose fat boxes have parted, and updating the others that have an awake body. The
 * three lists and the count must change together, because AddPair relies on the body lists to
 * recognise a pair it already has.
 */
#include "physics/b2ContactManager.h"

#include "physics/b2Body.h"
#include "physics/b2Contact.h"
#include "physics/b2Fixture.h"
#include "physics/b2WorldCallbacks.h"

// The allocator starts as null and has to be set before AddPair creates the first contact.
b2ContactManager::b2ContactManager()
    : m_contactList(nullptr), m_contactCount(0), m_contactFilter(&b2_defaultFilter),
      m_contactListener(&b2_defaultListener), m_allocator(nullptr)
{
}

void b2ContactManager::AddPair(void* proxyUserDataA, void* proxyUserDataB)
{
    b2Fixture* fixtureA = static_cast<b2Fixture*>(proxyUserDataA);
    b2Fixture* fixtureB = static_cast<b2Fixture*>(proxyUserDataB);

    b2Body* bodyA = fixtureA->GetBody();
    b2Body* bodyB = fixtureB->GetBody();

    if (bodyA == bodyB)
        return;

    // Does a contact already exist over these two fixtures?
    for (b2ContactEdge* edge = bodyB->GetContactList(); edge; edge = edge->next) {
        // Searching the list of one body is enough, as a contact is linked into the lists of both.
        if (edge->other != bodyA)
            continue;
        const b2Fixture* fA = edge->contact->GetFixtureA();
        const b2Fixture* fB = edge->contact->GetFixtureB();
        // Create may have stored the pair the other way round, so both orders count as the same
        // contact.
        if ((fA == fixtureA && fB == fixtureB) || (fA == fixtureB && fB == fixtureA))
            return;
    }

    if (!bodyB->ShouldCollide(bodyA))
        return;
    if (!m_contactFilter->ShouldCollide(fixtureA, fixtureB))
        return;

    b2Contact* c = b2Contact::Create(fixtureA, fixtureB, m_allocator);
    if (!c)
        return;

    // The contact class may have swapped the fixtures.
    fixtureA = c->GetFixtureA();
    fixtureB = c->GetFixtureB();
    bodyA = fixtureA->GetBody();
    bodyB = fixtureB->GetBody();

    c->m_prev = nullptr;
    c->m_next = m_contactList;
    if (m_contactList)
        m_contactList->m_prev = c;
    m_contactList = c;

    // The nodes are members of the contact itself, so its address must not change while it is
    // linked.
    c->m_nodeA.contact = c;
    c->m_nodeA.other = bodyB;
    c->m_nodeA.prev = nullptr;
    c->m_nodeA.next = bodyA->m_contactList;
    if (bodyA->m_contactList)
        bodyA->m_contactList->prev = &c->m_nodeA;
    bodyA->m_contactList = &c->m_nodeA;

    c->m_nodeB.contact = c;
    c->m_nodeB.other = bodyA;
    c->m_nodeB.prev = nullptr;
    c->m_nodeB.next = bodyB->m_contactList;
    if (bodyB->m_contactList)
        bodyB->m_contactList->prev = &c->m_nodeB;
    bodyB->m_contactList = &c->m_nodeB;

    ++m_contactCount;
}

void b2ContactManager::FindNewContacts()
{
    m_broadPhase.UpdatePairs(this);
}

void b2ContactManager::Destroy(b2Contact* c)
{
    b2Body* bodyA = c->GetFixtureA()->GetBody();
    b2Body* bodyB = c->GetFixtureB()->GetBody();

    // By the touching flag rather than the manifold, so that a sensor that
    // goes away while overlapping is told too.
    if (c->IsTouching())
        m_contactListener->EndContact(c);

    // Having no predecessor means that c is the head, in which case m_contactList has to move on
    // to the next contact. The two body lists below follow the same pattern.
    if (c->m_prev)
        c->m_prev->m_next = c->m_next;
    if (c->m_next)
        c->m_next->m_prev = c->m_prev;
    if (c == m_contactList)
        m_contactList = c->m_next;

    if (c->m_nodeA.prev)
        c->m_nodeA.prev->next = c->m_nodeA.next;
    if (c->m_nodeA.next)
        c->m_nodeA.next->prev = c->m_nodeA.prev;
    if (&c->m_nodeA == bodyA->m_contactList)
        bodyA->m_contactList = c->m_nodeA.next;

    if (c->m_nodeB.prev)
        c->m_nodeB.prev->next = c->m_nodeB.next;
    if (c->m_nodeB.next)
        c->m_nodeB.next->prev = c->m_nodeB.prev;
    if (&c->m_nodeB == bodyB->m_contactList)
        bodyB->m_contactList = c->m_nodeB.next;

    // Comes last because the unlinking above reads the links stored in c; afterwards the pointer
    // is dead.
    b2Contact::Destroy(c, m_allocator);
    --m_contactCount;
}

void b2ContactManager::Collide()
{
    b2Contact* c = m_contactList;
    while (c) {
        b2Fixture* fixtureA = c->GetFixtureA();
        b2Fixture* fixtureB = c->GetFixtureB();
        b2Body* bodyA = fixtureA->GetBody();
        b2Body* bodyB = fixtureB->GetBody();

        // A contact between two sleeping bodies keeps its state, including a pending filter flag,
        // which is handled once either body is awake.
        if (!bodyA->IsAwake() && !bodyB->IsAwake()) {
            c = c->GetNext();
            continue;
        }

        if (c->m_flags & b2Contact::e_filterFlag) {
            if (!bodyB->ShouldCollide(bodyA) || !m_contactFilter->ShouldCollide(fixtureA, fixtureB)) {
                // The successor is fetched first, since Destroy frees c along with its link.
                b2Contact* next = c->GetNext();
                Destroy(c);
                c = next;
                continue;
            }
            c->m_flags &= ~b2Contact::e_filterFlag;
        }

        // Tests the fat boxes, which decide whether the contact exists; the tighter fixture boxes
        // in Update only decide whether the shapes are examined.
        if (!m_broadPhase.TestOverlap(fixtureA->m_proxyId, fixtureB->m_proxyId)) {
            b2Contact* next = c->GetNext();
            Destroy(c);
            c = next;
            continue;
        }

        c->Update(m_contactListener);
        // The link is read after the callbacks have run, so c must still exist when Update
        // returns.
        c = c->GetNext();
    }
}
