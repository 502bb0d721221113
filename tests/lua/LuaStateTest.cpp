/*
 * Exercises the bridge between native code and the Lua 5.1 C API: strict and lenient reads,
 * conversions, compiling from buffers and streams, error reporting, metamethods and coroutines.
 * GoogleTest builds a new fixture for each test, so globals set by one script are not seen by the
 * next test. A typical test prepares values through the raw `lua_State*` or a script, calls one
 * `LuaState` method, then compares the result or the exact `LuaException` text. Many tests finish
 * with a check of the stack depth, because a bridge call that fails must not leave values behind
 * for its caller.
 */
#include "lua/LuaState.h"

#include "io/ByteArrayInputStream.h"
#include "io/IOException.h"
#include "lua/LuaStackRestore.h"
#include "lua/LuaTestSupport.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using lua::LuaException;
using lua::LuaState;
using luatest::failure;
using luatest::run;

namespace
{

// Ending of messages for failures that come without a recorded call stack, such as a refused read
// or a runtime error. Messages from a script's error() list the stack levels instead, so the two
// endings tell the two paths apart.
const std::string NO_STACK = " (call stack not available)";

class LuaStateTest : public ::testing::Test
{
protected:
    LuaState state;
    // Must stay below `state`: members are initialised in declaration order, and this one asks
    // `state` for its pointer.
    lua_State* L = state.getLuaState();
};

struct Value
{
    const char* description;
    const char* typeName;
    std::function<void(lua_State*)> push;
};

const std::vector<Value>& allValues()
{
    // Gives the light userdata a real, non-null address. Being static, it can be used in the
    // lambda without a capture and outlives each test.
    static char anchor;
    // The last entry pushes nothing, so index 1 lies above the top of the stack. That is how
    // INVALID differs from NIL, where a nil value really is there.
    static const std::vector<Value> values = {
        {"nil", "NIL", [](lua_State* L) { lua_pushnil(L); }},
        {"false", "BOOLEAN", [](lua_State* L) { lua_pushboolean(L, 0); }},
        {"light userdata", "LIGHTUSERDATA", [](lua_State* L) { lua_pushlightuserdata(L, &anchor); }},
        {"number", "NUMBER", [](lua_State* L) { lua_pushnumber(L, 12); }},
        {"numeric string", "STRING", [](lua_State* L) { lua_pushstring(L, "12"); }},
        {"table", "TABLE", [](lua_State* L) { lua_newtable(L); }},
        {"function", "FUNCTION", [](lua_State* L) { luaL_loadstring(L, "return 1"); }},
        {"userdata", "USERDATA", [](lua_State* L) { lua_newuserdata(L, 4); }},
        {"thread", "THREAD", [](lua_State* L) { lua_newthread(L); }},
        {"missing argument", "INVALID", [](lua_State*) {}},
    };
    return values;
}

// Pairs a strict read of stack index 1 with the one type name it accepts. The name is compared
// with `Value::typeName` and is also part of the expected message.
struct Read
{
    const char* expected;
    std::function<void(LuaState&)> read;
};

} // namespace

// Every strict read at every type: only the exact type passes, the rest give
// the exact message (nil is no boolean, a numeric string no number).
TEST_F(LuaStateTest, StrictReadsAcceptOnlyTheExactType)
{
    // NIL, THREAD and INVALID have no read here, so those values must be refused by all seven
    // reads.
    const std::vector<Read> reads = {
        {"BOOLEAN", [](LuaState& s) { s.toBoolean(1); }},
        {"NUMBER", [](LuaState& s) { s.toNumber(1); }},
        {"STRING", [](LuaState& s) { s.toString(1); }},
        {"LIGHTUSERDATA", [](LuaState& s) { s.toLightUserData(1); }},
        {"USERDATA", [](LuaState& s) { s.toUserData(1); }},
        {"TABLE", [](LuaState& s) { s.toTable(1); }},
        {"FUNCTION", [](LuaState& s) { s.toFunction(1); }},
    };
    for (const Value& value : allValues()) {
        for (const Read& read : reads) {
            // Clears what the previous round left, so that the new value lands at index 1, where
            // the reads look.
            lua_settop(L, 0);
            value.push(L);
            // 1 for a pushed value, 0 for the missing argument.
            const int top = lua_gettop(L);
            SCOPED_TRACE(std::string(value.description) + " read as " + read.expected);
            const bool matches = std::string(value.typeName) == read.expected;
            std::string message = "<no exception>";
            try {
                read.read(state);
            } catch (const LuaException& e) {
                message = e.what();
            }
            if (matches)
                EXPECT_EQ("<no exception>", message);
            else
                EXPECT_EQ(std::string("Excepted type ") + read.expected + " at stack position 1 but found " +
                              value.typeName + NO_STACK,
                          message);
            // Holds for accepted and refused reads alike: a read neither pops its value nor leaves
            // a temporary.
            EXPECT_EQ(top, lua_gettop(L));
        }
    }
}

// Index 1 holds the string "12", index 2 the number 1.5, and index 3 is above the top. The string
// passes as a number and the number as a string, while the empty slot is not nil but TYPE_INVALID.
TEST_F(LuaStateTest, LenientTestsConvertWhereLuaDoes)
{
    lua_pushstring(L, "12");
    lua_pushnumber(L, 1.5f);
    EXPECT_TRUE(state.isNumber(1));
    EXPECT_TRUE(state.isString(2));
    EXPECT_FALSE(state.isNil(3));
    EXPECT_EQ(LuaState::TYPE_INVALID, state.type(3));
    EXPECT_STREQ("INVALID", LuaState::toString(state.type(3)));
    EXPECT_STREQ("THREAD", LuaState::toString(LuaState::TYPE_THREAD));
    EXPECT_EQ(1.5f, state.toNumber(2));
    EXPECT_STREQ("12", state.toString(1));
    // Lua 5.1 places upvalue pseudo-indices just below LUA_GLOBALSINDEX (-10002), so upvalue 1 is
    // -10002 - 1 = -10003.
    EXPECT_EQ(-10003, LuaState::upValueIndex(1));
}

TEST_F(LuaStateTest, ToIntTruncatesClampsAndRefusesNaN)
{
    struct Case
    {
        const char* expression;
        int expected;
    };
    // 2^31 is 2147483648, one more than an int can hold, so it clamps to 2147483647. In Lua `^`
    // binds tighter than unary minus, so -b^31 with b = 2 is -(2^31), exactly the smallest int.
    // That int is written as -2147483647 - 1 because the literal 2147483648 does not fit in an
    // int.
    const Case cases[] = {
        {"2.9", 2}, {"-2.9", -2}, {"1e10", 2147483647}, {"-1e10", -2147483647 - 1}, {"math.huge", 2147483647},
        {"-math.huge", -2147483647 - 1}, {"2^31", 2147483647}, {"(function(b) return -b^31 end)(2)", -2147483647 - 1}, {"0", 0},
    };
    for (const Case& c : cases) {
        lua_settop(L, 0);
        run(state, std::string("value = ") + c.expression);
        state.globals().pushMember("value");
        EXPECT_EQ(c.expected, state.toInt(1)) << c.expression;
    }
    // 0/0 is NaN, which has no nearest int to clamp to, so the conversion must throw rather than
    // return a number.
    lua_settop(L, 0);
    run(state, "value = 0/0");
    state.globals().pushMember("value");
    EXPECT_THROW(state.toInt(1), LuaException);
}

TEST_F(LuaStateTest, PushesAndCFunctionChecks)
{
    // The std::string overload passes the length on, so the zero byte in the middle does not end
    // the string; a push that measured it as a C string would give length 1.
    state.pushString(std::string("a\0b", 3));
    size_t length = 0;
    lua_tolstring(L, -1, &length);
    EXPECT_EQ(3u, length);
    // The cast selects the C string overload; a null pointer becomes nil.
    state.pushString(static_cast<const char*>(nullptr));
    EXPECT_TRUE(state.isNil(-1));
    // Both ways of having no table, an empty handle and a null pointer, still push one value each.
    // The caller can rely on the stack growing by one.
    lua::LuaTable empty;
    LuaState::pushTable(L, &empty);
    LuaState::pushTable(L, nullptr);
    EXPECT_TRUE(state.isNil(-1) && state.isNil(-2));
    state.pushCFunction([](lua_State*) -> int { return 0; });
    EXPECT_NE(nullptr, state.toCFunction(-1));
    // A compiled chunk is a Lua function, so its type is FUNCTION although it is no C function.
    // The message therefore names "C-function" as the expected type, and it has no call stack
    // ending.
    luaL_loadstring(L, "return 1");
    try {
        state.toCFunction(-1);
        FAIL();
    } catch (const LuaException& e) {
        EXPECT_STREQ("Excepted type C-function at stack position -1 but found FUNCTION", e.what());
    }
}

TEST_F(LuaStateTest, CompilingBuffers)
{
    // An empty buffer is a valid chunk that does nothing; it needs no special case from the
    // caller.
    state.compile("", 0, "empty", nullptr);
    EXPECT_EQ(0, state.top());

    EXPECT_EQ("Error while compiling Lua: [string \"broken\"]:2: '=' expected near 'b'",
              failure(state, "ran = true\na b", "broken"));
    EXPECT_TRUE(state.globals().isNil("ran"));

    // With an environment table, the chunk's global assignments go into that table and the real
    // globals stay untouched.
    lua::LuaTable env(&state);
    const std::string code = "x = 5";
    state.compile(code.data(), int(code.size()), "env", &env);
    EXPECT_EQ(5.0f, env.getNumber("x"));
    EXPECT_TRUE(state.globals().isNil("x"));

    // An empty handle is not the same as a null environment pointer: null means the normal
    // globals, while an empty handle is refused before the chunk runs, as the missing `ran` shows.
    lua::LuaTable noTable;
    const std::string mark = "ran = true";
    try {
        state.compile(mark.data(), int(mark.size()), "env", &noTable);
        FAIL();
    } catch (const LuaException& e) {
        EXPECT_EQ("Excepted type TABLE at stack position -1 but found NIL" + NO_STACK, e.what());
    }
    EXPECT_TRUE(state.globals().isNil("ran"));
    EXPECT_EQ(0, state.top());
}

namespace
{

// Hands out its bytes in pieces of at most `piece` and can hide its size or
// fail after a number of bytes.
class PieceStream : public io::InputStream
{
public:
    // `sized` decides whether available() tells the remaining bytes or -1. A negative `failAt`
    // means that no read fails.
    PieceStream(const std::string& text, int piece, bool sized, int failAt = -1)
        : m_text(text), m_piece(piece), m_sized(sized), m_failAt(failAt)
    {
    }
    int read(void* buffer, int count) override
    {
        // Checked before copying, so bytes up to the limit are still delivered. With pieces of 512
        // and a limit of 1024, two full reads succeed and the third throws.
        if (m_failAt >= 0 && m_position >= m_failAt)
            throw io::IOException(lang::Format("Read failed in {0}", toString()));
        // The smallest of the three limits wins. Once the text is used up this is 0, which tells
        // the reader that the stream has ended.
        const int n = std::min({count, m_piece, int(m_text.size()) - m_position});
        std::memcpy(buffer, m_text.data() + m_position, n);
        m_position += n;
        ++reads;
        return n;
    }
    // Skipping and seeking do nothing, so a consumer has to get the text by reading forward.
    int skip(int) override { return 0; }
    bool seek(int, SeekMode) override { return false; }
    int available() const override { return m_sized ? int(m_text.size()) - m_position : -1; }
    std::string toString() const override { return "pieces"; }
    int reads = 0;

private:
    std::string m_text;
    int m_piece;
    bool m_sized;
    int m_failAt;
    int m_position = 0;
};

// The sum of 0 to 399 is 399 * 400 / 2 = 79800, which a float holds exactly. A piece lost,
// repeated or swapped on the way would give a syntax error or another sum. The text is 6298 bytes
// long.
std::string longChunk()
{
    std::string code = "sum = 0\n";
    for (int i = 0; i < 400; ++i)
        code += "sum = sum + " + std::to_string(i) + "\n";
    return code;
}

} // namespace

TEST_F(LuaStateTest, CompilingStreamsLongerThanOnePiece)
{
    const std::string code = longChunk();
    // Keeps the test meaningful: if the chunk fitted into 4096 bytes, the first case would be over
    // after a single piece.
    ASSERT_GT(code.size(), 4096u);
    struct Case
    {
        int piece;
        bool sized;
    };
    // Covers large pieces, pieces of 700 that end in the middle of a line, and single bytes, with
    // and without a known size. Short reads must not be taken for the end of the stream.
    for (const Case c : {Case{4096, true}, Case{700, true}, Case{700, false}, Case{1, false}}) {
        lua::LuaTable env(&state);
        PieceStream in(code, c.piece, c.sized);
        state.compile(in, in.toString(), &env);
        EXPECT_EQ(79800.0f, env.getNumber("sum")) << c.piece << (c.sized ? " sized" : " unsized");
    }
    // One read per 2048-byte piece when the stream delivers whole pieces.
    io::ByteArrayInputStream bytes(code.data(), int(code.size()));
    state.compile(bytes, "bytes", nullptr);
    EXPECT_EQ(79800.0f, luatest::globalNumber(state, "sum"));
    EXPECT_EQ(0, state.top());
}

TEST_F(LuaStateTest, StreamFailureDuringCompilePassesThrough)
{
    // The limit of 1024 lies well inside the 6298 bytes, so the failure comes after compiling has
    // begun. The IOException must arrive as itself, not wrapped in a LuaException, and the
    // interpreter must still run scripts.
    PieceStream in(longChunk(), 512, true, 1024);
    EXPECT_THROW(state.compile(in, "failing", nullptr), io::IOException);
    EXPECT_EQ(0, state.top());
    run(state, "after = 1");
    EXPECT_EQ(1.0f, luatest::globalNumber(state, "after"));
}

// error() from a script: the message and the call stack of the point of the
// call, one line per level, "(end)"; the level argument changes nothing.
TEST_F(LuaStateTest, ScriptErrorCarriesTheCallStack)
{
    const std::string code = "function inner() error('boom') end\n"
                             "function outer() inner() end\n"
                             "outer()\n";
    EXPECT_EQ("boom\nCall stack:\ntest(1)\ntest(2)\ntest(3)\n(end)\n", failure(state, code));
    const std::string leveled = "function inner() error('boom', 2) end\n"
                                "function outer() inner() end\n"
                                "outer()\n";
    EXPECT_EQ("boom\nCall stack:\ntest(1)\ntest(2)\ntest(3)\n(end)\n", failure(state, leveled));
    // Error values that are not strings still give a readable first line: numbers and nil as text,
    // a table by its type name.
    EXPECT_EQ("12\nCall stack:\ntest(1)\n(end)\n", failure(state, "error(12)"));
    EXPECT_EQ("nil\nCall stack:\ntest(1)\n(end)\n", failure(state, "error()"));
    EXPECT_EQ("(error object is a TABLE value)\nCall stack:\ntest(1)\n(end)\n", failure(state, "error({})"));
}

TEST_F(LuaStateTest, CallStackStopsAfterTenLevels)
{
    const std::string code = "function deep(n) if n == 0 then error('deep') end deep(n - 1) end\ndeep(20)";
    const std::string message = failure(state, code);
    std::string expected = "deep\nCall stack:\n";
    for (int i = 0; i < 10; ++i)
        expected += "test(1)\n";
    EXPECT_EQ(expected + "(end)\n", message);
}

TEST_F(LuaStateTest, LongChunkNamesAreCutInTheCallStack)
{
    const std::string name(700, 'n');
    const std::string message = failure(state, "error('x')", name);
    ASSERT_EQ(0u, message.find("x\nCall stack:\n"));
    // "x\nCall stack:\n" is 14 characters long, so the first stack line starts at 14. It is taken
    // with its newline: 504 characters, then the 7 of "...(1)\n", make 511.
    const std::string line = message.substr(14, message.find('\n', 14) - 14 + 1);
    EXPECT_EQ(511u, line.size());
    EXPECT_EQ("...(1)\n", line.substr(line.size() - 7));
}

// A script's pcall does not catch error(); it does catch runtime errors.
TEST_F(LuaStateTest, PcallCatchesRuntimeErrorsButNotErrorCalls)
{
    // The middle line is pcall itself, a C function without a line number, hence -1. Since the
    // error goes past pcall, neither the assignment to `ok` nor the statement after it is carried
    // out.
    EXPECT_EQ("x\nCall stack:\ntest(1)\n=[C](-1)\ntest(1)\n(end)\n",
              failure(state, "ok = pcall(function() error('x') end) reached = true"));
    EXPECT_TRUE(state.globals().isNil("reached"));
    EXPECT_TRUE(state.globals().isNil("ok"));

    run(state, "ok, message = pcall(function() local t = nil return t.x end)");
    EXPECT_FALSE(state.globals().getBoolean("ok"));
    EXPECT_EQ("[string \"test\"]:1: attempt to index local 't' (a nil value)", luatest::globalString(state, "message"));

    // The handler's result replaces the message, so the prefix shows that it ran.
    run(state, "ok, message = xpcall(function() return nil + 1 end, function(m) return 'handled: ' .. m end)");
    EXPECT_FALSE(state.globals().getBoolean("ok"));
    EXPECT_EQ("handled: [string \"test\"]:1: attempt to perform arithmetic on a nil value",
              luatest::globalString(state, "message"));
    // For error() the handler is not even called; `handled` would be set otherwise.
    EXPECT_EQ("x\nCall stack:\ntest(1)\n=[C](-1)\ntest(1)\n(end)\n",
              failure(state, "xpcall(function() error('x') end, function(m) handled = true return m end)"));
    EXPECT_TRUE(state.globals().isNil("handled"));

    // Without an error, pcall still has to pass arguments in and hand all results back after the
    // status: a = 1, b = 2.
    run(state, "ok, a, b = pcall(function(x, y) return x, y end, 1, 2)");
    EXPECT_TRUE(state.globals().getBoolean("ok"));
    EXPECT_EQ(2.0f, luatest::globalNumber(state, "b"));
}

TEST_F(LuaStateTest, RuntimeErrorsWithoutPcallGiveLuasMessage)
{
    EXPECT_EQ("[string \"test\"]:1: attempt to call global 'undefined' (a nil value)" + NO_STACK,
              failure(state, "undefined()"));
    // No script is running here, so the message has no chunk name or line. The failed call must
    // also remove the nil it tried to call.
    lua_pushnil(L);
    try {
        state.call(0, 0);
        FAIL();
    } catch (const LuaException& e) {
        EXPECT_EQ("attempt to call a nil value" + NO_STACK, e.what());
    }
    EXPECT_EQ(0, state.top());
}

TEST_F(LuaStateTest, MetamethodFailuresBecomeExceptions)
{
    // The key is put into the error text, so "no key" proves that the metamethod got the key
    // pushed by native code.
    run(state, "t = setmetatable({}, {__index = function(t, k) error('no ' .. k) end,"
               " __lt = function() return nil + 1 end})");
    {
        // The steps below leave tables, keys and operands on the stack; the guard drops them at
        // the end of the block, which the depth check after it needs.
        lua::LuaStackRestore guard(&state);
        state.globals().pushMember("t");
        state.pushString("key");
        try {
            state.getTable(-2);
            FAIL();
        } catch (const LuaException& e) {
            EXPECT_EQ(0u, std::string(e.what()).find("no key\nCall stack:\n"));
        }
        // Lua 5.1 uses __lt for two tables only if both have the same one, so the table is
        // compared with itself. Its metamethod then fails with a runtime error.
        state.globals().pushMember("t");
        state.globals().pushMember("t");
        EXPECT_THROW(state.lessThan(-1, -2), LuaException);
        // A string and a number have no order in Lua, so this fails without any metamethod.
        state.pushNumber(1);
        state.pushString("a");
        EXPECT_THROW(state.lessThan(-1, -2), LuaException);
        state.pushNumber(1);
        state.pushNumber(2);
        EXPECT_TRUE(state.lessThan(-2, -1));
    }
    EXPECT_EQ(0, state.top());
    lua::LuaTable t(&state);
    LuaState::pushTable(L, &t);
    // Nil cannot be a table key, even for a raw write. The error has to reach native code as an
    // exception.
    state.pushNil();
    state.pushNumber(1);
    EXPECT_THROW(state.rawSet(-3), LuaException);
}

TEST_F(LuaStateTest, CoroutineStates)
{
    run(state, "function stepper() steps = 1 coroutine.yield() steps = 2 end");
    // Taken before any coroutine exists, so that the later count shows whether the coroutine
    // states gave back their registry entries.
    const int registry = luatest::liveRegistryEntries(state);
    std::unique_ptr<LuaState> thread(state.newThread());
    lua_State* T = thread->getLuaState();
    state.globals().pushMember("stepper");
    // The function was pushed on the main stack, but a coroutine runs what lies on its own stack,
    // so it has to be moved across first.
    lua_xmove(L, T, 1);
    // 1 is LUA_YIELD: stepper stopped at its yield. The second resume returns 0 because the
    // function ran to its end.
    EXPECT_EQ(1, thread->resume(0));
    EXPECT_EQ(1.0f, luatest::globalNumber(state, "steps"));
    EXPECT_EQ(0, thread->resume(0));
    EXPECT_EQ(2.0f, luatest::globalNumber(state, "steps"));

    run(state, "function failing() error('in coroutine') end");
    std::unique_ptr<LuaState> other(state.newThread());
    state.globals().pushMember("failing");
    lua_xmove(L, other->getLuaState(), 1);
    try {
        other->resume(0);
        FAIL();
    } catch (const LuaException& e) {
        EXPECT_EQ(0u, std::string(e.what()).find("in coroutine\nCall stack:\n"));
    }
    // Created before the coroutine states are destroyed, to show that this handle and the main
    // interpreter outlive them.
    lua::LuaTable kept = state.globals();
    thread.reset();
    other.reset();
    EXPECT_EQ(registry + 1, luatest::liveRegistryEntries(state)); // the handle `kept`
    run(state, "after = 3");
    EXPECT_EQ(3.0f, kept.getNumber("after"));

    // Resuming something that cannot be called throws, and the nil must not stay on the stack.
    lua_pushnil(L);
    EXPECT_THROW(state.resume(0), LuaException);
    EXPECT_EQ(0, state.top());
}

TEST_F(LuaStateTest, ThisPointerLookup)
{
    int object = 0;
    lua_newtable(L);
    lua_pushlightuserdata(L, &object);
    // Element 0 of the table holds the object's address as light userdata; this is where
    // getThisPtr looks for it.
    lua_rawseti(L, -2, 0);
    EXPECT_EQ(&object, LuaState::getThisPtr(L, 1));
    lua_newtable(L);
    try {
        LuaState::getThisPtr(L, 2);
        FAIL();
    } catch (const LuaException& e) {
        EXPECT_EQ("Failed to get this pointer because table at stack index 2 has no user data zero element " +
                      NO_STACK,
                  e.what());
    }
    lua_pushnumber(L, 1);
    try {
        LuaState::getThisPtr(L, 3);
        FAIL();
    } catch (const LuaException& e) {
        EXPECT_EQ("Failed to get this pointer because value at stack index 3 is NUMBER " + NO_STACK, e.what());
    }
    // The three values pushed above are all that is left, so neither the successful lookup nor the
    // two failed ones left anything behind.
    EXPECT_EQ(3, state.top());
}

TEST(LuaStateLibraries, DebugLibraryIsNotOpened)
{
    LuaState state;
    // Comparing with nil turns the presence of each library into a boolean that native code can
    // read.
    run(state, "hasDebug = debug ~= nil hasString = string ~= nil hasOs = os ~= nil hasPackage = package ~= nil");
    EXPECT_FALSE(state.globals().getBoolean("hasDebug"));
    EXPECT_TRUE(state.globals().getBoolean("hasString"));
    EXPECT_TRUE(state.globals().getBoolean("hasOs"));
    EXPECT_TRUE(state.globals().getBoolean("hasPackage"));
}
