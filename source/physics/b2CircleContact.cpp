/*
 * Creates, destroys and evaluates the contact between two circle fixtures, using block allocator
 * memory.
 */
#include "physics/b2CircleContact.h"

#include "physics/b2BlockAllocator.h"
#include "physics/b2Body.h"
#include "physics/b2CircleShape.h"
#include "physics/b2Fixture.h"

#include <new>

b2Contact* b2CircleContact::Create(b2Fixture* fixtureA, b2Fixture* fixtureB, b2BlockAllocator* allocator)
{
    void* mem = allocator->Allocate(sizeof(b2CircleContact));
    return new (mem) b2CircleContact(fixtureA, fixtureB);
}

void b2CircleContact::Destroy(b2Contact* contact, b2BlockAllocator* allocator)
{
    // Placement new built the object, so its destructor is called by hand before the block goes
    // back; Free gets the same size that Allocate was given.
    static_cast<b2CircleContact*>(contact)->~b2CircleContact();
    allocator->Free(contact, sizeof(b2CircleContact));
}

void b2CircleContact::Evaluate()
{
    const b2Body* bodyA = m_fixtureA->GetBody();
    const b2Body* bodyB = m_fixtureB->GetBody();
    // These casts are unchecked: both fixtures must hold circle shapes.
    const auto* shapeA = static_cast<const b2CircleShape*>(m_fixtureA->GetShape());
    const auto* shapeB = static_cast<const b2CircleShape*>(m_fixtureB->GetShape());
    b2CollideCircles(&m_manifold, shapeA, bodyA->GetTransform(), shapeB, bodyB->GetTransform());
}
