#pragma once

#include "physics/b2Math.h"

#include <cstdint>

class b2Shape;

// A convex shape seen as a point cloud with a radius. Points into the shape
// and owns nothing, so the shape must outlive it.
struct b2DistanceProxy {
    b2DistanceProxy() : m_vertices(nullptr), m_count(0), m_radius(0.0f) {}

    // Circle: its centre and radius. Polygon: its vertices and skin. Any other
    // shape leaves vertices and count as they were.
    void Set(const b2Shape* shape);

    // Index of the vertex furthest along d; the first maximum wins.
    int GetSupport(const b2Vec2& d) const;
    const b2Vec2& GetSupportVertex(const b2Vec2& d) const { return m_vertices[GetSupport(d)]; }
    int GetVertexCount() const { return m_count; }
    const b2Vec2& GetVertex(int index) const { return m_vertices[index]; }

    const b2Vec2* m_vertices;
    int m_count;
    float m_radius;
};

// The simplex of the last query, to warm-start the next one. count 0 is empty.
struct b2SimplexCache {
    float metric;  // length for two points, signed area for three, 0 for one
    std::uint16_t count;
    std::uint8_t indexA[3];
    std::uint8_t indexB[3];
};

struct b2DistanceInput {
    b2DistanceProxy proxyA;
    b2DistanceProxy proxyB;
    b2Transform transformA;
    b2Transform transformB;
    bool useRadii;
};

struct b2DistanceOutput {
    b2Vec2 pointA;  // closest point on A, world
    b2Vec2 pointB;  // closest point on B, world
    float distance;
    int iterations;
};

// Distance of two convex shapes and their closest points, by GJK on the
// Minkowski difference, warm-started from the cache; the final simplex is
// written back into it. Overlapping shapes give distance 0. A proxy without
// vertices gives distance b2_maxFloat and an empty cache.
void b2Distance(b2DistanceOutput* output, b2SimplexCache* cache, const b2DistanceInput* input);

// Counters of the distance routine; nothing in the engine reads them.
extern int b2_gjkCalls;
extern int b2_gjkIters;
extern int b2_gjkMaxIters;
