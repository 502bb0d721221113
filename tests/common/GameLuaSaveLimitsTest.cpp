// A save is read only as far as the game can write it back, with room for
// what it adds: one that reads but holds what the written text cannot carry
// (nested too deep, too many keys, too much text, entries the writer leaves
// out) is taken as a damaged save, and the next start reads what the exit
// wrote instead. A save that would parse or run for hours is refused after
// its time, and a stop asked while one is parsed or run ends the start-up
// with every save as it was.

#include "HostFixture.h"

#include "io/ByteArrayInputStream.h"
#include "lang/StopRequest.h"
#include "lua/LuaReadBudget.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"
#include "lua/SlowLuaText.h"

#include <cstdio>
#include <string>
#include <vector>

using hosttest::exists;
using hosttest::HostTest;

namespace
{

class GameLuaSaveLimitsTest : public HostTest
{
protected:
    // A stop asked once the settings are slow to read ends the start-up there.
    void startStoppedWhileSettingsAreRead()
    {
        luatest::StopWhenSlow stopper;
        try {
            start();
            ADD_FAILURE() << "the start-up went on";
        } catch (const lang::StoppedException& e) {
            EXPECT_STREQ("Stopped by SIGTERM while reading Lua table text settings.lua", e.what());
        }
    }
};

// Settings with a chain of tables under settings.deep: depth + 1 levels.
std::string deepSettings(int depth)
{
    return "volume = 0.5\ndeep = {} local c = deep for i = 1, " + std::to_string(depth) +
           " do c.a = {} c = c.a end c.leaf = 'x'";
}

// Sets good, then reads for hours.
const std::string HOURS = "good = 1\n" + luatest::HOURS_OF_READING;

} // namespace

TEST_F(GameLuaSaveLimitsTest, ASaveTheGameCannotWriteBackIsKeptAsideAndTheNextStartReadsTheNewOne)
{
    struct Case
    {
        const char* what;
        std::string text;
        // Empty: read, written back at exit and read again; else a part of
        // the reason it is kept aside.
        const char* refusal;
        // Lua that is true of the settings read.
        const char* check;
    };
    const Case cases[] = {
        {"nested 100 deep", deepSettings(99), "",
         "local c = settings.deep for i = 1, 99 do c = c.a end ok = c.leaf == 'x'"},
        {"200,000 keys", "volume = 0.5\nmany = {} for i = 1, 200000 do many[i + 0.5] = true end", "",
         "ok = settings.many[200000.5]"},
        {"nested 500 deep", deepSettings(500), "its tables nest more than 100 deep", ""},
        {"nested 3,000 deep", deepSettings(3000), "its tables nest more than 100 deep", ""},
        {"300,000 keys", "volume = 0.5\nmany = {} for i = 1, 300000 do many[i + 0.5] = true end",
         "different keys and values", ""},
        {"three strings of 6 MiB",
         "volume = 0.5\nlocal s = 'xxx' for i = 1, 21 do s = s .. s end a, b, c = s, s .. 'b', s .. 'c'",
         "its text is more than 15728639 bytes", ""},
        // What the writer would leave out is lost at the first save.
        {"a table that holds itself", "volume = 0.5\nloop = {} loop.self = loop",
         "its entry with key \"self\" would be left out (the table contains itself)", ""},
        {"a table as a key", "volume = 0.5\nt = {} t[{}] = 1",
         "its entry with key of type TABLE would be left out (keys of this type have no text)", ""},
        {"a function", "volume = 0.5\nf = function() end",
         "its entry with key \"f\" would be left out (values of this type have no text)", ""},
    };
    const std::string place = m_appdata + "/settings.lua";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<unsigned char> bytes = hosttest::encipher(c.text, util::CipherKeys::saveKey());
        hosttest::writeFile(place, bytes);
        const bool refused = std::string(c.refusal).size() > 0;
        {
            hosttest::LogRecorder log;
            start();
            if (refused) {
                EXPECT_EQ(host().getTable("settings").size(), 0);
                EXPECT_TRUE(host().getTable("nuked").getBoolean("settings.lua"));
                EXPECT_EQ(hosttest::readFile(place + ".broken"), bytes);
                EXPECT_TRUE(log.contains("Save file " + place + " cannot be written back in a form that reads (",
                                         lang::log::ERROR));
                EXPECT_TRUE(log.contains(c.refusal, lang::log::ERROR));
                EXPECT_TRUE(log.contains("); kept as " + place + ".broken, starting from an empty table",
                                         lang::log::ERROR));
            } else {
                EXPECT_EQ(host().getTable("settings").getNumber("volume"), 0.5f);
                EXPECT_FALSE(host().getTable("nuked").getBoolean("settings.lua"));
                EXPECT_FALSE(exists(place + ".broken"));
            }
            run("settings.fresh = true");
            m_app.reset();
            EXPECT_FALSE(log.contains("Unable to save settings.lua"));
        }
        // What the exit wrote is read whole, and written again.
        hosttest::LogRecorder log;
        start();
        EXPECT_TRUE(host().getTable("settings").getBoolean("fresh"));
        if (!refused) {
            run(c.check);
            EXPECT_TRUE(host().getBoolean("ok"));
        }
        m_app.reset();
        for (const auto& line : log.lines)
            EXPECT_GT(line.priority, int(lang::log::ERROR)) << line.message;
        EXPECT_FALSE(exists(place + ".broken-2"));
        std::remove((place + ".broken").c_str());
    }
}

// What it read before its time ran out is dropped too, so that the exit
// saves nothing of it and the next start is quick.
// A save taken at the start is written at the end with what the game added,
// even when it holds as many keys and values as the reader takes: the writer
// keeps room above the reader for the additions.
TEST_F(GameLuaSaveLimitsTest, ASaveTheGameTookIsWrittenBackWithItsChanges)
{
    // 249,996 different keys and values, just within the 250,000 taken.
    std::string text;
    for (int i = 1; i <= 124998; ++i)
        text += "k" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    writeSave("settings.lua", text);
    hosttest::LogRecorder log;
    start();
    EXPECT_FALSE(exists(m_appdata + "/settings.lua.broken"));
    EXPECT_EQ(host().getTable("settings").getNumber("k124998"), 124998.0f);
    run("settings.volume = 0.3 settings.fullscreen = false settings.locale = 'de_DE' settings.audioEnabled = true");
    m_app.reset();
    EXPECT_FALSE(log.contains("Not saving")) << readSave("settings.lua").size();
    const std::string saved = readSave("settings.lua");
    lua::LuaState state;
    lua::LuaTable table(&state);
    io::ByteArrayInputStream in(saved.data(), int(saved.size()), "saved");
    lua::LuaReadBudget budget(lua::LuaReadBudget::INSTRUCTION_LIMIT, lua::LuaReadBudget::MEMORY_LIMIT, 3600);
    table.read(in, budget);
    EXPECT_EQ(table.getNumber("volume"), 0.3f);
    EXPECT_TRUE(table.isBoolean("fullscreen"));
    EXPECT_FALSE(table.getBoolean("fullscreen"));
    EXPECT_EQ(table.getString("locale"), "de_DE");
    EXPECT_EQ(table.getNumber("k1"), 1.0f);
    EXPECT_EQ(table.size(), 124998 + 4);
}

// Names that the interpreter hashes alike make the parse slow: it ends with
// the read's time, the save is kept aside, nothing of it is kept, and the
// next start reads what the exit wrote.
TEST_F(GameLuaSaveLimitsTest, ASaveThatParsesSlowlyIsKeptAsideAfterItsTime)
{
    const std::string place = m_appdata + "/settings.lua";
    writeSave("settings.lua", luatest::collidingNames(80000));
    {
        hosttest::LogRecorder log;
        start();
        EXPECT_TRUE(log.contains("Lua table text settings.lua is slow to read; it is refused after "));
        EXPECT_TRUE(log.contains("Save file " + place + " does not parse; kept as " + place +
                                     ".broken, starting from an empty table",
                                 lang::log::ERROR));
        EXPECT_EQ(host().getTable("settings").size(), 0);
        run("settings.fresh = true");
        m_app.reset();
    }
    hosttest::LogRecorder log;
    start();
    EXPECT_TRUE(host().getTable("settings").getBoolean("fresh"));
    for (const auto& line : log.lines)
        EXPECT_GT(line.priority, int(lang::log::ERROR)) << line.message;
}

// A stop asked while a save parses slowly ends the start-up before the parse
// goes on, every save as it was.
TEST_F(GameLuaSaveLimitsTest, AStopWhileASaveParsesEndsTheStartUp)
{
    const std::vector<unsigned char> bytes =
        hosttest::encipher(luatest::collidingNames(80000), util::CipherKeys::saveKey());
    hosttest::writeFile(m_appdata + "/settings.lua", bytes);
    startStoppedWhileSettingsAreRead();
    EXPECT_EQ(hosttest::readFile(m_appdata + "/settings.lua"), bytes);
    EXPECT_FALSE(exists(m_appdata + "/settings.lua.broken"));
}

TEST_F(GameLuaSaveLimitsTest, ASaveThatWouldReadForHoursIsKeptAsideAfterItsTime)
{
    const std::string place = m_appdata + "/settings.lua";
    const std::vector<unsigned char> bytes = hosttest::encipher(HOURS, util::CipherKeys::saveKey());
    hosttest::writeFile(place, bytes);
    hosttest::LogRecorder log;
    start();
    EXPECT_TRUE(log.contains("Lua table text settings.lua is slow to read; it is refused after 1 s"));
    EXPECT_TRUE(log.contains("Refused Lua table text settings.lua: it runs for more than 1 s"));
    EXPECT_TRUE(log.contains("Save file " + place + " does not parse; kept as " + place +
                                 ".broken, starting from an empty table",
                             lang::log::ERROR));
    EXPECT_TRUE(host().getTable("settings").isNil("good"));
    EXPECT_EQ(hosttest::readFile(place + ".broken"), bytes);
}

TEST_F(GameLuaSaveLimitsTest, AStartUpStoppedWhileASaveIsReadLeavesEverySaveAsItWas)
{
    writeSave("highscores.lua", "best = 10");
    hosttest::writeFile(m_appdata + "/settings.lua", hosttest::encipher(HOURS, util::CipherKeys::saveKey()));
    writeSave("bi_data.lua", "sessions = 3");
    std::vector<std::vector<unsigned char>> before;
    for (const char* name : {"highscores.lua", "settings.lua", "bi_data.lua"})
        before.push_back(hosttest::readFile(m_appdata + "/" + name));
    startStoppedWhileSettingsAreRead();
    EXPECT_EQ(m_app, nullptr);
    std::vector<std::vector<unsigned char>> after;
    for (const char* name : {"highscores.lua", "settings.lua", "bi_data.lua"})
        after.push_back(hosttest::readFile(m_appdata + "/" + name));
    EXPECT_EQ(before, after);
    for (const char* name : {"settings.lua.broken", "settings.lua.tmp", "bi_data.lua.tmp"})
        EXPECT_FALSE(exists(m_appdata + "/" + name)) << name;

    // The next start reads them as ever (the slow one refused after its time).
    start();
    EXPECT_EQ(host().getTable("highscores").getNumber("best"), 10.0f);
    EXPECT_EQ(host().getTable("bi_data").getNumber("sessions"), 3.0f);
}
