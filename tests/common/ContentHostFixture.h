#pragma once

// The game's own built content under the real host, over a context without a
// device: the sheets and fonts load as images that draw nothing but record
// each sprite quad with the render state it was queued under. The saves are
// written before the start; the player's mouse and keys drive the screens.

#include "HostFixture.h"

#include "game/Resources.h"
#include "game/Sprite.h"

#include "gr/Image.h"
#include "gr/RenderState2D.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace contenttest
{

struct Quad
{
    const gr::Image* image;
    const math::float2* uv;
    float x, y, width, height;
    gr::RenderState2D state;
};

class RecordingContext;

// Large enough for every sprite of a sheet.
class RecordingImage : public gr::Image
{
public:
    explicit RecordingImage(RecordingContext* context) : m_context(context) {}
    void draw(gr::Context*, float, float, int, int, int, int, float, float) override {}
    void draw(gr::Context*, float x, float y, float w, float h, const math::float2* uv) override;
    void draw(gr::Context*, const math::float3*, const math::float2*, gr::Shader*) override {}
    void draw(gr::Context*, const math::float3*, const math::float2*, const math::float4*, gr::Shader*) override {}
    void blt(int, int, const void*, int, int, int, int, const gr::SurfaceFormat&) override {}
    void clear() override {}
    int width() const override { return 4096; }
    int height() const override { return 4096; }
    gr::SurfaceFormat format() const override { return gr::SurfaceFormat::A8B8G8R8; }
    void getData(void**, int*) override {}

private:
    RecordingContext* m_context;
};

class RecordingContext : public hosttest::CountingContext
{
public:
    std::vector<Quad> quads;
    gr::Image* createImage(io::InputStream&, const std::string&) override { return new RecordingImage(this); }
};

inline void RecordingImage::draw(gr::Context*, float x, float y, float w, float h, const math::float2* uv)
{
    m_context->quads.push_back({this, uv, x, y, w, h, m_context->getRenderState2D()});
}

// Records, frame by frame, what the game script draws through res: sprites
// and composite sprites with their rectangles in window pixels, and texts
// with theirs in the font they are drawn in. Lua, run in the host's table
// after the game script has started.
const char* const DRAW_RECORDER = R"lua(
local R = _G.res
drawn = {}
local font = "FONT_BASIC"
local useFont, drawSprite, drawCompo, drawString = R.useFont, R.drawSprite, R.drawCompoSprite, R.drawString
local function spriteRect(name, x, y, a, b, w, h, compo)
    if compo then
        local l, t, r, btm = R.getCompoSpriteBounds(name)
        return x + l, y + t, r - l, btm - t
    end
    local sw, sh = R.getSpriteBounds(name)
    if w and h then sw, sh = w, h end
    if a == "TOP" and b == "LEFT" then return x, y, sw, sh end
    local px, py = R.getSpritePivot(name)
    return x - px, y - py, sw, sh
end
R.useFont = function(name) font = name return useFont(name) end
R.drawSprite = function(name, x, y, ...)
    local a, b, w, h = ...
    local rx, ry, rw, rh = spriteRect(name, x, y, a, b, w, h, false)
    drawn[#drawn + 1] = { kind = "sprite", name = name, x = rx, y = ry, w = rw, h = rh }
    return drawSprite(name, x, y, ...)
end
R.drawCompoSprite = function(name, x, y, ...)
    local rx, ry, rw, rh = spriteRect(name, x, y, nil, nil, nil, nil, true)
    drawn[#drawn + 1] = { kind = "compo", name = name, x = rx, y = ry, w = rw, h = rh }
    return drawCompo(name, x, y, ...)
end
R.drawString = function(set, id, x, y, ...)
    local v, h = ...
    local w, fh = R.getStringWidth(R.getString(set, id)), R.getFontHeight()
    local left = (h == "HCENTER" and x - w / 2) or (h == "RIGHT" and x - w) or x
    local top = (v == "VCENTER" and y - fh / 2) or (v == "BOTTOM" and y - fh) or y
    drawn[#drawn + 1] = { kind = "text", id = id, font = font, x = left, y = top, w = w, h = fh }
    return drawString(set, id, x, y, ...)
end
)lua";

// Run after DRAW_RECORDER: follows the scripts' render state (a text drawn
// smaller is drawn at x / s under the scale s), so that the recorded texts'
// rectangles are the window's.
const char* const SCALED_TEXTS = R"lua(
local set = setRenderState
renderScale = { tx = 0, ty = 0, s = 1 }
setRenderState = function(...)
    local a = { ... }
    if #a >= 2 then renderScale.tx, renderScale.ty = a[1], a[2] end
    if #a >= 4 then renderScale.s = a[3] end
    return set(...)
end
local drawString = _G.res.drawString
_G.res.drawString = function(...)
    local before = #drawn
    drawString(...)
    local d = drawn[before + 1]
    if d and d.kind == "text" then
        local r = renderScale
        d.x, d.y, d.w, d.h = (d.x + r.tx) * r.s, (d.y + r.ty) * r.s, d.w * r.s, d.h * r.s
    end
end
)lua";

class ContentHostTest : public hosttest::HostTest
{
protected:
    RecordingContext m_content;
    // The start-up configuration of the last start, as the shell reads it.
    framework::App::Configuration m_configuration;

    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_EQ(std::system(("cp -r '" + std::string(TUMBLE_CONTENT_DIR) + "/.' '" + m_bundle + "/data/'").c_str()),
                  0);
        m_os.silent = true;
        m_content.platformType = gr::Context::PLATFORM_GL1;
        m_content.contextWidth = 1280;
        m_content.contextHeight = 720;
    }

    // Every level open, each won once with one star.
    void openEveryLevel()
    {
        std::string scores;
        for (int i = 1; i <= 6; ++i)
            scores += "level0" + std::to_string(i) + " = { score = 1, stars = 1 }\n";
        writeSave("highscores.lua", scores);
    }

    // The game as the shell starts it, then its first frames.
    void startGame()
    {
        m_configuration = framework::App::Configuration();
        framework::configure(m_configuration, m_os);
        m_app.reset(static_cast<GameApp*>(framework::init(&m_os, &m_content)));
        ASSERT_TRUE(m_app);
        for (int i = 0; i < 3; ++i)
            step();
    }

    // The game's exit: the host saves the settings and the play data.
    void quitGame() { m_app.reset(); }

    void step(float dt = 1.0f / 60.0f) { m_app->update(dt, &m_content, 3); }

    int width() const { return m_content.contextWidth; }
    int height() const { return m_content.contextHeight; }

    void pointAt(float x, float y)
    {
        m_app->mouseMove(int(x), int(y));
        step();
    }
    void press(bool down)
    {
        m_app->setKeyDown(framework::App::KEY_LBUTTON, down);
        step();
    }
    void click(float x, float y)
    {
        pointAt(x, y);
        press(true);
        press(false);
    }
    void key(framework::App::KeyType code)
    {
        m_app->keyDown(code);
        step();
    }
    // A press and its release between two frames (a tap, a quick click):
    // the frame sees the button pressed and released, and not held.
    void quickClick(float x, float y)
    {
        pointAt(x, y);
        m_app->keyDown(framework::App::KEY_LBUTTON);
        m_app->keyUp(framework::App::KEY_LBUTTON);
        step();
    }

    // Return on the title opens the level selection; a level's tile is in a
    // grid 3 wide, 110 pixels apart.
    void openLevel(int index)
    {
        m_app->keyDown(framework::App::KEY_RETURN);
        step();
        step();
        const int i = index - 1;
        click(width() / 2 + (i % 3 - 1) * 110, height() / 2 - 40 + i / 3 * 110);
    }

    std::string evalString(const std::string& expression)
    {
        run("probe = _G.tostring(" + expression + ")");
        return host().getString("probe");
    }

    // The level's camera, from the launcher as the script draws it in world
    // pixels: translation (-left, -top) and scale.
    struct LevelCamera
    {
        float left = 0, top = 0, scale = 1;
        float toWindowX(float metres) const { return (metres * 20 - left) * scale; }
        float toWindowY(float metres) const { return (metres * 20 - top) * scale; }
    };
    LevelCamera levelCamera();

    // A player's shot: takes the loaded shot at its rest point, pulls it by
    // (fx, fy) of the full pull (towards the left and down for positive
    // values) over a few frames, and lets go.
    void shoot(float fx, float fy);

    // Level 1 open: its one flat shot into the target, which wins it, and
    // the first frames of its panel.
    void winLevel1();

    float evalNumber(const std::string& expression)
    {
        run("probeNumber = " + expression);
        return host().getNumber("probeNumber");
    }
};

// The game started in a window of the parameter's size (width, height),
// every level open, its drawing recorded (DRAW_RECORDER).
class SizedContentHostTest : public ContentHostTest, public ::testing::WithParamInterface<std::pair<int, int>>
{
protected:
    void SetUp() override
    {
        ContentHostTest::SetUp();
        m_content.contextWidth = GetParam().first;
        m_content.contextHeight = GetParam().second;
        openEveryLevel();
        startGame();
        run(DRAW_RECORDER);
    }
};

inline ContentHostTest::LevelCamera ContentHostTest::levelCamera()
{
    m_content.quads.clear();
    step();
    LevelCamera camera;
    const game::Sprite* launcher = host().resourceManager()->getSprite("LAUNCHER");
    EXPECT_NE(launcher, nullptr);
    bool found = false;
    for (const Quad& q : m_content.quads)
        if (launcher && q.uv == launcher->getTextureCoordinates()) {
            camera.left = -q.state.tx;
            camera.top = -q.state.ty;
            camera.scale = q.state.sx;
            found = true;
        }
    EXPECT_TRUE(found) << "the launcher is not drawn";
    return camera;
}

inline void ContentHostTest::shoot(float fx, float fy)
{
    const LevelCamera camera = levelCamera();
    const float restX = camera.toWindowX(evalNumber("rubberBandPos.x"));
    const float restY = camera.toWindowY(evalNumber("rubberBandPos.y"));
    const float full = std::min(0.25f * std::min(width(), height()), 4.5f * 20 * camera.scale);
    pointAt(restX, restY);
    press(true);
    for (int k = 1; k <= 4; ++k)
        pointAt(restX - fx * full * k / 4, restY + fy * full * k / 4);
    press(false);
}

inline void ContentHostTest::winLevel1()
{
    hosttest::LogRecorder log;
    shoot(0.8f, 0.3f);
    ASSERT_TRUE(log.contains("Shot launched at"));
    for (int i = 0; i < 60 * 60 && !log.contains("Level level01 complete"); ++i)
        step();
    ASSERT_TRUE(log.contains("Level level01 complete")) << "the shot did not win level 1";
    for (int i = 0; i < 10; ++i)
        step();
}

} // namespace contenttest
