#pragma once

#include "lang/Object.h"
#include "lua/LuaException.h"
#include "lua/LuaFunction.h"
#include "lua/LuaFunctor.h"
#include "lua/LuaTable.h"

extern "C" {
#include "lua.h"
}

#include <exception>
#include <memory>
#include <string>
#include <type_traits>

namespace io
{
class InputStream;
}

namespace lua
{

class LuaReadBudget;

// The program's Lua interpreter, or a coroutine of it, and the one place where
// native code talks to the Lua C interface.
//
// Calls into Lua are made protected, and no C++ exception ever unwinds through
// Lua's own frames: every native entry point catches what its C++ code throws,
// parks the exception in the owning state and raises a Lua error carrying a
// marker; the scripts' pcall, xpcall and coroutine.resume pass the marker on,
// and the native call that started the Lua call rethrows the parked exception
// once Lua has unwound. To callers this looks like an unprotected call: Lua
// runtime errors, error(...) and failing natives arrive as exceptions, and a
// script's pcall does not catch error(...) or a failing native. The bridge's
// own operations that can raise a Lua error (allocating, walking a table) run
// in protected calls too, so running out of memory is a lua::LuaException.
class LuaState : public lang::Object
{
public:
    enum Type
    {
        TYPE_INVALID = -1,
        TYPE_NIL = 0,
        TYPE_BOOLEAN = 1,
        TYPE_LIGHTUSERDATA = 2,
        TYPE_NUMBER = 3,
        TYPE_STRING = 4,
        TYPE_TABLE = 5,
        TYPE_FUNCTION = 6,
        TYPE_USERDATA = 7,
        TYPE_THREAD = 8
    };

    // Opens the base, package, table, io, os, string and math libraries (not
    // debug) and replaces error, pcall, xpcall and coroutine.resume.
    LuaState();
    // A state on a new coroutine of parent, sharing its libraries.
    explicit LuaState(lua_State* parent);
    ~LuaState() override;

    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    // A new coroutine state; the caller owns it.
    LuaState* newThread();

    lua_State* getLuaState() const { return m_lua; }

    // Stack.
    int top() const { return lua_gettop(m_lua); }
    void setTop(int index) { lua_settop(m_lua, index); }
    void pop(int n) { lua_settop(m_lua, -n - 1); }
    void push(int index);
    void remove(int index) { lua_remove(m_lua, index); }
    void insert(int index) { lua_insert(m_lua, index); }
    void replace(int index) { lua_replace(m_lua, index); }
    int status() const { return lua_status(m_lua); }

    // Tests (no type check).
    Type type(int index) const;
    bool isNil(int index) const { return lua_type(m_lua, index) == LUA_TNIL; }
    bool isBoolean(int index) const { return lua_type(m_lua, index) == LUA_TBOOLEAN; }
    bool isTable(int index) const { return lua_type(m_lua, index) == LUA_TTABLE; }
    bool isFunction(int index) const { return lua_type(m_lua, index) == LUA_TFUNCTION; }
    bool isLightUserData(int index) const { return lua_type(m_lua, index) == LUA_TLIGHTUSERDATA; }
    // A number or a string convertible to one.
    bool isNumber(int index) const { return lua_isnumber(m_lua, index) != 0; }
    // A string or a number.
    bool isString(int index) const { return lua_isstring(m_lua, index) != 0; }
    bool isCFunction(int index) const { return lua_iscfunction(m_lua, index) != 0; }
    // Full or light userdata.
    bool isUserData(int index) const { return lua_isuserdata(m_lua, index) != 0; }
    // With metamethods; a failing metamethod throws.
    bool equal(int index1, int index2);
    bool lessThan(int index1, int index2);
    bool rawEqual(int index1, int index2) const { return lua_rawequal(m_lua, index1, index2) != 0; }

    // Strict reads: the exact type or lua::LuaException, also where Lua would
    // convert (nil is no boolean, a numeric string no number, a number no
    // string).
    bool toBoolean(int index) const
    {
        checkType(index, TYPE_BOOLEAN);
        return lua_toboolean(m_lua, index) != 0;
    }
    float toNumber(int index) const
    {
        checkType(index, TYPE_NUMBER);
        return lua_tonumber(m_lua, index);
    }
    // The number truncated toward zero; out-of-range values (infinities
    // included) clamp to the int range and NaN throws lua::LuaException.
    int toInt(int index) const;
    const char* toString(int index) const
    {
        checkType(index, TYPE_STRING);
        return lua_tostring(m_lua, index);
    }
    void* toLightUserData(int index) const;
    void* toUserData(int index) const;
    LuaTable toTable(int index);
    LuaFunction toFunction(int index);
    void toValue(int index, LuaFunction& function);
    lua_CFunction toCFunction(int index) const;
    static const char* toString(Type type);

    // Pushes. Strings from a const char* go in up to the first zero byte (a
    // null pointer pushes nil), a std::string whole.
    void pushBoolean(bool value);
    void pushNumber(float value);
    void pushNil();
    void pushLightUserData(void* pointer);
    void pushCFunction(lua_CFunction function);
    void pushCClosure(lua_CFunction function, int upvalues);
    void newTable();
    void pushString(const char* value);
    void pushString(const std::string& value);
    static void pushString(lua_State* lua, const char* value);
    static void pushString(lua_State* lua, const std::string& value);
    // Nil for a null pointer or an empty handle.
    static void pushTable(lua_State* lua, const LuaTable* table);
    static void pushFunction(lua_State* lua, const LuaFunction* function);
    static int upValueIndex(int i) { return lua_upvalueindex(i); }

    // Tables and environments; the slot's type is checked first.
    void getTable(int index);
    void rawGet(int index);
    void setTable(int index);
    void rawSet(int index);
    void rawGetI(int index, int n);
    void rawSetI(int index, int n);
    // One lua_next step: the key on top is replaced by the next key and its
    // value, or popped at the end (false). A key that is not in the table
    // throws lua::LuaException.
    bool next(int index);
    // The same on any thread of the interpreter.
    static bool nextEntry(lua_State* lua, int index);
    void setFEnv(int index);
    void getFEnv(int index);

    // Calls the function below the nargs arguments. Failures arrive as
    // exceptions (see the class comment); the function and arguments are gone
    // either way.
    void call(int nargs, int nresults);
    // Resumes this coroutine state: 0 when the function finished, 1 when it
    // yielded; an error throws. The owning (main) state cannot be resumed.
    int resume(int nargs);
    // Only as the result of a raw native (return state->yield(n)): the
    // dispatcher yields once the native's C++ frames are gone.
    int yield(int nresults);
    // Dispatcher support: the count given to yield, cleared; throws when the
    // native returned a negative count without yielding.
    int takeYieldRequest();

    // Compile a chunk and run it at once, with env as its environment (null:
    // the globals).
    void compile(const char* data, int size, const std::string& name, LuaTable* env);
    void compile(io::InputStream& in, const std::string& name, LuaTable* env);

    Type checkType(int index, Type expected) const
    {
        if (lua_type(m_lua, index) != expected)
            typeMismatch(index, expected);
        return expected;
    }
    [[noreturn]] void incorrectType(int index) const;
    static std::string getStackTrace(lua_State* lua);
    // The panic function: throws the error on top of the stack.
    [[noreturn]] static int handleError(lua_State* lua);

    LuaTable& globals() { return m_globals; }

    // The interpreter's memory: what its allocations hold, and a cap past which
    // they fail with Lua's memory error (0: none). Shared by all its coroutines.
    size_t memoryUsed() const { return m_owner->m_memoryUsed; }
    size_t memoryLimit() const { return m_owner->m_memoryLimit; }
    void setMemoryLimit(size_t bytes) { m_owner->m_memoryLimit = bytes; }

    // Native support.
    // The state registered for lua (null for a coroutine the scripts made) and
    // the functor in the running closure's upvalues 1 to 3.
    static void getDispatchData(lua_State* lua, LuaState** state, LuaFunctor* functor);
    static void* getThisPtr(lua_State* lua, int index);

    // Runs body(lua) inside a protected call, with the nargs values on top of
    // lua's stack as its arguments 1 to nargs; afterwards nresults values are
    // left in their place (LUA_MULTRET: all that body returned). A Lua error
    // inside, a memory error included, becomes the exception of every other
    // Lua failure. body may only use the Lua C interface: a Lua error jumps
    // over it, so nothing in it may throw or need destroying. Returns the
    // number of values left.
    template <class F> static int protect(lua_State* lua, int nargs, int nresults, F&& body);
    // Room for n more values on lua's stack; growing the stack is protected.
    // checkStack answers false at Lua's stack limit, reserveStack throws.
    static bool checkStack(lua_State* lua, int n);
    static void reserveStack(lua_State* lua, int n);
    // luaL_ref of the value on top of lua's stack (popped), protected.
    static int reference(lua_State* lua);
    // A number as Lua converts it to a string, made without Lua's memory.
    static std::string numberText(lua_Number value);

    // Runs body, the C++ part of a native called from Lua. An exception that
    // leaves it is parked and re-raised as a Lua error once no C++ frame of
    // the native is left on the stack. Returns body's result.
    template <class F> static int nativeBoundary(lua_State* lua, F&& body);

    // The state a native runs on: the registered one, or for a coroutine the
    // scripts made, a temporary view whose handles bind to the owning state.
    // Also checks that the bound object is still alive.
    class NativeCall
    {
    public:
        explicit NativeCall(lua_State* lua);
        LuaState* state() const { return m_state; }
        const LuaFunctor& functor() const { return m_functor; }

    private:
        LuaState* m_state;
        LuaFunctor m_functor;
        std::unique_ptr<LuaState> m_view;
    };

private:
    struct BorrowTag {};
    static const int OWNER_REF = -1;
    static const int BORROWED_REF = -2;

    lua_State* m_lua;
    LuaTable m_globals;
    int m_threadRef;
    LuaState* m_owner;
    // The C++ exception travelling through Lua frames (owning state only).
    std::exception_ptr m_pending;
    int m_yieldResults;
    // Memory accounting and the budget of a limited read (owning state only).
    size_t m_memoryUsed;
    size_t m_memoryLimit;
    LuaReadBudget* m_budget; // null outside a limited read
    bool m_memoryRefused;

    LuaState(LuaState* owner, lua_State* lua, BorrowTag);

    struct ProtectedBody
    {
        int (*run)(lua_State*, void*);
        void* body;
    };
    // The registry reference of the closure that runs protected bodies.
    int m_trampolineRef;
    static int protectedCall(lua_State* lua, ProtectedBody* body, int nargs, int nresults);
    static int trampoline(lua_State* lua);
    static int growStack(lua_State* lua);

    LuaState* handleState() { return m_threadRef == BORROWED_REF ? m_owner : this; }
    void dropThread() noexcept;
    void ensureStack(int extra) const;
    [[noreturn]] void typeMismatch(int index, Type expected) const;
    void installScriptFunctions();
    void handleLoadResult(int status, LuaTable* env);
    void protectedOperation(lua_CFunction operation, int nargs, int nresults);
    static void checkKey(lua_State* lua, int index);

    static void* allocate(void* ud, void* block, size_t oldSize, size_t newSize);
    static LuaState* ownerOf(lua_State* lua);
    template <class F> static bool runCaught(lua_State* lua, F& body, int& result);
    static void parkException(lua_State* lua, std::exception_ptr exception) noexcept;
    [[noreturn]] static void raiseParked(lua_State* lua);
    // Turns a failed pcall or resume (error value on top of lua) into the
    // exception it stands for, pops the value and throws.
    [[noreturn]] static void throwError(lua_State* lua);

    static int errorFunction(lua_State* lua);
    static int pcallFunction(lua_State* lua);
    static int xpcallFunction(lua_State* lua);
    static int xpcallHandler(lua_State* lua);
    static int resumeFunction(lua_State* lua);
    static bool isMarker(lua_State* lua, int index);

    friend class LuaTable;
    // Compiles text only: a precompiled chunk is refused. The chunk is
    // parsed and run within the budget (its parse and its run spend the
    // budget's time and memory, its run its instructions), without the
    // string methods (their loops in C are not counted); past a limit it is
    // refused with lua::LuaException. A lang::StopRequest ends it, before,
    // while it parses or while it runs, with lang::StoppedException.
    void compileText(io::InputStream& in, const std::string& name, LuaTable* env, LuaReadBudget& budget);
    static void budgetHook(lua_State* lua, lua_Debug* ar);
    class LimitedRun;
    void compileStream(io::InputStream& in, const std::string& name, LuaTable* env, bool textOnly);
    // lua_load of the stream's text; the chunk or the error is left on top.
    // With a budget, a parse that it ends throws lua::LuaException.
    int loadStream(io::InputStream& in, const std::string& name, bool textOnly, LuaReadBudget* budget);
};

template <class F> bool LuaState::runCaught(lua_State* lua, F& body, int& result)
{
    try {
        result = body();
        return true;
    } catch (...) {
        parkException(lua, std::current_exception());
        return false;
    }
}

template <class F> int LuaState::protect(lua_State* lua, int nargs, int nresults, F&& body)
{
    using B = std::remove_reference_t<F>;
    ProtectedBody call = {[](lua_State* L, void* b) -> int { return (*static_cast<B*>(b))(L); },
                          const_cast<void*>(static_cast<const void*>(&body))};
    return protectedCall(lua, &call, nargs, nresults);
}

template <class F> int LuaState::nativeBoundary(lua_State* lua, F&& body)
{
    int result = 0;
    if (!runCaught(lua, body, result))
        raiseParked(lua); // longjmps; nothing in this frame needs destroying
    return result;
}

} // namespace lua
