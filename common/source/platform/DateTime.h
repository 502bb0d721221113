#pragma once

#include "lua/LuaTable.h"

#include <ctime>

namespace lua
{
class LuaState;
}

// The scripts' date natives. A date table is {year, month, day, hour,
// minutes, seconds}; the current one is in local time, and differences are
// taken in standard time, so that days come out whole across a change of the
// clocks. Holds nothing but the state its tables are made in.
class DateTime
{
public:
    explicit DateTime(lua::LuaState* state) : m_state(state) {}

    // Native "getCurrentTime": the local date now.
    lua::LuaTable getCurrentTime();
    // Raw natives over two date tables: {days, hours, minutes, seconds} of the
    // absolute difference, and the signed difference in seconds.
    int getTimeDifference(lua::LuaState* state);
    int getTimeDifferenceInSeconds(lua::LuaState* state);
    // The calendar time of a date table, read as standard time (no daylight
    // saving); -1 when no time_t holds it.
    static time_t readDate(const lua::LuaTable& date);

private:
    lua::LuaState* m_state;
};
