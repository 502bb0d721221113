#pragma once

#include "lang/Object.h"

namespace lua
{

class LuaState;

// Handle to a Lua function, kept alive by a registry reference; copies take
// their own reference. The state must outlive every handle.
class LuaFunction : public lang::Object
{
public:
    LuaFunction();
    // References the function at a stack index of state (strict: anything but
    // a function throws lua::LuaException); a null state gives an empty handle.
    LuaFunction(LuaState* state, int index);
    LuaFunction(const LuaFunction& other);
    LuaFunction& operator=(const LuaFunction& other);
    ~LuaFunction() override;

    bool isEmpty() const { return m_ref < 0; }
    LuaState* luaState() const { return m_state; }

    // Calls the function with no arguments and no results. Lua failures and
    // exceptions of natives it runs arrive as C++ exceptions.
    void operator()() const;
    // Pushes the referenced function; throws on an empty handle.
    void getRef() const;

private:
    friend class LuaState;

    LuaState* m_state;
    int m_ref;
};

} // namespace lua
