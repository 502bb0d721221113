#pragma once

#include "lua/LuaState.h"
#include "lua/LuaValue.h"

extern "C" {
#include "lua.h"
}

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

namespace lua
{

// Reads arguments 1 to N with their strict conversions (all of them, in
// order, before the method runs; extra arguments are ignored), calls the
// method and pushes its result. Returns the number of results: 1, or 0 for
// void.
template <class R> class ReturnValue
{
public:
    template <class T, class... Args> static int callMethod(LuaState* state, T* object, R (T::*method)(Args...))
    {
        return invoke(state, object, method, std::index_sequence_for<Args...>());
    }

private:
    template <class T, class... Args, std::size_t... I>
    static int invoke(LuaState* state, T* object, R (T::*method)(Args...), std::index_sequence<I...>)
    {
        // A braced list is evaluated left to right: argument 1 is read first.
        std::tuple<std::decay_t<Args>...> args{LuaValue<std::decay_t<Args>>::read(state, int(I) + 1)...};
        const std::decay_t<R> result = (object->*method)(std::move(std::get<I>(args))...);
        LuaValue<std::decay_t<R>>::push(state->getLuaState(), result);
        return 1;
    }
};

template <> class ReturnValue<void>
{
public:
    template <class T, class... Args> static int callMethod(LuaState* state, T* object, void (T::*method)(Args...))
    {
        return invoke(state, object, method, std::index_sequence_for<Args...>());
    }

private:
    template <class T, class... Args, std::size_t... I>
    static int invoke(LuaState* state, T* object, void (T::*method)(Args...), std::index_sequence<I...>)
    {
        (void)state;
        std::tuple<std::decay_t<Args>...> args{LuaValue<std::decay_t<Args>>::read(state, int(I) + 1)...};
        (object->*method)(std::move(std::get<I>(args))...);
        return 0;
    }
};

// The lua_CFunction of a typed native: finds the state and the bound method,
// converts the arguments and the result. Exceptions reach the native caller
// of the Lua call (see lua::LuaState).
template <class T, class M> class LuaRawMethodDispatcher;

template <class T, class R, class... Args> class LuaRawMethodDispatcher<T, R (T::*)(Args...)>
{
public:
    using Method = R (T::*)(Args...);

    static int dispatch(lua_State* lua)
    {
        return LuaState::nativeBoundary(lua, [lua]() -> int {
            const LuaState::NativeCall call(lua);
            return ReturnValue<R>::template callMethod<T, Args...>(
                call.state(), call.functor().template object<T>(), call.functor().template method<Method>());
        });
    }
};

} // namespace lua
