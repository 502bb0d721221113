/*
 * Owns a Lua interpreter and gives C++ code typed access to its stack, turning Lua errors into C++
 * exceptions. One state owns the interpreter, others wrap a thread made in it or borrow an
 * existing lua_State, and m_threadRef tells the three apart. Operations that may allocate or run a
 * metamethod go through protect. Made threads release themselves through the owner's stack, so the
 * owner must be destroyed last.
 */
#include "lua/LuaState.h"

#include "lua/LuaStackRestore.h"

extern "C" {
#include "lauxlib.h"
#include "lualib.h"
}

#include <climits>
#include <cmath>
#include <cstdlib>

namespace lua
{

namespace
{

struct LibraryRow
{
    const char* name;
    lua_CFunction opener;
};

} // namespace

// The debug library is left out on purpose: scripts must not reach into the
// engine's frames or the registry.
static const LibraryRow libsToOpen[] = {
    {"", luaopen_base},        {LUA_LOADLIBNAME, luaopen_package}, {LUA_TABLIBNAME, luaopen_table},
    {LUA_IOLIBNAME, luaopen_io}, {LUA_OSLIBNAME, luaopen_os},        {LUA_STRLIBNAME, luaopen_string},
    {LUA_MATHLIBNAME, luaopen_math}, {nullptr, nullptr}};

// Builds the owning state, with the globals handle made last. The destructor does not run when a
// constructor throws, so a failure after lua_newstate closes the interpreter here before the
// exception goes on.
LuaState::LuaState() : m_lua(nullptr), m_threadRef(OWNER_REF), m_owner(this), m_yieldResults(-1), m_memoryUsed(0), m_memoryLimit(0),
      m_budget(nullptr), m_memoryRefused(false), m_trampolineRef(LUA_NOREF)
{
    // The allocator's user data is the owning state: every thread of the
    // interpreter finds it in constant time (see ownerOf).
    m_lua = lua_newstate(allocate, this);
    if (!m_lua)
        throw LuaException(lang::Format("Failed to initialized Lua interpreter"));
    try {
        lua_atpanic(m_lua, handleError);
        // luaL_ref's free list lives at registry[0]; with the entry made now,
        // releasing a reference never allocates.
        lua_pushinteger(m_lua, 0);
        lua_rawseti(m_lua, LUA_REGISTRYINDEX, 0);
        lua_pushcclosure(m_lua, trampoline, 0);
        m_trampolineRef = luaL_ref(m_lua, LUA_REGISTRYINDEX);
        for (const LibraryRow* row = libsToOpen; row->opener; ++row) {
            lua_pushcclosure(m_lua, row->opener, 0);
            lua_pushstring(m_lua, row->name);
            // Lua 5.1 wants its openers run as Lua calls, not as plain C functions. Opener and
            // name are consumed, so the stack is level after each row.
            call(1, 0);
        }
        // This must follow the library loop: luaopen_base defines its own error function, which
        // would otherwise replace this one.
        lua_pushstring(m_lua, "error");
        lua_pushlightuserdata(m_lua, this);
        lua_pushcclosure(m_lua, errorFunction, 1);
        lua_rawset(m_lua, LUA_GLOBALSINDEX);
        installScriptFunctions();
        // The registry maps a lua_State address to its LuaState; the thread constructor adds such
        // an entry too, and dropThread clears it.
        lua_pushlightuserdata(m_lua, m_lua);
        lua_pushlightuserdata(m_lua, this);
        lua_rawset(m_lua, LUA_REGISTRYINDEX);
        checkType(LUA_GLOBALSINDEX, TYPE_TABLE);
        lua_pushvalue(m_lua, LUA_GLOBALSINDEX);
        m_globals = LuaTable::adoptTop(m_lua, this);
    } catch (...) {
        // lua_close frees the registry, so the handle is emptied first and no longer names a
        // reference when the members are destroyed.
        m_globals.m_ref = -1;
        m_pending = nullptr;
        lua_close(m_lua);
        throw;
    }
}

// Makes a thread in the parent's interpreter, sharing its globals. The registry reference in
// m_threadRef keeps the collector from freeing the thread while this object uses it.
LuaState::LuaState(lua_State* parent)
    : m_lua(nullptr), m_threadRef(LUA_NOREF), m_owner(ownerOf(parent)), m_yieldResults(-1), m_memoryUsed(0), m_memoryLimit(0),
      m_budget(nullptr), m_memoryRefused(false), m_trampolineRef(LUA_NOREF)
{
    if (!m_owner)
        throw LuaException(lang::Format("Failed to create a Lua thread: the parent has no owning state"));
    try {
        protect(parent, 0, 0, [this](lua_State* L) {
            m_lua = lua_newthread(L);
            m_threadRef = luaL_ref(L, LUA_REGISTRYINDEX);
            lua_pushlightuserdata(L, m_lua);
            lua_pushlightuserdata(L, this);
            lua_rawset(L, LUA_REGISTRYINDEX);
            return 0;
        });
    } catch (...) {
        // LUA_NOREF is negative, so this releases the thread only if luaL_ref had already stored
        // it.
        if (m_threadRef >= 0)
            luaL_unref(parent, LUA_REGISTRYINDEX, m_threadRef);
        throw;
    }
    try {
        reserveStack(m_lua, 1);
        lua_pushvalue(m_lua, LUA_GLOBALSINDEX);
        m_globals = LuaTable::adoptTop(m_lua, this);
    } catch (...) {
        // The destructor will not run for this object, so the thread's reference and registry
        // entry are given up here.
        dropThread();
        throw;
    }
}

// Wraps an existing lua_State without taking it over: it makes no thread reference or registry
// entry, and the destructor leaves the thread alone. The globals handle is tied to the owner, not
// to this object.
LuaState::LuaState(LuaState* owner, lua_State* lua, BorrowTag)
    : m_lua(lua), m_threadRef(BORROWED_REF), m_owner(owner), m_yieldResults(-1), m_memoryUsed(0), m_memoryLimit(0),
      m_budget(nullptr), m_memoryRefused(false), m_trampolineRef(LUA_NOREF)
{
    lua_pushvalue(m_lua, LUA_GLOBALSINDEX);
    m_globals = LuaTable::adoptTop(m_lua, owner);
}

// Keeps the interpreter's byte count in the owner and enforces its limit, where 0 means none. With
// 100 bytes used and a limit of 110, growing a block from 40 to 60 gives 100 - 40 + 60 = 120 and
// is refused; the null result makes Lua raise a memory error.
void* LuaState::allocate(void* ud, void* block, size_t oldSize, size_t newSize)
{
    LuaState* owner = static_cast<LuaState*>(ud);
    if (newSize == 0) {
        std::free(block);
        if (block)
            owner->m_memoryUsed -= oldSize;
        return nullptr;
    }
    // Lua's old size of a new block is not a size; shrinking never fails.
    const size_t held = block ? oldSize : 0;
    if (newSize > held && owner->m_memoryLimit != 0 &&
        owner->m_memoryUsed - held + newSize > owner->m_memoryLimit) {
        owner->m_memoryRefused = true;
        return nullptr;
    }
    void* result = std::realloc(block, newSize);
    if (result)
        owner->m_memoryUsed = owner->m_memoryUsed - held + newSize;
    return result;
}

// The globals handle is emptied while the interpreter is still open. Then an owner closes the
// interpreter, a made thread is dropped, and a borrowed one is left as it is.
LuaState::~LuaState()
{
    m_globals = LuaTable();
    if (m_threadRef == OWNER_REF) {
        m_pending = nullptr;
        lua_close(m_lua);
    } else if (m_threadRef != BORROWED_REF) {
        dropThread();
    }
}

// Clearing an existing registry entry and releasing a reference allocate
// nothing, so neither can fail inside Lua.
void LuaState::dropThread() noexcept
{
    // The owner's stack is used: this thread may be dead or suspended.
    lua_State* L = m_owner->m_lua;
    try {
        reserveStack(L, 2);
    } catch (...) {
        return;
    }
    lua_pushlightuserdata(L, m_lua);
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    luaL_unref(L, LUA_REGISTRYINDEX, m_threadRef);
}

LuaState* LuaState::newThread()
{
    return new LuaState(m_lua);
}

void LuaState::ensureStack(int extra) const
{
    reserveStack(m_lua, extra);
}

void LuaState::push(int index)
{
    ensureStack(1);
    lua_pushvalue(m_lua, index);
}

// The cast relies on Type having the same numbers as Lua's type constants. LUA_TNONE, given for an
// index past the top, is -1 and becomes TYPE_INVALID.
LuaState::Type LuaState::type(int index) const
{
    const int t = lua_type(m_lua, index);
    return t >= LUA_TNIL && t <= LUA_TTHREAD ? static_cast<Type>(t) : TYPE_INVALID;
}

const char* LuaState::toString(Type type)
{
    static const char* const NAMES[] = {"NIL",   "BOOLEAN", "LIGHTUSERDATA", "NUMBER", "STRING",
                                        "TABLE", "FUNCTION", "USERDATA",     "THREAD"};
    return type >= TYPE_NIL && type <= TYPE_THREAD ? NAMES[type] : "INVALID";
}

void LuaState::typeMismatch(int index, Type expected) const
{
    throw LuaException(lang::Format("Excepted type {0} at stack position {1} but found {2}{3}", toString(expected),
                                    index, toString(type(index)), getStackTrace(m_lua)));
}

void LuaState::incorrectType(int index) const
{
    throw LuaException(lang::Format("Incorrect table type at stack position {0} {1}", index, getStackTrace(m_lua)));
}

// Truncates toward zero and saturates: 2.9 gives 2, 1e10 gives INT_MAX. NaN has to be refused
// first, because it would pass both range tests and reach an undefined cast.
int LuaState::toInt(int index) const
{
    const float value = toNumber(index);
    if (std::isnan(value))
        throw LuaException(lang::Format("Expected an integer at stack position {0} but found NaN{1}", index,
                                        getStackTrace(m_lua)));
    // 2^31 is exact in float; every float below it converts without overflow.
    if (value >= 2147483648.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(value);
}

void* LuaState::toLightUserData(int index) const
{
    checkType(index, TYPE_LIGHTUSERDATA);
    return lua_touserdata(m_lua, index);
}

void* LuaState::toUserData(int index) const
{
    checkType(index, TYPE_USERDATA);
    return lua_touserdata(m_lua, index);
}

LuaTable LuaState::toTable(int index)
{
    checkType(index, TYPE_TABLE);
    ensureStack(1);
    lua_pushvalue(m_lua, index);
    return LuaTable::adoptTop(m_lua, handleState());
}

LuaFunction LuaState::toFunction(int index)
{
    LuaFunction function;
    toValue(index, function);
    return function;
}

// The new reference is made before the old one is released, so an exception on the way leaves
// function as it was. A negative m_ref marks an empty handle with nothing to release.
void LuaState::toValue(int index, LuaFunction& function)
{
    checkType(index, TYPE_FUNCTION);
    ensureStack(1);
    lua_pushvalue(m_lua, index);
    const int ref = reference(m_lua);
    if (function.m_ref >= 0)
        luaL_unref(function.m_state->m_lua, LUA_REGISTRYINDEX, function.m_ref);
    function.m_state = handleState();
    function.m_ref = ref;
}

lua_CFunction LuaState::toCFunction(int index) const
{
    if (!lua_iscfunction(m_lua, index))
        throw LuaException(lang::Format("Excepted type C-function at stack position {0} but found {1}", index,
                                        toString(type(index))));
    return lua_tocfunction(m_lua, index);
}

void LuaState::pushBoolean(bool value)
{
    ensureStack(1);
    lua_pushboolean(m_lua, value);
}

void LuaState::pushNumber(float value)
{
    ensureStack(1);
    lua_pushnumber(m_lua, value);
}

void LuaState::pushNil()
{
    ensureStack(1);
    lua_pushnil(m_lua);
}

void LuaState::pushLightUserData(void* pointer)
{
    ensureStack(1);
    lua_pushlightuserdata(m_lua, pointer);
}

void LuaState::pushCFunction(lua_CFunction function)
{
    pushCClosure(function, 0);
}

// The upvalues must already be on the stack, the first one lowest; the closure takes their place.
// Creating it allocates, hence the protected call.
void LuaState::pushCClosure(lua_CFunction function, int upvalues)
{
    protect(m_lua, upvalues, 1, [function, upvalues](lua_State* L) {
        lua_pushcclosure(L, function, upvalues);
        return 1;
    });
}

void LuaState::newTable()
{
    protect(m_lua, 0, 1, [](lua_State* L) {
        lua_createtable(L, 0, 0);
        return 1;
    });
}

void LuaState::pushString(const char* value)
{
    pushString(m_lua, value);
}

void LuaState::pushString(const std::string& value)
{
    pushString(m_lua, value);
}

// A null pointer becomes nil, which allocates nothing and needs only a free slot. Text is copied
// into Lua, which can run out of memory.
void LuaState::pushString(lua_State* lua, const char* value)
{
    if (!value) {
        reserveStack(lua, 1);
        lua_pushnil(lua);
        return;
    }
    protect(lua, 0, 1, [value](lua_State* L) {
        lua_pushstring(L, value);
        return 1;
    });
}

// Passing the length keeps zero bytes inside the string, where the const char* overload would stop
// at the first.
void LuaState::pushString(lua_State* lua, const std::string& value)
{
    const char* data = value.data();
    const size_t size = value.size();
    protect(lua, 0, 1, [data, size](lua_State* L) {
        lua_pushlstring(L, data, size);
        return 1;
    });
}

// A null or empty handle pushes nil. No stack room is reserved here, so the caller must have one
// free slot.
void LuaState::pushTable(lua_State* lua, const LuaTable* table)
{
    if (table && table->m_ref >= 0)
        lua_rawgeti(lua, LUA_REGISTRYINDEX, table->m_ref);
    else
        lua_pushnil(lua);
}

void LuaState::pushFunction(lua_State* lua, const LuaFunction* function)
{
    if (function && function->m_ref >= 0)
        lua_rawgeti(lua, LUA_REGISTRYINDEX, function->m_ref);
    else
        lua_pushnil(lua);
}

namespace
{

// Makes an index that still names the same value after more pushes: with 5 values, -1 becomes 5 -
// 1 + 1 = 5. Positive indexes and pseudo-indexes, at or below LUA_REGISTRYINDEX, do not move and
// are kept.
int absoluteIndex(lua_State* L, int index)
{
    return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
}

int getTableOperation(lua_State* L)
{
    lua_gettable(L, 1);
    return 1;
}

int setTableOperation(lua_State* L)
{
    lua_settable(L, 1);
    return 0;
}

int equalOperation(lua_State* L)
{
    lua_pushboolean(L, lua_equal(L, 1, 2));
    return 1;
}

int lessThanOperation(lua_State* L)
{
    lua_pushboolean(L, lua_lessthan(L, 1, 2));
    return 1;
}

bool hasMetatable(lua_State* L, int index)
{
    if (!lua_getmetatable(L, index))
        return false;
    lua_pop(L, 1);
    return true;
}

} // namespace

// Operations that may run a metamethod, and so raise a Lua error, go through
// a protected call of their own: a Lua error must never jump over the C++
// frames of the caller.
void LuaState::protectedOperation(lua_CFunction operation, int nargs, int nresults)
{
    // The top nargs values become the operation's indexes 1 to nargs, which the small functions
    // above count on.
    protect(m_lua, nargs, nresults, [operation](lua_State* L) { return operation(L); });
}

void LuaState::checkKey(lua_State* lua, int index)
{
    const int t = lua_type(lua, index);
    if (t == LUA_TNIL)
        throw LuaException(lang::Format("table index is nil{0}", getStackTrace(lua)));
    // The type is tested first because lua_tonumber would also try to convert a string, and a
    // string key is valid whatever its text.
    if (t == LUA_TNUMBER && std::isnan(lua_tonumber(lua, index)))
        throw LuaException(lang::Format("table index is NaN{0}", getStackTrace(lua)));
}

bool LuaState::equal(int index1, int index2)
{
    const int t1 = lua_type(m_lua, index1);
    const int t2 = lua_type(m_lua, index2);
    // Lua 5.1 tries __eq only between two tables or two userdata; other pairs cannot raise an
    // error and are compared directly.
    if (t1 != t2 || (t1 != LUA_TTABLE && t1 != LUA_TUSERDATA))
        return lua_equal(m_lua, index1, index2) != 0;
    ensureStack(3);
    LuaStackRestore guard(m_lua);
    // Both indexes are fixed before the pushes: with index2 at -1, the first push would make -1
    // name the copy of the other operand.
    const int a = absoluteIndex(m_lua, index1);
    const int b = absoluteIndex(m_lua, index2);
    lua_pushvalue(m_lua, a);
    lua_pushvalue(m_lua, b);
    protectedOperation(equalOperation, 2, 1);
    return lua_toboolean(m_lua, -1) != 0;
}

bool LuaState::lessThan(int index1, int index2)
{
    const int t1 = lua_type(m_lua, index1);
    const int t2 = lua_type(m_lua, index2);
    // Two numbers or two strings compare without a metamethod. Other pairs may run __lt or raise
    // an error, such as a number against nil.
    if (t1 == t2 && (t1 == LUA_TNUMBER || t1 == LUA_TSTRING))
        return lua_lessthan(m_lua, index1, index2) != 0;
    ensureStack(3);
    LuaStackRestore guard(m_lua);
    const int a = absoluteIndex(m_lua, index1);
    const int b = absoluteIndex(m_lua, index2);
    lua_pushvalue(m_lua, a);
    lua_pushvalue(m_lua, b);
    protectedOperation(lessThanOperation, 2, 1);
    return lua_toboolean(m_lua, -1) != 0;
}

void LuaState::getTable(int index)
{
    checkType(index, TYPE_TABLE);
    if (!hasMetatable(m_lua, index)) {
        lua_gettable(m_lua, index);
        return;
    }
    ensureStack(3);
    const int t = absoluteIndex(m_lua, index);
    lua_pushvalue(m_lua, t);
    // Turns key, table into table, key, the order getTableOperation expects.
    lua_insert(m_lua, -2);
    protectedOperation(getTableOperation, 2, 1);
}

void LuaState::rawGet(int index)
{
    checkType(index, TYPE_TABLE);
    lua_rawget(m_lua, index);
}

// Storing may grow the table, so even a raw store is protected.
void LuaState::setTable(int index)
{
    checkType(index, TYPE_TABLE);
    // With a metatable, __newindex may accept a nil or NaN key, so the check is left to the
    // protected call.
    if (!hasMetatable(m_lua, index))
        checkKey(m_lua, -2);
    ensureStack(3);
    const int t = absoluteIndex(m_lua, index);
    lua_pushvalue(m_lua, t);
    lua_insert(m_lua, -3);
    protectedOperation(setTableOperation, 3, 0);
}

void LuaState::rawSet(int index)
{
    checkType(index, TYPE_TABLE);
    // A raw store bypasses __newindex, so the key is checked with or without a metatable.
    checkKey(m_lua, -2);
    ensureStack(3);
    const int t = absoluteIndex(m_lua, index);
    lua_pushvalue(m_lua, t);
    lua_insert(m_lua, -3);
    protect(m_lua, 3, 0, [](lua_State* L) {
        lua_rawset(L, 1);
        return 0;
    });
}

void LuaState::rawGetI(int index, int n)
{
    checkType(index, TYPE_TABLE);
    lua_rawgeti(m_lua, index, n);
}

void LuaState::rawSetI(int index, int n)
{
    checkType(index, TYPE_TABLE);
    ensureStack(3);
    const int t = absoluteIndex(m_lua, index);
    lua_pushvalue(m_lua, t);
    lua_insert(m_lua, -2);
    protect(m_lua, 2, 0, [n](lua_State* L) {
        lua_rawseti(L, 1, n);
        return 0;
    });
}

// Expects the previous key on top, nil to begin. True replaces it with the next key and value,
// false just removes it; between calls the caller pops the value and keeps the key.
bool LuaState::next(int index)
{
    checkType(index, TYPE_TABLE);
    return nextEntry(m_lua, index);
}

// lua_next raises an error for a key that is not in the table. A nil key and
// a key with a value cannot fail; any other key (one cleared during the walk,
// or not in the table at all) is looked up in a protected call.
bool LuaState::nextEntry(lua_State* lua, int index)
{
    reserveStack(lua, 3);
    const int t = absoluteIndex(lua, index);
    bool safe = lua_isnil(lua, -1);
    if (!safe) {
        lua_pushvalue(lua, -1);
        lua_rawget(lua, t);
        safe = !lua_isnil(lua, -1);
        lua_pop(lua, 1);
    }
    if (safe)
        return lua_next(lua, t) != 0;
    lua_pushvalue(lua, t);
    lua_insert(lua, -2);
    // The call gives back two values or none, so the result count tells whether an entry was
    // found.
    return protect(lua, 2, LUA_MULTRET, [](lua_State* L) { return lua_next(L, 1) ? 2 : 0; }) != 0;
}

// The environment table on top is popped. A relative index counts it, so a function right below it
// is -2.
void LuaState::setFEnv(int index)
{
    checkType(index, TYPE_FUNCTION);
    checkType(-1, TYPE_TABLE);
    lua_setfenv(m_lua, index);
}

void LuaState::getFEnv(int index)
{
    checkType(index, TYPE_FUNCTION);
    ensureStack(1);
    lua_getfenv(m_lua, index);
}

// Function and arguments are consumed either way: success leaves nresults values in their place,
// failure ends in an exception.
void LuaState::call(int nargs, int nresults)
{
    if (lua_pcall(m_lua, nargs, nresults, 0) != 0)
        throwError(m_lua);
}

int LuaState::resume(int nargs)
{
    if (m_threadRef == OWNER_REF) {
        // Drops the function and its arguments, as a call would: for 2 arguments the top is set to
        // -4, which removes 3 values.
        lua_settop(m_lua, -nargs - 2);
        // lua_resume on the main thread would leave it dead or suspended.
        throw LuaException(lang::Format("Cannot resume the main Lua thread; use a state made by newThread"));
    }
    const int status = lua_resume(m_lua, nargs);
    if (status == 0)
        return 0;
    if (status == LUA_YIELD)
        return 1;
    throwError(m_lua);
}

// Stores the count for takeYieldRequest and returns -1 for the native to return. A real result
// count is not negative, so the two cannot be confused.
int LuaState::yield(int nresults)
{
    m_yieldResults = nresults < 0 ? 0 : nresults;
    return -1;
}

// Reads and clears the request together, so one request serves one yield. A stored 0 is a valid
// yield without values; only a negative value means yield was not called.
int LuaState::takeYieldRequest()
{
    const int n = m_yieldResults;
    m_yieldResults = -1;
    if (n < 0)
        throw LuaException(lang::Format("A native returned a negative result count without yielding{0}",
                                        getStackTrace(m_lua)));
    return n;
}

} // namespace lua
