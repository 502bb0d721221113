#include "physics/b2Body.h"

#include "physics/b2Contact.h"
#include "physics/b2Fixture.h"
#include "physics/b2Joint.h"
#include "physics/b2World.h"

#include <cstring>
#include <new>

b2Body::b2Body(const b2BodyDef* bd, b2World* world)
{
    m_flags = 0;
    if (bd->bullet)
        m_flags |= e_bulletFlag;
    if (bd->fixedRotation)
        m_flags |= e_fixedRotationFlag;
    if (bd->allowSleep)
        m_flags |= e_autoSleepFlag;
    if (bd->awake)
        m_flags |= e_awakeFlag;
    if (bd->active)
        m_flags |= e_activeFlag;

    m_world = world;

    m_xf.position = bd->position;
    m_xf.R.Set(bd->angle);

    m_sweep.localCenter.SetZero();
    m_sweep.t0 = 1.0f;
    m_sweep.a0 = m_sweep.a = bd->angle;
    m_sweep.c0 = m_sweep.c = bd->position;

    m_islandIndex = 0;

    m_jointList = nullptr;
    m_contactList = nullptr;
    m_prev = nullptr;
    m_next = nullptr;

    m_linearVelocity = bd->linearVelocity;
    m_angularVelocity = bd->angularVelocity;

    m_linearDamping = bd->linearDamping;
    m_angularDamping = bd->angularDamping;

    m_force.SetZero();
    m_torque = 0.0f;

    m_sleepTime = 0.0f;

    m_type = bd->type;

    if (m_type == b2_dynamicBody) {
        m_mass = 1.0f;
        m_invMass = 1.0f;
    } else {
        m_mass = 0.0f;
        m_invMass = 0.0f;
    }

    m_I = 0.0f;
    m_invI = 0.0f;
    m_inertiaScale = bd->inertiaScale;

    m_userData = bd->userData;

    m_fixtureList = nullptr;
    m_fixtureCount = 0;
}

b2Fixture* b2Body::CreateFixture(const b2FixtureDef* def)
{
    if (m_world->IsLocked() || !def || !def->shape)
        return nullptr;
    if (!b2IsValid(def->density) || !b2IsValid(def->friction) || !b2IsValid(def->restitution) ||
        !def->shape->IsFinite() || !b2IsFrictionSound(def->friction) || !TakesMass(def->shape, def->density, nullptr)) {
        m_world->RefuseInput(b2_inputFixture);
        return nullptr;
    }

    b2BlockAllocator* allocator = &m_world->m_blockAllocator;

    void* mem = allocator->Allocate(sizeof(b2Fixture));
    b2Fixture* fixture = new (mem) b2Fixture;
    fixture->Create(allocator, this, def);

    if (m_flags & e_activeFlag)
        fixture->CreateProxy(&m_world->m_contactManager.m_broadPhase, m_xf);

    fixture->m_next = m_fixtureList;
    m_fixtureList = fixture;
    ++m_fixtureCount;

    fixture->m_body = this;

    if (fixture->m_density > 0.0f)
        ResetMassData();

    // The next step searches new contacts first, so the fixture collides
    // from that step on.
    m_world->m_flags |= b2World::e_newFixture;

    return fixture;
}

b2Fixture* b2Body::CreateFixture(const b2Shape* shape, float density)
{
    b2FixtureDef def;
    def.shape = shape;
    def.density = density;
    return CreateFixture(&def);
}

void b2Body::DestroyFixture(b2Fixture* fixture)
{
    if (m_world->IsLocked() || !fixture || fixture->m_body != this)
        return;
    if (!KeepsJointsWithout(fixture)) {
        m_world->RefuseInput(b2_inputFixtureDestruction);
        return;
    }

    // Unlink from the fixture list.
    b2Fixture** node = &m_fixtureList;
    bool found = false;
    while (*node) {
        if (*node == fixture) {
            *node = fixture->m_next;
            found = true;
            break;
        }
        node = &(*node)->m_next;
    }
    if (!found)
        return;

    {
        b2World::CalloutLock lock(m_world);
        b2ContactEdge* edge = m_contactList;
        while (edge) {
            b2Contact* c = edge->contact;
            edge = edge->next;
            if (c->GetFixtureA() == fixture || c->GetFixtureB() == fixture)
                m_world->m_contactManager.Destroy(c);
        }
    }

    b2BlockAllocator* allocator = &m_world->m_blockAllocator;

    if (m_flags & e_activeFlag)
        fixture->DestroyProxy(&m_world->m_contactManager.m_broadPhase);

    fixture->Destroy(allocator);
    fixture->m_body = nullptr;
    fixture->m_next = nullptr;
    fixture->~b2Fixture();
    allocator->Free(fixture, sizeof(b2Fixture));

    --m_fixtureCount;

    ResetMassData();
}

namespace {

// Shape masses summed the way a dynamic body sums its fixtures'.
struct MassSum {
    void Add(const b2Shape* shape, float density)
    {
        if (density == 0.0f)
            return;
        b2MassData massData;
        shape->ComputeMass(&massData, density);
        mass += massData.mass;
        center += massData.mass * massData.center;
        I += massData.I;
    }

    float mass = 0.0f;
    b2Vec2 center{0.0f, 0.0f};
    float I = 0.0f;  // about the body origin
};

struct BodyMass {
    float mass, invMass;
    float I, invI;  // about the centre of mass
    b2Vec2 center;
};

BodyMass Finish(const MassSum& sum, bool rotates, float inertiaScale)
{
    BodyMass m{sum.mass, 0.0f, 0.0f, 0.0f, sum.center};
    if (m.mass > 0.0f) {
        m.invMass = 1.0f / m.mass;
        m.center.Set(m.center.x / m.mass, m.center.y / m.mass);
    } else {
        // A dynamic body without mass still moves as if it had mass 1.
        m.mass = 1.0f;
        m.invMass = 1.0f;
    }

    // The summed inertia is about the origin: shift it to the centre of
    // mass. A result that is not positive (inconsistent densities or a zero
    // inertia scale) leaves the body unable to rotate rather than giving it
    // an infinite or negative inverse.
    if (sum.I > 0.0f && rotates) {
        m.I = (sum.I - m.mass * b2Dot(m.center, m.center)) * inertiaScale;
        if (m.I > 0.0f)
            m.invI = 1.0f / m.I;
        else
            m.I = 0.0f;
    }
    return m;
}

bool IsSound(const BodyMass& m)
{
    return b2IsValid(m.mass) && b2IsValid(m.invMass) && m.center.IsValid() && b2IsValid(m.I) && b2IsValid(m.invI);
}

} // namespace

bool b2Body::TakesMass(const b2Shape* shape, float density, const b2Fixture* replaced) const
{
    const bool rotates = (m_flags & e_fixedRotationFlag) == 0;
    // On its own too: destroying the other fixtures must not leave the body
    // with a mass it could not take.
    MassSum alone;
    alone.Add(shape, density);
    if (!IsSound(Finish(alone, rotates, m_inertiaScale)))
        return false;

    // A new fixture goes to the head of the list, and is summed first.
    MassSum sum;
    if (!replaced)
        sum.Add(shape, density);
    for (const b2Fixture* f = m_fixtureList; f; f = f->m_next)
        sum.Add(f->m_shape, f == replaced ? density : f->m_density);
    const BodyMass m = Finish(sum, rotates, m_inertiaScale);
    // Joints made before the fixture judged the body by its mass then; a
    // static or kinematic body's joints are judged when it is made dynamic.
    return IsSound(m) && (m_type != b2_dynamicBody || JointsFit(m.invMass, m.invI, m.center));
}

bool b2Body::JointsFit(float invMass, float invI, const b2Vec2& center) const
{
    for (const b2JointEdge* edge = m_jointList; edge; edge = edge->next) {
        const b2Joint* joint = edge->joint;
        const bool isA = joint->GetBodyA() == this;
        // A gear's levers are those of the joints it couples; a mouse
        // joint's target is no anchor of body A.
        if (joint->GetType() == e_gearJoint || (isA && joint->GetType() == e_mouseJoint))
            continue;
        const b2Vec2 anchor = GetLocalPoint(isA ? joint->GetAnchorA() : joint->GetAnchorB());
        if (!b2Joint::ShareFits(invMass, invI, anchor - center))
            return false;
    }
    return true;
}

bool b2Body::KeepsJointsWithout(const b2Fixture* removed) const
{
    if (m_type != b2_dynamicBody || !m_jointList)
        return true;
    MassSum sum;
    for (const b2Fixture* f = m_fixtureList; f; f = f->m_next)
        if (f != removed)
            sum.Add(f->m_shape, f->m_density);
    const BodyMass m = Finish(sum, (m_flags & e_fixedRotationFlag) == 0, m_inertiaScale);
    return JointsFit(m.invMass, m.invI, m.center);
}

void b2Body::ResetMassData()
{
    m_mass = 0.0f;
    m_invMass = 0.0f;
    m_I = 0.0f;
    m_invI = 0.0f;

    b2Vec2 center(0.0f, 0.0f);

    if (m_type == b2_dynamicBody) {
        MassSum sum;
        for (const b2Fixture* f = m_fixtureList; f; f = f->m_next)
            sum.Add(f->m_shape, f->m_density);
        const BodyMass m = Finish(sum, (m_flags & e_fixedRotationFlag) == 0, m_inertiaScale);
        m_mass = m.mass;
        m_invMass = m.invMass;
        m_I = m.I;
        m_invI = m.invI;
        center = m.center;
    }

    // Static and kinematic bodies keep their centre at the origin; the sweep
    // moves there too so that transform and sweep agree after a type change.
    const b2Vec2 oldCenter = m_sweep.c;
    m_sweep.localCenter = center;
    m_sweep.c0 = m_sweep.c = b2Mul(m_xf, m_sweep.localCenter);

    // The velocity is that of the centre of mass: carry it to the new centre.
    m_linearVelocity += b2Cross(m_angularVelocity, m_sweep.c - oldCenter);
}

void b2Body::GetMassData(b2MassData* data) const
{
    data->mass = m_mass;
    data->I = m_I + m_mass * b2Dot(m_sweep.localCenter, m_sweep.localCenter);
    data->center = m_sweep.localCenter;
}

void b2Body::SetMassData(const b2MassData* massData)
{
    if (m_world->IsLocked() || !massData || m_type != b2_dynamicBody)
        return;
    if (!b2IsValid(massData->mass) || !massData->center.IsValid() || !b2IsValid(massData->I)) {
        m_world->RefuseInput(b2_inputMass);
        return;
    }

    float mass = massData->mass;
    if (mass <= 0.0f)
        mass = 1.0f;
    const float invMass = 1.0f / mass;

    float I = 0.0f;
    float invI = 0.0f;
    if (massData->I > 0.0f && (m_flags & e_fixedRotationFlag) == 0) {
        // The inertia scale is not applied to given mass data. An inertia
        // below what the centre's offset alone requires cannot rotate.
        I = massData->I - mass * b2Dot(massData->center, massData->center);
        if (I > 0.0f)
            invI = 1.0f / I;
        else
            I = 0.0f;
    }
    // A mass or inertia so small that its inverse overflows, or that the
    // body's joints could not take.
    if (!b2IsValid(invMass) || !b2IsValid(invI) || !JointsFit(invMass, invI, massData->center)) {
        m_world->RefuseInput(b2_inputMass);
        return;
    }

    m_mass = mass;
    m_invMass = invMass;
    m_I = I;
    m_invI = invI;

    const b2Vec2 oldCenter = m_sweep.c;
    m_sweep.localCenter = massData->center;
    m_sweep.c0 = m_sweep.c = b2Mul(m_xf, m_sweep.localCenter);

    m_linearVelocity += b2Cross(m_angularVelocity, m_sweep.c - oldCenter);
}

void b2Body::SetTransform(const b2Vec2& position, float angle)
{
    if (m_world->IsLocked())
        return;
    if (!position.IsValid() || !b2IsValid(angle)) {
        m_world->RefuseInput(b2_inputTransform);
        return;
    }

    m_xf.R.Set(angle);
    m_xf.position = position;

    m_sweep.c0 = m_sweep.c = b2Mul(m_xf, m_sweep.localCenter);
    m_sweep.a0 = m_sweep.a = angle;

    b2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (b2Fixture* f = m_fixtureList; f; f = f->m_next)
        f->Synchronize(broadPhase, m_xf, m_xf);

    b2World::CalloutLock lock(m_world);
    m_world->m_contactManager.FindNewContacts();
}

void b2Body::SynchronizeFixtures()
{
    // The step starts where the last one ended: that pose's transform is
    // kept, made the same way, so it costs no sine.
    const SyncedPose start{m_sweep.c0, m_sweep.a0, m_sweep.localCenter};
    b2Transform xf1;
    if (m_poseSynced && std::memcmp(&start, &m_syncedPose, sizeof start) == 0) {
        xf1 = m_syncedTransform;
    } else {
        xf1.R.Set(m_sweep.a0);
        xf1.position = m_sweep.c0 - b2Mul(xf1.R, m_sweep.localCenter);
    }

    b2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (b2Fixture* f = m_fixtureList; f; f = f->m_next)
        f->Synchronize(broadPhase, xf1, m_xf);

    m_syncedPose = SyncedPose{m_sweep.c, m_sweep.a, m_sweep.localCenter};
    m_poseSynced = true;
    m_syncedTransform.R = RotationAt(m_sweep.a);
    m_syncedTransform.position = m_sweep.c - b2Mul(m_syncedTransform.R, m_sweep.localCenter);
}

void b2Body::SetLinearVelocity(const b2Vec2& v)
{
    if (!v.IsValid()) {
        m_world->RefuseInput(b2_inputVelocity);
        return;
    }
    if (m_type != b2_staticBody)
        m_linearVelocity = v;
}

void b2Body::SetAngularVelocity(float omega)
{
    if (!b2IsValid(omega)) {
        m_world->RefuseInput(b2_inputVelocity);
        return;
    }
    if (m_type != b2_staticBody)
        m_angularVelocity = omega;
}

void b2Body::SetLinearDamping(float damping)
{
    if (!b2IsValid(damping)) {
        m_world->RefuseInput(b2_inputDamping);
        return;
    }
    m_linearDamping = damping;
}

void b2Body::SetAngularDamping(float damping)
{
    if (!b2IsValid(damping)) {
        m_world->RefuseInput(b2_inputDamping);
        return;
    }
    m_angularDamping = damping;
}

void b2Body::ApplyForce(const b2Vec2& force, const b2Vec2& point)
{
    if (!force.IsValid() || !point.IsValid()) {
        m_world->RefuseInput(b2_inputForce);
        return;
    }
    if (m_type != b2_dynamicBody)
        return;
    if (!IsAwake())
        Wake();
    m_force += force;
    m_torque += b2Cross(point - m_sweep.c, force);
}

void b2Body::ApplyTorque(float torque)
{
    if (!b2IsValid(torque)) {
        m_world->RefuseInput(b2_inputTorque);
        return;
    }
    if (m_type != b2_dynamicBody)
        return;
    if (!IsAwake())
        Wake();
    m_torque += torque;
}

void b2Body::ApplyLinearImpulse(const b2Vec2& impulse, const b2Vec2& point)
{
    if (!impulse.IsValid() || !point.IsValid()) {
        m_world->RefuseInput(b2_inputImpulse);
        return;
    }
    if (m_type != b2_dynamicBody)
        return;
    if (!IsAwake())
        Wake();
    m_linearVelocity += m_invMass * impulse;
    m_angularVelocity += m_invI * b2Cross(point - m_sweep.c, impulse);
}

void b2Body::SetType(b2BodyType type)
{
    if (m_type == type)
        return;
    // Joints made while the body had no mass of its own must take the mass
    // it gets now.
    if (type == b2_dynamicBody) {
        MassSum sum;
        for (const b2Fixture* f = m_fixtureList; f; f = f->m_next)
            sum.Add(f->m_shape, f->m_density);
        const BodyMass m = Finish(sum, (m_flags & e_fixedRotationFlag) == 0, m_inertiaScale);
        if (!JointsFit(m.invMass, m.invI, m.center)) {
            m_world->RefuseInput(b2_inputType);
            return;
        }
    }

    m_type = type;

    ResetMassData();

    if (m_type == b2_staticBody) {
        m_linearVelocity.SetZero();
        m_angularVelocity = 0.0f;
    }

    Wake();

    m_force.SetZero();
    m_torque = 0.0f;

    FlagContactsForFiltering();
    BufferProxies();
}

void b2Body::SetBullet(bool flag)
{
    if (flag)
        m_flags |= e_bulletFlag;
    else
        m_flags &= ~e_bulletFlag;
}

void b2Body::SetSleepingAllowed(bool flag)
{
    if (flag) {
        m_flags |= e_autoSleepFlag;
    } else {
        m_flags &= ~e_autoSleepFlag;
        Wake();
    }
}

void b2Body::SetAwake(bool flag)
{
    if (flag) {
        Wake();
    } else {
        m_flags &= ~e_awakeFlag;
        m_sleepTime = 0.0f;
        m_linearVelocity.SetZero();
        m_angularVelocity = 0.0f;
        m_force.SetZero();
        m_torque = 0.0f;
    }
}

void b2Body::SetActive(bool flag)
{
    // Refused while locked in both directions: deactivating frees contacts
    // the step may be walking, and activating inserts proxies into a tree the
    // broad phase may be querying.
    if (m_world->IsLocked())
        return;
    if (flag == IsActive())
        return;

    b2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;

    if (flag) {
        m_flags |= e_activeFlag;
        // The new proxies are in the move buffer: their pairs are found at
        // the next search for new contacts.
        for (b2Fixture* f = m_fixtureList; f; f = f->m_next)
            f->CreateProxy(broadPhase, m_xf);
    } else {
        m_flags &= ~e_activeFlag;
        for (b2Fixture* f = m_fixtureList; f; f = f->m_next)
            f->DestroyProxy(broadPhase);
        DestroyContacts();
    }
}

bool b2Body::ShouldCollide(const b2Body* other) const
{
    if (m_type != b2_dynamicBody && other->m_type != b2_dynamicBody)
        return false;

    for (const b2JointEdge* jn = m_jointList; jn; jn = jn->next) {
        if (jn->other == other && !jn->joint->m_collideConnected)
            return false;
    }
    return true;
}

void b2Body::FlagContactsForFiltering()
{
    for (b2ContactEdge* ce = m_contactList; ce; ce = ce->next)
        ce->contact->FlagForFiltering();
}

void b2Body::BufferProxies()
{
    b2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    bool buffered = false;
    for (b2Fixture* f = m_fixtureList; f; f = f->m_next) {
        if (f->m_proxyId != b2BroadPhase::e_nullProxy) {
            broadPhase->BufferMove(f->m_proxyId);
            buffered = true;
        }
    }
    if (buffered)
        m_world->m_flags |= b2World::e_newFixture;
}

void b2Body::DestroyContacts()
{
    b2World::CalloutLock lock(m_world);
    b2ContactEdge* ce = m_contactList;
    while (ce) {
        b2Contact* c = ce->contact;
        ce = ce->next;
        m_world->m_contactManager.Destroy(c);
    }
    m_contactList = nullptr;
}
