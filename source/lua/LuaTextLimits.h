#pragma once

#include <cstddef>

namespace lua
{

// What a Lua-text table may hold: the one place that says it, for the writer
// (which refuses only what the parser would not read back) and for the
// readers of texts that their owner writes back after adding to them (which
// take less, so that the additions still write).
struct LuaTextLimits
{
    // Tables inside tables: in "a = {b = {}}" the table under b is 2 deep.
    int nesting;
    // Different strings and numbers of the whole text, keys and values alike,
    // and true and false inside tables: the constants of its one function.
    size_t constants;
    // Registers the parser may need for the text's table constructors, in
    // whatever order a walk of the table gives its entries.
    int registers;
    // Bytes of text.
    size_t bytes;

    // Everything the parser reads back, read by a caller at most
    // CALLER_LEVELS calls deep, in text of at most bytes.
    static LuaTextLimits readable(size_t bytes);
    // What a reader takes when the table is to be written back, with entries
    // its owner adds, within readable(bytes): less by the room below.
    static LuaTextLimits takenToWriteBack(size_t bytes);
    // Any table in text of at most bytes: for plain exports, which the game
    // never reads. (The writer's guard of its own stack still refuses tables
    // nested thousands deep.)
    static LuaTextLimits unlimited(size_t bytes);

    // Calls from C (lua_call, a native that reads) that may stand around a
    // read: each takes one of the parser's syntax levels.
    static const int CALLER_LEVELS;
    // The parser holds up to this many items of a list in registers before it
    // stores them (LFIELDS_PER_FLUSH - 1).
    static const int HELD_ITEMS;
    // Constants that an instruction can name as an operand (MAXINDEXRK + 1):
    // a key or value among them needs no register.
    static const size_t OPERAND_CONSTANTS;

    // The room takenToWriteBack keeps below readable for the sample game's
    // additions before it saves: 4 settings, 2 play-data numbers, and the
    // score and stars of each of its 6 levels: under 30 constants, well under
    // a kilobyte of text, 2 deep, and each entry read with fewer registers
    // than any table already there. The room is many times that, for more
    // levels and settings to come.
    static const size_t CONSTANT_ROOM = 12143;
    static const size_t BYTE_ROOM = size_t(1) << 20;
    // Far past any save the game writes, and far below the parser's levels.
    static const int TAKEN_NESTING = 100;
};

} // namespace lua
