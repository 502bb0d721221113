#pragma once

#include "lua/LuaTable.h"

// Typed reads of a script table's fields: a value counts only when it has the
// expected Lua type, so a number in a string is no number here. Types are
// lua::LuaState::TYPE_* values (the same numbers as Lua's LUA_T*).
class TableFields
{
public:
    // The Lua type of t[key]; TYPE_NIL when absent.
    static int type(const lua::LuaTable& t, const char* key);
    // *out = t[key] when it is a number (a boolean); false, *out unchanged,
    // otherwise.
    static bool readNumber(const lua::LuaTable& t, const char* key, float* out);
    static bool readBoolean(const lua::LuaTable& t, const char* key, bool* out);
    // t[key], or fallback when it is not a number (a boolean).
    static float numberOr(const lua::LuaTable& t, const char* key, float fallback);
    static bool booleanOr(const lua::LuaTable& t, const char* key, bool fallback);
    // to[key] = from[key], set raw, when that value has the given type.
    static void copyTyped(const lua::LuaTable& from, lua::LuaTable& to, const char* key, int type);
};
