/*
 * Checks contact response both through whole-world stepping and by driving a contact solver
 * directly. The stepping tests run fixed 1/60 s steps and compare momentum, energy, speed or pose
 * with values worked out by hand. The direct tests first step the world with dt 0, which builds
 * manifolds without moving bodies, then hand a contact to a solver of their own and inspect its
 * constraints or run its position passes. Worlds are built per case, so contacts and impulses
 * don't leak from one case into the next.
 */
#include "b2WorldTestUtil.h"

#include "physics/b2ContactSolver.h"
#include "physics/b2StackAllocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

constexpr float kDt = 1.0f / 60.0f;

// Gravity defaults to zero so that contacts are the only source of velocity change, which the
// momentum and energy checks rely on. The second world argument lets bodies sleep.
std::unique_ptr<b2World> NewWorld(b2Vec2 gravity = b2Vec2(0.0f, 0.0f))
{
    return std::make_unique<b2World>(gravity, true);
}

// The circles start 2 apart with radii adding up to 1, so at speed 2 they meet after about 0.5 s,
// or 30 of the 90 steps. The rest of the run shows that the result stays put.
TEST(b2ContactSolver, EqualCirclesCollideHeadOn)
{
    struct Case {
        const char* name;
        float restitution;
        float vA, vB;  // final velocities along x
        bool energyKept;
    };
    const Case cases[] = {
        {"elastic: the velocities swap", 1.0f, 0.0f, 2.0f, true},
        {"inelastic: they move together", 0.0f, 1.0f, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto world = NewWorld();
        BodySpec spec;
        spec.friction = 0.0f;
        spec.restitution = c.restitution;
        spec.position.Set(-2.0f, 0.0f);
        spec.velocity.Set(2.0f, 0.0f);
        b2Body* a = MakeCircle(*world, spec, 0.5f);
        spec.position.Set(0.0f, 0.0f);
        spec.velocity.Set(0.0f, 0.0f);
        b2Body* b = MakeCircle(*world, spec, 0.5f);

        const b2Vec2 p0 = Momentum(*world);
        const float e0 = KineticEnergy(*world);
        // Energy is compared with the previous step, not only with the start, so a gain that
        // follows an earlier loss is also caught.
        float ePrev = e0;
        for (int i = 0; i < 90; ++i) {
            world->Step(kDt, 10, 10);
            const b2Vec2 p = Momentum(*world);
            EXPECT_NEAR(p.x, p0.x, 1e-4f);
            EXPECT_NEAR(p.y, p0.y, 1e-4f);
            const float e = KineticEnergy(*world);
            // The relative allowance of 1e-5 absorbs float rounding only.
            EXPECT_LE(e, ePrev * (1.0f + 1e-5f));
            ePrev = e;
        }
        EXPECT_NEAR(a->GetLinearVelocity().x, c.vA, 1e-4f);
        EXPECT_NEAR(b->GetLinearVelocity().x, c.vB, 1e-4f);
        EXPECT_NEAR(a->GetLinearVelocity().y, 0.0f, 1e-5f);
        // For equal masses m, the start holds 0.5 m 2² = 2m. Moving together at speed 1 they hold
        // 2 x 0.5 m = m, hence the half in the inelastic case.
        EXPECT_NEAR(KineticEnergy(*world), c.energyKept ? e0 : 0.5f * e0, 1e-4f * e0);
    }
}

TEST(b2ContactSolver, ManyBodiesConserveMomentumAndNeverGainEnergy)
{
    struct Case {
        const char* name;
        float restitution;
        float friction;
        bool boxes;
        bool dissipative;  // restitution 0: no step may add energy
    };
    const Case cases[] = {
        {"circles, inelastic with friction", 0.0f, 0.5f, false, true},
        {"boxes, inelastic with friction", 0.0f, 0.5f, true, true},
        // Simultaneous elastic contacts each aim at their own bounce, which
        // may add a little energy; momentum still holds.
        {"circles, elastic without friction", 1.0f, 0.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto world = NewWorld();
        // The fixed seed is set again for each case, so a failure can be reproduced and the cases
        // draw from the same sequence.
        std::uint32_t state = 12345u;
        auto next = [&state](float lo, float hi) {
            // Unsigned arithmetic wraps modulo 2^32, so the overflow here is well defined.
            state = state * 1664525u + 1013904223u;
            // Dropping the low 8 bits leaves 24, which a float holds exactly. Dividing by 2^24
            // gives a fraction from 0 up to but not including 1, which is then scaled to the
            // range.
            return lo + (hi - lo) * static_cast<float>(state >> 8) / 16777216.0f;
        };
        for (int i = 0; i < 12; ++i) {
            BodySpec spec;
            spec.friction = c.friction;
            spec.restitution = c.restitution;
            // Four columns by three rows: i = 5 lands at (1.3, 1.3). Neighbouring circles start
            // 0.3 apart and neighbouring boxes 0.5, so no pair overlaps at the start.
            spec.position.Set(1.3f * (i % 4), 1.3f * (i / 4));
            spec.velocity.Set(next(-3.0f, 3.0f), next(-3.0f, 3.0f));
            // Varying the density gives unequal masses, so a mistake in mass weighting would show
            // up in the momentum sum.
            spec.density = next(0.5f, 2.0f);
            if (c.boxes)
                MakeBox(*world, spec, 0.4f, 0.4f);
            else
                MakeCircle(*world, spec, 0.5f);
        }

        const b2Vec2 p0 = Momentum(*world);
        float ePrev = KineticEnergy(*world);
        // Adds up touching contacts over the steps: two contacts touching in one step count as
        // two.
        int touchingSteps = 0;
        for (int i = 0; i < 120; ++i) {
            world->Step(kDt, 10, 10);
            const b2Vec2 p = Momentum(*world);
            EXPECT_NEAR(p.x, p0.x, 1e-3f);
            EXPECT_NEAR(p.y, p0.y, 1e-3f);
            const float e = KineticEnergy(*world);
            if (c.dissipative) {
                // The absolute 1e-6 keeps the bound usable when little energy is left and the
                // relative part shrinks towards zero.
                EXPECT_LE(e, ePrev * (1.0f + 1e-5f) + 1e-6f) << "step " << i;
            }
            ePrev = e;
            for (b2Contact* ct = world->GetContactList(); ct; ct = ct->GetNext())
                touchingSteps += ct->IsTouching() ? 1 : 0;
        }
        EXPECT_GT(touchingSteps, 10);  // the bodies did collide
    }
}

// The ball's underside starts 0.3 above the ground's face. At speed 0.9 that distance takes at
// most 20 steps, at speed 5 fewer than 4, so 40 steps cover the impact in both cases.
TEST(b2ContactSolver, RestitutionNeedsTheVelocityThreshold)
{
    struct Case {
        const char* name;
        float speed;
        float bounce;  // upward speed after the impact
    };
    const Case cases[] = {
        {"below the threshold: no bounce", 0.9f, 0.0f},
        {"above it: bounces back", 5.0f, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto world = NewWorld();
        BodySpec spec;
        spec.type = b2_staticBody;
        // The spec is reused, so ground and ball both get restitution 1. Only the approach speed
        // can then decide whether there is a bounce.
        spec.restitution = 1.0f;
        MakeBox(*world, spec, 5.0f, 0.5f);
        spec.type = b2_dynamicBody;
        spec.position.Set(0.0f, 1.3f);
        spec.velocity.Set(0.0f, -c.speed);
        b2Body* ball = MakeCircle(*world, spec, 0.5f);

        // Tracks the fastest downward speed. With no gravity it must equal the launch speed, which
        // shows that the ball really arrived and that nothing sped it up on the way.
        float lowest = 0.0f;
        for (int i = 0; i < 40; ++i) {
            world->Step(kDt, 10, 10);
            lowest = b2Min(lowest, ball->GetLinearVelocity().y);
        }
        EXPECT_NEAR(ball->GetLinearVelocity().y, c.bounce, 1e-3f);
        EXPECT_NEAR(lowest, -c.speed, 1e-3f);
    }
}

TEST(b2ContactSolver, MixedFrictionSlowsASlidingBox)
{
    // Friction mixes as a geometric mean: sqrt(0.4 x 0.9) = sqrt(0.36) = 0.6. Restitution takes
    // the larger value, so the order of the arguments must not matter.
    EXPECT_FLOAT_EQ(b2MixFriction(0.4f, 0.9f), 0.6f);
    EXPECT_EQ(b2MixRestitution(0.2f, 0.7f), 0.7f);
    EXPECT_EQ(b2MixRestitution(0.7f, 0.2f), 0.7f);

    // Kinetic friction decelerates the box at mu g = 0.6 x 10.
    auto world = NewWorld(b2Vec2(0.0f, -10.0f));
    BodySpec spec;
    spec.type = b2_staticBody;
    spec.friction = 0.4f;
    MakeBox(*world, spec, 50.0f, 0.5f);
    spec.type = b2_dynamicBody;
    spec.friction = 0.9f;
    spec.position.Set(0.0f, 1.15f);
    b2Body* box = MakeBox(*world, spec, 0.5f, 0.5f);
    for (int i = 0; i < 10; ++i)
        world->Step(kDt, 10, 10);  // settle
    // Only the sliding speed is replaced. The vertical velocity is kept so that the push itself
    // does not disturb the contact.
    box->SetLinearVelocity(b2Vec2(5.0f, box->GetLinearVelocity().y));
    for (int i = 0; i < 30; ++i)
        world->Step(kDt, 10, 10);
    // Thirty steps last 0.5 s, so the expected speed is 5 - 3 = 2. The box is still sliding then,
    // which keeps friction at its kinetic limit.
    EXPECT_NEAR(box->GetLinearVelocity().x, 5.0f - 6.0f * 0.5f, 0.05f);
    // Friction pulls at the base, 0.5 below the centre. With mu 0.6 its lever 0.6 x 0.5 = 0.3 is
    // less than the half width 0.5, so the box must not tip.
    EXPECT_NEAR(box->GetAngle(), 0.0f, 0.01f);
}

TEST(b2ContactSolver, RestingBoxSettlesWithinTheSlop)
{
    auto world = NewWorld(b2Vec2(0.0f, -10.0f));
    BodySpec spec;
    spec.type = b2_staticBody;
    MakeBox(*world, spec, 5.0f, 0.5f);
    spec.type = b2_dynamicBody;
    spec.position.Set(0.0f, 1.5f);
    b2Body* box = MakeBox(*world, spec, 0.5f, 0.5f);
    for (int i = 0; i < 120; ++i)
        world->Step(kDt, 10, 10);

    // Faces 0.2 apart (both skins) touch; the solver leaves up to 1.5 slop.
    const float separation = (box->GetPosition().y - 0.5f) - 0.5f - 2.0f * b2_polygonRadius;
    // Zero means the skins just meet and a negative value means they overlap. At a height of 1.15,
    // for example, the faces are 0.15 apart, which is 0.05 inside the two skins.
    EXPECT_LE(separation, 0.0f);
    EXPECT_GE(separation, -1.5f * b2_linearSlop);
    EXPECT_LT(std::fabs(box->GetLinearVelocity().y), 0.05f);
    EXPECT_NEAR(box->GetAngle(), 0.0f, 1e-3f);
}

TEST(b2ContactSolver, FixedRotationBodyNeverTurns)
{
    auto world = NewWorld(b2Vec2(0.0f, -10.0f));
    BodySpec spec;
    spec.type = b2_staticBody;
    MakeBox(*world, spec, 5.0f, 0.5f);
    spec.type = b2_dynamicBody;
    spec.fixedRotation = true;
    spec.angle = 0.3f;
    spec.position.Set(0.2f, 2.0f);
    b2Body* box = MakeBox(*world, spec, 0.5f, 0.5f);
    bool touched = false;
    for (int i = 0; i < 90; ++i) {
        world->Step(kDt, 10, 10);
        // Exact equality is intended: a body with fixed rotation has no inverse inertia, so
        // contact impulses off its centre cannot change the angle even by rounding.
        EXPECT_EQ(box->GetAngle(), 0.3f);
        EXPECT_EQ(box->GetAngularVelocity(), 0.0f);
        // A contact enters the list once the fat boxes overlap, which can be before the shapes
        // touch. The height check below confirms the landing.
        touched = touched || box->GetContactList() != nullptr;
    }
    EXPECT_TRUE(touched);
    // The lowest corner is 0.5 (cos 0.3 + sin 0.3), about 0.63, below the centre. Resting on the
    // ground's face at 0.5 puts the centre near 1.13 plus the skins, well under 1.6.
    EXPECT_LT(box->GetPosition().y, 1.6f);  // it came to rest on a corner
}

// The needle's two points are only 0.04 apart, against 1.0 for the wide box. Their lever arms are
// then almost equal, the 2x2 system for both impulses is nearly singular, and the solver's
// constructor falls back to one point.
TEST(b2ContactSolver, IllConditionedPairsAreSolvedAsOnePoint)
{
    struct Case {
        const char* name;
        float halfWidth;
        int constraintPoints;
    };
    const Case cases[] = {
        {"wide box: block solver", 0.5f, 2},
        {"needle: points too close", 0.02f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto world = NewWorld();
        BodySpec spec;
        spec.type = b2_staticBody;
        MakeBox(*world, spec, 5.0f, 0.5f);
        spec.type = b2_dynamicBody;
        // Faces 0.03 apart: the ground's face is the reference, so the points
        // are the needle's own corners.
        spec.position.Set(0.0f, 1.53f);
        b2Body* box = MakeBox(*world, spec, c.halfWidth, 1.0f);
        world->Step(0.0f, 10, 10);  // contacts only
        b2Contact* contact = box->GetContactList()->contact;
        ASSERT_EQ(contact->GetManifold()->pointCount, 2);

        // In order: dt, its inverse, the ratio to the previous dt (1, as if unchanged), velocity
        // and position iterations, and warm starting.
        b2TimeStep step = {kDt, 1.0f / kDt, 1.0f, 10, 10, true};
        // The allocator carries its buffer inside the object, so it goes on the heap. It is
        // declared before the solver because the solver returns its memory to it on destruction.
        auto allocator = std::make_unique<b2StackAllocator>();
        b2ContactSolver solver(step, &contact, 1, allocator.get());
        ASSERT_EQ(solver.m_constraintCount, 1);
        // The manifold still has two points, as asserted above. Only the solver's own constraint
        // is reduced.
        EXPECT_EQ(solver.m_constraints[0].pointCount, c.constraintPoints);
        // The constraint's radius is the sum of both shapes' skins.
        EXPECT_FLOAT_EQ(solver.m_constraints[0].radius, 2.0f * b2_polygonRadius);
    }
}

TEST(b2ContactSolver, PositionSolverReportsSolvedWithinOneAndAHalfSlop)
{
    // Two boxes overlapping by 0.3 beyond their skins: not solved at first,
    // solved after enough passes of at most 0.2 correction each.
    auto world = NewWorld();
    BodySpec spec;
    spec.type = b2_staticBody;
    MakeBox(*world, spec, 5.0f, 0.5f);
    spec.type = b2_dynamicBody;
    // The box's underside is at 0.4 and the ground's face at 0.5, an overlap of 0.1. The two skins
    // add 0.2, which makes the 0.3.
    spec.position.Set(0.0f, 0.9f);
    b2Body* box = MakeBox(*world, spec, 0.5f, 0.5f);
    world->Step(0.0f, 10, 10);
    b2Contact* contact = box->GetContactList()->contact;

    b2TimeStep step = {kDt, 1.0f / kDt, 1.0f, 10, 10, true};
    auto allocator = std::make_unique<b2StackAllocator>();
    b2ContactSolver solver(step, &contact, 1, allocator.get());
    // The result reflects the separations met during the pass, so the first call reports the deep
    // overlap even though it already moves the box.
    EXPECT_FALSE(solver.SolvePositionConstraints(b2_contactBaumgarte));
    bool solved = false;
    for (int i = 0; i < 50 && !solved; ++i)
        solved = solver.SolvePositionConstraints(b2_contactBaumgarte);
    EXPECT_TRUE(solved);
    EXPECT_GT(box->GetPosition().y, 1.1f);
    EXPECT_EQ(box->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));  // positions only
}

TEST(b2ContactSolver, PositionManifoldOfOnePointMatchesTheWholeManifold)
{
    // The solver asks for one point at a time; it must get exactly what the
    // whole manifold holds for that point.
    struct Case {
        const char* name;
        bool circle;
        bool groundFirst;  // the first body made is the contact's body A
        float x, y, angle;
        // Expected manifold type. Each case needs a different branch of the position manifold.
        int type;
    };
    const Case cases[] = {
        {"box on the ground: face A", false, true, 0.3f, 0.97f, 0.0f, b2Manifold::e_faceA},
        {"box on its corner: face B", false, false, 0.0f, 1.2f, 0.7853982f, b2Manifold::e_faceB},
        {"circle on a circle", true, true, 0.2f, 0.95f, 0.0f, b2Manifold::e_circles},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto world = NewWorld();
        BodySpec groundSpec;
        groundSpec.type = b2_staticBody;
        BodySpec spec;
        spec.position.Set(c.x, c.y);
        spec.angle = c.angle;
        // Runs once per case, before or after the other body, since creation order decides which
        // body becomes A.
        auto makeGround = [&] {
            c.circle ? MakeCircle(*world, groundSpec, 0.5f) : MakeBox(*world, groundSpec, 5.0f, 0.5f);
        };
        if (c.groundFirst)
            makeGround();
        b2Body* body = c.circle ? MakeCircle(*world, spec, 0.5f) : MakeBox(*world, spec, 0.5f, 0.5f);
        if (!c.groundFirst)
            makeGround();
        world->Step(0.0f, 10, 10);  // contacts only
        ASSERT_NE(body->GetContactList(), nullptr);
        b2Contact* contact = body->GetContactList()->contact;
        ASSERT_GT(contact->GetManifold()->pointCount, 0);

        b2TimeStep step = {kDt, 1.0f / kDt, 1.0f, 10, 10, true};
        auto allocator = std::make_unique<b2StackAllocator>();
        b2ContactSolver solver(step, &contact, 1, allocator.get());
        const b2ContactConstraint* cc = solver.m_constraints;
        // Stops here if the scene produced another manifold type, since the comparison below would
        // then cover the wrong branch.
        ASSERT_EQ(cc->type, c.type);

        b2PositionSolverManifold whole;
        whole.Initialize(cc);
        for (int j = 0; j < cc->pointCount; ++j) {
            SCOPED_TRACE(j);
            b2PositionSolverManifold one;
            one.Initialize(cc, j);
            // Compared exactly, because both calls must do the same arithmetic. Only entry j is
            // compared, as that is the one asked for.
            EXPECT_EQ(one.m_normal, whole.m_normal);
            EXPECT_EQ(one.m_points[j], whole.m_points[j]);
            EXPECT_EQ(one.m_separations[j], whole.m_separations[j]);
        }
    }
}

// A static body has zero inverse mass and inertia, so the whole correction must go to the box.
// Along the ground's tilted normal the centres are about 1.05 apart, leaving the faces 0.05 apart,
// inside the skins, so the passes have real work to do.
TEST(b2ContactSolver, PositionSolverLeavesTheStaticBodyAlone)
{
    auto world = NewWorld();
    BodySpec spec;
    spec.type = b2_staticBody;
    spec.position.Set(0.25f, -0.125f);
    spec.angle = 0.3f;
    b2Body* ground = MakeBox(*world, spec, 5.0f, 0.5f);
    spec.type = b2_dynamicBody;
    spec.position.Set(0.0f, 0.9f);
    spec.angle = 0.3f;
    MakeBox(*world, spec, 0.5f, 0.5f);
    world->Step(0.0f, 10, 10);
    b2Contact* contact = ground->GetContactList()->contact;
    // A copy, not a reference, so it keeps the pose from before the solver runs.
    const b2Transform before = ground->GetTransform();

    b2TimeStep step = {kDt, 1.0f / kDt, 1.0f, 10, 10, true};
    auto allocator = std::make_unique<b2StackAllocator>();
    b2ContactSolver solver(step, &contact, 1, allocator.get());
    for (int i = 0; i < 5; ++i)
        solver.SolvePositionConstraints(b2_contactBaumgarte);
    // Exact comparison of position and rotation columns also catches a pose that was rebuilt with
    // tiny rounding changes.
    EXPECT_EQ(ground->GetTransform().position, before.position);
    EXPECT_EQ(ground->GetTransform().R.col1, before.R.col1);
    EXPECT_EQ(ground->GetTransform().R.col2, before.R.col2);
}

} // namespace
