#pragma once

#include "physics/b2BlockAllocator.h"
#include "physics/b2Collision.h"
#include "physics/b2Math.h"

struct b2MassData {
    float mass;
    b2Vec2 center;  // centre of mass, shape frame
    float I;        // rotational inertia about the shape origin
};

// A collision shape. Fixtures own a clone of the shape made in the world's
// block allocator.
class b2Shape {
public:
    enum Type { e_unknown = -1, e_circle = 0, e_polygon = 1, e_typeCount = 2 };

    b2Shape() : m_type(e_unknown), m_radius(0.0f) {}
    virtual ~b2Shape() {}

    // Constructs a copy in a block of the allocator; release it with its
    // destructor and b2BlockAllocator::Free(shape, size of the shape class).
    virtual b2Shape* Clone(b2BlockAllocator* allocator) const = 0;
    // p is a world point.
    virtual bool TestPoint(const b2Transform& xf, const b2Vec2& p) const = 0;
    virtual bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf) const = 0;
    virtual void ComputeAABB(b2AABB* aabb, const b2Transform& xf) const = 0;
    virtual void ComputeMass(b2MassData* massData, float density) const = 0;
    // True when every number of the shape is finite.
    virtual bool IsFinite() const { return b2IsValid(m_radius); }

    Type GetType() const { return m_type; }

    Type m_type;
    float m_radius;

protected:
    b2Shape(const b2Shape&) = default;
    b2Shape& operator=(const b2Shape&) = default;
};
