/*
 * Turns a joint definition into a joint object in block-allocator memory and gives that memory
 * back later, choosing the concrete class by the type tag both times. Create picks the class from
 * the definition's tag, and Destroy derives the block size from the tag kept in the joint, so the
 * two must agree for every kind. IsDefSound checks a definition's numbers separately: Create does
 * not call it and tests only pointers and the kinds of geared joints. The effective-mass solvers
 * leave out axes with a zero diagonal, so a degenerate constraint yields a zero component instead
 * of a division by zero.
 */
#include "physics/b2Joint.h"

#include "physics/b2BlockAllocator.h"
#include "physics/b2Body.h"
#include "physics/b2DistanceJoint.h"
#include "physics/b2FrictionJoint.h"
#include "physics/b2GearJoint.h"
#include "physics/b2LineJoint.h"
#include "physics/b2MouseJoint.h"
#include "physics/b2PrismaticJoint.h"
#include "physics/b2PulleyJoint.h"
#include "physics/b2RevoluteJoint.h"
#include "physics/b2WeldJoint.h"
#include "physics/b2World.h"

#include <new>

// Every kind fits a block of the small-object allocator.
static_assert(sizeof(b2RevoluteJoint) <= b2_maxBlockSize, "joint too large for the block allocator");
static_assert(sizeof(b2PrismaticJoint) <= b2_maxBlockSize, "joint too large for the block allocator");
static_assert(sizeof(b2DistanceJoint) <= b2_maxBlockSize, "joint too large for the block allocator");
static_assert(sizeof(b2PulleyJoint) <= b2_maxBlockSize, "joint too large for the block allocator");
static_assert(sizeof(b2MouseJoint) <= b2_maxBlockSize, "joint too large for the block allocator");
static_assert(sizeof(b2GearJoint) <= b2_maxBlockSize, "joint too large for the block allocator");
static_assert(sizeof(b2LineJoint) <= b2_maxBlockSize, "joint too large for the block allocator");
static_assert(sizeof(b2WeldJoint) <= b2_maxBlockSize, "joint too large for the block allocator");
static_assert(sizeof(b2FrictionJoint) <= b2_maxBlockSize, "joint too large for the block allocator");

namespace {

// The downcast is unchecked: def must really be a D, which holds only while its type tag matches
// the struct it was built as. The block is requested with sizeof(T), the same figure GetSize gives
// for that kind, because Destroy has to free with the size that was allocated.
template <typename T, typename D>
b2Joint* Construct(const b2JointDef* def, b2BlockAllocator* allocator)
{
    void* mem = allocator->Allocate(static_cast<int>(sizeof(T)));
    return new (mem) T(static_cast<const D*>(def));
}

bool CanGear(const b2Joint* joint)
{
    return joint && (joint->GetType() == e_revoluteJoint || joint->GetType() == e_prismaticJoint);
}

} // namespace

// The body pointers are copied unchecked and may be null for a gear, whose definition Create
// accepts without them. Both edges start unlinked, and the mass terms stay zero until something
// else fills them.
b2Joint::b2Joint(const b2JointDef* def)
    : m_type(def->type),
      m_prev(nullptr),
      m_next(nullptr),
      m_edgeA{nullptr, nullptr, nullptr, nullptr},
      m_edgeB{nullptr, nullptr, nullptr, nullptr},
      m_bodyA(def->bodyA),
      m_bodyB(def->bodyB),
      m_islandFlag(false),
      m_collideConnected(def->collideConnected),
      m_gearCount(0),
      m_userData(def->userData),
      m_localCenterA(0.0f, 0.0f),
      m_localCenterB(0.0f, 0.0f),
      m_invMassA(0.0f),
      m_invIA(0.0f),
      m_invMassB(0.0f),
      m_invIB(0.0f)
{
}

// Must list the same class per tag as the switch in Create. A kind missing here would be freed
// with size 0 although a larger block was allocated.
int b2Joint::GetSize(b2JointType type)
{
    switch (type) {
    case e_revoluteJoint: return static_cast<int>(sizeof(b2RevoluteJoint));
    case e_prismaticJoint: return static_cast<int>(sizeof(b2PrismaticJoint));
    case e_distanceJoint: return static_cast<int>(sizeof(b2DistanceJoint));
    case e_pulleyJoint: return static_cast<int>(sizeof(b2PulleyJoint));
    case e_mouseJoint: return static_cast<int>(sizeof(b2MouseJoint));
    case e_gearJoint: return static_cast<int>(sizeof(b2GearJoint));
    case e_lineJoint: return static_cast<int>(sizeof(b2LineJoint));
    case e_weldJoint: return static_cast<int>(sizeof(b2WeldJoint));
    case e_frictionJoint: return static_cast<int>(sizeof(b2FrictionJoint));
    case e_unknownJoint: break;
    }
    return 0;
}

b2Joint* b2Joint::Create(const b2JointDef* def, b2BlockAllocator* allocator)
{
    if (!def || !allocator)
        return nullptr;
    // The gear takes its bodies from the two joints it couples; every other
    // kind needs both bodies of the definition.
    if (def->type == e_gearJoint) {
        const auto* gear = static_cast<const b2GearJointDef*>(def);
        // Refused before anything is allocated, so a failed creation leaves no block behind. Null
        // joints fail here too.
        if (!CanGear(gear->joint1) || !CanGear(gear->joint2))
            return nullptr;
    } else if (!def->bodyA || !def->bodyB) {
        return nullptr;
    }

    switch (def->type) {
    case e_revoluteJoint: return Construct<b2RevoluteJoint, b2RevoluteJointDef>(def, allocator);
    case e_prismaticJoint: return Construct<b2PrismaticJoint, b2PrismaticJointDef>(def, allocator);
    case e_distanceJoint: return Construct<b2DistanceJoint, b2DistanceJointDef>(def, allocator);
    case e_pulleyJoint: return Construct<b2PulleyJoint, b2PulleyJointDef>(def, allocator);
    case e_mouseJoint: return Construct<b2MouseJoint, b2MouseJointDef>(def, allocator);
    case e_gearJoint: return Construct<b2GearJoint, b2GearJointDef>(def, allocator);
    case e_lineJoint: return Construct<b2LineJoint, b2LineJointDef>(def, allocator);
    case e_weldJoint: return Construct<b2WeldJoint, b2WeldJointDef>(def, allocator);
    case e_frictionJoint: return Construct<b2FrictionJoint, b2FrictionJointDef>(def, allocator);
    case e_unknownJoint: break;
    }
    return nullptr;
}

void b2Joint::Destroy(b2Joint* joint, b2BlockAllocator* allocator)
{
    if (!joint)
        return;
    // Read before the destructor runs, since the tag lives inside the object. It is the size of
    // the concrete class; sizeof(b2Joint) would not match the allocated block.
    const int size = GetSize(joint->m_type);
    joint->~b2Joint();
    allocator->Free(joint, size);
}

bool b2Joint::IsActive() const
{
    return m_bodyA->IsActive() && m_bodyB->IsActive();
}

void b2Joint::WakeBodies()
{
    m_bodyA->SetAwake(true);
    m_bodyB->SetAwake(true);
}

// Solves K * x = b over the axes whose diagonal entry is nonzero; the others get 0 and their rows
// and columns are ignored. With diagonal (0, 0, 4) and b = (6, 5, 8), only the third axis is kept
// and the result is (0, 0, 2).
b2Vec3 b2Joint::SolveEffectiveMass33(const b2Mat33& K, const b2Vec3& b)
{
    // The comparison is exact: a tiny but nonzero diagonal still counts as a usable axis.
    const bool keep[3] = {K.col1.x != 0.0f, K.col2.y != 0.0f, K.col3.z != 0.0f};
    if (keep[0] && keep[1] && keep[2])
        return K.Solve33(b);

    const b2Vec3* cols[3] = {&K.col1, &K.col2, &K.col3};
    // Indexes a column's components as an array, which relies on x, y and z lying next to each
    // other in b2Vec3.
    auto at = [&](int row, int col) { return (&cols[col]->x)[row]; };
    const float rhs[3] = {b.x, b.y, b.z};
    int idx[3];
    int n = 0;
    for (int i = 0; i < 3; ++i)
        if (keep[i])
            idx[n++] = i;

    // With no usable axis neither branch below runs and the zeros are returned.
    float x[3] = {0.0f, 0.0f, 0.0f};
    if (n == 1) {
        x[idx[0]] = rhs[idx[0]] / at(idx[0], idx[0]);
    } else if (n == 2) {
        const int i = idx[0], j = idx[1];
        // The kept pair still affects each other, so their off-diagonal terms go into the 2x2
        // system.
        const b2Mat22 sub(at(i, i), at(i, j), at(j, i), at(j, j));
        const b2Vec2 s = sub.Solve(b2Vec2(rhs[i], rhs[j]));
        x[i] = s.x;
        x[j] = s.y;
    }
    return b2Vec3(x[0], x[1], x[2]);
}

b2Vec2 b2Joint::SolveEffectiveMass22(const b2Mat33& K, const b2Vec2& b)
{
    const float a11 = K.col1.x, a22 = K.col2.y;
    if (a11 != 0.0f && a22 != 0.0f)
        return K.Solve22(b);
    // At most one axis is left, so the coupling terms drop out and a plain division is enough. K11
    // = 0, K22 = 4 and b = (3, 8) give (0, 2).
    return b2Vec2(a11 != 0.0f ? b.x / a11 : 0.0f, a22 != 0.0f ? b.y / a22 : 0.0f);
}

// Takes the outcome of a finiteness test and returns true when the caller must drop the value, as
// b2GearJoint::SetRatio does to keep its old ratio. The refusal is recorded with body A's world,
// so body A must be set.
bool b2Joint::RefusesNonFinite(bool finite) const
{
    if (finite)
        return false;
    m_bodyA->GetWorld()->RefuseInput(b2_inputJoint);
    return true;
}

namespace {

bool Finite(float x)
{
    return b2IsValid(x);
}

bool Finite(const b2Vec2& v)
{
    return v.IsValid();
}

// Peels off one value per call until a single-argument overload above ends the recursion. Those
// overloads must stay declared first: for a float, argument-dependent lookup would not find a
// later one.
template <typename T, typename... Rest>
bool Finite(const T& first, const Rest&... rest)
{
    return Finite(first) && Finite(rest...);
}

} // namespace

// The lever runs from the center of mass, not the body origin: anchor (3, 1) with local center (1,
// 1) gives (2, 0). A null body passes, leaving its refusal to Create.
bool b2Joint::ShareFits(const b2Body* body, const b2Vec2& localAnchor)
{
    return !body || ShareFits(body->m_invMass, body->m_invI, localAnchor - body->GetLocalCenter());
}

// Expects a non-null def whose tag matches its real struct, as the casts are unchecked. Finiteness
// is tested first in each case, so the lever tests never see a NaN or infinite anchor.
bool b2Joint::IsDefSound(const b2JointDef* def)
{
    const b2Body* a = def->bodyA;
    const b2Body* b = def->bodyB;
    switch (def->type) {
    case e_revoluteJoint: {
        const auto* d = static_cast<const b2RevoluteJointDef*>(def);
        return Finite(d->localAnchorA, d->localAnchorB, d->referenceAngle, d->lowerAngle, d->upperAngle, d->motorSpeed,
                      d->maxMotorTorque) &&
               SharesFit(a, d->localAnchorA, b, d->localAnchorB);
    }
    case e_prismaticJoint: {
        const auto* d = static_cast<const b2PrismaticJointDef*>(def);
        return Finite(d->localAnchorA, d->localAnchorB, d->localAxis1, d->referenceAngle, d->lowerTranslation,
                      d->upperTranslation, d->maxMotorForce, d->motorSpeed) &&
               SharesFit(a, d->localAnchorA, b, d->localAnchorB);
    }
    case e_distanceJoint: {
        const auto* d = static_cast<const b2DistanceJointDef*>(def);
        return Finite(d->localAnchorA, d->localAnchorB, d->length, d->frequencyHz, d->dampingRatio) &&
               SharesFit(a, d->localAnchorA, b, d->localAnchorB);
    }
    case e_pulleyJoint: {
        // Only the body-side anchors form levers; the ground anchors just have to be finite.
        const auto* d = static_cast<const b2PulleyJointDef*>(def);
        return Finite(d->groundAnchorA, d->groundAnchorB, d->localAnchorA, d->localAnchorB, d->lengthA, d->maxLengthA,
                      d->lengthB, d->maxLengthB, d->ratio) &&
               SharesFit(a, d->localAnchorA, b, d->localAnchorB);
    }
    case e_mouseJoint: {
        const auto* d = static_cast<const b2MouseJointDef*>(def);
        // Body B's anchor is its point at the target.
        return Finite(d->target, d->maxForce, d->frequencyHz, d->dampingRatio) &&
               (!b || ShareFits(b, b->GetLocalPoint(d->target)));
    }
    // The gear's levers are those of the joints it couples.
    case e_gearJoint: return Finite(static_cast<const b2GearJointDef*>(def)->ratio);
    case e_lineJoint: {
        const auto* d = static_cast<const b2LineJointDef*>(def);
        return Finite(d->localAnchorA, d->localAnchorB, d->localAxisA, d->lowerTranslation, d->upperTranslation,
                      d->maxMotorForce, d->motorSpeed) &&
               SharesFit(a, d->localAnchorA, b, d->localAnchorB);
    }
    case e_weldJoint: {
        const auto* d = static_cast<const b2WeldJointDef*>(def);
        return Finite(d->localAnchorA, d->localAnchorB, d->referenceAngle) &&
               SharesFit(a, d->localAnchorA, b, d->localAnchorB);
    }
    case e_frictionJoint: {
        const auto* d = static_cast<const b2FrictionJointDef*>(def);
        return Finite(d->localAnchorA, d->localAnchorB, d->maxForce, d->maxTorque) &&
               SharesFit(a, d->localAnchorA, b, d->localAnchorB);
    }
    case e_unknownJoint: break;
    }
    // An unknown type passes here, but Create returns null for it.
    return true;
}
