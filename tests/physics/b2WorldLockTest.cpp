/*
 * Checks that a world refuses structural changes and nested steps while it is running callbacks,
 * and accepts changes again afterwards. For every pairing of a callback kind with an action, a
 * fresh Scene is built, RunUntil installs the Probe and provokes the callback, and the Probe runs
 * the action once from inside it. The action's check then inspects the scene after the world has
 * returned. Several actions aim at a pair of bodies far from the collision, whose state is easy to
 * predict. Two further tests cover EndContact raised by destroying a body, and the unlocked state
 * outside a step.
 */
#include "b2WorldTestUtil.h"

#include "physics/b2DistanceJoint.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A box dropped on static ground, and a far-away pair of bodies joined by a
// joint that the probes try to change from inside the world's callbacks.
struct Scene {
    Scene()
    {
        world = std::make_unique<b2World>(b2Vec2(0.0f, -10.0f), true);
        BodySpec ground;
        ground.type = b2_staticBody;
        groundBody = MakeBox(*world, ground, 5.0f, 0.5f);

        BodySpec box;
        // The ground's top is at y = 0.5 and the box's underside at 1.0, so the box has to fall
        // 0.5 first and its contact begins during a step, after the probe is installed.
        box.position.Set(0.0f, 1.5f);
        boxBody = MakeBox(*world, box, 0.5f, 0.5f);

        BodySpec far;
        far.position.Set(100.0f, 0.0f);
        victim = MakeCircle(*world, far, 0.5f);
        far.position.Set(104.0f, 0.0f);
        partner = MakeCircle(*world, far, 0.5f);

        b2DistanceJointDef jd;
        jd.Initialize(victim, partner, victim->GetPosition(), partner->GetPosition());
        joint = world->CreateJoint(&jd);
    }

    std::unique_ptr<b2World> world;
    // The world owns the bodies and the joint; these pointers last only until it destroys them.
    b2Body* groundBody;
    b2Body* boxBody;
    b2Body* victim;
    b2Body* partner;
    b2Joint* joint;

    // Results of the refused operations.
    b2Body* createdBody = reinterpret_cast<b2Body*>(1);
    // The results start at the address 1, which is never dereferenced, so a null in the check
    // proves that the call was made and returned null.
    b2Fixture* createdFixture = reinterpret_cast<b2Fixture*>(1);
    b2Joint* createdJoint = reinterpret_cast<b2Joint*>(1);
    int eventsBeforeInnerStep = 0;
    int eventsAfterInnerStep = 0;
};

enum When { OnBegin, OnPre, OnPost, OnEnd, OnFilter, OnQuery, OnRayCast };

// One object plays every callback role, so the same action can be fired from any of them; only the
// first callback of the chosen kind runs it.
class Probe : public b2ContactListener, public b2ContactFilter, public b2QueryCallback, public b2RayCastCallback {
public:
    Probe(Scene& scene, When when, std::function<void(Scene&)> action)
        : m_scene(scene), m_when(when), m_action(std::move(action))
    {
    }

    void BeginContact(b2Contact*) override { Maybe(OnBegin); }
    void PreSolve(b2Contact*, const b2Manifold*) override { Maybe(OnPre); }
    void PostSolve(b2Contact*, const b2ContactImpulse*) override { Maybe(OnPost); }
    void EndContact(b2Contact*) override { Maybe(OnEnd); }
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override
    {
        Maybe(OnFilter);
        // The default rule still decides, so installing the probe as the filter does not change
        // which fixtures collide.
        return b2ContactFilter::ShouldCollide(a, b);
    }
    bool ReportFixture(b2Fixture*) override
    {
        Maybe(OnQuery);
        return true;
    }
    float ReportFixture(b2Fixture*, const b2Vec2&, const b2Vec2&, float fraction) override
    {
        Maybe(OnRayCast);
        // Returning the fraction clips the ray at this hit, so only nearer fixtures are reported
        // afterwards.
        return fraction;
    }

    bool done = false;
    bool lockedDuringCall = false;
    int events = 0;

private:
    void Maybe(When when)
    {
        ++events;
        if (done || when != m_when)
            return;
        // Set before the action runs, because the action may itself raise callbacks and must not
        // be entered again.
        done = true;
        // Read before the action, so it records the state in which the callback was entered.
        lockedDuringCall = m_scene.world->IsLocked();
        m_action(m_scene);
    }

    Scene& m_scene;
    When m_when;
    std::function<void(Scene&)> m_action;
};

// Drives the scene until the probe's callback kind has run.
void RunUntil(Scene& s, Probe& probe, When when)
{
    s.world->SetContactListener(&probe);
    s.world->SetContactFilter(&probe);
    switch (when) {
    case OnQuery: {
        // This region takes in the ground and the box's starting place, so the query has fixtures
        // to report without a step.
        b2AABB box;
        box.lowerBound.Set(-1.0f, -1.0f);
        box.upperBound.Set(1.0f, 3.0f);
        s.world->QueryAABB(&probe, box);
        return;
    }
    case OnRayCast:
        s.world->RayCast(&probe, b2Vec2(0.0f, 10.0f), b2Vec2(0.0f, -10.0f));
        return;
    case OnEnd:
        // A contact can exist once the bounding boxes overlap, before the shapes touch. EndContact
        // is raised only for a touching contact, so the second loop steps on until it touches. The
        // fall of 0.5 takes about 0.32 s, some 19 steps.
        for (int i = 0; i < 60 && !s.boxBody->GetContactList(); ++i)
            s.world->Step(1.0f / 60.0f, 10, 10);
        for (int i = 0; i < 60 && !(ContactBetween(s.boxBody, s.groundBody) &&
                                    ContactBetween(s.boxBody, s.groundBody)->IsTouching());
             ++i)
            s.world->Step(1.0f / 60.0f, 10, 10);
        // Lifted clear of the ground: the next step drops the touching contact.
        s.boxBody->SetTransform(b2Vec2(0.0f, 20.0f), 0.0f);
        s.world->Step(1.0f / 60.0f, 10, 10);
        return;
    default:
        // At most 2 s are simulated, so a callback that never comes ends in the caller's failed
        // assertion and not in an endless loop.
        for (int i = 0; i < 120 && !probe.done; ++i)
            s.world->Step(1.0f / 60.0f, 10, 10);
        return;
    }
}

// act runs inside the callback; check runs after RunUntil has returned, when later steps may have
// moved the bodies.
struct Action {
    const char* name;
    std::function<void(Scene&)> act;
    std::function<void(Scene&)> check;
};

const Action kActions[] = {
    {"CreateBody",
     [](Scene& s) {
         b2BodyDef bd;
         s.createdBody = s.world->CreateBody(&bd);
     },
     [](Scene& s) {
         EXPECT_EQ(s.createdBody, nullptr);
         // Ground, box, victim and partner make the four.
         EXPECT_EQ(s.world->GetBodyCount(), 4);
     }},
    {"DestroyBody", [](Scene& s) { s.world->DestroyBody(s.victim); },
     [](Scene& s) {
         EXPECT_EQ(s.world->GetBodyCount(), 4);
         EXPECT_EQ(s.victim->GetFixtureCount(), 1);
     }},
    {"CreateFixture",
     [](Scene& s) {
         b2CircleShape circle;
         circle.m_radius = 1.0f;
         s.createdFixture = s.victim->CreateFixture(&circle, 1.0f);
     },
     [](Scene& s) {
         EXPECT_EQ(s.createdFixture, nullptr);
         EXPECT_EQ(s.victim->GetFixtureCount(), 1);
     }},
    {"DestroyFixture", [](Scene& s) { s.victim->DestroyFixture(s.victim->GetFixtureList()); },
     [](Scene& s) { EXPECT_EQ(s.victim->GetFixtureCount(), 1); }},
    {"SetTransform", [](Scene& s) { s.victim->SetTransform(b2Vec2(-50.0f, 0.0f), 1.0f); },
     [](Scene& s) {
         // x starts at 100 and the refused move aims at -50. Only x is tested, since gravity keeps
         // changing y.
         EXPECT_GT(s.victim->GetPosition().x, 50.0f);
         EXPECT_EQ(s.victim->GetAngle(), 0.0f);
     }},
    {"SetMassData",
     [](Scene& s) {
         // A mass of 10 is far from the circle's own 0.25 pi, about 0.785, so a change that got
         // through would show.
         b2MassData md = {10.0f, b2Vec2(0.0f, 0.0f), 1.0f};
         s.victim->SetMassData(&md);
     },
     [](Scene& s) { EXPECT_NEAR(s.victim->GetMass(), 0.25f * b2_pi, 1e-5f); }},
    {"SetActive(false)", [](Scene& s) { s.boxBody->SetActive(false); },
     [](Scene& s) {
         EXPECT_TRUE(s.boxBody->IsActive());
         // Deactivating a body takes its fixtures out of the broad phase, so a live proxy shows
         // that none of that work was done.
         EXPECT_NE(s.boxBody->GetFixtureList()->GetProxyId(), b2BroadPhase::e_nullProxy);
     }},
    {"CreateJoint",
     [](Scene& s) {
         b2DistanceJointDef jd;
         jd.Initialize(s.victim, s.partner, s.victim->GetPosition(), s.partner->GetPosition());
         s.createdJoint = s.world->CreateJoint(&jd);
     },
     [](Scene& s) {
         EXPECT_EQ(s.createdJoint, nullptr);
         EXPECT_EQ(s.world->GetJointCount(), 1);
     }},
    {"DestroyJoint", [](Scene& s) { s.world->DestroyJoint(s.joint); },
     [](Scene& s) {
         EXPECT_EQ(s.world->GetJointCount(), 1);
         EXPECT_NE(s.victim->GetJointList(), nullptr);
     }},
    {"Step",
     [](Scene& s) {
         // Compared right here, because an outer step may go on to move the victim under gravity,
         // and a later check could not tell the two apart.
         const b2Vec2 before = s.victim->GetPosition();
         s.world->Step(1.0f, 10, 10);
         EXPECT_EQ(s.victim->GetPosition(), before);
     },
     [](Scene&) {}},
};

TEST(b2WorldLock, ChangesFromCallbacksAreRefused)
{
    struct CallbackCase {
        const char* name;
        When when;
    };
    const CallbackCase callbacks[] = {
        {"BeginContact", OnBegin}, {"PreSolve", OnPre},      {"PostSolve", OnPost},     {"EndContact", OnEnd},
        {"ShouldCollide", OnFilter}, {"box query", OnQuery}, {"ray cast", OnRayCast},
    };

    for (const CallbackCase& cb : callbacks) {
        for (const Action& action : kActions) {
            SCOPED_TRACE(std::string(cb.name) + " / " + action.name);
            // Seven callbacks by ten actions give 70 runs, each on its own scene, so no run sees
            // the changes of another.
            Scene scene;
            Probe probe(scene, cb.when, action.act);
            RunUntil(scene, probe, cb.when);
            // Without this, a callback that never fired would let the checks on unchanged counts
            // pass.
            ASSERT_TRUE(probe.done);
            EXPECT_TRUE(probe.lockedDuringCall);
            EXPECT_FALSE(scene.world->IsLocked());
            action.check(scene);
        }
    }
}

TEST(b2WorldLock, EndContactFromDestroyBodyRunsLocked)
{
    // DestroyBody tells the listener of each touching contact; a listener that
    // destroys the other body from there must not pull the lists apart.
    Scene scene;
    b2Body* other = nullptr;
    // other is captured by reference and still null here; it is set after the landing, before
    // DestroyBody raises EndContact.
    Probe probe(scene, OnEnd, [&](Scene& s) { s.world->DestroyBody(other); });
    scene.world->SetContactListener(&probe);
    for (int i = 0; i < 120; ++i)
        scene.world->Step(1.0f / 60.0f, 10, 10);
    ASSERT_NE(ContactBetween(scene.boxBody, scene.groundBody), nullptr);
    other = scene.groundBody;

    scene.world->DestroyBody(scene.boxBody);
    EXPECT_TRUE(probe.done);
    EXPECT_TRUE(probe.lockedDuringCall);
    // Four bodies less the box: the ground outlives the nested call, though its contact with the
    // box is gone.
    EXPECT_EQ(scene.world->GetBodyCount(), 3);
    EXPECT_EQ(scene.groundBody->GetContactList(), nullptr);
    EXPECT_FALSE(scene.world->IsLocked());
}

TEST(b2WorldLock, UnlockedOutsideTheStep)
{
    Scene scene;
    EXPECT_FALSE(scene.world->IsLocked());
    scene.world->Step(1.0f / 60.0f, 10, 10);
    EXPECT_FALSE(scene.world->IsLocked());

    // Outside a step the same operations work.
    b2BodyDef bd;
    b2Body* body = scene.world->CreateBody(&bd);
    ASSERT_NE(body, nullptr);
    scene.world->DestroyBody(body);
    // The scene's single joint now goes, which takes the count from 1 to 0.
    scene.world->DestroyJoint(scene.joint);
    EXPECT_EQ(scene.world->GetJointCount(), 0);
    scene.boxBody->SetActive(false);
    EXPECT_FALSE(scene.boxBody->IsActive());
}

} // namespace
