// The game host inside the real desktop shell, on a window that is never
// shown: start-up from enciphered content, frames on the shell's frame thread,
// a quit asked by the game script, and the saves the shutdown leaves behind.

#include "HiddenShellPlatform.h"
#include "HostFixture.h"

#include "io/ByteArrayInputStream.h"
#include "lang/Exception.h"
#include "pf/AlertBox.h"
#include "shell/AppDelegate.h"
#include "shell/SdlPlatform.h"

#include <chrono>
#include <cstdlib>

namespace
{

using hosttest::AlertRecorder;
using hosttest::HiddenPlatform;

const char* const QUITTING_SCRIPT = R"(
frames = 0
settings.fromScript = "yes"
function updateValues() end
function createStartUpAssets() bi_data.assets = true end
function update(dt, dt2)
  frames = frames + 1
  bi_data.frames = frames
  bi_data.sameDt = (dt == dt2)
  if dt > 0 then bi_data.positive = (bi_data.positive or 0) + 1 end
  bi_data.maxDt = _G.math.max(bi_data.maxDt or 0, dt)
  if frames == 10 then requestExit() end
end
function gameResumed() bi_data.resumed = (bi_data.resumed or 0) + 1 end
function gamePaused() bi_data.paused = (bi_data.paused or 0) + 1 end
function calculatePlaytime() bi_data.playtimeCalculated = true end
-- A screen below the smallest window makes the shell grow it at start-up.
function resolutionChanged(width, height) end
)";

// The hidden platform that asks the program to end after a while, as the
// desktop session does at logout: for a game script that never quits itself.
class TimedPlatform : public HiddenPlatform
{
public:
    explicit TimedPlatform(std::chrono::milliseconds runFor) : m_runFor(runFor) {}
    bool waitEvent(platform::WindowEvent& event, int timeoutMs) override
    {
        const auto now = std::chrono::steady_clock::now();
        if (!m_started) {
            m_started = true;
            m_start = now;
        }
        if (!m_quitSent && now - m_start >= m_runFor) {
            m_quitSent = true;
            event = platform::WindowEvent();
            event.type = platform::WindowEvent::QUIT;
            return true;
        }
        return HiddenPlatform::waitEvent(event, std::min(timeoutMs, 50));
    }

private:
    std::chrono::milliseconds m_runFor;
    std::chrono::steady_clock::time_point m_start;
    bool m_started = false;
    bool m_quitSent = false;
};

class WholeStartupTest : public hosttest::HostTest
{
protected:
    AlertRecorder m_alerts;

    void copyShaders() { hosttest::copyShaders(m_bundle); }

    // Runs the shell on a game script that cannot start; the run must fail.
    // False when there is no display to run on.
    bool runFailingStartUp(const char* script)
    {
        copyShaders();
        writeGameScript(script);
        std::unique_ptr<HiddenPlatform> platform;
        try {
            platform.reset(new HiddenPlatform);
        } catch (const lang::Exception&) {
            return false;
        }
        const std::string base = m_root + "/xdg";
        hosttest::makeFolders(base);
        shell::AppDelegate delegate(*platform, {"tumble-test", &framework::configure, &framework::init, {}},
                                    {m_bundle, base});
        EXPECT_NE(delegate.run(), 0);
        return true;
    }


    lua::LuaTable parse(lua::LuaState& state, const std::string& text)
    {
        lua::LuaTable table(&state);
        io::ByteArrayInputStream in(text.data(), int(text.size()));
        table.read(in);
        return table;
    }
};

} // namespace

TEST_F(WholeStartupTest, TheShellRunsTheGameUntilItsScriptQuitsAndTheSavesAreEnciphered)
{
    copyShaders();
    writeGameScript(QUITTING_SCRIPT);
    const std::string base = m_root + "/xdg";
    hosttest::makeFolders(base);

    std::unique_ptr<HiddenPlatform> platform;
    try {
        platform.reset(new HiddenPlatform);
    } catch (const lang::Exception& e) {
        GTEST_SKIP() << "no display: " << e.getMessage().format();
    }
    int exitCode = -1;
    {
        shell::AppDelegate delegate(*platform, {"tumble-test", &framework::configure, &framework::init, {}},
                                    {m_bundle, base});
        exitCode = delegate.run();
        EXPECT_FALSE(framework::App::initialized());
    }
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(m_alerts.alerts.empty());

    const std::string folder = base + "/tumble-test";
    m_appdata = folder;
    const std::string biData = readSave("bi_data.lua");
    ASSERT_NE(biData, "<missing>");
    ASSERT_NE(biData, "<undecipherable>");
    lua::LuaState state;
    lua::LuaTable data = parse(state, biData);
    // No frame runs after the one that asked to quit.
    EXPECT_EQ(data.getNumber("frames"), 10.0f);
    EXPECT_TRUE(data.getBoolean("sameDt"));
    EXPECT_GE(data.getNumber("positive"), 8.0f);
    EXPECT_LE(data.getNumber("maxDt"), 0.1f);
    EXPECT_TRUE(data.getBoolean("assets"));
    EXPECT_GE(data.getNumber("resumed"), 1.0f);
    EXPECT_GE(data.getNumber("paused"), 1.0f);
    EXPECT_TRUE(data.getBoolean("playtimeCalculated"));

    const std::string settings = readSave("settings.lua");
    EXPECT_EQ(parse(state, settings).getString("fromScript"), "yes") << settings;
    // Enciphered on disk.
    const std::vector<unsigned char> raw = hosttest::readFile(folder + "/bi_data.lua");
    EXPECT_EQ(std::string(raw.begin(), raw.end()).find("frames"), std::string::npos);
    EXPECT_EQ(readSave("highscores.lua"), "<missing>");
}

TEST_F(WholeStartupTest, AGameScriptWithoutItsCallbacksEndsTheRunAtStartUp)
{
    hosttest::LogRecorder log;
    if (!runFailingStartUp("function update() end"))
        GTEST_SKIP() << "no display";
    EXPECT_TRUE(log.contains("Error while initializing"));
    EXPECT_FALSE(framework::App::initialized());
    ASSERT_EQ(m_alerts.alerts.size(), 1u);
    EXPECT_EQ(m_alerts.alerts[0].title, "Error while initializing");
    EXPECT_NE(m_alerts.alerts[0].text.find("createStartUpAssets"), std::string::npos) << m_alerts.alerts[0].text;
}

// The player, and the log, see the script's own error with its file and line.
TEST_F(WholeStartupTest, AGameScriptWithASyntaxErrorShowsThatErrorAtStartUp)
{
    hosttest::LogRecorder log;
    if (!runFailingStartUp("function updateValues() end\nfunction createStartUpAssets() end\nfunction update(\n"))
        GTEST_SKIP() << "no display";
    const std::string error = "data/common/scripts/game/gamelogic.lua:4: <name> or '...' expected near '<eof>'";
    ASSERT_EQ(m_alerts.alerts.size(), 1u);
    EXPECT_EQ(m_alerts.alerts[0].title, "Error while initializing");
    EXPECT_NE(m_alerts.alerts[0].text.find(error), std::string::npos) << m_alerts.alerts[0].text;
    bool logged = false;
    for (const auto& line : log.lines)
        logged = logged || (line.priority == lang::log::ERROR && line.message.find(error) != std::string::npos);
    EXPECT_TRUE(logged);
    EXPECT_FALSE(framework::App::initialized());
}

// The game's own content as the content build leaves it: the real game script
// starts, runs its title screen for a while and leaves its saves at the end.
TEST_F(WholeStartupTest, TheGamesOwnContentStartsRunsAndSavesItsSettings)
{
    ASSERT_EQ(std::system(("cp -r '" + std::string(TUMBLE_CONTENT_DIR) + "/.' '" + m_bundle + "/data/'").c_str()), 0);
    const std::string base = m_root + "/xdg";
    hosttest::makeFolders(base);
    std::unique_ptr<TimedPlatform> platform;
    try {
        platform.reset(new TimedPlatform(std::chrono::milliseconds(2500)));
    } catch (const lang::Exception& e) {
        GTEST_SKIP() << "no display: " << e.getMessage().format();
    }
    hosttest::LogRecorder log;
    int exitCode = -1;
    {
        shell::AppDelegate delegate(*platform, {"tumble-test", &framework::configure, &framework::init, {}},
                                    {m_bundle, base});
        exitCode = delegate.run();
    }
    std::string lines;
    for (const auto& line : log.lines)
        lines += line.message;
    EXPECT_EQ(exitCode, 0) << lines;
    EXPECT_FALSE(log.contains("Error")) << lines;
    EXPECT_FALSE(log.contains("Unable to load")) << lines;
    EXPECT_TRUE(m_alerts.alerts.empty()) << m_alerts.alerts[0].title << ": " << m_alerts.alerts[0].text;

    m_appdata = base + "/tumble-test";
    lua::LuaState state;
    const std::string settings = readSave("settings.lua");
    ASSERT_NE(settings, "<missing>");
    lua::LuaTable saved = parse(state, settings);
    EXPECT_TRUE(saved.getBoolean("audioEnabled")) << settings;
    EXPECT_EQ(saved.getNumber("volume"), 1.0f) << settings;
    const std::string biData = readSave("bi_data.lua");
    ASSERT_NE(biData, "<missing>");
    lua::LuaTable data = parse(state, biData);
    EXPECT_EQ(data.getNumber("sessions"), 1.0f) << biData;
    EXPECT_TRUE(data.isNumber("playTime")) << biData;
}
