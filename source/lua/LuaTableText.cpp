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
    // string and number, keys and values alike, and true and false inside
    // constructors (a statement's true or false is loaded without one).
    std::unordered_set<std::string_view> strings;
    std::unordered_set<lua_Number> numbers;
    bool hasTrue = false;
    bool hasFalse = false;

    void noteNumber(lua_Number value)
    {
        // Not finite: written as 0/0, 1/0 or -1/0.
        if (std::isnan(value)) {
            numbers.insert(0);
        } else if (std::isinf(value)) {
            numbers.insert(value < 0 ? -1 : 1);
            numbers.insert(0);
        } else {
            numbers.insert(value);
        }
    }

    size_t constants() const { return strings.size() + numbers.size() + size_t(hasTrue) + size_t(hasFalse); }
};

// The registers reading a value's text may need: when keys of constructors
// take registers of their own, and when they do not (a table, else 0).
struct LuaTable::Registers
{
    int keyed;
    int unkeyed;

    // An entry read with base registers in use, its key taking key of them
    // (a key without a numeral, 1/0, always one) and the value inner (a
    // table) or value registers.
    void add(int base, const Registers& inner, int value, int key, bool computedKey)
    {
        keyed = std::max(keyed, base + key + (inner.keyed > 0 ? inner.keyed : value));
        unkeyed = std::max(unkeyed, base + (computedKey ? key : 0) + (inner.unkeyed > 0 ? inner.unkeyed : value));
    }
};

// The tables being written around the current one, and the file's check
// with its limits (null for a plain write).
struct LuaTable::Walk
{
    std::vector<const void*> path;
    FileCheck* check = nullptr;
    const LuaTextLimits* limits = nullptr;
    // An entry left out refuses the whole text.
    bool whole = false;
};

namespace
{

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

// Registers a value other than a table needs: one, and for a number without
// a numeral (0/0, 1/0) the two operands of its division.
int valueRegisters(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TNUMBER)
        return 1;
    const lua_Number value = lua_tonumber(L, index);
    return std::isnan(value) || std::isinf(value) ? 2 : 1;
}

} // namespace

// An entry that the text will not hold: a whole write refuses the text, a
// lenient one goes on without it, saying why when told to.
void LuaTable::leaveOut(int keyIndex, const char* reason, bool warn, const Walk& walk) const
{
    lua_State* L = m_state->getLuaState();
    if (walk.whole)
        throw LuaException(lang::Format("its entry with key {0} would be left out ({1})", describeKey(L, keyIndex),
                                        reason));
    if (warn)
        lang::log::log("LuaTable", __FILE__, __func__, __LINE__, lang::log::WARNING,
                       "Lua-text: entry with key %s left out: %s", describeKey(L, keyIndex).c_str(), reason);
}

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

LuaTable::Registers LuaTable::writeTable(io::OutputStream& out, int indent, bool nested, Walk& walk) const
{
    lua_State* L = m_state->getLuaState();
    LuaStackRestore guard(L);
    if (walk.path.size() >= WRITE_DEPTH_LIMIT || !LuaState::checkStack(L, 4))
        throw LuaException(lang::Format("Lua stack overflow: tables nested too deep to write"));
    const int table = lua_gettop(L);
    FileCheck* check = walk.check;
    if (check && int(walk.path.size()) > walk.limits->nesting)
        throw LuaException(lang::Format("its tables nest more than {0} deep", walk.limits->nesting));
    walk.path.push_back(lua_topointer(L, table));
    // Registers the parser may need for this table's constructor: its own,
    // and for each entry the items held back while it is read, a key's
    // and the value's. A statement's value needs no table of its own.
    const int border = check && nested ? borderOf(L, table) : 0;
    const int heldBack = std::min(border, LuaTextLimits::HELD_ITEMS);
    const int own = nested ? 1 : 0;
    Registers registers = {own, own};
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
            leaveOut(lua_gettop(L) - 1, "values of this type have no text", false, walk);
            lua_pop(L, 1);
            continue;
        }
        if (!isWritableKey(keyType)) {
            leaveOut(lua_gettop(L) - 1, "keys of this type have no text", true, walk);
            lua_pop(L, 1);
            continue;
        }
        const bool reserved = keyType == LUA_TSTRING && (isKeyText(L, -2, "_G") || isKeyText(L, -2, "this"));
        const bool name = isNameKey(L, -2);
        // A top-level entry is a statement "name = value": other keys cannot
        // be written there.
        if (!nested && !name && !reserved) {
            leaveOut(lua_gettop(L) - 1, "a top-level key must be a name", true, walk);
            lua_pop(L, 1);
            continue;
        }
        if (!reserved && valueType == LUA_TTABLE &&
            std::find(walk.path.begin(), walk.path.end(), lua_topointer(L, -1)) != walk.path.end()) {
            leaveOut(lua_gettop(L) - 1, "the table contains itself", true, walk);
            lua_pop(L, 1);
            continue;
        }
        // Held back while this value is read: an item of the sequence (in
        // this order or another) follows at most its place's count of items,
        // any other entry at most the whole sequence.
        const int item = check && nested ? integerKey(L, -2) : 0;
        const int keptBack =
            item > 0 && item <= border ? std::min(item - 1, LuaTextLimits::HELD_ITEMS) : heldBack;
        if (run && keyType == LUA_TNUMBER && lua_tonumber(L, -2) == static_cast<lua_Number>(count + 1)) {
            if (count == 0)
                writeMargin(out, indent);
            const Registers inner = writeItem(out, lua_gettop(L), indent, walk);
            if (check)
                registers.add(own + keptBack, inner, valueRegisters(L, -1), 0, false);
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
            leaveOut(lua_gettop(L) - 1, "the key is reserved", false, walk);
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
        const Registers inner = writeItem(out, lua_gettop(L), indent, walk);
        // A key of a constructor may need a register of its own (a constant
        // past those an instruction can name); a statement's name never does.
        if (check)
            registers.add(own + (nested ? keptBack : 0), inner, valueRegisters(L, -1), nested ? 1 : 0,
                          valueRegisters(L, -2) > 1);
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

LuaTable::Registers LuaTable::writeItem(io::OutputStream& out, int index, int indent, Walk& walk) const
{
    lua_State* L = m_state->getLuaState();
    switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
        writeString(out, lua_toboolean(L, index) ? "true" : "false");
        if (walk.check && walk.path.size() > 1)
            (lua_toboolean(L, index) ? walk.check->hasTrue : walk.check->hasFalse) = true;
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
        const Registers registers = writeTable(out, indent + INDENT_STEP, true, walk);
        lua_pop(L, 1);
        writeMargin(out, indent);
        writeChar(out, '}');
        return registers;
    }
    default:
        writeString(out, "nil");
        break;
    }
    return {0, 0};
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

void LuaTable::writeFile(io::OutputStream& out, const LuaTextLimits& limits) const
{
    writeChecked(out, limits, false);
}

void LuaTable::writeChecked(io::OutputStream& out, const LuaTextLimits& limits, bool whole) const
{
    lua_State* L = checkedLua();
    LuaStackRestore guard(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
    CappedOutput capped(out, limits.bytes);
    FileCheck check;
    Walk walk;
    walk.check = &check;
    walk.limits = &limits;
    walk.whole = whole;
    // Up to MAXINDEXRK + 1 constants, every key is an instruction's operand
    // whatever the order of the text.
    const Registers needed = writeTable(capped, 0, false, walk);
    const int registers = check.constants() <= LuaTextLimits::OPERAND_CONSTANTS ? needed.unkeyed : needed.keyed;
    if (registers > limits.registers)
        throw LuaException(lang::Format("its tables nest too deep inside lists: reading it may need {0} registers, "
                                        "more than the {1} the reader has",
                                        registers, limits.registers));
    if (check.constants() > limits.constants)
        throw LuaException(lang::Format("it holds {0} different keys and values, more than the {1} a text may",
                                        std::to_string(check.constants()), std::to_string(limits.constants)));
}

LuaTable LuaTable::readBack(const std::vector<unsigned char>& text, const std::string& name,
                            const LuaTextLimits& limits, LuaReadBudget& budget) const
{
    io::ByteArrayOutputStream out;
    writeChecked(out, limits, true);
    // A text gives the same table each time it is read.
    if (out.data() == text)
        return *this;
    LuaTable back(m_state);
    io::ByteArrayInputStream in(out.data().data(), int(out.data().size()), name);
    back.read(in, budget);
    return back;
}

// The text runs in an environment of its own, empty and without a metatable,
// so that it reaches no library or global; what it assigns is then copied into
// this table, also when it fails half-way.
void LuaTable::read(io::InputStream& in)
{
    LuaReadBudget budget;
    read(in, budget);
}

void LuaTable::read(io::InputStream& in, LuaReadBudget& budget)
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
        m_state->compileText(in, in.toString(), &env, budget);
    } catch (...) {
        adopt();
        throw;
    }
    adopt();
}

} // namespace lua
