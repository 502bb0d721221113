/*
 * Turns the world's current state into calls on the client's debug draw, changing no body, joint
 * or contact itself. DrawDebugData makes one pass per flag bit, in the order shapes, joints,
 * contact pairs, fat boxes, mass centres, and hands single shapes and joints to DrawShape and
 * DrawJoint. Those two use m_debugDraw without testing it, so they rely on the null test made
 * there.
 */
#include "physics/b2World.h"

#include "physics/b2Body.h"
#include "physics/b2CircleShape.h"
#include "physics/b2Contact.h"
#include "physics/b2Fixture.h"
#include "physics/b2Joint.h"
#include "physics/b2PolygonShape.h"
#include "physics/b2PulleyJoint.h"

// Shape geometry is stored relative to the body, so xf carries it into world space first.
void b2World::DrawShape(b2Fixture* fixture, const b2Transform& xf, const b2Color& color)
{
    switch (fixture->GetType()) {
    case b2Shape::e_circle: {
        const b2CircleShape* circle = static_cast<const b2CircleShape*>(fixture->GetShape());
        const b2Vec2 center = b2Mul(xf, circle->m_p);
        // The body's rotated x axis goes along so that a turning circle can be told from a still
        // one.
        m_debugDraw->DrawSolidCircle(center, circle->m_radius, xf.R.col1, color);
        break;
    }

    case b2Shape::e_polygon: {
        const b2PolygonShape* poly = static_cast<const b2PolygonShape*>(fixture->GetShape());
        const int vertexCount = poly->m_vertexCount;
        // Fixed storage: the shape's vertex count must not exceed b2_maxPolygonVertices.
        b2Vec2 vertices[b2_maxPolygonVertices];
        for (int i = 0; i < vertexCount; ++i)
            vertices[i] = b2Mul(xf, poly->m_vertices[i]);
        m_debugDraw->DrawSolidPolygon(vertices, vertexCount, color);
        break;
    }

    default:
        break;
    }
}

void b2World::DrawJoint(b2Joint* joint)
{
    const b2Body* bodyA = joint->GetBodyA();
    const b2Body* bodyB = joint->GetBodyB();
    const b2Vec2 x1 = bodyA->GetTransform().position;
    const b2Vec2 x2 = bodyB->GetTransform().position;
    const b2Vec2 p1 = joint->GetAnchorA();
    const b2Vec2 p2 = joint->GetAnchorB();

    const b2Color color(0.5f, 0.8f, 0.8f);

    switch (joint->GetType()) {
    case e_distanceJoint:
        m_debugDraw->DrawSegment(p1, p2, color);
        break;

    case e_mouseJoint:
        // The mouse joint is not drawn.
        break;

    // Each body anchor hangs from its own ground anchor, and a third line joins the two ground
    // anchors.
    case e_pulleyJoint: {
        const b2PulleyJoint* pulley = static_cast<const b2PulleyJoint*>(joint);
        const b2Vec2 s1 = pulley->GetGroundAnchorA();
        const b2Vec2 s2 = pulley->GetGroundAnchorB();
        m_debugDraw->DrawSegment(s1, p1, color);
        m_debugDraw->DrawSegment(s2, p2, color);
        m_debugDraw->DrawSegment(s1, s2, color);
        break;
    }

    // Links each body's origin to its anchor and the anchors to each other; where the anchors
    // coincide, the middle segment has no length.
    default:
        m_debugDraw->DrawSegment(x1, p1, color);
        m_debugDraw->DrawSegment(p1, p2, color);
        m_debugDraw->DrawSegment(x2, p2, color);
        break;
    }
}

void b2World::DrawDebugData()
{
    if (!m_debugDraw)
        return;

    // Held until the function returns, because the loops below walk live lists while client code
    // runs.
    CalloutLock lock(this);

    const unsigned int flags = m_debugDraw->GetFlags();

    if (flags & b2DebugDraw::e_shapeBit) {
        for (b2Body* b = m_bodyList; b; b = b->GetNext()) {
            const b2Transform& xf = b->GetTransform();
            for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
                // The first match wins: an inactive static body gets the inactive colour, and only
                // dynamic bodies reach the sleeping one.
                if (!b->IsActive())
                    DrawShape(f, xf, b2Color(0.5f, 0.5f, 0.3f));
                else if (b->GetType() == b2_staticBody)
                    DrawShape(f, xf, b2Color(0.5f, 0.9f, 0.5f));
                else if (b->GetType() == b2_kinematicBody)
                    DrawShape(f, xf, b2Color(0.5f, 0.5f, 0.9f));
                else if (!b->IsAwake())
                    DrawShape(f, xf, b2Color(0.6f, 0.6f, 0.6f));
                else
                    DrawShape(f, xf, b2Color(0.9f, 0.7f, 0.7f));
            }
        }
    }

    if (flags & b2DebugDraw::e_jointBit) {
        for (b2Joint* j = m_jointList; j; j = j->GetNext())
            DrawJoint(j);
    }

    if (flags & b2DebugDraw::e_pairBit) {
        const b2Color color(0.3f, 0.9f, 0.9f);
        // Touching is not tested, so a contact whose shapes are still apart gets a line too.
        for (b2Contact* c = m_contactManager.m_contactList; c; c = c->GetNext()) {
            const b2Vec2 cA = c->GetFixtureA()->GetAABB().GetCenter();
            const b2Vec2 cB = c->GetFixtureB()->GetAABB().GetCenter();
            m_debugDraw->DrawSegment(cA, cB, color);
        }
    }

    if (flags & b2DebugDraw::e_aabbBit) {
        const b2Color color(0.9f, 0.3f, 0.9f);
        const b2BroadPhase* bp = &m_contactManager.m_broadPhase;
        for (b2Body* b = m_bodyList; b; b = b->GetNext()) {
            if (!b->IsActive())
                continue;
            for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
                // Without a proxy there is no fat box to look up.
                if (f->GetProxyId() == b2BroadPhase::e_nullProxy)
                    continue;
                const b2AABB aabb = bp->GetFatAABB(f->GetProxyId());
                // Corners run counter-clockwise from the lower left: bounds (0,0) and (2,1) give
                // (0,0), (2,0), (2,1), (0,1).
                b2Vec2 vs[4];
                vs[0].Set(aabb.lowerBound.x, aabb.lowerBound.y);
                vs[1].Set(aabb.upperBound.x, aabb.lowerBound.y);
                vs[2].Set(aabb.upperBound.x, aabb.upperBound.y);
                vs[3].Set(aabb.lowerBound.x, aabb.upperBound.y);
                m_debugDraw->DrawPolygon(vs, 4, color);
            }
        }
    }

    if (flags & b2DebugDraw::e_centerOfMassBit) {
        for (b2Body* b = m_bodyList; b; b = b->GetNext()) {
            // A copy, so moving its position to the mass centre leaves the body where it is; the
            // rotation is kept.
            b2Transform xf = b->GetTransform();
            xf.position = b->GetWorldCenter();
            m_debugDraw->DrawTransform(xf);
        }
    }
}
