// LuaTable: the Lua-text format of levels, saves and table exports.
#include "lua/LuaTable.h"

#include "io/InputStream.h"
#include "io/OutputStream.h"
#include "lang/log.h"
#include "lua/LuaKeywordChecker.h"
#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace lua
{

namespace
{

const int INDENT_STEP = 4;
const int NUMBER_BUFFER_SIZE = 32;

bool isWritableValue(int type)
{
    return type == LUA_TBOOLEAN || type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TTABLE;
}

bool isWritableKey(int type)
{
    return type == LUA_TBOOLEAN || type == LUA_TNUMBER || type == LUA_TSTRING;
}

bool isKeyText(lua_State* L, int index, const char* text)
{
    size_t length = 0;
    const char* s = lua_tolstring(L, index, &length);
    return length == std::strlen(text) && std::memcmp(s, text, length) == 0;
}

// A string key that may stand bare: a name without zero bytes.
bool isNameKey(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TSTRING)
        return false;
    size_t length = 0;
    const char* s = lua_tolstring(L, index, &length);
    return std::strlen(s) == length && LuaKeywordChecker::isValidKeyName(s);
}

// Nine significant digits bring every float back exactly; the values without
// a numeral are written as expressions that Lua evaluates to them.
std::string formatNumber(lua_Number value)
{
    if (std::isnan(value))
        return "0/0";
    if (std::isinf(value))
        return value > 0 ? "1/0" : "-1/0";
    char buffer[NUMBER_BUFFER_SIZE];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    return buffer;
}

// How a key looks in a report.
std::string describeKey(lua_State* L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TSTRING: {
        size_t length = 0;
        const char* s = lua_tolstring(L, index, &length);
        return "\"" + std::string(s, std::find(s, s + length, '\0')) + "\"";
    }
    case LUA_TNUMBER:
        return formatNumber(lua_tonumber(L, index));
    case LUA_TBOOLEAN:
        return lua_toboolean(L, index) ? "true" : "false";
    default:
        return std::string("of type ") + LuaState::toString(static_cast<LuaState::Type>(lua_type(L, index)));
    }
}

void reportUnwritable(lua_State* L, int keyIndex, const char* reason)
{
    lang::log::log("LuaTable", __FILE__, __func__, __LINE__, lang::log::WARNING,
                   "Lua-text: entry with key %s left out: %s", describeKey(L, keyIndex).c_str(), reason);
}

} // namespace

void LuaTable::writeChar(io::OutputStream& out, int c)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    out.write(&byte, 1);
}

void LuaTable::writeMargin(io::OutputStream& out, int n)
{
    for (int i = 0; i < n; ++i)
        writeChar(out, ' ');
}

void LuaTable::writeString(io::OutputStream& out, const char* s)
{
    for (; *s; ++s)
        writeChar(out, *s);
}

void LuaTable::write(io::OutputStream& out, int indent, bool nested) const
{
    lua_State* L = checkedLua();
    LuaStackRestore guard(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
    std::vector<const void*> path;
    writeTable(out, indent, nested, path);
}

void LuaTable::writeValue(io::OutputStream& out, int index, int indent) const
{
    checkedLua();
    std::vector<const void*> path;
    writeItem(out, index, indent, path);
}

void LuaTable::writeTable(io::OutputStream& out, int indent, bool nested, std::vector<const void*>& path) const
{
    lua_State* L = m_state->getLuaState();
    LuaStackRestore guard(L);
    if (!LuaState::checkStack(L, 4))
        throw LuaException(lang::Format("Lua stack overflow: tables nested too deep to write"));
    const int table = lua_gettop(L);
    path.push_back(lua_topointer(L, table));
    bool run = true;
    bool written = false;
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, table)) {
        const int keyType = lua_type(L, -2);
        const int valueType = lua_type(L, -1);
        // Values without text (functions, userdata, threads) are left out
        // silently: tables of scripts hold methods.
        if (!isWritableValue(valueType)) {
            lua_pop(L, 1);
            continue;
        }
        if (!isWritableKey(keyType)) {
            reportUnwritable(L, -2, "keys of this type have no text");
            lua_pop(L, 1);
            continue;
        }
        const bool reserved = keyType == LUA_TSTRING && (isKeyText(L, -2, "_G") || isKeyText(L, -2, "this"));
        const bool name = isNameKey(L, -2);
        // A top-level entry is a statement "name = value": other keys cannot
        // be written there.
        if (!nested && !name && !reserved) {
            reportUnwritable(L, -2, "a top-level key must be a name");
            lua_pop(L, 1);
            continue;
        }
        if (!reserved && valueType == LUA_TTABLE &&
            std::find(path.begin(), path.end(), lua_topointer(L, -1)) != path.end()) {
            reportUnwritable(L, -2, "the table contains itself");
            lua_pop(L, 1);
            continue;
        }
        if (run && keyType == LUA_TNUMBER && lua_tonumber(L, -2) == static_cast<lua_Number>(count + 1)) {
            if (count == 0)
                writeMargin(out, indent);
            writeItem(out, lua_gettop(L), indent, path);
            writeChar(out, ',');
            ++count;
            written = true;
            lua_pop(L, 1);
            continue;
        }
        if (run) {
            run = false;
            if (written)
                writeChar(out, '\n');
        }
        if (reserved) {
            lua_pop(L, 1);
            continue;
        }
        writeMargin(out, indent);
        if (name) {
            writeString(out, lua_tostring(L, -2));
        } else {
            writeChar(out, '[');
            writeItem(out, lua_gettop(L) - 1, indent, path);
            writeChar(out, ']');
        }
        writeString(out, " = ");
        writeItem(out, lua_gettop(L), indent, path);
        if (nested)
            writeChar(out, ',');
        writeChar(out, '\n');
        written = true;
        lua_pop(L, 1);
    }
    if (run)
        writeChar(out, '\n');
    path.pop_back();
}

void LuaTable::writeItem(io::OutputStream& out, int index, int indent, std::vector<const void*>& path) const
{
    lua_State* L = m_state->getLuaState();
    switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
        writeString(out, lua_toboolean(L, index) ? "true" : "false");
        break;
    case LUA_TNUMBER:
        writeString(out, formatNumber(lua_tonumber(L, index)).c_str());
        break;
    case LUA_TSTRING: {
        size_t length = 0;
        const char* s = lua_tolstring(L, index, &length);
        writeChar(out, '"');
        for (size_t i = 0; i < length; ++i) {
            const char c = s[i];
            switch (c) {
            case '"':
            case '\\':
                writeChar(out, '\\');
                writeChar(out, c);
                break;
            case '\n':
                writeString(out, "\\n");
                break;
            case '\r':
                writeString(out, "\\r");
                break;
            case '\0':
                // Three digits, so that a digit after it cannot join the escape.
                writeString(out, "\\000");
                break;
            default:
                writeChar(out, c);
                break;
            }
        }
        writeChar(out, '"');
        break;
    }
    case LUA_TTABLE:
        writeChar(out, '{');
        writeChar(out, '\n');
        if (!LuaState::checkStack(L, 1))
            throw LuaException(lang::Format("Lua stack overflow: tables nested too deep to write"));
        lua_pushvalue(L, index);
        writeTable(out, indent + INDENT_STEP, true, path);
        lua_pop(L, 1);
        writeMargin(out, indent);
        writeChar(out, '}');
        break;
    default:
        writeString(out, "nil");
        break;
    }
}

// The text runs in an environment of its own, empty and without a metatable,
// so that it reaches no library or global; what it assigns is then copied into
// this table, also when it fails half-way.
void LuaTable::read(io::InputStream& in)
{
    read(in, READ_INSTRUCTION_LIMIT, READ_MEMORY_LIMIT);
}

void LuaTable::read(io::InputStream& in, long long maxInstructions, size_t maxMemory)
{
    lua_State* L = checkedLua();
    LuaTable env(m_state);
    const int target = m_ref;
    const int source = env.m_ref;
    auto adopt = [L, target, source] {
        LuaStackRestore guard(L);
        LuaState::protect(L, 0, 0, [target, source](lua_State* L) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, target);
            lua_rawgeti(L, LUA_REGISTRYINDEX, source);
            lua_pushnil(L);
            while (lua_next(L, -2)) {
                lua_pushvalue(L, -2);
                lua_insert(L, -2);
                lua_rawset(L, -5);
            }
            return 0;
        });
    };
    try {
        m_state->compileText(in, in.toString(), &env, maxInstructions, maxMemory);
    } catch (...) {
        adopt();
        throw;
    }
    adopt();
}

} // namespace lua
