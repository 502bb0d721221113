#pragma once

#include "lua/LuaTable.h"

class b2Contact;
class CollisionTable;
class GameObject;
class GameObjects;

namespace lua
{
class LuaObject;
}

// What happens when two objects first touch: damage against the strengths in
// objects.world, broken blocks into deadBlocks, the Vorp slowed by what it
// broke, the block score, and the scripts' vorpCollision and blockCollision.
// The collision table runs it as the begin handler of every pair.
//
// Works on the level's objects.world and deadBlocks (taken by each level
// load) and on the host's copy of blockTable; until a level load has taken
// them it does nothing.
class DamageRule
{
public:
    // env is the scripts' environment (scoreTable, the callbacks); blockTable
    // is the host's copy of the scripts' blockTable, which the host keeps up
    // to date; table tells whether contacts are ignored. All must outlive the
    // rule.
    DamageRule(lua::LuaObject& env, const lua::LuaTable& blockTable, GameObjects& objects,
               const CollisionTable& table);

    DamageRule(const DamageRule&) = delete;
    DamageRule& operator=(const DamageRule&) = delete;

    // Takes objects.world, then deadBlocks, from the scripts' environment;
    // either throws lua::LuaException when it is not a table, the first
    // keeping its new value when the second throws.
    void takeLevelTables();

    // The rule for one contact; its failures pass to the caller.
    void basicBeginContact(b2Contact* contact);

private:
    void vorpBlockDamage(b2Contact* contact, GameObject* vorp, GameObject* block);
    void blockBlockDamage(GameObject* a, GameObject* b);

    lua::LuaObject& m_env;
    const lua::LuaTable& m_blockTable;
    GameObjects& m_objects;
    const CollisionTable& m_table;
    lua::LuaTable m_objectsWorld;
    lua::LuaTable m_deadBlocks;
};
