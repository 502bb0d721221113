/*
 * Wraps localised text into lines for the scripts and draws their boxes and text items through the
 * resource manager and the context's 2D render state. Script arguments and table fields are read
 * by the helpers at the top, which put the Lua stack back as they found it. Wrapping and the
 * on-screen test measure in whichever font is current, so the font must be chosen first;
 * drawUIText does so for its item and leaves that font selected. The render state also outlives
 * each call, so what one draw sets, the next one meets unless it sets or resets it.
 */
#include "ui/UIText.h"

#include "scene/Rotation.h"

#include "game/Resources.h"
#include "gr/Context.h"
#include "lang/String.h"
#include "lua/LuaException.h"
#include "lua/LuaState.h"
#include "lua/LuaStackRestore.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{

const unsigned LINE_FEED = 0x0A;
const unsigned SPACE = 0x20;
const unsigned HYPHEN = 0x2D;
const unsigned ZERO_WIDTH_SPACE = 0x200B;

// The word scan in clipText stops at these. A hyphen is then taken into the word before it, while
// the others stay outside.
bool isBreak(unsigned c) { return c == LINE_FEED || c == SPACE || c == HYPHEN || c == ZERO_WIDTH_SPACE; }

// The value when it is a string (not a number), else "".
bool stringField(const lua::LuaTable& table, const char* key, std::string* out)
{
    lua_State* L = table.luaState()->getLuaState();
    // Drops the pushed member on each way out, so the early return leaves nothing on the stack.
    lua::LuaStackRestore guard(L);
    table.pushMember(key);
    if (lua_type(L, -1) != LUA_TSTRING)
        return false;
    // The length is passed along so that text with a zero byte inside is kept whole.
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    out->assign(text, length);
    return true;
}

// On false, out keeps the caller's value, so callers preset it with their default. A string that
// merely looks like a number is refused.
bool numberField(const lua::LuaTable& table, const char* key, float* out)
{
    lua_State* L = table.luaState()->getLuaState();
    lua::LuaStackRestore guard(L);
    table.pushMember(key);
    if (lua_type(L, -1) != LUA_TNUMBER)
        return false;
    *out = float(lua_tonumber(L, -1));
    return true;
}

// TOP/LEFT, changed by the keywords the table gives.
game::Anchor anchorOf(const lua::LuaTable& table)
{
    game::Anchor anchor(game::Anchor::TOP, game::Anchor::LEFT);
    std::string keyword;
    if (stringField(table, "hanchor", &keyword))
        anchor.fromString(keyword.c_str());
    if (stringField(table, "vanchor", &keyword))
        anchor.fromString(keyword.c_str());
    return anchor;
}

// Maps 0..1 to 0..255, cutting the fraction off: 0.5 gives 127.5 and so 127. The negated test also
// sends NaN to 0, before the cast to int.
unsigned colourByte(float v)
{
    const float b = v * 255.0f;
    if (!(b > 0.0f))
        return 0;
    return b >= 255.0f ? 255u : unsigned(int(b));
}

// A missing component counts as 1, so a table holding only red = 0 gives opaque cyan.
float colourComponent(const lua::LuaTable& colour, const char* key)
{
    float v = 1.0f;
    numberField(colour, key, &v);
    return v;
}

// Clamped first because casting a double outside int's range is undefined. NaN comes out as -1e9,
// since both comparisons with it are false.
int toPixel(double v) { return int(std::max(-1e9, std::min(v, 1e9))); }

} // namespace

UIText::UIText(lua::LuaState* state, gr::Context* context, game::Resources* resources)
    : m_state(state), m_context(context), m_resourceManager(resources), m_clippedText(state)
{
}

void UIText::clipText(std::string group, std::string id, float width)
{
    // Wrapped as UTF-32 so that an index is a whole code point and no cut can split a UTF-8
    // sequence. With no resource manager the id itself is wrapped and measures 0 throughout.
    const std::basic_string<unsigned> c =
        lang::string::toUTF32string(m_resourceManager ? m_resourceManager->getString(group, id) : id);
    const int n = int(c.size());
    // Each piece goes to the font alone: a range of the whole text would have
    // the font decode all of it for every measurement.
    const auto widthOf = [&](int from, int to) {
        if (!m_resourceManager)
            return 0;
        return m_resourceManager->getStringWidth(
            lang::string::toUTF8string(c.substr(size_t(from), size_t(to - from))), 0, INT_MAX);
    };
    // Strictly narrower: a piece of exactly 100 pixels does not fit a width of 100.
    const auto fits = [&](int from, int to) { return float(widthOf(from, to)) < width; };
    // The furthest end in [from, to] up to which the line from start fits,
    // c[start..from) being known to fit. A piece is taken never to narrow as
    // it grows: steps that double, then halve, find the end by measuring
    // pieces little longer than a line, however long an unbroken run is.
    const auto reach = [&](int start, int from, int to) {
        int fitting = from;
        // One past the range stands for "nothing has failed yet"; if everything up to the end
        // fits, the halving loop has nothing to do. Example with 40 of 100 characters fitting: 16
        // fits, 48 fails, then 32 and 40 fit, 44, 42 and 41 fail, and 40 is returned.
        int failing = to + 1;
        int step = std::max(16, from - start);
        while (fitting < to) {
            const int probe = to - fitting <= step ? to : fitting + step;
            if (!fits(start, probe)) {
                failing = probe;
                break;
            }
            fitting = probe;
            // Growth stops once the step covers the text, which keeps the doubling from
            // overflowing.
            step = step < n ? step * 2 : step;
        }
        while (failing - fitting > 1) {
            const int middle = fitting + (failing - fitting) / 2;
            if (fits(start, middle))
                fitting = middle;
            else
                failing = middle;
        }
        return fitting;
    };

    // Narrower than isBreak: a hyphen must stay visible and a line feed must end its line, so
    // neither may be skipped between words.
    const auto isSpace = [&](int i) { return c[size_t(i)] == SPACE || c[size_t(i)] == ZERO_WIDTH_SPACE; };
    // Below a width of 0 (or NaN) not even an empty piece fits.
    const bool emptyFits = n > 0 && fits(0, 0);

    // One pass over the words: each is taken onto the line while it fits,
    // and a line ends before the first that does not (or inside a first word
    // too long for any line).
    lua::LuaTable lines(m_state);
    int widest = 0;
    int k = 1;
    int start = 0; // where the line begins
    int last = -1; // the end of the words taken onto it, -1 for none
    int p = 0;     // where the next word begins
    int brk = 0;   // where that word ends, past a hyphen; kept while p < brk
    while (start < n) {
        // When a word is cut or moved to the next line, its known end is kept. Scanning again for
        // each line would make a long unbroken run cost quadratic time.
        if (p >= brk) {
            for (brk = p; brk < n && !isBreak(c[size_t(brk)]);)
                ++brk;
            // A hyphen stays on the line.
            if (brk < n && c[size_t(brk)] == HYPHEN)
                ++brk;
        }
        // Measuring resumes at the last accepted word, which is already known to fit, as reach
        // requires.
        const int reached = reach(start, last >= 0 ? last : start, brk);
        int end = 0;
        int next = 0;
        // An empty word, as before a leading space or line feed, can never fall short of its own
        // end, so a width that takes nothing at all needs the second test.
        if (reached < brk || (brk == start && !emptyFits)) {
            if (last >= 0) {
                // The line stops before the spaces and the rejected word opens the next one. For
                // "ab cd" with room for "ab" only, last is 2 and p is 3, so the space lands on
                // neither line.
                end = last;
                next = p;
            } else {
                // The longest prefix that fits; a first character alone as
                // wide as the line still takes it, so the wrap moves on.
                end = reached == start && c[size_t(start)] != LINE_FEED ? start + 1 : reached;
                next = end;
            }
        } else if (brk == n || c[size_t(brk)] == LINE_FEED) {
            // The line feed is stepped over after the line is stored, so "a", two line feeds and
            // "b" give "a", an empty line and "b". A final line feed adds no empty line.
            end = brk;
            next = brk;
        } else {
            last = brk;
            for (p = brk; p < n && isSpace(p);)
                ++p;
            if (p < n)
                continue;
            // Only spaces were left, so they are dropped and the text is finished.
            end = last;
            next = n;
        }
        lines.setString(k++, lang::string::toUTF8string(c.substr(size_t(start), size_t(end - start))));
        // Measured on the stored piece, without the spaces dropped at the wrap.
        widest = std::max(widest, widthOf(start, end));
        // A line feed ends its line and belongs to none.
        start = next < n && c[size_t(next)] == LINE_FEED ? next + 1 : next;
        last = -1;
        p = start;
    }
    // The published table stays the same object while its lines are replaced by a new table, so a
    // shorter text leaves no old lines behind. Empty text gives no lines and a width of 0.
    m_clippedText.setNumber("widestLine", float(widest));
    m_clippedText.setTable("lines", lines);
}

int UIText::drawBox(lua::LuaState* state)
{
    const int args = state->top();
    const lua::LuaTable box = state->toTable(1);
    const float x = state->toNumber(2);
    const float y = state->toNumber(3);
    const float w = state->toNumber(4);
    const float h = state->toNumber(5);
    const std::string hanchor = state->toString(6);
    const std::string vanchor = state->toString(7);
    if (!m_context || !m_resourceManager)
        return 0;

    // This is the context's own state, where drawUIText leaves its scale and angle; without the
    // reset they would carry over to the box.
    gr::RenderState2D& rs = m_context->getRenderState2D();
    rs.tx = rs.ty = 0.0f;
    rs.sx = rs.sy = 1.0f;
    resetRotation(rs);

    std::string piece[9];
    // The order matters: the code below picks the pieces by index, so a key moved here must be
    // moved there too.
    static const char* const KEYS[9] = {"topMiddle", "bottomMiddle", "left", "right", "topLeft", "topRight",
        "bottomLeft", "bottomRight", "center"};
    bool has[9];
    for (int i = 0; i < 9; ++i)
        has[i] = stringField(box, KEYS[i], &piece[i]);
    // Only the edges' thickness is needed. A missing edge counts as 0 and is not drawn.
    const float tm = has[0] ? float(m_resourceManager->getSpriteHeight(piece[0])) : 0.0f;
    const float bm = has[1] ? float(m_resourceManager->getSpriteHeight(piece[1])) : 0.0f;
    const float l = has[2] ? float(m_resourceManager->getSpriteWidth(piece[2])) : 0.0f;
    const float r = has[3] ? float(m_resourceManager->getSpriteWidth(piece[3])) : 0.0f;

    // x, y, w and h describe the inside of the box, with the border lying around it. A width of
    // 100 shifts by -50 for HCENTER and -100 for RIGHT; any other word means no shift.
    const float ax = hanchor == "HCENTER" ? -w / 2.0f : hanchor == "RIGHT" ? -w : 0.0f;
    const float ay = vanchor == "VCENTER" ? -h / 2.0f : vanchor == "BOTTOM" ? -h : 0.0f;
    // Skips a box wholly above or below the window, border included; there is no such test
    // sideways.
    const float top = std::floor(y - tm + ay);
    if (top > float(m_context->height()) || std::floor(y + h + ay + bm) < 0.0f)
        return 0;

    const float x0 = std::floor(x + ax);
    const float x1 = std::floor(x + w + ax);
    const float y0 = std::floor(y + ay);
    const float y1 = std::floor(y + h + ay);
    using game::Anchor;
    const Anchor topLeft(Anchor::TOP, Anchor::LEFT);
    // Edges are stretched along the box but keep their own thickness.
    if (has[0])
        m_resourceManager->drawSprite(piece[0], x0, top, std::floor(w), std::floor(tm), topLeft);
    if (has[1])
        m_resourceManager->drawSprite(piece[1], x0, y1, std::floor(w), std::floor(bm), topLeft);
    if (has[2])
        m_resourceManager->drawSprite(piece[2], std::floor(x - l + ax), y0, std::floor(l), std::floor(h), topLeft);
    if (has[3])
        m_resourceManager->drawSprite(piece[3], x1, y0, std::floor(r), std::floor(h), topLeft);
    // Corners keep their own size and are anchored by the corner that touches the inside, so they
    // grow outwards.
    if (has[4])
        m_resourceManager->drawSprite(piece[4], x0, y0, Anchor(Anchor::BOTTOM, Anchor::RIGHT));
    if (has[5])
        m_resourceManager->drawSprite(piece[5], x1, y0, Anchor(Anchor::BOTTOM, Anchor::LEFT));
    if (has[6])
        m_resourceManager->drawSprite(piece[6], x0, y1, Anchor(Anchor::TOP, Anchor::RIGHT));
    if (has[7])
        m_resourceManager->drawSprite(piece[7], x1, y1, Anchor(Anchor::TOP, Anchor::LEFT));

    // A colour table takes the place of the centre sprite, even when the box names one.
    if (args >= 8 && state->isTable(8)) {
        const lua::LuaTable colour = state->toTable(8);
        const unsigned argb = colourByte(colourComponent(colour, "alpha")) << 24 |
            colourByte(colourComponent(colour, "red")) << 16 | colourByte(colourComponent(colour, "green")) << 8 |
            colourByte(colourComponent(colour, "blue"));
        rs = gr::RenderState2D();
        m_context->fillRect2D(argb, toPixel(x0), toPixel(y0), toPixel(std::floor(x + w - 1.0f + ax) - x0),
            toPixel(std::floor(y + h - 1.0f + ay) - y0));
    } else if (has[8]) {
        m_resourceManager->drawSprite(piece[8], x0, y0, w, h, topLeft);
    }
    return 0;
}

int UIText::drawUIText(lua::LuaState* state)
{
    const int args = state->top();
    const lua::LuaTable item = state->toTable(1);
    const float dx = state->toNumber(2);
    const float dy = state->toNumber(3);
    // Scale counts only as a pair: with four arguments the lone sx is ignored.
    float sx = args >= 5 ? state->toNumber(4) : 1.0f;
    float sy = args >= 5 ? state->toNumber(5) : 1.0f;
    const float angle = args >= 6 ? state->toNumber(6) : 0.0f;
    const float scale = args >= 7 ? state->toNumber(7) : 1.0f;
    if (!item.getBoolean("visible") || !m_resourceManager)
        return 0;
    sx *= item.getNumber("scaleX") * scale;
    sy *= item.getNumber("scaleY") * scale;
    std::string font;
    // Must come before the on-screen test and the drawing, which both use the current font.
    m_resourceManager->useFont(stringField(item, "font", &font) ? font : std::string("FONT_BASIC"));
    const float itemX = item.getNumber("x");
    const float itemY = item.getNumber("y");

    if (item.isBoolean("clipped") && item.getBoolean("clipped")) {
        const lua::LuaTable lines = item.getTable("lines");
        // Ends at the first nil, so lines after a gap in the numbering are not reached.
        for (int i = 1; !lines.isNil(i); ++i) {
            const lua::LuaTable line = lines.getTable(i);
            const game::Anchor anchor = anchorOf(line);
            const std::string s = m_resourceManager->getString(line.getString("group"), line.getString("text"));
            // Tested where the line itself lies: item x 10, line x 5, scale 2 and dx 3 give 33.
            if (!isStringOnScreen(s, (itemX + line.getNumber("x")) * scale + dx,
                    (itemY + line.getNumber("y")) * scale + dy, sx, sy, anchor))
                continue;
            lua_State* L = m_state->getLuaState();
            lua::LuaStackRestore guard(L);
            // Calls line.draw(line, x, y, sx, sy, angle), hence six arguments. The position is the
            // item's alone, 23 in the example above, and sx and sy already include the item's
            // scale.
            line.pushMember("draw");
            lua::LuaState::pushTable(L, &line);
            lua_pushnumber(L, itemX * scale + dx);
            lua_pushnumber(L, itemY * scale + dy);
            lua_pushnumber(L, sx);
            lua_pushnumber(L, sy);
            lua_pushnumber(L, angle);
            m_state->call(6, 0);
        }
        return 0;
    }

    // Both scales are divisors just below.
    if (!m_context || sx == 0.0f || sy == 0.0f)
        return 0;
    // Divided here because the render state's scale is applied to the position as well: dx 30,
    // item x 10, scale 2 and sx 2 give 25, which lands at 50.
    float x = (dx + itemX * scale) / sx;
    float y = (dy + itemY * scale) / sy;
    // Rounds in units before scaling, so at sx 2 the text moves in steps of two pixels.
    if (item.getBoolean("floorCoordinates")) {
        x = std::floor(x);
        y = std::floor(y);
    }
    gr::RenderState2D& rs = m_context->getRenderState2D();
    float alpha = 1.0f;
    const bool faded = numberField(item, "alpha", &alpha) && alpha < 1.0f;
    if (faded)
        rs.alpha = alpha;
    rs.sx = sx;
    rs.sy = sy;
    setRotation(rs, angle);
    float pivotX = 0.0f;
    float pivotY = 0.0f;
    // A pivot counts only when both halves are numbers; one alone falls back to 0, 0.
    if (!numberField(item, "rotationPivotX", &pivotX) || !numberField(item, "rotationPivotY", &pivotY))
        pivotX = pivotY = 0.0f;
    rs.px = pivotX;
    rs.py = pivotY;
    m_resourceManager->drawString(item.getString("group"), item.getString("text"), x, y, anchorOf(item));
    // Put back so that later draws are not faded too.
    if (faded)
        rs.alpha = 1.0f;
    return 0;
}

bool UIText::isStringOnScreen(const std::string& text, float x, float y, float sx, float sy, game::Anchor anchor)
{
    if (!m_resourceManager || !m_context)
        return false;
    // With ascent 20, descent 5 and y 100, the text spans 100 to 125 for TOP, 80 to 105 for
    // VCENTER, where y is the baseline, and 75 to 100 for BOTTOM.
    const float a = float(m_resourceManager->getFontMaxAscending()) * sy;
    const float d = float(m_resourceManager->getFontMaxDescending()) * sy;
    float top = y;
    float bottom = y + a + d;
    if (anchor.vertical == game::Anchor::VCENTER) {
        top = y - a;
        bottom = y + d;
    } else if (anchor.vertical == game::Anchor::BOTTOM) {
        top = y - a - d;
        bottom = y;
    }
    if (top >= float(m_context->height()) || bottom < 0.0f || x >= float(m_context->width()))
        return false;
    // The width is measured last, only for text the cheaper tests have let through.
    return x + float(m_resourceManager->getStringWidth(text, 0, INT_MAX)) * sx >= 0.0f;
}
