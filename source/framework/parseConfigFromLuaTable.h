#pragma once

#include "framework/App.h"

namespace lua
{
class LuaTable;
}

namespace framework
{

// Copies every key of table that is present with the right type into config
// and leaves the other fields as they are. Numbers are truncated toward zero;
// "orientation" and "autoOrientations" are in degrees (90, 180, 270, any other
// value 0); "autoOrientations" and "renderer" (short renderer names, unknown
// ones skipped) are read from index 1 up to the first entry of another type
// and appended. String keys accept numbers and number keys numeric strings, as
// lua::LuaTable reads them. Raises nothing of its own.
void parseConfigFromLuaTable(App::Configuration& config, const lua::LuaTable& table);

} // namespace framework
