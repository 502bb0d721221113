#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{

const int LOOP_STEPS = 100000;

void readText(lua::LuaState& state, const std::string& text)
{
    lua::LuaTable table(&state);
    io::ByteArrayInputStream in(text.data(), int(text.size()));
    table.read(in);
}

// A loop in table text: what the read's budget (its hook, every few
// instructions) costs a run that is all instructions.
void BM_ReadTextLoop(benchmark::State& bench)
{
    lua::LuaState state;
    const std::string text = "n = 0 for i = 1, " + std::to_string(LOOP_STEPS) + " do n = n + i end";
    for (auto _ : bench)
        readText(state, text);
    bench.SetItemsProcessed(bench.iterations() * LOOP_STEPS);
}

// A save of the game's size (a few settings, the scores of 24 levels), read
// and checked to write back as it was read.
void BM_ReadSaveAndWriteBack(benchmark::State& bench)
{
    lua::LuaState state;
    const std::string build = "volume = 0.8 audioEnabled = true language = 'en_EN' fullscreen = false";
    std::string text;
    {
        lua::LuaTable table(&state);
        io::ByteArrayInputStream in(build.data(), int(build.size()));
        table.read(in);
        for (int i = 1; i <= 24; ++i) {
            lua::LuaTable level(&state);
            level.setNumber("score", float(1000 * i));
            level.setNumber("stars", float(i % 4));
            table.setTable("level" + std::to_string(i), level);
        }
        io::ByteArrayOutputStream out;
        table.write(out, 0, false);
        text.assign(out.data().begin(), out.data().end());
    }
    const std::vector<unsigned char> bytes(text.begin(), text.end());
    for (auto _ : bench) {
        lua::LuaTable table(&state);
        io::ByteArrayInputStream in(text.data(), int(text.size()));
        table.read(in);
        lua::LuaReadBudget budget;
        benchmark::DoNotOptimize(
            table.readBack(bytes, "save", lua::LuaTextLimits::takenToWriteBack(size_t(16) << 20), budget).isEmpty());
    }
}

} // namespace

BENCHMARK(BM_ReadTextLoop);
BENCHMARK(BM_ReadSaveAndWriteBack);
