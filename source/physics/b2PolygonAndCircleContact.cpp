/*
 * Builds polygon-circle contacts in allocator blocks and fills their manifold from the bodies'
 * current transforms.
 */
#include "physics/b2PolygonAndCircleContact.h"

#include "physics/b2BlockAllocator.h"
#include "physics/b2Body.h"
#include "physics/b2CircleShape.h"
#include "physics/b2Fixture.h"
#include "physics/b2PolygonShape.h"

#include <new>

b2Contact* b2PolygonAndCircleContact::Create(b2Fixture* fixtureA, b2Fixture* fixtureB,
                                             b2BlockAllocator* allocator)
{
    void* mem = allocator->Allocate(sizeof(b2PolygonAndCircleContact));
    return new (mem) b2PolygonAndCircleContact(fixtureA, fixtureB);
}

void b2PolygonAndCircleContact::Destroy(b2Contact* contact, b2BlockAllocator* allocator)
{
    // Placement new built the object, so its destructor is called by hand, before Free takes the
    // block back with the size used to allocate it.
    static_cast<b2PolygonAndCircleContact*>(contact)->~b2PolygonAndCircleContact();
    allocator->Free(contact, sizeof(b2PolygonAndCircleContact));
}

void b2PolygonAndCircleContact::Evaluate()
{
    const b2Body* bodyA = m_fixtureA->GetBody();
    const b2Body* bodyB = m_fixtureB->GetBody();
    // The casts are unchecked: fixture A must hold the polygon and fixture B the circle.
    const auto* shapeA = static_cast<const b2PolygonShape*>(m_fixtureA->GetShape());
    const auto* shapeB = static_cast<const b2CircleShape*>(m_fixtureB->GetShape());
    b2CollidePolygonAndCircle(&m_manifold, shapeA, bodyA->GetTransform(), shapeB, bodyB->GetTransform());
}
