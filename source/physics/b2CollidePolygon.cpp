/*
 * Builds the contact manifold of two convex polygons. Each polygon's edges are searched for the
 * one of largest separation, and a separation beyond the summed radii ends the test with no
 * points. Otherwise the better edge becomes the reference face, and the most opposed edge of the
 * other polygon is clipped to its sides. The clipped points that are close enough to the face are
 * stored in the other polygon's frame, with ids built from the edge indices so they can be matched
 * in later steps.
 */
#include "physics/b2Collision.h"
#include "physics/b2PolygonShape.h"

namespace {

int Next(int i, int count)
{
    return i + 1 < count ? i + 1 : 0;
}

} // namespace

// Separation of poly2 from edge1 of poly1: the deepest vertex of poly2 along
// the edge's normal, measured from the edge.
static float b2EdgeSeparation(const b2PolygonShape* poly1, const b2Transform& xf1, int edge1,
                              const b2PolygonShape* poly2, const b2Transform& xf2)
{
    const b2Vec2* vertices1 = poly1->m_vertices;
    const b2Vec2* normals1 = poly1->m_normals;
    const int count2 = poly2->m_vertexCount;
    const b2Vec2* vertices2 = poly2->m_vertices;

    const b2Vec2 normal1World = b2Mul(xf1.R, normals1[edge1]);
    // The normal goes into poly2's frame once, so the loop can use the stored vertices without
    // transforming each of them.
    const b2Vec2 normal1 = b2MulT(xf2.R, normal1World);

    int index = 0;
    float minDot = b2_maxFloat;
    for (int i = 0; i < count2; ++i) {
        const float dot = b2Dot(vertices2[i], normal1);
        if (dot < minDot) {
            minDot = dot;
            index = i;
        }
    }

    const b2Vec2 v1 = b2Mul(xf1, vertices1[edge1]);
    const b2Vec2 v2 = b2Mul(xf2, vertices2[index]);
    // Both points are in world space here. A positive result is a gap along the normal and a
    // negative one is penetration.
    return b2Dot(v2 - v1, normal1World);
}

// The edge of poly1 of largest separation from poly2, found by a local climb
// that starts at the edge facing poly2's centroid (enough for convex shapes).
static float b2FindMaxSeparation(int* edgeIndex, const b2PolygonShape* poly1, const b2Transform& xf1,
                                 const b2PolygonShape* poly2, const b2Transform& xf2)
{
    const int count1 = poly1->m_vertexCount;
    const b2Vec2* normals1 = poly1->m_normals;

    // The centroid direction only chooses the starting edge; the separations computed below decide
    // the result.
    const b2Vec2 d = b2Mul(xf2, poly2->m_centroid) - b2Mul(xf1, poly1->m_centroid);
    const b2Vec2 dLocal1 = b2MulT(xf1.R, d);

    int edge = 0;
    float maxDot = -b2_maxFloat;
    for (int i = 0; i < count1; ++i) {
        const float dot = b2Dot(normals1[i], dLocal1);
        if (dot > maxDot) {
            maxDot = dot;
            edge = i;
        }
    }

    const float s = b2EdgeSeparation(poly1, xf1, edge, poly2, xf2);
    const int prevEdge = edge - 1 >= 0 ? edge - 1 : count1 - 1;
    const float sPrev = b2EdgeSeparation(poly1, xf1, prevEdge, poly2, xf2);
    const int nextEdge = Next(edge, count1);
    const float sNext = b2EdgeSeparation(poly1, xf1, nextEdge, poly2, xf2);

    int bestEdge;
    float bestSeparation;
    int increment;
    // The climb goes towards the better neighbour. If both neighbours are equal and better than
    // the start, the next edge is taken; if neither is better, the starting edge is already the
    // answer.
    if (sPrev > s && sPrev > sNext) {
        increment = -1;
        bestEdge = prevEdge;
        bestSeparation = sPrev;
    } else if (sNext > s) {
        increment = 1;
        bestEdge = nextEdge;
        bestSeparation = sNext;
    } else {
        *edgeIndex = edge;
        return s;
    }

    // The separation strictly grows at each step, so the climb ends within
    // one lap.
    for (;;) {
        // The step is taken from bestEdge, the last edge that improved, and wraps at both ends of
        // the vertex array.
        if (increment == -1)
            edge = bestEdge - 1 >= 0 ? bestEdge - 1 : count1 - 1;
        else
            edge = Next(bestEdge, count1);
        const float sep = b2EdgeSeparation(poly1, xf1, edge, poly2, xf2);
        if (sep > bestSeparation) {
            bestEdge = edge;
            bestSeparation = sep;
        } else {
            break;
        }
    }

    *edgeIndex = bestEdge;
    return bestSeparation;
}

// The edge of poly2 most anti-parallel to edge1 of poly1, in world coordinates.
static void b2FindIncidentEdge(b2ClipVertex c[2], const b2PolygonShape* poly1, const b2Transform& xf1, int edge1,
                               const b2PolygonShape* poly2, const b2Transform& xf2)
{
    const int count2 = poly2->m_vertexCount;
    const b2Vec2* vertices2 = poly2->m_vertices;
    const b2Vec2* normals2 = poly2->m_normals;

    const b2Vec2 normal1 = b2MulT(xf2.R, b2Mul(xf1.R, poly1->m_normals[edge1]));

    int index = 0;
    float minDot = b2_maxFloat;
    for (int i = 0; i < count2; ++i) {
        const float dot = b2Dot(normal1, normals2[i]);
        // The smallest dot product marks the normal most opposed to the reference normal; on a tie
        // the lower index stays.
        if (dot < minDot) {
            minDot = dot;
            index = i;
        }
    }

    const int i1 = index;
    const int i2 = Next(i1, count2);

    c[0].v = b2Mul(xf2, vertices2[i1]);
    c[0].id.features.referenceEdge = static_cast<std::uint8_t>(edge1);
    // The two ends carry different incident edge and vertex values, so their keys differ and each
    // point can be followed separately.
    c[0].id.features.incidentEdge = static_cast<std::uint8_t>(i1);
    c[0].id.features.incidentVertex = 0;
    c[0].id.features.flip = 0;

    c[1].v = b2Mul(xf2, vertices2[i2]);
    c[1].id.features.referenceEdge = static_cast<std::uint8_t>(edge1);
    c[1].id.features.incidentEdge = static_cast<std::uint8_t>(i2);
    c[1].id.features.incidentVertex = 1;
    c[1].id.features.flip = 0;
}

// Separating-axis test on the edge normals of both polygons, then the incident
// edge is clipped against the side planes of the reference face.
void b2CollidePolygons(b2Manifold* manifold, const b2PolygonShape* polyA, const b2Transform& xfA,
                       const b2PolygonShape* polyB, const b2Transform& xfB)
{
    manifold->pointCount = 0;
    if (polyA->m_vertexCount < 2 || polyB->m_vertexCount < 2)
        return;
    const float totalRadius = polyA->m_radius + polyB->m_radius;

    int edgeA = 0;
    const float separationA = b2FindMaxSeparation(&edgeA, polyA, xfA, polyB, xfB);
    // A gap wider than both radii along any edge normal is a separating axis, so the remaining
    // work is skipped.
    if (separationA > totalRadius)
        return;

    int edgeB = 0;
    // The polygons are swapped, so edgeB is an index into polyB's edges.
    const float separationB = b2FindMaxSeparation(&edgeB, polyB, xfB, polyA, xfA);
    if (separationB > totalRadius)
        return;

    const b2PolygonShape* poly1;  // reference polygon
    const b2PolygonShape* poly2;  // incident polygon
    b2Transform xf1, xf2;
    int edge1;
    std::uint8_t flip;
    // Prefer A's face unless B's is clearly better, so the reference face does
    // not flicker between two nearly equal candidates.
    const float k_relativeTol = 0.98f;
    const float k_absoluteTol = 0.001f;
    // With separationA = -0.01 the threshold is -0.0098 + 0.001 = -0.0088. A separationB of
    // -0.0095 therefore keeps A's face, though it is slightly better, while -0.005 switches to
    // B's.
    if (separationB > k_relativeTol * separationA + k_absoluteTol) {
        poly1 = polyB;
        poly2 = polyA;
        xf1 = xfB;
        xf2 = xfA;
        edge1 = edgeB;
        manifold->type = b2Manifold::e_faceB;
        flip = 1;
    } else {
        poly1 = polyA;
        poly2 = polyB;
        xf1 = xfA;
        xf2 = xfB;
        edge1 = edgeA;
        manifold->type = b2Manifold::e_faceA;
        flip = 0;
    }

    b2ClipVertex incidentEdge[2];
    b2FindIncidentEdge(incidentEdge, poly1, xf1, edge1, poly2, xf2);

    const int count1 = poly1->m_vertexCount;
    const b2Vec2* vertices1 = poly1->m_vertices;

    b2Vec2 v11 = vertices1[edge1];
    b2Vec2 v12 = vertices1[Next(edge1, count1)];

    b2Vec2 localTangent = v12 - v11;
    localTangent.Normalize();
    // The edge direction turned clockwise by a right angle, which points outwards when the
    // vertices run counter-clockwise.
    const b2Vec2 localNormal = b2Cross(localTangent, 1.0f);
    const b2Vec2 planePoint = 0.5f * (v11 + v12);

    const b2Vec2 tangent = b2Mul(xf1.R, localTangent);
    const b2Vec2 normal = b2Mul(xf1.R, localNormal);

    v11 = b2Mul(xf1, v11);
    v12 = b2Mul(xf1, v12);

    const float frontOffset = b2Dot(normal, v11);
    // The side planes are moved outwards by the summed radii. If the face spans 0 to 2 along the
    // tangent and totalRadius is 0.02, the offsets are 0.02 and 2.02, and the clipped edge may
    // span -0.02 to 2.02.
    const float sideOffset1 = -b2Dot(tangent, v11) + totalRadius;
    const float sideOffset2 = b2Dot(tangent, v12) + totalRadius;

    b2ClipVertex clipPoints1[2];
    b2ClipVertex clipPoints2[2];
    // Fewer than two points means the incident edge lies beyond this side plane; pointCount is
    // still 0 from the start.
    if (b2ClipSegmentToLine(clipPoints1, incidentEdge, -tangent, sideOffset1) < 2)
        return;
    if (b2ClipSegmentToLine(clipPoints2, clipPoints1, tangent, sideOffset2) < 2)
        return;

    manifold->localPlaneNormal = localNormal;
    manifold->localPoint = planePoint;

    int pointCount = 0;
    for (int i = 0; i < b2_maxManifoldPoints; ++i) {
        const float separation = b2Dot(normal, clipPoints2[i].v) - frontOffset;
        // Clipping only limited the edge sideways, so each point is also checked against the face
        // itself. Kept points are packed from index 0, whichever of them is dropped.
        if (separation <= totalRadius) {
            b2ManifoldPoint* cp = manifold->points + pointCount;
            // The point is stored in the incident polygon's frame and the plane in the reference
            // polygon's. b2WorldManifold::Initialize relies on this split when it picks a
            // transform for each.
            cp->localPoint = b2MulT(xf2, clipPoints2[i].v);
            cp->id = clipPoints2[i].id;
            // Without the flip byte, a point on A's face and one on B's with the same edge numbers
            // would share a key and be taken for the same contact.
            cp->id.features.flip = flip;
            cp->normalImpulse = 0.0f;
            cp->tangentImpulse = 0.0f;
            ++pointCount;
        }
    }
    manifold->pointCount = pointCount;
}
