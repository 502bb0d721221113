#pragma once

extern "C" {
#include "lua.h"
}

namespace lua
{

class LuaState;

// Remembers the stack top and puts it back when the scope ends, also while an
// exception unwinds.
class LuaStackRestore
{
public:
    explicit LuaStackRestore(LuaState* state);
    explicit LuaStackRestore(lua_State* lua) : m_lua(lua), m_top(lua_gettop(lua)) {}
    ~LuaStackRestore() { lua_settop(m_lua, m_top); }

    LuaStackRestore(const LuaStackRestore&) = delete;
    LuaStackRestore& operator=(const LuaStackRestore&) = delete;

private:
    lua_State* m_lua;
    int m_top;
};

} // namespace lua
