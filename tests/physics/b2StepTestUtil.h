#pragma once

#include "b2WorldTestUtil.h"

#include "physics/b2Settings.h"
#include "physics/b2WeldJoint.h"

#include <vector>

// Scenes and helpers of the step, sleep, time-of-impact and pyramid tests. The
// host's setting: y grows downwards, gravity (0, 20), steps of 1/30 s with 10
// velocity and 10 position iterations.

constexpr float kDt = 1.0f / 30.0f;
constexpr int kVelocityIterations = 10;
constexpr int kPositionIterations = 10;
constexpr float kGravity = 20.0f;

inline void StepWorld(b2World& world, int steps = 1)
{
    for (int i = 0; i < steps; ++i) {
        world.Step(kDt, kVelocityIterations, kPositionIterations);
        world.ClearForces();
    }
}

// The step tests' bodies: those of the world tests with the host's friction.
struct StepBody : BodySpec {
    StepBody() { friction = 0.6f; }
};

inline b2Body* CreateBoxBody(b2World& world, const StepBody& spec, float hx, float hy)
{
    return MakeBox(world, spec, hx, hy);
}

inline b2Body* CreateCircleBody(b2World& world, const StepBody& spec, float radius)
{
    return MakeCircle(world, spec, radius);
}

// Two polygons come to rest with their skins (b2_polygonRadius each)
// overlapping by the linear slop: this is the gap between their cores.
constexpr float kRestGap = 2.0f * b2_polygonRadius - b2_linearSlop;

// A static ground whose top face is the line y = 0.
inline b2Body* CreateGround(b2World& world, float halfWidth = 50.0f)
{
    StepBody spec;
    spec.type = b2_staticBody;
    spec.position.Set(0.0f, 0.5f);
    return CreateBoxBody(world, spec, halfWidth, 0.5f);
}

// A pyramid of unit boxes on the ground: rows of n, n - 1, ... 1, each box
// resting on two below it, apart from its neighbours in the row.
constexpr float kPyramidPitchX = 1.25f;
constexpr float kPyramidPitchY = 1.0f + kRestGap;

inline std::vector<b2Body*> CreatePyramid(b2World& world, int rows, bool allowSleep = true)
{
    std::vector<b2Body*> boxes;
    for (int row = 0; row < rows; ++row) {
        const int count = rows - row;
        for (int i = 0; i < count; ++i) {
            StepBody spec;
            spec.position.Set((i - 0.5f * (count - 1)) * kPyramidPitchX, -(0.5f + kRestGap) - row * kPyramidPitchY);
            spec.allowSleep = allowSleep;
            spec.friction = 0.6f;
            spec.density = 1.0f;
            boxes.push_back(CreateBoxBody(world, spec, 0.5f, 0.5f));
        }
    }
    return boxes;
}

// Puts the maximum-translation pair back when a test has changed it.
class MaxTranslationGuard {
public:
    MaxTranslationGuard() : m_value(b2_maxTranslation), m_squared(b2_maxTranslationSquared) {}
    ~MaxTranslationGuard()
    {
        b2_maxTranslation = m_value;
        b2_maxTranslationSquared = m_squared;
    }
    void Set(float value)
    {
        b2_maxTranslation = value;
        b2_maxTranslationSquared = value * value;
    }

private:
    float m_value;
    float m_squared;
};

// A dense clump: a small closed static box, 6 wide, and 150 bodies, boxes
// and circles in turn, made in rows from the lid down, so that they drop,
// pile and wedge; the first two bodies of every row are welded together.
// Every body is a bullet, so every contact of the pile takes part in the
// time-of-impact phase. Loose: the box is 10 high and the rows are just clear
// of each other. Wedged: the box is 6 high, the bodies a little larger and
// each row a little into the next, so that the pile has no room to spare and
// keeps pushing against the walls.
constexpr float kBinHalfWidth = 3.0f;

struct Clump {
    b2Body* bin = nullptr;
    float height = 0.0f;  // inner height of the box
    std::vector<b2Body*> bodies;
};

inline Clump CreateClump(b2World& world, bool wedged)
{
    Clump clump;
    clump.height = wedged ? 6.0f : 10.0f;
    StepBody binSpec;
    binSpec.type = b2_staticBody;
    clump.bin = MakeBody(world, binSpec);
    b2PolygonShape wall;
    for (const float y : {0.25f, -clump.height - 0.25f}) {
        wall.SetAsBox(kBinHalfWidth + 0.5f, 0.25f, b2Vec2(0.0f, y), 0.0f);
        AddShape(clump.bin, wall, binSpec);
    }
    for (const float side : {-1.0f, 1.0f}) {
        wall.SetAsBox(0.25f, 0.5f * clump.height, b2Vec2(side * (kBinHalfWidth + 0.25f), -0.5f * clump.height), 0.0f);
        AddShape(clump.bin, wall, binSpec);
    }

    constexpr int kColumns = 10;
    constexpr int kRows = 15;
    const float pitch = 2.0f * kBinHalfWidth / kColumns;
    const float rowPitch = wedged ? (clump.height - pitch) / kRows : pitch;
    const float half = wedged ? 0.24f : 0.22f;
    const float radius = wedged ? 0.26f : 0.25f;
    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kColumns; ++col) {
            StepBody spec;
            spec.position.Set(-kBinHalfWidth + (col + 0.5f) * pitch, -clump.height + 0.5f * pitch + row * rowPitch);
            spec.angle = 0.1f * static_cast<float>((row * 7 + col * 3) % 5);
            spec.bullet = true;
            const int index = row * kColumns + col;
            b2Body* body = (index % 2 == 0) ? CreateBoxBody(world, spec, half, half)
                                            : CreateCircleBody(world, spec, radius);
            if (col == 1) {
                b2WeldJointDef weld;
                weld.Initialize(clump.bodies.back(), body, 0.5f * (clump.bodies.back()->GetPosition() + body->GetPosition()));
                world.CreateJoint(&weld);
            }
            clump.bodies.push_back(body);
        }
    }
    return clump;
}
