// The game host inside the real desktop shell, on a window that is never
// shown: start-up from enciphered content, frames on the shell's frame thread,
// a quit asked by the game script, and the saves the shutdown leaves behind.

#include "HostFixture.h"

#include "io/ByteArrayInputStream.h"
#include "lang/Exception.h"
#include "pf/AlertBox.h"
#include "shell/AppDelegate.h"
#include "shell/SdlPlatform.h"

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <link.h>

namespace
{

// Keeps every library loaded now (the GL driver among them) until exit. The
// shell closes the display at shutdown, which unloads the driver; what the
// driver keeps for the frame thread would then reach the leak checker
// without the module names that tests/lsan.supp matches.
void pinLoadedLibraries()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && *info->dlpi_name)
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

// Everything as the real platform does it, except that the window stays
// hidden.
class HiddenWindow : public shell::Window
{
public:
    explicit HiddenWindow(std::unique_ptr<shell::Window> window) : m_window(std::move(window)) {}
    // Called once the renderer and the application exist.
    void show() override { pinLoadedLibraries(); }
    void raise() override {}
    void setMinimumSize(int w, int h) override { m_window->setMinimumSize(w, h); }
    void setSize(int w, int h) override { m_window->setSize(w, h); }
    void getSize(int& w, int& h) const override { m_window->getSize(w, h); }
    void getDrawableSize(int& w, int& h) const override { m_window->getDrawableSize(w, h); }
    void makeCurrent() override { m_window->makeCurrent(); }
    void releaseCurrent() override { m_window->releaseCurrent(); }
    void present() override { m_window->present(); }
    void setSwapInterval(int interval) override { m_window->setSwapInterval(interval); }
    // Full screen would map the window.
    bool setFullscreen(bool) override { return false; }
    double refreshRate() const override { return m_window->refreshRate(); }

private:
    std::unique_ptr<shell::Window> m_window;
};

class HiddenPlatform : public shell::Platform
{
public:
    shell::SdlPlatform sdl;
    bool screenSize(int& w, int& h) override { return sdl.screenSize(w, h); }
    std::unique_ptr<shell::Window> createWindow(int x, int y, int w, int h) override
    {
        return std::unique_ptr<shell::Window>(new HiddenWindow(sdl.createWindow(x, y, w, h)));
    }
    std::unique_ptr<shell::FrameSource> createFrameSource(std::function<void()> frame, double rate) override
    {
        return sdl.createFrameSource(std::move(frame), rate);
    }
    std::vector<gr::gl::RendererFactory> rendererFactories() override { return sdl.rendererFactories(); }
    bool waitEvent(platform::WindowEvent& event, int timeoutMs) override { return sdl.waitEvent(event, timeoutMs); }
    void wake() override { sdl.wake(); }
    bool setRelativeMouse(bool on) override { return sdl.setRelativeMouse(on); }
    void pointerPosition(int& x, int& y) override { sdl.pointerPosition(x, y); }
    void showCursor(bool visible) override { sdl.showCursor(visible); }
};

// Keeps the alerts instead of showing them: a real message box would wait for
// someone to close it.
class AlertRecorder : public pf::AlertBox::Presenter
{
public:
    struct Alert
    {
        std::string title;
        std::string text;
    };
    std::vector<Alert> alerts;

    AlertRecorder() { pf::AlertBox::setPresenter(this); }
    ~AlertRecorder() { pf::AlertBox::setPresenter(nullptr); }

    int present(const std::string& title, const std::string& text, const std::vector<std::string>&) override
    {
        alerts.push_back({title, text});
        return 0;
    }
};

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

// Keeps the alerts instead of showing them.
class AlertRecorder : public pf::AlertBox::Presenter
{
public:
    std::vector<std::pair<std::string, std::string>> alerts;
    AlertRecorder() { pf::AlertBox::setPresenter(this); }
    ~AlertRecorder() { pf::AlertBox::setPresenter(nullptr); }
    int present(const std::string& title, const std::string& text, const std::vector<std::string>&) override
    {
        alerts.emplace_back(title, text);
        return 0;
    }
};

class WholeStartupTest : public hosttest::HostTest
{
protected:
    AlertRecorder m_alerts;

    void copyShaders()
    {
        const std::string from = std::string(TUMBLE_TEST_DATA) + "/../../data/shaders/gl";
        DIR* dir = ::opendir(from.c_str());
        ASSERT_NE(dir, nullptr) << from;
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                hosttest::writeFile(m_bundle + "/data/shaders/gl/" + name, hosttest::readFile(from + "/" + name));
        }
        ::closedir(dir);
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
        shell::AppDelegate delegate(*platform, {"tumble-test", &framework::configure, &framework::init},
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
    copyShaders();
    writeGameScript("function update() end");
    std::unique_ptr<HiddenPlatform> platform;
    try {
        platform.reset(new HiddenPlatform);
    } catch (const lang::Exception& e) {
        GTEST_SKIP() << "no display: " << e.getMessage().format();
    }
    AlertRecorder alerts;
    hosttest::LogRecorder log;
    const std::string base = m_root + "/xdg";
    hosttest::makeFolders(base);
    shell::AppDelegate delegate(*platform, {"tumble-test", &framework::configure, &framework::init},
                                {m_bundle, base});
    EXPECT_NE(delegate.run(), 0);
    EXPECT_TRUE(log.contains("Error while initializing"));
    EXPECT_EQ(alerts.alerts.size(), 1u);
    EXPECT_FALSE(framework::App::initialized());
}

// The player, and the log, see the script's own error with its file and line.
TEST_F(WholeStartupTest, AGameScriptWithASyntaxErrorShowsThatErrorAtStartUp)
{
    copyShaders();
    writeGameScript("function updateValues() end\nfunction createStartUpAssets() end\nfunction update(\n");
    std::unique_ptr<HiddenPlatform> platform;
    try {
        platform.reset(new HiddenPlatform);
    } catch (const lang::Exception& e) {
        GTEST_SKIP() << "no display: " << e.getMessage().format();
    }
    AlertRecorder alerts;
    hosttest::LogRecorder log;
    const std::string base = m_root + "/xdg";
    hosttest::makeFolders(base);
    shell::AppDelegate delegate(*platform, {"tumble-test", &framework::configure, &framework::init},
                                {m_bundle, base});
    EXPECT_NE(delegate.run(), 0);
    const std::string error = "data/common/scripts/game/gamelogic.lua:4: <name> or '...' expected near '<eof>'";
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0].first, "Error while initializing");
    EXPECT_NE(alerts.alerts[0].second.find(error), std::string::npos) << alerts.alerts[0].second;
    bool logged = false;
    for (const auto& line : log.lines)
        logged = logged || (line.priority == lang::log::ERROR && line.message.find(error) != std::string::npos);
    EXPECT_TRUE(logged);
    EXPECT_FALSE(framework::App::initialized());
    ASSERT_EQ(m_alerts.alerts.size(), 1u);
    EXPECT_EQ(m_alerts.alerts[0].title, "Error while initializing");
    EXPECT_NE(m_alerts.alerts[0].text.find("createStartUpAssets"), std::string::npos) << m_alerts.alerts[0].text;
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
        shell::AppDelegate delegate(*platform, {"tumble-test", &framework::configure, &framework::init},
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
