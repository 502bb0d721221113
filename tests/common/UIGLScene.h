#pragma once

// The pixel checks both OpenGL back ends run for the script host's interface
// drawing: a box of sprite corners around a colour fill, and a text wrapped
// by clipText and drawn line by line as text items, read back from the frame.

#include "GameLua.h"
#include "game/GameGLScene.h"
#include "game/LuaResources.h"
#include "io/detail.h"

#include <memory>

namespace uigltest
{

using gametest::artColour;
using gametest::inside;

// A script host over the context with the tool-built content loaded: the
// sheet (SMALL is art (40, 0, 10, 10), pivot 0) and the cut digit font ("0"
// 10 x 12, "1" 12 x 14, both with ascent 10, tracking 2).
class UIScene
{
public:
    explicit UIScene(gr::Context* context) : m_context(context)
    {
        io::detail::setAppdataPath(m_content.path());
        m_state = new lua::LuaState();
        m_res = new game::LuaResources(m_state.get(), context);
        m_host.reset(new GameLua(nullptr, m_res, m_state.get(), context));
        run("function calculatePlaytime() end");
        m_res->getResources().createSpriteSheet("sheet.dat", false);
        m_res->getResources().createBitmapFont("digits.dat", false);
    }
    ~UIScene()
    {
        m_host.reset();
        io::detail::setAppdataPath(".");
    }

    void run(const std::string& code) { m_state->compile(code.data(), int(code.size()), "test", m_host.get()); }
    GameLua& host() { return *m_host; }

private:
    gametest::GLContent m_content;
    gr::Context* m_context;
    lang::Ptr<lua::LuaState> m_state;
    lang::Ptr<game::LuaResources> m_res;
    std::unique_ptr<GameLua> m_host;
};

inline void drawBox(gr::Context* context)
{
    UIScene scene(context);
    context->clear(0xff000000u, true, false, false);
    // Box (20, 20, 30, 20): corners outside it, the fill one pixel short of
    // its right and bottom edges.
    scene.run("drawBoxNative({ topLeft = 'SMALL', topRight = 'SMALL', bottomLeft = 'SMALL', bottomRight = 'SMALL' },"
              " 20.6, 20.2, 30, 20, 'LEFT', 'TOP', { red = 0, green = 1, blue = 0.5, alpha = 1 })");
    gametest::expectFrame(context, [](int x, int y, uint32_t& colour) {
        const int corners[4][2] = {{10, 10}, {50, 10}, {10, 40}, {50, 40}};
        for (const auto& c : corners) {
            if (inside(x, y, c[0], c[1], 10, 10)) {
                colour = artColour(40 + x - c[0], y - c[1]);
                return true;
            }
        }
        if (inside(x, y, 20, 20, 29, 19)) {
            colour = 0xff00ff7fu;
            return true;
        }
        return false;
    });
}

inline void drawWrappedText(gr::Context* context)
{
    UIScene scene(context);
    context->clear(0xff000000u, true, false, false);
    // "00" is 22 wide with its tracking, "00 11" more: the text wraps at the
    // space, which the font cannot draw and no line keeps.
    scene.run(R"(
_G.res.useFont('digits.dat')
clipText('', '00 11', 30)
local i = 1
while clippedText.lines[i] do
  drawUITextNative({ visible = true, scaleX = 1, scaleY = 1, font = 'digits.dat', x = 4, y = 2 + (i - 1) * 28,
                     text = clippedText.lines[i] }, 0, 0)
  i = i + 1
end
)");
    lua::LuaTable lines = scene.host().getTable("clippedText").getTable("lines");
    ASSERT_EQ("00", lines.getString(1));
    ASSERT_EQ("11", lines.getString(2));
    ASSERT_TRUE(lines.isNil(3));
    gametest::expectFrame(context, [](int x, int y, uint32_t& colour) {
        // "0" is art (0, 0, 10, 12), "1" art (10, 0, 12, 14); each advances
        // by its width and the tracking.
        if (inside(x, y, 4, 2, 10, 12))
            colour = artColour(x - 4, y - 2);
        else if (inside(x, y, 16, 2, 10, 12))
            colour = artColour(x - 16, y - 2);
        else if (inside(x, y, 4, 30, 12, 14))
            colour = artColour(x - 4 + 10, y - 30);
        else if (inside(x, y, 18, 30, 12, 14))
            colour = artColour(x - 18 + 10, y - 30);
        else
            return false;
        return true;
    });
}

} // namespace uigltest
