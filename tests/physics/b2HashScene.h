#pragma once

#include "physics/b2Body.h"
#include "physics/b2CircleShape.h"
#include "physics/b2Fixture.h"
#include "physics/b2PolygonShape.h"
#include "physics/b2RevoluteJoint.h"
#include "physics/b2World.h"

#include <cstdint>
#include <cstring>
#include <vector>

// A busy scene whose every body's state, bit for bit, is folded into one hash
// per step: a pyramid of boxes and circles on a static ground, a bullet fired
// into it, a kinematic bar turning and sliding through it, a bar swinging on a
// revolute joint, bodies dropped from above and destroyed again, and a box
// query and a ray cast whose first reported fixtures get an impulse (so the
// broad phase's reporting order shows in the poses). Host settings: y down,
// gravity (0, 20), steps of 1/30 s with 10 and 10 iterations.
//
// The variant's low byte, when not 0, jitters the poses and speeds; bit 0x100
// puts pentagons and triangles into the pyramid and bit 0x200 starts its
// bodies deep in each other.
// Only the engine's interface is used, so that any build of the engine runs
// the same scene.

namespace hashscene {

struct Rng {
    std::uint32_t s;
    float Next(float lo, float hi)
    {
        s = s * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(s >> 8) * (1.0f / 16777216.0f);
    }
};

inline b2Body* AddBody(b2World& world, b2BodyType type, const b2Vec2& p, float angle, const b2Shape& shape,
                       bool bullet = false)
{
    b2BodyDef bd;
    bd.type = type;
    bd.position = p;
    bd.angle = angle;
    bd.bullet = bullet;
    b2Body* body = world.CreateBody(&bd);
    b2FixtureDef fd;
    fd.shape = &shape;
    fd.density = 1.0f;
    fd.friction = 0.6f;
    body->CreateFixture(&fd);
    return body;
}

// FNV-1a over the float's bytes.
inline void Fold(std::uint64_t& h, float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    for (int i = 0; i < 4; ++i) {
        h ^= (bits >> (8 * i)) & 0xffu;
        h *= 1099511628211ull;
    }
}

// Pushes the first two dynamic bodies the box query reports upwards.
struct Lift : b2QueryCallback {
    bool ReportFixture(b2Fixture* fixture) override
    {
        b2Body* body = fixture->GetBody();
        if (body->GetType() != b2_dynamicBody)
            return true;
        body->ApplyLinearImpulse(b2Vec2(0.0f, -2.0f * body->GetMass()), body->GetWorldCenter());
        return ++count < 2;
    }
    int count = 0;
};

// Pushes the first fixture the ray reports a hit on and stops the ray there.
struct Shove : b2RayCastCallback {
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2&, float) override
    {
        b2Body* body = fixture->GetBody();
        if (body->GetType() == b2_dynamicBody)
            body->ApplyLinearImpulse(b2Vec2(3.0f * body->GetMass(), 0.0f), point);
        return 0.0f;
    }
};

// The hash after the given number of steps; perStep, when given, receives the
// hash after each step.
inline std::uint64_t Run(int steps, unsigned variant, std::vector<std::uint64_t>* perStep = nullptr)
{
    Rng rng{variant * 2654435761u + 12345u};
    const float jitter = (variant & 0xffu) == 0 ? 0.0f : 0.02f;
    b2World world(b2Vec2(0.0f, 20.0f), true);

    b2PolygonShape groundBox;
    groundBox.SetAsBox(40.0f, 0.5f);
    b2Body* ground = AddBody(world, b2_staticBody, b2Vec2(0.0f, 0.5f), 0.0f, groundBox);

    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    b2PolygonShape pentagon;
    {
        // A regular pentagon of radius 0.55.
        const b2Vec2 unit[5] = {{0x1p+0f, 0x0p+0f},
                                {0x1.3c6ef2p-2f, 0x1.e6f0e2p-1f},
                                {-0x1.9e377cp-1f, 0x1.2cf22ep-1f},
                                {-0x1.9e3778p-1f, -0x1.2cf234p-1f},
                                {0x1.3c6efcp-2f, -0x1.e6f0ep-1f}};
        b2Vec2 v[5];
        for (int i = 0; i < 5; ++i)
            v[i] = 0.55f * unit[i];
        pentagon.Set(v, 5);
    }
    b2PolygonShape triangle;
    {
        const b2Vec2 v[3] = {b2Vec2(-0.6f, 0.4f), b2Vec2(0.6f, 0.4f), b2Vec2(0.0f, -0.6f)};
        triangle.Set(v, 3);
    }
    const bool polygons = (variant & 0x100u) != 0;
    // Cramped, the pyramid starts with its bodies deep in each other.
    const bool cramped = (variant & 0x200u) != 0;
    const float pitchX = cramped ? 0.7f : 1.25f;
    const float pitchY = cramped ? 0.6f : 1.15f;
    const int rows = 8;
    for (int row = 0; row < rows; ++row) {
        const int count = rows - row;
        for (int i = 0; i < count; ++i) {
            const b2Vec2 p((i - 0.5f * (count - 1)) * pitchX + rng.Next(-jitter, jitter),
                           -0.65f - row * pitchY + rng.Next(-jitter, jitter));
            const int kind = (row * 3 + i) % 5;
            const b2Shape* shape = &box;
            if (kind == 2)
                shape = &circle;
            else if (polygons && kind == 4)
                shape = &pentagon;
            else if (polygons && kind == 1)
                shape = &triangle;
            AddBody(world, b2_dynamicBody, p, rng.Next(-jitter, jitter), *shape);
        }
    }

    // A bullet from the left.
    b2CircleShape small;
    small.m_radius = 0.25f;
    b2Body* bullet =
        AddBody(world, b2_dynamicBody, b2Vec2(-25.0f, -2.0f + 20.0f * rng.Next(-jitter, jitter)), 0.0f, small, true);
    bullet->SetLinearVelocity(b2Vec2(55.0f + 100.0f * rng.Next(-jitter, jitter), -3.0f));

    // A kinematic bar turning and sliding in from the right.
    b2PolygonShape bar;
    bar.SetAsBox(3.0f, 0.2f);
    b2Body* kinematic = AddBody(world, b2_kinematicBody, b2Vec2(14.0f, -2.5f), 0.3f, bar);
    kinematic->SetLinearVelocity(b2Vec2(-1.2f, 0.0f));
    kinematic->SetAngularVelocity(1.5f + rng.Next(-jitter, jitter));

    // A bar hinged to the ground's body above the pyramid's left side.
    b2PolygonShape rod;
    rod.SetAsBox(3.0f, 0.25f);
    b2Body* pendulum = AddBody(world, b2_dynamicBody, b2Vec2(-5.0f, -9.5f), 0.0f, rod);
    b2RevoluteJointDef rd;
    rd.Initialize(ground, pendulum, b2Vec2(-8.0f, -9.5f));
    world.CreateJoint(&rd);

    // Every 40 steps a body is dropped from above; from the fourth on, the
    // oldest dropped one is destroyed first.
    std::vector<b2Body*> dropped;
    std::uint64_t h = 14695981039346656037ull;
    for (int step = 0; step < steps; ++step) {
        if (step > 0 && step % 40 == 0) {
            if (dropped.size() >= 3) {
                world.DestroyBody(dropped.front());
                dropped.erase(dropped.begin());
            }
            const int n = step / 40;
            const b2Vec2 p(-6.0f + 1.7f * static_cast<float>(n % 8) + rng.Next(-jitter, jitter), -16.0f);
            const b2Shape& shape = n % 2 == 0 ? static_cast<const b2Shape&>(box) : static_cast<const b2Shape&>(circle);
            dropped.push_back(AddBody(world, b2_dynamicBody, p, 0.1f * static_cast<float>(n), shape));
        }
        if (step % 25 == 12) {
            Lift lift;
            b2AABB aabb;
            aabb.lowerBound.Set(-3.0f, -7.0f);
            aabb.upperBound.Set(3.0f, -1.0f);
            world.QueryAABB(&lift, aabb);
            Shove shove;
            world.RayCast(&shove, b2Vec2(-30.0f, -1.5f - 0.1f * static_cast<float>(step % 7)), b2Vec2(30.0f, -1.0f));
        }
        world.Step(1.0f / 30.0f, 10, 10);
        world.ClearForces();
        for (const b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
            Fold(h, b->GetPosition().x);
            Fold(h, b->GetPosition().y);
            Fold(h, b->GetAngle());
            Fold(h, b->GetLinearVelocity().x);
            Fold(h, b->GetLinearVelocity().y);
            Fold(h, b->GetAngularVelocity());
        }
        if (perStep)
            perStep->push_back(h);
    }
    return h;
}

} // namespace hashscene
