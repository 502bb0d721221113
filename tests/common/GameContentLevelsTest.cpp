// The game's own levels under the real host and its physics: each one, left
// alone from its start, stands still and scores nothing.

#include "HostFixture.h"

#include "gr/Image.h"

#include <cstdlib>

namespace
{

// An image that draws nothing, of a size that holds every sprite of a sheet.
class BlankImage : public gr::Image
{
public:
    void draw(gr::Context*, float, float, int, int, int, int, float, float) override {}
    void draw(gr::Context*, float, float, float, float, const math::float2*) override {}
    void draw(gr::Context*, const math::float3*, const math::float2*, gr::Shader*) override {}
    void draw(gr::Context*, const math::float3*, const math::float2*, const math::float4*, gr::Shader*) override {}
    void blt(int, int, const void*, int, int, int, int, const gr::SurfaceFormat&) override {}
    void clear() override {}
    int width() const override { return 4096; }
    int height() const override { return 4096; }
    gr::SurfaceFormat format() const override { return gr::SurfaceFormat::A8B8G8R8; }
    void getData(void**, int*) override {}
};

// A context without a device whose images load as blank ones, so that the
// game's own sheets and fonts load.
class BlankImageContext : public hosttest::CountingContext
{
public:
    gr::Image* createImage(io::InputStream&, const std::string&) override { return new BlankImage; }
};

class GameContentLevelsTest : public hosttest::HostTest, public ::testing::WithParamInterface<int>
{
protected:
    BlankImageContext m_blank;

    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_EQ(std::system(("cp -r '" + std::string(TUMBLE_CONTENT_DIR) + "/.' '" + m_bundle + "/data/'").c_str()),
                  0);
        m_os.silent = true;
        // Every level open.
        std::string scores;
        for (int i = 1; i <= 6; ++i)
            scores += "level0" + std::to_string(i) + " = { score = 1, stars = 1 }\n";
        writeSave("highscores.lua", scores);
        m_blank.platformType = gr::Context::PLATFORM_GL1;
        m_blank.contextWidth = 1280;
        m_blank.contextHeight = 720;
        framework::App::Configuration config;
        framework::configure(config, m_os);
        m_app.reset(static_cast<GameApp*>(framework::init(&m_os, &m_blank)));
        ASSERT_TRUE(m_app);
        for (int i = 0; i < 3; ++i)
            step();
    }

    void step() { m_app->update(1.0f / 60.0f, &m_blank, 3); }

    // Opens a level as a player does: Return on the title, a click on its
    // tile of the level selection (3 wide, 110 pixels apart).
    void play(int index)
    {
        m_app->keyDown(framework::App::KEY_RETURN);
        step();
        step();
        const int i = index - 1;
        m_app->mouseMove(1280 / 2 + (i % 3 - 1) * 110, 720 / 2 - 40 + i / 3 * 110);
        step();
        m_app->setKeyDown(framework::App::KEY_LBUTTON, true);
        step();
        m_app->setKeyDown(framework::App::KEY_LBUTTON, false);
        step();
    }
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
