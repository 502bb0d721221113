#include "joints/Joints.h"
#include "HostNumbers.h"
#include "objects/GameObjects.h"

#include "lang/log.h"
#include "lua/LuaException.h"
#include "lua/LuaState.h"
#include "physics/b2Body.h"
#include "physics/b2DistanceJoint.h"
#include "physics/b2PrismaticJoint.h"
#include "physics/b2RevoluteJoint.h"
#include "physics/b2WeldJoint.h"
#include "physics/b2World.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{

enum
{
    JOINT_DISTANCE = 1,
    JOINT_WELD = 2,
    JOINT_REVOLUTE = 3,
    JOINT_PRISMATIC = 4,
    JOINT_LINK = 5
};

// Joint tables count a value only when it has the expected Lua type; a
// number in a string is no number here.
bool readNumber(const lua::LuaTable& table, const char* key, float* out)
{
    lua::LuaState* state = table.luaState();
    table.pushMember(key);
    const bool ok = state->type(-1) == lua::LuaState::TYPE_NUMBER;
    if (ok)
        *out = state->toNumber(-1);
    state->pop(1);
    return ok;
}

float numberOr(const lua::LuaTable& table, const char* key, float fallback)
{
    float value = fallback;
    readNumber(table, key, &value);
    return value;
}

bool readBoolean(const lua::LuaTable& table, const char* key, bool* out)
{
    lua::LuaState* state = table.luaState();
    table.pushMember(key);
    const bool ok = state->type(-1) == lua::LuaState::TYPE_BOOLEAN;
    if (ok)
        *out = state->toBoolean(-1);
    state->pop(1);
    return ok;
}

bool booleanOr(const lua::LuaTable& table, const char* key, bool fallback)
{
    bool value = fallback;
    readBoolean(table, key, &value);
    return value;
}

// floor(v + 0.5) as an int, defined for NaN and out-of-range values.
int roundHalfUp(float v) { return truncateToInt(std::floor(v + 0.5f)); }

void logJointError(const char* format, const std::string& a, const std::string& b)
{
    lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR, format, a.c_str(), b.c_str());
}

} // namespace

int Joints::createJointLua(lua::LuaState* state)
{
    const int top = state->top();
    const lua::LuaTable table = state->toTable(top > 0 ? top : 1);

    const float type = numberOr(table, "type", 0.0f);
    jointData record;
    record.name = table.getString("name");
    record.end1 = table.getString("end1");
    record.end2 = table.getString("end2");
    record.joint = nullptr;
    record.coordType = roundHalfUp(numberOr(table, "coordType", 0.0f));
    const float x1 = numberOr(table, "x1", 0.0f);
    const float y1 = numberOr(table, "y1", 0.0f);
    const float x2 = numberOr(table, "x2", 0.0f);
    const float y2 = numberOr(table, "y2", 0.0f);

    const bool physical = type == JOINT_DISTANCE || type == JOINT_WELD || type == JOINT_REVOLUTE ||
                          type == JOINT_PRISMATIC;
    if (!physical && type != JOINT_LINK) {
        lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR,
                       "createJoint: %s has no joint type 1 to 5 (%g); not created\n", record.name.c_str(),
                       double(type));
        return 0;
    }
    // A distance joint given world anchors takes them from arguments 6 to 9.
    b2Vec2 worldA(0.0f, 0.0f), worldB(0.0f, 0.0f);
    if (type == JOINT_DISTANCE && record.coordType == 1) {
        worldA.Set(state->toNumber(6), state->toNumber(7));
        worldB.Set(state->toNumber(8), state->toNumber(9));
    }
    // Checked before anything is made, so that a level without the table
    // gets its error with nothing half-built.
    lua::LuaTable joints = m_objectsTable.getTable("joints");

    b2Body* a = nullptr;
    b2Body* b = nullptr;
    if (physical) {
        if (m_objects.world()->IsLocked()) {
            logJointError("createJoint: cannot create %s%s while the world steps\n", record.name, "");
            return 0;
        }
        m_objects.flushRemovals();
        a = m_objects.getBody(record.end1);
        b = m_objects.getBody(record.end2);
        if (!a || !b) {
            logJointError("createJoint: %s not created, no object named %s\n", record.name,
                          a ? record.end2 : record.end1);
            return 0;
        }
    }

    lua::LuaTable mirror(m_objectsTable.luaState());
    mirror.setString("name", record.name);
    mirror.setString("end1", record.end1);
    mirror.setString("end2", record.end2);
    mirror.setNumber("type", type);
    mirror.setNumber("coordType", float(record.coordType));
    const auto mirrorAnchors = [&mirror](float ax, float ay, float bx, float by) {
        mirror.setNumber("x1", ax);
        mirror.setNumber("y1", ay);
        mirror.setNumber("x2", bx);
        mirror.setNumber("y2", by);
    };
    const bool collideConnected = booleanOr(table, "collideConnected", false);

    if (type == JOINT_DISTANCE) {
        b2DistanceJointDef def;
        def.bodyA = a;
        def.bodyB = b;
        def.collideConnected = collideConnected;
        def.frequencyHz = numberOr(table, "frequency", 4.0f);
        def.dampingRatio = numberOr(table, "dampingRatio", 0.5f);
        const b2Vec2 pa = a->GetPosition();
        const b2Vec2 pb = b->GetPosition();
        switch (record.coordType) {
        case 0:
            def.localAnchorA.SetZero();
            def.localAnchorB.SetZero();
            def.length = b2Distance(pa, pb);
            mirrorAnchors(pa.x, pa.y, pb.x, pb.y);
            break;
        case 1:
            // Offsets in world axes: the bodies' rotations are not applied.
            def.localAnchorA = worldA - pa;
            def.localAnchorB = worldB - pb;
            def.length = b2Distance(worldA, worldB);
            mirrorAnchors(worldA.x, worldA.y, worldB.x, worldB.y);
            break;
        case 2:
            def.localAnchorA.Set(x1, y1);
            def.localAnchorB.Set(x2, y2);
            def.length = b2Distance(a->GetWorldPoint(def.localAnchorA), b->GetWorldPoint(def.localAnchorB));
            mirrorAnchors(x1, y1, x2, y2);
            break;
        default:
            def.localAnchorA.SetZero();
            def.localAnchorB.SetZero();
            def.length = 1.0f;
            mirrorAnchors(x1, y1, x2, y2);
            break;
        }
        mirror.setNumber("frequency", def.frequencyHz);
        mirror.setNumber("dampingRatio", def.dampingRatio);
        mirror.setNumber("collideConnected", collideConnected ? 1.0f : 0.0f);
        record.joint = m_objects.world()->CreateJoint(&def);
    } else if (type == JOINT_WELD) {
        const b2Vec2 p = a->GetWorldPoint(b2Vec2(x1, y1));
        const b2Vec2 q = b->GetWorldPoint(b2Vec2(x2, y2));
        b2WeldJointDef def;
        def.Initialize(a, b, 0.5f * (p + q));
        def.collideConnected = collideConnected;
        mirrorAnchors(x1, y1, x2, y2);
        mirror.setBoolean("collideConnected", collideConnected);
        record.joint = m_objects.world()->CreateJoint(&def);
    } else if (type == JOINT_REVOLUTE) {
        b2RevoluteJointDef def;
        def.Initialize(a, b, a->GetWorldPoint(b2Vec2(x1, y1)));
        def.enableMotor = booleanOr(table, "motor", false);
        def.motorSpeed = numberOr(table, "motorSpeed", 0.0f);
        def.maxMotorTorque = numberOr(table, "maxTorque", 10000.0f);
        def.enableLimit = booleanOr(table, "limit", false);
        def.lowerAngle = numberOr(table, "lowerLimit", 0.0f);
        def.upperAngle = numberOr(table, "upperLimit", 3.14159274f);
        def.collideConnected = collideConnected;
        mirror.setBoolean("motor", def.enableMotor);
        mirror.setNumber("motorSpeed", def.motorSpeed);
        mirror.setNumber("maxTorque", def.maxMotorTorque);
        mirror.setBoolean("limit", def.enableLimit);
        mirror.setNumber("lowerLimit", def.lowerAngle);
        mirror.setNumber("upperLimit", def.upperAngle);
        mirror.setBoolean("backAndForth", booleanOr(table, "backAndForth", false));
        mirrorAnchors(x1, y1, x2, y2);
        mirror.setBoolean("collideConnected", collideConnected);
        record.joint = m_objects.world()->CreateJoint(&def);
    } else if (type == JOINT_PRISMATIC) {
        const b2Vec2 axis(numberOr(table, "worldAxisX", 0.0f), numberOr(table, "worldAxisY", 0.0f));
        b2PrismaticJointDef def;
        def.Initialize(a, b, a->GetWorldPoint(b2Vec2(x1, y1)), axis);
        def.enableLimit = booleanOr(table, "limit", true);
        def.lowerTranslation = numberOr(table, "lowerLimit", 0.0f);
        def.upperTranslation = numberOr(table, "upperLimit", 5.0f);
        def.enableMotor = booleanOr(table, "motor", true);
        def.motorSpeed = numberOr(table, "motorSpeed", 0.0f);
        def.maxMotorForce = numberOr(table, "maxTorque", 10000.0f);
        def.collideConnected = collideConnected;
        mirror.setBoolean("limit", def.enableLimit);
        mirror.setNumber("lowerLimit", def.lowerTranslation);
        mirror.setNumber("upperLimit", def.upperTranslation);
        mirror.setBoolean("motor", def.enableMotor);
        mirror.setNumber("motorSpeed", def.motorSpeed);
        mirror.setNumber("maxTorque", def.maxMotorForce);
        mirrorAnchors(x1, y1, x2, y2);
        mirror.setNumber("worldAxisX", axis.x);
        mirror.setNumber("worldAxisY", axis.y);
        mirror.setBoolean("collideConnected", collideConnected);
        mirror.setBoolean("backAndForth", booleanOr(table, "backAndForth", true));
        record.joint = m_objects.world()->CreateJoint(&def);
    } else {
        mirrorAnchors(x1, y1, x2, y2);
        mirror.setNumber("destroyTimer", numberOr(table, "destroyTimer", 1.0f));
    }

    if (physical && !record.joint) {
        logJointError("createJoint: the world refused %s%s\n", record.name, "");
        return 0;
    }
    (physical ? m_joints : m_links).push_back(record);
    joints.setTable(record.name, mirror);
    return 0;
}

int Joints::setJointParameters(lua::LuaState* state)
{
    const lua::LuaTable table = state->toTable(1);
    const std::string name = table.getString("name");
    const auto it = std::find_if(m_joints.begin(), m_joints.end(),
                                 [&name](const jointData& record) { return record.name == name; });
    if (it == m_joints.end() || !it->joint)
        return 0;
    lua::LuaTable mirror = m_objectsTable.getTable("joints").getTable(name);

    float number = 0.0f;
    bool flag = false;
    switch (it->joint->GetType()) {
    case e_distanceJoint: {
        b2DistanceJoint* joint = static_cast<b2DistanceJoint*>(it->joint);
        if (readNumber(table, "frequency", &number)) {
            joint->SetFrequency(number);
            mirror.setNumber("frequency", number);
        }
        if (readNumber(table, "dampingRatio", &number)) {
            joint->SetDampingRatio(number);
            mirror.setNumber("dampingRatio", number);
        }
        break;
    }
    case e_revoluteJoint:
    case e_prismaticJoint: {
        // The two kinds share the keys; the prismatic joint's torque is a
        // force and its limits are translations.
        const bool revolute = it->joint->GetType() == e_revoluteJoint;
        b2RevoluteJoint* r = revolute ? static_cast<b2RevoluteJoint*>(it->joint) : nullptr;
        b2PrismaticJoint* p = revolute ? nullptr : static_cast<b2PrismaticJoint*>(it->joint);
        if (readBoolean(table, "motor", &flag)) {
            revolute ? r->EnableMotor(flag) : p->EnableMotor(flag);
            mirror.setBoolean("motor", flag);
        }
        if (readNumber(table, "motorSpeed", &number)) {
            revolute ? r->SetMotorSpeed(number) : p->SetMotorSpeed(number);
            mirror.setNumber("motorSpeed", number);
        }
        if (readNumber(table, "maxTorque", &number)) {
            revolute ? r->SetMaxMotorTorque(number) : p->SetMaxMotorForce(number);
            mirror.setNumber("maxTorque", number);
        }
        if (readBoolean(table, "limit", &flag)) {
            revolute ? r->EnableLimit(flag) : p->EnableLimit(flag);
            mirror.setBoolean("limit", flag);
        }
        if (readNumber(table, "lowerLimit", &number)) {
            revolute ? r->SetLimits(number, r->GetUpperLimit()) : p->SetLimits(number, p->GetUpperLimit());
            mirror.setNumber("lowerLimit", number);
        }
        if (readNumber(table, "upperLimit", &number)) {
            revolute ? r->SetLimits(r->GetLowerLimit(), number) : p->SetLimits(p->GetLowerLimit(), number);
            mirror.setNumber("upperLimit", number);
        }
        break;
    }
    default:
        break;
    }
    return 0;
}

void Joints::checkJointLimits(std::string name)
{
    for (const jointData& record : m_joints) {
        if (record.name != name || !record.joint)
            continue;
        bool limit, motor;
        float speed, value, lower, upper;
        if (record.joint->GetType() == e_revoluteJoint) {
            const b2RevoluteJoint* j = static_cast<const b2RevoluteJoint*>(record.joint);
            limit = j->IsLimitEnabled();
            motor = j->IsMotorEnabled();
            speed = j->GetMotorSpeed();
            value = j->GetJointAngle();
            lower = j->GetLowerLimit();
            upper = j->GetUpperLimit();
        } else if (record.joint->GetType() == e_prismaticJoint) {
            const b2PrismaticJoint* j = static_cast<const b2PrismaticJoint*>(record.joint);
            limit = j->IsLimitEnabled();
            motor = j->IsMotorEnabled();
            speed = j->GetMotorSpeed();
            value = j->GetJointTranslation();
            lower = j->GetLowerLimit();
            upper = j->GetUpperLimit();
        } else {
            continue;
        }
        if (!limit || !motor)
            continue;
        if ((speed > 0.0f && value >= upper) || (speed < 0.0f && value <= lower)) {
            if (record.joint->GetType() == e_revoluteJoint)
                static_cast<b2RevoluteJoint*>(record.joint)->SetMotorSpeed(-speed);
            else
                static_cast<b2PrismaticJoint*>(record.joint)->SetMotorSpeed(-speed);
        }
    }
}

void Joints::destroyJointLua(std::string name)
{
    m_objects.flushRemovals();
    for (size_t i = 0; i < m_joints.size(); ++i) {
        if (m_joints[i].name == name) {
            b2Joint* joint = m_joints[i].joint;
            eraseJointRecord(m_joints, i);
            destroyPhysicsJoint(joint);
            return;
        }
    }
    for (size_t i = 0; i < m_links.size(); ++i) {
        if (m_links[i].name == name) {
            eraseJointRecord(m_links, i);
            return;
        }
    }
}

Joints::Joints(GameObjects& objects, lua::LuaTable objectsTable)
    : m_objects(objects), m_objectsTable(std::move(objectsTable))
{
    m_objects.setRemovalListener(this);
}

Joints::~Joints()
{
    m_objects.setRemovalListener(nullptr);
}

// --- Removals of objects -------------------------------------------------------

void Joints::bodyRemoved(b2Body* body)
{
    for (b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next) {
        b2Joint* joint = edge->joint;
        m_doomedJoints.erase(std::remove(m_doomedJoints.begin(), m_doomedJoints.end(), joint), m_doomedJoints.end());
        for (size_t i = 0; i < m_joints.size();) {
            if (m_joints[i].joint == joint)
                eraseJointRecord(m_joints, i);
            else
                ++i;
        }
    }
}

void Joints::objectRemoved(const std::string& name, bool armTimers)
{
    dropJointRecords(name, armTimers);
}

void Joints::flushingRemovals()
{
    std::vector<b2Joint*> joints;
    joints.swap(m_doomedJoints);
    for (b2Joint* joint : joints)
        destroyPhysicsJoint(joint);
}

void Joints::clearingObjects()
{
    for (const jointData& record : m_joints)
        destroyPhysicsJoint(record.joint);
    m_joints.clear();
    m_links.clear();
}

// --- Records -----------------------------------------------------------------

void Joints::eraseJointRecord(std::vector<jointData>& list, size_t index)
{
    if (m_objectsTable.isTable("joints"))
        m_objectsTable.getTable("joints").remove(list[index].name);
    list.erase(list.begin() + std::ptrdiff_t(index));
}

void Joints::destroyPhysicsJoint(b2Joint* joint)
{
    if (!joint)
        return;
    if (m_objects.world()->IsLocked()) {
        // Destroyed after the step (flushRemovals).
        if (std::find(m_doomedJoints.begin(), m_doomedJoints.end(), joint) == m_doomedJoints.end())
            m_doomedJoints.push_back(joint);
        return;
    }
    // Only a joint the world still has: one that went with a body is gone.
    for (b2Joint* j = m_objects.world()->GetJointList(); j; j = j->GetNext()) {
        if (j == joint) {
            m_objects.world()->DestroyJoint(joint);
            return;
        }
    }
}

void Joints::dropJointRecords(const std::string& name, bool armTimers)
{
    for (size_t i = 0; i < m_links.size();) {
        const jointData& link = m_links[i];
        if (link.end1 == name) {
            GameObject* second = armTimers ? m_objects.findObject(link.end2) : nullptr;
            if (second) {
                float seconds = 0.0f;
                if (m_objectsTable.isTable("joints")) {
                    const lua::LuaTable joints = m_objectsTable.getTable("joints");
                    if (joints.isTable(link.name))
                        readNumber(joints.getTable(link.name), "destroyTimer", &seconds);
                }
                second->destroyTimerActive = true;
                second->destroyTimer = seconds;
            }
            eraseJointRecord(m_links, i);
        } else if (link.end2 == name) {
            eraseJointRecord(m_links, i);
        } else {
            ++i;
        }
    }
    for (size_t i = 0; i < m_joints.size();) {
        if (m_joints[i].end1 == name || m_joints[i].end2 == name) {
            b2Joint* joint = m_joints[i].joint;
            eraseJointRecord(m_joints, i);
            destroyPhysicsJoint(joint);
        } else {
            ++i;
        }
    }
}
