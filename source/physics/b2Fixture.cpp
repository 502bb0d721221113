/*
 * Holds a cloned shape with its material and filter on a body, and keeps the shape's box current
 * in the broad phase. Create must run before anything that reads the shape, and nothing that reads
 * it may follow Destroy, which leaves the pointer null. CreateProxy enters the fixture into the
 * broad phase, Synchronize then moves that proxy along with the body, and DestroyProxy takes it
 * out again. Setters that affect existing contacts walk the body's contact list, which also holds
 * contacts of the body's other fixtures.
 */
#include "physics/b2Fixture.h"

#include "physics/b2BlockAllocator.h"
#include "physics/b2Body.h"
#include "physics/b2BroadPhase.h"
#include "physics/b2CircleShape.h"
#include "physics/b2Contact.h"
#include "physics/b2PolygonShape.h"
#include "physics/b2World.h"

#include <cstring>

// The null proxy id makes DestroyProxy and Synchronize do nothing until CreateProxy has run.
b2Fixture::b2Fixture()
    : m_density(0.0f), m_next(nullptr), m_body(nullptr), m_shape(nullptr), m_friction(0.0f), m_restitution(0.0f),
      m_proxyId(b2BroadPhase::e_nullProxy), m_isSensor(false), m_userData(nullptr)
{
    m_aabb.lowerBound.SetZero();
    m_aabb.upperBound.SetZero();
    m_filter.categoryBits = 0x0001;
    m_filter.maskBits = 0xFFFF;
    m_filter.groupIndex = 0;
}

void b2Fixture::Create(b2BlockAllocator* allocator, b2Body* body, const b2FixtureDef* def)
{
    m_userData = def->userData;
    m_friction = def->friction;
    m_restitution = def->restitution;

    m_body = body;
    m_next = nullptr;

    m_filter = def->filter;

    m_isSensor = def->isSensor;

    m_shape = def->shape->Clone(allocator);

    m_density = def->density;
}

namespace {

// Destroy has to hand the allocator the byte size of the concrete class, which the base pointer
// does not give, so the type tag selects it. A new shape type needs its own case here.
int ShapeSize(const b2Shape* shape)
{
    switch (shape->GetType()) {
    case b2Shape::e_circle:
        return static_cast<int>(sizeof(b2CircleShape));
    case b2Shape::e_polygon:
        return static_cast<int>(sizeof(b2PolygonShape));
    default:
        return 0;
    }
}

} // namespace

void b2Fixture::Destroy(b2BlockAllocator* allocator)
{
    // The size must be read before the destructor runs, because GetType may not be called on a
    // destroyed shape.
    const int size = ShapeSize(m_shape);
    m_shape->~b2Shape();
    allocator->Free(m_shape, size);
    m_shape = nullptr;
}

void b2Fixture::CreateProxy(b2BroadPhase* broadPhase, const b2Transform& xf)
{
    m_shape->ComputeAABB(&m_aabb, xf);
    // The fixture itself is the proxy's user data, so it must stay at this address while the proxy
    // exists.
    m_proxyId = broadPhase->CreateProxy(m_aabb, this);
}

void b2Fixture::DestroyProxy(b2BroadPhase* broadPhase)
{
    if (m_proxyId == b2BroadPhase::e_nullProxy)
        return;
    broadPhase->DestroyProxy(m_proxyId);
    m_proxyId = b2BroadPhase::e_nullProxy;
}

void b2Fixture::Synchronize(b2BroadPhase* broadPhase, const b2Transform& transform1, const b2Transform& transform2)
{
    if (m_proxyId == b2BroadPhase::e_nullProxy)
        return;

    // The box covers the whole motion of the step.
    b2AABB aabb1, aabb2;
    // A step that starts exactly where the last one ended reuses that end box and saves one
    // ComputeAABB. The comparison is bytewise, so a mismatch such as 0.0 against -0.0 only costs a
    // recomputation.
    if (m_synced && std::memcmp(&transform1, &m_syncedTransform, sizeof transform1) == 0)
        aabb1 = m_syncedAABB;
    else
        m_shape->ComputeAABB(&aabb1, transform1);
    m_shape->ComputeAABB(&aabb2, transform2);
    // A shape spanning x 0 to 1 at the start and 5 to 6 at the end gets a box from 0 to 6.
    m_aabb.Combine(aabb1, aabb2);
    m_syncedTransform = transform2;
    m_syncedAABB = aabb2;
    m_synced = true;

    const b2Vec2 displacement = transform2.position - transform1.position;
    broadPhase->MoveProxy(m_proxyId, m_aabb, displacement);
}

void b2Fixture::FlagContactsForFiltering()
{
    if (!m_body)
        return;
    for (b2ContactEdge* edge = m_body->GetContactList(); edge; edge = edge->next) {
        b2Contact* contact = edge->contact;
        if (contact->GetFixtureA() == this || contact->GetFixtureB() == this)
            contact->FlagForFiltering();
    }
}

void b2Fixture::SetFilterData(const b2Filter& filter)
{
    m_filter = filter;

    FlagContactsForFiltering();

    // Pairs the old filter refused have no contact to flag: put the proxy
    // back into the move buffer so the next step reports them again.
    if (m_body && m_proxyId != b2BroadPhase::e_nullProxy) {
        b2World* world = m_body->GetWorld();
        world->m_contactManager.m_broadPhase.BufferMove(m_proxyId);
        world->m_flags |= b2World::e_newFixture;
    }
}

void b2Fixture::SetSensor(bool sensor)
{
    if (sensor == m_isSensor)
        return;
    // This must be stored before the loop, which asks both fixtures for IsSensor, this one
    // included.
    m_isSensor = sensor;

    if (!m_body)
        return;
    for (b2ContactEdge* edge = m_body->GetContactList(); edge; edge = edge->next) {
        b2Contact* contact = edge->contact;
        b2Fixture* fixtureA = contact->GetFixtureA();
        b2Fixture* fixtureB = contact->GetFixtureB();
        if (fixtureA != this && fixtureB != this)
            continue;
        // Both fixtures count: when this one stops being a sensor but the other still is, the
        // contact keeps its flag.
        if (fixtureA->IsSensor() || fixtureB->IsSensor())
            contact->m_flags |= b2Contact::e_sensorFlag;
        else
            contact->m_flags &= ~b2Contact::e_sensorFlag;
    }
}

bool b2Fixture::TestPoint(const b2Vec2& p) const
{
    return m_shape->TestPoint(m_body->GetTransform(), p);
}

bool b2Fixture::RayCast(b2RayCastOutput* output, const b2RayCastInput& input) const
{
    return m_shape->RayCast(output, input, m_body->GetTransform());
}

void b2Fixture::SetDensity(float density)
{
    // The finite test comes first, so TakesMass is not asked about a NaN or infinite density.
    if (!b2IsValid(density) || !m_body->TakesMass(m_shape, density, this)) {
        m_body->GetWorld()->RefuseInput(b2_inputFixture);
        return;
    }
    m_density = density;
}

void b2Fixture::SetFriction(float friction)
{
    // NaN fails both comparisons in b2IsFrictionSound, so it is refused along with values out of
    // range.
    if (!b2IsFrictionSound(friction)) {
        m_body->GetWorld()->RefuseInput(b2_inputFixture);
        return;
    }
    m_friction = friction;
}

void b2Fixture::SetRestitution(float restitution)
{
    if (!b2IsValid(restitution)) {
        m_body->GetWorld()->RefuseInput(b2_inputFixture);
        return;
    }
    m_restitution = restitution;
}
