#pragma once

#include "lang/Object.h"
#include "lua/LuaReadBudget.h"
#include "lua/LuaTextLimits.h"

extern "C" {
#include "lua.h"
}

#include <cstddef>
#include <string>
#include <vector>

namespace io
{
class InputStream;
class OutputStream;
} // namespace io

namespace lua
{

class LuaState;
class LuaTableVisitor;

// Handle to a Lua table, kept alive by a registry reference. Copies take their
// own reference to the same table; the state must outlive every handle.
// Reads are raw and lenient (absent or mistyped fields give "", 0 or false),
// writes are raw. Every operation except construction, copying and
// destruction needs a non-empty handle and throws lua::LuaException on an
// empty one.
class LuaTable : public lang::Object
{
public:
    LuaTable();
    // A new empty table; a null state gives an empty handle.
    explicit LuaTable(LuaState* state);
    LuaTable(const LuaTable& other);
    LuaTable(LuaTable&& other) noexcept;
    LuaTable& operator=(const LuaTable& other);
    LuaTable& operator=(LuaTable&& other) noexcept;
    ~LuaTable() override;

    bool isEmpty() const { return m_ref < 0; }
    LuaState* luaState() const { return m_state; }

    // The text of a string or number value (up to its first zero byte), else "".
    std::string getString(const char* key) const;
    std::string getString(const std::string& key) const;
    std::string getString(int key) const;
    // A number, or a string convertible to one, else 0.
    float getNumber(const char* key) const;
    float getNumber(const std::string& key) const;
    float getNumber(int key) const;
    // Lua truth: false only for nil and false.
    bool getBoolean(const char* key) const;
    bool getBoolean(const std::string& key) const;
    bool getBoolean(int key) const;
    // Throws lua::LuaException when the value is not a table.
    LuaTable getTable(const char* key) const;
    LuaTable getTable(const std::string& key) const;
    LuaTable getTable(int key) const;

    bool isNil(const char* key) const;
    bool isNil(const std::string& key) const;
    bool isNil(int key) const;
    bool isTable(const char* key) const;
    bool isTable(const std::string& key) const;
    bool isTable(int key) const;
    bool isBoolean(const char* key) const;
    bool isBoolean(const std::string& key) const;
    bool isBoolean(int key) const;
    // A string or a number.
    bool isString(const char* key) const;
    bool isString(const std::string& key) const;
    bool isString(int key) const;
    // A number or a string convertible to one.
    bool isNumber(const char* key) const;
    bool isNumber(const std::string& key) const;
    bool isNumber(int key) const;

    // A const char* goes in up to its first zero byte, a std::string whole.
    void setString(const char* key, const char* value);
    void setString(const char* key, const std::string& value);
    void setString(const std::string& key, const char* value);
    void setString(const std::string& key, const std::string& value);
    void setString(int key, const char* value);
    void setString(int key, const std::string& value);
    void setNumber(const char* key, float value);
    void setNumber(const std::string& key, float value);
    void setNumber(int key, float value);
    void setBoolean(const char* key, bool value);
    void setBoolean(const std::string& key, bool value);
    void setBoolean(int key, bool value);
    // A null pointer or an empty handle removes the entry.
    void setTable(const char* key, const LuaTable& value);
    void setTable(const std::string& key, const LuaTable& value);
    void setTable(int key, const LuaTable& value);
    void setTable(const char* key, const LuaTable* value);
    void setTable(const std::string& key, const LuaTable* value);
    void setTable(int key, const LuaTable* value);
    void remove(const char* key);
    void remove(const std::string& key);
    void remove(int key);

    // Leaves the raw value t[key] (nil when absent) on the stack; the caller
    // owns it.
    void pushMember(const char* key) const;
    void pushMember(const std::string& key) const;
    void pushMember(int key) const;

    // Number of key/value pairs (every key, not the sequence length).
    int size() const;

    // Walks the table and its inner tables; "_G" entries are skipped whole, and
    // an inner table that is already being walked (a cycle) is not entered
    // again. Throws the strict-type lua::LuaException for a key that is
    // neither a string nor a number.
    void traverse(LuaTableVisitor& visitor) const;

    // Lua-text format: assignment statements that rebuild the table when run
    // as a chunk. Entries without text are left out: values of a type without
    // text (functions, userdata, threads) silently, keys of such a type, a
    // top-level key that is not a plain name and a table that contains itself
    // with a warning; the keys "_G" and "this" are never written. Tables
    // nested thousands deep, past what the writer's stack takes, throw
    // lua::LuaException; stream errors pass through.
    void write(io::OutputStream& out, int indent, bool nested) const;
    // Writes the value at a stack index of this handle's state.
    void writeValue(io::OutputStream& out, int index, int indent) const;
    // Runs the stream's text as a chunk in an empty environment and stores
    // every global it assigns into this table, also those assigned before a
    // failure. Precompiled chunks are refused, and so is text whose parse
    // and run spend more than the budget (a default one when none is given);
    // a lang::StopRequest ends the read with lang::StoppedException.
    void read(io::InputStream& in);
    void read(io::InputStream& in, LuaReadBudget& budget);
    // write(out, 0, false) of a whole file, refused with lua::LuaException
    // (the text written so far left in out) when the table is past the
    // limits, in whatever order a later walk gives its entries.
    void writeFile(io::OutputStream& out, const LuaTextLimits& limits) const;
    // This table, which read gave for text, as the next read of what
    // writeFile makes of it gives it: the same table when that is text
    // itself, else the written text read again (the chunk named name)
    // within the budget. Throws lua::LuaException when the table is past the
    // limits, when the writer would leave out any entry (the table could not
    // be written back whole), or when that read refuses it. The table
    // returned, unchanged, writes text that reads back whatever order its
    // walks give.
    LuaTable readBack(const std::vector<unsigned char>& text, const std::string& name, const LuaTextLimits& limits,
                      LuaReadBudget& budget) const;

    static void writeChar(io::OutputStream& out, int c);
    static void writeMargin(io::OutputStream& out, int n);
    static void writeString(io::OutputStream& out, const char* s);

private:
    friend class LuaState;
    friend class LuaObject;

    struct Key;

    LuaState* m_state;
    int m_ref;

    // Adopts the value on top of lua's stack (popped) as a new handle bound to
    // state.
    static LuaTable adoptTop(lua_State* lua, LuaState* state);
    lua_State* checkedLua() const;
    // Pushes the table, then t[key] raw; the caller restores the stack.
    void pushField(lua_State* L, const Key& key) const;
    template <class R, class F> R readField(const Key& key, F read) const;
    template <class P> void setField(const Key& key, P pushValue);
    LuaTable tableField(const Key& key) const;
    void release();
    struct FileCheck;
    struct Walk;
    struct Registers;
    // The table to write is on top of the stack; walk holds the tables being
    // written around it. Both give the registers that reading the value's
    // text may need, when walk has a file check.
    Registers writeTable(io::OutputStream& out, int indent, bool nested, Walk& walk) const;
    Registers writeItem(io::OutputStream& out, int index, int indent, Walk& walk) const;
    void leaveOut(int keyIndex, const char* reason, bool warn, const Walk& walk) const;
    // writeFile; whole: an entry that would be left out refuses the text.
    void writeChecked(io::OutputStream& out, const LuaTextLimits& limits, bool whole) const;
    void traverseTable(LuaTableVisitor& visitor, std::vector<const void*>& path) const;
};

} // namespace lua
