/*
 * Checks how C++ objects appear to Lua as tables of callable natives, and how C++ calls back into
 * functions the scripts add. The fixture publishes a Host as the global host; most cases run
 * script text against it and read globals back. Many end by checking that the stack top is 0, so
 * that no value is left behind. Host can also keep tables and child objects after a call, which
 * the coroutine cases use to test handles that outlive the coroutine they were made on.
 */
#include "lua/LuaObject.h"

#include "lua/LuaState.h"
#include "lua/LuaTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using lua::LuaException;
using lua::LuaObject;
using lua::LuaState;
using lua::LuaTable;
using luatest::failure;
using luatest::run;

namespace
{

class Host : public LuaObject
{
public:
    explicit Host(LuaState* state) : LuaObject(state)
    {
        // registerMethod converts the arguments and the result by the method's signature.
        // registerLuaMethod passes the state, and the method returns how many values it pushed.
        registerMethod("add", this, &Host::add);
        registerMethod("label", this, &Host::label);
        registerMethod("truncate", this, &Host::truncate);
        registerMethod("low", this, &Host::low);
        registerMethod("negate", this, &Host::negate);
        registerMethod("emptyTable", this, &Host::emptyTable);
        registerMethod("zeros", this, &Host::zeros);
        registerMethod("tableSize", this, &Host::tableSize);
        registerMethod("touch", this, &Host::touch);
        registerMethod("which", this, &Host::first);
        // Registering a name again replaces the earlier method, so host.which() gives 2.
        registerMethod("which", this, &Host::second);
        registerLuaMethod("pair", this, &Host::pair);
        registerLuaMethod("produce", this, &Host::produce);
        registerLuaMethod("fail", this, &Host::fail);
        registerMethod("keep", this, &Host::keep);
        registerLuaMethod("make", this, &Host::make);
        registerLuaMethod("keepRaw", this, &Host::keepRaw);
        registerLuaMethod("spawn", this, &Host::spawn);
        registerMethod("keptSum", this, &Host::keptSum);
    }

    // Raised by add, label and touch only, so it shows whether one of these bodies ran.
    int calls = 0;

    float add(float a, float b)
    {
        ++calls;
        return a + b;
    }
    std::string label(float n, const std::string& text)
    {
        ++calls;
        return text + ":" + std::to_string(int(n));
    }
    float truncate(int n) { return float(n); }
    // The conversion keeps the low eight bits: 300 becomes 300 - 256 = 44, and -1 becomes 255.
    float low(unsigned char c) { return float(c); }
    bool negate(bool b) { return !b; }
    // A table handle without a state reaches the script as nil.
    LuaTable emptyTable() { return LuaTable(); }
    // The length is given because a string built from the bare literal would end at the zero byte.
    std::string zeros() { return std::string("a\0b", 3); }
    float tableSize(LuaTable t) { return float(t.size()); }
    void touch() { ++calls; }
    float first() { return 1; }
    float second() { return 2; }
    // Returns two values; for 4 they are 4 and 8.
    int pair(LuaState* state)
    {
        const float x = state->toNumber(1);
        state->pushNumber(x);
        state->pushNumber(x * 2);
        return 2;
    }
    // Yields ten times its argument; the values of the next resume become
    // its results.
    int produce(LuaState* state)
    {
        state->pushNumber(state->toNumber(1) * 10);
        return state->yield(1);
    }
    // The exceptions leave the native as plain C++ throws: "std" gives a runtime_error, any other
    // kind a LuaException.
    int fail(LuaState* state)
    {
        const std::string kind = state->toString(1);
        if (kind == "std")
            throw std::runtime_error("std failure");
        throw LuaException(lang::Format("native failure"));
    }

    // Handles kept past the native call that made them.
    std::vector<LuaTable> kept;
    // Owns the child objects, so their natives stay callable after the coroutine that made them
    // has ended.
    std::vector<std::unique_ptr<LuaObject>> spawned;

    float keep(LuaTable t)
    {
        // Stores a copy of the handle, which keeps the table reachable after the script drops it.
        kept.push_back(t);
        return float(t.size());
    }
    // A new table made on the calling state, kept and returned: {n = arg}.
    int make(LuaState* state)
    {
        LuaTable t(state);
        t.setNumber("n", state->toNumber(1));
        kept.push_back(t);
        LuaState::pushTable(state->getLuaState(), &t);
        return 1;
    }
    int keepRaw(LuaState* state)
    {
        kept.push_back(state->toTable(1));
        state->pushNumber(float(kept.back().size()));
        return 1;
    }
    // A native object made on the calling state; its table is returned.
    int spawn(LuaState* state)
    {
        // The child is built on the calling state, which may be a coroutine, and registers its
        // natives there.
        spawned.emplace_back(new Host(state));
        LuaState::pushTable(state->getLuaState(), spawned.back().get());
        return 1;
    }
    // A missing key reads as 0, so {7, n = 1} adds 8, {n = 5} adds 5 and {10, 20} adds 10.
    float keptSum()
    {
        float sum = 0;
        for (const LuaTable& t : kept)
            sum += t.getNumber("n") + t.getNumber(1);
        return sum;
    }
};

class LuaObjectTest : public ::testing::Test
{
protected:
    // Declared before host, so it is destroyed after it; host still needs the state to clean up.
    LuaState state;
    std::unique_ptr<Host> host{new Host(&state)};

    void SetUp() override { state.globals().setTable("host", *host); }
};

} // namespace

TEST_F(LuaObjectTest, TableLayout)
{
    // Slot 0 holds the address of the C++ object as light userdata. _G and this lead from the
    // table to the globals and back to the table itself.
    run(state, "ok = host[0] ~= nil and host._G == _G and host.this == host and type(host.add) == 'function'");
    EXPECT_TRUE(state.globals().getBoolean("ok"));
    host->pushMember(0);
    EXPECT_EQ(static_cast<void*>(host.get()), state.toLightUserData(-1));
    state.pop(1);
}

TEST_F(LuaObjectTest, TypedConversions)
{
    struct Case
    {
        const char* expression;
        const char* expected;
    };
    // Surplus arguments are ignored, and truncate cuts towards zero. The value 1e20 is clamped to
    // the largest int, 2147483647, which as a float rounds to 2147483648 and prints as
    // 2.14748365e+09. tableSize counts named keys too, so {1, 2, x = 3} gives 3.
    const Case cases[] = {
        {"host.add(1, 2)", "3"},
        {"host.label(7, 'x')", "x:7"},
        {"host.label(1, 'x', true)", "x:1"},
        {"host.truncate(2.9)", "2"},
        {"host.truncate(-2.9)", "-2"},
        {"host.truncate(1e20)", "2.14748365e+09"},
        {"host.low(300)", "44"},
        {"host.low(-1)", "255"},
        {"host.negate(false)", "true"},
        {"tostring(host.emptyTable())", "nil"},
        {"#host.zeros()", "3"},
        {"host.tableSize({1, 2, x = 3})", "3"},
        {"select('#', host.touch())", "0"},
        {"host.which()", "2"},
        {"select(2, host.pair(4))", "8"},
    };
    for (const Case& c : cases) {
        // Turning each result into text lets one comparison cover numbers, booleans and nil.
        run(state, std::string("result = tostring(") + c.expression + ")");
        EXPECT_EQ(c.expected, luatest::globalString(state, "result")) << c.expression;
    }
    EXPECT_EQ(0, state.top());
}

// Argument errors are reported at the right position before the method runs.
TEST_F(LuaObjectTest, ArgumentErrorsStopTheCall)
{
    struct Case
    {
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"host.label(1, 2)", "Excepted type STRING at stack position 2 but found NUMBER\nCall stack:\ntest(1)\n(end)\n"},
        {"host:add(1, 2)", "Excepted type NUMBER at stack position 1 but found TABLE\nCall stack:\ntest(1)\n(end)\n"},
        {"host.add(1)", "Excepted type NUMBER at stack position 2 but found INVALID\nCall stack:\ntest(1)\n(end)\n"},
        {"host.add('1', 2)", "Excepted type NUMBER at stack position 1 but found STRING\nCall stack:\ntest(1)\n(end)\n"},
        {"host.truncate(0/0)", "Expected an integer at stack position 1 but found NaN\nCall stack:\ntest(1)\n(end)\n"},
        {"function f()\n host.negate(nil)\nend\nf()",
         "Excepted type BOOLEAN at stack position 1 but found NIL\nCall stack:\ntest(2)\ntest(4)\n(end)\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.message, failure(state, c.code)) << c.code;
        EXPECT_EQ(0, host->calls) << c.code;
    }
    EXPECT_EQ(0, state.top());
}

TEST_F(LuaObjectTest, CallsIntoTheScripts)
{
    // mixed also reports how many extra arguments arrived. The 0 at the end of "3s9false0" shows
    // that call passed exactly four.
    run(state, "function host.update(a, b) got = a + b end\n"
               "function host.mixed(n, s, t, b, ...) mixed = n .. s .. t.v .. tostring(b) .. select('#', ...) end");
    host->call("update", 0.5f, 0.25f);
    EXPECT_EQ(0.75f, luatest::globalNumber(state, "got"));
    LuaTable t(&state);
    t.setNumber("v", 9);
    host->call("mixed", 3, "s", t, false);
    EXPECT_EQ("3s9false0", luatest::globalString(state, "mixed"));
    // The same function again with a double and a std::string in place of an int and a literal.
    host->call("mixed", 1.5, std::string("x"), t, true);
    EXPECT_EQ("1.5x9true0", luatest::globalString(state, "mixed"));

    // Looked up raw in the object's own table, not in the globals.
    run(state, "function globalOnly() end");
    try {
        host->call("globalOnly");
        FAIL();
    } catch (const LuaException& e) {
        EXPECT_STREQ("attempt to call a nil value (call stack not available)", e.what());
    }
    EXPECT_THROW(host->call("undefined", 1.0f), LuaException);
    EXPECT_EQ(0, state.top());
}

// A native's exception crosses the script, even through pcall, and reaches C++ with its own type.
// The rest of the chunk is abandoned, so reached stays nil.
TEST_F(LuaObjectTest, NativeExceptionsKeepTheirType)
{
    EXPECT_THROW(run(state, "host.fail('std')"), std::runtime_error);
    EXPECT_THROW(run(state, "pcall(host.fail, 'std')"), std::runtime_error);
    try {
        run(state, "ok = pcall(host.fail, 'lua') reached = true");
        FAIL();
    } catch (const LuaException& e) {
        EXPECT_STREQ("native failure", e.what());
    }
    EXPECT_TRUE(state.globals().isNil("reached"));
    EXPECT_EQ(0, state.top());
}

TEST_F(LuaObjectTest, NativesRunInScriptCoroutines)
{
    // The first resume passes a = 1, so add gives 3, which is yielded. The second runs on to
    // label(3, 'done') and returns "done:3".
    run(state, "co = coroutine.create(function(a) local r = host.add(a, 2) coroutine.yield(r)"
               " return host.label(r, 'done') end)\n"
               "ok1, first = coroutine.resume(co, 1)\n"
               "ok2, second = coroutine.resume(co)");
    EXPECT_EQ(3.0f, luatest::globalNumber(state, "first"));
    EXPECT_EQ("done:3", luatest::globalString(state, "second"));

    // A raw native yields its coroutine.
    run(state, "co = coroutine.create(function() back = host.produce(4) return 'end' end)\n"
               "ok1, yielded = coroutine.resume(co)\n"
               "ok2, finished = coroutine.resume(co, 'resumed')");
    // produce(4) yields 40. The second resume passes 'resumed', which becomes the result of
    // host.produce and lands in back.
    EXPECT_EQ(40.0f, luatest::globalNumber(state, "yielded"));
    EXPECT_EQ("resumed", luatest::globalString(state, "back"));
    EXPECT_EQ("end", luatest::globalString(state, "finished"));

    // A native failing inside a coroutine is not turned into resume's false.
    EXPECT_THROW(run(state, "coroutine.resume(coroutine.create(function() host.fail('std') end)) reached = true"),
                 std::runtime_error);
    // Had resume turned the failure into false, the script would have gone on and set reached.
    EXPECT_TRUE(state.globals().isNil("reached"));
    // Yielding outside a coroutine is Lua's error, which pcall catches.
    run(state, "ok, message = pcall(host.produce, 5)");
    EXPECT_FALSE(state.globals().getBoolean("ok"));
    EXPECT_EQ(0, state.top());
}

// Natives on coroutines the scripts made behave as on the main thread: table
// arguments and results, handles and objects made there and kept past the
// call, with yields, resumes and full collections in between.
TEST_F(LuaObjectTest, HandlesMadeOnScriptCoroutinesOutliveTheCall)
{
    // The four resumes give 3, 5, 2 and the final sum. A full collection follows each one, so a
    // table held only by the coroutine's stack would not last. Setting co to nil before the last
    // collection lets the coroutine itself go too.
    run(state, R"(
        co = coroutine.create(function()
            local n = host.tableSize({1, 2, x = 3})
            coroutine.yield(n)
            host.keep({7, n = 1})
            local made = host.make(5)
            coroutine.yield(made.n)
            collectgarbage('collect')
            local raw = host.keepRaw({10, 20})
            local child = host.spawn()
            coroutine.yield(raw)
            return child.add(made.n, host.keptSum())
        end)
        results = {}
        for i = 1, 4 do
            local ok, value = coroutine.resume(co)
            results[i] = value
            collectgarbage('collect')
        end
        status = coroutine.status(co)
        co = nil
        collectgarbage('collect')
    )");
    LuaTable results = state.globals().getTable("results");
    EXPECT_EQ(3.0f, results.getNumber(1));
    EXPECT_EQ(5.0f, results.getNumber(2));
    EXPECT_EQ(2.0f, results.getNumber(3));
    // 5 + (1 + 7) + 5 + 10
    EXPECT_EQ(28.0f, results.getNumber(4));
    EXPECT_EQ("dead", luatest::globalString(state, "status"));

    // The coroutine is gone; what the natives kept is still usable.
    ASSERT_EQ(3u, host->kept.size());
    // The handles are in the order they were kept: the table passed to keep, the one from make,
    // then the one given to keepRaw.
    EXPECT_EQ(8.0f, host->kept[0].getNumber("n") + host->kept[0].getNumber(1));
    EXPECT_EQ(5.0f, host->kept[1].getNumber("n"));
    host->kept[2].setNumber("later", 4);
    // The two list entries plus the new key "later" make 3.
    EXPECT_EQ(3, host->kept[2].size());
    ASSERT_EQ(1u, host->spawned.size());
    // The child was made on the dead coroutine but is called here from the main state, by a script
    // and then from C++.
    state.globals().setTable("child", *host->spawned[0]);
    run(state, "fromMain = child.add(1, 2)");
    EXPECT_EQ(3.0f, luatest::globalNumber(state, "fromMain"));
    host->spawned[0]->call("add", 1.0f, 2.0f);
    EXPECT_EQ(0, state.top());

    // Handles from one coroutine, used on another after a collection.
    run(state, "coroutine.wrap(function() host.keep({n = 2}) end)() collectgarbage('collect')\n"
               "coroutine.wrap(function() total = host.keptSum() end)()");
    // The three earlier tables add 8 + 5 + 10 = 23, and {n = 2} adds 2.
    EXPECT_EQ(25.0f, luatest::globalNumber(state, "total"));
    host->kept.clear();
    host->spawned.clear();
    EXPECT_EQ(0, state.top());
}

// The script still holds the function after the C++ object is gone. The call must end in an error
// rather than reach the destroyed object, and slot 0 is cleared so that the table no longer points
// to it.
TEST_F(LuaObjectTest, NativesOfADestroyedObjectRefuseToRun)
{
    run(state, "saved = host.add");
    host.reset();
    const std::string message = failure(state, "saved(1, 2)");
    EXPECT_EQ("Native function called after its object was destroyed\nCall stack:\ntest(1)\n(end)\n", message);
    run(state, "noThis = host[0] == nil");
    EXPECT_TRUE(state.globals().getBoolean("noThis"));
}

TEST_F(LuaObjectTest, ResumeRunsOnACoroutineState)
{
    // The object is declared after the coroutine state it uses, so it is destroyed first.
    std::unique_ptr<LuaState> thread(state.newThread());
    LuaObject object(thread.get());
    state.globals().setTable("object", object);
    run(state, "function object.steps() step = 1 coroutine.yield() step = 2 end");
    // The result is 1 while the function is suspended at a yield and 0 once it has finished. The
    // second resume carries on after the yield instead of starting over, so step becomes 2.
    EXPECT_EQ(1, object.resume("steps"));
    EXPECT_EQ(1.0f, luatest::globalNumber(state, "step"));
    EXPECT_EQ(0, object.resume("steps"));
    EXPECT_EQ(2.0f, luatest::globalNumber(state, "step"));
    // host was built on the main state, not on a coroutine, and has no member of this name.
    EXPECT_THROW(host->resume("anything"), LuaException);
}
