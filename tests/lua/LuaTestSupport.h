#pragma once

#include "lua/LuaState.h"

extern "C" {
#include "lua.h"
}

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace luatest
{

// Runs a chunk named "test" in the globals.
inline void run(lua::LuaState& state, const std::string& code, const std::string& name = "test")
{
    state.compile(code.data(), static_cast<int>(code.size()), name, nullptr);
}

// The message of the lua::LuaException that running code throws, or
// "<no exception>".
inline std::string failure(lua::LuaState& state, const std::string& code, const std::string& name = "test")
{
    try {
        run(state, code, name);
    } catch (const lua::LuaException& e) {
        return e.what();
    }
    return "<no exception>";
}

// Registry entries that hold something other than a number: references,
// library tables and state entries. luaL_ref's free list is made of numbers.
inline int liveRegistryEntries(lua::LuaState& state)
{
    lua_State* L = state.getLuaState();
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        if (lua_type(L, -1) != LUA_TNUMBER)
            ++count;
        lua_pop(L, 1);
    }
    return count;
}

inline std::string globalString(lua::LuaState& state, const char* name)
{
    return state.globals().getString(name);
}

inline float globalNumber(lua::LuaState& state, const char* name)
{
    return state.globals().getNumber(name);
}

} // namespace luatest
