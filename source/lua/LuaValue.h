#pragma once

#include "lua/LuaState.h"
#include "lua/LuaTable.h"

extern "C" {
#include "lua.h"
}

#include <string>
#include <type_traits>

namespace lua
{

// Conversions between Lua values and the native types of bound methods.
// Reads are strict (see lua::LuaState); each type reads with read(state,
// index) and pushes with push(lua, value).
template <class T> struct LuaValue;

template <> struct LuaValue<float>
{
    static float read(LuaState* state, int index) { return state->toNumber(index); }
    static void push(lua_State* lua, float value) { lua_pushnumber(lua, value); }
};

template <> struct LuaValue<int>
{
    static int read(LuaState* state, int index) { return state->toInt(index); }
    static void push(lua_State* lua, int value) { lua_pushnumber(lua, static_cast<lua_Number>(value)); }
};

// The number truncated to an int, then its low 8 bits (300 gives 44).
template <> struct LuaValue<unsigned char>
{
    static unsigned char read(LuaState* state, int index)
    {
        return static_cast<unsigned char>(static_cast<unsigned>(state->toInt(index)) & 0xFFu);
    }
    static void push(lua_State* lua, unsigned char value) { lua_pushnumber(lua, value); }
};

template <> struct LuaValue<bool>
{
    static bool read(LuaState* state, int index) { return state->toBoolean(index); }
    static void push(lua_State* lua, bool value) { lua_pushboolean(lua, value); }
};

// Read up to the first zero byte; pushed whole.
template <> struct LuaValue<std::string>
{
    static std::string read(LuaState* state, int index) { return std::string(state->toString(index)); }
    static void push(lua_State* lua, const std::string& value) { LuaState::pushString(lua, value); }
};

// An empty handle pushes nil.
template <> struct LuaValue<LuaTable>
{
    static LuaTable read(LuaState* state, int index) { return state->toTable(index); }
    static void push(lua_State* lua, const LuaTable& value) { LuaState::pushTable(lua, &value); }
};

template <class> struct LuaUnsupportedType : std::false_type
{
};

// One argument of a call into Lua: numbers of any arithmetic type go in as
// floats, a const char* up to its first zero byte (null gives nil).
template <class A> void pushArgument(lua_State* lua, const A& value)
{
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, bool>)
        lua_pushboolean(lua, value);
    else if constexpr (std::is_arithmetic_v<D>)
        lua_pushnumber(lua, static_cast<lua_Number>(value));
    else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>)
        LuaState::pushString(lua, static_cast<const char*>(value));
    else if constexpr (std::is_same_v<D, std::string>)
        LuaState::pushString(lua, value);
    else if constexpr (std::is_base_of_v<LuaTable, D>)
        LuaState::pushTable(lua, &value);
    else
        static_assert(LuaUnsupportedType<D>::value, "no Lua conversion for this argument type");
}

} // namespace lua
