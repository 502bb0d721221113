#pragma once

#include "game/Anchor.h"
#include "lua/LuaTable.h"

#include <string>

namespace game
{
class Resources;
}
namespace gr
{
class Context;
}
namespace lua
{
class LuaState;
}

// Text wrapping, nine-piece boxes and text items for the scripts' interface,
// in the resource manager's current font. Owns the scripts' "clippedText"
// table, which clipText fills.
class UIText
{
public:
    // context and resources may be null: nothing is measured or drawn.
    UIText(lua::LuaState* state, gr::Context* context, game::Resources* resources);

    UIText(const UIText&) = delete;
    UIText& operator=(const UIText&) = delete;

    // Native "clipText": wraps the localised text into lines narrower than
    // width pixels in the current font; fills clippedText.lines and
    // clippedText.widestLine.
    void clipText(std::string group, std::string id, float width);
    // Raw native "drawBoxNative": box, x, y, w, h, hanchor, vanchor [, colour].
    int drawBox(lua::LuaState* state);
    // Raw native "drawUITextNative": item, dx, dy [, sx, sy [, angle [, scale]]].
    int drawUIText(lua::LuaState* state);
    // Whether a line of text drawn at (x, y) with that scale and anchor in the
    // current font touches the window.
    bool isStringOnScreen(const std::string& text, float x, float y, float sx, float sy, game::Anchor anchor);

    // The table published to the scripts as "clippedText".
    lua::LuaTable& clippedText() { return m_clippedText; }

private:
    lua::LuaState* m_state;
    gr::Context* m_context;
    game::Resources* m_resourceManager;
    lua::LuaTable m_clippedText;
};
