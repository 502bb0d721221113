// The game host inside the real desktop shell, on a hidden window: a script
// error in the callbacks that the focus changes call ends the run as one in
// a frame does, with the "Error!" alert (recorded here, never shown), exit
// code 1 and the exit saves written.

#include "HiddenShellPlatform.h"

#include "io/ByteArrayInputStream.h"
#include "lang/Exception.h"
#include "pf/AlertBox.h"
#include "shell/AppDelegate.h"

namespace
{

// Records the alerts instead of showing them.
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
end
function gameResumed() end
function gamePaused() end
)";

class ShellScriptErrorTest : public hosttest::HostTest
{
};

} // namespace

TEST_F(ShellScriptErrorTest, AnErrorInGamePausedOrGameResumedEndsTheRunLikeOneInAFrame)
{
    struct Case
    {
        const char* name;
        const char* lines;
        bool loseFocus;
        const char* message;  // in the alert
        bool framesRan;
    };
    const Case cases[] = {
        {"gameResumed at launch", "function gameResumed() resumeFails() end", false, "'resumeFails'", false},
        {"gamePaused on losing the focus", "function gamePaused() pauseFails() end", true, "'pauseFails'", true},
        {"gamePaused at the shutdown after a quit",
         "function gamePaused() pauseFails() end\n"
         "function update() frames = frames + 1 bi_data.frames = frames if frames == 3 then requestExit() end end",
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
            shell::AppDelegate delegate(*platform, {"tumble-test", &framework::configure, &framework::init},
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
        lua::LuaTable savedSettings(&state);
        io::ByteArrayInputStream settingsIn(settings.data(), int(settings.size()));
        savedSettings.read(settingsIn);
        EXPECT_EQ(savedSettings.getString("fromScript"), "yes") << settings;
        const std::string biData = readSave("bi_data.lua");
        ASSERT_NE(biData, "<missing>");
        lua::LuaTable data(&state);
        io::ByteArrayInputStream dataIn(biData.data(), int(biData.size()));
        data.read(dataIn);
        EXPECT_TRUE(data.getBoolean("playtimeCalculated")) << biData;
        EXPECT_EQ(data.isNumber("frames"), c.framesRan) << biData;
    }
}
