// The game's own levels under the real host and its physics, shot as a
// player shoots: what the launcher does after a shot.

#include "ContentHostFixture.h"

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
    openLevel(4);
    for (int i = 0; i < 30; ++i)
        step();
    hosttest::LogRecorder log;
    shoot(0.28f, 0.28f);
    ASSERT_TRUE(log.contains("Shot launched at"));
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
