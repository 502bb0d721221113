/*
 * Gives C++ access to a Lua table through a handle made of a state pointer and an integer registry
 * reference, where a reference below zero means empty. Keyed calls fold a C string, std::string or
 * int into one key form. Reads push the table and its entry, convert the entry, then restore the
 * stack; writes go through a protected call, because creating strings or growing a table can raise
 * a Lua error. Access is raw, so metamethods do not run. The recursive walk at the end reports
 * entries to a visitor and keeps the chain of open tables to stop at cycles.
 */
#include "lua/LuaTable.h"

#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"
#include "lua/LuaTableVisitor.h"

extern "C" {
#include "lauxlib.h"
}

#include <cstring>

namespace lua
{

// One key in any of three forms: a number, a text with its length, or nil when isNumber is false
// and text is null. It borrows the text, so the caller's string must outlive it; callers here
// build it as a temporary that lasts for one call.
struct LuaTable::Key
{
    const char* text;
    size_t length;
    int number;
    bool isNumber;

    // A null pointer becomes the nil key: reading with it finds nil, writing with it throws. An
    // empty string is a different case, as its text is not null and it is an ordinary key.
    Key(const char* s) : text(s), length(s ? std::strlen(s) : 0), number(0), isNumber(false) {}
    Key(const std::string& s) : text(s.data()), length(s.size()), number(0), isNumber(false) {}
    Key(int n) : text(nullptr), length(0), number(n), isNumber(true) {}

    lang::Formattable name() const
    {
        if (isNumber)
            return lang::Formattable(number);
        return lang::Formattable(std::string(text ? text : "", length));
    }
};

namespace
{

// Pushes the table behind ref and registers it again, so that two handles hold separate references
// and each can drop its own without freeing the other's table.
int takeReference(lua_State* L, int ref)
{
    LuaState::reserveStack(L, 1);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    return LuaState::reference(L);
}

// Plain pushes for use inside protected bodies.
void rawPushString(lua_State* L, const char* value)
{
    // A null value turns into nil, so setString with a null pointer removes the entry.
    if (value)
        lua_pushstring(L, value);
    else
        lua_pushnil(L);
}

void rawPushString(lua_State* L, const std::string& value)
{
    lua_pushlstring(L, value.data(), value.size());
}

} // namespace

LuaTable::LuaTable() : m_state(nullptr), m_ref(-1) {}

// A native running on a coroutine the scripts made gets a temporary state;
// the handle binds to the interpreter's owning state instead, which outlives it.
LuaTable::LuaTable(LuaState* state) : m_state(state ? state->handleState() : nullptr), m_ref(-1)
{
    if (!state)
        return;
    int ref = -1;
    // Creating the table and registering it can both raise a memory error, hence the protected
    // call. luaL_ref pops the table, and the number it gives works from any coroutine, since they
    // share one registry.
    LuaState::protect(state->getLuaState(), 0, 0, [&ref](lua_State* L) {
        lua_createtable(L, 0, 0);
        ref = luaL_ref(L, LUA_REGISTRYINDEX);
        return 0;
    });
    m_ref = ref;
}

LuaTable::LuaTable(const LuaTable& other) : lang::Object(other), m_state(other.m_state), m_ref(-1)
{
    if (other.m_ref >= 0)
        m_ref = takeReference(m_state->getLuaState(), other.m_ref);
}

LuaTable::LuaTable(LuaTable&& other) noexcept : lang::Object(other), m_state(other.m_state), m_ref(other.m_ref)
{
    other.m_ref = -1;
}

LuaTable& LuaTable::operator=(const LuaTable& other)
{
    // The new reference is taken before the old one is dropped. Self-assignment therefore needs no
    // check, and if taking it throws, this handle still has its old table.
    int ref = -1;
    if (other.m_ref >= 0)
        ref = takeReference(other.m_state->getLuaState(), other.m_ref);
    release();
    m_state = other.m_state;
    m_ref = ref;
    return *this;
}

LuaTable& LuaTable::operator=(LuaTable&& other) noexcept
{
    // Without this check a self-move would release the only reference and leave the handle empty.
    if (this != &other) {
        release();
        m_state = other.m_state;
        m_ref = other.m_ref;
        other.m_ref = -1;
    }
    return *this;
}

LuaTable::~LuaTable()
{
    release();
}

void LuaTable::release()
{
    if (m_ref >= 0)
        luaL_unref(m_state->getLuaState(), LUA_REGISTRYINDEX, m_ref);
    // Marks the handle empty, so a second release, such as the destructor's, does not unref a
    // number the registry may have given to something else.
    m_ref = -1;
}

// The stack given may belong to a coroutine other than the state's own, but both must share a
// registry, because the reference is later looked up through state.
LuaTable LuaTable::adoptTop(lua_State* lua, LuaState* state)
{
    LuaTable table;
    table.m_state = state;
    table.m_ref = LuaState::reference(lua);
    return table;
}

lua_State* LuaTable::checkedLua() const
{
    if (m_ref < 0 || !m_state)
        throw LuaException(lang::Format("Use of an empty Lua table handle"));
    lua_State* L = m_state->getLuaState();
    // Covers what callers push directly on this stack: size(), for instance, holds the table, a
    // key and a value at once.
    LuaState::reserveStack(L, 4);
    return L;
}

// Whatever the key form, the stack grows by exactly two: the table, with the value or nil above
// it. pushMember relies on this when it removes the slot below the top.
void LuaTable::pushField(lua_State* L, const Key& key) const
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
    if (key.isNumber) {
        lua_rawgeti(L, -1, key.number);
    } else if (key.text) {
        // Making the key string allocates.
        const char* text = key.text;
        const size_t length = key.length;
        // The body gets the table as its only argument at index 1. lua_rawget replaces the key
        // with the value, so returning 2 hands back table and value, as the number branch leaves
        // them.
        LuaState::protect(L, 1, 2, [text, length](lua_State* L) {
            lua_pushlstring(L, text, length);
            lua_rawget(L, 1);
            return 2;
        });
    } else {
        lua_pushnil(L);
    }
}

// The result is built before the guard restores the stack, so read may use pointers into Lua
// values but must return something that does not depend on them.
template <class R, class F> R LuaTable::readField(const Key& key, F read) const
{
    lua_State* L = checkedLua();
    LuaStackRestore guard(L);
    pushField(L, key);
    return read(L);
}

template <class P> void LuaTable::setField(const Key& key, P pushValue)
{
    lua_State* L = checkedLua();
    // Lua does not accept nil as a key for writing, so this is refused before anything is pushed.
    if (!key.isNumber && !key.text)
        throw LuaException(lang::Format("table index is nil"));
    LuaStackRestore guard(L);
    const int ref = m_ref;
    const Key* k = &key;
    P* push = &pushValue;
    // Captures only an int and two pointers, which need no cleanup if a Lua error leaves the body
    // midway. A pushValue that pushes nil deletes the entry, which is how remove works.
    LuaState::protect(L, 0, 0, [ref, k, push](lua_State* L) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        if (k->isNumber) {
            (*push)(L);
            lua_rawseti(L, -2, k->number);
        } else {
            // lua_rawset expects the key below the value, so the key goes first and the table ends
            // up at -3; lua_rawseti above takes its key as an argument and finds the table at -2.
            lua_pushlstring(L, k->text, k->length);
            (*push)(L);
            lua_rawset(L, -3);
        }
        return 0;
    });
}

namespace
{

// A number is converted without Lua's memory; the entry stays a number.
std::string readString(lua_State* L)
{
    if (lua_type(L, -1) == LUA_TNUMBER)
        return LuaState::numberText(lua_tonumber(L, -1));
    const char* s = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
    return s ? std::string(s) : std::string();
}

float readNumber(lua_State* L)
{
    // Numeric strings count: "2.5" reads as 2.5, while "abc" or a missing entry reads as 0.
    return lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.0f;
}

bool readBoolean(lua_State* L)
{
    // In Lua only nil and false are false, so the number 0 and an empty string read as true.
    return lua_toboolean(L, -1) != 0;
}

} // namespace

// Defines one reader for each of the three key types. A comma in BODY must stand inside
// parentheses, since braces do not keep the preprocessor from splitting the argument there.
#define LUA_TABLE_KEYED_READ(R, NAME, BODY)                                                                            \
    R LuaTable::NAME(const char* key) const { return readField<R>(Key(key), BODY); }                                  \
    R LuaTable::NAME(const std::string& key) const { return readField<R>(Key(key), BODY); }                           \
    R LuaTable::NAME(int key) const { return readField<R>(Key(key), BODY); }

LUA_TABLE_KEYED_READ(std::string, getString, readString)
LUA_TABLE_KEYED_READ(float, getNumber, readNumber)
LUA_TABLE_KEYED_READ(bool, getBoolean, readBoolean)
LUA_TABLE_KEYED_READ(bool, isNil, [](lua_State* L) { return lua_type(L, -1) == LUA_TNIL; })
LUA_TABLE_KEYED_READ(bool, isTable, [](lua_State* L) { return lua_type(L, -1) == LUA_TTABLE; })
LUA_TABLE_KEYED_READ(bool, isBoolean, [](lua_State* L) { return lua_type(L, -1) == LUA_TBOOLEAN; })
LUA_TABLE_KEYED_READ(bool, isString, [](lua_State* L) { return lua_isstring(L, -1) != 0; })
LUA_TABLE_KEYED_READ(bool, isNumber, [](lua_State* L) { return lua_isnumber(L, -1) != 0; })

#undef LUA_TABLE_KEYED_READ

LuaTable LuaTable::tableField(const Key& key) const
{
    return readField<LuaTable>(key, [this, &key](lua_State* L) {
        const int type = lua_type(L, -1);
        if (type != LUA_TTABLE)
            throw LuaException(lang::Format("Tried to get value {0} from table, but type was {1} instead of {2}",
                                            key.name(), LuaState::toString(static_cast<LuaState::Type>(type)),
                                            "TABLE"));
        // Taking the reference pops the inner table; the guard in readField then drops the outer
        // one. The new handle keeps the inner table alive on its own, even if the entry is later
        // removed.
        return adoptTop(L, m_state);
    });
}

LuaTable LuaTable::getTable(const char* key) const
{
    return tableField(Key(key));
}

LuaTable LuaTable::getTable(const std::string& key) const
{
    return tableField(Key(key));
}

LuaTable LuaTable::getTable(int key) const
{
    return tableField(Key(key));
}

void LuaTable::setString(const char* key, const char* value)
{
    setField(Key(key), [value](lua_State* L) { rawPushString(L, value); });
}

void LuaTable::setString(const char* key, const std::string& value)
{
    setField(Key(key), [&value](lua_State* L) { rawPushString(L, value); });
}

void LuaTable::setString(const std::string& key, const char* value)
{
    setField(Key(key), [value](lua_State* L) { rawPushString(L, value); });
}

void LuaTable::setString(const std::string& key, const std::string& value)
{
    setField(Key(key), [&value](lua_State* L) { rawPushString(L, value); });
}

void LuaTable::setString(int key, const char* value)
{
    setField(Key(key), [value](lua_State* L) { rawPushString(L, value); });
}

void LuaTable::setString(int key, const std::string& value)
{
    setField(Key(key), [&value](lua_State* L) { rawPushString(L, value); });
}

// PUSH runs inside setField's protected body and must leave exactly one value on the stack.
// Capturing value by reference is fine because setField finishes before the setter returns.
#define LUA_TABLE_KEYED_WRITE(NAME, ARG, PUSH)                                                                         \
    void LuaTable::NAME(const char* key, ARG value) { setField(Key(key), [&value](lua_State* L) { PUSH; }); }          \
    void LuaTable::NAME(const std::string& key, ARG value) { setField(Key(key), [&value](lua_State* L) { PUSH; }); }   \
    void LuaTable::NAME(int key, ARG value) { setField(Key(key), [&value](lua_State* L) { PUSH; }); }

LUA_TABLE_KEYED_WRITE(setNumber, float, lua_pushnumber(L, value))
LUA_TABLE_KEYED_WRITE(setBoolean, bool, lua_pushboolean(L, value))
LUA_TABLE_KEYED_WRITE(setTable, const LuaTable&, LuaState::pushTable(L, &value))
LUA_TABLE_KEYED_WRITE(setTable, const LuaTable*, LuaState::pushTable(L, value))

#undef LUA_TABLE_KEYED_WRITE

void LuaTable::remove(const char* key)
{
    setField(Key(key), [](lua_State* L) { lua_pushnil(L); });
}

void LuaTable::remove(const std::string& key)
{
    setField(Key(key), [](lua_State* L) { lua_pushnil(L); });
}

void LuaTable::remove(int key)
{
    setField(Key(key), [](lua_State* L) { lua_pushnil(L); });
}

void LuaTable::pushMember(const char* key) const
{
    lua_State* L = checkedLua();
    pushField(L, Key(key));
    // Drops the table from under the value, for a net growth of one. No guard is used here, as it
    // would take away the result.
    lua_remove(L, -2);
}

void LuaTable::pushMember(const std::string& key) const
{
    lua_State* L = checkedLua();
    pushField(L, Key(key));
    lua_remove(L, -2);
}

void LuaTable::pushMember(int key) const
{
    lua_State* L = checkedLua();
    pushField(L, Key(key));
    lua_remove(L, -2);
}

// Counts by stepping through every entry, so the cost grows with the table: {10, 20, x = 1} gives
// 3.
int LuaTable::size() const
{
    lua_State* L = checkedLua();
    LuaStackRestore guard(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        lua_pop(L, 1);
        ++count;
    }
    return count;
}

void LuaTable::traverse(LuaTableVisitor& visitor) const
{
    lua_State* L = checkedLua();
    LuaStackRestore guard(L);
    visitor.start();
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
    std::vector<const void*> path;
    traverseTable(visitor, path);
    visitor.end();
}

// Expects the table on top of the stack and leaves it there. Each level holds its table, key and
// value on the Lua stack while it recurses.
void LuaTable::traverseTable(LuaTableVisitor& visitor, std::vector<const void*>& path) const
{
    lua_State* L = m_state->getLuaState();
    LuaStackRestore guard(L);
    if (!LuaState::checkStack(L, 4))
        throw LuaException(lang::Format("Lua stack overflow: tables nested too deep"));
    const int table = lua_gettop(L);
    // Only tables now being walked are on the path. With t = {x = a, y = a}, a is visited twice,
    // but t.self = t is skipped without an openTable call.
    path.push_back(lua_topointer(L, table));
    lua_pushnil(L);
    // The visitor may change the table under the walk.
    while (LuaState::nextEntry(L, table)) {
        const char* name = nullptr;
        int number = 0;
        bool named = true;
        // The type is tested first because lua_tolstring would turn a number key into a string in
        // place, which upsets the step to the next entry. The string key "1" is thus reported by
        // name.
        if (lua_type(L, -2) == LUA_TSTRING) {
            size_t length = 0;
            name = lua_tolstring(L, -2, &length);
            // Comparing the length too means that a longer key that merely starts with "_G" and a
            // zero byte is not skipped.
            if (length == 2 && std::memcmp(name, "_G", 2) == 0) {
                lua_pop(L, 1);
                continue;
            }
        } else {
            number = m_state->toInt(-2);
            named = number < 0;
        }
        switch (lua_type(L, -1)) {
        case LUA_TBOOLEAN: {
            const bool value = lua_toboolean(L, -1) != 0;
            named ? visitor.visit(name, value) : visitor.visit(number, value);
            break;
        }
        case LUA_TNUMBER: {
            const double value = lua_tonumber(L, -1);
            named ? visitor.visit(name, value) : visitor.visit(number, value);
            break;
        }
        case LUA_TSTRING: {
            const char* value = lua_tostring(L, -1);
            named ? visitor.visit(name, value) : visitor.visit(number, value);
            break;
        }
        case LUA_TNIL:
            named ? visitor.visit(name) : visitor.visit(number);
            break;
        case LUA_TTABLE: {
            const void* inner = lua_topointer(L, -1);
            bool onPath = false;
            for (const void* p : path)
                onPath = onPath || p == inner;
            // Leaves only the switch, so the pop below still runs and the key stays on top for the
            // next step.
            if (onPath)
                break;
            visitor.openTable(name);
            traverseTable(visitor, path);
            visitor.closeTable();
            break;
        }
        // Functions, userdata and threads are passed over without telling the visitor.
        default:
            break;
        }
        lua_pop(L, 1);
    }
    path.pop_back();
}

} // namespace lua
