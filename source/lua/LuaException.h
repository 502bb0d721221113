#pragma once

#include "lang/Exception.h"

namespace lua
{

// Every failure of the Lua bridge: runtime errors, script error() calls,
// strict type checks and compile errors.
class LuaException : public lang::Exception
{
public:
    LuaException() {}
    explicit LuaException(const lang::Format& message) : lang::Exception(message) {}
    LuaException(const LuaException& other) = default;
    LuaException& operator=(const LuaException& other) = default;
    ~LuaException() override;
};

} // namespace lua
