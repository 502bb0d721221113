#include "physics/b2TimeOfImpact.h"

int b2_toiCalls = 0;
int b2_toiIters = 0;
int b2_toiMaxIters = 0;
int b2_toiRootIters = 0;
int b2_toiMaxRootIters = 0;

float b2SeparationFunction::Initialize(const b2SimplexCache* cache, const b2DistanceProxy* proxyA,
                                       const b2Transform& transformA, const b2DistanceProxy* proxyB,
                                       const b2Transform& transformB)
{
    m_proxyA = proxyA;
    m_proxyB = proxyB;
    const int count = cache->count;

    if (count != 2) {
        m_type = e_points;
        const b2Vec2 localPointA = proxyA->GetVertex(cache->indexA[0]);
        const b2Vec2 localPointB = proxyB->GetVertex(cache->indexB[0]);
        const b2Vec2 pointA = b2Mul(transformA, localPointA);
        const b2Vec2 pointB = b2Mul(transformB, localPointB);
        m_axis = pointB - pointA;
        m_axis.Normalize();
        m_localPoint.SetZero();
    } else if (cache->indexB[0] == cache->indexB[1]) {
        // Two points on A and one on B: A's face.
        m_type = e_faceA;
        const b2Vec2 localPointA1 = proxyA->GetVertex(cache->indexA[0]);
        const b2Vec2 localPointA2 = proxyA->GetVertex(cache->indexA[1]);
        const b2Vec2 localPointB = proxyB->GetVertex(cache->indexB[0]);
        m_localPoint = 0.5f * (localPointA1 + localPointA2);
        m_axis = b2Cross(localPointA2 - localPointA1, 1.0f);
        m_axis.Normalize();

        const b2Vec2 normal = b2Mul(transformA.R, m_axis);
        const b2Vec2 pointA = b2Mul(transformA, m_localPoint);
        const b2Vec2 pointB = b2Mul(transformB, localPointB);
        if (b2Dot(pointB - pointA, normal) < 0.0f)
            m_axis = -m_axis;
    } else if (cache->indexA[0] == cache->indexA[1]) {
        // One point on A and two on B: B's face.
        m_type = e_faceB;
        const b2Vec2 localPointA = proxyA->GetVertex(cache->indexA[0]);
        const b2Vec2 localPointB1 = proxyB->GetVertex(cache->indexB[0]);
        const b2Vec2 localPointB2 = proxyB->GetVertex(cache->indexB[1]);
        m_localPoint = 0.5f * (localPointB1 + localPointB2);
        m_axis = b2Cross(localPointB2 - localPointB1, 1.0f);
        m_axis.Normalize();

        const b2Vec2 normal = b2Mul(transformB.R, m_axis);
        const b2Vec2 pointB = b2Mul(transformB, m_localPoint);
        const b2Vec2 pointA = b2Mul(transformA, localPointA);
        if (b2Dot(pointA - pointB, normal) < 0.0f)
            m_axis = -m_axis;
    } else {
        // Two edges, typically parallel: closest points of the two segments
        // (the standard clamped segment-segment solution), then the face of
        // the edge whose closest point lies inside it.
        const b2Vec2 localPointA1 = proxyA->GetVertex(cache->indexA[0]);
        const b2Vec2 localPointA2 = proxyA->GetVertex(cache->indexA[1]);
        const b2Vec2 localPointB1 = proxyB->GetVertex(cache->indexB[0]);
        const b2Vec2 localPointB2 = proxyB->GetVertex(cache->indexB[1]);

        const b2Vec2 pA = b2Mul(transformA, localPointA1);
        const b2Vec2 dA = b2Mul(transformA.R, localPointA2 - localPointA1);
        const b2Vec2 pB = b2Mul(transformB, localPointB1);
        const b2Vec2 dB = b2Mul(transformB.R, localPointB2 - localPointB1);

        const float a = b2Dot(dA, dA);
        const float e = b2Dot(dB, dB);
        const b2Vec2 r = pA - pB;
        const float c = b2Dot(dA, r);
        const float f = b2Dot(dB, r);
        const float b = b2Dot(dA, dB);
        const float denom = a * e - b * b;

        float s = 0.0f;
        if (denom != 0.0f)
            s = b2Clamp((b * f - c * e) / denom, 0.0f, 1.0f);

        // Degenerate (zero-length) edges would divide by zero below; they
        // count as a single point.
        float t = e > 0.0f ? (b * s + f) / e : 0.0f;
        if (t < 0.0f) {
            t = 0.0f;
            s = a > 0.0f ? b2Clamp(-c / a, 0.0f, 1.0f) : 0.0f;
        } else if (t > 1.0f) {
            t = 1.0f;
            s = a > 0.0f ? b2Clamp((b - c) / a, 0.0f, 1.0f) : 0.0f;
        }

        const b2Vec2 localPointA = localPointA1 + s * (localPointA2 - localPointA1);
        const b2Vec2 localPointB = localPointB1 + t * (localPointB2 - localPointB1);

        if (s == 0.0f || s == 1.0f) {
            m_type = e_faceB;
            m_axis = b2Cross(localPointB2 - localPointB1, 1.0f);
            m_axis.Normalize();
            m_localPoint = localPointB;

            const b2Vec2 normal = b2Mul(transformB.R, m_axis);
            const b2Vec2 pointA = b2Mul(transformA, localPointA);
            const b2Vec2 pointB = b2Mul(transformB, localPointB);
            if (b2Dot(pointA - pointB, normal) < 0.0f)
                m_axis = -m_axis;
        } else {
            m_type = e_faceA;
            m_axis = b2Cross(localPointA2 - localPointA1, 1.0f);
            m_axis.Normalize();
            m_localPoint = localPointA;

            const b2Vec2 normal = b2Mul(transformA.R, m_axis);
            const b2Vec2 pointA = b2Mul(transformA, localPointA);
            const b2Vec2 pointB = b2Mul(transformB, localPointB);
            if (b2Dot(pointB - pointA, normal) < 0.0f)
                m_axis = -m_axis;
        }
    }

    return Evaluate(transformA, transformB);
}

float b2SeparationFunction::Evaluate(const b2Transform& transformA, const b2Transform& transformB) const
{
    switch (m_type) {
    case e_points: {
        const b2Vec2 axisA = b2MulT(transformA.R, m_axis);
        const b2Vec2 axisB = b2MulT(transformB.R, -m_axis);
        const b2Vec2 pointA = b2Mul(transformA, m_proxyA->GetSupportVertex(axisA));
        const b2Vec2 pointB = b2Mul(transformB, m_proxyB->GetSupportVertex(axisB));
        return b2Dot(pointB - pointA, m_axis);
    }
    case e_faceA: {
        const b2Vec2 normal = b2Mul(transformA.R, m_axis);
        const b2Vec2 pointA = b2Mul(transformA, m_localPoint);
        const b2Vec2 axisB = b2MulT(transformB.R, -normal);
        const b2Vec2 pointB = b2Mul(transformB, m_proxyB->GetSupportVertex(axisB));
        return b2Dot(pointB - pointA, normal);
    }
    case e_faceB: {
        const b2Vec2 normal = b2Mul(transformB.R, m_axis);
        const b2Vec2 pointB = b2Mul(transformB, m_localPoint);
        const b2Vec2 axisA = b2MulT(transformA.R, -normal);
        const b2Vec2 pointA = b2Mul(transformA, m_proxyA->GetSupportVertex(axisA));
        return b2Dot(pointA - pointB, normal);
    }
    default:
        return 0.0f;
    }
}

// Conservative advancement: each iteration fixes a separating axis from the
// distance simplex at the current fraction and advances to the root of
// separation(x) = target on that axis, which cannot overshoot the first
// contact because the axis separation bounds the true distance from above.
float b2TimeOfImpact(const b2TOIInput* input)
{
    ++b2_toiCalls;

    const b2DistanceProxy* proxyA = &input->proxyA;
    const b2DistanceProxy* proxyB = &input->proxyB;
    const b2Sweep sweepA = input->sweepA;
    const b2Sweep sweepB = input->sweepB;

    const float radius = proxyA->m_radius + proxyB->m_radius;
    const float tolerance = input->tolerance;

    float alpha = 0.0f;
    const int k_maxIterations = b2_maxTOIIterations;
    int iter = 0;
    float target = 0.0f;

    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceInput distanceInput;
    distanceInput.proxyA = *proxyA;
    distanceInput.proxyB = *proxyB;
    distanceInput.useRadii = false;

    for (;;) {
        b2Transform xfA, xfB;
        sweepA.GetTransform(&xfA, alpha);
        sweepB.GetTransform(&xfB, alpha);

        distanceInput.transformA = xfA;
        distanceInput.transformB = xfB;
        b2DistanceOutput distanceOutput;
        b2Distance(&distanceOutput, &cache, &distanceInput);

        // The core shapes overlap (or a proxy is empty): nothing to advance.
        if (distanceOutput.distance <= 0.0f || cache.count == 0 || cache.count == 3) {
            alpha = 1.0f;
            break;
        }

        b2SeparationFunction fcn;
        const float separation = fcn.Initialize(&cache, proxyA, xfA, proxyB, xfB);
        if (separation <= 0.0f) {
            alpha = 1.0f;
            break;
        }

        if (iter == 0) {
            // Aim for a separation a little inside the skins so the contact
            // solver sees the pair touching after the sub-step.
            if (separation > radius)
                target = b2Max(radius - tolerance, 0.75f * radius);
            else
                target = b2Max(separation - tolerance, 0.02f * radius);
        }

        if (separation - target < 0.5f * tolerance) {
            if (iter == 0)
                alpha = 1.0f;
            break;
        }

        // Bracket the root of f(x) = target between alpha and 1.
        float newAlpha = alpha;
        {
            float x1 = alpha, x2 = 1.0f;
            float f1 = separation;

            sweepA.GetTransform(&xfA, x2);
            sweepB.GetTransform(&xfB, x2);
            float f2 = fcn.Evaluate(xfA, xfB);

            // Still separated at the end of the step.
            if (f2 >= target) {
                alpha = 1.0f;
                break;
            }

            int rootIterCount = 0;
            bool converged = false;
            for (;;) {
                // Alternate bisection (first) and the secant rule: the secant
                // converges fast on smooth separation, bisection guarantees
                // the bracket shrinks.
                float x;
                if (rootIterCount & 1)
                    x = x1 + (target - f1) * (x2 - x1) / (f2 - f1);
                else
                    x = 0.5f * (x1 + x2);

                sweepA.GetTransform(&xfA, x);
                sweepB.GetTransform(&xfB, x);
                const float f = fcn.Evaluate(xfA, xfB);

                ++rootIterCount;
                ++b2_toiRootIters;

                if (b2Abs(f - target) < 0.025f * tolerance) {
                    newAlpha = x;
                    converged = true;
                    break;
                }

                if (f > target) {
                    x1 = x;
                    f1 = f;
                } else {
                    x2 = x;
                    f2 = f;
                }

                if (rootIterCount == b2_maxTOIRootIterations)
                    break;
            }

            b2_toiMaxRootIters = b2Max(b2_toiMaxRootIters, rootIterCount);

            // Without a root alpha stays; from alpha 0 the no-progress test
            // below would not fire and the same iteration would repeat up to
            // the limit with the same outcome, so stop here.
            if (!converged)
                break;
        }

        // No significant progress.
        if (newAlpha < (1.0f + 100.0f * b2_epsilon) * alpha)
            break;

        alpha = newAlpha;
        ++iter;
        ++b2_toiIters;
        if (iter == k_maxIterations)
            break;
    }

    b2_toiMaxIters = b2Max(b2_toiMaxIters, iter);
    return alpha;
}
