/*
 * Checks table and function handles, which refer to Lua values from native code, and the walk that
 * reports a table's contents to a visitor. Scripts build the tables and handles read them, or
 * handles write and scripts confirm the result. Handles keep their values alive through registry
 * entries, so copying, assigning and destroying them is checked by counting those entries. The
 * traversal tests record visitor callbacks as text and compare the sequence.
 */
#include "lua/LuaTable.h"

#include "lua/LuaFunction.h"
#include "lua/LuaState.h"
#include "lua/LuaTableVisitor.h"
#include "lua/LuaTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using lua::LuaException;
using lua::LuaState;
using lua::LuaTable;
using luatest::run;

namespace
{

class LuaTableTest : public ::testing::Test
{
protected:
    LuaState state;

    // Throws if the global is missing or is no table, so a mistake in a test's script shows up
    // here.
    LuaTable global(const char* name) { return state.globals().getTable(name); }
};

} // namespace

TEST_F(LuaTableTest, LenientReads)
{
    // One entry per conversion case. The doubled backslash leaves \0 for Lua to interpret, so
    // `zero` is a three-byte string with a zero byte in the middle.
    run(state, "t = {n = 1.5, s = '2.5', b = false, z = 0, e = '', sub = {}, [3] = 'three', zero = 'a\\0b'}");
    LuaTable t = global("t");
    EXPECT_EQ("1.5", t.getString("n"));
    EXPECT_TRUE(t.isNumber("n"));
    // Lua's own string conversion changes a number on the stack in place. The entry in the table
    // must still be a number after being read as text.
    run(state, "stillNumber = type(t.n) == 'number'");
    EXPECT_TRUE(state.globals().getBoolean("stillNumber"));
    EXPECT_EQ("", t.getString("b"));
    // The text ends at the zero byte; what follows it is not returned.
    EXPECT_EQ("a", t.getString("zero"));
    EXPECT_EQ("three", t.getString(3));
    EXPECT_EQ(2.5f, t.getNumber("s"));
    // A value that cannot be converted and a missing key both read as 0, so only isNumber or isNil
    // can tell them from a real zero.
    EXPECT_EQ(0.0f, t.getNumber("sub"));
    EXPECT_EQ(0.0f, t.getNumber("absent"));
    // Lua's rule for truth applies: 0 and the empty string are true, only false and nil are not.
    EXPECT_TRUE(t.getBoolean("z"));
    EXPECT_TRUE(t.getBoolean("e"));
    EXPECT_FALSE(t.getBoolean("b"));
    EXPECT_FALSE(t.getBoolean("absent"));
    EXPECT_TRUE(t.isNil("absent"));
    EXPECT_TRUE(t.isTable("sub"));
    EXPECT_TRUE(t.isBoolean("b"));
    EXPECT_TRUE(t.isString("n"));
    EXPECT_FALSE(t.isString("sub"));
    EXPECT_EQ(0, state.top());
}

TEST_F(LuaTableTest, GetTableRefusesOtherTypes)
{
    run(state, "t = {n = 1}");
    LuaTable t = global("t");
    struct Case
    {
        std::function<void()> get;
        const char* message;
    };
    // A missing key and a wrong type fail the same way, and an integer key is written into the
    // message as a number.
    const Case cases[] = {
        {[&] { t.getTable("absent"); }, "Tried to get value absent from table, but type was NIL instead of TABLE"},
        {[&] { t.getTable("n"); }, "Tried to get value n from table, but type was NUMBER instead of TABLE"},
        {[&] { t.getTable(7); }, "Tried to get value 7 from table, but type was NIL instead of TABLE"},
    };
    for (const Case& c : cases) {
        try {
            c.get();
            ADD_FAILURE() << c.message;
        } catch (const LuaException& e) {
            EXPECT_STREQ(c.message, e.what());
        }
    }
    EXPECT_EQ(0, state.top());
}

TEST_F(LuaTableTest, RawWritesAreSeenByScripts)
{
    LuaTable t(&state);
    // Stores a reference to the same table, not a copy, so the writes made below through `t` are
    // visible to the script.
    state.globals().setTable("t", t);
    t.setString("a", "x");
    t.setString(std::string("b"), std::string("y\0z", 3));
    t.setString(1, "one");
    t.setNumber("n", 4.5f);
    t.setBoolean(2, true);
    LuaTable inner(&state);
    inner.setNumber("v", 9);
    t.setTable("inner", inner);
    run(state, "ok = t.a == 'x' and t.b == 'y\\0z' and t[1] == 'one' and t.n == 4.5 and t[2] == true and"
               " t.inner.v == 9");
    EXPECT_TRUE(state.globals().getBoolean("ok"));

    // An empty handle and a null pointer both store nil, which in Lua deletes the key. Of the six
    // keys a, b, 1, n, 2 and inner, three are left: a, b and 2.
    t.setTable("inner", LuaTable());
    t.setTable("n", static_cast<const LuaTable*>(nullptr));
    t.remove(1);
    EXPECT_TRUE(t.isNil("inner"));
    EXPECT_TRUE(t.isNil("n"));
    EXPECT_TRUE(t.isNil(1));
    EXPECT_EQ(3, t.size());

    // Metamethods are not run by raw access.
    run(state, "setmetatable(t, {__index = function() return 'meta' end, __newindex = function() end})");
    EXPECT_TRUE(t.isNil("missing"));
    // The empty __newindex would swallow this write if it were run; reading the value back shows
    // that the write went straight into the table.
    t.setNumber("raw", 1);
    EXPECT_EQ(1.0f, t.getNumber("raw"));
    EXPECT_EQ(0, state.top());
}

TEST_F(LuaTableTest, SizeCountsEveryKey)
{
    // Lua's `#` would give 2 here, as it ignores `x`; size() counts the named key too.
    run(state, "t = {1, 2, x = 3} e = {}");
    EXPECT_EQ(3, global("t").size());
    EXPECT_EQ(0, global("e").size());
}

TEST_F(LuaTableTest, HandlesCopyAssignAndRelease)
{
    const int before = luatest::liveRegistryEntries(state);
    {
        // Created with new so that the original can be destroyed while its copy is still in use.
        LuaTable* first = new LuaTable(&state);
        first->setNumber("x", 1);
        LuaTable copy(*first);
        delete first;
        EXPECT_EQ(1.0f, copy.getNumber("x"));
        LuaTable assigned;
        assigned = copy;
        // Self-assignment must not release the reference before taking it again, or the next read
        // would fail.
        assigned = assigned;
        EXPECT_EQ(1.0f, assigned.getNumber("x"));
        // Assigning an empty handle lets go of the table. From then on reads and writes throw
        // instead of returning defaults.
        assigned = LuaTable();
        EXPECT_TRUE(assigned.isEmpty());
        EXPECT_THROW(assigned.getNumber("x"), LuaException);
        EXPECT_THROW(assigned.setNumber("x", 1), LuaException);

        run(state, "f = function() called = (called or 0) + 1 end");
        state.globals().pushMember("f");
        lua::LuaFunction f = state.toFunction(-1);
        // The handle keeps the function alive by itself, so the stack value is no longer needed.
        state.pop(1);
        lua::LuaFunction g;
        g = f;
        // Both handles refer to the same function, so the two calls together count to 2.
        g();
        f();
        EXPECT_EQ(2.0f, luatest::globalNumber(state, "called"));
        EXPECT_THROW(lua::LuaFunction()(), LuaException);
    }
    // All handles of the block are gone by now, so a difference would mean an entry leaked or
    // released twice.
    EXPECT_EQ(before, luatest::liveRegistryEntries(state));
    EXPECT_EQ(0, state.top());
}

TEST_F(LuaTableTest, FunctionHandleCallsThroughTheBridge)
{
    run(state, "fails = function() error('from handle') end");
    state.globals().pushMember("fails");
    lua::LuaFunction f(&state, -1);
    state.pop(1);
    try {
        f();
        FAIL();
    } catch (const LuaException& e) {
        EXPECT_EQ("from handle\nCall stack:\ntest(1)\n(end)\n", std::string(e.what()));
    }
    // Pushes the function itself, so the caller has to pop it.
    f.getRef();
    EXPECT_TRUE(state.isFunction(-1));
    state.pop(1);
    state.pushNumber(1);
    EXPECT_THROW(lua::LuaFunction(&state, -1), LuaException);
    state.pop(1);
}

namespace
{

// Turns each callback into one string, so that a whole walk can be compared as a list. Strings are
// put in quotes to keep 'two' apart from numbers and booleans, integer keys in brackets to keep
// them apart from names, and a null name is written as <null>.
class RecordingVisitor : public lua::LuaTableVisitor
{
public:
    std::vector<std::string> events;

    void visit(const char* key, const char* value) override { add("name", key, std::string("'") + value + "'"); }
    void visit(const char* key, double value) override { add("name", key, number(value)); }
    void visit(const char* key, bool value) override { add("name", key, value ? "true" : "false"); }
    void visit(const char* key) override { add("name", key, "nil"); }
    void visit(int key, const char* value) override { add(key, std::string("'") + value + "'"); }
    void visit(int key, double value) override { add(key, number(value)); }
    void visit(int key, bool value) override { add(key, value ? "true" : "false"); }
    void visit(int key) override { add(key, "nil"); }
    void openTable(const char* key) override { events.push_back(std::string("open ") + (key ? key : "<null>")); }
    void closeTable() override { events.push_back("close"); }
    void start() override { events.push_back("start"); }
    void end() override { events.push_back("end"); }

private:
    static std::string number(double v)
    {
        char buffer[32];
        // %g drops trailing zeros, so 1.0 is recorded as "1".
        std::snprintf(buffer, sizeof buffer, "%g", v);
        return buffer;
    }
    void add(const char*, const char* key, const std::string& value)
    {
        events.push_back(std::string(key ? key : "<null>") + "=" + value);
    }
    void add(int key, const std::string& value) { events.push_back("[" + std::to_string(key) + "]=" + value); }
};

} // namespace

TEST_F(LuaTableTest, TraversalVisitsInNextOrderAndSkipsGlobals)
{
    run(state, "t = {a = {1, 'two'}, _G = {x = 1}, [-2] = true}");
    RecordingVisitor visitor;
    global("t").traverse(visitor);
    // The order of the hash part is lua_next's; rebuild the expectation from it.
    std::vector<std::string> expected = {"start"};
    // The table is not changed after the walk, so `next` gives the same order again. tostring
    // makes the key -2 comparable as text.
    run(state, "order = {} for k in next, t do order[#order + 1] = tostring(k) end");
    const LuaTable order = global("order");
    for (int i = 1; i <= order.size(); ++i) {
        const std::string key = order.getString(i);
        // `_G` matches neither branch, so it adds nothing to the expectation. The key -2 is
        // expected through a named callback with a null name, not as an integer key.
        if (key == "a")
            expected.insert(expected.end(), {"open a", "[1]=1", "[2]='two'", "close"});
        else if (key == "-2")
            expected.push_back("<null>=true");
    }
    expected.push_back("end");
    EXPECT_EQ(expected, visitor.events);
    EXPECT_EQ(0, state.top());
}

TEST_F(LuaTableTest, TraversalSurvivesCyclesAndRefusesOddKeys)
{
    // `back` points to the outer table and `self` to the inner one, both still being walked. They
    // must produce no event at all, or the walk would never end.
    run(state, "t = {name = 'n', inner = {}} t.inner.back = t t.inner.self = t.inner");
    RecordingVisitor visitor;
    global("t").traverse(visitor);
    EXPECT_EQ(5u, visitor.events.size()); // start, name, open, close, end
    EXPECT_EQ("end", visitor.events.back());

    // A boolean key is neither a name nor a number. During the walk the key lies below its value,
    // hence position -2 in the message.
    run(state, "odd = {[true] = 1}");
    RecordingVisitor second;
    try {
        global("odd").traverse(second);
        FAIL();
    } catch (const LuaException& e) {
        EXPECT_EQ("Excepted type NUMBER at stack position -2 but found BOOLEAN (call stack not available)",
                  std::string(e.what()));
    }
    EXPECT_EQ(0, state.top());
}
