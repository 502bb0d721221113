#include "physics/b2PolygonShape.h"

#include <new>

namespace {

// Fan of triangles from the origin to each edge: signed area and the
// area-weighted centre (not yet divided by the area).
void FanAreaAndCenter(const b2Vec2* vs, int count, float* area, b2Vec2* weightedCenter)
{
    *area = 0.0f;
    weightedCenter->SetZero();
    for (int i = 0; i < count; ++i) {
        const b2Vec2& p1 = vs[i];
        const b2Vec2& p2 = vs[i + 1 < count ? i + 1 : 0];
        const float triangleArea = 0.5f * b2Cross(p1, p2);
        *area += triangleArea;
        const b2Vec2 weighted = triangleArea * (p1 + p2);
        *weightedCenter += b2Vec2(weighted.x / 3.0f, weighted.y / 3.0f);
    }
}

} // namespace

b2PolygonShape::b2PolygonShape()
{
    m_type = e_polygon;
    m_radius = b2_polygonRadius;
    m_vertexCount = 0;
    m_centroid.SetZero();
}

b2Shape* b2PolygonShape::Clone(b2BlockAllocator* allocator) const
{
    void* mem = allocator->Allocate(sizeof(b2PolygonShape));
    return new (mem) b2PolygonShape(*this);
}

void b2PolygonShape::SetAsEdge(const b2Vec2& v1, const b2Vec2& v2)
{
    m_vertexCount = 2;
    m_vertices[0] = v1;
    m_vertices[1] = v2;
    m_centroid = 0.5f * (v1 + v2);
    m_normals[0] = b2Cross(v2 - v1, 1.0f);
    m_normals[0].Normalize();
    m_normals[1] = -m_normals[0];
}

bool b2PolygonShape::Set(const b2Vec2* vertices, int count)
{
    if (!vertices || count < 2 || count > b2_maxPolygonVertices)
        return false;

    if (count == 2) {
        const float length = b2Distance(vertices[0], vertices[1]);
        if (!(length >= b2_epsilon) || !b2IsValid(length))
            return false;
        SetAsEdge(vertices[0], vertices[1]);
        return true;
    }

    b2Vec2 vs[b2_maxPolygonVertices];
    for (int i = 0; i < count; ++i)
        vs[i] = vertices[i];

    float area;
    b2Vec2 center;
    FanAreaAndCenter(vs, count, &area, &center);
    if (area < 0.0f) {
        // Clockwise: the same polygon walked the other way.
        for (int i = 0; i < count; ++i)
            vs[i] = vertices[count - 1 - i];
        area = -area;
        center = -1.0f * center;
    }
    if (!(area > b2_epsilon) || !b2IsValid(area) || !center.IsValid())
        return false;

    // A repeated vertex would leave its edge without a normal, and nothing
    // inside would ever be pushed out through it.
    b2Vec2 normals[b2_maxPolygonVertices];
    for (int i = 0; i < count; ++i) {
        const b2Vec2 edge = vs[i + 1 < count ? i + 1 : 0] - vs[i];
        if (!(edge.Length() >= b2_epsilon))
            return false;
        normals[i] = b2Cross(edge, 1.0f);
        normals[i].Normalize();
    }

    m_vertexCount = count;
    for (int i = 0; i < count; ++i) {
        m_vertices[i] = vs[i];
        m_normals[i] = normals[i];
    }
    m_centroid.Set(center.x / area, center.y / area);
    return true;
}

void b2PolygonShape::SetAsBox(float hx, float hy)
{
    m_vertexCount = 4;
    m_vertices[0].Set(-hx, -hy);
    m_vertices[1].Set(hx, -hy);
    m_vertices[2].Set(hx, hy);
    m_vertices[3].Set(-hx, hy);
    m_normals[0].Set(0.0f, -1.0f);
    m_normals[1].Set(1.0f, 0.0f);
    m_normals[2].Set(0.0f, 1.0f);
    m_normals[3].Set(-1.0f, 0.0f);
    m_centroid.SetZero();
}

void b2PolygonShape::SetAsBox(float hx, float hy, const b2Vec2& center, float angle)
{
    SetAsBox(hx, hy);
    b2Transform xf;
    xf.Set(center, angle);
    for (int i = 0; i < m_vertexCount; ++i) {
        m_vertices[i] = b2Mul(xf, m_vertices[i]);
        m_normals[i] = b2Mul(xf.R, m_normals[i]);
    }
    m_centroid = center;
}

bool b2PolygonShape::TestPoint(const b2Transform& xf, const b2Vec2& p) const
{
    const b2Vec2 pLocal = b2MulT(xf, p);
    for (int i = 0; i < m_vertexCount; ++i) {
        if (b2Dot(m_normals[i], pLocal - m_vertices[i]) > 0.0f)
            return false;
    }
    return true;
}

// Clips the ray against each edge's half-plane: entering edges raise the lower
// bound, leaving edges lower the upper bound.
bool b2PolygonShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf) const
{
    const b2Vec2 p1 = b2MulT(xf.R, input.p1 - xf.position);
    const b2Vec2 p2 = b2MulT(xf.R, input.p2 - xf.position);
    const b2Vec2 d = p2 - p1;

    float lower = 0.0f, upper = input.maxFraction;
    int index = -1;

    for (int i = 0; i < m_vertexCount; ++i) {
        const float numerator = b2Dot(m_normals[i], m_vertices[i] - p1);
        const float denominator = b2Dot(m_normals[i], d);
        if (denominator == 0.0f) {
            if (numerator < 0.0f)
                return false;  // parallel and outside
        } else if (denominator < 0.0f && numerator < lower * denominator) {
            lower = numerator / denominator;
            index = i;
        } else if (denominator > 0.0f && numerator < upper * denominator) {
            upper = numerator / denominator;
        }
        if (upper < lower - b2_epsilon)
            return false;
    }

    if (index < 0)
        return false;

    if (m_vertexCount == 2) {
        // An edge has no side faces to bound the hit: keep it within the
        // segment rather than reporting a crossing of the infinite line.
        const b2Vec2 e = m_vertices[1] - m_vertices[0];
        const float s = b2Dot(p1 + lower * d - m_vertices[0], e);
        if (s < 0.0f || s > b2Dot(e, e))
            return false;
    }

    output->fraction = lower;
    output->normal = b2Mul(xf.R, m_normals[index]);
    return true;
}

void b2PolygonShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf) const
{
    if (m_vertexCount == 0) {
        const b2Vec2 r(m_radius, m_radius);
        aabb->lowerBound = xf.position - r;
        aabb->upperBound = xf.position + r;
        return;
    }
    b2Vec2 lower = b2Mul(xf, m_vertices[0]);
    b2Vec2 upper = lower;
    for (int i = 1; i < m_vertexCount; ++i) {
        const b2Vec2 v = b2Mul(xf, m_vertices[i]);
        lower = b2Min(lower, v);
        upper = b2Max(upper, v);
    }
    const b2Vec2 r(m_radius, m_radius);
    aabb->lowerBound = lower - r;
    aabb->upperBound = upper + r;
}

// Triangles fanned from the shape origin to each edge (v_i, v_i+1): with
// D = v_i x v_i+1 each has area D / 2, centroid (v_i + v_i+1) / 3 and second
// moment about the origin (D / 12) (x_i^2 + x_i x_j + x_j^2 + y_i^2 + y_i y_j + y_j^2).
void b2PolygonShape::ComputeMass(b2MassData* massData, float density) const
{
    if (m_vertexCount < 3) {
        massData->mass = 0.0f;
        massData->center = m_centroid;
        massData->I = 0.0f;
        return;
    }

    float area = 0.0f;
    float inertia = 0.0f;
    b2Vec2 center(0.0f, 0.0f);
    for (int i = 0; i < m_vertexCount; ++i) {
        const b2Vec2& e1 = m_vertices[i];
        const b2Vec2& e2 = m_vertices[i + 1 < m_vertexCount ? i + 1 : 0];
        const float D = b2Cross(e1, e2);
        const float triangleArea = 0.5f * D;
        area += triangleArea;
        const b2Vec2 weighted = triangleArea * (e1 + e2);
        center += b2Vec2(weighted.x / 3.0f, weighted.y / 3.0f);
        const float sum = e1.x * e1.x + e1.x * e2.x + e2.x * e2.x + e1.y * e1.y + e1.y * e2.y + e2.y * e2.y;
        inertia += (D / 12.0f) * sum;
    }

    massData->mass = density * area;
    // Set refuses polygons without area; this guards a polygon filled by hand.
    massData->center = area > b2_epsilon ? b2Vec2(center.x / area, center.y / area) : m_centroid;
    massData->I = density * inertia;
}

bool b2PolygonShape::IsFinite() const
{
    if (!b2IsValid(m_radius) || !m_centroid.IsValid())
        return false;
    for (int i = 0; i < m_vertexCount; ++i) {
        if (!m_vertices[i].IsValid() || !m_normals[i].IsValid())
            return false;
    }
    return true;
}
