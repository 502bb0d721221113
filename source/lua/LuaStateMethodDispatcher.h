#pragma once

#include "lua/LuaState.h"

extern "C" {
#include "lua.h"
}

namespace lua
{

// The lua_CFunction of a raw native: the method reads its arguments and
// pushes its results through the state and returns their count, or
// state->yield(n).
template <class T> class LuaStateMethodDispatcher
{
public:
    using Method = int (T::*)(LuaState*);

    static int dispatch(lua_State* lua)
    {
        int yieldResults = 0;
        const int results = LuaState::nativeBoundary(lua, [lua, &yieldResults]() -> int {
            const LuaState::NativeCall call(lua);
            LuaState* state = call.state();
            const int n = (call.functor().template object<T>()->*call.functor().template method<Method>())(state);
            if (n < 0)
                yieldResults = state->takeYieldRequest();
            return n;
        });
        // Yielding here, once the native's C++ frames are gone.
        if (results < 0)
            return lua_yield(lua, yieldResults);
        return results;
    }
};

} // namespace lua
