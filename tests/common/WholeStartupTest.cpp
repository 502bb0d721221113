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

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>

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

// The game's own content on a saved volume that is no finite number (a save's
// Lua text may hold 0/0 or 1/0): the game plays at full volume, says so
// readably, and saves the volume it used.
TEST_F(WholeStartupTest, TheGamesOwnContentTakesANonFiniteSavedVolumeAsTheFullOne)
{
    ASSERT_EQ(std::system(("cp -r '" + std::string(TUMBLE_CONTENT_DIR) + "/.' '" + m_bundle + "/data/'").c_str()), 0);
    const std::string base = m_root + "/xdg";
    struct Case
    {
        const char* saved;
        const char* logged;
        float volume;
    };
    const Case cases[] = {
        {"volume = 0/0", "volume 100%", 1.0f},
        {"volume = 1/0", "volume 100%", 1.0f},
        {"volume = -1/0", "volume 100%", 1.0f},
        {"volume = 0.3", "volume 30%", 0.3f},
    };
    for (const Case& c : cases) {
        std::system(("rm -rf '" + base + "'").c_str());
        hosttest::makeFolders(base + "/tumble-test");
        m_appdata = base + "/tumble-test";
        writeSave("settings.lua", std::string("audioEnabled = true\n") + c.saved);
        std::unique_ptr<TimedPlatform> platform;
        try {
            platform.reset(new TimedPlatform(std::chrono::milliseconds(0)));
        } catch (const lang::Exception& e) {
            GTEST_SKIP() << "no display: " << e.getMessage().format();
        }
        hosttest::LogRecorder log;
        {
            shell::AppDelegate delegate(*platform, {"tumble-test", &framework::configure, &framework::init, {}},
                                        {m_bundle, base});
            EXPECT_EQ(delegate.run(), 0) << c.saved;
        }
        std::string saves;
        for (const auto& line : log.lines) {
            if (line.message.find("Saves read:") == 0)
                saves = line.message;
        }
        EXPECT_EQ(saves, std::string("Saves read: sound on, ") + c.logged + ", full screen on, session 1, 0 high scores\n")
            << c.saved;
        lua::LuaState state;
        const std::string settings = readSave("settings.lua");
        EXPECT_EQ(parse(state, settings).getNumber("volume"), c.volume) << settings;
    }
}

// The game's own content on a saved window choice: the shell never asks the
// window for full screen. It went full screen at its first activation, and
// the game's own request for the window came a moment later.
TEST_F(WholeStartupTest, TheGamesOwnContentOnASavedWindowNeverGoesFullScreen)
{
    ASSERT_EQ(std::system(("cp -r '" + std::string(TUMBLE_CONTENT_DIR) + "/.' '" + m_bundle + "/data/'").c_str()), 0);
    const std::string base = m_root + "/xdg";
    const struct
    {
        const char* saved;
        bool asked;
    } cases[] = {{"fullscreen = false", false}, {"fullscreen = true", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        std::system(("rm -rf '" + base + "'").c_str());
        hosttest::makeFolders(base + "/tumble-test");
        m_appdata = base + "/tumble-test";
        writeSave("settings.lua", std::string(c.saved) + "\n");
        std::unique_ptr<TimedPlatform> platform;
        try {
            platform.reset(new TimedPlatform(std::chrono::milliseconds(0)));
        } catch (const lang::Exception& e) {
            GTEST_SKIP() << "no display: " << e.getMessage().format();
        }
        {
            shell::AppDelegate delegate(*platform, {"tumble-test", &framework::configure, &framework::init, {}},
                                        {m_bundle, base});
            EXPECT_EQ(delegate.run(), 0);
        }
        EXPECT_EQ(platform->fullscreenRequests > 0, c.asked);
    }
}

// One damaged file of the game's own content: the start-up fails, and the
// player's alert names the file, with the reader's own message.
TEST_F(WholeStartupTest, ADamagedContentFileIsNamedInTheStartUpAlert)
{
    // The sounds load on the silent back end: no sound device is needed.
    setenv("ALSOFT_DRIVERS", "null", 0);
    using Damage = std::function<void(std::vector<unsigned char>&)>;
    // A big-endian int16 at an offset.
    const auto set16 = [](std::vector<unsigned char>& b, size_t at, int value) {
        b[at] = (unsigned char)(value >> 8);
        b[at + 1] = (unsigned char)value;
    };
    // The length of the image name that follows the version of the first chunk.
    const auto imageName = [](const std::vector<unsigned char>& b) { return size_t(b[18]) << 8 | b[19]; };
    struct Case
    {
        std::string file;
        Damage damage;
        // The alert's text, or (when exact is false) a part of it; {loading}
        // stands for the line that names the file being loaded.
        std::string expected;
        bool exact;
    };
    const auto loading = [&](const std::string& file) {
        return "\n\nFile being loaded: " + m_bundle + "/data/" + file;
    };
    const Case cases[] = {
        // The first sprite's name length, after the image name and the count.
        {"images/ui.dat", [&](std::vector<unsigned char>& b) { set16(b, 22 + imageName(b), -32768); },
            "Invalid UTF-8 data in data/images/ui.dat." + loading("images/ui.dat"), true},
        // The glyph count, after the image name, the leading and the tracking.
        {"FONT_BASIC", [&](std::vector<unsigned char>& b) { set16(b, 24 + imageName(b), 0x7fff); },
            "Unexpected end of file in data/FONT_BASIC." + loading("FONT_BASIC"), true},
        // The locale count of the first sub-chunk.
        {"TEXTS_BASIC", [&](std::vector<unsigned char>& b) { set16(b, 26, 0x7fff); },
            "Unexpected end of file in data/TEXTS_BASIC." + loading("TEXTS_BASIC"), true},
        // The composite count.
        {"images/composites.dat", [&](std::vector<unsigned char>& b) { set16(b, 18, 0x7fff); },
            "data/images/composites.dat." + loading("images/composites.dat"), false},
        {"audio/click.wav", [](std::vector<unsigned char>& b) { std::copy_n("JUNK", 4, b.begin()); },
            "data/audio/click.wav: Only RIFF/WAVE sounds are currently supported", true},
        {"images/ui.png", [](std::vector<unsigned char>& b) { b.resize(200); }, "data/images/ui.png", false},
    };
    int run = 0;
    for (const Case& c : cases) {
        ASSERT_EQ(std::system(("cp -r '" + std::string(TUMBLE_CONTENT_DIR) + "/.' '" + m_bundle + "/data/'").c_str()),
                  0);
        const std::string path = m_bundle + "/data/" + c.file;
        std::vector<unsigned char> bytes = hosttest::readFile(path);
        ASSERT_GT(bytes.size(), 256u) << c.file;
        c.damage(bytes);
        hosttest::writeFile(path, bytes);

        // A start-up that does not fail still ends, after a while.
        std::unique_ptr<TimedPlatform> platform;
        try {
            platform.reset(new TimedPlatform(std::chrono::seconds(30)));
        } catch (const lang::Exception& e) {
            GTEST_SKIP() << "no display: " << e.getMessage().format();
        }
        const std::string base = m_root + "/xdg" + std::to_string(++run);
        hosttest::makeFolders(base);
        m_alerts.alerts.clear();
        {
            shell::AppDelegate delegate(*platform, {"tumble-test", &framework::configure, &framework::init, {}},
                                        {m_bundle, base});
            EXPECT_NE(delegate.run(), 0) << c.file;
        }
        ASSERT_EQ(m_alerts.alerts.size(), 1u) << c.file;
        EXPECT_EQ(m_alerts.alerts[0].title, "Error while initializing") << c.file;
        const std::string& text = m_alerts.alerts[0].text;
        if (c.exact)
            EXPECT_EQ(text, c.expected) << c.file;
        else
            EXPECT_NE(text.find(c.expected), std::string::npos) << c.file << ": " << text;
    }
}
