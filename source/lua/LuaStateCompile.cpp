// LuaState: compiling and running chunks from memory and from streams.
#include "lua/LuaState.h"

#include "io/InputStream.h"
#include "lang/StopRequest.h"
#include "lang/log.h"
#include "lua/LuaStackRestore.h"

extern "C" {
#include "lauxlib.h"
}

#include <time.h>

#include <cstdint>

namespace lua
{

namespace
{

const int READ_BUFFER_SIZE = 2048;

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
    std::exception_ptr error;
    char buffer[READ_BUFFER_SIZE];
};

// Runs inside Lua's protected parser, so nothing may be thrown from here: a
// stream failure is kept and rethrown after lua_load returns.
const char* loadFile(lua_State*, void* data, size_t* size)
{
    StreamReader* reader = static_cast<StreamReader*>(data);
    *size = 0;
    if (reader->remaining == 0 || reader->refused || reader->error)
        return nullptr;
    const int want =
        reader->remaining > 0 && reader->remaining < READ_BUFFER_SIZE ? reader->remaining : READ_BUFFER_SIZE;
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
// Between two readings of the processor clock, which is a system call; the
// coarse clock that spaces them is not.
const int64_t CLOCK_SPACING_NS = 10 * 1000 * 1000;

int64_t nanoseconds(clockid_t clock)
{
    timespec now;
    if (clock_gettime(clock, &now) != 0)
        return 0;
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

struct LuaState::ReadBudget
{
    enum Refusal
    {
        NONE,
        INSTRUCTIONS,
        TIME,
        STOP
    };

    const std::string* name;
    double seconds;
    long long instructionsLeft;
    // Processor time of the reading thread, in nanoseconds: where the run
    // began and where it is refused.
    int64_t cpuStart = 0;
    int64_t cpuLimit = 0;
    // Coarse monotonic time of the next reading of the processor clock.
    int64_t nextClockReading = 0;
    bool running = false;
    bool warned = false;
    Refusal refusal = NONE;

    void start()
    {
        cpuStart = nanoseconds(CLOCK_THREAD_CPUTIME_ID);
        cpuLimit = seconds * 1e9 < 9e18 ? int64_t(seconds * 1e9) : INT64_MAX;
        nextClockReading = nanoseconds(CLOCK_MONOTONIC_COARSE) + CLOCK_SPACING_NS;
        running = true;
    }

    // Counts a step of the run; false once it is to end.
    bool step()
    {
        instructionsLeft -= BUDGET_STEP;
        if (instructionsLeft < 0)
            refusal = INSTRUCTIONS;
        else if (lang::StopRequest::isSet())
            refusal = STOP;
        else if (nanoseconds(CLOCK_MONOTONIC_COARSE) >= nextClockReading)
            readClock();
        return refusal == NONE;
    }

    void readClock()
    {
        nextClockReading = nanoseconds(CLOCK_MONOTONIC_COARSE) + CLOCK_SPACING_NS;
        const int64_t used = nanoseconds(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
        if (used > cpuLimit) {
            refusal = TIME;
        } else if (!warned && used > cpuLimit / 4) {
            // A start-up that waits for it is told what it waits for.
            warned = true;
            try {
                lang::log::log("LuaState", __FILE__, __func__, __LINE__, lang::log::WARNING,
                               "Lua table text %s is slow to read; it is refused after %g s", name->c_str(),
                               seconds);
            } catch (...) {
                // Inside Lua nothing may be thrown; the line is only a help.
            }
        }
    }
};

void LuaState::budgetHook(lua_State* lua, lua_Debug*)
{
    LuaState* owner = ownerOf(lua);
    ReadBudget* budget = owner ? owner->m_budget : nullptr;
    if (!budget || !budget->running || budget->step())
        return;
    lua_pushstring(lua, "read budget exhausted");
    lua_error(lua);
}

// Puts back the hook, the memory cap, the budget and the string methods that
// a limited run took away, also when it fails.
class LuaState::LimitedRun
{
public:
    LimitedRun(LuaState* owner, lua_State* lua, ReadBudget* budget)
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
    }

    ~LimitedRun()
    {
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
    ReadBudget* m_savedBudget;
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

void LuaState::compileText(io::InputStream& in, const std::string& name, LuaTable* env, long long maxInstructions,
                           size_t maxMemory, double maxSeconds)
{
    // A chunk named after its file ("@path") is shown by the path alone.
    const std::string shown = !name.empty() && name[0] == '@' ? name.substr(1) : name;
    if (lang::StopRequest::isSet())
        throw stopped(shown);
    LuaState* owner = m_owner;
    LuaStackRestore guard(m_lua);
    ensureStack(3);
    ReadBudget budget;
    budget.name = &shown;
    budget.seconds = maxSeconds;
    budget.instructionsLeft = maxInstructions;
    LimitedRun run(owner, m_lua, &budget);
    const size_t cap = owner->m_memoryUsed + maxMemory;
    if (owner->m_memoryLimit == 0 || cap < owner->m_memoryLimit)
        owner->m_memoryLimit = cap;
    owner->m_memoryRefused = false;
    try {
        const int status = loadStream(in, name, true);
        // The parse is bounded by the text's size; the run is not.
        if (lang::StopRequest::isSet())
            throw stopped(shown);
        budget.start();
        lua_sethook(m_lua, budgetHook, LUA_MASKCOUNT, BUDGET_STEP);
        handleLoadResult(status, env);
    } catch (const LuaException&) {
        // The limits are told apart from the chunk's own failures.
        switch (budget.refusal) {
        case ReadBudget::INSTRUCTIONS:
            throw LuaException(lang::Format("Refused Lua table text {0}: it runs for more than {1} instructions", shown,
                                            std::to_string(maxInstructions)));
        case ReadBudget::TIME:
            throw LuaException(lang::Format("Refused Lua table text {0}: it runs for more than {1} s", shown,
                                            maxSeconds));
        case ReadBudget::STOP:
            throw stopped(shown);
        case ReadBudget::NONE:
            break;
        }
        if (owner->m_memoryRefused)
            throw LuaException(lang::Format("Refused Lua table text {0}: it needs more than {1} bytes of memory", shown,
                                            std::to_string(maxMemory)));
        throw;
    }
}

void LuaState::compileStream(io::InputStream& in, const std::string& name, LuaTable* env, bool textOnly)
{
    LuaStackRestore guard(m_lua);
    ensureStack(3);
    const int status = loadStream(in, name, textOnly);
    handleLoadResult(status, env);
}

int LuaState::loadStream(io::InputStream& in, const std::string& name, bool textOnly)
{
    // One buffer for the whole compile, off the C++ stack.
    std::unique_ptr<StreamReader> reader(new StreamReader());
    reader->in = &in;
    reader->remaining = in.available();
    reader->textOnly = textOnly;
    reader->first = true;
    reader->refused = false;
    const int status = lua_load(m_lua, loadFile, reader.get(), name.c_str());
    if (reader->error)
        std::rethrow_exception(reader->error);
    if (reader->refused)
        throw LuaException(lang::Format("Error while compiling Lua: {0}", name + ": precompiled chunks are refused"));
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
