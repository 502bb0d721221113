// Replacing and removing objects while joints, links and contacts hold on to
// them. Also run under the sanitizer build: a body, joint or object that
// outlives its removal, or a pointer to one that does not, shows there.

#include "ObjectsFixture.h"

#include "physics/b2Contact.h"
#include "physics/b2Fixture.h"

#include <functional>

using hosttest::ObjectsTest;

namespace
{

// Stands in for the host's contact callbacks: calls the test's code from
// inside the world step and notes what each callback finds on its fixtures.
class SteppingListener : public b2ContactListener
{
public:
    std::function<void(b2Contact*)> onBegin;
    std::function<void(b2Contact*)> onPreSolve;
    std::vector<std::pair<GameObject*, GameObject*>> seen;

    void BeginContact(b2Contact* contact) override
    {
        if (onBegin)
            onBegin(contact);
        note(contact);
    }
    void EndContact(b2Contact* contact) override { note(contact); }
    void PreSolve(b2Contact* contact, const b2Manifold*) override
    {
        if (onPreSolve)
            onPreSolve(contact);
        note(contact);
    }
    void note(b2Contact* contact)
    {
        GameObject* a = GameObject::fromFixture(contact->GetFixtureA());
        GameObject* b = GameObject::fromFixture(contact->GetFixtureB());
        // Reading the objects is what a damage rule would do first.
        if (a)
            (void)a->name.size();
        if (b)
            (void)b->name.size();
        seen.emplace_back(a, b);
    }
};

class RemovalTest : public ObjectsTest
{
protected:
    SteppingListener m_listener;

    void SetUp() override
    {
        ObjectsTest::SetUp();
        world().SetContactListener(&m_listener);
    }
    void TearDown() override
    {
        world().SetContactListener(&host());
        ObjectsTest::TearDown();
    }

    // A ball resting on the ground with a joint to a post, a link to a crate
    // and a place on the projectile list.
    void buildScene()
    {
        run("createBox('ground', '', 0, 10, 40, 1, 0, 0.5, 0, true, false, 0)");
        run("createBox('post', '', -5, 0, 1, 1, 0, 0, 0, true, false, 0)");
        run("createBox('crate', '', 5, 9, 1, 1, 1, 0, 0, true, false, 0)");
        run("createCircle('ball', '', 0, 9, 0.5, 1, 0.5, 0, true, 0)");
        run("createJoint({type=1, name='rope', end1='post', end2='ball'})");
        run("createJoint({type=3, name='hinge', end1='crate', end2='ground', x1=0.5})");
        run("createJoint({type=5, name='tie', end1='ball', end2='crate', destroyTimer=2})");
    }

    void stepUntilTouching()
    {
        for (int i = 0; i < 60 && world().GetContactCount() == 0; ++i)
            host().objects().stepWorld(1.0f / 60.0f, 10, 10);
    }
};

} // namespace

TEST_F(RemovalTest, RemovingAnObjectTakesItsBodyJointsAndRecords)
{
    buildScene();
    stepUntilTouching();
    ASSERT_EQ(world().GetBodyCount(), 4);
    ASSERT_EQ(world().GetJointCount(), 2);
    run("objects.world.ball.keep = 1");
    run("removeObject('ball')");
    EXPECT_EQ(object("ball"), nullptr);
    EXPECT_EQ(world().GetBodyCount(), 3);
    EXPECT_EQ(world().GetJointCount(), 1);
    ASSERT_EQ(host().joints().physicsJoints().size(), 1u);
    EXPECT_EQ(host().joints().physicsJoints()[0].name, "hinge");
    EXPECT_TRUE(host().joints().links().empty());
    EXPECT_TRUE(isTrue("objects.joints.rope == nil and objects.joints.tie == nil and objects.joints.hinge ~= nil"));
    EXPECT_TRUE(host().objects().projectiles().empty());
    // The mirror is the scripts' to drop.
    EXPECT_FLOAT_EQ(number("objects.world.ball.keep"), 1.0f);
    // The first end of the link went: its second end's timer runs.
    EXPECT_TRUE(object("crate")->destroyTimerActive);
    EXPECT_FLOAT_EQ(object("crate")->destroyTimer, 2.0f);
    for (int i = 0; i < 30; ++i)
        host().objects().stepWorld(1.0f / 60.0f, 10, 10);
}

TEST_F(RemovalTest, LinksArmOnlyFromTheirFirstEnd)
{
    struct Case
    {
        const char* remove;
        bool armed;
        float seconds;
    };
    const Case cases[] = {{"a", true, 3}, {"b", false, 0}, {"nobody", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remove);
        run("createBox('a', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)");
        run("createBox('b', '', 3, 0, 1, 1, 1, 0, 0, true, false, 0)");
        run("createJoint({type=5, name='l', end1='a', end2='b', destroyTimer=3})");
        run(std::string("removeObject('") + c.remove + "')");
        GameObject* other = object(std::string(c.remove) == "a" ? "b" : "a");
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->destroyTimerActive, c.armed);
        EXPECT_FLOAT_EQ(other->destroyTimer, c.seconds);
        EXPECT_EQ(host().joints().links().empty(), std::string(c.remove) != "nobody");
        run("removeObject('a') removeObject('b') destroyJoint('l')");
    }
    // A link whose mirror the scripts dropped arms with 0 seconds.
    run("createBox('a', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)");
    run("createBox('b', '', 3, 0, 1, 1, 1, 0, 0, true, false, 0)");
    run("createJoint({type=5, name='l', end1='a', end2='b', destroyTimer=3}) objects.joints.l = nil");
    run("removeObject('a')");
    EXPECT_TRUE(object("b")->destroyTimerActive);
    EXPECT_FLOAT_EQ(object("b")->destroyTimer, 0.0f);
}

TEST_F(RemovalTest, RemovingANameNoObjectHasStillDropsItsRecords)
{
    run("createBox('a', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)");
    run("createJoint({type=5, name='l1', end1='a', end2='x'})");
    run("createJoint({type=5, name='l2', end1='a', end2='a2'})");
    run("removeObject('x')");
    ASSERT_EQ(host().joints().links().size(), 1u);
    EXPECT_EQ(host().joints().links()[0].name, "l2");
    EXPECT_TRUE(isTrue("objects.joints.l1 == nil"));
    EXPECT_FALSE(object("a")->destroyTimerActive);
}

// Whatever its class: an object left on the list would get its pending
// velocity applied after it is gone.
TEST_F(RemovalTest, RemovalTakesAnyClassOffTheProjectileList)
{
    for (int type = COLLIDER_BLOCK; type <= COLLIDER_SPINNER; ++type) {
        SCOPED_TRACE(type);
        run("createCircle('p', '', 0, 0, 1, 1, 0, 0, true, 0)");
        run("createCircle('q', '', 4, 0, 1, 1, 0, 0, true, 0)");
        run("setColliderType('p', " + std::to_string(type) + ")");
        run("removeObject('p')");
        ASSERT_EQ(host().objects().projectiles().size(), 1u);
        EXPECT_EQ(host().objects().projectiles()[0], object("q"));
        run("removeObject('q')");
        EXPECT_TRUE(host().objects().projectiles().empty());
    }
}

// One object per name: the old one goes whole, with nothing of it left in
// the world.
TEST_F(RemovalTest, CreatingUnderAUsedNameReplacesTheOldObjectWhole)
{
    buildScene();
    stepUntilTouching();
    run("objects.world.ball.keep = 1");
    run("createBox('ball', '', 2, 2, 1, 1, 1, 0, 0, true, false, 0)");
    EXPECT_EQ(object("ball")->getShapeType(), SHAPE_BOX);
    EXPECT_EQ(world().GetBodyCount(), 4);
    // Every body of the world is the body of an object of the map.
    for (b2Body* b = world().GetBodyList(); b; b = b->GetNext()) {
        GameObject* owner = GameObject::fromFixture(b->GetFixtureList());
        ASSERT_NE(owner, nullptr);
        EXPECT_EQ(object(owner->name), owner);
        EXPECT_EQ(owner->body, b);
    }
    EXPECT_EQ(body("ball")->GetFixtureList()->GetShape()->GetType(), b2Shape::e_polygon);
    EXPECT_EQ(world().GetJointCount(), 1); // the hinge
    ASSERT_EQ(host().joints().physicsJoints().size(), 1u);
    EXPECT_EQ(host().joints().physicsJoints()[0].name, "hinge");
    EXPECT_TRUE(host().joints().links().empty());
    EXPECT_TRUE(isTrue("objects.joints.rope == nil and objects.joints.tie == nil"));
    // Replacing is not destroying: the link's other end is not doomed.
    EXPECT_FALSE(object("crate")->destroyTimerActive);
    EXPECT_TRUE(host().objects().projectiles().empty());
    EXPECT_TRUE(isTrue("objects.world.ball.keep == nil and objects.world.ball.type == 'box'"));
    for (int i = 0; i < 30; ++i)
        host().objects().stepWorld(1.0f / 60.0f, 10, 10);
    run("removeObject('ball')");
    EXPECT_EQ(world().GetBodyCount(), 3);
}

// A script called from a contact callback removes the ball in the middle of
// the step: the world keeps the body until the step ends, the callbacks
// still to come find no object on its fixture, and nothing of the game keeps
// the object.
TEST_F(RemovalTest, RemovalInsideTheStepFinishesAfterIt)
{
    buildScene();
    bool removed = false;
    GameObject* ball = object("ball");
    std::vector<std::pair<GameObject*, GameObject*>>::size_type removedAt = 0;
    m_listener.onBegin = [&](b2Contact*) {
        if (removed)
            return;
        removed = true;
        removedAt = m_listener.seen.size();
        run("removeObject('ball')");
        EXPECT_EQ(object("ball"), nullptr);
        EXPECT_TRUE(host().objects().projectiles().empty());
        EXPECT_TRUE(host().joints().links().empty());
        EXPECT_TRUE(isTrue("objects.joints.rope == nil"));
        // Creating inside the step is refused, and leaves the name free.
        run("createCircle('ball', '', 0, 0, 1, 1, 0, 0, true, 0)");
        EXPECT_EQ(object("ball"), nullptr);
        run("createJoint({type=1, name='late', end1='post', end2='crate'})");
        run("destroyJoint('hinge')");
        EXPECT_TRUE(host().joints().physicsJoints().empty());
    };
    // Settle on the ground; a fresh world reports the first contact inside a step.
    for (int i = 0; i < 120 && !removed; ++i)
        host().objects().stepWorld(1.0f / 60.0f, 10, 10);
    ASSERT_TRUE(removed);
    for (size_t i = removedAt; i < m_listener.seen.size(); ++i) {
        EXPECT_NE(m_listener.seen[i].first, ball);
        EXPECT_NE(m_listener.seen[i].second, ball);
    }
    // After the step: the body and both joints are gone.
    EXPECT_EQ(world().GetBodyCount(), 3);
    EXPECT_EQ(world().GetJointCount(), 0);
    for (b2Body* b = world().GetBodyList(); b; b = b->GetNext())
        EXPECT_NE(GameObject::fromFixture(b->GetFixtureList()), nullptr);
    for (int i = 0; i < 30; ++i)
        host().objects().stepWorld(1.0f / 60.0f, 10, 10);
    run("createCircle('ball', '', 0, 9, 0.5, 1, 0.5, 0, true, 0)");
    EXPECT_NE(object("ball"), nullptr);
    EXPECT_EQ(world().GetBodyCount(), 4);
}

// Removal asked for by the scripts in a step that the frame does not finish
// through stepWorld completes at the next native that creates or removes.
TEST_F(RemovalTest, RemovalInsideARawStepCompletesAtTheNextNative)
{
    buildScene();
    bool removed = false;
    m_listener.onPreSolve = [&](b2Contact* contact) {
        if (removed)
            return;
        GameObject* a = GameObject::fromFixture(contact->GetFixtureA());
        GameObject* b = GameObject::fromFixture(contact->GetFixtureB());
        if (!a || !b)
            return;
        removed = true;
        host().objects().removeObject(a->name);
        host().objects().removeObject(b->name);
        host().objects().removeObject(a->name); // twice: nothing more happens
        EXPECT_EQ(GameObject::fromFixture(contact->GetFixtureA()), nullptr);
        EXPECT_EQ(GameObject::fromFixture(contact->GetFixtureB()), nullptr);
    };
    for (int i = 0; i < 120 && !removed; ++i)
        world().Step(1.0f / 60.0f, 10, 10);
    ASSERT_TRUE(removed);
    EXPECT_EQ(world().GetBodyCount(), 4); // still in the world
    EXPECT_EQ(host().objects().gameObjects().size(), 2u);
    run("removeObject('nothing')");
    EXPECT_EQ(world().GetBodyCount(), 2);
}

TEST_F(RemovalTest, ClearingTakesEverything)
{
    buildScene();
    stepUntilTouching();
    host().objects().clearObjects();
    EXPECT_EQ(world().GetBodyCount(), 0);
    EXPECT_EQ(world().GetJointCount(), 0);
    EXPECT_TRUE(host().objects().gameObjects().empty());
    EXPECT_TRUE(host().objects().projectiles().empty());
    EXPECT_TRUE(host().joints().physicsJoints().empty());
    EXPECT_TRUE(host().joints().links().empty());
}
