/*
 * Tests how Lua tables become text and how such text is read back. On the writing side, a table
 * built by a script goes through the writer into a byte stream, and the bytes or the logged
 * warnings are compared exactly. On the reading side, text runs as a Lua chunk whose globals are
 * the receiving table, so the tests check which fields arrived, which error came out and that
 * nothing reached the state's own globals. Many tests end by expecting a Lua stack top of 0,
 * because a writer or reader that leaves values behind would disturb whatever uses the state next.
 */
#include "lua/LuaTable.h"

#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "io/IOException.h"
#include "lang/log.h"
#include "lua/LuaKeywordChecker.h"
#include "lua/LuaObject.h"
#include "lua/LuaState.h"
#include "lua/LuaTestSupport.h"
#include "lua/LuaTextFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using lua::LuaException;
using lua::LuaState;
using lua::LuaTable;
using luatest::run;

namespace
{

using LuaTextTest = luatest::LuaTextFixture;
using luatest::WarningRecorder;

} // namespace

// A valid name is one that can stand bare on the left of an assignment, as in score = 10. Lua
// keywords are case-sensitive, so "end" is refused while "End" passes; the empty string, a leading
// digit, a space, a hyphen and a non-ASCII letter are refused too.
TEST(LuaKeywordChecker, ValidNames)
{
    struct Case
    {
        const char* name;
        bool valid;
    };
    const Case cases[] = {{"score", true}, {"_x9", true}, {"A_b", true},  {"end", false},  {"while", false},
                          {"9lives", false}, {"my key", false}, {"", false}, {"é", false}, {"nil", false},
                          {"End", true}, {"x-y", false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.valid, lua::LuaKeywordChecker::isValidKeyName(c.name)) << c.name;
    // A null pointer must be answered with false rather than dereferenced.
    EXPECT_FALSE(lua::LuaKeywordChecker::isValidKeyName(nullptr));
}

// Byte-exact output; every inner table has at most one hash key, so the order
// of lua_next does not matter.
TEST_F(LuaTextTest, WriterShapes)
{
    struct Case
    {
        // Source of a table constructor; writtenFrom assigns it to the global t before writing.
        const char* table;
        const char* text;
    };
    // Numbers come out with up to nine significant digits, enough to restore a float exactly,
    // which is why 0.1 appears as 0.100000001. A zero byte is written as three digits, so a digit
    // after it stays separate: the bytes NUL and '1' become \0001, which Lua reads as \000 and
    // then 1. In {1, print, 3} the function has no text and ends the run of plain items, so the 3
    // needs its explicit key [3] to keep its place.
    const Case cases[] = {
        {"{score = 10}", "score = 10\n"},
        {"{list = {1, 2}}", "list = {\n    1,2,\n}\n"},
        {"{opts = {a = true}}", "opts = {\n    a = true,\n}\n"},
        {"{inner = {1, 2, x = 3}}", "inner = {\n    1,2,\n    x = 3,\n}\n"},
        {"{empty = {}}", "empty = {\n\n}\n"},
        {"{s = {{1}, {2}}}", "s = {\n    {\n        1,\n    },{\n        2,\n    },\n}\n"},
        {"{}", "\n"},
        {"{f = print}", "\n"},
        {"{t = {['end'] = 1}}", "t = {\n    [\"end\"] = 1,\n}\n"},
        {"{t = {['9a'] = 1}}", "t = {\n    [\"9a\"] = 1,\n}\n"},
        {"{t = {['a b'] = 1}}", "t = {\n    [\"a b\"] = 1,\n}\n"},
        {"{t = {[''] = 1}}", "t = {\n    [\"\"] = 1,\n}\n"},
        {"{t = {[true] = 'y'}}", "t = {\n    [true] = \"y\",\n}\n"},
        {"{t = {[5] = 'x'}}", "t = {\n    [5] = \"x\",\n}\n"},
        {"{t = {1, print, 3}}", "t = {\n    1,\n    [3] = 3,\n}\n"},
        {"{t = {_G = 1}}", "t = {\n}\n"},
        {"{t = {1, this = 2}}", "t = {\n    1,\n}\n"},
        {"{s = 'a\"b\\\\c\\nd\\re\\0f'}", "s = \"a\\\"b\\\\c\\nd\\re\\000f\"\n"},
        {"{s = '\\0001'}", "s = \"\\0001\"\n"},
        {"{n = 1234567}", "n = 1234567\n"},
        {"{n = 0.1}", "n = 0.100000001\n"},
        {"{n = 1e6}", "n = 1000000\n"},
        {"{n = -2.5e-7}", "n = -2.49999999e-07\n"},
        {"{n = 1/0}", "n = 1/0\n"},
        {"{n = -1/0}", "n = -1/0\n"},
        {"{n = 0/0}", "n = 0/0\n"},
        {"{t = {[1/0] = 1}}", "t = {\n    [1/0] = 1,\n}\n"},
        {"{t = {[1.5] = 1}}", "t = {\n    [1.5] = 1,\n}\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, writtenFrom(c.table)) << c.table;
    EXPECT_EQ(0, state.top());
}

// The second argument of write is the starting indent and the third makes the outermost entries
// end in commas, as they must inside an enclosing constructor. With 4 and true, a starts at column
// 4, b at 8 and the list item at 12.
TEST_F(LuaTextTest, NestedWritesIndentAndWriteValueFormats)
{
    run(state, "t = {a = {b = {1}}}");
    io::ByteArrayOutputStream out;
    state.globals().getTable("t").write(out, 4, true);
    EXPECT_EQ("    a = {\n        b = {\n            1,\n        },\n    },\n",
              std::string(out.data().begin(), out.data().end()));

    io::ByteArrayOutputStream value;
    LuaTable t = state.globals().getTable("t");
    // Index -1 picks the value pushed last, and writeValue leaves it on the stack, so three pushes
    // need the pop(3) below. All three values go to one stream without separators: a quoted
    // string, false, and nil in place of the C function.
    state.pushString("x\"");
    t.writeValue(value, -1, 0);
    state.pushBoolean(false);
    t.writeValue(value, -1, 0);
    state.pushCFunction([](lua_State*) { return 0; });
    t.writeValue(value, -1, 0);
    state.pop(3);
    EXPECT_EQ("\"x\\\"\"falsenil", std::string(value.data().begin(), value.data().end()));
}

// Entries whose value can be written but whose key cannot are reported.
TEST_F(LuaTextTest, UnwritableKeysAreReported)
{
    // The recorder listens from its construction on, so it has to exist before the table is
    // written.
    WarningRecorder warnings;
    // fn holds a function, a value without text, so it is dropped with no warning, unlike the
    // entries whose key is the obstacle. The back entry makes a cycle that the writer has to
    // notice instead of following it forever.
    run(state, "t = {ok = 1, [1] = 'x', ['end'] = 2, ['my key'] = 3, fn = print, inner = {[{}] = 4}}\n"
               "t.inner.back = t");
    const std::string text = written("t");
    EXPECT_NE(std::string::npos, text.find("ok = 1\n"));
    EXPECT_NE(std::string::npos, text.find("inner = {\n\n}\n"));
    EXPECT_EQ(std::string::npos, text.find("fn"));
    std::vector<std::string> expected = {
        "Lua-text: entry with key 1 left out: a top-level key must be a name",
        "Lua-text: entry with key \"end\" left out: a top-level key must be a name",
        "Lua-text: entry with key \"my key\" left out: a top-level key must be a name",
        "Lua-text: entry with key of type TABLE left out: keys of this type have no text",
        "Lua-text: entry with key \"back\" left out: the table contains itself",
    };
    // Warnings come in the order in which lua_next visits the entries, which Lua leaves
    // unspecified, so both lists are sorted before they are compared.
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> messages = warnings.messages;
    std::sort(messages.begin(), messages.end());
    EXPECT_EQ(expected, messages);
}

// The whole text is compared, so any other entry of the object's table that reached the output
// would fail the test.
TEST_F(LuaTextTest, ObjectTablesLeaveOutTheirMachinery)
{
    lua::LuaObject object(&state);
    object.setNumber("level", 3);
    state.globals().setTable("object", object);
    EXPECT_EQ("level = 3\n", written("object"));
}

TEST_F(LuaTextTest, WrittenTablesReadBackEqual)
{
    // The values cover large, tiny and negative numbers, escapes, and keys that need brackets. NaN
    // is left out on purpose of the comparison: it never equals itself, so sameTables would report
    // a difference even after a perfect round trip.
    run(state, "t = {score = 1234567, ratio = 0.1, tiny = 1e-30, big = 3.4e38, neg = -7.25, inf = 1/0,"
               " name = 'quote \" back \\\\ nl \\n cr \\r zero \\0 end', flag = false, on = true,"
               " list = {1, 2, 3, {x = 'y'}, 5}, nested = {deeper = {deepest = {'z'}}}, empty = {},"
               " mixed = {10, 20, [7] = 'seven', [-1] = 'neg', [2.5] = 'half', [true] = 'yes', ['end'] = 'kw'}}");
    const std::string text = written("t");
    LuaTable back = readText(text);
    EXPECT_TRUE(sameTables(state.globals().getTable("t"), back)) << text;
    EXPECT_EQ(1234567.0f, back.getNumber("score"));
    EXPECT_EQ(0.1f, back.getNumber("ratio"));
}

TEST_F(LuaTextTest, KeysOutsideTheIntegerRangeStayApart)
{
    // From a fuzzed level: a literal too large for a float (infinity) as a key was
    // cast to int on every lookup, which is undefined; the sanitizer build checks it.
    LuaTable t = readText("w = 999999999999999999999999999999999999999999999999\n"
                          "t = {[w] = 'inf', [-w] = '-inf', [3e9] = 'big', [-3e9] = '-big', 'one'}\n"
                          "a, b, c, d, e = t[w], t[-w], t[3e9], t[-3e9], t[-2147483648]\n");
    EXPECT_EQ("inf", t.getString("a"));
    EXPECT_EQ("-inf", t.getString("b"));
    EXPECT_EQ("big", t.getString("c"));
    EXPECT_EQ("-big", t.getString("d"));
    // -2147483648 is the smallest 32-bit int, a value that an out-of-range key could turn into
    // when cast. Nothing was stored under it, so finding an entry here would mean that a key had
    // been converted.
    EXPECT_TRUE(t.isNil("e"));
    EXPECT_EQ("one", t.getTable("t").getString(1));
    EXPECT_EQ(5, t.getTable("t").size()); // five keys, none merged
}

TEST_F(LuaTextTest, ReadingRunsInAnEmptyEnvironment)
{
    struct Case
    {
        const char* text;
        const char* messageStart;
    };
    const Case cases[] = {
        {"x = 1\nos.execute('true')", "[string \"ByteArrayInputStream\"]:2: attempt to index global 'os'"},
        {"x = 1\nprint('hi')", "[string \"ByteArrayInputStream\"]:2: attempt to call global 'print'"},
        {"x = 1\ny = _G.os", "[string \"ByteArrayInputStream\"]:2: attempt to index global '_G'"},
        {"x = 1\nrequire('os')", "[string \"ByteArrayInputStream\"]:2: attempt to call global 'require'"},
    };
    for (const Case& c : cases) {
        // A new table for each case, so that the x checked below cannot come from an earlier one.
        LuaTable table(&state);
        io::ByteArrayInputStream in(c.text, int(std::strlen(c.text)));
        try {
            table.read(in);
            ADD_FAILURE() << c.text;
        } catch (const LuaException& e) {
            EXPECT_EQ(0u, std::string(e.what()).find(c.messageStart)) << e.what();
        }
        // Fields assigned before the failure stay.
        EXPECT_EQ(1.0f, table.getNumber("x")) << c.text;
    }
    // Names assigned earlier in the text can be read later in it, since both go through the same
    // table; the state's globals stay untouched.
    LuaTable ok = readText("a = 1\nb = a + 1\nc = {a, b}");
    EXPECT_EQ(2.0f, ok.getNumber("b"));
    EXPECT_EQ(2.0f, ok.getTable("c").getNumber(2));
    EXPECT_TRUE(state.globals().isNil("a"));
    EXPECT_EQ(0, state.top());
}

TEST_F(LuaTextTest, ReadingRefusesPrecompiledChunks)
{
    run(state, "bytecode = string.dump(function() pwned = true end)");
    state.globals().pushMember("bytecode");
    size_t length = 0;
    const char* dumped = lua_tolstring(state.getLuaState(), -1, &length);
    // Bytecode contains zero bytes, so the copy needs the explicit length. It must be made before
    // the pop, because Lua guarantees the pointer only while the string is on the stack.
    const std::string bytecode(dumped, length);
    state.pop(1);
    // Lua's precompiled chunks begin with the escape character. Without it the reader would be
    // given ordinary text and the test would prove nothing.
    ASSERT_EQ('\x1b', bytecode.at(0));
    LuaTable table(&state);
    io::ByteArrayInputStream in(bytecode.data(), int(bytecode.size()));
    try {
        table.read(in);
        FAIL();
    } catch (const LuaException& e) {
        EXPECT_STREQ("Error while compiling Lua: ByteArrayInputStream: precompiled chunks are refused", e.what());
    }
    EXPECT_TRUE(state.globals().isNil("pwned"));
    EXPECT_EQ(0, table.size());

    // Plain compiling keeps accepting them (the engine's own chunks).
    io::ByteArrayInputStream again(bytecode.data(), int(bytecode.size()));
    // With a null environment the chunk runs in the globals, so pwned shows up there this time.
    state.compile(again, "bytecode", nullptr);
    EXPECT_TRUE(state.globals().getBoolean("pwned"));
}

TEST_F(LuaTextTest, ReadingReportsSyntaxErrors)
{
    LuaTable table(&state);
    const std::string text = "a = {1, 2";
    io::ByteArrayInputStream in(text.data(), int(text.size()));
    try {
        table.read(in);
        FAIL();
    } catch (const LuaException& e) {
        EXPECT_EQ(0u, std::string(e.what()).find("Error while compiling Lua: [string \"ByteArrayInputStream\"]:1:"));
    }
    // The chunk failed to compile, so none of it ran and the table stays empty.
    EXPECT_EQ(0, table.size());
}

namespace
{

// A stream that accepts a fixed number of bytes and throws on the write that exceeds it. Using up
// the budget exactly is still allowed; once it is negative, later writes throw as well.
class FailingOutput : public io::OutputStream
{
public:
    explicit FailingOutput(int budget) : m_budget(budget) {}
    void write(const void*, int count) override
    {
        m_budget -= count;
        if (m_budget < 0)
            throw io::IOException(lang::Format("Disk full in {0}", toString()));
    }
    std::string toString() const override { return "failing"; }

private:
    int m_budget;
};

} // namespace

TEST_F(LuaTextTest, StreamErrorsPassThroughAndRestoreTheStack)
{
    run(state, "t = {a = {1, 2, 3}, b = 'text'}");
    // Six bytes cover just the opening of a, "a = {" and its newline, so if a comes first the
    // error strikes inside the inner table. If b comes first, its line of 11 bytes is already too
    // long. The write fails in either order.
    FailingOutput out(6);
    EXPECT_THROW(state.globals().getTable("t").write(out, 0, false), io::IOException);
    EXPECT_EQ(0, state.top());
}

// Untrusted text that loops or grows without end is refused, under the
// default limits and under tighter ones; the interpreter is whole afterwards.
TEST_F(LuaTextTest, ReadingRefusesRunawayText)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    const char* const LONG = "Refused Lua table text ByteArrayInputStream: it runs for more than";
    const char* const BIG = "Refused Lua table text ByteArrayInputStream: it needs more than";
    // The tail call in f reuses its stack frame, so it runs into the instruction limit instead of
    // a stack overflow. The two growing cases reach the memory limit first: doubling a string
    // takes only a few instructions each time.
    const Case cases[] = {
        {"x = 1\nwhile true do end", LONG},
        {"x = 1\nlocal function f() return f() end\nf()", LONG},
        {"x = 1\nt = {} for i = 1, 1e9 do t[i] = {i} end", BIG},
        {"x = 1\ns = 'x' while true do s = s .. s end", BIG},
        // The string methods loop in C, past the instruction count.
        {"x = 1\ns = ('x'):rep(1e9)", "[string \"ByteArrayInputStream\"]:2: attempt to index a string value"},
    };
    for (const Case& c : cases) {
        LuaTable table(&state);
        io::ByteArrayInputStream in(c.text, int(std::strlen(c.text)));
        try {
            // The instruction and memory limits, whatever the machine's
            // speed: time is given for an hour.
            lua::LuaReadBudget budget(lua::LuaReadBudget::INSTRUCTION_LIMIT, lua::LuaReadBudget::MEMORY_LIMIT, 3600);
            table.read(in, budget);
            ADD_FAILURE() << c.text;
        } catch (const LuaException& e) {
            EXPECT_EQ(0u, std::string(e.what()).find(c.message)) << e.what();
        }
        EXPECT_EQ(1.0f, table.getNumber("x")) << c.text;
    }
    EXPECT_EQ(0, state.top());

    // Tight limits: a few thousand instructions, a few hundred kilobytes.
    const std::string small = "a = {1, 2, 3}\nb = 'text'";
    const std::string loop = "a = 0 for i = 1, 100000 do a = a + 1 end";
    LuaTable table(&state);
    io::ByteArrayInputStream smallIn(small.data(), int(small.size()));
    // A budget adds up what its reads spend, so every read here gets its own.
    lua::LuaReadBudget smallBudget(5000, 256 << 10);
    table.read(smallIn, smallBudget);
    EXPECT_EQ("text", table.getString("b"));
    // 100,000 rounds take far more than the 5,000 instructions allowed.
    io::ByteArrayInputStream loopIn(loop.data(), int(loop.size()));
    lua::LuaReadBudget loopBudget(5000, 256 << 10);
    EXPECT_THROW(table.read(loopIn, loopBudget), LuaException);
    // The literal alone is 65,536 bytes against a limit of 16,384, while the instruction limit is
    // set far out of reach, so memory has to be what stops this read.
    const std::string wide = "a = '" + std::string(64 << 10, 'w') + "'";
    io::ByteArrayInputStream wideIn(wide.data(), int(wide.size()));
    try {
        lua::LuaReadBudget wideBudget(50000000, 16 << 10);
        table.read(wideIn, wideBudget);
        ADD_FAILURE();
    } catch (const LuaException& e) {
        EXPECT_STREQ("Refused Lua table text ByteArrayInputStream: it needs more than 16384 bytes of memory", e.what());
    }

    // The limits, the hook and the string methods are back for everything else.
    EXPECT_EQ(0u, state.memoryLimit());
    // The string of 1 MiB and the 100,000 rounds would each break the tight limits above, and the
    // rep call needs the string methods.
    run(state, "big = ('x'):rep(1024 * 1024) n = 0 for i = 1, 100000 do n = n + 1 end");
    EXPECT_EQ(100000.0f, luatest::globalNumber(state, "n"));
    run(state, "big = nil collectgarbage('collect')");
    EXPECT_EQ(0, state.top());
}

// Files far larger than real levels and saves, tens of thousands of entries
// and megabytes of text, stay well inside the default limits.
TEST_F(LuaTextTest, ReadingAcceptsLargeFiles)
{
    // The entries hold about 240,000 different names, numbers and strings, four new ones per
    // object. That is close below the 262,143 constants a readable text may have, so a much higher
    // count would fail for that reason instead.
    run(state, "t = {}\n"
               "for i = 1, 60000 do t['object' .. i] = {x = i, y = -i, name = ('n'):rep(40) .. i, flags = {1, 2, 3}} end");
    const std::string text = written("t");
    ASSERT_GT(text.size(), 8u << 20);
    // The source table is dropped and collected first, so that the baseline does not include it
    // and the difference below measures the read.
    run(state, "t = nil collectgarbage('collect')");
    const size_t before = state.memoryUsed();
    LuaTable table = readText(text);
    EXPECT_EQ(60000, table.size());
    EXPECT_LT(state.memoryUsed() - before, lua::LuaReadBudget::MEMORY_LIMIT / 2);
    EXPECT_EQ(-60000.0f, table.getTable("object60000").getNumber("y"));
}
