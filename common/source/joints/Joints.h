#pragma once

#include "objects/GameObjects.h"
#include "lua/LuaTable.h"

#include <string>
#include <vector>

class b2Body;
class b2Joint;

namespace lua
{
class LuaState;
}

// The joints and links of a level: the records of the physics joints (the
// world owns each b2Joint) and of the links (no b2Joint; a link arms the
// destroy timer of its second end when its first end is removed), their
// mirrors in the scripts' objects.joints, and the joints whose destruction
// waits for the end of a world step. The joint natives are its methods.
//
// Hears of the objects' removals as their BodyRemovalListener, so that no
// record outlives its bodies.
class Joints : public BodyRemovalListener
{
public:
    // One joint of the game; the world owns the b2Joint (none for a link).
    struct jointData
    {
        std::string name;
        std::string end1;
        std::string end2;
        b2Joint* joint;
        int coordType;
    };

    // objectsTable is the scripts' "objects" table. Sets itself as the
    // objects' removal listener until it goes.
    Joints(GameObjects& objects, lua::LuaTable objectsTable);
    ~Joints();

    Joints(const Joints&) = delete;
    Joints& operator=(const Joints&) = delete;

    // Raw: the joint table as the last argument (a distance joint with
    // coordType 1 also takes its world anchors as arguments 6 to 9).
    int createJointLua(lua::LuaState* state);
    // Raw: one table with "name" and the keys to change.
    int setJointParameters(lua::LuaState* state);
    // Reverses the motor of every joint of that name that has reached its
    // limit in the motor's direction.
    void checkJointLimits(std::string name);
    void destroyJointLua(std::string name);

    // The frame's step: the world anchors of every joint (but those given in
    // local coordinates, coordType 2) into its mirror.
    void mirrorJoints();

    const std::vector<jointData>& physicsJoints() const { return m_joints; }
    const std::vector<jointData>& links() const { return m_links; }

    // BodyRemovalListener
    void bodyRemoved(b2Body* body) override;
    void objectRemoved(const std::string& name, bool armTimers) override;
    void flushingRemovals() override;
    void clearingObjects() override;

private:
    struct JointSpec;
    // The fields of the joint table that every kind reads.
    static JointSpec parseJoint(lua::LuaState* state);
    // The bodies of both ends, after the removals of the last step; false
    // (logged) inside a step or when an end has no object.
    bool findEnds(const jointData& record, b2Body** a, b2Body** b);
    // A new mirror holding what every kind shows.
    lua::LuaTable commonMirror(const JointSpec& spec) const;
    // One kind each: the joint the world made (null when it refused), with
    // the kind's keys in the mirror.
    b2Joint* createDistanceJoint(const JointSpec& spec, b2Body* a, b2Body* b, lua::LuaTable& mirror);
    b2Joint* createWeldJoint(const JointSpec& spec, b2Body* a, b2Body* b, lua::LuaTable& mirror);
    b2Joint* createRevoluteJoint(const JointSpec& spec, b2Body* a, b2Body* b, lua::LuaTable& mirror);
    b2Joint* createPrismaticJoint(const JointSpec& spec, b2Body* a, b2Body* b, lua::LuaTable& mirror);
    static void mirrorLink(const JointSpec& spec, lua::LuaTable& mirror);
    // Drops the link and joint records naming the object; armTimers arms the
    // destroy timer of a link's second end when the first end goes.
    void dropJointRecords(const std::string& name, bool armTimers);
    void eraseJointRecord(std::vector<jointData>& list, size_t index);
    // Destroys a joint the world still has; inside a step, after it.
    void destroyPhysicsJoint(b2Joint* joint);

    GameObjects& m_objects;
    lua::LuaTable m_objectsTable;
    std::vector<jointData> m_joints;
    std::vector<jointData> m_links;
    // Destroyed by flushingRemovals, after the step that asked for it.
    std::vector<b2Joint*> m_doomedJoints;
};
