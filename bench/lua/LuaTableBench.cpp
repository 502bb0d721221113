#include "lua/LuaState.h"
#include "lua/LuaTable.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

// Field access through a table handle: string keys are made inside Lua, so
// their reads and writes run in a protected call; int keys do not need one.
void BM_TableReadByStringKey(benchmark::State& bench)
{
    lua::LuaState state;
    lua::LuaTable table(&state);
    table.setNumber("speed", 2.5f);
    float sum = 0;
    for (auto _ : bench)
        sum += table.getNumber("speed");
    benchmark::DoNotOptimize(sum);
}

void BM_TableReadByIntKey(benchmark::State& bench)
{
    lua::LuaState state;
    lua::LuaTable table(&state);
    table.setNumber(1, 2.5f);
    float sum = 0;
    for (auto _ : bench)
        sum += table.getNumber(1);
    benchmark::DoNotOptimize(sum);
}

void BM_TableWriteByStringKey(benchmark::State& bench)
{
    lua::LuaState state;
    lua::LuaTable table(&state);
    float value = 0;
    for (auto _ : bench)
        table.setNumber("speed", value += 1);
}

void BM_TableHandleMadeAndReleased(benchmark::State& bench)
{
    lua::LuaState state;
    for (auto _ : bench) {
        lua::LuaTable table(&state);
        benchmark::DoNotOptimize(table.isEmpty());
    }
}

void BM_PushAndPopString(benchmark::State& bench)
{
    lua::LuaState state;
    const std::string text = "a level name";
    for (auto _ : bench) {
        state.pushString(text);
        state.pop(1);
    }
}

} // namespace

BENCHMARK(BM_TableReadByStringKey);
BENCHMARK(BM_TableReadByIntKey);
BENCHMARK(BM_TableWriteByStringKey);
BENCHMARK(BM_TableHandleMadeAndReleased);
BENCHMARK(BM_PushAndPopString);
