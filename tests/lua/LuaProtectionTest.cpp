#include "lua/LuaObject.h"
#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"
#include "lua/LuaTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using lua::LuaException;
using lua::LuaObject;
using lua::LuaState;
using lua::LuaTable;
using luatest::run;

namespace
{

struct Operation
{
    const char* name;
    std::function<void(LuaState*)> run;
};

// Bridge operations that allocate inside Lua; each runs with a stack guard.
const std::vector<Operation>& allocatingOperations()
{
    static const std::string big(64 << 10, 'b');
    static const std::vector<Operation> operations = {
        {"new table handle", [](LuaState* s) { LuaTable t(s); }},
        {"copy of a handle", [](LuaState* s) { std::vector<LuaTable> v(2000, s->globals()); }},
        {"string push", [](LuaState* s) { s->pushString(big); }},
        {"C string push", [](LuaState* s) { s->pushString(big.c_str()); }},
        {"table push", [](LuaState* s) { for (int i = 0; i < 2000; ++i) s->newTable(); }},
        {"string field", [](LuaState* s) { s->globals().setString("field", big); }},
        {"number field", [](LuaState* s) { LuaTable t = s->globals().getTable("t"); for (int i = 1; i < 100000; ++i) t.setNumber(i, 1); }},
        {"string key read", [](LuaState* s) { (void)s->globals().getNumber(big); }},
        {"raw set", [](LuaState* s) { s->push(LUA_GLOBALSINDEX); s->pushString("k"); s->pushString(big); s->rawSet(-3); }},
        {"set table", [](LuaState* s) { s->push(LUA_GLOBALSINDEX); s->pushString("k"); s->pushString(big); s->setTable(-3); }},
        {"table argument", [](LuaState* s) { s->newTable(); std::vector<LuaTable> v; for (int i = 0; i < 2000; ++i) v.push_back(s->toTable(-1)); }},
        {"native object", [](LuaState* s) { std::vector<std::unique_ptr<LuaObject>> v; for (int i = 0; i < 200; ++i) v.emplace_back(new LuaObject(s)); }},
        {"coroutine state", [](LuaState* s) { std::vector<std::unique_ptr<LuaState>> v; for (int i = 0; i < 200; ++i) v.emplace_back(s->newThread()); }},
    };
    return operations;
}

// Runs every operation with no memory to spare and reports the ones that did
// not end in lua::LuaException "not enough memory".
std::string starve(LuaState* state)
{
    std::string wrong;
    for (const Operation& op : allocatingOperations()) {
        lua::LuaStackRestore guard(state);
        const size_t before = state->memoryLimit();
        state->setMemoryLimit(state->memoryUsed() + 1);
        try {
            op.run(state);
            wrong += std::string(op.name) + ": no exception\n";
        } catch (const LuaException& e) {
            if (std::string(e.what()).find("not enough memory") != 0)
                wrong += std::string(op.name) + ": " + e.what() + "\n";
        }
        state->setMemoryLimit(before);
    }
    return wrong;
}

class Walker : public LuaObject
{
public:
    explicit Walker(LuaState* state) : LuaObject(state)
    {
        registerLuaMethod("starve", this, &Walker::starveHere);
        registerLuaMethod("badKey", this, &Walker::badKey);
    }

    std::string report;
    int released = 0;

    struct Resource
    {
        int* released;
        ~Resource() { ++*released; }
    };

    int starveHere(LuaState* state)
    {
        Resource resource{&released};
        report = starve(state);
        state->pushBoolean(true);
        return 1;
    }
    // next() with a key that is not in the table; the native catches the
    // failure and goes on.
    int badKey(LuaState* state)
    {
        Resource resource{&released};
        try {
            state->pushString("absent");
            state->next(1);
        } catch (const LuaException& e) {
            state->pushString(e.what());
            return 1;
        }
        return 0;
    }
};

class LuaProtectionTest : public ::testing::Test
{
protected:
    LuaState state;
    Walker walker{&state};

    void SetUp() override
    {
        state.globals().setTable("walker", walker);
        run(state, "t = {pi = 3.5} for i = 1, 10 do t[i] = i end");
    }

    // The interpreter works normally afterwards.
    void expectUsable()
    {
        EXPECT_EQ(0, state.status());
        EXPECT_EQ(0u, state.memoryLimit());
        run(state, "local s = {} for i = 1, 1000 do s[i] = ('x'):rep(100) .. i end usable = #s");
        EXPECT_EQ(1000.0f, luatest::globalNumber(state, "usable"));
        LuaTable t(&state);
        t.setString("k", "v");
        EXPECT_EQ("v", t.getString("k"));
    }
};

} // namespace

// Out of memory inside a bridge operation is lua::LuaException, from native
// code outside any Lua call and from a native that Lua called, where it must
// not jump over the native's frames.
TEST_F(LuaProtectionTest, OutOfMemoryInBridgeOperationsIsAnException)
{
    EXPECT_EQ("", starve(&state));
    EXPECT_EQ(0, state.top());
    expectUsable();

    // Reads need no memory of Lua's, a number read as text included.
    LuaTable t = state.globals().getTable("t");
    state.setMemoryLimit(state.memoryUsed() + 1);
    EXPECT_EQ("3.5", t.getString("pi"));
    EXPECT_EQ(3.5f, t.getNumber("pi"));
    state.setMemoryLimit(0);
    EXPECT_EQ(LUA_TNUMBER, (t.pushMember("pi"), lua_type(state.getLuaState(), -1)));
    state.pop(1);

    run(state, "ok = walker.starve()");
    EXPECT_EQ("", walker.report);
    EXPECT_TRUE(state.globals().getBoolean("ok"));
    EXPECT_EQ(1, walker.released);
    run(state, "co = coroutine.wrap(function() return walker.starve() end) ok = co()");
    EXPECT_EQ("", walker.report);
    EXPECT_EQ(2, walker.released);
    EXPECT_EQ(0, state.top());
    expectUsable();
}

// The table walk refuses a key that is not in the table with an exception.
TEST_F(LuaProtectionTest, NextWithABadKeyIsAnException)
{
    {
        lua::LuaStackRestore guard(&state);
        state.push(LUA_GLOBALSINDEX);
        state.pushString("absent");
        try {
            state.next(-2);
            ADD_FAILURE();
        } catch (const LuaException& e) {
            EXPECT_EQ(0u, std::string(e.what()).find("invalid key to 'next'")) << e.what();
        }
    }
    EXPECT_EQ(0, state.top());
    expectUsable();

    run(state, "message = walker.badKey({a = 1})");
    EXPECT_EQ(0u, luatest::globalString(state, "message").find("invalid key to 'next'"));
    EXPECT_EQ(1, walker.released);
    // Keys that are in the table, also one cleared during the walk, still work.
    run(state, "w = {a = 1, b = 2, c = 3}");
    lua::LuaStackRestore guard(&state);
    state.globals().pushMember("w");
    state.pushNil();
    int entries = 0;
    while (state.next(-2)) {
        state.pop(1);
        state.push(-1);
        state.pushNil();
        state.rawSet(-4);
        ++entries;
    }
    EXPECT_EQ(3, entries);
    expectUsable();
}
