#pragma once

#include "physics/b2Shape.h"

// A convex polygon of 3 to 8 vertices, counter-clockwise, or an edge of 2
// vertices (a segment with two opposite normals). Every polygon carries the
// skin radius b2_polygonRadius.
class b2PolygonShape : public b2Shape {
public:
    b2PolygonShape();
    b2PolygonShape(const b2PolygonShape&) = default;
    b2PolygonShape& operator=(const b2PolygonShape&) = default;

    b2Shape* Clone(b2BlockAllocator* allocator) const override;

    // Copies 2 to 8 convex vertices. Clockwise input is taken in reverse
    // order. Refused, returning false and leaving the polygon unchanged: a
    // count outside 2..8, a null array, a polygon whose area is not above
    // epsilon (or not finite), and an edge shorter than epsilon. Convexity is
    // not checked.
    bool Set(const b2Vec2* vertices, int count);
    // Box of half-width hx and half-height hy centred on the origin.
    void SetAsBox(float hx, float hy);
    // The same box placed at center and turned by angle.
    void SetAsBox(float hx, float hy, const b2Vec2& center, float angle);
    void SetAsEdge(const b2Vec2& v1, const b2Vec2& v2);

    // A point on an edge counts as inside; the skin is not counted.
    bool TestPoint(const b2Transform& xf, const b2Vec2& p) const override;
    // The skin is not part of the ray cast; a ray that starts inside does not hit.
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf) const override;
    // The box of the vertices grown by the skin radius.
    void ComputeAABB(b2AABB* aabb, const b2Transform& xf) const override;
    // Inertia about the shape origin; an edge has no mass.
    void ComputeMass(b2MassData* massData, float density) const override;
    bool IsFinite() const override;

    int GetVertexCount() const { return m_vertexCount; }
    const b2Vec2& GetVertex(int index) const { return m_vertices[index]; }

    b2Vec2 m_centroid;
    b2Vec2 m_vertices[b2_maxPolygonVertices];
    b2Vec2 m_normals[b2_maxPolygonVertices];  // outward normal of edge i -> i+1
    int m_vertexCount;
};
