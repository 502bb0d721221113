/*
 * Unwraps a LuaState here because the header only forward-declares that class.
 */
#include "lua/LuaStackRestore.h"

#include "lua/LuaState.h"

namespace lua
{

LuaStackRestore::LuaStackRestore(LuaState* state) : LuaStackRestore(state->getLuaState()) {}

} // namespace lua
