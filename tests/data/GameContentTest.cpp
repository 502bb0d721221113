// The game's own content as it stands in data/: every script compiles as Lua
// 5.1, tables and levels read through the engine's Lua-text reader, the names
// they give each other resolve (definitions, materials, shots, themes,
// particles, sprites, texts), and the game script plays through every level
// on a stand-in host.

#include "io/ByteArrayInputStream.h"
#include "lua/LuaException.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"

#include <gtest/gtest.h>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
}

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

const std::string DATA = std::string(TUMBLE_TEST_DATA) + "/../../data";
const std::string HERE = TUMBLE_TEST_DATA;

// A file that cannot be opened gives an empty string, without an error.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Walks a folder tree and appends the path of each .lua file, relative to the folder where the
// walk began. The relative argument carries that prefix down the recursion and is empty at the
// top.
void findLua(const std::string& folder, const std::string& relative, std::vector<std::string>& found)
{
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened adds nothing, so callers check that the list is not empty or
    // is long enough.
    if (!dir)
        return;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        struct stat st;
        // An entry that cannot be examined, such as a link to nothing, is skipped.
        if (::stat(path.c_str(), &st) != 0)
            continue;
        const std::string rel = relative.empty() ? name : relative + "/" + name;
        if (S_ISDIR(st.st_mode))
            findLua(path, rel, found);
        else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".lua") == 0)
            found.push_back(rel);
    }
    ::closedir(dir);
    // readdir gives no fixed order. Inner calls sort as well, but it is the sort of the outermost
    // call that settles the final order.
    std::sort(found.begin(), found.end());
}

std::vector<std::string> luaFiles()
{
    std::vector<std::string> found;
    findLua(DATA, "", found);
    return found;
}

// A level's id is its path below levels/ without the extension.
std::vector<std::string> levelIds()
{
    std::vector<std::string> ids;
    for (const std::string& rel : luaFiles())
        if (rel.compare(0, 7, "levels/") == 0)
            ids.push_back(rel.substr(7, rel.size() - 11));
    return ids;
}

// Sprite and composite names of the sprite-sheet descriptions.
std::set<std::string> spriteNames()
{
    std::set<std::string> names;
    DIR* dir = ::opendir((DATA + "/images").c_str());
    if (!dir)
        return names;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // readdir also lists "." and ".."; the length check drops them and keeps the subtraction
        // in compare from wrapping around.
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".txt") != 0)
            continue;
        std::istringstream in(readText(DATA + "/images/" + name));
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string kind, id;
            // The first two words are enough here. On a blank line both stay empty, and a comment
            // line has neither of the two kinds as its first word.
            words >> kind >> id;
            if (kind == "sprite" || kind == "composite")
                names.insert(id);
        }
    }
    ::closedir(dir);
    return names;
}

std::set<std::string> textIds(const std::string& locale)
{
    std::set<std::string> ids;
    std::istringstream in(readText(DATA + "/localization/" + locale + ".txt"));
    std::string line;
    while (std::getline(in, line)) {
        // The id is what stands before the first " = ": "a.b = Text" gives "a.b". A line without
        // that separator is ignored.
        const size_t eq = line.find(" = ");
        if (!line.empty() && line[0] != '#' && eq != std::string::npos)
            ids.insert(line.substr(0, eq));
    }
    return ids;
}

// Gives each test a fresh Lua state. The tables from readTable live in that state, so they must
// not be used after the fixture is gone.
class GameScriptTest : public ::testing::Test
{
protected:
    lua::LuaState state;

    // Reads a file below data/ through the engine's reader and not through a plain Lua load, so
    // text that the reader cannot take shows up here.
    lua::LuaTable readTable(const std::string& rel)
    {
        const std::string text = readText(DATA + "/" + rel);
        lua::LuaTable table(&state);
        io::ByteArrayInputStream in(text.data(), int(text.size()));
        table.read(in);
        return table;
    }
};

} // namespace

TEST_F(GameScriptTest, EveryScriptTableAndLevelCompilesAsLua51)
{
    const std::vector<std::string> files = luaFiles();
    ASSERT_FALSE(files.empty());
    // One plain state serves the whole list, since the files are compiled and not run and so
    // cannot affect each other.
    lua_State* L = luaL_newstate();
    for (const std::string& rel : files) {
        const std::string text = readText(DATA + "/" + rel);
        EXPECT_EQ(luaL_loadbuffer(L, text.data(), text.size(), rel.c_str()), 0) << lua_tostring(L, -1);
        // Each load leaves a function or an error message on the stack. Clearing it keeps the
        // stack from growing with the number of files.
        lua_settop(L, 0);
    }
    lua_close(L);
}

TEST_F(GameScriptTest, TablesAndLevelsReadThroughTheEngineReaderAndLevelsNameThemselves)
{
    for (const char* rel : {"scripts/blocks.lua", "scripts/particles.lua", "scripts/starLimits.lua"})
        EXPECT_NO_THROW(readTable(rel)) << rel;
    const std::vector<std::string> ids = levelIds();
    // Guards against an empty or misplaced levels folder, with which the loop below would check
    // nothing.
    EXPECT_GE(ids.size(), 5u);
    for (const std::string& id : ids) {
        // Declared outside the macro, because ASSERT_NO_THROW runs its statement in a block of its
        // own and a table declared there would be gone on the next line.
        lua::LuaTable level(&state);
        ASSERT_NO_THROW(level = readTable("levels/" + id + ".lua")) << id;
        // loadLevel refuses a level whose filename is not its own.
        EXPECT_EQ(level.getString("filename"), id + ".lua");
    }
}

TEST_F(GameScriptTest, LevelsNameOnlyKnownDefinitionsShotsThemesAndStarLimits)
{
    lua::LuaTable blocks = readTable("scripts/blocks.lua");
    lua::LuaTable stars = readTable("scripts/starLimits.lua");
    // The raw state behind the fixture's tables. The entries of a level's world are keyed by name,
    // so they are walked with lua_next and not by index.
    lua_State* L = state.getLuaState();
    bool someWater = false;
    for (const std::string& id : levelIds()) {
        lua::LuaTable level = readTable("levels/" + id + ".lua");
        SCOPED_TRACE(id);
        EXPECT_TRUE(blocks.getTable("themes").isTable(level.getString("theme")));
        lua::LuaTable shots = level.getTable("shots");
        EXPECT_GT(shots.size(), 0);
        // Lua lists count from 1, so the last index is size() itself.
        for (int i = 1; i <= shots.size(); ++i)
            EXPECT_TRUE(blocks.getTable("shots").isTable(shots.getString(i))) << i;
        // Water is optional for a single level; the check after the loop requires it in at least
        // one, so that water is covered by the content.
        someWater = someWater || level.isNumber("waterLevel");
        // Star limits rise.
        ASSERT_TRUE(stars.isTable(id));
        lua::LuaTable limits = stars.getTable(id);
        // Strict comparisons: two equal limits fail as well.
        EXPECT_LT(limits.getNumber(1), limits.getNumber(2));
        EXPECT_LT(limits.getNumber(2), limits.getNumber(3));
        // Every entry has a known definition; at least one is a target.
        int targets = 0;
        lua::LuaTable world = level.getTable("world");
        lua::LuaState::pushTable(L, &world);
        // A nil key starts the walk. From then on, each lua_next takes the key from the top and
        // pushes the next key and its value, with the table below them at -2 when it is called.
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            // The key must be a string: lua_tostring would turn a number key into a string in
            // place, and lua_next could then lose its position.
            const std::string key = lua_tostring(L, -2);
            lua_getfield(L, -1, "definition");
            const std::string definition = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
            // The field pushed before has moved the entry from -1 to -2.
            lua_getfield(L, -2, "name");
            // An entry's name must repeat its key. A missing name is read as an empty string and
            // fails the comparison.
            EXPECT_EQ(lua_isstring(L, -1) ? lua_tostring(L, -1) : "", key);
            // Removes name, definition and the entry, and leaves the key that the next lua_next
            // needs. The strings were copied before, so they stay valid.
            lua_pop(L, 3);
            ASSERT_TRUE(blocks.getTable("definitions").isTable(definition)) << key << " " << definition;
            lua::LuaTable def = blocks.getTable("definitions").getTable(definition);
            // The target flag is optional, so its type is checked before it is read.
            if (def.isBoolean("target") && def.getBoolean("target"))
                ++targets;
        }
        // At the end lua_next has already removed the last key, so just the world table is left to
        // pop.
        lua_pop(L, 1);
        EXPECT_GT(targets, 0);
    }
    EXPECT_TRUE(someWater);
}

// A block placed into another (or into the ground) is pushed out by the
// solver's position correction over the first steps: it moves with no speed
// at the start of the level. Blocks may touch, never overlap.
TEST_F(GameScriptTest, BlocksOfALevelNeitherOverlapNorReachBelowTheGround)
{
    // A block reduced to what the overlap test needs: centre, half sizes and, for a circle, the
    // radius. A circle's half sizes equal its radius, so the ground check treats both shapes
    // alike.
    struct Shape
    {
        std::string name;
        bool circle;
        float x, y, halfW, halfH, radius;
    };
    // In metres, as the message below has it: one centimetre of tolerance, so that rounding does
    // not turn touching blocks into overlapping ones.
    const float SLACK = 0.01f;
    lua::LuaTable definitions = readTable("scripts/blocks.lua").getTable("definitions");
    lua_State* L = state.getLuaState();
    for (const std::string& id : levelIds()) {
        SCOPED_TRACE(id);
        lua::LuaTable level = readTable("levels/" + id + ".lua");
        const float ground = level.getNumber("groundLevel");
        std::vector<Shape> shapes;
        lua::LuaTable world = level.getTable("world");
        lua::LuaState::pushTable(L, &world);
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            Shape s;
            s.name = lua_tostring(L, -2);
            lua_getfield(L, -1, "definition");
            const std::string definition = lua_tostring(L, -1);
            // Each push moves the entry one place down, so its index goes from -1 to -4 over the
            // four reads. Afterwards the stack holds definition, x, y and angle, with angle on
            // top.
            lua_getfield(L, -2, "x");
            lua_getfield(L, -3, "y");
            lua_getfield(L, -4, "angle");
            s.x = float(lua_tonumber(L, -3));
            s.y = float(lua_tonumber(L, -2));
            const float angle = float(lua_tonumber(L, -1));
            // The four fields and the entry itself; the key stays for lua_next.
            lua_pop(L, 5);
            lua::LuaTable def = definitions.getTable(definition);
            s.circle = def.getString("shape") == "circle";
            s.radius = s.circle ? def.getNumber("radius") : 0.0f;
            s.halfW = s.circle ? s.radius : def.getNumber("width") / 2;
            s.halfH = s.circle ? s.radius : def.getNumber("height") / 2;
            // Every block of the levels stands square.
            EXPECT_EQ(angle, 0.0f) << s.name;
            shapes.push_back(s);
        }
        lua_pop(L, 1);
        for (size_t i = 0; i < shapes.size(); ++i) {
            const Shape& a = shapes[i];
            // y grows downwards: the lower edge is y plus half the height, and it may not exceed
            // the ground's y.
            EXPECT_LE(a.y + a.halfH, ground + SLACK) << a.name << " reaches below the ground";
            // Starting at i + 1 checks each pair once and never a block against itself.
            for (size_t j = i + 1; j < shapes.size(); ++j) {
                const Shape& b = shapes[j];
                const float dx = std::fabs(a.x - b.x), dy = std::fabs(a.y - b.y);
                // How far the two shapes reach into each other: positive for an overlap, 0 for
                // touching, negative for a gap.
                float depth;
                if (a.circle && b.circle) {
                    // With radii of 0.5 and centres 0.9 apart, the depth is 1.0 - 0.9 = 0.1, which
                    // is an overlap.
                    depth = a.radius + b.radius - std::sqrt(dx * dx + dy * dy);
                } else if (a.circle || b.circle) {
                    const Shape& c = a.circle ? a : b;
                    const Shape& box = a.circle ? b : a;
                    // How far the circle's centre lies outside the box on each axis, 0 where it
                    // lies within the box's extent. dx and dy are absolute, so it does not matter
                    // which of the two blocks is the circle.
                    const float ox = std::max(0.0f, dx - box.halfW), oy = std::max(0.0f, dy - box.halfH);
                    // A centre outside the box: half sizes 1 and 1, radius 0.5, dx 1.3, dy 0.5
                    // give ox 0.3, oy 0 and a depth of 0.5 - 0.3 = 0.2. A centre inside has no
                    // distance to measure, so the way to the nearest side is added: dx 0.8, dy 0
                    // give 0.5 + 0.2 = 0.7.
                    depth = (ox == 0.0f && oy == 0.0f) ? c.radius + std::min(box.halfW - dx, box.halfH - dy)
                                                       : c.radius - std::sqrt(ox * ox + oy * oy);
                } else {
                    // Two boxes overlap only if they do so on both axes, so the smaller value
                    // decides. Two boxes of half size 0.5 stacked exactly have dx 0 and dy 1:
                    // min(1, 0) is 0, so they touch and pass.
                    depth = std::min(a.halfW + b.halfW - dx, a.halfH + b.halfH - dy);
                }
                EXPECT_LE(depth, SLACK) << a.name << " and " << b.name << " overlap by " << depth << " m";
            }
        }
    }
}

// The engine scales a layer's wobble about the window's top, far above the
// water: a wobbling water layer swings up and down while the floating blocks
// stay put.
TEST_F(GameScriptTest, WaterLayersOfTheThemesDoNotWobble)
{
    lua::LuaTable themes = readTable("scripts/blocks.lua").getTable("themes");
    // Counted so that the test fails if no layer is marked as water, instead of passing without a
    // check.
    int waterLayers = 0;
    for (const char* theme : {"meadow", "dusk", "lake"}) {
        ASSERT_TRUE(themes.isTable(theme)) << theme;
        lua::LuaTable layers = themes.getTable(theme).getTable("fgLayers");
        for (int i = 1; i <= layers.size(); ++i) {
            lua::LuaTable layer = layers.getTable(i);
            // A layer without the flag is treated like one that has it set to false.
            if (!layer.isBoolean("water") || !layer.getBoolean("water"))
                continue;
            ++waterLayers;
            // The wobble may be left out or be zero.
            EXPECT_TRUE(!layer.isNumber("scaleWobbleY") || layer.getNumber("scaleWobbleY") == 0.0f) << theme;
        }
    }
    EXPECT_GT(waterLayers, 0);
}

TEST_F(GameScriptTest, MaterialsHaveDamageFactorsInEverySetAndParticlesThatExist)
{
    lua::LuaTable blocks = readTable("scripts/blocks.lua");
    // The file's outer table holds the effects under a key of the same name.
    lua::LuaTable particles = readTable("scripts/particles.lua").getTable("particles");
    lua::LuaTable materials = blocks.getTable("materials");
    lua::LuaTable sets = blocks.getTable("damageFactors");
    // The host's water spawns these two.
    EXPECT_TRUE(particles.isTable("waterSplash"));
    EXPECT_TRUE(particles.isTable("waterSplashUp"));
    for (const char* material : {"wood", "stone", "glass", "target"}) {
        SCOPED_TRACE(material);
        ASSERT_TRUE(materials.isTable(material));
        EXPECT_TRUE(particles.isTable(materials.getTable(material).getString("particles")));
        // Each set must give a damage and a velocity factor for each of the four materials; a
        // missing pair is reported with the name of its set.
        for (const char* set : {"shot", "heavy", "small"}) {
            EXPECT_TRUE(sets.getTable(set).getTable("damageMultiplier").isNumber(material)) << set;
            EXPECT_TRUE(sets.getTable(set).getTable("velocityMultiplier").isNumber(material)) << set;
        }
    }
    lua::LuaTable shots = blocks.getTable("shots");
    for (const char* shot : {"red", "blue", "heavy"})
        EXPECT_TRUE(sets.isTable(shots.getTable(shot).getString("factors"))) << shot;
}

TEST_F(GameScriptTest, SpritesNamedByTheContentAndTheScriptExist)
{
    const std::set<std::string> sprites = spriteNames();
    ASSERT_FALSE(sprites.empty());
    // Capitalised string literals of the scripts and tables are sprite names,
    // except the fonts, the text set and the block definitions themselves.
    std::set<std::string> defined;
    lua::LuaTable blocks = readTable("scripts/blocks.lua");
    // Takes quoted names in capitals with at least one underscore: "WOOD_SQUARE" matches, "PILLAR"
    // does not. The group leaves out the quotes.
    const std::regex literal("\"([A-Z][A-Z0-9]*(_[A-Z0-9]+)+)\"");
    for (const char* rel : {"common/scripts/game/gamelogic.lua", "scripts/blocks.lua", "scripts/particles.lua"}) {
        const std::string text = readText(DATA + "/" + rel);
        // The iterator refers to text and literal without copying them, so both have to be named
        // variables that outlive the loop.
        for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it) {
            const std::string name = (*it)[1];
            if (name.compare(0, 5, "FONT_") == 0 || name == "TEXTS_BASIC" || blocks.getTable("definitions").isTable(name))
                continue;
            bool found = sprites.count(name) > 0;
            // Damaged states and hit forms are chosen by suffix.
            for (const char* suffix : {"_1", "_2", "_3", "_HIT", "_PRESSED"})
                found = found || sprites.count(name + suffix) > 0;
            EXPECT_TRUE(found) << name << " in " << rel;
        }
    }
    lua::LuaTable definitions = blocks.getTable("definitions");
    // The suffix rule above is satisfied by a single form, so for these four definitions the three
    // numbered states are required one by one.
    for (const char* def : {"WOOD_SQUARE", "STONE_BAR_LONG", "GLASS_BAR_SHORT", "PILLAR"})
        for (const char* state : {"_1", "_2", "_3"})
            EXPECT_TRUE(sprites.count(definitions.getTable(def).getString("sprite") + state)) << def << state;
}

TEST_F(GameScriptTest, TextIdsOfTheScriptExistInEveryLocale)
{
    const std::string script = readText(DATA + "/common/scripts/game/gamelogic.lua");
    // Takes quoted lower-case words joined by dots, where later parts may contain capitals, such
    // as "a.bC". Prose and single words do not match.
    const std::regex literal("\"([a-z]+(\\.[a-zA-Z]+)+)\"");
    std::set<std::string> used;
    for (std::sregex_iterator it(script.begin(), script.end(), literal), end; it != end; ++it)
    {
        const std::string id = (*it)[1];
        // File names are literals of the same shape.
        if (!std::regex_search(id, std::regex("\\.(lua|wav|dat)$")))
            used.insert(id);
    }
    // The pattern takes letters only, so ids that end in a digit have to be added by hand.
    for (int digit = 0; digit <= 9; ++digit)
        used.insert("num." + std::to_string(digit));
    // Well above the ten digits just added, so a script that was not found or no longer matches
    // the pattern fails here.
    ASSERT_GT(used.size(), 20u);
    for (const char* locale : {"en_EN", "de_DE"}) {
        const std::set<std::string> ids = textIds(locale);
        for (const std::string& id : used)
            EXPECT_TRUE(ids.count(id)) << id << " missing in " << locale;
    }
}

namespace
{

// Runs a scenario of this folder against the game script on the stand-in
// host; the scenario raises the rule that broke, or answers true.
std::string playOnStandInHost(const std::string& scenarioFile)
{
    // Returns an empty string when the scenario went through, otherwise the first error. Each step
    // runs only while failure is empty, so a later step cannot hide the first cause.
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    const std::string stub = readText(HERE + "/stub_host.lua");
    const std::string scenario = readText(HERE + "/" + scenarioFile);
    std::string failure;
    if (luaL_loadbuffer(L, stub.data(), stub.size(), "stub_host.lua") != 0)
        failure = lua_tostring(L, -1);
    lua_pushstring(L, DATA.c_str());
    if (failure.empty() && lua_pcall(L, 1, 2, 0) != 0)
        failure = lua_tostring(L, -1);
    if (failure.empty() && luaL_loadbuffer(L, scenario.data(), scenario.size(), scenarioFile.c_str()) != 0)
        failure = lua_tostring(L, -1);
    if (failure.empty()) {
        // The scenario's function was loaded on top of the two results, but a call needs the
        // function below its arguments. The insert turns host, calls, scenario into scenario,
        // host, calls.
        lua_insert(L, -3);
        if (lua_pcall(L, 2, 1, 0) != 0)
            failure = lua_tostring(L, -1);
        else if (!lua_toboolean(L, -1))
            failure = "the scenario did not finish";
    }
    // The message was copied into failure, so it survives the closing of the state that owned it.
    lua_close(L);
    return failure;
}

} // namespace

namespace
{

// The locale codes of the text file, in its order.
std::vector<std::string> textFileLocales()
{
    // The order matters: the test below expects the first code as the replacement for an unknown
    // one.
    std::vector<std::string> codes;
    std::istringstream in(readText(DATA + "/localization/texts.txt"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind, code;
        words >> kind >> code;
        if (kind == "locale")
            codes.push_back(code);
    }
    return codes;
}

// Starts the game script on the stand-in host with the saved locale given
// as a Lua expression; the locale it loads and the one left in the settings.
std::pair<std::string, std::string> startWithSavedLocale(const std::string& saved)
{
    // The argument is pasted into the Lua text as source, so a string needs quotes of its own:
    // "'de_DE'" is a string, while "5", "{}" and "nil" are values of other types.
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    const std::string stub = readText(HERE + "/stub_host.lua");
    // The setting is put in place before the start-up calls, so that the script sees it as saved.
    // If res.loadLocale was called more than once, the last call counts. tostring turns a missing
    // value into "nil", so both results reach the caller as strings.
    const std::string start = "local host, calls = ...\n"
                              "host.settings.locale = " + saved + "\n"
                              "host.updateValues()\n"
                              "host.createStartUpAssets()\n"
                              "local loaded\n"
                              "for _, c in ipairs(calls) do\n"
                              "    if c.name == 'res.loadLocale' then loaded = c.args[2] end\n"
                              "end\n"
                              "return tostring(loaded), tostring(host.settings.locale)\n";
    // Stands until the last step has succeeded, so a failure at any step can be told from a real
    // answer.
    std::pair<std::string, std::string> result("<failed>", "<failed>");
    if (luaL_loadbuffer(L, stub.data(), stub.size(), "stub_host.lua") == 0) {
        lua_pushstring(L, DATA.c_str());
        if (lua_pcall(L, 1, 2, 0) == 0 && luaL_loadbuffer(L, start.data(), start.size(), "start") == 0) {
            // Puts the function below its two arguments, as in playOnStandInHost.
            lua_insert(L, -3);
            if (lua_pcall(L, 2, 2, 0) == 0)
                result = {lua_tostring(L, -2), lua_tostring(L, -1)};
        }
    }
    if (result.first == "<failed>")
        ADD_FAILURE() << lua_tostring(L, -1);
    lua_close(L);
    return result;
}

} // namespace

// Loading a locale that the text file lacks ends the start with a native
// error, which no pcall of the script would catch: the script loads only the
// file's own locales, the first one in place of any other.
TEST_F(GameScriptTest, TheGameScriptLoadsOnlyTheLocalesOfTheTextFile)
{
    const std::vector<std::string> codes = textFileLocales();
    // At least two codes, so that loading the saved locale can be told from falling back to the
    // first.
    ASSERT_GE(codes.size(), 2u);
    for (const std::string& code : codes)
        EXPECT_EQ(startWithSavedLocale("'" + code + "'"), std::make_pair(code, code));
    const std::string fallback = codes[0];
    // An unknown code, a known-looking one in the wrong case, an empty string and three values
    // that are not strings: each gives way to the first locale, and the setting is replaced as
    // well.
    for (const char* saved : {"'fr_FR'", "'EN_en'", "''", "5", "true", "{}"})
        EXPECT_EQ(startWithSavedLocale(saved), std::make_pair(fallback, fallback)) << saved;
    // Without a saved locale the first one is loaded too, but the setting stays nil: the script
    // does not save a choice that the player has not made.
    EXPECT_EQ(startWithSavedLocale("nil"), std::make_pair(fallback, std::string("nil")));
}

// A native's error passes through the scripts' pcall and ends the program:
// the game script checks before it calls instead of calling on the chance.
TEST_F(GameScriptTest, TheGameScriptCallsNothingThroughPcall)
{
    std::istringstream script(readText(DATA + "/common/scripts/game/gamelogic.lua"));
    int number = 0;
    for (std::string line; std::getline(script, line);) {
        ++number;
        // Cuts a Lua comment from the line, so that a comment may mention pcall. Without "--" the
        // whole line is kept.
        const std::string code = line.substr(0, line.find("--"));
        EXPECT_EQ(code.find("pcall"), std::string::npos) << "line " << number << ": " << line;
    }
}

// Pausing mid-aim, the blue shot's split and the out-of-shots panel.
TEST_F(GameScriptTest, TheGameScriptKeepsItsRulesOfPlayOnAStandInHost)
{
    // An empty answer means that no rule was broken; otherwise the comparison prints the
    // scenario's own error.
    EXPECT_EQ(playOnStandInHost("play_details.lua"), "");
}

// The stand-in host runs the script in plain Lua; the scenario drives it.
TEST_F(GameScriptTest, TheGameScriptPlaysEveryLevelOnAStandInHost)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    const std::string stub = readText(HERE + "/stub_host.lua");
    const std::string scenario = readText(HERE + "/play_scenario.lua");
    // The same steps as in playOnStandInHost, but each asserted by itself, so a failure points at
    // the step: compiling the host, running it, compiling the scenario or playing it.
    ASSERT_EQ(luaL_loadbuffer(L, stub.data(), stub.size(), "stub_host.lua"), 0) << lua_tostring(L, -1);
    lua_pushstring(L, DATA.c_str());
    ASSERT_EQ(lua_pcall(L, 1, 2, 0), 0) << lua_tostring(L, -1);
    ASSERT_EQ(luaL_loadbuffer(L, scenario.data(), scenario.size(), "play_scenario.lua"), 0) << lua_tostring(L, -1);
    // Moves the scenario's function below the host's two results, which become its arguments.
    lua_insert(L, -3);
    ASSERT_EQ(lua_pcall(L, 2, 1, 0), 0) << lua_tostring(L, -1);
    // The scenario has to answer true at its end; a plain return without a value is nil and fails.
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_close(L);
}
