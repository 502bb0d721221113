/*
 * Sends analytics events through the facade, first from C++ and then from Lua scripts, and checks
 * what arrives at the hub. A listener registered for the life of each test collects the events in
 * a vector, which the checks read once the calls have returned. The Lua fixture binds the facade
 * to a state, whose scripts then reach it as the global table Flurry.
 */
#include "flurry/Flurry.h"
#include "flurry/FlurryLuaInterface.h"

#include "lang/analytics.h"
#include "lua/LuaException.h"
#include "lua/LuaState.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{

using Parameters = std::map<std::string, std::string>;

// Records the events that reach the analytics hub while it lives.
class EventCapture : public lang::analytics::Listener
{
public:
    // The hub is given this object's address, so the capture must stay where it was built until
    // its destructor takes the address out again.
    EventCapture() { lang::analytics::addListener(this); }
    ~EventCapture() { lang::analytics::removeListener(this); }

    void onEvent(const lang::analytics::Event& event) override { events.push_back(event); }
    void onCommon(const lang::analytics::Event&) override {}

    std::vector<lang::analytics::Event> events;
};

TEST(FlurryTest, EveryFormEndsInOneEventWithItsParameters)
{
    EventCapture capture;
    flurry::Flurry facade;
    // Ending before any start and starting twice must both be harmless. The four session calls add
    // no event, which is why exactly three are expected below.
    facade.endSession();
    facade.startSession("key");
    facade.startSession("key");
    facade.logEvent("plain");
    facade.logEvent("one", "ID", "42");
    facade.logEvent("map", Parameters{{"a", "1"}, {"b", "2"}});
    facade.endSession();
    ASSERT_EQ(capture.events.size(), 3u);
    EXPECT_EQ(capture.events[0].name, "plain");
    EXPECT_TRUE(capture.events[0].parameters.empty());
    EXPECT_EQ(capture.events[1].parameters, (Parameters{{"ID", "42"}}));
    EXPECT_EQ(capture.events[2].parameters, (Parameters{{"a", "1"}, {"b", "2"}}));
}

class FlurryLuaTest : public ::testing::Test
{
protected:
    // Order matters: the table takes the addresses of the state and the facade, so both are built
    // before it and destroyed after it.
    lua::LuaState state;
    flurry::Flurry facade;
    flurry::FlurryLuaInterface table{&state, &facade};
    EventCapture capture;

    // Compiling also executes the chunk, so its effects and any exception are there when this
    // returns.
    void run(const std::string& code) { state.compile(code.data(), int(code.size()), "test", nullptr); }
};

TEST_F(FlurryLuaTest, LogEventBuildsTheParameterMapByArgumentShape)
{
    struct Case
    {
        const char* call;
        Parameters expected;
    };
    // A lone string becomes a key with an empty value. From a table only pairs with a string key
    // and a string value survive: {a = '1', b = 2, 'c'} keeps a, drops b for its number and 'c'
    // for its key 1. Four arguments still send the event, but without parameters.
    const Case cases[] = {
        {"Flurry.logEvent('e')", {}},
        {"Flurry.logEvent('e', 'level')", {{"level", ""}}},
        {"Flurry.logEvent('e', {a = '1', b = 2, 'c'})", {{"a", "1"}}},
        {"Flurry.logEvent('e', {[1] = 'x', [true] = 'y', k = {}, s = 'v'})", {{"s", "v"}}},
        {"Flurry.logEvent('e', {})", {}},
        {"Flurry.logEvent('e', 'k', '5')", {{"k", "5"}}},
        {"Flurry.logEvent('e', 5)", {}},
        {"Flurry.logEvent('e', nil)", {}},
        {"Flurry.logEvent('e', 'a', 'b', 'c')", {}},
    };
    for (const Case& c : cases) {
        // The capture lives for the whole test, so without this the second case would count two
        // events.
        capture.events.clear();
        run(c.call);
        ASSERT_EQ(capture.events.size(), 1u) << c.call;
        EXPECT_EQ(capture.events[0].name, "e") << c.call;
        EXPECT_EQ(capture.events[0].parameters, c.expected) << c.call;
    }
}

// With a key and a value given, both must be real strings: 5 raises here, though Lua could convert
// it, while a lone 5 after the name is merely ignored.
TEST_F(FlurryLuaTest, NonStringNameKeyOrValueRaises)
{
    const char* calls[] = {
        "Flurry.logEvent(5)",
        "Flurry.logEvent()",
        "Flurry.logEvent({})",
        "Flurry.logEvent('e', 'k', 5)",
        "Flurry.logEvent('e', 5, 'v')",
        "Flurry.logEvent('e', 'k', nil)",
        "Flurry.startSession(5)",
        "Flurry.startSession()",
    };
    for (const char* call : calls) {
        EXPECT_THROW(run(call), lua::LuaException) << call;
    }
    // The arguments are checked before anything is sent, so a call that raises leaves no event
    // behind.
    EXPECT_TRUE(capture.events.empty());
}

TEST_F(FlurryLuaTest, SessionsAreAcceptedInAnyOrder)
{
    EXPECT_NO_THROW(run("Flurry.endSession() Flurry.startSession('k') Flurry.startSession('k') Flurry.endSession()"));
    EXPECT_TRUE(state.globals().isTable("Flurry"));
}

} // namespace
