// The game's own levels under the real host and its physics: each one, left
// alone from its start, stands still and scores nothing.

#include "ContentHostFixture.h"

namespace
{

class GameContentLevelsTest : public contenttest::ContentHostTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        ContentHostTest::SetUp();
        openEveryLevel();
        startGame();
    }

    // Opens a level as a player does, from the title.
    void play(int index) { openLevel(index); }
};

} // namespace

TEST_P(GameContentLevelsTest, ALevelLeftAloneStandsStillForThreeSecondsAndScoresNothing)
{
    const int index = GetParam();
    hosttest::LogRecorder log;
    play(index);
    ASSERT_TRUE(log.contains("Level level0" + std::to_string(index) + " started"));
    // The first steps settle the blocks on what they stand on.
    for (int i = 0; i < 30; ++i)
        step();
    run(R"(
        startAt = {}
        for name, m in _G.pairs(objects.world) do startAt[name] = { x = m.x, y = m.y } end
    )");
    for (int i = 0; i < 180; ++i)
        step();
    // The largest drift of any block, the blocks gone, the score.
    run(R"lua(
        drift, gone, worst = 0, 0, ""
        for name, at in _G.pairs(startAt) do
            local m = objects.world[name]
            if m then
                local d = _G.math.max(_G.math.abs(m.x - at.x), _G.math.abs(m.y - at.y))
                if d > drift then
                    drift = d
                    worst = _G.string.format("%s from (%.2f, %.2f) to (%.2f, %.2f)", name, at.x, at.y, m.x, m.y)
                end
            else
                gone = gone + 1
            end
        end
        score = scoreTable.blocks.score
    )lua");
    EXPECT_EQ(host().getNumber("gone"), 0.0f) << "level " << index;
    EXPECT_LT(host().getNumber("drift"), 0.5f) << "level " << index << ": " << host().getString("worst");
    EXPECT_EQ(host().getNumber("score"), 0.0f) << "level " << index;
}

// Nothing is placed into anything else: the first steps of a level move no
// block (the solver pushes overlapping shapes apart with no speed).
TEST_P(GameContentLevelsTest, TheFirstSecondOfALevelMovesNoBlock)
{
    const int index = GetParam();
    play(index);
    run(R"(
        startAt = {}
        for name, m in _G.pairs(objects.world) do startAt[name] = { x = m.x, y = m.y } end
        drift, worst = 0, ""
    )");
    for (int i = 0; i < 60; ++i) {
        step();
        run(R"lua(
            for name, at in _G.pairs(startAt) do
                local m = objects.world[name]
                if m then
                    local d = _G.math.max(_G.math.abs(m.x - at.x), _G.math.abs(m.y - at.y))
                    if d > drift then
                        drift = d
                        worst = _G.string.format("%s from (%.2f, %.2f) to (%.2f, %.2f)", name, at.x, at.y, m.x, m.y)
                    end
                end
            end
        )lua");
    }
    EXPECT_LT(host().getNumber("drift"), 0.05f) << "level " << index << ": " << host().getString("worst");
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, GameContentLevelsTest, ::testing::Values(1, 2, 3, 4, 5, 6));
