#include "lua/LuaException.h"

namespace lua
{

LuaException::~LuaException() {}

} // namespace lua
