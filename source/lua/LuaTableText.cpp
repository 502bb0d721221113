// LuaTable: the Lua-text format of levels, saves and table exports.
#include "lua/LuaTable.h"

#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "io/InputStream.h"
#include "io/OutputStream.h"
#include "lang/log.h"
#include "lua/LuaKeywordChecker.h"
#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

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

// What a whole file's text asks of the reader, gathered while it is written,
// as much as any later walk of the table could ask: a walk does not give the
// entries in the order of the text the table was read from, and the order
// decides which items a sequence holds back in registers. (It cannot make
// the text longer: the items of a sequence read from text stay in the
// table's array part, and so in every later sequence.)
struct LuaTable::FileCheck
{
    // The text's constants, as the parser counts them: one per different
    // string and number, keys and values alike.
    std::unordered_set<std::string_view> strings;
    std::unordered_set<lua_Number> numbers;

    void noteNumber(lua_Number value)
    {
        // Not finite: written as 0/0, 1/0 or -1/0.
        if (std::isnan(value) || std::isinf(value)) {
            numbers.insert(0);
            numbers.insert(std::isinf(value) && value < 0 ? -1 : 1);
        } else {
            numbers.insert(value);
        }
    }
};

// The tables being written around the current one, and the file's check
// (null for a plain write).
struct LuaTable::Walk
{
    std::vector<const void*> path;
    FileCheck* check = nullptr;
};

namespace
{

// The parser keeps up to this many sequence items in registers before it
// stores them (Lua 5.1's LFIELDS_PER_FLUSH), and has MAXSTACK (250)
// registers.
const int ITEMS_PER_FLUSH = 50;
const int READER_REGISTERS = 249;
// A value's registers beside those of its table: a key that is not a
// constant operand, and the two operands of 1/0.
const int VALUE_REGISTERS = 3;
// Constants of a value that are not strings or numbers: true, false, nil.
const size_t OTHER_CONSTANTS = 3;
// The writer recurses once per level: past this many, the next level would
// risk the thread's stack (frames are larger under the sanitizers) before
// the Lua stack runs out.
const size_t WRITE_DEPTH_LIMIT = 1000;

// The length of the run of items 1, 2, ... that a walk of the table may
// write as a sequence.
int borderOf(lua_State* L, int table)
{
    int n = 0;
    for (;;) {
        lua_rawgeti(L, table, n + 1);
        const bool present = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!present || n == INT_MAX)
            return n;
        ++n;
    }
}

int integerKey(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TNUMBER)
        return 0;
    const lua_Number key = lua_tonumber(L, index);
    return key >= 1 && key <= lua_Number(INT_MAX / 2) && key == std::floor(key) ? int(key) : 0;
}

} // namespace

void LuaTable::write(io::OutputStream& out, int indent, bool nested) const
{
    lua_State* L = checkedLua();
    LuaStackRestore guard(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
    Walk walk;
    writeTable(out, indent, nested, walk);
}

void LuaTable::writeValue(io::OutputStream& out, int index, int indent) const
{
    checkedLua();
    Walk walk;
    writeItem(out, index, indent, walk);
}

int LuaTable::writeTable(io::OutputStream& out, int indent, bool nested, Walk& walk) const
{
    lua_State* L = m_state->getLuaState();
    LuaStackRestore guard(L);
    if (walk.path.size() >= WRITE_DEPTH_LIMIT || !LuaState::checkStack(L, 4))
        throw LuaException(lang::Format("Lua stack overflow: tables nested too deep to write"));
    const int table = lua_gettop(L);
    FileCheck* check = walk.check;
    if (check && int(walk.path.size()) > WRITE_NESTING_LIMIT)
        throw LuaException(lang::Format("its tables nest more than {0} deep", WRITE_NESTING_LIMIT));
    walk.path.push_back(lua_topointer(L, table));
    // Registers the parser may need for this table's constructor: its own,
    // the items it holds back, and a value's.
    const int border = check && nested ? borderOf(L, table) : 0;
    const int heldBack = std::min(border, ITEMS_PER_FLUSH - 1);
    int registers = check ? (nested ? 1 + heldBack : 0) + VALUE_REGISTERS : 0;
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
            std::find(walk.path.begin(), walk.path.end(), lua_topointer(L, -1)) != walk.path.end()) {
            reportUnwritable(L, -2, "the table contains itself");
            lua_pop(L, 1);
            continue;
        }
        // Held back while this value is read: an item of the sequence (in
        // this order or another) follows at most its place's count of items,
        // any other entry at most the whole sequence.
        const int item = check && nested ? integerKey(L, -2) : 0;
        const int keptBack = item > 0 && item <= border ? std::min(item - 1, ITEMS_PER_FLUSH - 1) : heldBack;
        if (run && keyType == LUA_TNUMBER && lua_tonumber(L, -2) == static_cast<lua_Number>(count + 1)) {
            if (count == 0)
                writeMargin(out, indent);
            const int inner = writeItem(out, lua_gettop(L), indent, walk);
            if (inner > 0)
                registers = std::max(registers, 1 + keptBack + 1 + inner);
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
            if (check)
                check->strings.insert(lua_tostring(L, -2));
        } else {
            writeChar(out, '[');
            writeItem(out, lua_gettop(L) - 1, indent, walk);
            writeChar(out, ']');
        }
        writeString(out, " = ");
        const int inner = writeItem(out, lua_gettop(L), indent, walk);
        if (inner > 0)
            registers = std::max(registers, nested ? 1 + keptBack + 1 + inner : inner);
        if (nested)
            writeChar(out, ',');
        writeChar(out, '\n');
        written = true;
        lua_pop(L, 1);
    }
    if (run)
        writeChar(out, '\n');
    walk.path.pop_back();
    return registers;
}

int LuaTable::writeItem(io::OutputStream& out, int index, int indent, Walk& walk) const
{
    lua_State* L = m_state->getLuaState();
    switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
        writeString(out, lua_toboolean(L, index) ? "true" : "false");
        break;
    case LUA_TNUMBER:
        writeString(out, formatNumber(lua_tonumber(L, index)).c_str());
        if (walk.check)
            walk.check->noteNumber(lua_tonumber(L, index));
        break;
    case LUA_TSTRING: {
        size_t length = 0;
        const char* s = lua_tolstring(L, index, &length);
        // Held by the table for the whole write.
        if (walk.check)
            walk.check->strings.insert(std::string_view(s, length));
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
    case LUA_TTABLE: {
        writeChar(out, '{');
        writeChar(out, '\n');
        if (!LuaState::checkStack(L, 1))
            throw LuaException(lang::Format("Lua stack overflow: tables nested too deep to write"));
        lua_pushvalue(L, index);
        const int registers = writeTable(out, indent + INDENT_STEP, true, walk);
        lua_pop(L, 1);
        writeMargin(out, indent);
        writeChar(out, '}');
        return std::max(registers, 1);
    }
    default:
        writeString(out, "nil");
        break;
    }
    return 0;
}

namespace
{

// Passes bytes on up to a size, and refuses the write that would go past it:
// a table that holds an inner table many times over would otherwise write
// without end. The refusal is the format's: the table is past what its text
// may be.
class CappedOutput : public io::OutputStream
{
public:
    CappedOutput(io::OutputStream& out, size_t maxBytes) : m_out(out), m_maxBytes(maxBytes) {}
    void write(const void* data, int size) override
    {
        if (size > 0 && m_written + size_t(size) > m_maxBytes)
            throw LuaException(lang::Format("its text is more than {0} bytes", std::to_string(m_maxBytes)));
        m_out.write(data, size);
        m_written += size_t(std::max(size, 0));
    }
    std::string toString() const override { return m_out.toString(); }

private:
    io::OutputStream& m_out;
    size_t m_maxBytes;
    size_t m_written = 0;
};

} // namespace

void LuaTable::writeFile(io::OutputStream& out, size_t maxBytes) const
{
    lua_State* L = checkedLua();
    LuaStackRestore guard(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
    CappedOutput capped(out, maxBytes);
    FileCheck check;
    Walk walk;
    walk.check = &check;
    const int registers = writeTable(capped, 0, false, walk);
    if (registers > READER_REGISTERS)
        throw LuaException(lang::Format("its tables nest too deep inside lists: reading it may need {0} registers, "
                                        "more than the {1} the reader has",
                                        registers, READER_REGISTERS));
    const size_t constants = check.strings.size() + check.numbers.size() + OTHER_CONSTANTS;
    if (constants > size_t(WRITE_CONSTANT_LIMIT))
        throw LuaException(lang::Format("it holds {0} different keys and values, more than the {1} a text may",
                                        std::to_string(constants), WRITE_CONSTANT_LIMIT));
}

LuaTable LuaTable::readBack(const std::vector<unsigned char>& text, const std::string& name, size_t maxBytes) const
{
    io::ByteArrayOutputStream out;
    writeFile(out, maxBytes);
    // A text gives the same table each time it is read.
    if (out.data() == text)
        return *this;
    LuaTable back(m_state);
    io::ByteArrayInputStream in(out.data().data(), int(out.data().size()), name);
    back.read(in);
    return back;
}

// The text runs in an environment of its own, empty and without a metatable,
// so that it reaches no library or global; what it assigns is then copied into
// this table, also when it fails half-way.
void LuaTable::read(io::InputStream& in)
{
    read(in, READ_INSTRUCTION_LIMIT, READ_MEMORY_LIMIT);
}

void LuaTable::read(io::InputStream& in, long long maxInstructions, size_t maxMemory, double maxSeconds)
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
        m_state->compileText(in, in.toString(), &env, maxInstructions, maxMemory, maxSeconds);
    } catch (...) {
        adopt();
        throw;
    }
    adopt();
}

} // namespace lua
