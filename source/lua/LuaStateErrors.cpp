// LuaState: error conversion, the exception hand-over between natives and the
// calls into Lua, stack text and the support of native dispatch.
#include "lua/LuaState.h"

#include "lua/LuaStackRestore.h"

extern "C" {
#include "lauxlib.h"
}

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lua
{

namespace
{

// The error value that stands for a parked native exception; only its
// address matters.
char s_markerKey;

const int STACK_LEVELS = 10;
const int STACK_LINE_SIZE = 512;

// The text of an error value: strings and numbers as Lua converts them, other
// values by kind.
std::string errorText(lua_State* L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TSTRING: {
        size_t length = 0;
        const char* s = lua_tolstring(L, index, &length);
        return std::string(s, length);
    }
    case LUA_TNUMBER:
        return LuaState::numberText(lua_tonumber(L, index));
    case LUA_TNONE:
    case LUA_TNIL:
        return "nil";
    case LUA_TBOOLEAN:
        return lua_toboolean(L, index) ? "true" : "false";
    default:
        return std::string("(error object is a ") +
               LuaState::toString(static_cast<LuaState::Type>(lua_type(L, index))) + " value)";
    }
}

} // namespace

bool stackHasRoom(lua_State* lua, int n);

int LuaState::trampoline(lua_State* lua)
{
    ProtectedBody* body = static_cast<ProtectedBody*>(lua_touserdata(lua, -1));
    lua_pop(lua, 1);
    return body->run(lua, body->body);
}

int LuaState::protectedCall(lua_State* lua, ProtectedBody* body, int nargs, int nresults)
{
    reserveStack(lua, 2 + (nresults > 0 ? nresults : 0));
    const int base = lua_gettop(lua) - nargs;
    lua_rawgeti(lua, LUA_REGISTRYINDEX, ownerOf(lua)->m_trampolineRef);
    lua_insert(lua, base + 1);
    lua_pushlightuserdata(lua, body);
    if (lua_pcall(lua, nargs + 1, nresults, 0) != 0)
        throwError(lua);
    return lua_gettop(lua) - base;
}

int LuaState::growStack(lua_State* lua)
{
    const int n = *static_cast<const int*>(lua_touserdata(lua, 1));
    lua_checkstack(lua, n + 4);
    return 0;
}

bool LuaState::checkStack(lua_State* lua, int n)
{
    if (!stackHasRoom(lua, n) && lua_cpcall(lua, growStack, &n) != 0)
        throwError(lua);
    return lua_checkstack(lua, n) != 0;
}

void LuaState::reserveStack(lua_State* lua, int n)
{
    if (!checkStack(lua, n))
        throw LuaException(lang::Format("Lua stack overflow{0}", getStackTrace(lua)));
}

int LuaState::reference(lua_State* lua)
{
    int ref = LUA_NOREF;
    protect(lua, 1, 0, [&ref](lua_State* L) {
        ref = luaL_ref(L, LUA_REGISTRYINDEX);
        return 0;
    });
    return ref;
}

bool LuaState::isMarker(lua_State* lua, int index)
{
    return lua_type(lua, index) == LUA_TLIGHTUSERDATA && lua_touserdata(lua, index) == &s_markerKey;
}

LuaState* LuaState::ownerOf(lua_State* lua)
{
    void* owner = nullptr;
    return lua_getallocf(lua, &owner) == allocate ? static_cast<LuaState*>(owner) : nullptr;
}

std::string LuaState::numberText(lua_Number value)
{
    char buffer[LUAI_MAXNUMBER2STR];
    std::snprintf(buffer, sizeof buffer, LUA_NUMBER_FMT, static_cast<double>(value));
    return buffer;
}

void LuaState::parkException(lua_State* lua, std::exception_ptr exception) noexcept
{
    if (LuaState* owner = ownerOf(lua))
        owner->m_pending = std::move(exception);
}

void LuaState::raiseParked(lua_State* lua)
{
    lua_checkstack(lua, 1);
    lua_pushlightuserdata(lua, &s_markerKey);
    lua_error(lua);
    // lua_error does not return; this only keeps the compiler informed.
    std::abort();
}

void LuaState::throwError(lua_State* lua)
{
    if (isMarker(lua, -1)) {
        lua_pop(lua, 1);
        std::exception_ptr exception;
        if (LuaState* owner = ownerOf(lua)) {
            exception = owner->m_pending;
            owner->m_pending = nullptr;
        }
        if (exception)
            std::rethrow_exception(exception);
        throw LuaException(lang::Format("Lua error raised for a native exception that was lost{0}",
                                        getStackTrace(lua)));
    }
    const std::string text = errorText(lua, -1);
    lua_pop(lua, 1);
    throw LuaException(lang::Format("{0}{1}", text, getStackTrace(lua)));
}

// Only reached for an error outside every protected call, which the bridge
// itself never makes; Lua has already reset its call stack then.
int LuaState::handleError(lua_State* lua)
{
    throw LuaException(lang::Format("{0}{1}", errorText(lua, -1), getStackTrace(lua)));
}

// The scripts' error(message [, level]): the level is ignored and no position
// is prefixed; the text carries the call stack of the point of the call.
int LuaState::errorFunction(lua_State* lua)
{
    return nativeBoundary(lua, [lua]() -> int {
        throw LuaException(lang::Format("{0}{1}", errorText(lua, 1), getStackTrace(lua)));
    });
}

// The scripts' pcall, xpcall and coroutine.resume: as Lua's own, except that an
// error standing for a native exception is passed on, not returned. These run
// no C++ code with destructors, so Lua errors may leave them.
int LuaState::pcallFunction(lua_State* lua)
{
    luaL_checkany(lua, 1);
    const int status = lua_pcall(lua, lua_gettop(lua) - 1, LUA_MULTRET, 0);
    if (status != 0 && isMarker(lua, -1))
        return lua_error(lua);
    lua_pushboolean(lua, status == 0);
    lua_insert(lua, 1);
    return lua_gettop(lua);
}

int LuaState::xpcallHandler(lua_State* lua)
{
    if (isMarker(lua, 1))
        return 1;
    lua_pushvalue(lua, lua_upvalueindex(1));
    lua_insert(lua, 1);
    lua_call(lua, lua_gettop(lua) - 1, 1);
    return 1;
}

int LuaState::xpcallFunction(lua_State* lua)
{
    luaL_checkany(lua, 2);
    lua_settop(lua, 2);
    lua_pushcclosure(lua, xpcallHandler, 1);
    lua_insert(lua, 1);
    const int status = lua_pcall(lua, 0, LUA_MULTRET, 1);
    if (status != 0 && isMarker(lua, -1))
        return lua_error(lua);
    lua_pushboolean(lua, status == 0);
    lua_replace(lua, 1);
    return lua_gettop(lua);
}

int LuaState::resumeFunction(lua_State* lua)
{
    const int n = lua_gettop(lua);
    lua_checkstack(lua, 1);
    lua_pushvalue(lua, lua_upvalueindex(1));
    lua_insert(lua, 1);
    lua_call(lua, n, LUA_MULTRET);
    if (lua_type(lua, 1) == LUA_TBOOLEAN && !lua_toboolean(lua, 1) && isMarker(lua, 2)) {
        lua_settop(lua, 2);
        return lua_error(lua);
    }
    return lua_gettop(lua);
}

void LuaState::installScriptFunctions()
{
    lua_pushstring(m_lua, "pcall");
    lua_pushcclosure(m_lua, pcallFunction, 0);
    lua_rawset(m_lua, LUA_GLOBALSINDEX);
    lua_pushstring(m_lua, "xpcall");
    lua_pushcclosure(m_lua, xpcallFunction, 0);
    lua_rawset(m_lua, LUA_GLOBALSINDEX);
    lua_pushstring(m_lua, "coroutine");
    lua_rawget(m_lua, LUA_GLOBALSINDEX);
    if (lua_istable(m_lua, -1)) {
        lua_pushstring(m_lua, "resume");
        lua_pushstring(m_lua, "resume");
        lua_rawget(m_lua, -3);
        lua_pushcclosure(m_lua, resumeFunction, 1);
        lua_rawset(m_lua, -3);
    }
    lua_pop(m_lua, 1);
}

std::string LuaState::getStackTrace(lua_State* lua)
{
    std::string text;
    int lines = 0;
    lua_Debug ar;
    for (int level = 1; level <= STACK_LEVELS; ++level) {
        if (!lua_getstack(lua, level, &ar) || !lua_getinfo(lua, "Snl", &ar))
            break;
        if (lines == 0)
            text += "\nCall stack:\n";
        const char* source = ar.source ? ar.source : "?";
        char line[STACK_LINE_SIZE];
        const int n = std::snprintf(line, sizeof line, "%s(%i)\n", source, ar.currentline);
        if (n >= static_cast<int>(sizeof line)) {
            // A chunk named by its own text: keep its start and mark the cut.
            char tail[32];
            const int t = std::snprintf(tail, sizeof tail, "...(%i)\n", ar.currentline);
            const int keep = static_cast<int>(sizeof line) - 1 - t;
            std::memcpy(line, source, keep);
            std::memcpy(line + keep, tail, t + 1);
        }
        text += line;
        ++lines;
    }
    if (lines == 0)
        return " (call stack not available)";
    return text + "(end)\n";
}

void LuaState::getDispatchData(lua_State* lua, LuaState** state, LuaFunctor* functor)
{
    // The main thread is the common case and needs no registry look-up.
    LuaState* owner = ownerOf(lua);
    if (owner && owner->m_lua == lua) {
        *state = owner;
    } else {
        lua_pushlightuserdata(lua, lua);
        lua_rawget(lua, LUA_REGISTRYINDEX);
        *state = static_cast<LuaState*>(lua_touserdata(lua, -1));
        lua_pop(lua, 1);
    }
    for (int i = 0; i < LuaFunctor::WORDS; ++i)
        functor->words[i] = lua_touserdata(lua, lua_upvalueindex(i + 1));
}

void* LuaState::getThisPtr(lua_State* lua, int index)
{
    LuaStackRestore guard(lua);
    if (lua_type(lua, index) == LUA_TTABLE) {
        lua_rawgeti(lua, index, 0);
        if (lua_type(lua, -1) == LUA_TLIGHTUSERDATA)
            return lua_touserdata(lua, -1);
        throw LuaException(lang::Format(
            "Failed to get this pointer because table at stack index {0} has no user data zero element {1}", index,
            getStackTrace(lua)));
    }
    const Type found = lua_type(lua, index) >= LUA_TNIL && lua_type(lua, index) <= LUA_TTHREAD
                           ? static_cast<Type>(lua_type(lua, index))
                           : TYPE_INVALID;
    throw LuaException(lang::Format("Failed to get this pointer because value at stack index {0} is {1} {2}", index,
                                    toString(found), getStackTrace(lua)));
}

LuaState::NativeCall::NativeCall(lua_State* lua) : m_state(nullptr)
{
    getDispatchData(lua, &m_state, &m_functor);
    if (!m_state) {
        // A coroutine the scripts made: no entry of its own.
        LuaState* owner = ownerOf(lua);
        if (!owner)
            throw LuaException(lang::Format("No Lua state for a native call{0}", getStackTrace(lua)));
        m_view.reset(new LuaState(owner, lua, BorrowTag()));
        m_state = m_view.get();
    }
    if (!m_functor.words[0])
        throw LuaException(
            lang::Format("Native function called after its object was destroyed{0}", getStackTrace(lua)));
}

} // namespace lua
