// LuaState: compiling and running chunks from memory and from streams.
#include "lua/LuaState.h"

#include "io/InputStream.h"
#include "lang/StopRequest.h"
#include "lang/log.h"
#include "lua/LuaReadBudget.h"
#include "lua/LuaStackRestore.h"

extern "C" {
#include "lauxlib.h"
}

#include <algorithm>

namespace lua
{

namespace
{

const int READ_BUFFER_SIZE = 2048;
// The pieces of a limited read, between which it looks at its budget. Names
// of 32 bytes or more that the interpreter hashes alike make each one cost a
// walk of every earlier one: a piece holds few of them.
const int LIMITED_PIECE_SIZE = 512;

struct MemoryReader
{
    const char* data;
    size_t remaining;
};

const char* loadBuffer(lua_State*, void* data, size_t* size)
{
    MemoryReader* reader = static_cast<MemoryReader*>(data);
    if (!reader->data) {
        *size = 0;
        return nullptr;
    }
    const char* piece = reader->data;
    *size = reader->remaining;
    reader->data = nullptr;
    reader->remaining = 0;
    return piece;
}

struct StreamReader
{
    io::InputStream* in;
    int remaining; // negative: size unknown, read until the stream ends
    bool textOnly;
    bool first;
    bool refused;
    // Looked at before each piece of a limited read; ended once it says to
    // stop.
    LuaReadBudget* budget;
    bool ended;
    std::exception_ptr error;
    char buffer[READ_BUFFER_SIZE];
};

// Runs inside Lua's protected parser, so nothing may be thrown from here: a
// stream failure is kept and rethrown after lua_load returns. A limited read
// that is to end gets the end of its text: the parser ends on the next token,
// and the chunk is dropped.
const char* loadFile(lua_State*, void* data, size_t* size)
{
    StreamReader* reader = static_cast<StreamReader*>(data);
    *size = 0;
    if (reader->remaining == 0 || reader->refused || reader->ended || reader->error)
        return nullptr;
    if (reader->budget && !reader->budget->check()) {
        reader->ended = true;
        return nullptr;
    }
    const int piece = reader->budget ? LIMITED_PIECE_SIZE : READ_BUFFER_SIZE;
    const int want = reader->remaining > 0 && reader->remaining < piece ? reader->remaining : piece;
    int got = 0;
    try {
        got = reader->in->read(reader->buffer, want);
    } catch (...) {
        reader->error = std::current_exception();
        return nullptr;
    }
    if (got <= 0)
        return nullptr;
    if (reader->first && reader->textOnly && reader->buffer[0] == LUA_SIGNATURE[0]) {
        reader->refused = true;
        return nullptr;
    }
    reader->first = false;
    if (reader->remaining > 0)
        reader->remaining -= got;
    *size = static_cast<size_t>(got);
    return reader->buffer;
}

} // namespace

void LuaState::compile(const char* data, int size, const std::string& name, LuaTable* env)
{
    LuaStackRestore guard(m_lua);
    ensureStack(3);
    MemoryReader reader = {data ? data : "", data && size > 0 ? static_cast<size_t>(size) : 0};
    const int status = lua_load(m_lua, loadBuffer, &reader, name.c_str());
    handleLoadResult(status, env);
}

void LuaState::compile(io::InputStream& in, const std::string& name, LuaTable* env)
{
    compileStream(in, name, env, false);
}

namespace
{

// Instructions between two looks at the budget. Few, since one instruction
// can take milliseconds (comparing or joining strings of megabytes): a stop
// or the end of the time is seen within a few of them.
const int BUDGET_STEP = 16;

} // namespace

void LuaState::budgetHook(lua_State* lua, lua_Debug*)
{
    LuaState* owner = ownerOf(lua);
    LuaReadBudget* budget = owner ? owner->m_budget : nullptr;
    if (!budget || budget->step(BUDGET_STEP))
        return;
    lua_pushstring(lua, "read budget exhausted");
    lua_error(lua);
}

// Puts back the hook, the memory cap, the budget and the string methods that
// a limited run took away, also when it fails.
class LuaState::LimitedRun
{
public:
    LimitedRun(LuaState* owner, lua_State* lua, LuaReadBudget* budget, const std::string* name)
        : m_owner(owner), m_lua(lua), m_hook(lua_gethook(lua)), m_mask(lua_gethookmask(lua)),
          m_count(lua_gethookcount(lua)), m_savedBudget(owner->m_budget), m_savedLimit(owner->m_memoryLimit),
          m_stringMeta(LUA_NOREF)
    {
        int ref = LUA_NOREF;
        protect(lua, 0, 0, [&ref](lua_State* L) {
            lua_pushstring(L, "");
            if (lua_getmetatable(L, -1)) {
                ref = luaL_ref(L, LUA_REGISTRYINDEX);
                lua_pushnil(L);
                lua_setmetatable(L, -2);
            }
            return 0;
        });
        m_stringMeta = ref;
        owner->m_budget = budget;
        budget->m_name = name;
        m_budget = budget;
    }

    ~LimitedRun()
    {
        m_budget->m_name = nullptr;
        m_owner->m_memoryLimit = m_savedLimit;
        m_owner->m_budget = m_savedBudget;
        m_owner->m_memoryRefused = false;
        lua_sethook(m_lua, m_hook, m_mask, m_count);
        if (m_stringMeta == LUA_NOREF)
            return;
        const int ref = m_stringMeta;
        try {
            protect(m_lua, 0, 0, [ref](lua_State* L) {
                lua_pushstring(L, "");
                lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
                lua_setmetatable(L, -2);
                luaL_unref(L, LUA_REGISTRYINDEX, ref);
                return 0;
            });
        } catch (...) {
            lang::log::log("LuaState", __FILE__, __func__, __LINE__, lang::log::ERROR,
                           "The string methods could not be given back after reading table text");
        }
    }

    LimitedRun(const LimitedRun&) = delete;
    LimitedRun& operator=(const LimitedRun&) = delete;

private:
    LuaState* m_owner;
    lua_State* m_lua;
    lua_Hook m_hook;
    int m_mask;
    int m_count;
    LuaReadBudget* m_savedBudget;
    LuaReadBudget* m_budget = nullptr;
    size_t m_savedLimit;
    int m_stringMeta;
};

namespace
{

lang::StoppedException stopped(const std::string& name)
{
    return lang::StoppedException(lang::Format("Stopped by {0} while reading Lua table text {1}",
                                               lang::StopRequest::signalName(lang::StopRequest::signal()), name));
}

} // namespace

void LuaState::compileText(io::InputStream& in, const std::string& name, LuaTable* env, LuaReadBudget& budget)
{
    // A chunk named after its file ("@path") is shown by the path alone.
    const std::string shown = !name.empty() && name[0] == '@' ? name.substr(1) : name;
    if (lang::StopRequest::isSet())
        throw stopped(shown);
    LuaState* owner = m_owner;
    LuaStackRestore guard(m_lua);
    ensureStack(3);
    // The parse is inside the budget: its time is not bounded by the text's
    // size alone.
    budget.start(owner->m_memoryUsed, size_t(std::max(in.available(), 0)));
    LimitedRun run(owner, m_lua, &budget, &shown);
    if (owner->m_memoryLimit == 0 || budget.m_memoryCap < owner->m_memoryLimit)
        owner->m_memoryLimit = budget.m_memoryCap;
    owner->m_memoryRefused = false;
    try {
        const int status = loadStream(in, name, true, &budget);
        lua_sethook(m_lua, budgetHook, LUA_MASKCOUNT, BUDGET_STEP);
        handleLoadResult(status, env);
    } catch (const LuaException&) {
        if (owner->m_memoryRefused && budget.m_refusal == LuaReadBudget::NONE)
            budget.m_refusal = LuaReadBudget::MEMORY;
        // The limits are told apart from the chunk's own failures.
        switch (budget.m_refusal) {
        case LuaReadBudget::INSTRUCTIONS:
            throw LuaException(lang::Format("Refused Lua table text {0}: it runs for more than {1} instructions", shown,
                                            std::to_string(budget.m_maxInstructions)));
        case LuaReadBudget::TIME:
            throw LuaException(lang::Format("Refused Lua table text {0}: it runs for more than {1} s", shown,
                                            budget.m_seconds));
        case LuaReadBudget::MEMORY:
            throw LuaException(lang::Format("Refused Lua table text {0}: it needs more than {1} bytes of memory", shown,
                                            std::to_string(budget.m_maxMemory)));
        case LuaReadBudget::STOP:
            throw stopped(shown);
        case LuaReadBudget::NONE:
            break;
        }
        throw;
    }
}

void LuaState::compileStream(io::InputStream& in, const std::string& name, LuaTable* env, bool textOnly)
{
    LuaStackRestore guard(m_lua);
    ensureStack(3);
    const int status = loadStream(in, name, textOnly, nullptr);
    handleLoadResult(status, env);
}

int LuaState::loadStream(io::InputStream& in, const std::string& name, bool textOnly, LuaReadBudget* budget)
{
    // One buffer for the whole compile, off the C++ stack.
    std::unique_ptr<StreamReader> reader(new StreamReader());
    reader->in = &in;
    reader->remaining = in.available();
    reader->textOnly = textOnly;
    reader->first = true;
    reader->refused = false;
    reader->budget = budget;
    reader->ended = false;
    const int status = lua_load(m_lua, loadFile, reader.get(), name.c_str());
    if (reader->error)
        std::rethrow_exception(reader->error);
    if (reader->refused)
        throw LuaException(lang::Format("Error while compiling Lua: {0}", name + ": precompiled chunks are refused"));
    // Whatever the parser made of the text it had is dropped.
    if (reader->ended)
        throw LuaException(lang::Format("Error while compiling Lua: {0}", name + ": the read budget ended the parse"));
    return status;
}

void LuaState::handleLoadResult(int status, LuaTable* env)
{
    if (status != 0) {
        checkType(-1, TYPE_STRING);
        throw LuaException(lang::Format("Error while compiling Lua: {0}", lua_tostring(m_lua, -1)));
    }
    if (env) {
        pushTable(m_lua, env);
        checkType(-2, TYPE_FUNCTION);
        checkType(-1, TYPE_TABLE);
        lua_setfenv(m_lua, -2);
    }
    call(0, 0);
}

} // namespace lua
