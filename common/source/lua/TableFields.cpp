/*
 * Reads typed fields of script tables over the Lua stack, and copies them from one table to
 * another. A read puts the value on top of the stack, looks at its type before converting it, and
 * lets a stack guard set up beforehand drop whatever was pushed, on each way out.
 */
#include "lua/TableFields.h"

#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"

namespace
{

// Pushes t[key] for the reader; the guard pops it again.
int pushField(const lua::LuaTable& t, const char* key)
{
    t.pushMember(key);
    return t.luaState()->type(-1);
}

} // namespace

int TableFields::type(const lua::LuaTable& t, const char* key)
{
    lua::LuaStackRestore guard(t.luaState()->getLuaState());
    return pushField(t, key);
}

bool TableFields::readNumber(const lua::LuaTable& t, const char* key, float* out)
{
    lua::LuaStackRestore guard(t.luaState()->getLuaState());
    const bool ok = pushField(t, key) == lua::LuaState::TYPE_NUMBER;
    if (ok)
        *out = t.luaState()->toNumber(-1);
    return ok;
}

bool TableFields::readBoolean(const lua::LuaTable& t, const char* key, bool* out)
{
    lua::LuaStackRestore guard(t.luaState()->getLuaState());
    const bool ok = pushField(t, key) == lua::LuaState::TYPE_BOOLEAN;
    if (ok)
        *out = t.luaState()->toBoolean(-1);
    return ok;
}

float TableFields::numberOr(const lua::LuaTable& t, const char* key, float fallback)
{
    // The fallback goes in first; readNumber leaves it alone when the field is absent or of
    // another type.
    float value = fallback;
    readNumber(t, key, &value);
    return value;
}

bool TableFields::booleanOr(const lua::LuaTable& t, const char* key, bool fallback)
{
    bool value = fallback;
    readBoolean(t, key, &value);
    return value;
}

void TableFields::copyTyped(const lua::LuaTable& from, lua::LuaTable& to, const char* key, int type)
{
    lua_State* L = from.luaState()->getLuaState();
    lua::LuaStackRestore guard(L);
    if (pushField(from, key) != type)
        return;
    // The stack now holds value, table, key, so -3 is the value; once its copy is pushed, -3 is
    // the table, as lua_rawset needs.
    lua::LuaState::pushTable(L, &to);
    lua_pushstring(L, key);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
}
