#pragma once

#include "physics/b2Body.h"
#include "physics/b2CircleShape.h"
#include "physics/b2Fixture.h"
#include "physics/b2Joint.h"
#include "physics/b2PolygonShape.h"
#include "physics/b2World.h"

#include <gtest/gtest.h>

#include <vector>

// A world used as a container of bodies and joints, and a step loop of its
// own that runs only the joints, in the island solver's order: integrate
// velocities, set up the joints, velocity iterations, integrate positions,
// position iterations until every joint reports success. Contacts play no
// part (every fixture of the rig is in group -1), so the joints' numbers are
// measured alone.
class JointRig {
public:
    struct BodySpec {
        b2BodyType type = b2_dynamicBody;
        b2Vec2 position = b2Vec2(0.0f, 0.0f);
        float angle = 0.0f;
        float radius = 0.0f;          // circle when > 0
        b2Vec2 halfExtents{0.0f, 0.0f};  // box when radius is 0 and these are > 0
        float density = 1.0f;
        bool fixedRotation = false;
    };

    explicit JointRig(const b2Vec2& gravity = b2Vec2(0.0f, 0.0f)) : world(b2Vec2(0.0f, 0.0f), false), gravity(gravity)
    {
        b2BodyDef def;
        ground = world.CreateBody(&def);
    }

    b2Body* AddBody(const BodySpec& spec)
    {
        b2BodyDef def;
        def.type = spec.type;
        def.position = spec.position;
        def.angle = spec.angle;
        def.fixedRotation = spec.fixedRotation;
        b2Body* body = world.CreateBody(&def);

        b2CircleShape circle;
        b2PolygonShape box;
        b2FixtureDef fd;
        fd.density = spec.density;
        fd.filter.groupIndex = -1;
        if (spec.radius > 0.0f) {
            circle.m_radius = spec.radius;
            fd.shape = &circle;
        } else if (spec.halfExtents.x > 0.0f && spec.halfExtents.y > 0.0f) {
            box.SetAsBox(spec.halfExtents.x, spec.halfExtents.y);
            fd.shape = &box;
        }
        if (fd.shape)
            body->CreateFixture(&fd);
        bodies.push_back(body);
        return body;
    }

    b2Body* AddBall(const b2Vec2& position, float radius = 0.25f, float density = 1.0f)
    {
        BodySpec spec;
        spec.position = position;
        spec.radius = radius;
        spec.density = density;
        return AddBody(spec);
    }

    b2Body* AddBox(const b2Vec2& position, float hx, float hy, float angle = 0.0f)
    {
        BodySpec spec;
        spec.position = position;
        spec.halfExtents = b2Vec2(hx, hy);
        spec.angle = angle;
        return AddBody(spec);
    }

    template <typename Joint>
    Joint* Add(const b2JointDef& def)
    {
        auto* joint = static_cast<Joint*>(world.CreateJoint(&def));
        if (joint)
            joints.push_back(joint);
        return joint;
    }

    b2TimeStep MakeStep(float dt, bool warmStarting = true, float dtRatio = 1.0f) const
    {
        b2TimeStep step;
        step.dt = dt;
        step.inv_dt = dt > 0.0f ? 1.0f / dt : 0.0f;
        step.dtRatio = dtRatio;
        step.velocityIterations = velocityIterations;
        step.positionIterations = positionIterations;
        step.warmStarting = warmStarting;
        return step;
    }

    // One step; returns whether the position iterations ended in success.
    bool Step(float dt, bool warmStarting = true)
    {
        const b2TimeStep step = MakeStep(dt, warmStarting);

        for (b2Body* b : bodies) {
            if (b->GetType() == b2_dynamicBody)
                b->SetLinearVelocity(b->GetLinearVelocity() + dt * gravity);
        }

        for (b2Joint* j : joints)
            j->InitVelocityConstraints(step);
        for (int i = 0; i < step.velocityIterations; ++i) {
            for (b2Joint* j : joints)
                j->SolveVelocityConstraints(step);
        }
        for (b2Joint* j : joints)
            j->FinalizeVelocityConstraints();

        for (b2Body* b : bodies) {
            if (b->GetType() == b2_staticBody)
                continue;
            const b2Vec2 c = b->GetWorldCenter() + dt * b->GetLinearVelocity();
            const float a = b->GetAngle() + dt * b->GetAngularVelocity();
            const b2Mat22 R(a);
            b->SetTransform(c - b2Mul(R, b->GetLocalCenter()), a);
        }

        bool solved = false;
        for (int i = 0; i < step.positionIterations && !solved; ++i) {
            solved = true;
            for (b2Joint* j : joints) {
                const bool ok = j->SolvePositionConstraints(b2_contactBaumgarte);
                solved = solved && ok;
            }
        }
        return solved;
    }

    bool AllFinite() const
    {
        for (const b2Body* b : bodies) {
            const b2Vec2 p = b->GetPosition();
            const b2Vec2 v = b->GetLinearVelocity();
            if (!p.IsValid() || !v.IsValid() || !b2IsValid(b->GetAngle()) || !b2IsValid(b->GetAngularVelocity()))
                return false;
        }
        return true;
    }

    b2World world;
    b2Vec2 gravity;
    b2Body* ground;
    std::vector<b2Body*> bodies;
    std::vector<b2Joint*> joints;
    int velocityIterations = 10;
    int positionIterations = 10;
};

// Times at which a sampled signal crosses zero going downwards, linearly
// interpolated between samples.
class DownCrossings {
public:
    void Add(float t, float value)
    {
        if (m_started && m_last > 0.0f && value <= 0.0f)
            times.push_back(m_lastT + (t - m_lastT) * m_last / (m_last - value));
        m_started = true;
        m_last = value;
        m_lastT = t;
    }

    // Mean spacing of the crossings; 0 with fewer than two.
    float Period() const
    {
        if (times.size() < 2)
            return 0.0f;
        return (times.back() - times.front()) / static_cast<float>(times.size() - 1);
    }

    std::vector<float> times;

private:
    bool m_started = false;
    float m_last = 0.0f;
    float m_lastT = 0.0f;
};
