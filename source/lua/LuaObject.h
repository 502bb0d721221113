#pragma once

#include "lua/LuaFunctor.h"
#include "lua/LuaRawMethodDispatcher.h"
#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"
#include "lua/LuaStateMethodDispatcher.h"
#include "lua/LuaTable.h"
#include "lua/LuaValue.h"

extern "C" {
#include "lua.h"
}

namespace lua
{

// Base of a scriptable native class: a Lua table holding [0] = the object's
// address, _G = the globals, this = the table itself, the object's natives
// under their script names and whatever the scripts store. Natives are called
// with a dot and get no self argument.
class LuaObject : public LuaTable
{
public:
    // Throws lua::LuaException for a null state.
    explicit LuaObject(LuaState* state);
    // The table lives on while Lua refers to it; natives bound to this object
    // that are still in it then throw lua::LuaException when called.
    ~LuaObject() override;

    LuaObject(const LuaObject&) = delete;
    LuaObject& operator=(const LuaObject&) = delete;

    // t[name] = a closure of dispatch with the functor's words as upvalues 1
    // to 3; an existing entry is replaced.
    void registerClosure(const char* name, const LuaFunctor* functor, lua_CFunction dispatch);

    // A raw native: the method reads and pushes through the state and returns
    // the number of results.
    template <class T> void registerLuaMethod(const char* name, T* object, int (T::*method)(LuaState*))
    {
        const LuaFunctor functor(object, method);
        registerClosure(name, &functor, LuaStateMethodDispatcher<T>::dispatch);
    }

    // A typed native: arguments and result converted as in lua::LuaValue.
    template <class T, class R, class... Args>
    void registerMethod(const char* name, T* object, R (T::*method)(Args...))
    {
        const LuaFunctor functor(object, method);
        registerClosure(name, &functor, LuaRawMethodDispatcher<T, R (T::*)(Args...)>::dispatch);
    }

    // Calls the function stored raw under name in this table, with the
    // arguments converted in order; results are discarded. A missing function
    // throws lua::LuaException.
    void call(const char* name);
    template <class... Args> void call(const char* name, const Args&... args)
    {
        lua_State* L = checkedLua();
        LuaStackRestore guard(L);
        if (!LuaState::checkStack(L, static_cast<int>(sizeof...(Args)) + 2))
            throw LuaException(lang::Format("Lua stack overflow"));
        pushMember(name);
        (pushArgument(L, args), ...);
        luaState()->call(static_cast<int>(sizeof...(Args)), 0);
    }

    // Resumes this object's (coroutine) state with the function stored under
    // name: 0 when it finished, 1 when it yielded.
    int resume(const char* name);
};

} // namespace lua
