/*
 * Fills contact manifolds for two circles and for a polygon against a circle, with at most one
 * point each. The point count is cleared first, so every early return leaves an empty manifold.
 * The polygon case works in the polygon's frame: it finds the face of largest separation, then
 * decides whether the circle's centre lies beyond one end of that face or over it. Positions are
 * stored in the local frame of the shape they belong to.
 */
#include "physics/b2CircleShape.h"
#include "physics/b2Collision.h"
#include "physics/b2PolygonShape.h"

void b2CollideCircles(b2Manifold* manifold, const b2CircleShape* circleA, const b2Transform& xfA,
                      const b2CircleShape* circleB, const b2Transform& xfB)
{
    manifold->pointCount = 0;

    const b2Vec2 pA = b2Mul(xfA, circleA->m_p);
    const b2Vec2 pB = b2Mul(xfB, circleB->m_p);
    const b2Vec2 d = pB - pA;
    const float distSqr = b2Dot(d, d);
    const float radius = circleA->m_radius + circleB->m_radius;
    // Squared lengths avoid a square root. Circles that just touch still produce a point.
    if (distSqr > radius * radius)
        return;

    manifold->type = b2Manifold::e_circles;
    manifold->localPoint = circleA->m_p;
    manifold->localPlaneNormal.SetZero();
    manifold->pointCount = 1;
    manifold->points[0].localPoint = circleB->m_p;
    manifold->points[0].id.key = 0;
    manifold->points[0].normalImpulse = 0.0f;
    manifold->points[0].tangentImpulse = 0.0f;
}

void b2CollidePolygonAndCircle(b2Manifold* manifold, const b2PolygonShape* polygon, const b2Transform& xfA,
                               const b2CircleShape* circle, const b2Transform& xfB)
{
    manifold->pointCount = 0;

    // Circle centre in the polygon's frame.
    const b2Vec2 c = b2MulT(xfA, b2Mul(xfB, circle->m_p));

    // The edge of largest separation; the first maximum wins.
    int normalIndex = 0;
    float separation = -b2_maxFloat;
    const float radius = polygon->m_radius + circle->m_radius;
    const int vertexCount = polygon->m_vertexCount;
    const b2Vec2* vertices = polygon->m_vertices;
    const b2Vec2* normals = polygon->m_normals;
    // An edge needs two distinct vertex indices, so smaller polygons end with no contact.
    if (vertexCount < 2)
        return;

    for (int i = 0; i < vertexCount; ++i) {
        const float s = b2Dot(normals[i], c - vertices[i]);
        // One face with the centre farther out than both radii is enough to prove the shapes
        // apart.
        if (s > radius)
            return;
        if (s > separation) {
            separation = s;
            normalIndex = i;
        }
    }

    // Normal i belongs to the edge from vertex i to vertex i + 1, with the last edge wrapping to
    // vertex 0.
    const int vertIndex1 = normalIndex;
    const int vertIndex2 = vertIndex1 + 1 < vertexCount ? vertIndex1 + 1 : 0;
    const b2Vec2 v1 = vertices[vertIndex1];
    const b2Vec2 v2 = vertices[vertIndex2];

    // With the centre inside or on the boundary the face normal is used directly; a direction from
    // a vertex to the centre could point inwards or have no length.
    if (separation < b2_epsilon) {
        // Centre inside the polygon.
        manifold->pointCount = 1;
        manifold->type = b2Manifold::e_faceA;
        manifold->localPlaneNormal = normals[normalIndex];
        manifold->localPoint = 0.5f * (v1 + v2);
        manifold->points[0].localPoint = circle->m_p;
        manifold->points[0].id.key = 0;
    manifold->points[0].normalImpulse = 0.0f;
    manifold->points[0].tangentImpulse = 0.0f;
        return;
    }

    // Voronoi regions of the chosen edge: vertex v1, vertex v2 or the face.
    const float u1 = b2Dot(c - v1, v2 - v1);
    const float u2 = b2Dot(c - v2, v1 - v2);
    if (u1 <= 0.0f) {
        if (b2DistanceSquared(c, v1) > radius * radius)
            return;
        manifold->pointCount = 1;
        manifold->type = b2Manifold::e_faceA;
        // Separation from v1 is at least b2_epsilon here, so c - v1 is not the zero vector.
        manifold->localPlaneNormal = c - v1;
        manifold->localPlaneNormal.Normalize();
        manifold->localPoint = v1;
    } else if (u2 <= 0.0f) {
        // The face test alone lets corner cases through. For a square with corner (1, 1), a centre
        // at (1.8, 1.8) and a summed radius of 1, both near faces give 0.8, but the squared
        // distance to the corner is 1.28, so there is no contact.
        if (b2DistanceSquared(c, v2) > radius * radius)
            return;
        manifold->pointCount = 1;
        manifold->type = b2Manifold::e_faceA;
        manifold->localPlaneNormal = c - v2;
        manifold->localPlaneNormal.Normalize();
        manifold->localPoint = v2;
    } else {
        const b2Vec2 faceCenter = 0.5f * (v1 + v2);
        if (b2Dot(c - faceCenter, normals[vertIndex1]) > radius)
            return;
        manifold->pointCount = 1;
        manifold->type = b2Manifold::e_faceA;
        manifold->localPlaneNormal = normals[vertIndex1];
        manifold->localPoint = faceCenter;
    }
    manifold->points[0].localPoint = circle->m_p;
    manifold->points[0].id.key = 0;
    manifold->points[0].normalImpulse = 0.0f;
    manifold->points[0].tangentImpulse = 0.0f;
}
