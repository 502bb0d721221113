#include "lua/LuaTextLimits.h"

// The interpreter's own limits.
extern "C" {
#include "llimits.h"
#include "lopcodes.h"
}

#include <climits>
#include <cstdint>

namespace lua
{

const int LuaTextLimits::CALLER_LEVELS = 10;
const int LuaTextLimits::HELD_ITEMS = LFIELDS_PER_FLUSH - 1;
const size_t LuaTextLimits::OPERAND_CONSTANTS = MAXINDEXRK + 1;

LuaTextLimits LuaTextLimits::readable(size_t bytes)
{
    LuaTextLimits limits;
    // A chunk is one syntax level, each table one more and the values of the
    // innermost one more, out of LUAI_MAXCCALLS.
    limits.nesting = LUAI_MAXCCALLS - 2 - CALLER_LEVELS;
    // A function's constants are indexed by an instruction's Bx operand.
    limits.constants = MAXARG_Bx;
    // A function may use registers up to, not including, MAXSTACK.
    limits.registers = MAXSTACK - 1;
    limits.bytes = bytes;
    return limits;
}

LuaTextLimits LuaTextLimits::takenToWriteBack(size_t bytes)
{
    LuaTextLimits limits = readable(bytes);
    limits.nesting = TAKEN_NESTING;
    limits.constants -= CONSTANT_ROOM;
    limits.bytes = bytes > BYTE_ROOM ? bytes - BYTE_ROOM : 0;
    return limits;
}

LuaTextLimits LuaTextLimits::unlimited(size_t bytes)
{
    LuaTextLimits limits;
    limits.nesting = INT_MAX;
    limits.constants = SIZE_MAX;
    limits.registers = INT_MAX;
    limits.bytes = bytes;
    return limits;
}

} // namespace lua
