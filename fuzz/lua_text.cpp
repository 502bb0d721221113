// The Lua-text reader (levels, saves, settings): any text run as a table's chunk
// under tight instruction and memory limits, then written back and read again.

#include "FuzzSupport.h"

#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A state per input: what one input leaves for the collector would make every
    // later input look like a leak to libFuzzer's per-input check.
    lua::LuaState state;
    fuzz::expectThrowable([&] {
        lua::LuaTable table(&state);
        io::ByteArrayInputStream in(data, int(size));
        lua::LuaReadBudget budget(20000, 4u << 20);
        table.read(in, budget);
        io::ByteArrayOutputStream out;
        table.write(out, 0, false);
        lua::LuaTable again(&state);
        io::ByteArrayInputStream text(out.data().data(), out.size());
        lua::LuaReadBudget againBudget(2000000, 64u << 20);
        again.read(text, againBudget);
    });
    return 0;
}
