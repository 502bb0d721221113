/*
 * Builds and tears down the world's object graph and passes box queries and ray casts on to the
 * broad phase. Bodies and joints live in blocks of the world's allocator and hang on doubly linked
 * lists with the newest at the head; a joint is also threaded into the joint lists of both its
 * bodies through two edges stored inside it. Creation checks its definition before it links
 * anything, and destruction tells listeners first, then unlinks, then frees. Calls that reach
 * client code hold the world lock meanwhile.
 */
#include "physics/b2World.h"

#include "physics/b2Body.h"
#include "physics/b2Contact.h"
#include "physics/b2Fixture.h"
#include "physics/b2GearJoint.h"
#include "physics/b2Joint.h"
#include "physics/b2PolygonContact.h"
#include "physics/b2PolygonShape.h"

#include "lang/log.h"

#include <new>

// Every engine object must fit a block of the small-object allocator.
static_assert(sizeof(b2Body) <= b2_maxBlockSize, "body too large for the block allocator");
static_assert(sizeof(b2Fixture) <= b2_maxBlockSize, "fixture too large for the block allocator");
static_assert(sizeof(b2PolygonShape) <= b2_maxBlockSize, "polygon too large for the block allocator");
static_assert(sizeof(b2PolygonContact) <= b2_maxBlockSize, "contact too large for the block allocator");

b2World::b2World(const b2Vec2& gravity, bool doSleep)
    : m_flags(0), m_bodyList(nullptr), m_jointList(nullptr), m_bodyCount(0), m_jointCount(0), m_gravity(gravity),
      m_allowSleep(doSleep), m_destructionListener(nullptr), m_debugDraw(nullptr), m_inv_dt0(0.0f),
      m_warmStarting(true), m_continuousPhysics(true), m_refusedInputs(0)
{
    // The manager shares the world's allocator, which is declared before it in the class and so is
    // destroyed after it.
    m_contactManager.m_allocator = &m_blockAllocator;
    if (!gravity.IsValid()) {
        // The initializer list has already copied the bad vector, so it is overwritten here; a
        // constructor cannot refuse the call as SetGravity does.
        m_gravity.SetZero();
        RefuseInput(b2_inputGravity);
    }
}

void b2World::SetGravity(const b2Vec2& gravity)
{
    if (!gravity.IsValid()) {
        RefuseInput(b2_inputGravity);
        return;
    }
    // No body is woken: a sleeping one feels the new gravity only once something else wakes it.
    m_gravity = gravity;
}

void b2World::RefuseInput(b2Input input)
{
    // Indexed by b2Input, so the order must match the enum; a new input without a name here would
    // leave a null pointer for the %s below.
    static const char* const names[b2_inputCount] = {
        "gravity", "time step", "body definition", "position or angle", "velocity", "force",
        "impulse", "torque", "mass data", "damping", "fixture", "joint parameter", "type change",
        "fixture destruction"};
    // One bit per input: b2_inputBodyDef is 2, so its bit is 4. The scheme holds as long as
    // b2_inputCount does not exceed the bits of an unsigned.
    const unsigned bit = 1u << input;
    if (m_refusedInputs & bit)
        return;
    m_refusedInputs |= bit;
    lang::log::log("physics", __FILE__, __func__, __LINE__, lang::log::WARNING,
                   "Refused a non-finite or out-of-range %s; the call did nothing", names[input]);
}

void b2World::ReportStoppedBody(b2Body* body)
{
    if (body->m_flags & b2Body::e_stoppedFlag)
        return;
    body->m_flags |= b2Body::e_stoppedFlag;
    lang::log::log("physics", __FILE__, __func__, __LINE__, lang::log::WARNING,
                   "A body went non-finite in a step and was stopped where it was");
}

b2World::~b2World()
{
}

void b2World::SetContactFilter(b2ContactFilter* filter)
{
    // Null is replaced here, so the stored pointer can be called without a test.
    m_contactManager.m_contactFilter = filter ? filter : &b2_defaultFilter;
}

void b2World::SetContactListener(b2ContactListener* listener)
{
    m_contactManager.m_contactListener = listener ? listener : &b2_defaultListener;
}

b2Body* b2World::CreateBody(const b2BodyDef* def)
{
    if (IsLocked() || !def)
        return nullptr;
    // Checked before any allocation, so a refusal leaves nothing to undo.
    if (!def->position.IsValid() || !b2IsValid(def->angle) || !def->linearVelocity.IsValid() ||
        !b2IsValid(def->angularVelocity) || !b2IsValid(def->linearDamping) || !b2IsValid(def->angularDamping) ||
        !b2IsValid(def->inertiaScale)) {
        RefuseInput(b2_inputBodyDef);
        return nullptr;
    }

    // The allocator hands out raw memory: the body is constructed in place, and DestroyBody must
    // mirror this with an explicit destructor call and a Free of the same size.
    void* mem = m_blockAllocator.Allocate(sizeof(b2Body));
    b2Body* b = new (mem) b2Body(def, this);

    b->m_prev = nullptr;
    b->m_next = m_bodyList;
    if (m_bodyList)
        m_bodyList->m_prev = b;
    m_bodyList = b;
    // Solve and SolveTOI size their body stack and queue from this count, so it must match the
    // list exactly.
    ++m_bodyCount;

    return b;
}

void b2World::DestroyBody(b2Body* b)
{
    if (IsLocked() || !b || b->m_world != this)
        return;

    // The listeners told below must not change the world under our feet.
    CalloutLock lock(this);

    // Taken from the head each time: a joint may hold the body at both ends.
    while (b->m_jointList)
        DestroyJointUnlocked(b->m_jointList->joint, true);

    // Contacts point at their fixtures, so they must go before the fixtures are freed below.
    b->DestroyContacts();

    b2Fixture* f = b->m_fixtureList;
    while (f) {
        b2Fixture* f0 = f;
        f = f->m_next;

        // Told while the fixture is still whole, with its proxy in place.
        if (m_destructionListener)
            m_destructionListener->WillDestroyFixture(f0);

        // The proxy's user data is the fixture pointer that queries hand out, so it must leave the
        // broad phase before the fixture's memory is freed.
        f0->DestroyProxy(&m_contactManager.m_broadPhase);
        f0->Destroy(&m_blockAllocator);
        f0->~b2Fixture();
        m_blockAllocator.Free(f0, sizeof(b2Fixture));
    }
    b->m_fixtureList = nullptr;
    b->m_fixtureCount = 0;

    if (b->m_prev)
        b->m_prev->m_next = b->m_next;
    if (b->m_next)
        b->m_next->m_prev = b->m_prev;
    if (b == m_bodyList)
        m_bodyList = b->m_next;
    --m_bodyCount;

    b->~b2Body();
    m_blockAllocator.Free(b, sizeof(b2Body));
}

b2Joint* b2World::CreateJoint(const b2JointDef* def)
{
    if (IsLocked() || !def)
        return nullptr;

    // The factory refuses definitions without their bodies; the joint's own
    // bodies are linked (a gear takes them from the joints it couples).
    if (!b2Joint::IsDefSound(def)) {
        RefuseInput(b2_inputJoint);
        return nullptr;
    }
    b2Joint* j = b2Joint::Create(def, &m_blockAllocator);
    if (!j)
        return nullptr;

    // Done only once creation has succeeded; DestroyJointUnlocked undoes it with Uncouple.
    if (j->m_type == e_gearJoint)
        static_cast<b2GearJoint*>(j)->Couple();

    j->m_prev = nullptr;
    j->m_next = m_jointList;
    if (m_jointList)
        m_jointList->m_prev = j;
    m_jointList = j;
    ++m_jointCount;

    b2Body* bodyA = j->m_bodyA;
    b2Body* bodyB = j->m_bodyB;

    // Each edge sits in one body's list and names the body at the other end: edge A is in bodyA's
    // list with bodyB as other, edge B the reverse.
    j->m_edgeA.joint = j;
    j->m_edgeA.other = bodyB;
    j->m_edgeA.prev = nullptr;
    j->m_edgeA.next = bodyA->m_jointList;
    if (bodyA->m_jointList)
        bodyA->m_jointList->prev = &j->m_edgeA;
    bodyA->m_jointList = &j->m_edgeA;

    j->m_edgeB.joint = j;
    j->m_edgeB.other = bodyA;
    j->m_edgeB.prev = nullptr;
    j->m_edgeB.next = bodyB->m_jointList;
    if (bodyB->m_jointList)
        bodyB->m_jointList->prev = &j->m_edgeB;
    bodyB->m_jointList = &j->m_edgeB;

    // The bodies are not woken: their contacts go at the first step in
    // which one of them is awake.
    if (!j->m_collideConnected) {
        for (b2ContactEdge* edge = bodyB->GetContactList(); edge; edge = edge->next) {
            if (edge->other == bodyA)
                edge->contact->FlagForFiltering();
        }
    }

    return j;
}

void b2World::DestroyJoint(b2Joint* j)
{
    if (IsLocked() || !j)
        return;
    // The listener may be told of the gears that go with the joint.
    CalloutLock lock(this);
    // The caller named this joint itself, so the listener hears only of the gears.
    DestroyJointUnlocked(j, false);
}

void b2World::DestroyJointUnlocked(b2Joint* j, bool tellListener)
{
    // The gears coupling the joint go first, in joint-list order, each told
    // to the listener before it goes: they would read the joint on every
    // step.
    for (b2Joint* gear = m_jointList; gear && j->m_gearCount > 0;) {
        // Read before the recursive call, which frees the gear.
        b2Joint* next = gear->m_next;
        if (gear->m_type == e_gearJoint && static_cast<b2GearJoint*>(gear)->Couples(j))
            DestroyJointUnlocked(gear, true);
        gear = next;
    }

    if (tellListener && m_destructionListener)
        m_destructionListener->WillDestroyJoint(j);

    if (j->m_type == e_gearJoint)
        static_cast<b2GearJoint*>(j)->Uncouple();

    // Copied now, as are the body pointers below, because the joint is freed before they are last
    // used.
    const bool collideConnected = j->m_collideConnected;

    if (j->m_prev)
        j->m_prev->m_next = j->m_next;
    if (j->m_next)
        j->m_next->m_prev = j->m_prev;
    if (j == m_jointList)
        m_jointList = j->m_next;

    b2Body* bodyA = j->m_bodyA;
    b2Body* bodyB = j->m_bodyB;

    bodyA->Wake();
    bodyB->Wake();

    // This also works when both ends are on one body. With the list B, A, rest, removing edge A
    // links B to rest; removing edge B then makes rest the head.
    if (j->m_edgeA.prev)
        j->m_edgeA.prev->next = j->m_edgeA.next;
    if (j->m_edgeA.next)
        j->m_edgeA.next->prev = j->m_edgeA.prev;
    if (&j->m_edgeA == bodyA->m_jointList)
        bodyA->m_jointList = j->m_edgeA.next;
    j->m_edgeA.prev = nullptr;
    j->m_edgeA.next = nullptr;

    if (j->m_edgeB.prev)
        j->m_edgeB.prev->next = j->m_edgeB.next;
    if (j->m_edgeB.next)
        j->m_edgeB.next->prev = j->m_edgeB.prev;
    if (&j->m_edgeB == bodyB->m_jointList)
        bodyB->m_jointList = j->m_edgeB.next;
    j->m_edgeB.prev = nullptr;
    j->m_edgeB.next = nullptr;

    b2Joint::Destroy(j, &m_blockAllocator);
    --m_jointCount;

    if (!collideConnected) {
        for (b2ContactEdge* edge = bodyB->GetContactList(); edge; edge = edge->next) {
            if (edge->other == bodyA)
                edge->contact->FlagForFiltering();
        }
        // The pairs the joint kept apart have no contact to flag; buffering
        // one body's proxies makes the next step report them again.
        bodyA->BufferProxies();
    }
}

void b2World::ClearForces()
{
    for (b2Body* body = m_bodyList; body; body = body->GetNext()) {
        body->m_force.SetZero();
        body->m_torque = 0.0f;
    }
}

namespace {

// Adapts the broad phase, which knows only proxy ids, to the client's callback, which expects
// fixtures. The callback's false passes straight through and ends the query.
struct b2WorldQueryWrapper {
    bool QueryCallback(int proxyId)
    {
        b2Fixture* fixture = static_cast<b2Fixture*>(broadPhase->GetUserData(proxyId));
        return callback->ReportFixture(fixture);
    }

    const b2BroadPhase* broadPhase;
    b2QueryCallback* callback;
};

struct b2WorldRayCastWrapper {
    float RayCastCallback(const b2RayCastInput& input, int proxyId)
    {
        b2Fixture* fixture = static_cast<b2Fixture*>(broadPhase->GetUserData(proxyId));
        b2RayCastOutput output;
        // The ray met the fixture's box but not its shape: returning the current maximum leaves
        // the ray unclipped. The output is read only after a hit.
        if (!fixture->RayCast(&output, input))
            return input.maxFraction;
        const float fraction = output.fraction;
        // The fraction runs along the whole segment, p1 to p2, even after clipping: from (0, 0) to
        // (10, 0), 0.25 gives (2.5, 0).
        const b2Vec2 point = (1.0f - fraction) * input.p1 + fraction * input.p2;
        return callback->ReportFixture(fixture, point, output.normal, fraction);
    }

    const b2BroadPhase* broadPhase;
    b2RayCastCallback* callback;
};

} // namespace

void b2World::QueryAABB(b2QueryCallback* callback, const b2AABB& aabb)
{
    if (!callback)
        return;
    // Keeps the callback from destroying fixtures or bodies while the broad phase is still being
    // walked.
    CalloutLock lock(this);
    b2WorldQueryWrapper wrapper;
    wrapper.broadPhase = &m_contactManager.m_broadPhase;
    wrapper.callback = callback;
    m_contactManager.m_broadPhase.Query(&wrapper, aabb);
}

void b2World::RayCast(b2RayCastCallback* callback, const b2Vec2& point1, const b2Vec2& point2)
{
    if (!callback)
        return;
    CalloutLock lock(this);
    b2WorldRayCastWrapper wrapper;
    wrapper.broadPhase = &m_contactManager.m_broadPhase;
    wrapper.callback = callback;
    b2RayCastInput input;
    // 1 lets the ray reach exactly to p2; the callback's results can shorten it from there.
    input.maxFraction = 1.0f;
    input.p1 = point1;
    input.p2 = point2;
    m_contactManager.m_broadPhase.RayCast(&wrapper, input);
}
