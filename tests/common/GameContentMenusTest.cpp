// The game's own menus under the real host, as they are drawn: the white
// texts on the sky stay readable while the clouds drift (no cloud passes
// under one), and the level selection's star total reads as a count.

#include "ContentHostFixture.h"

namespace
{

// Run after every recorded frame: the texts drawn straight on the sky (not
// on a button, a tile or another plate) that a cloud of the same frame
// reaches, appended to "crossed".
const char* const CHECK_CLOUDS = R"lua(
local scenery = { SKY_DAY = true, SKY_DUSK = true, HILLS_FAR = true, HILLS_NEAR = true, GROUND = true,
    CURSOR = true, CURSOR_AIM = true }
local function overlap(a, b)
    return a.x < b.x + b.w and b.x < a.x + a.w and a.y < b.y + b.h and b.y < a.y + a.h
end
local function inside(x, y, r) return x >= r.x and x <= r.x + r.w and y >= r.y and y <= r.y + r.h end
local clouds, plates = {}, {}
for _, d in _G.ipairs(drawn) do
    if d.kind ~= "text" then
        if d.name == "CLOUD" then clouds[#clouds + 1] = d
        elseif not scenery[d.name] then plates[#plates + 1] = d end
    end
end
cloudsSeen = (cloudsSeen or 0) + #clouds
for _, d in _G.ipairs(drawn) do
    if d.kind == "text" then
        local onPlate = false
        for _, p in _G.ipairs(plates) do onPlate = onPlate or inside(d.x + d.w / 2, d.y + d.h / 2, p) end
        for _, c in _G.ipairs(clouds) do
            if not onPlate and overlap(d, c) and #crossed < 400 then
                crossed = crossed .. _G.string.format("%s at (%d, %d) %dx%d under a cloud at (%d, %d); ",
                    d.id, d.x, d.y, d.w, d.h, c.x, c.y)
            end
        end
    end
end
drawn = {}
)lua";

class GameContentMenusTest : public contenttest::SizedContentHostTest
{
protected:
    void SetUp() override
    {
        SizedContentHostTest::SetUp();
        run("crossed = ''");
    }

    // Lets the clouds drift across the whole window and back: the slowest
    // moves 12 pixels a second over the window's width and 320 more.
    std::string driftAndCheck()
    {
        run("drawn = {} cloudsSeen = 0 crossed = ''");
        const float seconds = (width() + 320) / 12.0f + 1;
        for (float t = 0; t < seconds; t += 0.25f) {
            step(0.25f);
            run(CHECK_CLOUDS);
        }
        EXPECT_GT(host().getNumber("cloudsSeen"), 0.0f) << "no clouds drawn";
        return host().getString("crossed");
    }

    // The text ids of one frame, in the order drawn.
    std::string textsOfAFrame()
    {
        run("drawn = {}");
        step();
        run("ids = '' for _, d in _G.ipairs(drawn) do if d.kind == 'text' then ids = ids .. d.id .. ' ' end end");
        return host().getString("ids");
    }
};

} // namespace

TEST_P(GameContentMenusTest, CloudsNeverDriftUnderTheWhiteTextsOfTheSky)
{
    EXPECT_EQ(driftAndCheck(), "") << "title";
    key(framework::App::KEY_RETURN);
    ASSERT_NE(textsOfAFrame().find("select.title"), std::string::npos);
    EXPECT_EQ(driftAndCheck(), "") << "level selection";
    key(framework::App::KEY_ESCAPE);
    click(width() / 2, height() / 2 + 90);
    ASSERT_NE(textsOfAFrame().find("settings.title"), std::string::npos);
    EXPECT_EQ(driftAndCheck(), "") << "settings";
}

// Six levels won with one star each, of eighteen: "Stars: 6 / 18", not three
// star pictures beside the 6.
TEST_P(GameContentMenusTest, TheStarTotalOfTheLevelSelectionReadsAsACount)
{
    key(framework::App::KEY_RETURN);
    const std::string texts = textsOfAFrame();
    EXPECT_NE(texts.find("label.stars num.6 num.slash num.1 num.8 "), std::string::npos) << texts;
    run("threeStars = false for _, d in _G.ipairs(drawn) do threeStars = threeStars or d.name == 'STARS_3' end");
    EXPECT_FALSE(host().getBoolean("threeStars"));
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, GameContentMenusTest,
                         ::testing::Values(std::make_pair(1280, 720), std::make_pair(800, 600),
                                           std::make_pair(1920, 1080), std::make_pair(1024, 768)));
