#include "platform/DateTime.h"

#include "HostNumbers.h"
#include "lua/LuaState.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

lua::LuaTable DateTime::getCurrentTime()
{
    const time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    lua::LuaTable date(m_state);
    date.setNumber("year", float(local.tm_year + 1900));
    date.setNumber("month", float(local.tm_mon + 1));
    date.setNumber("day", float(local.tm_mday));
    date.setNumber("hour", float(local.tm_hour));
    date.setNumber("minutes", float(local.tm_min));
    date.setNumber("seconds", float(local.tm_sec));
    return date;
}

time_t DateTime::readDate(const lua::LuaTable& date)
{
    // Each field is truncated into the int range first; the offsets are then
    // taken in 64 bits, so a year or month at the end of the range does not
    // overflow (mktime refuses what no time_t can hold).
    const auto field = [](int64_t value) { return int(std::min<int64_t>(std::max<int64_t>(value, INT_MIN), INT_MAX)); };
    struct tm t = {};
    t.tm_year = field(int64_t(truncateToInt(date.getNumber("year"))) - 1900);
    t.tm_mon = field(int64_t(truncateToInt(date.getNumber("month"))) - 1);
    t.tm_mday = truncateToInt(date.getNumber("day"));
    t.tm_hour = date.isNumber("hour") ? truncateToInt(date.getNumber("hour")) : 0;
    t.tm_min = date.isNumber("minutes") ? truncateToInt(date.getNumber("minutes")) : 0;
    t.tm_sec = date.isNumber("seconds") ? truncateToInt(date.getNumber("seconds")) : 0;
    // Standard time all year: a day is always 86400 seconds, so the days
    // between two dates come out whole across a change of the clocks.
    t.tm_isdst = 0;
    return mktime(&t);
}

int DateTime::getTimeDifferenceInSeconds(lua::LuaState* state)
{
    const double seconds = difftime(readDate(state->toTable(1)), readDate(state->toTable(2)));
    // A double, so whole seconds stay exact whatever the span.
    lua_pushnumber(state->getLuaState(), lua_Number(seconds));
    return 1;
}

int DateTime::getTimeDifference(lua::LuaState* state)
{
    const double seconds = difftime(readDate(state->toTable(1)), readDate(state->toTable(2)));
    const int64_t d = int64_t(std::fabs(seconds));
    lua::LuaTable result(state);
    result.setNumber("days", float(d / 86400));
    result.setNumber("hours", float(d / 3600 % 24));
    result.setNumber("minutes", float(d / 60 % 60));
    result.setNumber("seconds", float(d % 60));
    lua::LuaState::pushTable(state->getLuaState(), &result);
    return 1;
}
