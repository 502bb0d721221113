/*
 * Measures the cost of calls between Lua and C++ in both directions. For calls out of Lua, a setup
 * chunk stores a bound method, a plain C function or a Lua function in the global target, and one
 * shared script loop calls it, so the figures differ only by the callee. For calls into Lua, an
 * empty function is run through the wrapper's handle and through the raw C interface.
 */
#include "lua/LuaFunction.h"
#include "lua/LuaObject.h"
#include "lua/LuaState.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

#include <benchmark/benchmark.h>

#include <string>

namespace
{

const int CALLS_PER_RUN = 1000;

class Adder : public lua::LuaObject
{
public:
    explicit Adder(lua::LuaState* state) : LuaObject(state) { registerMethod("add", this, &Adder::add); }
    float add(float a, float b) { return a + b; }
};

// The same work as Adder::add, written against the C interface by hand.
int handWrittenAdd(lua_State* L)
{
    lua_pushnumber(L, lua_tonumber(L, 1) + lua_tonumber(L, 2));
    return 1;
}

void runChunk(lua::LuaState& state, const std::string& code)
{
    state.compile(code.data(), int(code.size()), "bench", nullptr);
}

// A script loop of CALLS_PER_RUN calls of the global function `name`.
void scriptCalls(benchmark::State& bench, const char* setup)
{
    lua::LuaState state;
    // Declared after state, so it is destroyed first, while the Lua state it points to still
    // exists.
    Adder adder(&state);
    state.globals().setTable("adder", adder);
    lua_register(state.getLuaState(), "handWrittenAdd", handWrittenAdd);
    // Runs after both globals are set, because the setup chunk reads one of them at once.
    runChunk(state, setup);
    // The local f keeps the global lookup of target out of the timed iterations; s grows by 1 per
    // call, so loop returns 1000.
    runChunk(state, "function loop() local f, s = target, 0 for i = 1, " + std::to_string(CALLS_PER_RUN) +
                        " do s = f(s, 1) end return s end");
    state.globals().pushMember("loop");
    lua::LuaFunction loop = state.toFunction(-1);
    state.pop(1);
    for (auto _ : bench)
        loop();
    bench.SetItemsProcessed(bench.iterations() * CALLS_PER_RUN);
}

void BM_ScriptCallsBoundMethod(benchmark::State& bench)
{
    scriptCalls(bench, "target = adder.add");
}

void BM_ScriptCallsHandWrittenCFunction(benchmark::State& bench)
{
    scriptCalls(bench, "target = handWrittenAdd");
}

// The loop with a Lua function of the same shape: the part of the figures
// above that is not the native call.
void BM_ScriptCallsLuaFunction(benchmark::State& bench)
{
    scriptCalls(bench, "target = function(a, b) return a + b end");
}

void BM_NativeCallsThroughLuaFunction(benchmark::State& bench)
{
    lua::LuaState state;
    runChunk(state, "function empty() end");
    state.globals().pushMember("empty");
    lua::LuaFunction f = state.toFunction(-1);
    state.pop(1);
    for (auto _ : bench)
        f();
}

void BM_NativeCallsWithRawLuaCall(benchmark::State& bench)
{
    lua::LuaState state;
    runChunk(state, "function empty() end");
    lua_State* L = state.getLuaState();
    lua_getglobal(L, "empty");
    // luaL_ref pops the function, leaving the stack balanced.
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : bench) {
        // lua_call consumes the function it calls, so each iteration pushes it again.
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_call(L, 0, 0);
    }
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

} // namespace

BENCHMARK(BM_ScriptCallsBoundMethod);
BENCHMARK(BM_ScriptCallsHandWrittenCFunction);
BENCHMARK(BM_ScriptCallsLuaFunction);
BENCHMARK(BM_NativeCallsThroughLuaFunction);
BENCHMARK(BM_NativeCallsWithRawLuaCall);
