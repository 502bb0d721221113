// The game's own levels under the real host and its physics, shot as a
// player shoots: what the launcher does after a shot.

#include "ContentHostFixture.h"

#include <algorithm>
#include <string>

namespace
{

class GameContentShotsTest : public contenttest::ContentHostTest
{
protected:
    void SetUp() override
    {
        ContentHostTest::SetUp();
        openEveryLevel();
        startGame();
    }

    float levelTime() { return evalNumber("timeSinceLevelStart"); }

    // Level 4 opened and settled, and its first shot sent short, into the
    // lake before the first tower.
    void shootIntoTheLake()
    {
        openLevel(4);
        for (int i = 0; i < 30; ++i)
            step();
        hosttest::LogRecorder log;
        shoot(0.28f, 0.28f);
        ASSERT_TRUE(log.contains("Shot launched at"));
    }

    // Game time until a shot is launched, trying every quarter second or
    // so; -1 when none is within the given time.
    float secondsUntilAShotLaunches(float within)
    {
        const float start = levelTime();
        while (levelTime() - start <= within) {
            hosttest::LogRecorder log;
            const float before = levelTime();
            shoot(0.4f, 0.0f);
            if (log.contains("Shot launched at"))
                return before - start;
            for (int i = 0; i < 15; ++i)
                step();
        }
        return -1;
    }
};

} // namespace

// A shot that fell in the lake bobbed there until its twelve seconds of
// flight were up (the next shot came some 13 s after the launch), and a drag
// in that time was dropped. It is spent a second after it comes in, as long
// as a shot lies still on the ground before it goes.
TEST_F(GameContentShotsTest, AfterAShotLandsInTheWaterTheNextOneIsReadyWithinTwoSeconds)
{
    ASSERT_NO_FATAL_FAILURE(shootIntoTheLake());
    run("shot = currentVorpName");
    bool wet = false;
    for (int i = 0; i < 5 * 60 && !wet; ++i) {
        step();
        wet = evalString("objects.world[shot] and objects.world[shot].waterTimerIsActive") == "true";
    }
    ASSERT_TRUE(wet) << "the shot did not reach the water";
    EXPECT_EQ(evalNumber("scoreTable.blocks.score"), 0.0f) << "the shot hit a block first";
    const float wait = secondsUntilAShotLaunches(15);
    EXPECT_GE(wait, 0.0f) << "no shot within 15 s";
    EXPECT_LE(wait, 2.0f);
}

// A press on the launcher while the shot in the water was still out did
// nothing. Held, it takes the next shot as soon as that is loaded, and the
// pull goes on from the pointer; let go before then, it leaves no trace.
TEST_F(GameContentShotsTest, APressHeldOnTheLauncherTakesTheNextShotOnceItIsLoaded)
{
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held until the shot is loaded" : "let go before the shot is loaded");
        if (!held) {
            quitGame();
            startGame();
        }
        ASSERT_NO_FATAL_FAILURE(shootIntoTheLake());
        const LevelCamera camera = levelCamera();
        const float restX = evalNumber("rubberBandPos.x");
        const float full = std::min(0.25f * std::min(width(), height()), 4.5f * 20 * camera.scale);
        hosttest::LogRecorder log;
        pointAt(camera.toWindowX(restX), camera.toWindowY(evalNumber("rubberBandPos.y")));
        press(true);
        pointAt(camera.toWindowX(restX) - 0.4f * full, camera.toWindowY(evalNumber("rubberBandPos.y")));
        if (!held)
            press(false);
        // The shot in the water goes within a few seconds of game time.
        bool taken = false;
        for (int i = 0; i < 15 * 60 && !taken; ++i) {
            step();
            taken = evalNumber("rubberBandPos.x") < restX - 0.1f;
        }
        EXPECT_EQ(taken, held);
        press(false);
        EXPECT_EQ(log.contains("Shot launched at"), held);
    }
}
