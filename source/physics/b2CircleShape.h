#pragma once

#include "physics/b2Shape.h"

class b2CircleShape : public b2Shape {
public:
    b2CircleShape();
    b2CircleShape(const b2CircleShape&) = default;
    b2CircleShape& operator=(const b2CircleShape&) = default;

    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    // A ray that starts inside the circle does not hit it.
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf) const override;
    void ComputeMass(b2MassData* massData, float density) const override;
    bool IsFinite() const override { return b2IsValid(m_radius) && m_p.IsValid(); }

    // Centre in the body frame.
    b2Vec2 m_p;
};
