// The game's own screens under the real host, clicked as a touchpad's tap
// or a fast click does: the press and its release reach the game between
// two frames, so no frame sees the button held. And typed as a quick typist
// does on a loaded machine: several keys (and a click) between two frames.

#include "ContentHostFixture.h"

#include <regex>
#include <string>
#include <vector>

namespace
{

class GameContentInputTest : public contenttest::ContentHostTest
{
protected:
    void SetUp() override
    {
        ContentHostTest::SetUp();
        openEveryLevel();
        startGame();
    }

    // A key, or with KEY_NONE a quick click at (x, y).
    struct Press
    {
        framework::App::KeyType key;
        float x = 0, y = 0;
    };

    // Where a case starts.
    enum Place { TITLE, SELECT, SETTINGS, LEVEL, PAUSE, LEVEL_WON };

    void goTo(Place place)
    {
        using framework::App;
        switch (place) {
        case TITLE:
            break;
        case SELECT:
            key(App::KEY_RETURN);
            break;
        case SETTINGS:
            click(width() / 2, height() / 2 + 90);
            break;
        case LEVEL:
        case PAUSE:
        case LEVEL_WON:
            openLevel(1);
            for (int i = 0; i < 30; ++i)
                step();
            if (place == PAUSE)
                key(App::KEY_P);
            if (place == LEVEL_WON)
                winLevel1();
            break;
        }
    }

    // The presses in one frame, or each in a frame of its own.
    void deliver(const std::vector<Press>& presses, bool oneFrame)
    {
        for (const Press& p : presses) {
            if (p.key == framework::App::KEY_NONE) {
                m_app->mouseMove(int(p.x), int(p.y));
                m_app->keyDown(framework::App::KEY_LBUTTON);
                m_app->keyUp(framework::App::KEY_LBUTTON);
            } else {
                m_app->keyDown(p.key);
            }
            if (!oneFrame)
                step();
        }
        if (oneFrame)
            step();
    }

    // The screens and levels the log says were entered, in order.
    static std::string entered(const hosttest::LogRecorder& log)
    {
        const std::regex line("^(Screen [a-z]+|Level level[0-9]+ started)");
        std::string out;
        std::smatch m;
        for (const auto& l : log.lines)
            if (std::regex_search(l.message, m, line))
                out += m[1].str() + "; ";
        return out;
    }
};

} // namespace

// Such a click did nothing on any button: the game looked only at whether
// the button was held.
TEST_F(GameContentInputTest, AQuickClickDoesWhatTheButtonSays)
{
    const float cx = width() / 2.0f, cy = height() / 2.0f;
    const struct
    {
        const char* what;
        float x, y;
        // A log line the click leads to, or none.
        const char* logs;
        // Lua that is true once the click has acted.
        const char* done;
    } clicks[] = {
        {"title: Settings", cx, cy + 90, "Screen settings", "true"},
        {"settings: the sound switch", cx + 80, cy - 60, "", "settings.audioEnabled ~= before.sound"},
        {"settings: the volume at 30%", cx - 20 + 60, cy + 22, "", "settings.volume == 0.3"},
        {"settings: Back", cx, cy + 170, "Screen title", "true"},
        {"title: Play", cx, cy + 20, "Screen select", "true"},
        {"level selection: level 1", cx - 110, cy - 40, "Level level01 started", "isPhysicsEnabled()"},
        {"level: the pause button", float(width() - 50), 46, "", "not isPhysicsEnabled()"},
        {"pause: Resume", cx, cy - 40, "", "isPhysicsEnabled()"},
        {"level: the pause button again", float(width() - 50), 46, "", "not isPhysicsEnabled()"},
        {"pause: Levels", cx, cy + 100, "Screen select", "true"},
        {"level selection: Back", cx, float(height() - 70), "Screen title", "true"},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.what);
        run("before = { sound = settings.audioEnabled }");
        hosttest::LogRecorder log;
        quickClick(c.x, c.y);
        if (*c.logs) {
            EXPECT_TRUE(log.contains(c.logs)) << "the click did not lead to \"" << c.logs << "\"";
        }
        EXPECT_EQ(evalString(std::string("(") + c.done + ") == true"), "true") << c.done;
        // The button is let go for good: the next frame does nothing more.
        step();
    }
}

// A quick click while the blue shot flies splits it in three, as a slow
// one does.
TEST_F(GameContentInputTest, AQuickClickSplitsTheBlueShotInFlight)
{
    openLevel(2);
    for (int i = 0; i < 30; ++i)
        step();
    // The red first shot, then the blue one once it is loaded.
    shoot(0.4f, 0.0f);
    for (int i = 0; i < 20 * 60 && evalString("currentVorpName") == "shot1"; ++i) {
        step();
        if (i % 15 == 0)
            shoot(0.9f, 0.3f);
    }
    const std::string blue = evalString("currentVorpName");
    ASSERT_EQ(blue, "shot2") << "the blue shot was not launched";
    for (int i = 0; i < 6; ++i)
        step();
    ASSERT_EQ(evalString("objects.world." + blue + " ~= nil"), "true") << "the blue shot is gone already";
    hosttest::LogRecorder log;
    quickClick(width() / 2.0f, height() / 2.0f);
    EXPECT_EQ(evalString("objects.world.shot3 ~= nil and objects.world.shot4 ~= nil"), "true")
        << "the blue shot did not split";
    EXPECT_FALSE(log.contains("Shot launched at")) << "the click launched a shot";
}

// P then R typed within one frame paused the level and dropped the R: the
// play screen returned as soon as it paused. Every press of a frame acts,
// in the order the screens check them, as the same presses a frame apart
// do, also across a change of screen.
TEST_F(GameContentInputTest, EveryKeyOfAFrameActsAsIfTypedAFrameApart)
{
    using framework::App;
    const float cx = width() / 2.0f, cy = height() / 2.0f;
    const struct
    {
        const char* what;
        Place place;
        std::vector<Press> presses;
        // What the log says was entered after the presses.
        const char* entered;
        // Lua that is true after the presses.
        const char* done;
    } cases[] = {
        {"level: P, R pauses and restarts", LEVEL, {{App::KEY_P}, {App::KEY_R}},
         "Screen play; Level level01 started; ", "isPhysicsEnabled()"},
        {"pause: P, R resumes and restarts", PAUSE, {{App::KEY_P}, {App::KEY_R}},
         "Screen play; Level level01 started; ", "isPhysicsEnabled()"},
        {"title: Return, Esc opens the level selection and goes back", TITLE,
         {{App::KEY_RETURN}, {App::KEY_ESCAPE}}, "Screen select; Screen title; ", "true"},
        {"level selection: Esc, Return goes back and opens it again", SELECT,
         {{App::KEY_ESCAPE}, {App::KEY_RETURN}}, "Screen title; Screen select; ", "true"},
        {"settings: Esc, Return goes back and opens the level selection", SETTINGS,
         {{App::KEY_ESCAPE}, {App::KEY_RETURN}}, "Screen title; Screen select; ", "true"},
        {"level selection: a click on level 1, P opens it paused", SELECT,
         {{App::KEY_NONE, cx - 110, cy - 40}, {App::KEY_P}}, "Screen play; Level level01 started; ",
         "not isPhysicsEnabled()"},
        {"level complete: Return, P opens level 2 paused", LEVEL_WON, {{App::KEY_RETURN}, {App::KEY_P}},
         "Screen play; Level level02 started; ", "not isPhysicsEnabled()"},
    };
    for (const auto& c : cases) {
        for (const bool oneFrame : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (oneFrame ? ", in one frame" : ", a frame apart"));
            quitGame();
            startGame();
            ASSERT_NO_FATAL_FAILURE(goTo(c.place));
            hosttest::LogRecorder log;
            deliver(c.presses, oneFrame);
            // Nothing is left over for the next frame either.
            step();
            EXPECT_EQ(entered(log), c.entered);
            EXPECT_EQ(evalString(std::string("(") + c.done + ") == true"), "true") << c.done;
        }
    }
}
