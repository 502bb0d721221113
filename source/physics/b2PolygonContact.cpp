/*
 * Builds polygon-polygon contacts in allocator blocks and fills their manifold from the bodies'
 * current transforms.
 */
#include "physics/b2PolygonContact.h"

#include "physics/b2BlockAllocator.h"
#include "physics/b2Body.h"
#include "physics/b2Fixture.h"
#include "physics/b2PolygonShape.h"

#include <new>

b2Contact* b2PolygonContact::Create(b2Fixture* fixtureA, b2Fixture* fixtureB, b2BlockAllocator* allocator)
{
    void* mem = allocator->Allocate(sizeof(b2PolygonContact));
    return new (mem) b2PolygonContact(fixtureA, fixtureB);
}

void b2PolygonContact::Destroy(b2Contact* contact, b2BlockAllocator* allocator)
{
    static_cast<b2PolygonContact*>(contact)->~b2PolygonContact();
    // The size must match the one given to Allocate, and the destructor has to run while the block
    // is still owned.
    allocator->Free(contact, sizeof(b2PolygonContact));
}

void b2PolygonContact::Evaluate()
{
    const b2Body* bodyA = m_fixtureA->GetBody();
    const b2Body* bodyB = m_fixtureB->GetBody();
    // Both casts are unchecked, so each fixture must hold a polygon.
    const auto* shapeA = static_cast<const b2PolygonShape*>(m_fixtureA->GetShape());
    const auto* shapeB = static_cast<const b2PolygonShape*>(m_fixtureB->GetShape());
    b2CollidePolygons(&m_manifold, shapeA, bodyA->GetTransform(), shapeB, bodyB->GetTransform());
}
