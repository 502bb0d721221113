#pragma once

#include "physics/b2Math.h"
#include "physics/b2TimeStep.h"

class b2Body;
class b2Joint;
class b2BlockAllocator;

// Type ids of the joint kinds. Definitions carry one; b2Joint::Create makes
// nothing for an id outside 1..9.
enum b2JointType : int {
    e_unknownJoint = 0,
    e_revoluteJoint = 1,
    e_prismaticJoint = 2,
    e_distanceJoint = 3,
    e_pulleyJoint = 4,
    e_mouseJoint = 5,
    e_gearJoint = 6,
    e_lineJoint = 7,
    e_weldJoint = 8,
    e_frictionJoint = 9
};

// Limit state of the revolute, prismatic and line joints.
enum b2LimitState { e_inactiveLimit, e_atLowerLimit, e_atUpperLimit, e_equalLimits };

// One node of a body's doubly linked joint list. A joint owns two: edge A sits
// in body A's list and names body B as the other body, edge B the reverse.
struct b2JointEdge {
    b2Body* other;
    b2Joint* joint;
    b2JointEdge* prev;
    b2JointEdge* next;
};

// What a client fills to create a joint; each kind extends it.
struct b2JointDef {
    b2JointDef() : type(e_unknownJoint), userData(nullptr), bodyA(nullptr), bodyB(nullptr), collideConnected(false) {}

    b2JointType type;
    void* userData;
    b2Body* bodyA;
    b2Body* bodyB;
    // False filters out contacts between the two bodies.
    bool collideConnected;
};

// A constraint on the relative motion of two bodies, solved by sequential
// impulses with warm starting. The world owns every joint; they live in its
// block allocator. The solver entry points are public so that the island
// solver (and a test's own step loop) can drive them; clients go through
// b2World::CreateJoint and b2World::DestroyJoint.
class b2Joint {
public:
    b2JointType GetType() const { return m_type; }
    b2Body* GetBodyA() const { return m_bodyA; }
    b2Body* GetBodyB() const { return m_bodyB; }
    b2Joint* GetNext() { return m_next; }
    const b2Joint* GetNext() const { return m_next; }
    void* GetUserData() const { return m_userData; }
    void SetUserData(void* data) { m_userData = data; }
    bool GetCollideConnected() const { return m_collideConnected; }
    // True when both bodies are active.
    bool IsActive() const;

    // World position of the anchor on body A / body B.
    virtual b2Vec2 GetAnchorA() const = 0;
    virtual b2Vec2 GetAnchorB() const = 0;
    // Force and torque on body B at its anchor from the last step's
    // accumulated impulses; the argument is the step's inverse dt.
    virtual b2Vec2 GetReactionForce(float inv_dt) const = 0;
    virtual float GetReactionTorque(float inv_dt) const = 0;

    virtual ~b2Joint() {}

    // Per-step set-up and warm start.
    virtual void InitVelocityConstraints(const b2TimeStep& step) = 0;
    // One velocity iteration.
    virtual void SolveVelocityConstraints(const b2TimeStep& step) = 0;
    // After the velocity iterations; no kind does anything here.
    virtual void FinalizeVelocityConstraints() {}
    // One position iteration; true when the position error is within the
    // tolerances. No kind uses the Baumgarte factor.
    virtual bool SolvePositionConstraints(float baumgarte) = 0;

    // Makes the joint of the definition's type id in a block of the
    // allocator. An id outside 1..9, a definition without both bodies, or a
    // gear definition that does not couple two revolute or prismatic joints
    // takes nothing and gives null.
    static b2Joint* Create(const b2JointDef* def, b2BlockAllocator* allocator);
    // True when every number of the definition is finite and each body's
    // share of the effective mass at its anchor, with its present mass, is
    // at most b2_maxJointMassShare.
    static bool IsDefSound(const b2JointDef* def);
    // Whether a body's share of a joint's effective mass, from its inverses
    // and the anchor's offset from its centre of mass, is at most
    // b2_maxJointMassShare.
    static bool ShareFits(float invMass, float invI, const b2Vec2& r)
    {
        return invMass + invI * b2Dot(r, r) <= b2_maxJointMassShare;
    }
    // Zeroes the accumulated impulses, so that the next warm start applies
    // nothing.
    virtual void ClearImpulses() = 0;
    // Runs the destructor and gives the block back with the kind's size.
    static void Destroy(b2Joint* joint, b2BlockAllocator* allocator);
    // Block size of a kind; 0 for an unknown id.
    static int GetSize(b2JointType type);

    // Links owned by the world: the world's joint list and the two edges in
    // the bodies' joint lists.
    b2JointType m_type;
    b2Joint* m_prev;
    b2Joint* m_next;
    b2JointEdge m_edgeA;  // in body A's list, names body B
    b2JointEdge m_edgeB;  // in body B's list, names body A
    b2Body* m_bodyA;
    b2Body* m_bodyB;
    bool m_islandFlag;
    bool m_collideConnected;
    // Gears coupling this joint; the world destroys them with it.
    int m_gearCount;
    void* m_userData;

    // Per-step cache; only the prismatic and line joints fill it.
    b2Vec2 m_localCenterA, m_localCenterB;
    float m_invMassA, m_invIA;
    float m_invMassB, m_invIB;

protected:
    explicit b2Joint(const b2JointDef* def);

    b2Joint(const b2Joint&) = delete;
    b2Joint& operator=(const b2Joint&) = delete;

    // Whether the body's share of the effective mass at an anchor (body
    // frame), inverse mass + inverse inertia |r|^2, is at most
    // b2_maxJointMassShare. True without a body, which the factory refuses.
    static bool ShareFits(const b2Body* body, const b2Vec2& localAnchor);
    static bool SharesFit(const b2Body* bodyA, const b2Vec2& localAnchorA, const b2Body* bodyB,
                          const b2Vec2& localAnchorB)
    {
        return ShareFits(bodyA, localAnchorA) && ShareFits(bodyB, localAnchorB);
    }

    // Sets the awake flag of both bodies and restarts their sleep time.
    void WakeBodies();
    // True, after logging through the world, when a parameter handed to a
    // setter is not finite; the setter then does nothing.
    bool RefusesNonFinite(bool finite) const;

    // Solves K x = b for a symmetric effective-mass matrix. An axis along
    // which neither body can move has a zero diagonal entry (and, the matrix
    // being positive semi-definite, a zero row); its component is 0 and the
    // other axes are solved without it, so one immobile axis does not switch
    // the whole constraint off. A matrix that is singular otherwise gives 0.
    static b2Vec3 SolveEffectiveMass33(const b2Mat33& K, const b2Vec3& b);
    // The same for the upper-left 2 x 2 block of K.
    static b2Vec2 SolveEffectiveMass22(const b2Mat33& K, const b2Vec2& b);
};

// 1/x when x is not 0, otherwise 0: a zero effective mass gives a constraint
// that does nothing instead of an infinite impulse.
inline float b2InvOrZero(float x)
{
    return x != 0.0f ? 1.0f / x : 0.0f;
}
