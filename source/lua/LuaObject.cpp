/*
 * Builds the Lua table that stands for a native object, fills it with closures bound to that
 * object, and calls or resumes functions stored in it. Writes made while the object lives run
 * inside LuaState::protect, and a stack guard restores the top afterwards. The destructor cuts the
 * links back to the object, since scripts may keep the table longer.
 */
#include "lua/LuaObject.h"

namespace lua
{

LuaObject::LuaObject(LuaState* state) : LuaTable(state)
{
    lua_State* L = checkedLua();
    LuaStackRestore guard(L);
    const int ref = m_ref;
    const int globals = state->globals().m_ref;
    void* self = this;
    LuaState::protect(L, 0, 0, [ref, globals, self](lua_State* L) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushlightuserdata(L, self);
        lua_rawseti(L, -2, 0);
        lua_pushstring(L, "_G");
        lua_rawgeti(L, LUA_REGISTRYINDEX, globals);
        lua_rawset(L, -3);
        lua_pushstring(L, "this");
        lua_pushvalue(L, -2);
        lua_rawset(L, -3);
        return 0;
    });
}

LuaObject::~LuaObject()
{
    if (m_ref < 0 || !m_state)
        return;
    lua_State* L = m_state->getLuaState();
    try {
        if (!LuaState::checkStack(L, 6))
            return;
    } catch (...) {
        return;
    }
    LuaStackRestore guard(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
    const int table = lua_gettop(L);
    // Natives bound to this object get a null object word, which their
    // dispatcher refuses, instead of a dangling pointer.
    lua_pushnil(L);
    // Only upvalues change during the walk, not the table's keys, so lua_next stays valid.
    while (lua_next(L, table)) {
        if (lua_iscfunction(L, -1) && lua_getupvalue(L, -1, 1)) {
            const bool bound = lua_touserdata(L, -1) == static_cast<void*>(this) &&
                               lua_type(L, -1) == LUA_TLIGHTUSERDATA;
            lua_pop(L, 1);
            if (bound) {
                lua_pushlightuserdata(L, nullptr);
                lua_setupvalue(L, -2, 1);
            }
        }
        lua_pop(L, 1);
    }
    // A table that outlives the object must not keep its old address.
    lua_pushnil(L);
    lua_rawseti(L, table, 0);
}

void LuaObject::registerClosure(const char* name, const LuaFunctor* functor, lua_CFunction dispatch)
{
    lua_State* L = checkedLua();
    LuaStackRestore guard(L);
    const int ref = m_ref;
    LuaState::protect(L, 0, 0, [ref, name, functor, dispatch](lua_State* L) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushstring(L, name);
        // Pushed in order, words[0] becomes upvalue 1, the one the destructor compares with the
        // object and clears.
        for (int i = 0; i < LuaFunctor::WORDS; ++i)
            lua_pushlightuserdata(L, functor->words[i]);
        lua_pushcclosure(L, dispatch, LuaFunctor::WORDS);
        lua_rawset(L, -3);
        return 0;
    });
}

void LuaObject::call(const char* name)
{
    lua_State* L = checkedLua();
    LuaStackRestore guard(L);
    pushMember(name);
    m_state->call(0, 0);
}

// LuaState::resume throws on the main thread, so the object must be built on a state from
// newThread.
int LuaObject::resume(const char* name)
{
    lua_State* L = checkedLua();
    LuaStackRestore guard(L);
    pushMember(name);
    return m_state->resume(0);
}

} // namespace lua
