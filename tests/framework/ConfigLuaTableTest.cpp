/*
 * Runs small Lua table literals and checks what the parser copies from them into a configuration.
 * A helper stores the table in a global, fetches it back and parses it into a copy of a starting
 * configuration, so a test sees both what was written and what was left alone. Scalars replace
 * their field, with conversion between numbers and strings, while lists are appended to. Odd
 * numbers, bad entries and gaps are covered by short cases that share one Lua state.
 */
#include "framework/parseConfigFromLuaTable.h"

#include "lua/LuaState.h"
#include "lua/LuaTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Config = framework::App::Configuration;
using O = gr::Context::OrientationType;
using P = gr::Context::PlatformType;

// Runs "return <expression>" and parses the table it gives into a default
// configuration, or into start when given.
Config parse(lua::LuaState& state, const std::string& expression, const Config& start = Config())
{
    // The chunk assigns a global instead of returning the table, so the table can be looked up by
    // name after the run. A later call on the same state simply overwrites it.
    const std::string code = "config = " + expression;
    state.compile(code.data(), int(code.size()), "config", nullptr);
    // Parsing changes its argument in place, so it works on a copy and the caller's start stays as
    // it was.
    Config config = start;
    framework::parseConfigFromLuaTable(config, state.globals().getTable("config"));
    return config;
}

class ConfigLuaTableTest : public ::testing::Test
{
protected:
    lua::LuaState state;
};

TEST_F(ConfigLuaTableTest, CopiesEveryKeyOfTheRightType)
{
    // Fractions are cut toward zero: 1024.9 gives 1024, and -7.9 gives -7 where rounding down
    // would give -8.
    const Config c = parse(state, R"({
        name = "Game", width = 1024.9, height = -7.9, bits = 32,
        fullscreen = false, showCursor = false, depthbuffer = true, stencilbuffer = true, captureMouse = true,
        dllPath = "lib", iconResourceID = 5, debugMemoryAllocs = true, orientation = 180,
        autoOrientations = {90, 270}, framerate = 30, publisher = "Pub", product = "Prod",
        renderer = {"gl1", "gl"}, singleton = true })");
    EXPECT_EQ(c.name, "Game");
    EXPECT_EQ(c.width, 1024);
    EXPECT_EQ(c.height, -7);
    EXPECT_EQ(c.bits, 32);
    EXPECT_FALSE(c.fullscreen);
    EXPECT_FALSE(c.showCursor);
    EXPECT_TRUE(c.depthbuffer);
    EXPECT_TRUE(c.stencilbuffer);
    EXPECT_TRUE(c.captureMouse);
    EXPECT_EQ(c.dllPath, "lib");
    EXPECT_EQ(c.iconResourceID, 5);
    EXPECT_TRUE(c.debugMemoryAllocs);
    EXPECT_EQ(c.orientation, gr::Context::ORIENTATION_180);
    EXPECT_EQ(c.autoOrientations, (std::vector<O>{gr::Context::ORIENTATION_90, gr::Context::ORIENTATION_270}));
    EXPECT_EQ(c.framerate, 30);
    EXPECT_EQ(c.publisher, "Pub");
    EXPECT_EQ(c.product, "Prod");
    EXPECT_EQ(c.renderer, (std::vector<P>{gr::Context::PLATFORM_GL1, gr::Context::PLATFORM_GL}));
    EXPECT_TRUE(c.singleton);
}

TEST_F(ConfigLuaTableTest, KeysOfTheWrongTypeOrAbsentLeaveFieldsAlone)
{
    // The starting values differ from the defaults, for example width 11 against 0 and framerate
    // 25 against 60, so a field reset to its default would be noticed as well as one overwritten.
    Config start;
    start.name = "kept";
    start.width = 11;
    start.fullscreen = false;
    start.framerate = 25;
    start.autoOrientations = {gr::Context::ORIENTATION_270};
    // Booleans are not converted in either direction: fullscreen = 1 does not turn it on, and
    // framerate = true is no number. A single value is not taken as a list of one.
    const Config c = parse(state, R"({ name = {}, width = "wide", fullscreen = 1, framerate = true,
                                       autoOrientations = 90, renderer = "gl", orientation = "up" })", start);
    EXPECT_EQ(c.name, "kept");
    EXPECT_EQ(c.width, 11);
    EXPECT_FALSE(c.fullscreen);
    EXPECT_EQ(c.framerate, 25);
    EXPECT_EQ(c.autoOrientations, (std::vector<O>{gr::Context::ORIENTATION_270}));
    EXPECT_TRUE(c.renderer.empty());
    EXPECT_EQ(c.orientation, gr::Context::ORIENTATION_0);
    EXPECT_EQ(c.bits, 16);
}

TEST_F(ConfigLuaTableTest, Cases)
{
    // Every case parses into a fresh default configuration, so the shared state carries no fields
    // over. The trace adds the table text to a failure, since the checks themselves sit in
    // lambdas.
    auto check = [this](const char* table, auto test) {
        SCOPED_TRACE(table);
        test(parse(state, table));
    };
    // Degrees become a count of quarter turns, and anything other than an exact quarter turn falls
    // back to 0.
    check("{ orientation = 45 }", [](const Config& c) { EXPECT_EQ(c.orientation, 0); });
    check("{ orientation = 270 }", [](const Config& c) { EXPECT_EQ(c.orientation, 3); });
    // The fraction is dropped before matching, so 90.5 counts as 90 and gives 1.
    check("{ orientation = 90.5 }", [](const Config& c) { EXPECT_EQ(c.orientation, 1); });
    // Negative angles are not wrapped round: -90 gives 0, not the 3 of 270.
    check("{ orientation = -90 }", [](const Config& c) { EXPECT_EQ(c.orientation, 0); });
    check("{ orientation = '90' }", [](const Config& c) { EXPECT_EQ(c.orientation, 1); });
    check("{ orientation = 0/0 }", [](const Config& c) { EXPECT_EQ(c.orientation, 0); });
    check("{ orientation = 1e30 }", [](const Config& c) { EXPECT_EQ(c.orientation, 0); });
    // An entry that is not a number ends the list, so the valid 270 behind it is lost.
    check("{ autoOrientations = {90, 'x', 270} }",
          [](const Config& c) { EXPECT_EQ(c.autoOrientations, (std::vector<O>{gr::Context::ORIENTATION_90})); });
    // 7 is a number, so it does not end the list but is added as orientation 0, and the numeric
    // string after it is still read.
    check("{ autoOrientations = {180, 7, '270'} }", [](const Config& c) {
        EXPECT_EQ(c.autoOrientations, (std::vector<O>{gr::Context::ORIENTATION_180, gr::Context::ORIENTATION_0,
                                                       gr::Context::ORIENTATION_270}));
    });
    // Reading starts at index 1 and stops at the first gap, so an entry at index 2 alone is never
    // reached.
    check("{ autoOrientations = {[2] = 90} }", [](const Config& c) { EXPECT_TRUE(c.autoOrientations.empty()); });
    // An unknown name is skipped and reading goes on, unlike an entry of the wrong type.
    check("{ renderer = {'gl', 'vulkan', 'gl1'} }", [](const Config& c) {
        EXPECT_EQ(c.renderer, (std::vector<P>{gr::Context::PLATFORM_GL, gr::Context::PLATFORM_GL1}));
    });
    // The nested table ends the list, so the 'gl' after it is not added.
    check("{ renderer = {'gles1', 'gles2', 'dx11', 'xna', {}, 'gl'} }", [](const Config& c) {
        EXPECT_EQ(c.renderer, (std::vector<P>{gr::Context::PLATFORM_GLES1, gr::Context::PLATFORM_GLES2,
                                               gr::Context::PLATFORM_DX11, gr::Context::PLATFORM_XNA}));
    });
    // Names match by exact case, so 'GL' is unknown.
    check("{ renderer = {'GL', 3} }", [](const Config& c) { EXPECT_TRUE(c.renderer.empty()); });
    // Number keys take numeric strings, string keys take numbers.
    check("{ width = '640', name = 12 }", [](const Config& c) {
        EXPECT_EQ(c.width, 640);
        EXPECT_EQ(c.name, "12");
    });
    // Numbers outside the range of int are clamped to its ends, and not-a-number becomes 0.
    check("{ width = 0/0, height = 1e30, bits = -1e30 }", [](const Config& c) {
        EXPECT_EQ(c.width, 0);
        EXPECT_EQ(c.height, 2147483647);
        // Written as a subtraction because 2147483648 does not fit an int, so negating that
        // literal would give a wider type.
        EXPECT_EQ(c.bits, -2147483647 - 1);
    });
    check("{}", [](const Config& c) {
        EXPECT_EQ(c.name, "");
        EXPECT_TRUE(c.fullscreen);
        EXPECT_EQ(c.framerate, 60);
    });
}

// Unlike scalars, lists add to what is there: {0} with {90} gives {0, 90}. Parsing twice into the
// same configuration would therefore double its entries.
TEST_F(ConfigLuaTableTest, ListsAreAppended)
{
    Config start;
    start.autoOrientations = {gr::Context::ORIENTATION_0};
    start.renderer = {gr::Context::PLATFORM_GL};
    const Config c = parse(state, "{ autoOrientations = {90}, renderer = {'gl1'} }", start);
    EXPECT_EQ(c.autoOrientations, (std::vector<O>{gr::Context::ORIENTATION_0, gr::Context::ORIENTATION_90}));
    EXPECT_EQ(c.renderer, (std::vector<P>{gr::Context::PLATFORM_GL, gr::Context::PLATFORM_GL1}));
}

} // namespace
