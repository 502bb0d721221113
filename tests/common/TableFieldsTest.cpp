/*
 * Checks the typed helpers over Lua tables: a test builds its tables with a chunk of Lua, calls
 * the helpers from C++ and compares the outcome. The fixture's one LuaState keeps its globals from
 * one run() to the next, so Lua itself can judge the copied table. Both tests end with the Lua
 * stack empty again.
 */
#include "lua/TableFields.h"

#include "lua/LuaState.h"

#include <gtest/gtest.h>

#include <string>

using lua::LuaState;
using lua::LuaTable;

namespace
{

class TableFieldsTest : public ::testing::Test
{
protected:
    LuaState state;

    void run(const std::string& code) { state.compile(code.data(), int(code.size()), "test", nullptr); }
    LuaTable global(const char* name) { return state.globals().getTable(name); }
};

// A value counts only with its own type: the lenient LuaTable getters would
// read "2.5" as a number and 0 as true.
TEST_F(TableFieldsTest, ReadsCountOnlyTheExpectedType)
{
    run("t = {n = 1.5, s = '2.5', b = false, z = 0, sub = {}}");
    const LuaTable t = global("t");
    struct Case
    {
        const char* key;
        int type;
        bool isNumber;
        bool isBoolean;
    };
    const Case cases[] = {
        {"n", LuaState::TYPE_NUMBER, true, false},   {"s", LuaState::TYPE_STRING, false, false},
        {"b", LuaState::TYPE_BOOLEAN, false, true},  {"z", LuaState::TYPE_NUMBER, true, false},
        {"sub", LuaState::TYPE_TABLE, false, false}, {"absent", LuaState::TYPE_NIL, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TableFields::type(t, c.key), c.type) << c.key;
        // A failed read has to leave the caller's variable as it was, so -7 must survive for 's',
        // 'b', 'sub' and 'absent'.
        float number = -7.0f;
        EXPECT_EQ(TableFields::readNumber(t, c.key, &number), c.isNumber) << c.key;
        if (!c.isNumber) {
            EXPECT_EQ(number, -7.0f) << c.key;
        }
        bool flag = true;
        EXPECT_EQ(TableFields::readBoolean(t, c.key, &flag), c.isBoolean) << c.key;
        if (!c.isBoolean) {
            EXPECT_TRUE(flag) << c.key;
        }
        EXPECT_EQ(TableFields::numberOr(t, c.key, 9.0f), c.isNumber ? t.getNumber(c.key) : 9.0f) << c.key;
        // The stored boolean is false and the default true, so a default returned for 'b' would
        // show.
        EXPECT_EQ(TableFields::booleanOr(t, c.key, true), c.isBoolean ? false : true) << c.key;
    }
    EXPECT_EQ(state.top(), 0);
}

TEST_F(TableFieldsTest, CopyTypedSetsRawOnlyTheGivenType)
{
    // __newindex runs on an ordinary assignment to a missing key but not on a raw one, so seen
    // stays 0 only if the copies bypass it.
    run("from = {n = 3, s = '4', sub = {x = 1}}"
        "seen = 0 to = setmetatable({}, {__newindex = function() seen = seen + 1 end})");
    const LuaTable from = global("from");
    LuaTable to = global("to");
    TableFields::copyTyped(from, to, "n", LuaState::TYPE_NUMBER);
    TableFields::copyTyped(from, to, "s", LuaState::TYPE_NUMBER);
    TableFields::copyTyped(from, to, "sub", LuaState::TYPE_TABLE);
    TableFields::copyTyped(from, to, "absent", LuaState::TYPE_NIL);
    run("ok = rawget(to, 'n') == 3 and rawget(to, 's') == nil and rawget(to, 'sub') == from.sub and seen == 0");
    EXPECT_TRUE(state.globals().getBoolean("ok"));
    EXPECT_EQ(state.top(), 0);
}

} // namespace
