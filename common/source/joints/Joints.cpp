/*
 * Builds physics joints from the scripts' joint tables and keeps three things in step: the record
 * here, the joint in the world and a mirror table under "joints" for the scripts. Creation parses
 * the table, finds the bodies, fills a mirror, and stores record and mirror only once the world
 * has made the joint. A link is a record without a physics joint; losing its first end can arm the
 * destroy timer of its second. While the world steps, joints to be destroyed are queued until the
 * removals are flushed. GameObjects reports removals through the listener methods.
 */
#include "joints/Joints.h"
#include "HostNumbers.h"
#include "objects/GameObjects.h"

#include "lang/log.h"
#include "lua/TableFields.h"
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

// These are the numbers the scripts give as "type", so renumbering them would break existing joint
// tables.
enum
{
    JOINT_DISTANCE = 1,
    JOINT_WELD = 2,
    JOINT_REVOLUTE = 3,
    JOINT_PRISMATIC = 4,
    JOINT_LINK = 5
};

// floor(v + 0.5) as an int, defined for NaN and out-of-range values.
int roundHalfUp(float v) { return truncateToInt(std::floor(v + 0.5f)); }

// The format has to hold two %s, one for each name.
void logJointError(const char* format, const std::string& a, const std::string& b)
{
    lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR, format, a.c_str(), b.c_str());
}

// What the numbers mean depends on the caller: mirrorJoints passes world points, while the weld,
// revolute and prismatic creators pass the offsets from the script's table.
void mirrorAnchors(lua::LuaTable& mirror, float ax, float ay, float bx, float by)
{
    mirror.setNumber("x1", ax);
    mirror.setNumber("y1", ay);
    mirror.setNumber("x2", bx);
    mirror.setNumber("y2", by);
}

// The motor and limit keys of a revolute or prismatic joint table.
struct MotorSettings
{
    bool motor;
    float speed;
    float most; // "maxTorque": a force for a prismatic joint
    bool limit;
    float lower, upper;
};

// The table's settings, each defaulting to its value in defaults.
MotorSettings readMotorSettings(const lua::LuaTable& table, const MotorSettings& defaults)
{
    // The defaults differ by kind: a revolute joint starts with motor and limit off, a prismatic
    // one with both on.
    MotorSettings s;
    s.motor = TableFields::booleanOr(table, "motor", defaults.motor);
    s.speed = TableFields::numberOr(table, "motorSpeed", defaults.speed);
    s.most = TableFields::numberOr(table, "maxTorque", defaults.most);
    s.limit = TableFields::booleanOr(table, "limit", defaults.limit);
    s.lower = TableFields::numberOr(table, "lowerLimit", defaults.lower);
    s.upper = TableFields::numberOr(table, "upperLimit", defaults.upper);
    return s;
}

void mirrorMotor(lua::LuaTable& mirror, const MotorSettings& s)
{
    mirror.setBoolean("motor", s.motor);
    mirror.setNumber("motorSpeed", s.speed);
    mirror.setNumber("maxTorque", s.most);
}

void mirrorLimit(lua::LuaTable& mirror, const MotorSettings& s)
{
    mirror.setBoolean("limit", s.limit);
    mirror.setNumber("lowerLimit", s.lower);
    mirror.setNumber("upperLimit", s.upper);
}

// The motor and limit of a revolute or a prismatic joint, which share the
// scripts' keys: the prismatic joint's torque is a force, its angle and
// limits are translations. Empty for any other kind of joint.
class MotorJoint
{
public:
    // At most one of the two pointers is set. The other methods fall back on the prismatic pointer
    // without a check, so a caller has to test the object as a bool first; a weld or distance
    // joint gives an empty one.
    explicit MotorJoint(b2Joint* joint)
        : m_revolute(joint && joint->GetType() == e_revoluteJoint ? static_cast<b2RevoluteJoint*>(joint) : nullptr),
          m_prismatic(joint && joint->GetType() == e_prismaticJoint ? static_cast<b2PrismaticJoint*>(joint)
                                                                     : nullptr)
    {
    }
    explicit operator bool() const { return m_revolute || m_prismatic; }

    bool isLimitEnabled() const { return m_revolute ? m_revolute->IsLimitEnabled() : m_prismatic->IsLimitEnabled(); }
    bool isMotorEnabled() const { return m_revolute ? m_revolute->IsMotorEnabled() : m_prismatic->IsMotorEnabled(); }
    float motorSpeed() const { return m_revolute ? m_revolute->GetMotorSpeed() : m_prismatic->GetMotorSpeed(); }
    float position() const
    {
        return m_revolute ? m_revolute->GetJointAngle() : m_prismatic->GetJointTranslation();
    }
    float lowerLimit() const { return m_revolute ? m_revolute->GetLowerLimit() : m_prismatic->GetLowerLimit(); }
    float upperLimit() const { return m_revolute ? m_revolute->GetUpperLimit() : m_prismatic->GetUpperLimit(); }

    void enableMotor(bool on) { m_revolute ? m_revolute->EnableMotor(on) : m_prismatic->EnableMotor(on); }
    void setMotorSpeed(float speed)
    {
        m_revolute ? m_revolute->SetMotorSpeed(speed) : m_prismatic->SetMotorSpeed(speed);
    }
    void setMaxMotor(float most)
    {
        m_revolute ? m_revolute->SetMaxMotorTorque(most) : m_prismatic->SetMaxMotorForce(most);
    }
    void enableLimit(bool on) { m_revolute ? m_revolute->EnableLimit(on) : m_prismatic->EnableLimit(on); }
    void setLimits(float lower, float upper)
    {
        m_revolute ? m_revolute->SetLimits(lower, upper) : m_prismatic->SetLimits(lower, upper);
    }

private:
    b2RevoluteJoint* m_revolute;
    b2PrismaticJoint* m_prismatic;
};

} // namespace

// What a joint table gives every kind: its kind, ends and anchors.
struct Joints::JointSpec
{
    lua::LuaTable table;
    // Kept as the float the table held and compared exactly: 2.5 matches no kind and is refused
    // instead of being cut to 2.
    float type;
    jointData record;
    float x1, y1, x2, y2;
    // The world anchors of a distance joint with coordType 1.
    b2Vec2 worldA, worldB;
    bool collideConnected;

    bool physical() const
    {
        return type == JOINT_DISTANCE || type == JOINT_WELD || type == JOINT_REVOLUTE || type == JOINT_PRISMATIC;
    }
};

Joints::Joints(GameObjects& objects, lua::LuaTable objectsTable)
    : m_objects(objects), m_objectsTable(std::move(objectsTable))
{
    // From here on GameObjects can call the removal methods below, so the object must stay at its
    // address until the destructor unregisters it.
    m_objects.setRemovalListener(this);
}

// Unregisters through m_objects, which therefore has to outlive this object.
Joints::~Joints()
{
    m_objects.setRemovalListener(nullptr);
}

// --- Creation ----------------------------------------------------------------

int Joints::createJointLua(lua::LuaState* state)
{
    // Lua gets no return values, so a refused joint shows only in the log and by its missing
    // mirror.
    JointSpec spec = parseJoint(state);
    if (!spec.physical() && spec.type != JOINT_LINK) {
        lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR,
                       "createJoint: %s has no joint type 1 to 5 (%g); not created", spec.record.name.c_str(),
                       double(spec.type));
        return 0;
    }
    // A distance joint given world anchors takes them from arguments 6 to 9.
    if (spec.type == JOINT_DISTANCE && spec.record.coordType == 1) {
        spec.worldA.Set(state->toNumber(6), state->toNumber(7));
        spec.worldB.Set(state->toNumber(8), state->toNumber(9));
    }
    // Checked before anything is made, so that a level without the table
    // gets its error with nothing half-built.
    lua::LuaTable joints = m_objectsTable.getTable("joints");

    b2Body* a = nullptr;
    b2Body* b = nullptr;
    // A link skips this check, so its ends may name objects that do not exist at this moment.
    if (spec.physical() && !findEnds(spec.record, &a, &b))
        return 0;

    // Unseen by the scripts until the setTable at the end, so a creation that fails leaves no
    // mirror behind.
    lua::LuaTable mirror = commonMirror(spec);
    jointData& record = spec.record;
    // The cast loses nothing, because the check above lets only the whole numbers 1 to 5 through.
    switch (int(spec.type)) {
    case JOINT_DISTANCE:
        record.joint = createDistanceJoint(spec, a, b, mirror);
        break;
    case JOINT_WELD:
        record.joint = createWeldJoint(spec, a, b, mirror);
        break;
    case JOINT_REVOLUTE:
        record.joint = createRevoluteJoint(spec, a, b, mirror);
        break;
    case JOINT_PRISMATIC:
        record.joint = createPrismaticJoint(spec, a, b, mirror);
        break;
    default:
        mirrorLink(spec, mirror);
        break;
    }

    if (spec.physical() && !record.joint) {
        logJointError("createJoint: the world refused %s%s", record.name, "");
        return 0;
    }
    (spec.physical() ? m_joints : m_links).push_back(record);
    joints.setTable(record.name, mirror);
    return 0;
}

Joints::JointSpec Joints::parseJoint(lua::LuaState* state)
{
    const int top = state->top();
    JointSpec spec;
    // The joint table is the last argument, whatever number of arguments comes before it; with
    // none at all, slot 1 is asked for.
    spec.table = state->toTable(top > 0 ? top : 1);
    const lua::LuaTable& table = spec.table;
    spec.type = TableFields::numberOr(table, "type", 0.0f);
    spec.record.name = table.getString("name");
    spec.record.end1 = table.getString("end1");
    spec.record.end2 = table.getString("end2");
    spec.record.joint = nullptr;
    // Halves go up: 1.5 becomes 2 and 0.4 becomes 0.
    spec.record.coordType = roundHalfUp(TableFields::numberOr(table, "coordType", 0.0f));
    spec.x1 = TableFields::numberOr(table, "x1", 0.0f);
    spec.y1 = TableFields::numberOr(table, "y1", 0.0f);
    spec.x2 = TableFields::numberOr(table, "x2", 0.0f);
    spec.y2 = TableFields::numberOr(table, "y2", 0.0f);
    spec.worldA.SetZero();
    spec.worldB.SetZero();
    spec.collideConnected = TableFields::booleanOr(table, "collideConnected", false);
    return spec;
}

bool Joints::findEnds(const jointData& record, b2Body** a, b2Body** b)
{
    // Box2D makes no joints inside a step. The test comes first so that removals are not flushed
    // while the world is locked.
    if (m_objects.world()->IsLocked()) {
        logJointError("createJoint: cannot create %s%s while the world steps", record.name, "");
        return false;
    }
    // Waiting removals are carried out before the lookup, so that the joint is not tied to a body
    // about to go.
    m_objects.flushRemovals();
    *a = m_objects.getBody(record.end1);
    *b = m_objects.getBody(record.end2);
    if (!*a || !*b) {
        // With both ends missing, the message names end1 alone.
        logJointError("createJoint: %s not created, no object named %s", record.name,
                      *a ? record.end2 : record.end1);
        return false;
    }
    return true;
}

lua::LuaTable Joints::commonMirror(const JointSpec& spec) const
{
    // A new table, not the script's own, so later changes to the table passed in do not reach the
    // mirror.
    lua::LuaTable mirror(m_objectsTable.luaState());
    mirror.setString("name", spec.record.name);
    mirror.setString("end1", spec.record.end1);
    mirror.setString("end2", spec.record.end2);
    mirror.setNumber("type", spec.type);
    mirror.setNumber("coordType", float(spec.record.coordType));
    return mirror;
}

b2Joint* Joints::createDistanceJoint(const JointSpec& spec, b2Body* a, b2Body* b, lua::LuaTable& mirror)
{
    b2DistanceJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    def.collideConnected = spec.collideConnected;
    def.frequencyHz = TableFields::numberOr(spec.table, "frequency", 4.0f);
    def.dampingRatio = TableFields::numberOr(spec.table, "dampingRatio", 0.5f);
    const b2Vec2 pa = a->GetPosition();
    const b2Vec2 pb = b->GetPosition();
    switch (spec.record.coordType) {
    case 0:
        // Ties origin to origin. The length is the present distance, so the spring starts at rest:
        // bodies at (0, 0) and (3, 4) get a length of 5.
        def.localAnchorA.SetZero();
        def.localAnchorB.SetZero();
        def.length = b2Distance(pa, pb);
        mirrorAnchors(mirror, pa.x, pa.y, pb.x, pb.y);
        break;
    case 1:
        // Offsets in world axes: the bodies' rotations are not applied.
        def.localAnchorA = spec.worldA - pa;
        def.localAnchorB = spec.worldB - pb;
        def.length = b2Distance(spec.worldA, spec.worldB);
        mirrorAnchors(mirror, spec.worldA.x, spec.worldA.y, spec.worldB.x, spec.worldB.y);
        break;
    case 2:
        // Offsets in the bodies' own axes, turned into world points only to measure the length.
        // Unrotated bodies at (0, 0) and (4, 0) with offsets (1, 0) and (-1, 0) get a length of 2.
        def.localAnchorA.Set(spec.x1, spec.y1);
        def.localAnchorB.Set(spec.x2, spec.y2);
        def.length = b2Distance(a->GetWorldPoint(def.localAnchorA), b->GetWorldPoint(def.localAnchorB));
        mirrorAnchors(mirror, spec.x1, spec.y1, spec.x2, spec.y2);
        break;
    default:
        // Any other coordType ties the origins at a fixed length of 1; the table's offsets reach
        // only the mirror.
        def.localAnchorA.SetZero();
        def.localAnchorB.SetZero();
        def.length = 1.0f;
        mirrorAnchors(mirror, spec.x1, spec.y1, spec.x2, spec.y2);
        break;
    }
    mirror.setNumber("frequency", def.frequencyHz);
    mirror.setNumber("dampingRatio", def.dampingRatio);
    // A number here, while the other physics joints mirror a boolean. Lua counts 0 as true, so a
    // script has to compare the value.
    mirror.setNumber("collideConnected", spec.collideConnected ? 1.0f : 0.0f);
    return m_objects.world()->CreateJoint(&def);
}

b2Joint* Joints::createWeldJoint(const JointSpec& spec, b2Body* a, b2Body* b, lua::LuaTable& mirror)
{
    // The weld point is midway between the two anchors, whatever coordType says: world anchors (1,
    // 0) and (3, 2) are welded at (2, 1).
    const b2Vec2 p = a->GetWorldPoint(b2Vec2(spec.x1, spec.y1));
    const b2Vec2 q = b->GetWorldPoint(b2Vec2(spec.x2, spec.y2));
    b2WeldJointDef def;
    def.Initialize(a, b, 0.5f * (p + q));
    def.collideConnected = spec.collideConnected;
    // These are the offsets from the table. Unless coordType is 2, the next mirrorJoints replaces
    // them with world points.
    mirrorAnchors(mirror, spec.x1, spec.y1, spec.x2, spec.y2);
    mirror.setBoolean("collideConnected", spec.collideConnected);
    return m_objects.world()->CreateJoint(&def);
}

b2Joint* Joints::createRevoluteJoint(const JointSpec& spec, b2Body* a, b2Body* b, lua::LuaTable& mirror)
{
    // Without a limit range in the table the joint gets 0 to pi, half a turn, which takes effect
    // only once the limit is switched on.
    const MotorSettings s = readMotorSettings(spec.table, {false, 0.0f, 10000.0f, false, 0.0f, 3.14159274f});
    b2RevoluteJointDef def;
    // The pivot comes from the first body's offset alone; x2 and y2 go no further than the mirror.
    def.Initialize(a, b, a->GetWorldPoint(b2Vec2(spec.x1, spec.y1)));
    def.enableMotor = s.motor;
    def.motorSpeed = s.speed;
    def.maxMotorTorque = s.most;
    def.enableLimit = s.limit;
    def.lowerAngle = s.lower;
    def.upperAngle = s.upper;
    def.collideConnected = spec.collideConnected;
    mirrorMotor(mirror, s);
    mirrorLimit(mirror, s);
    // Goes to the mirror alone, as the physics joint has no such setting; the reversing itself is
    // done by checkJointLimits.
    mirror.setBoolean("backAndForth", TableFields::booleanOr(spec.table, "backAndForth", false));
    mirrorAnchors(mirror, spec.x1, spec.y1, spec.x2, spec.y2);
    mirror.setBoolean("collideConnected", spec.collideConnected);
    return m_objects.world()->CreateJoint(&def);
}

b2Joint* Joints::createPrismaticJoint(const JointSpec& spec, b2Body* a, b2Body* b, lua::LuaTable& mirror)
{
    const lua::LuaTable& table = spec.table;
    const b2Vec2 axis(TableFields::numberOr(table, "worldAxisX", 0.0f),
                      TableFields::numberOr(table, "worldAxisY", 0.0f));
    // With the motor on and a speed of 0, the joint holds its place with a force of up to 10000
    // until it is given a speed. The default travel is 0 to 5.
    const MotorSettings s = readMotorSettings(table, {true, 0.0f, 10000.0f, true, 0.0f, 5.0f});
    b2PrismaticJointDef def;
    // Initialize takes the axis in world coordinates and stores it in the first body's frame, so
    // the sliding direction turns with that body.
    def.Initialize(a, b, a->GetWorldPoint(b2Vec2(spec.x1, spec.y1)), axis);
    def.enableLimit = s.limit;
    def.lowerTranslation = s.lower;
    def.upperTranslation = s.upper;
    def.enableMotor = s.motor;
    def.motorSpeed = s.speed;
    def.maxMotorForce = s.most;
    def.collideConnected = spec.collideConnected;
    mirrorLimit(mirror, s);
    mirrorMotor(mirror, s);
    mirrorAnchors(mirror, spec.x1, spec.y1, spec.x2, spec.y2);
    mirror.setNumber("worldAxisX", axis.x);
    mirror.setNumber("worldAxisY", axis.y);
    mirror.setBoolean("collideConnected", spec.collideConnected);
    mirror.setBoolean("backAndForth", TableFields::booleanOr(table, "backAndForth", true));
    return m_objects.world()->CreateJoint(&def);
}

void Joints::mirrorLink(const JointSpec& spec, lua::LuaTable& mirror)
{
    mirrorAnchors(mirror, spec.x1, spec.y1, spec.x2, spec.y2);
    // Nothing counts down yet: dropJointRecords reads this value back from the mirror when the
    // first end is removed.
    mirror.setNumber("destroyTimer", TableFields::numberOr(spec.table, "destroyTimer", 1.0f));
}

// --- Parameters and limits ---------------------------------------------------

int Joints::setJointParameters(lua::LuaState* state)
{
    const lua::LuaTable table = state->toTable(1);
    const std::string name = table.getString("name");
    // Searches the physics joints only, so the name of a link changes nothing. If several records
    // share the name, the first is taken.
    const auto it = std::find_if(m_joints.begin(), m_joints.end(),
                                 [&name](const jointData& record) { return record.name == name; });
    if (it == m_joints.end() || !it->joint)
        return 0;
    lua::LuaTable mirror = m_objectsTable.getTable("joints").getTable(name);

    // Each key given with its type changes the joint and its mirror.
    const auto changeNumber = [&table, &mirror](const char* key, const auto& set) {
        float value = 0.0f;
        if (TableFields::readNumber(table, key, &value)) {
            set(value);
            mirror.setNumber(key, value);
        }
    };
    const auto changeBoolean = [&table, &mirror](const char* key, const auto& set) {
        bool value = false;
        if (TableFields::readBoolean(table, key, &value)) {
            set(value);
            mirror.setBoolean(key, value);
        }
    };
    // A distance joint has no motor or limit, so those keys are ignored and do not appear in its
    // mirror either.
    if (it->joint->GetType() == e_distanceJoint) {
        b2DistanceJoint* joint = static_cast<b2DistanceJoint*>(it->joint);
        changeNumber("frequency", [joint](float v) { joint->SetFrequency(v); });
        changeNumber("dampingRatio", [joint](float v) { joint->SetDampingRatio(v); });
        return 0;
    }
    // Empty for a weld joint, which has no parameters to change here.
    MotorJoint joint(it->joint);
    if (!joint)
        return 0;
    changeBoolean("motor", [&joint](bool on) { joint.enableMotor(on); });
    changeNumber("motorSpeed", [&joint](float v) { joint.setMotorSpeed(v); });
    changeNumber("maxTorque", [&joint](float v) { joint.setMaxMotor(v); });
    changeBoolean("limit", [&joint](bool on) { joint.enableLimit(on); });
    // SetLimits takes both bounds at once, so the one not being changed is read back from the
    // joint.
    changeNumber("lowerLimit", [&joint](float v) { joint.setLimits(v, joint.upperLimit()); });
    changeNumber("upperLimit", [&joint](float v) { joint.setLimits(joint.lowerLimit(), v); });
    return 0;
}

void Joints::checkJointLimits(std::string name)
{
    for (const jointData& record : m_joints) {
        if (record.name != name || !record.joint)
            continue;
        MotorJoint joint(record.joint);
        if (!joint || !joint.isLimitEnabled() || !joint.isMotorEnabled())
            continue;
        const float speed = joint.motorSpeed();
        const float value = joint.position();
        // Testing the direction along with the bound keeps the motor from reversing on successive
        // calls. With limits 0 to 5 and a speed of 2, a position of 5.01 sets the speed to -2. On
        // the next call 5.01 is still past the upper limit, but the speed is now negative, so
        // nothing changes until the position comes down to 0.
        if ((speed > 0.0f && value >= joint.upperLimit()) || (speed < 0.0f && value <= joint.lowerLimit()))
            joint.setMotorSpeed(-speed);
    }
}

void Joints::destroyJointLua(std::string name)
{
    // A flush can reach back into the record lists through the removal methods, so it is done
    // before the loops start indexing them.
    m_objects.flushRemovals();
    for (size_t i = 0; i < m_joints.size(); ++i) {
        if (m_joints[i].name == name) {
            // Copied out first, because erasing the record shifts the later ones into its place.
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

void Joints::mirrorJoints()
{
    // Looked up at the first joint that needs it, so a level without joints can do without the
    // table.
    lua::LuaTable joints;
    for (const jointData& record : m_joints) {
        // With coordType 2 the mirror holds offsets in the bodies' own axes. They stay right while
        // the bodies move, and world points must not overwrite them.
        if (!record.joint || record.coordType == 2)
            continue;
        if (joints.isEmpty())
            joints = m_objectsTable.getTable("joints");
        const b2Vec2 a = record.joint->GetAnchorA();
        const b2Vec2 b = record.joint->GetAnchorB();
        lua::LuaTable mirror = joints.getTable(record.name);
        mirrorAnchors(mirror, a.x, a.y, b.x, b.y);
    }
}

// --- Removals of objects -------------------------------------------------------

void Joints::bodyRemoved(b2Body* body)
{
    // Has to run while the body still has its joint list. Box2D destroys a body's joints along
    // with it, so the records and queued pointers that refer to them are dropped first; otherwise
    // they would dangle. No joint is destroyed here, which is why edge->next stays valid.
    for (b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next) {
        b2Joint* joint = edge->joint;
        m_doomedJoints.erase(std::remove(m_doomedJoints.begin(), m_doomedJoints.end(), joint), m_doomedJoints.end());
        // After an erase i stays put, because the next record has moved into its slot.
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
    // Works by name where bodyRemoved works by body. Links have no physics joint, so this is the
    // way they are found.
    dropJointRecords(name, armTimers);
}

void Joints::flushingRemovals()
{
    // Swapped into a local list, because destroyPhysicsJoint appends to m_doomedJoints when the
    // world is locked and would otherwise change the vector under the loop.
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
    // Links have no physics joint, so dropping their records is enough.
    m_links.clear();
}

// --- Records -----------------------------------------------------------------

void Joints::eraseJointRecord(std::vector<jointData>& list, size_t index)
{
    // The mirror goes first, while the record still holds its name, and the test allows for a
    // "joints" table that no longer exists. The physics joint is left alone: a caller that wants
    // it destroyed has to copy its pointer before calling this.
    if (m_objectsTable.isTable("joints"))
        m_objectsTable.getTable("joints").remove(list[index].name);
    list.erase(list.begin() + std::ptrdiff_t(index));
}

void Joints::destroyPhysicsJoint(b2Joint* joint)
{
    if (!joint)
        return;
    // The queue holds a joint once, even if it is given up twice within one step, for example when
    // both of its ends are removed.
    if (m_objects.world()->IsLocked()) {
        // Destroyed after the step (flushRemovals).
        if (std::find(m_doomedJoints.begin(), m_doomedJoints.end(), joint) == m_doomedJoints.end())
            m_doomedJoints.push_back(joint);
        return;
    }
    // Only a joint the world still has: one that went with a body is gone.
    for (b2Joint* j = m_objects.world()->GetJointList(); j; j = j->GetNext()) {
        // The pointer is compared but not followed until a match is found, so the search itself
        // does not touch a joint that is already gone.
        if (j == joint) {
            m_objects.world()->DestroyJoint(joint);
            return;
        }
    }
}

void Joints::dropJointRecords(const std::string& name, bool armTimers)
{
    // Links work one way: losing end1 can arm the timer of the object at end2, while losing end2
    // only drops the link. Physics joints go when either end does.
    for (size_t i = 0; i < m_links.size();) {
        const jointData& link = m_links[i];
        if (link.end1 == name) {
            GameObject* second = armTimers ? m_objects.findObject(link.end2) : nullptr;
            if (second) {
                // Stays 0 when the mirror or its key is missing, so the object then expires in the
                // next timer pass. Reading the mirror instead of the record lets scripts change
                // the time after creation; a value of 1 lasts about 30 frames at a dt of 1/30.
                float seconds = 0.0f;
                if (m_objectsTable.isTable("joints")) {
                    const lua::LuaTable joints = m_objectsTable.getTable("joints");
                    if (joints.isTable(link.name))
                        TableFields::readNumber(joints.getTable(link.name), "destroyTimer", &seconds);
                }
                second->destroyTimerActive = true;
                second->destroyTimer = seconds;
            }
            // Has to come after the timer is read, because it removes the mirror holding
            // destroyTimer. The reference link must not be used past this call.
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
            // The record goes before the joint, so m_joints holds no pointer to a destroyed joint,
            // and a joint queued during a step is no longer mirrored.
            eraseJointRecord(m_joints, i);
            destroyPhysicsJoint(joint);
        } else {
            ++i;
        }
    }
}
