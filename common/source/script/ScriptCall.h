#pragma once

#include "lang/Format.h"
#include "lua/LuaException.h"
#include "lua/LuaObject.h"

namespace script
{

// Calls the script function stored under name in the scripts' environment,
// unprotected, as the host's own callScript does: one that is not defined
// throws lua::LuaException "Script function {0} is not defined"; what the
// function raises passes through.
template <class... Args> void callScript(lua::LuaObject& env, const char* name, const Args&... args)
{
    // Lua's own message for calling nil does not say what was called.
    if (env.isNil(name))
        throw lua::LuaException(lang::Format("Script function {0} is not defined", name));
    env.call(name, args...);
}

} // namespace script
