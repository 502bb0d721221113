// The one look into the interpreter's internals: whether the stack has room
// without growing, which would allocate outside any protected call.
extern "C" {
#include "lstate.h"
}

namespace lua
{

bool stackHasRoom(lua_State* lua, int n)
{
    return lua->stack_last - lua->top > n;
}

} // namespace lua
