#pragma once

#include "lang/Object.h"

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
    // as a chunk. Throws lua::LuaException for an entry that cannot be written
    // (a top-level key that is not a plain name, a key of a type without
    // text, a table that contains itself); stream errors pass through.
    void write(io::OutputStream& out, int indent, bool nested) const;
    // Writes the value at a stack index of this handle's state.
    void writeValue(io::OutputStream& out, int index, int indent) const;
    // Runs the stream's text as a chunk in an empty environment and stores
    // every global it assigns into this table. Precompiled chunks are refused,
    // and so is text that runs for more than maxInstructions Lua instructions
    // or maxSeconds of processor time, or needs more than maxMemory bytes (the
    // defaults leave ample room for any real level or save, which runs for
    // milliseconds). A lang::StopRequest ends the read with
    // lang::StoppedException.
    static const long long READ_INSTRUCTION_LIMIT = 50000000;
    static const size_t READ_MEMORY_LIMIT = 128u << 20;
    static constexpr double READ_SECONDS_LIMIT = 1.0;
    void read(io::InputStream& in);
    void read(io::InputStream& in, long long maxInstructions, size_t maxMemory,
              double maxSeconds = READ_SECONDS_LIMIT);
    // write(out, 0, false) of a whole file that read is to read back, in
    // whatever order a later walk gives the table's entries: refused with
    // lua::LuaException, the text written so far left in out, when the table
    // is past what such a text carries: tables nested more than
    // WRITE_NESTING_LIMIT deep, more than WRITE_CONSTANT_LIMIT different keys
    // and values, inner tables nested inside long lists past the parser's
    // registers, or text longer than maxBytes. The first two keep some room
    // below the parser's own limits (200 syntax levels, 262143 constants), for
    // the caller's depth and the entries a game adds before it saves.
    static const int WRITE_NESTING_LIMIT = 100;
    static const int WRITE_CONSTANT_LIMIT = 250000;
    void writeFile(io::OutputStream& out, size_t maxBytes) const;
    // This table, which read gave for text, as the next read of what
    // writeFile makes of it gives it: the same table when that is text
    // itself, else the written text read again (as read does, the chunk
    // named name). Throws lua::LuaException when writeFile or that read
    // refuses it. The table returned, unchanged, writes text that reads back
    // whatever order its walks give.
    LuaTable readBack(const std::vector<unsigned char>& text, const std::string& name, size_t maxBytes) const;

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
    // The table to write is on top of the stack; walk holds the tables being
    // written around it. Both give the registers that reading the value's
    // text may need, when walk has a file check.
    int writeTable(io::OutputStream& out, int indent, bool nested, Walk& walk) const;
    int writeItem(io::OutputStream& out, int index, int indent, Walk& walk) const;
    void traverseTable(LuaTableVisitor& visitor, std::vector<const void*>& path) const;
};

} // namespace lua
