// LuaState: compiling and running chunks from memory and from streams.
#include "lua/LuaState.h"

#include "io/InputStream.h"
#include "lua/LuaStackRestore.h"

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

void LuaState::compileText(io::InputStream& in, const std::string& name, LuaTable* env)
{
    compileStream(in, name, env, true);
}

void LuaState::compileStream(io::InputStream& in, const std::string& name, LuaTable* env, bool textOnly)
{
    LuaStackRestore guard(m_lua);
    ensureStack(3);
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
    handleLoadResult(status, env);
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
