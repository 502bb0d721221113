#include "DrawingHostFixture.h"

#include <cmath>

namespace
{

using drawtest::Event;

class UITextTest : public drawtest::DrawingHostTest
{
public:
    // clippedText.lines as a list, and widestLine.
    std::vector<std::string> lines(float* widest = nullptr)
    {
        lua::LuaTable clipped = host().getTable("clippedText");
        lua::LuaTable l = clipped.getTable("lines");
        std::vector<std::string> out;
        for (int i = 1; !l.isNil(i); ++i)
            out.push_back(l.getString(i));
        EXPECT_EQ(int(out.size()), l.size());
        if (widest)
            *widest = clipped.getNumber("widestLine");
        return out;
    }

    void clip(const std::string& text, float width)
    {
        host().setString("wrapText", text);
        run("clipText('nogroup', wrapText, " + std::to_string(width) + ")");
    }
};

// Every character is 10 pixels wide but 'i' (4) and the zero-width space (0).
TEST_F(UITextTest, ClipTextWraps)
{
    struct Case
    {
        const char* text;
        float width;
        std::vector<std::string> lines;
        float widest;
    };
    const Case cases[] = {
        // The break space is on neither line.
        {"abc de", 35, {"abc", "de"}, 30},
        {"ab cd", 50.5f, {"ab cd"}, 50},
        // A piece fits only when narrower than the width.
        {"ab cd", 50, {"ab", "cd"}, 20},
        // A word wider than the line is cut at the longest prefix that fits.
        {"abcdefgh", 35, {"abc", "def", "gh"}, 30},
        {"xy abcdefgh", 35, {"xy", "abc", "def", "gh"}, 30},
        // Spaces at the end are on no line; before a line feed they stay.
        {"ab  ", 100, {"ab"}, 20},
        {"ab  \ncd", 100, {"ab  ", "cd"}, 40},
        {"ab    \ncd", 55, {"ab", "cd"}, 20},
        // Spaces at the start, and after a line feed, stay.
        {"  ab", 100, {"  ab"}, 40},
        {"ab\n  cd", 100, {"ab", "  cd"}, 40},
        // A hyphen stays at the end of its line.
        {"well-known", 60, {"well-", "known"}, 50},
        {"well-known", 200, {"well-known"}, 100},
        // Line feeds end lines; two give an empty one.
        {"ab\n\ncd", 100, {"ab", "", "cd"}, 20},
        {"ab\n", 100, {"ab"}, 20},
        {"\n", 100, {""}, 0},
        // A zero-width space breaks and is dropped at the break.
        {"ab\xe2\x80\x8b" "cd", 35, {"ab", "cd"}, 20},
        {"ab\xe2\x80\x8b" "cd", 100, {"ab\xe2\x80\x8b" "cd"}, 40},
        // Code points, not bytes, are measured and cut.
        {"\xc3\xa9\xc3\xa9 \xc3\xbc", 25, {"\xc3\xa9\xc3\xa9", "\xc3\xbc"}, 20},
        {"\xc3\xa9\xc3\xa9\xc3\xa9", 25, {"\xc3\xa9\xc3\xa9", "\xc3\xa9"}, 20},
        {"", 100, {}, 0},
        // Narrower than one character: each line still takes one, so the
        // wrap ends.
        {"abc", 5, {"a", "b", "c"}, 10},
        {"ab cd", 0, {"a", "b", " ", "c", "d"}, 10},
        {"a\nb", -1, {"a", "b"}, 10},
        {"\n\n", 0, {"", ""}, 0},
        {"iii", 9, {"ii", "i"}, 8},
    };
    for (const Case& c : cases) {
        clip(c.text, c.width);
        float widest = -1;
        EXPECT_EQ(c.lines, lines(&widest)) << '"' << c.text << "\" in " << c.width;
        EXPECT_EQ(c.widest, widest) << '"' << c.text << "\" in " << c.width;
    }
}

// 16,000 characters, with and without spaces, in one and two-byte UTF-8: the
// font measures each character a few times, never the whole text per width.
TEST_F(UITextTest, ClipTextMeasuresLongTextsPieceByPiece)
{
    const auto repeat = [](const std::string& piece, int times) {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += piece;
        return out;
    };
    const std::string e = "\xc3\xa9";
    const std::string word = e + e + "\xe2\x82\xac";
    struct Case
    {
        std::string text;
        std::vector<std::string> lines;
        float widest;
    };
    const Case cases[] = {
        {repeat("abcd ", 3200), std::vector<std::string>(1600, "abcd abcd"), 90},
        {repeat(word + " ", 4000), std::vector<std::string>(2000, word + " " + word), 70},
        {repeat(e, 16000), [&] {
             std::vector<std::string> l(1777, repeat(e, 9));
             l.push_back(repeat(e, 7));
             return l;
         }(), 90},
        {repeat("x", 16000), [&] {
             std::vector<std::string> l(1777, repeat("x", 9));
             l.push_back(repeat("x", 7));
             return l;
         }(), 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 12));
        drawtest::FixedFont::measuredBytes = 0;
        clip(c.text, 95);
        float widest = 0;
        const std::vector<std::string> got = lines(&widest);
        ASSERT_EQ(c.lines.size(), got.size());
        EXPECT_EQ(c.lines, got);
        EXPECT_EQ(c.widest, widest);
        EXPECT_LT(drawtest::FixedFont::measuredBytes, 32 * c.text.size());
    }
}

TEST_F(UITextTest, ClipTextUsesTheLocalisedTextAndReplacesTheLines)
{
    clip("one two three", 55);
    EXPECT_EQ((std::vector<std::string>{"one", "two", "three"}), lines());
    lua::LuaTable first = host().getTable("clippedText").getTable("lines");
    clip("four", 100);
    EXPECT_EQ((std::vector<std::string>{"four"}), lines());
    // The earlier table is left as it was: a new one took its place.
    EXPECT_EQ("three", first.getString(3));
}

class BoxTest : public UITextTest
{
public:
    void SetUp() override
    {
        UITextTest::SetUp();
        addSprites({{"TM", 1, 6, 0, 0}, {"BM", 1, 4, 0, 0}, {"L", 5, 1, 0, 0}, {"R", 7, 1, 0, 0}, {"TL", 5, 6, 0, 0},
            {"TR", 7, 6, 0, 0}, {"BL", 5, 4, 0, 0}, {"BR", 7, 4, 0, 0}, {"C", 1, 1, 0, 0}});
        run("box = { topMiddle = 'TM', bottomMiddle = 'BM', left = 'L', right = 'R', topLeft = 'TL',"
            " topRight = 'TR', bottomLeft = 'BL', bottomRight = 'BR', center = 'C' }");
    }
};

TEST_F(BoxTest, NinePiecesAroundTheBox)
{
    struct Piece
    {
        const char* name;
        float x, y, width, height;
    };
    // Box (100, 50, 80, 40): top 44, X0 100, X1 180, Y0 50, Y1 90. Corners are
    // placed by their anchors, so the quads start at their top-left.
    const Piece expected[] = {
        {"TM", 100, 44, 80, 6},
        {"BM", 100, 90, 80, 4},
        {"L", 95, 50, 5, 40},
        {"R", 180, 50, 7, 40},
        {"TL", 95, 44, 5, 6},
        {"TR", 180, 44, 7, 6},
        {"BL", 95, 90, 5, 4},
        {"BR", 180, 90, 7, 4},
        {"C", 100, 50, 80, 40},
    };
    struct Case
    {
        const char* anchors;
        float dx, dy;
    };
    const Case cases[] = {
        {"'LEFT', 'TOP'", 0, 0},
        {"'HCENTER', 'VCENTER'", -40, -20},
        {"'RIGHT', 'BOTTOM'", -80, -40},
        // Exact keywords only.
        {"'right', 'bottom'", 0, 0},
    };
    for (const Case& c : cases) {
        m_context.events.clear();
        gr::RenderState2D& rs = m_context.getRenderState2D();
        rs.tx = 30;
        rs.sx = 3;
        rs.angle = 1;
        rs.m01 = 0.5f;
        rs.alpha = 0.5f;
        rs.px = 2;
        run(std::string("drawBoxNative(box, 100.7, 50.2, 80, 40, ") + c.anchors + ")");
        const std::vector<Event> drawn = sprites();
        ASSERT_EQ(9u, drawn.size()) << c.anchors;
        for (size_t i = 0; i < 9; ++i) {
            const Piece& p = expected[i];
            EXPECT_EQ(p.name, drawn[i].what) << c.anchors;
            // The centre is placed at the floored corner but stretched to the
            // exact size.
            EXPECT_FLOAT_EQ(p.x + c.dx, drawn[i].x) << p.name << " " << c.anchors;
            EXPECT_FLOAT_EQ(p.y + c.dy, drawn[i].y) << p.name << " " << c.anchors;
            EXPECT_FLOAT_EQ(p.width, drawn[i].width) << p.name;
            EXPECT_FLOAT_EQ(p.height, drawn[i].height) << p.name;
            EXPECT_EQ(0.0f, drawn[i].state.tx);
            EXPECT_EQ(1.0f, drawn[i].state.sx);
            EXPECT_EQ(0.0f, drawn[i].state.angle);
            EXPECT_EQ(0.0f, drawn[i].state.m01);
            // Alpha and pivot stay.
            EXPECT_EQ(0.5f, drawn[i].state.alpha);
            EXPECT_EQ(2.0f, drawn[i].state.px);
        }
    }
}

TEST_F(BoxTest, ColourFillsTheCentreOnePixelShort)
{
    run("drawBoxNative(box, 100, 50, 80, 40, 'LEFT', 'TOP', { red = 1, green = 0.5, blue = 0, alpha = 'x' })");
    const std::vector<Event> r = rects();
    ASSERT_EQ(1u, r.size());
    EXPECT_EQ(0xFFFF7F00u, r[0].colour);
    EXPECT_EQ(100.0f, r[0].x);
    EXPECT_EQ(50.0f, r[0].y);
    EXPECT_EQ(79.0f, r[0].width);
    EXPECT_EQ(39.0f, r[0].height);
    EXPECT_EQ(1.0f, r[0].state.alpha);
    for (const Event& e : sprites())
        EXPECT_NE("C", e.what);
    EXPECT_EQ(8u, sprites().size());

    // Not a table in eighth place: the centre sprite again.
    m_context.events.clear();
    run("drawBoxNative(box, 100, 50, 80, 40, 'LEFT', 'TOP', 5)");
    EXPECT_TRUE(rects().empty());
    EXPECT_EQ("C", sprites().back().what);
}

TEST_F(BoxTest, BoxesOffTheWindowDrawNothing)
{
    struct Case
    {
        float y;
        bool drawn;
    };
    // The top edge includes the top piece (6), the bottom one the bottom
    // piece (4); the window is 600 high.
    const Case cases[] = {
        {616, false}, // top 610 > 600: the corners go too
        {606, true},  // top 600
        {-50, false}, // floor(-50 + 40 + 4) < 0
        {-44, true},
        {-44.5f, false},
    };
    for (const Case& c : cases) {
        m_context.events.clear();
        run("drawBoxNative(box, 100, " + std::to_string(c.y) + ", 80, 40, 'LEFT', 'TOP', {})");
        EXPECT_EQ(c.drawn ? 8u : 0u, sprites().size()) << c.y;
        EXPECT_EQ(c.drawn ? 1u : 0u, rects().size()) << c.y;
    }
    // Only string values name pieces.
    m_context.events.clear();
    run("drawBoxNative({ topMiddle = 7, center = 'C', left = true }, 0, 0, 10, 10, 'LEFT', 'TOP')");
    ASSERT_EQ(1u, sprites().size());
    EXPECT_EQ("C", sprites()[0].what);
    EXPECT_NE("<no exception>", runFailure("drawBoxNative(box, 0, 0, 10, 10, 'LEFT')"));
}

TEST_F(UITextTest, PlainTextItem)
{
    run("item = { visible = true, scaleX = 1, scaleY = 1, x = 5, y = 7, text = 'hello' }");
    m_context.getRenderState2D().alpha = 0.3f;
    run("drawUITextNative(item, 10, 20)");
    std::vector<Event> s = strings();
    ASSERT_EQ(1u, s.size());
    EXPECT_EQ("hello", s[0].what);
    EXPECT_FLOAT_EQ(15.0f, s[0].x);
    EXPECT_FLOAT_EQ(27.0f, s[0].y);
    // No alpha of its own: the state's is left alone.
    EXPECT_FLOAT_EQ(0.3f, s[0].state.alpha);
    EXPECT_FLOAT_EQ(0.3f, m_context.getRenderState2D().alpha);

    struct Case
    {
        const char* alpha;
        float drawnAt, after;
    };
    const Case cases[] = {{"0.5", 0.5f, 1.0f}, {"1", 0.3f, 0.3f}, {"'0.5'", 0.3f, 0.3f}};
    for (const Case& c : cases) {
        m_context.events.clear();
        m_context.getRenderState2D().alpha = 0.3f;
        run(std::string("item.alpha = ") + c.alpha + " drawUITextNative(item, 10, 20)");
        ASSERT_EQ(1u, strings().size());
        EXPECT_FLOAT_EQ(c.drawnAt, strings()[0].state.alpha) << c.alpha;
        EXPECT_FLOAT_EQ(c.after, m_context.getRenderState2D().alpha) << c.alpha;
    }

    m_context.events.clear();
    run("item.visible = false drawUITextNative(item, 10, 20) item.visible = nil drawUITextNative(item, 10, 20)");
    EXPECT_TRUE(strings().empty());
}

TEST_F(UITextTest, TextItemScaleRotationAndPivot)
{
    run("item = { visible = 1, scaleX = 1.5, scaleY = 1, x = 5, y = 7, text = 't', hanchor = 'RIGHT',"
        " rotationPivotX = 3, rotationPivotY = 4 }");
    run("drawUITextNative(item, 10, 20, 2, 3, 0.5, 2)");
    ASSERT_EQ(1u, strings().size());
    Event e = strings()[0];
    // sx = 2 x 1.5 x 2, sy = 3 x 1 x 2; the position is divided by them.
    EXPECT_FLOAT_EQ(6.0f, e.state.sx);
    EXPECT_FLOAT_EQ(6.0f, e.state.sy);
    EXPECT_FLOAT_EQ(20.0f / 6.0f, e.x);
    EXPECT_FLOAT_EQ(34.0f / 6.0f, e.y);
    EXPECT_FLOAT_EQ(0.5f, e.state.angle);
    EXPECT_FLOAT_EQ(std::cos(0.5f), e.state.m00);
    EXPECT_FLOAT_EQ(std::sin(0.5f), e.state.m01);
    EXPECT_FLOAT_EQ(-std::sin(0.5f), e.state.m10);
    EXPECT_FLOAT_EQ(3.0f, e.state.px);
    EXPECT_FLOAT_EQ(4.0f, e.state.py);

    m_context.events.clear();
    run("item.floorCoordinates = true item.rotationPivotY = 'x' drawUITextNative(item, 10, 20, 2, 3, 0.5, 2)");
    e = strings()[0];
    EXPECT_FLOAT_EQ(3.0f, e.x);
    EXPECT_FLOAT_EQ(5.0f, e.y);
    EXPECT_FLOAT_EQ(0.0f, e.state.px);

    // Four arguments are not enough for a scale: both stay 1.
    m_context.events.clear();
    run("item.scaleX = 1 drawUITextNative(item, 10, 20, 5)");
    EXPECT_FLOAT_EQ(1.0f, strings()[0].state.sx);

    EXPECT_NE(std::string::npos, runFailure("item.vanchor = 'MIDDLE' drawUITextNative(item, 0, 0)").find("Invalid anchor"));
}

TEST_F(UITextTest, ClippedItemCallsTheDrawOfVisibleLines)
{
    run(R"(
calls = {}
local function record(line, x, y, sx, sy, angle)
  calls[#calls + 1] = { text = line.text, x = x, y = y, sx = sx, sy = sy, angle = angle }
end
item = { visible = true, clipped = true, scaleX = 1, scaleY = 1, x = 5, y = 7, lines = {
  { x = 0, y = -100, text = 'gone', draw = record },
  { x = 3, y = 10, text = 'here', draw = record },
  { x = 900, y = 10, text = 'right', draw = record },
  { x = -40, y = 10, text = 'left', draw = record, hanchor = 'RIGHT' },
} }
drawUITextNative(item, 10, 20, 1, 1, 0.25)
)");
    lua::LuaTable calls = host().getTable("calls");
    ASSERT_EQ(2, calls.size());
    EXPECT_EQ("here", calls.getTable(1).getString("text"));
    // The item's position, not the line's.
    EXPECT_FLOAT_EQ(15.0f, calls.getTable(1).getNumber("x"));
    EXPECT_FLOAT_EQ(27.0f, calls.getTable(1).getNumber("y"));
    EXPECT_FLOAT_EQ(0.25f, calls.getTable(1).getNumber("angle"));
    // 5 - 40 + 10 = -25, 40 pixels of text: it reaches the window.
    EXPECT_EQ("left", calls.getTable(2).getString("text"));
    EXPECT_TRUE(strings().empty());

    EXPECT_NE("<no exception>",
        runFailure("item.lines = { { x = 0, y = 0, text = 'x', draw = 5 } } drawUITextNative(item, 0, 0)"));
}

TEST_F(UITextTest, StringOnScreen)
{
    using game::Anchor;
    struct Case
    {
        float x, y, sx, sy;
        int vertical;
        bool on;
    };
    // "abc" is 30 wide; ascent 8, descent 2; window 800 x 600.
    const Case cases[] = {
        {0, 0, 1, 1, Anchor::TOP, true},
        {0, 600, 1, 1, Anchor::TOP, false},
        {0, 599.9f, 1, 1, Anchor::TOP, true},
        {0, -10, 1, 1, Anchor::TOP, true},
        {0, -10.1f, 1, 1, Anchor::TOP, false},
        {0, -20, 1, 2, Anchor::TOP, true},
        {0, -20.5f, 1, 2, Anchor::TOP, false},
        {0, -2, 1, 1, Anchor::VCENTER, true},
        {0, -2.1f, 1, 1, Anchor::VCENTER, false},
        {0, 608, 1, 1, Anchor::VCENTER, false},
        {0, 607.9f, 1, 1, Anchor::VCENTER, true},
        {0, 0, 1, 1, Anchor::BOTTOM, true},
        {0, -0.1f, 1, 1, Anchor::BOTTOM, false},
        {0, 610, 1, 1, Anchor::BOTTOM, false},
        {0, 609.9f, 1, 1, Anchor::BOTTOM, true},
        {0, -10, 1, 1, Anchor::BASELINE, true},
        {800, 0, 1, 1, Anchor::TOP, false},
        {799.9f, 0, 1, 1, Anchor::TOP, true},
        {-30, 0, 1, 1, Anchor::TOP, true},
        {-30.5f, 0, 1, 1, Anchor::TOP, false},
        {-60, 0, 2, 1, Anchor::TOP, true},
        {-61, 0, 2, 1, Anchor::TOP, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.on, host().uiText().isStringOnScreen("abc", c.x, c.y, c.sx, c.sy, Anchor(c.vertical, Anchor::RIGHT)))
            << c.x << ", " << c.y << " scale " << c.sx << " x " << c.sy << " vertical " << c.vertical;
    }
}

} // namespace
