// The game's own screens under the real host, laid out at the window sizes
// players use: what each screen draws, by its rectangles in window pixels.

#include "ContentHostFixture.h"

#include "game/Resources.h"
#include "game/Sprite.h"

#include <sstream>
#include <string>
#include <utility>

namespace
{

struct Rect
{
    float x = 0, y = 0, w = 0, h = 0;
    bool meets(const Rect& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};

std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << "(" << r.x << ", " << r.y << ") " << r.w << "x" << r.h;
}

// Records the panels the script frames, beside what DRAW_RECORDER records.
const char* const PANEL_RECORDER = R"lua(
local box = drawBoxNative
drawBoxNative = function(pieces, x, y, w, h, ...)
    drawn[#drawn + 1] = { kind = "panel", name = "panel", x = x, y = y, w = w, h = h }
    return box(pieces, x, y, w, h, ...)
end
)lua";

class GameContentLayoutTest : public contenttest::SizedContentHostTest
{
protected:
    void SetUp() override
    {
        SizedContentHostTest::SetUp();
        run(contenttest::SCALED_TEXTS);
        run(PANEL_RECORDER);
    }

    // One frame, recorded.
    void recordAFrame()
    {
        run("drawn = {}");
        m_content.quads.clear();
        step();
    }

    // The rectangle of the last thing of that name (a sprite, composite
    // sprite or panel) or text id the last frame drew.
    bool drawnRect(const std::string& name, Rect& r)
    {
        run("found = nil for _, d in _G.ipairs(drawn) do if d.name == '" + name + "' or d.id == '" + name +
            "' then found = d end end");
        if (evalString("found ~= nil") != "true")
            return false;
        r = {evalNumber("found.x"), evalNumber("found.y"), evalNumber("found.w"), evalNumber("found.h")};
        return true;
    }

    // The window rectangle of a recorded sprite quad (its rotation aside).
    static Rect windowRect(const contenttest::Quad& q)
    {
        return {(q.x + q.state.tx) * q.state.sx, (q.y + q.state.ty) * q.state.sy, q.width * q.state.sx,
                q.height * q.state.sy};
    }
};

} // namespace

// The title's yellow sparkles drift up from the bottom of the window and
// live on after the title: they were drawn over the level selection's Back
// button. They drift behind it.
TEST_P(GameContentLayoutTest, NoSparkleIsDrawnOverTheLevelSelectionsBackButton)
{
    // The title's own sparkles, some seconds of them.
    for (int i = 0; i < 16; ++i)
        step(0.25f);
    key(framework::App::KEY_RETURN);
    // And some right on the Back button, as the title's reach it.
    run("_G.particles.addParticles('menuStars', 12, screenWidth / 2, screenHeight - 70, 200, 56, 0, true, true)");
    const game::Sprite* star = host().resourceManager()->getSprite("PARTICLE_STAR");
    const game::Sprite* button = host().resourceManager()->getSprite("BUTTON");
    ASSERT_NE(star, nullptr);
    ASSERT_NE(button, nullptr);
    int starsNear = 0, starsOver = 0;
    std::ostringstream first;
    for (int frame = 0; frame < 30; ++frame) {
        recordAFrame();
        Rect back;
        ASSERT_TRUE(drawnRect("BUTTON", back)) << "no Back button";
        bool buttonDrawn = false;
        for (const contenttest::Quad& q : m_content.quads) {
            if (q.uv == button->getTextureCoordinates())
                buttonDrawn = true;
            if (q.uv != star->getTextureCoordinates() || !windowRect(q).meets(back))
                continue;
            ++starsNear;
            if (buttonDrawn && starsOver++ == 0)
                first << "frame " << frame << ": a sparkle at " << windowRect(q) << " over the Back button " << back;
        }
        step(0.1f);
    }
    EXPECT_GT(starsNear, 0) << "no sparkle came near the Back button";
    EXPECT_EQ(starsOver, 0) << first.str();
}

// The pause panel's sound switch stood over the panel's right edge. It sits
// inside the panel, clear of its frame, and the panel's title keeps 16
// pixels from it.
TEST_P(GameContentLayoutTest, ThePausePanelsSoundSwitchSitsInsideThePanel)
{
    openLevel(1);
    for (int i = 0; i < 10; ++i)
        step();
    key(framework::App::KEY_P);
    recordAFrame();
    Rect panel, sound, title;
    ASSERT_TRUE(drawnRect("panel", panel)) << "no pause panel";
    ASSERT_TRUE(drawnRect("BUTTON_SOUND_ON", sound) || drawnRect("BUTTON_SOUND_OFF", sound)) << "no sound switch";
    ASSERT_TRUE(drawnRect("pause.title", title));
    // The frame is 16 pixels wide; the switch keeps 4 more.
    const float margin = 20;
    EXPECT_GE(sound.x, panel.x + margin) << "sound " << sound << ", panel " << panel;
    EXPECT_LE(sound.x + sound.w, panel.x + panel.w - margin) << "sound " << sound << ", panel " << panel;
    EXPECT_GE(sound.y, panel.y + margin) << "sound " << sound << ", panel " << panel;
    EXPECT_LE(sound.y + sound.h, panel.y + panel.h - margin) << "sound " << sound << ", panel " << panel;
    EXPECT_LE(title.x + title.w + 16, sound.x + 0.5f) << "title " << title << ", sound " << sound;
    for (const char* button : {"pause.resume", "pause.restart", "pause.menu"}) {
        Rect r;
        ASSERT_TRUE(drawnRect(button, r)) << button;
        EXPECT_FALSE(r.meets(sound)) << button << " " << r << ", sound " << sound;
    }
}

// The HUD's "Level 1" stood some 25 pixels left of the window's centre, a
// wider gap between the word and the number than after "Score". It is
// centred, with the same gap.
TEST_P(GameContentLayoutTest, TheHudsLevelNumberIsCentredWithTheScoresGap)
{
    for (int level : {1, 6}) {
        SCOPED_TRACE(level);
        openLevel(level);
        for (int i = 0; i < 10; ++i)
            step();
        recordAFrame();
        Rect label, number, scoreLabel;
        ASSERT_TRUE(drawnRect("label.level", label));
        ASSERT_TRUE(drawnRect("num." + std::to_string(level), number));
        ASSERT_TRUE(drawnRect("label.score", scoreLabel));
        // The score's first digit.
        run("scoreDigit = nil for _, d in _G.ipairs(drawn) do if not scoreDigit and d.kind == 'text' and d.id:match('^num%.') and _G.math.abs(d.y - " +
            std::to_string(scoreLabel.y) + ") < 0.5 and d.x > " + std::to_string(scoreLabel.x) + " then scoreDigit = d end end");
        ASSERT_EQ(evalString("scoreDigit ~= nil"), "true") << "no score drawn";
        const float scoreGap = evalNumber("scoreDigit.x") - (scoreLabel.x + scoreLabel.w);
        const float gap = number.x - (label.x + label.w);
        EXPECT_NEAR(gap, scoreGap, 1.0f) << "label " << label << ", number " << number;
        const float centre = (label.x + number.x + number.w) / 2;
        EXPECT_NEAR(centre, width() / 2.0f, 3.0f) << "label " << label << ", number " << number;
        key(framework::App::KEY_ESCAPE);
        click(width() / 2, height() / 2 + 100);
    }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, GameContentLayoutTest,
                         ::testing::Values(std::make_pair(800, 600), std::make_pair(819, 614),
                                           std::make_pair(1228, 691), std::make_pair(1920, 1080)));
