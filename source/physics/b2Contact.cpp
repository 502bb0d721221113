/*
 * Maps a pair of shape types to the functions that create and free the matching contact class, and
 * holds the per-step update that the contact classes share. Create fills the static table on first
 * use and may swap the fixtures; Destroy looks up the same table through the contact's own
 * fixtures. Update calls the derived class's Evaluate to rebuild the manifold, then sets the flags
 * and reports changes to the listener. The manifold and the touching flag are the state that lives
 * from one update to the next: stored impulses pass to matching new points, and begin and end
 * events come from comparing the flag before and after.
 */
#include "physics/b2Contact.h"

#include "physics/b2BlockAllocator.h"
#include "physics/b2Body.h"
#include "physics/b2CircleContact.h"
#include "physics/b2Fixture.h"
#include "physics/b2PolygonAndCircleContact.h"
#include "physics/b2PolygonContact.h"
#include "physics/b2TimeOfImpact.h"
#include "physics/b2WorldCallbacks.h"

// Static storage starts zeroed, so a pair of types that is not registered has a null createFcn,
// which Create tests for.
b2ContactRegister b2Contact::s_registers[b2Shape::e_typeCount][b2Shape::e_typeCount];
bool b2Contact::s_initialized = false;

void b2Contact::InitializeRegisters()
{
    AddType(b2CircleContact::Create, b2CircleContact::Destroy, b2Shape::e_circle, b2Shape::e_circle);
    AddType(b2PolygonAndCircleContact::Create, b2PolygonAndCircleContact::Destroy, b2Shape::e_polygon,
            b2Shape::e_circle);
    AddType(b2PolygonContact::Create, b2PolygonContact::Destroy, b2Shape::e_polygon, b2Shape::e_polygon);
}

// A mixed pair fills two cells so that it can be looked up in either order. Polygon with circle
// sets [polygon][circle] as primary and [circle][polygon] as not primary, both with the same
// functions. A pair of equal types has a single cell, which must stay primary.
void b2Contact::AddType(b2ContactCreateFcn* createFcn, b2ContactDestroyFcn* destroyFcn, b2Shape::Type type1,
                        b2Shape::Type type2)
{
    s_registers[type1][type2].createFcn = createFcn;
    s_registers[type1][type2].destroyFcn = destroyFcn;
    s_registers[type1][type2].primary = true;

    if (type1 != type2) {
        s_registers[type2][type1].createFcn = createFcn;
        s_registers[type2][type1].destroyFcn = destroyFcn;
        s_registers[type2][type1].primary = false;
    }
}

namespace {

bool IsKnownType(b2Shape::Type type)
{
    return type >= 0 && type < b2Shape::e_typeCount;
}

} // namespace

b2Contact* b2Contact::Create(b2Fixture* fixtureA, b2Fixture* fixtureB, b2BlockAllocator* allocator)
{
    if (!s_initialized) {
        InitializeRegisters();
        s_initialized = true;
    }

    const b2Shape::Type type1 = fixtureA->GetType();
    const b2Shape::Type type2 = fixtureB->GetType();
    // The types index the table directly, so they have to be in range before the lookup.
    if (!IsKnownType(type1) || !IsKnownType(type2))
        return nullptr;

    b2ContactCreateFcn* createFcn = s_registers[type1][type2].createFcn;
    if (!createFcn)
        return nullptr;
    // The create function expects the order in which its types were registered. With a circle as
    // fixtureA and a polygon as fixtureB, the cell [circle][polygon] is not primary, so the
    // polygon is passed first.
    if (s_registers[type1][type2].primary)
        return createFcn(fixtureA, fixtureB, allocator);
    return createFcn(fixtureB, fixtureA, allocator);
}

void b2Contact::Destroy(b2Contact* contact, b2BlockAllocator* allocator)
{
    // Bodies that rested on each other may have to move once the contact is gone. A sensor contact
    // keeps a point count of 0, so its end wakes nobody here.
    if (contact->m_manifold.pointCount > 0) {
        contact->m_fixtureA->GetBody()->Wake();
        contact->m_fixtureB->GetBody()->Wake();
    }

    // Has to come before the contact is freed, as the types are read through its fixtures.
    const b2Shape::Type typeA = contact->m_fixtureA->GetType();
    const b2Shape::Type typeB = contact->m_fixtureB->GetType();
    s_registers[typeA][typeB].destroyFcn(contact, allocator);
}

namespace {

// True when at least one body is not dynamic or is a bullet; two dynamic bodies that are not
// bullets give false.
bool IsContinuousPair(const b2Body* bodyA, const b2Body* bodyB)
{
    return bodyA->GetType() != b2_dynamicBody || bodyA->IsBullet() || bodyB->GetType() != b2_dynamicBody ||
           bodyB->IsBullet();
}

} // namespace

b2Contact::b2Contact(b2Fixture* fA, b2Fixture* fB)
    : m_flags(e_enabledFlag), m_prev(nullptr), m_next(nullptr), m_fixtureA(fA), m_fixtureB(fB), m_toi(0.0f),
      m_toiCount(0)
{
    if (fA->IsSensor() || fB->IsSensor())
        m_flags |= e_sensorFlag;
    if (IsContinuousPair(fA->GetBody(), fB->GetBody()))
        m_flags |= e_continuousFlag;

    // Fully defined from the start: listeners may read a manifold without points.
    for (int i = 0; i < b2_maxManifoldPoints; ++i) {
        b2ManifoldPoint& mp = m_manifold.points[i];
        mp.localPoint.SetZero();
        mp.normalImpulse = 0.0f;
        mp.tangentImpulse = 0.0f;
        mp.id.key = 0;
    }
    m_manifold.localPlaneNormal.SetZero();
    m_manifold.localPoint.SetZero();
    m_manifold.type = b2Manifold::e_circles;
    m_manifold.pointCount = 0;

    // The nodes stay empty until b2ContactManager::AddPair links them into the lists of the two
    // bodies.
    m_nodeA.other = nullptr;
    m_nodeA.contact = nullptr;
    m_nodeA.prev = nullptr;
    m_nodeA.next = nullptr;
    m_nodeB = m_nodeA;
}

void b2Contact::GetWorldManifold(b2WorldManifold* worldManifold) const
{
    const b2Body* bodyA = m_fixtureA->GetBody();
    const b2Body* bodyB = m_fixtureB->GetBody();
    worldManifold->Initialize(&m_manifold, bodyA->GetTransform(), m_fixtureA->GetShape()->m_radius,
                              bodyB->GetTransform(), m_fixtureB->GetShape()->m_radius);
}

void b2Contact::Update(b2ContactListener* listener)
{
    // A full copy, because Evaluate overwrites m_manifold in place while the old impulses are
    // still needed for matching and for PreSolve.
    const b2Manifold oldManifold = m_manifold;

    m_flags |= e_enabledFlag;

    bool touching = false;
    const bool wasTouching = (m_flags & e_touchingFlag) != 0;

    // The fixtures' own boxes from their last synchronisation, not the fat
    // boxes: a pair whose shapes cannot touch skips the narrow phase.
    const bool aabbOverlap = b2TestOverlap(m_fixtureA->m_aabb, m_fixtureB->m_aabb);

    b2Body* bodyA = m_fixtureA->GetBody();
    b2Body* bodyB = m_fixtureB->GetBody();
    const bool sensor = (m_flags & e_sensorFlag) != 0;

    if (sensor) {
        if (aabbOverlap) {
            touching = b2TestOverlap(m_fixtureA->GetShape(), m_fixtureB->GetShape(), bodyA->GetTransform(),
                                     bodyB->GetTransform());
        }
        // Without points, Destroy has no reason to wake the bodies of a sensor.
        m_manifold.pointCount = 0;
    } else {
        // Decided anew at each update, since a body's type or bullet setting may have changed
        // since the last one.
        if (IsContinuousPair(bodyA, bodyB))
            m_flags |= e_continuousFlag;
        else
            m_flags &= ~e_continuousFlag;

        if (aabbOverlap) {
            Evaluate();
            touching = m_manifold.pointCount > 0;

            // Warm starting: a point keeps the impulses of the old point with
            // the same feature key.
            for (int i = 0; i < m_manifold.pointCount; ++i) {
                b2ManifoldPoint* mp2 = m_manifold.points + i;
                // Zero is the start value for a point with no predecessor. With old keys 5 and 9
                // and new keys 9 and 12, the first new point takes the impulses of the second old
                // one and the second starts from zero.
                mp2->normalImpulse = 0.0f;
                mp2->tangentImpulse = 0.0f;
                const std::uint32_t key2 = mp2->id.key;
                for (int j = 0; j < oldManifold.pointCount; ++j) {
                    const b2ManifoldPoint* mp1 = oldManifold.points + j;
                    if (mp1->id.key == key2) {
                        mp2->normalImpulse = mp1->normalImpulse;
                        mp2->tangentImpulse = mp1->tangentImpulse;
                        break;
                    }
                }
            }
        } else {
            m_manifold.pointCount = 0;
        }

        // Gaining or losing touch changes what holds the bodies, so sleeping ones must be
        // simulated again.
        if (touching != wasTouching) {
            bodyA->Wake();
            bodyB->Wake();
        }
    }

    // Stored before the callbacks, so that IsTouching already gives the new state inside the
    // listener.
    if (touching)
        m_flags |= e_touchingFlag;
    else
        m_flags &= ~e_touchingFlag;

    if (!wasTouching && touching)
        listener->BeginContact(this);
    if (wasTouching && !touching)
        listener->EndContact(this);
    // Called even when the manifold has no points, and after any begin or end event.
    if (!sensor)
        listener->PreSolve(this, &oldManifold);
}

float b2Contact::ComputeTOI(const b2Sweep& sweepA, const b2Sweep& sweepB) const
{
    b2TOIInput input;
    input.proxyA.Set(m_fixtureA->GetShape());
    input.proxyB.Set(m_fixtureB->GetShape());
    input.sweepA = sweepA;
    input.sweepB = sweepB;
    input.tolerance = b2_linearSlop;
    return b2TimeOfImpact(&input);
}
