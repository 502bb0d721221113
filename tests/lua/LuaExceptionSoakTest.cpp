/*
 * Sends a thousand exceptions through one interpreter and checks that it still works. Soaker
 * supplies natives that throw or call back into the scripts, and SCRIPTS supplies scenario
 * functions that must each end in an exception reaching C++. The test cycles through them,
 * compares the stack top after each round and lets the scripts test their own error handling at
 * intervals. The soaker table must be global before the scripts are loaded, because they add a
 * function to it.
 */
#include "lua/LuaObject.h"
#include "lua/LuaState.h"
#include "lua/LuaTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using lua::LuaException;
using lua::LuaObject;
using lua::LuaState;
using luatest::run;

namespace
{

// Natives that fail in several ways and call back into the scripts.
class Soaker : public LuaObject
{
public:
    explicit Soaker(LuaState* state) : LuaObject(state)
    {
        registerLuaMethod("throwStd", this, &Soaker::throwStd);
        registerLuaMethod("throwLua", this, &Soaker::throwLua);
        // Registered with typed arguments, so strict(1, 'x') fails during conversion, before the
        // method body runs. The others receive the state and read the stack themselves.
        registerMethod("strict", this, &Soaker::strict);
        registerLuaMethod("reenter", this, &Soaker::reenter);
        registerLuaMethod("reenterAndCatch", this, &Soaker::reenterAndCatch);
    }

    int throwStd(LuaState*) { throw std::runtime_error("std"); }
    int throwLua(LuaState*) { throw LuaException(lang::Format("lua")); }
    float strict(float a, float b) { return a + b; }
    // Calls the script function soaker.inner(depth) from inside a native.
    int reenter(LuaState* state)
    {
        const float depth = state->toNumber(1);
        call("inner", depth);
        return 0;
    }
    // As reenter, but the native itself catches what the script raised.
    int reenterAndCatch(LuaState* state)
    {
        const float depth = state->toNumber(1);
        // By the time the handler runs, the script frames below this call are unwound, and the
        // native must still be able to push a result.
        try {
            call("inner", depth);
        } catch (const std::exception&) {
            state->pushBoolean(true);
            return 1;
        }
        state->pushBoolean(false);
        return 1;
    }
};

// Failures from natives and from error() pass through pcall, xpcall and coroutines up to C++,
// while a runtime error such as nil + i is caught by pcall. For inner, depth 0 throws from a
// native and a negative depth calls error. So reenter(2) goes through inner(2), inner(1) and
// inner(0) before it throws.
const char* const SCRIPTS = R"(
function soaker.inner(depth)
    if depth <= 0 then
        local kind = depth == 0 and 'std' or 'error'
        if kind == 'std' then soaker.throwStd() end
        error('deep')
    end
    soaker.reenter(depth - 1)
end
scenarios = {
    function() soaker.throwStd() end,
    function() soaker.throwLua() end,
    function() pcall(soaker.throwLua) end,
    function() error('plain') end,
    function() pcall(function() pcall(error, 'nested') end) end,
    function() soaker.strict(1, 'x') end,
    function() soaker.reenter(2) end,
    function() pcall(soaker.reenter, 1) end,
    function() soaker.inner(-1) end,
    function() xpcall(soaker.throwStd, function(m) return m end) end,
    function() coroutine.resume(coroutine.create(function() soaker.throwLua() end)) end,
    function() coroutine.wrap(function() pcall(error, 'wrapped') end)() end,
    function() local t = setmetatable({}, {__index = function() soaker.throwStd() end}) return t.x end,
    function() table.sort({3, 2, 1}, function(a, b) soaker.throwLua() end) end,
}
function survivors(i)
    -- Runtime errors stay catchable, and a native that catches carries on.
    local ok = pcall(function() return nil + i end)
    local caught = soaker.reenterAndCatch(1)
    return (not ok) and caught
end
)";

} // namespace

// A thousand exceptions from natives and from error(), some crossing script
// pcalls, coroutines and nested native -> Lua -> native -> Lua calls: the
// interpreter stays usable, the stack top stays put and no reference leaks.
TEST(LuaExceptionSoak, ThousandExceptionsLeaveTheInterpreterSound)
{
    LuaState state;
    lua_State* L = state.getLuaState();
    Soaker soaker(&state);
    state.globals().setTable("soaker", soaker);
    run(state, SCRIPTS);
    // Counted after the scripts are loaded, so what they hold themselves is part of the baseline.
    const int registry = luatest::liveRegistryEntries(state);
    const int top = state.top();
    const int scenarios = state.globals().getTable("scenarios").size();
    ASSERT_EQ(14, scenarios);

    int thrown = 0;
    for (int i = 0; i < 1000; ++i) {
        // Lua lists start at 1: i = 0 and i = 14 both pick scenario 1, and i = 13 picks 14.
        const int scenario = i % scenarios + 1;
        try {
            // Declared inside the try block, so the handle is released before the stack top is
            // compared.
            lua::LuaTable list = state.globals().getTable("scenarios");
            list.pushMember(scenario);
            state.call(0, 0);
            ADD_FAILURE() << "scenario " << scenario << " did not throw";
        } catch (const std::exception&) {
            ++thrown;
        }
        ASSERT_EQ(top, state.top()) << "scenario " << scenario;
        if (i % 50 == 0) {
            // The call leaves its result on the stack; the guard restores the top at the end of
            // the block.
            lua::LuaStackRestore guard(&state);
            state.globals().pushMember("survivors");
            state.pushNumber(float(i));
            state.call(1, 1);
            ASSERT_TRUE(state.toBoolean(-1)) << "after " << i;
        }
    }
    EXPECT_EQ(1000, thrown);
    EXPECT_EQ(top, state.top());
    EXPECT_EQ(registry, luatest::liveRegistryEntries(state));

    // Deep nesting right after the soak: no stale C-call count.
    run(state, "function depth(n) if n == 0 then return 0 end return 1 + select(2, pcall(depth, n - 1)) end\n"
               "deepest = depth(150)");
    // Each level adds 1 to the second result of pcall, which follows its true, so 150 nested
    // levels give 150.
    EXPECT_EQ(150.0f, luatest::globalNumber(state, "deepest"));
    // The comma operator runs the script first and then reads the global it set.
    EXPECT_EQ(7.0f, (run(state, "sum = soaker.strict(3, 4)"), luatest::globalNumber(state, "sum")));
    lua_gc(L, LUA_GCCOLLECT, 0);
}
