// The game host inside the real desktop shell, on a hidden window: how runs
// end that no script asked to end. A script error in the callbacks that the
// focus changes call ends the run as one in a frame does, with the "Error!"
// alert (recorded here, never shown), exit code 1 and the exit saves
// written; another program destroying the window ends it as a close.

#include "HiddenShellPlatform.h"

#include "io/ByteArrayInputStream.h"
#include "lang/Exception.h"
#include "pf/AlertBox.h"
#include "platform/GLWindow.h"
#include "shell/AppDelegate.h"

#include <SDL.h>

// Last: Xlib's macros (None, Bool, Status) break the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace
{

using hosttest::AlertRecorder;

// Takes the focus away from the window, as another window would, once the
// game has presented a few frames.
class FocusLosingPlatform : public hosttest::HiddenPlatform
{
public:
    bool waitEvent(platform::WindowEvent& event, int timeoutMs) override
    {
        if (!m_sent && window && window->presents >= 3) {
            m_sent = true;
            event = platform::WindowEvent();
            event.type = platform::WindowEvent::FOCUS_LOST;
            return true;
        }
        return HiddenPlatform::waitEvent(event, std::min(timeoutMs, 20));
    }

private:
    bool m_sent = false;
};

// Destroys the window from a connection of its own, as a window manager's
// kill or xkill does, once the game has presented a few frames.
class WindowDestroyingPlatform : public hosttest::HiddenPlatform
{
public:
    bool waitEvent(platform::WindowEvent& event, int timeoutMs) override
    {
        if (!m_done && window && window->presents >= 3) {
            m_done = true;
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            Display* display = XOpenDisplay(nullptr);
            if (display && SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdl.window()->nativeWindow()), &info)) {
                XDestroyWindow(display, info.info.x11.window);
                XSync(display, False);
                destroyed = true;
            }
            if (display)
                XCloseDisplay(display);
        }
        return HiddenPlatform::waitEvent(event, std::min(timeoutMs, 20));
    }
    bool destroyed = false;

private:
    bool m_done = false;
};

// The callbacks a start-up needs, a save of its own, and frames counted into
// the play data; the case's lines come after.
const char* const SCRIPT = R"(
frames = 0
settings.fromScript = "yes"
function updateValues() end
function createStartUpAssets() end
function calculatePlaytime() bi_data.playtimeCalculated = true end
function update(dt, dt2)
  frames = frames + 1
  bi_data.frames = frames
  -- The redraw after a resize has dt 0; the frames of the loop do not.
  if dt > 0 then bi_data.ticks = (bi_data.ticks or 0) + 1 end
end
function gameResumed() end
function gamePaused() end
-- A screen below the smallest window makes the shell grow it at start-up.
function resolutionChanged(width, height) end
)";

class GameInShellTest : public hosttest::HostTest
{
protected:
    lua::LuaTable parse(lua::LuaState& state, const std::string& text)
    {
        lua::LuaTable table(&state);
        io::ByteArrayInputStream in(text.data(), int(text.size()));
        table.read(in);
        return table;
    }
};

} // namespace

TEST_F(GameInShellTest, AnErrorInGamePausedOrGameResumedEndsTheRunLikeOneInAFrame)
{
    struct Case
    {
        const char* name;
        const char* lines;
        bool loseFocus;
        const char* message;  // in the alert
        bool framesRan;  // frames of the loop, not the redraw after a resize
    };
    const Case cases[] = {
        {"gameResumed at launch", "function gameResumed() resumeFails() end", false, "'resumeFails'", false},
        {"gamePaused on losing the focus", "function gamePaused() pauseFails() end", true, "'pauseFails'", true},
        {"gamePaused at the shutdown after a quit",
         "function gamePaused() pauseFails() end\n"
         "function update(dt) frames = frames + 1 bi_data.frames = frames\n"
         "  if dt > 0 then bi_data.ticks = 1 end if frames == 3 then requestExit() end end",
         false, "'pauseFails'", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hosttest::copyShaders(m_bundle);
        writeGameScript(std::string(SCRIPT) + c.lines);
        const std::string base = m_root + "/xdg-" + std::to_string(&c - cases);
        hosttest::makeFolders(base);
        std::unique_ptr<hosttest::HiddenPlatform> platform;
        try {
            platform.reset(c.loseFocus ? new FocusLosingPlatform : new hosttest::HiddenPlatform);
        } catch (const lang::Exception& e) {
            GTEST_SKIP() << "no display: " << e.getMessage().format();
        }
        AlertRecorder alerts;
        hosttest::LogRecorder log;
        int exitCode = -1;
        {
            shell::AppDelegate delegate(*platform, {"tumble-test", &framework::configure, &framework::init, {}},
                                        {m_bundle, base});
            exitCode = delegate.run();
        }
        EXPECT_FALSE(framework::App::initialized());
        EXPECT_EQ(exitCode, 1);
        ASSERT_EQ(alerts.alerts.size(), 1u);
        EXPECT_EQ(alerts.alerts[0].title, "Error!");
        EXPECT_NE(alerts.alerts[0].text.find(c.message), std::string::npos) << alerts.alerts[0].text;
        EXPECT_TRUE(log.contains("Error!"));

        // The exit saves.
        m_appdata = base + "/tumble-test";
        lua::LuaState state;
        const std::string settings = readSave("settings.lua");
        ASSERT_NE(settings, "<missing>");
        EXPECT_EQ(parse(state, settings).getString("fromScript"), "yes") << settings;
        const std::string biData = readSave("bi_data.lua");
        ASSERT_NE(biData, "<missing>");
        lua::LuaTable data = parse(state, biData);
        EXPECT_TRUE(data.getBoolean("playtimeCalculated")) << biData;
        EXPECT_EQ(data.isNumber("ticks"), c.framesRan) << biData;
    }
}

TEST_F(GameInShellTest, AWindowThatAnotherProgramDestroysEndsTheRunAsAClose)
{
    hosttest::copyShaders(m_bundle);
    writeGameScript(SCRIPT);
    const std::string base = m_root + "/xdg";
    hosttest::makeFolders(base);
    std::unique_ptr<WindowDestroyingPlatform> platform;
    try {
        platform.reset(new WindowDestroyingPlatform);
    } catch (const lang::Exception& e) {
        GTEST_SKIP() << "no display: " << e.getMessage().format();
    }
    AlertRecorder alerts;
    int exitCode = -1;
    {
        shell::AppDelegate delegate(*platform, {"tumble-test", &framework::configure, &framework::init, {}},
                                    {m_bundle, base});
        exitCode = delegate.run();
    }
    EXPECT_TRUE(platform->destroyed);
    EXPECT_EQ(exitCode, 0);
    for (const AlertRecorder::Alert& alert : alerts.alerts)
        ADD_FAILURE() << alert.title << ": " << alert.text;

    m_appdata = base + "/tumble-test";
    lua::LuaState state;
    const std::string settings = readSave("settings.lua");
    ASSERT_NE(settings, "<missing>");
    EXPECT_EQ(parse(state, settings).getString("fromScript"), "yes") << settings;
    const std::string biData = readSave("bi_data.lua");
    ASSERT_NE(biData, "<missing>");
    lua::LuaTable data = parse(state, biData);
    EXPECT_TRUE(data.getBoolean("playtimeCalculated")) << biData;
    EXPECT_GE(data.getNumber("frames"), 3.0f) << biData;
}
