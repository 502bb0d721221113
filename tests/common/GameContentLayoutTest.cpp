// The game's own screens under the real host, laid out at the window sizes
// players use: what each screen draws, by its rectangles in window pixels.

#include "ContentHostFixture.h"

#include "game/Resources.h"
#include "game/Sprite.h"
#include "game/TextGroupSet.h"

#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

// After a frame, lists in "misfits" every text of the frame that leaves the
// window, or that stands on a control (its centre inside a button, a tile or
// the slider) and does not fit inside it, or that stands beside one and
// comes closer to it than 8 pixels: each label fits beside its control.
const char* const CHECK_LABELS = R"lua(
local GAP = 8
local function isControl(d)
    if d.kind == "sprite" then
        return d.name == "BUTTON" or d.name == "BUTTON_PRESSED" or d.name:match("^SLIDER_") ~= nil
    end
    return d.kind == "compo" and (d.name:match("^BUTTON_") or d.name:match("^LEVEL_")) ~= nil
end
local function box(d) return _G.string.format("(%d, %d) %dx%d", d.x, d.y, d.w, d.h) end
local function near(a, b, m)
    return a.x < b.x + b.w + m and b.x - m < a.x + a.w and a.y < b.y + b.h + m and b.y - m < a.y + a.h
end
local function inside(a, b)
    return a.x >= b.x and a.y >= b.y and a.x + a.w <= b.x + b.w and a.y + a.h <= b.y + b.h
end
local controls = {}
for _, d in _G.ipairs(drawn) do
    if isControl(d) then controls[#controls + 1] = d end
end
for _, t in _G.ipairs(drawn) do
    if t.kind == "text" then
        if t.x < 0 or t.y < 0 or t.x + t.w > screenWidth or t.y + t.h > screenHeight then
            misfits = misfits .. t.id .. " " .. box(t) .. " leaves the window; "
        end
        for _, c in _G.ipairs(controls) do
            local cx, cy = t.x + t.w / 2, t.y + t.h / 2
            local on = cx >= c.x and cx <= c.x + c.w and cy >= c.y and cy <= c.y + c.h
            if on and not inside(t, c) then
                misfits = misfits .. t.id .. " " .. box(t) .. " does not fit on " .. c.name .. " " .. box(c) .. "; "
            elseif not on and near(t, c, GAP) then
                misfits = misfits .. t.id .. " " .. box(t) .. " runs into " .. c.name .. " " .. box(c) .. "; "
            end
        end
    end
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

// With the German texts "Lautstärke" ran into the volume slider in the
// settings. Every text of every screen fits beside its control, or on it, in
// every language the game's texts hold.
TEST_P(GameContentLayoutTest, EveryLabelFitsBesideItsControlInEveryLanguage)
{
    const game::TextGroupSet* texts = host().resourceManager()->getTextGroupSet("TEXTS_BASIC");
    ASSERT_NE(texts, nullptr);
    const std::vector<std::string> locales = texts->getLocales();
    ASSERT_GE(locales.size(), 2u);
    for (const std::string& locale : locales) {
        SCOPED_TRACE(locale);
        quitGame();
        writeSave("settings.lua", "locale = \"" + locale + "\"\n");
        startGame();
        ASSERT_EQ(evalString("_G.res.getLocale()"), locale);
        run(contenttest::DRAW_RECORDER);
        run(contenttest::SCALED_TEXTS);
        const auto check = [this](const char* screen) {
            recordAFrame();
            run("misfits = ''");
            run(CHECK_LABELS);
            EXPECT_EQ(host().getString("misfits"), "") << screen;
        };
        const float cx = width() / 2.0f, cy = height() / 2.0f;
        check("title");
        click(cx, cy + 90);
        // The slider's knob at either end.
        run("settings.volume = 0");
        check("settings, volume 0");
        run("settings.volume = 1");
        check("settings, volume 100");
        key(framework::App::KEY_ESCAPE);
        key(framework::App::KEY_RETURN);
        check("level selection");
        click(cx - 110, cy - 40);
        for (int i = 0; i < 30; ++i)
            step();
        check("level");
        key(framework::App::KEY_P);
        check("pause");
        key(framework::App::KEY_P);
        ASSERT_NO_FATAL_FAILURE(winLevel1());
        // Its stars and score shown.
        for (int i = 0; i < 3 * 60; ++i)
            step();
        check("level complete");
        // Level 1 again, its three shots spent short of the hut: out of shots.
        key(framework::App::KEY_R);
        hosttest::LogRecorder log;
        int launched = 0;
        for (int tries = 0; launched < 3 && tries < 200; ++tries) {
            hosttest::LogRecorder shot;
            shoot(0.15f, 0.0f);
            if (shot.contains("Shot launched at"))
                ++launched;
            for (int i = 0; i < 15; ++i)
                step();
        }
        ASSERT_EQ(launched, 3);
        for (int i = 0; i < 60 * 60 && !log.contains("Level level01 lost"); ++i)
            step();
        ASSERT_TRUE(log.contains("Level level01 lost")) << "the short shots did not end level 1";
        for (int i = 0; i < 60; ++i)
            step();
        check("out of shots");
    }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, GameContentLayoutTest,
                         ::testing::Values(std::make_pair(800, 600), std::make_pair(819, 614),
                                           std::make_pair(1228, 691), std::make_pair(1920, 1080)));
