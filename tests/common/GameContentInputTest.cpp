// The game's own screens under the real host, clicked as a touchpad's tap
// or a fast click does: the press and its release reach the game between
// two frames, so no frame sees the button held.

#include "ContentHostFixture.h"

#include <string>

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
