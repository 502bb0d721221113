/*
 * Keeps a Lua function reachable from C++ through a slot in the Lua registry. A negative m_ref
 * marks an empty handle, which copies, assigns and destroys without touching Lua but throws when
 * called or pushed.
 */
#include "lua/LuaFunction.h"

#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"

extern "C" {
#include "lauxlib.h"
}

namespace lua
{

namespace
{

// Puts the referenced value on the stack and registers it again, so that source and copy can be
// released independently.
int takeReference(lua_State* L, int ref)
{
    LuaState::reserveStack(L, 1);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    return LuaState::reference(L);
}

} // namespace

LuaFunction::LuaFunction() : m_state(nullptr), m_ref(-1) {}

LuaFunction::LuaFunction(LuaState* state, int index) : m_state(nullptr), m_ref(-1)
{
    // Both members start out empty, so a null state leaves a valid empty handle.
    if (state)
        state->toValue(index, *this);
}

LuaFunction::LuaFunction(const LuaFunction& other) : lang::Object(other), m_state(other.m_state), m_ref(-1)
{
    if (other.m_ref >= 0)
        m_ref = takeReference(m_state->getLuaState(), other.m_ref);
}

LuaFunction& LuaFunction::operator=(const LuaFunction& other)
{
    int ref = -1;
    // Taken before the old reference is released, which keeps self-assignment working.
    if (other.m_ref >= 0)
        ref = takeReference(other.m_state->getLuaState(), other.m_ref);
    if (m_ref >= 0)
        luaL_unref(m_state->getLuaState(), LUA_REGISTRYINDEX, m_ref);
    m_state = other.m_state;
    m_ref = ref;
    return *this;
}

LuaFunction::~LuaFunction()
{
    if (m_ref >= 0)
        luaL_unref(m_state->getLuaState(), LUA_REGISTRYINDEX, m_ref);
}

void LuaFunction::operator()() const
{
    if (m_ref < 0 || !m_state)
        throw LuaException(lang::Format("Call of an empty Lua function handle"));
    lua_State* L = m_state->getLuaState();
    LuaStackRestore guard(L);
    if (!LuaState::checkStack(L, 1))
        throw LuaException(lang::Format("Lua stack overflow"));
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
    m_state->call(0, 0);
}

void LuaFunction::getRef() const
{
    if (m_ref < 0 || !m_state)
        throw LuaException(lang::Format("Use of an empty Lua function handle"));
    lua_State* L = m_state->getLuaState();
    if (!LuaState::checkStack(L, 1))
        throw LuaException(lang::Format("Lua stack overflow"));
    // Stays on the stack for the caller, unlike in operator(), where the call consumes it.
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
}

} // namespace lua
