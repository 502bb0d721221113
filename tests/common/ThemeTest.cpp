/*
 * Drives the theme natives from Lua and checks what they leave in the host's theme and which
 * drawing events reach the recording context. A case describes a theme with theme(), may place the
 * camera with setCamera(), runs a draw native, and reads back sprites, rectangles, clears and the
 * render state. Events pile up until they are cleared, so one draw is told from the next by
 * clearing the list, which theme() also does. The expected positions follow from the sprite sizes
 * set up here and a window of 800 x 600.
 */
#include "DrawingHostFixture.h"

#include "HostFixture.h"

#include <cmath>

namespace
{

using drawtest::Event;

class ThemeTest : public drawtest::DrawingHostTest
{
public:
    void SetUp() override
    {
        DrawingHostTest::SetUp();
        addSprites({{"HILLS", 100, 40, 0, 0}, {"GROUND", 200, 30, 0, 10}, {"CLOUD", 50, 20, 25, 10},
            {"WAVES", 100, 20, 0, 0}});
    }

    // blockTable.themes.t = { colours, bgLayers = {bg}, fgLayers = {fg} }, then
    // setTheme("t").
    void theme(const std::string& bg, const std::string& fg)
    {
        // bg and fg are pasted in as Lua table items, so an empty string gives a side without
        // layers. The theme's own colour is out of range, which the clear colour check relies on.
        run("blockTable = { themes = { t = { color = { r = 300, g = -5, b = 12.7 }, "
            "groundColor = { r = 10, g = 20, b = 30 }, bgLayers = {" +
            bg + "}, fgLayers = {" + fg + "} } } } setTheme('t')");
        m_context.events.clear();
    }

    // The x of each sprite event with this name, in drawing order and as passed to the draw. The
    // window position also needs the state: (x + tx) * sx.
    std::vector<float> spriteXs(const std::string& name)
    {
        std::vector<float> xs;
        for (const Event& e : sprites())
            if (e.what == name)
                xs.push_back(e.x);
        return xs;
    }
};

TEST_F(ThemeTest, DescriptionGivesTheLayersWithTheirDefaults)
{
    // The positional items are name, sprite, parallax, scale, tiled flag and untiled x; speed and
    // wobble go by the keys v and scaleWobbleY. The 'bare' layer has strings for the parallax and
    // the flag and nil for the scale, so all three must fall back.
    theme("{ rect = { r = 263, g = -1, b = 3.9 } }, { 'hills', 'HILLS', 0.5, 2, false, 12, v = 3, scaleWobbleY = 0.1 },"
          "{ 'bare', 'HILLS', 'fast', nil, 'yes' }",
        "{ 'ground', 'GROUND', 0.8, 1.5, water = true, v = -2 }, { 'front', 'NOSUCH' }");
    const auto& bg = host().theme().backgroundLayers();
    const auto& fg = host().theme().foregroundLayers();
    ASSERT_EQ(3u, bg.size());
    ASSERT_EQ(2u, fg.size());
    EXPECT_TRUE(bg[0].plainColour);
    EXPECT_EQ(7, bg[0].r);    // 263: its low byte
    EXPECT_EQ(255, bg[0].g);  // -1: 0xFF
    EXPECT_EQ(3, bg[0].b);
    EXPECT_EQ(255, bg[0].a);  // absent
    EXPECT_FALSE(bg[1].plainColour);
    EXPECT_EQ("hills", bg[1].name);
    EXPECT_EQ("HILLS", bg[1].sprite);
    EXPECT_FLOAT_EQ(0.5f, bg[1].parallax);
    EXPECT_FLOAT_EQ(2.0f, bg[1].layerScale);
    EXPECT_FALSE(bg[1].tiled);
    EXPECT_FLOAT_EQ(12.0f, bg[1].untiledX);
    EXPECT_FLOAT_EQ(3.0f, bg[1].speed);
    EXPECT_FLOAT_EQ(0.1f, bg[1].wobble);
    // Sizes and pivots come from the sprite resource, not from the description.
    EXPECT_FLOAT_EQ(100.0f, bg[1].spriteWidth);
    EXPECT_EQ(255, bg[1].a);
    // Wrongly typed or missing optional values take their defaults.
    EXPECT_FLOAT_EQ(1.0f, bg[2].parallax);
    EXPECT_FLOAT_EQ(1.0f, bg[2].layerScale);
    EXPECT_TRUE(bg[2].tiled);
    EXPECT_FLOAT_EQ(4.0f, bg[2].untiledX);
    EXPECT_TRUE(fg[0].water);
    EXPECT_FLOAT_EQ(30.0f, fg[0].spriteHeight);
    EXPECT_FLOAT_EQ(10.0f, fg[0].pivotY);
    EXPECT_FLOAT_EQ(-2.0f, fg[0].speed);
    EXPECT_FALSE(fg[1].water);
    // The layer stays in the list although no sprite has its name, with a width of 0.
    EXPECT_FLOAT_EQ(0.0f, fg[1].spriteWidth);

    // The clear colour is clamped and truncated: 0x00FF000C.
    run("drawBackgroundNative()");
    // 300 is clamped to 0xFF, -5 to 0, and 12.7 is cut to 0x0C. Layer colours, checked above, take
    // the low byte instead.
    EXPECT_EQ(0x00FF000Cu, host().getBGColor());

    // The theme and its colours are required: an unknown name or an empty color table raises an
    // error, where the optional layer values take defaults.
    EXPECT_NE(std::string::npos, runFailure("setTheme('night')").find("Tried to get value"));
    EXPECT_NE(std::string::npos,
        runFailure("blockTable.themes.odd = { color = {} } setTheme('odd')").find("Tried to get value"));
}

TEST_F(ThemeTest, PlainColourLayers)
{
    struct Case
    {
        int alpha;
        bool filled;
    };
    for (const Case c : {Case{0, false}, Case{128, true}, Case{255, true}}) {
        theme("{ rect = { r = 1, g = 2, b = 3, a = " + std::to_string(c.alpha) + " } }", "");
        // Values the fill must not inherit: with them it would be faint and four times too wide.
        m_context.getRenderState2D().alpha = 0.3f;
        m_context.getRenderState2D().sx = 4.0f;
        run("drawBackgroundNative()");
        const std::vector<Event> r = rects();
        // Alpha 0 records no rectangle at all. The opaque layer is expected as a rectangle here,
        // where the test sets no viewport; the next test covers the clear.
        ASSERT_EQ(c.filled ? 1u : 0u, r.size()) << c.alpha;
        if (!c.filled)
            continue;
        // The shift binds tighter than the or: 128 gives 0x80010203.
        EXPECT_EQ(unsigned(c.alpha) << 24 | 0x010203u, r[0].colour);
        EXPECT_EQ(0.0f, r[0].x);
        EXPECT_EQ(0.0f, r[0].y);
        EXPECT_EQ(800.0f, r[0].width);
        EXPECT_EQ(600.0f, r[0].height);
        // Filled under the default state, which stays.
        EXPECT_EQ(1.0f, r[0].state.alpha);
        EXPECT_EQ(1.0f, m_context.getRenderState2D().alpha);
        EXPECT_EQ(1.0f, m_context.getRenderState2D().sx);
        EXPECT_EQ(0.0f, m_context.getRenderState2D().tx);
    }
}

// Over the whole window an opaque colour layer is a clear, and the layers
// before it, which it would cover, are not drawn; a translucent one is filled
// over them.
TEST_F(ThemeTest, OpaqueColourLayerClearsAndHidesWhatIsBeforeIt)
{
    m_context.setViewport(gr::Rect(0, 0, 800, 600));
    theme("{ 'near', 'HILLS', 0.5 }", "");
    run("drawBackgroundNative()");
    // The near layer's own tile count, the yardstick for both cases below. The camera stays put,
    // so the layer gives the same count when others are added.
    const size_t nearSprites = sprites().size();
    ASSERT_GT(nearSprites, 0u);

    struct Case
    {
        int alpha;
        bool cleared;
    };
    for (const Case c : {Case{255, true}, Case{128, false}}) {
        theme("{ 'far', 'HILLS', 0.2 }, { rect = { r = 1, g = 2, b = 3, a = " + std::to_string(c.alpha) +
                  " } }, { 'near', 'HILLS', 0.5 }",
              "");
        // Layer 0 is the far one, so the cloud has to vanish with its tiles. After the sprite come
        // x, y, speed, scale x, scale y, angle and layer number.
        run("createThemeSprite('c', 'CLOUD', 10, 20, 0, 1, 1, 0, 0)");
        m_context.events.clear();
        run("drawBackgroundNative()");
        const std::vector<Event> clears = m_context.of(Event::CLEAR);
        const std::vector<Event> r = rects();
        if (c.cleared) {
            ASSERT_EQ(1u, clears.size());
            EXPECT_EQ(0xFF010203u, clears[0].colour);
            EXPECT_TRUE(r.empty());
            // Only the layer after it: the far hills and their cloud are hidden.
            EXPECT_EQ(nearSprites, sprites().size());
            // The clear has to be the first event, as it would wipe anything drawn before it.
            EXPECT_EQ(Event::CLEAR, m_context.events.front().kind);
        } else {
            EXPECT_TRUE(clears.empty());
            ASSERT_EQ(1u, r.size());
            EXPECT_EQ(0x80010203u, r[0].colour);
            // The near tiles and the cloud alone make nearSprites + 1; more than that means far
            // tiles were drawn too.
            EXPECT_LT(nearSprites + 1, sprites().size());
        }
    }

    // A viewport smaller than the window: the fill, as it covers only that.
    m_context.setViewport(gr::Rect(0, 0, 400, 600));
    theme("{ rect = { r = 1, g = 2, b = 3 } }", "");
    run("drawBackgroundNative()");
    EXPECT_TRUE(m_context.of(Event::CLEAR).empty());
    EXPECT_EQ(1u, rects().size());
}

TEST_F(ThemeTest, LayerAlphaAppliesToTilesAndThemeSpritesAndIsRestored)
{
    theme("{ 'hills', 'HILLS' }", "");
    // setThemeRectColour takes the layer, then red, green, blue and alpha. On a layer of tiles the
    // alpha goes into the render state: 200 / 255, about 0.78.
    run("createThemeSprite('c', 'CLOUD', 10, 20, 0, 1, 1, 0, 0) setThemeRectColour(0, 255, 255, 255, 200)");
    m_context.getRenderState2D().alpha = 0.3f;
    run("drawBackgroundNative()");
    const std::vector<Event> drawn = sprites();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ("CLOUD", drawn.back().what);
    for (const Event& e : drawn)
        EXPECT_FLOAT_EQ(200.0f / 255.0f, e.state.alpha) << e.what;
    // Back at the default 1, not at the 0.3 set before the draw.
    EXPECT_EQ(1.0f, m_context.getRenderState2D().alpha);

    // Opaque: the state's alpha is not touched.
    run("setThemeRectColour(0, 255, 255, 255, 255)");
    m_context.getRenderState2D().alpha = 0.3f;
    run("drawBackgroundNative()");
    EXPECT_FLOAT_EQ(0.3f, m_context.getRenderState2D().alpha);
}

// The strip starts one tile width plus the scroll phase left of the window and repeats every 100
// layer units up to the far edge. A layer unit is layer scale times world scale pixels, so the end
// is 800 divided by both.
TEST_F(ThemeTest, TilesCoverTheWindowAtTheirParallax)
{
    struct Case
    {
        float parallax, scale, worldScale, left;
        // The whole x passed to the first tile; the fraction cut off goes into translationX. A
        // start of -107.5 splits into -107 and -0.5, which keeps the strip in place.
        float first;
        size_t count;
        float translationX;
    };
    const Case cases[] = {
        // phase fmod(30, 100) = 30: start -130, tiles up to the window's end 800.
        {1, 1, 1, 30, -130, 10, 0},
        // phase fmod(15, 200) = 15: start -107.5 in layer units, end 400.
        {0.5f, 2, 1, 30, -107, 6, -0.5f},
        // World scale 2: end 400 again, one layer unit is 2 pixels.
        {1, 1, 2, 250, -150, 6, 0},
    };
    for (const Case& c : cases) {
        theme("{ 'hills', 'HILLS', " + std::to_string(c.parallax) + ", " + std::to_string(c.scale) + " }", "");
        host().setCamera(c.left, -50, c.worldScale, 1);
        run("drawBackgroundNative()");
        const std::vector<float> xs = spriteXs("HILLS");
        // In the second case -107, -7, 93, 193, 293 and 393 lie before the end at 400, which makes
        // 6 tiles.
        ASSERT_EQ(c.count, xs.size()) << c.parallax;
        for (size_t i = 0; i < xs.size(); ++i)
            EXPECT_FLOAT_EQ(c.first + 100.0f * float(i), xs[i]);
        const Event e = sprites()[0];
        EXPECT_FLOAT_EQ(c.translationX, e.state.tx);
        // The camera's top of -50 moves the layer down 50 world units. The translation is scaled
        // along with the tiles, so at layer scale 2 it is 25.
        EXPECT_FLOAT_EQ(50.0f / c.scale, e.state.ty);
        EXPECT_FLOAT_EQ(c.worldScale * c.scale, e.state.sx);
        // The strip starts at or left of the window's edge and ends at or
        // right of the other.
        EXPECT_LE((xs.front() + e.state.tx) * e.state.sx, 0.0f);
        // The second case ends at (393 + 100 - 0.5) * 2 = 985.
        EXPECT_GE((xs.back() + 100.0f + e.state.tx) * e.state.sx, 800.0f);
    }
}

TEST_F(ThemeTest, ZeroWidthsAndScalesDrawNoTiles)
{
    // An unknown sprite has width 0; a layer scale of 0 and a world scale of 0
    // have no end in layer units. Each must return, drawing no tiles.
    struct Case
    {
        const char* layer;
        float worldScale;
    };
    const Case cases[] = {
        {"{ 'x', 'NOSUCH' }", 1},
        {"{ 'x', 'HILLS', 1, 0 }", 1},
        {"{ 'x', 'HILLS', 0, 0 }", 1},
        {"{ 'x', 'HILLS' }", 0},
    };
    for (const Case& c : cases) {
        theme(c.layer, c.layer);
        host().setCamera(10, 0, c.worldScale, 1);
        // The same description is on both sides, so layer 0 is the background copy and layer 1 the
        // foreground one. A tile loop stepping by a width of 0 would never end.
        run("drawBackgroundNative() drawLayer(0) drawLayer(1) drawForegroundNative()");
        EXPECT_TRUE(spriteXs("HILLS").empty()) << c.layer << " at world scale " << c.worldScale;
    }
}

TEST_F(ThemeTest, DrawLayerSelectsBackgroundThenForeground)
{
    theme("{ 'hills', 'HILLS', 0.5 }", "{ 'ground', 'GROUND', 0.5 }");
    host().setCamera(30, 0, 1, 1);
    struct Case
    {
        float index;
        const char* sprite;
        bool ground;
    };
    // With one layer on each side the valid numbers are 0 and 1, once the fraction is cut towards
    // zero: 1.9 is 1 and -0.5 is 0.
    const Case cases[] = {
        {0, "HILLS", false},
        {0.5f, "HILLS", false},
        {-0.5f, "HILLS", false},
        {1, "GROUND", true},
        {1.9f, "GROUND", true},
        {2, nullptr, false},
        {-1, nullptr, false},
    };
    for (const Case& c : cases) {
        m_context.events.clear();
        run("drawLayer(" + std::to_string(c.index) + ")");
        // The ground fill comes along with the foreground layer, so the rectangle count also tells
        // the two sides apart.
        EXPECT_EQ(c.ground ? 1u : 0u, rects().size()) << c.index;
        if (!c.sprite) {
            EXPECT_TRUE(sprites().empty()) << c.index;
            continue;
        }
        ASSERT_FALSE(sprites().empty()) << c.index;
        for (const Event& e : sprites())
            EXPECT_EQ(c.sprite, e.what) << c.index;
    }
    // Background layers of drawLayer scroll with the camera, not at their
    // parallax: floor(-(100 + fmod(30, 100))) = -130.
    m_context.events.clear();
    run("drawLayer(0)");
    // At the layer's parallax of 0.5 this would be -115.
    EXPECT_FLOAT_EQ(-130.0f, spriteXs("HILLS").front());
    EXPECT_FLOAT_EQ(0.0f, sprites().front().state.tx);
    // Foreground layers at their parallax: -(200 + 15) = -215.
    m_context.events.clear();
    run("drawLayer(1)");
    EXPECT_FLOAT_EQ(-215.0f, spriteXs("GROUND").front());
}

TEST_F(ThemeTest, GroundLineAndFill)
{
    struct Case
    {
        const char* fg;
        float top, worldScale;
        int y;
    };
    // Without layers the ground line is at world y 0. With one it is the sprite's height less its
    // pivot, 20, times the layer scale: 20 * 1.5 = 30 in the fourth case, 20 - 700 = -680 in the
    // last.
    const Case cases[] = {
        {"", -100, 2, 200},                         // floor(-ws * ty0)
        {"", 10.3f, 1, -11},                        // floor(-10.3)
        {"{ 'ground', 'GROUND' }", -100, 2, 240},   // (30 - 10) - ty0 = 120, times 2
        {"{ 'ground', 'GROUND', 1, 1.5 }", 0, 1, 30},
        {"{ 'ground', 'GROUND' }", 700, 1, -680},
    };
    for (const Case& c : cases) {
        theme("", c.fg);
        host().setCamera(0, c.top, c.worldScale, 1);
        run("drawForegroundNative()");
        const std::vector<Event> r = rects();
        ASSERT_EQ(1u, r.size()) << c.fg << " " << c.top;
        EXPECT_EQ(0xFF0A141Eu, r[0].colour);
        EXPECT_EQ(float(c.y), r[0].y) << c.fg << " " << c.top;
        EXPECT_EQ(800.0f, r[0].width);
        // The fill ends at y 601, one pixel past the window: from 200 it is 401 high, and from
        // -680, a line above the window, 1281.
        EXPECT_EQ(float(600 + 1 - c.y), r[0].height);
    }
    // A ground line below the window fills nothing.
    theme("", "");
    host().setCamera(0, -1000, 1, 1);
    run("drawForegroundNative()");
    EXPECT_TRUE(rects().empty());
}

TEST_F(ThemeTest, WaterLayerNeedsTheWaterLevel)
{
    theme("", "{ 'ground', 'GROUND' }, { 'sea', 'WAVES', 1, 2, water = true, scaleWobbleY = 0.5 }");
    // Number 1 is the sea layer, as there are no background layers to count first, so the boat
    // shares the fate of the water.
    run("createThemeSprite('boat', 'CLOUD', 0, 0, 0, 1, 1, 0, 1)");
    host().setCamera(0, -100, 1, 1);
    {
        // Without a level the whole sea layer is skipped, its theme sprite included, while the
        // ground layer and its fill are still drawn.
        hosttest::LogRecorder log;
        run("drawForegroundNative()");
        EXPECT_TRUE(log.contains("Layer marked as water but no objects.waterLevel defined - drawSprite() skipped\n"));
        EXPECT_TRUE(spriteXs("WAVES").empty());
        EXPECT_TRUE(spriteXs("CLOUD").empty());
        EXPECT_FALSE(spriteXs("GROUND").empty());
        EXPECT_EQ(1u, rects().size());
    }
    m_context.events.clear();
    run("objects.waterLevel = 6");
    run("drawForegroundNative()");
    ASSERT_FALSE(spriteXs("WAVES").empty());
    EXPECT_FALSE(spriteXs("CLOUD").empty());
    Event waves{};
    for (const Event& e : sprites())
        if (e.what == "WAVES")
            waves = e;
    // (offset y - ty0) / k, less the water level over k; wobble at level time 0
    // leaves the scale k x ws.
    EXPECT_FLOAT_EQ((0.0f + 100.0f) / 2.0f - 6.0f / 2.0f, waves.state.ty);
    EXPECT_FLOAT_EQ(2.0f, waves.state.sy);
    const std::vector<Event> r = rects();
    // The ground fill, then a second one over the same area that appears only with the water level
    // set. Its alpha of 0xFC is just short of opaque.
    ASSERT_EQ(2u, r.size());
    EXPECT_EQ(0xFC6EA0ACu, r[1].colour);
    EXPECT_EQ(r[0].y, r[1].y);
    EXPECT_EQ(r[0].height, r[1].height);
    EXPECT_EQ(0xFC6EA0ACu, rects().back().colour);
}

TEST_F(ThemeTest, ThemeSpriteLayerNumbers)
{
    theme("{ 'a', 'HILLS' }, { 'b', 'HILLS' }", "{ 'c', 'GROUND' }");
    struct Case
    {
        float number;
        int background, foreground;
    };
    // Background layers are numbered first, so here 2 is the foreground layer. A -1 means that no
    // layer on that side gets the sprite.
    const Case cases[] = {{0, 0, -1}, {1.5f, 1, -1}, {2, -1, 0}, {2.5f, -1, 0}, {-0.5f, 0, -1}};
    for (const Case& c : cases) {
        run("createThemeSprite('s', 'CLOUD', 1, 2, 3, 1, 1, 0, " + std::to_string(c.number) + ")");
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(i == c.background ? 1u : 0u, host().theme().backgroundLayers()[size_t(i)].sprites.size()) << c.number;
        EXPECT_EQ(c.foreground == 0 ? 1u : 0u, host().theme().foregroundLayers()[0].sprites.size()) << c.number;
        // Removed through the same number, so the next case starts from empty layers.
        run("removeThemeSprite('s', " + std::to_string(c.number) + ")");
    }
    // Three layers take the numbers 0 to 2. setThemeRectColour refuses 2, which for theme sprites
    // is the foreground layer, and setThemeForegroundOffsetY refuses 1 when there is a single
    // foreground layer.
    for (const char* code : {"createThemeSprite('s', 'CLOUD', 1, 2, 3, 1, 1, 0, 3)",
             "createThemeSprite('s', 'CLOUD', 1, 2, 3, 1, 1, 0, -1)", "removeThemeSprite('s', 9)",
             "modifyThemeSprite('s', 1, 1, 1, 1, 0, 3)", "setThemeRectColour(2, 1, 1, 1, 1)",
             "setThemeForegroundOffsetY(1, 5)"})
        EXPECT_NE(std::string::npos, runFailure(code).find("theme layer")) << code;
}

// Every native takes the layer from the truncated number: between -1 and 0 is
// layer 0, which after a switch to a theme without background layers is the
// first foreground layer; out of range is an error, or nothing drawn.
TEST_F(ThemeTest, LayerNumbersAreTruncatedAlikeByEveryNative)
{
    theme("{ 'a', 'HILLS' }, { 'b', 'HILLS' }", "{ 'c', 'GROUND' }");
    // Lands in the first background layer and must be gone after the switch: carried over to the
    // new layer 0, it would upset the counts below.
    run("createThemeSprite('old', 'CLOUD', 1, 2, 3, 1, 1, 0, -0.5)");
    theme("", "{ 'c', 'GROUND' }");
    struct Case
    {
        const char* number;
        bool layer;
    };
    // In Lua 0/0 is NaN and 1/0 infinite. C++ leaves converting these to int undefined, so the
    // range has to be decided on the number before it is cut.
    const Case cases[] = {
        {"-0.5", true}, {"-0.99", true}, {"0", true}, {"0.7", true},
        {"-1", false}, {"1", false}, {"0/0", false}, {"1/0", false}, {"-1/0", false},
    };
    // Refers into the current theme's layers, so it must not be used once theme() has set another
    // one.
    const auto& added = host().theme().foregroundLayers()[0].sprites;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const std::string n = c.number;
        const std::string create = "createThemeSprite('s', 'CLOUD', 1, 2, 3, 1, 1, 0, " + n + ")";
        const std::string modify = "modifyThemeSprite('s', 7, 8, 1, 1, 0, " + n + ")";
        const std::string remove = "removeThemeSprite('s', " + n + ")";
        m_context.events.clear();
        run("drawLayer(" + n + ")");
        if (!c.layer) {
            // The natives that change sprites raise an error for such a number, while drawLayer,
            // already run above, must return normally and record nothing.
            for (const std::string& code : {create, modify, remove})
                EXPECT_NE(std::string::npos, runFailure(code).find("No theme layer")) << code;
            EXPECT_TRUE(added.empty());
            EXPECT_TRUE(m_context.events.empty());
            continue;
        }
        EXPECT_EQ(1u, rects().size());
        ASSERT_FALSE(sprites().empty());
        EXPECT_EQ("GROUND", sprites().front().what);
        // The order matters: modify needs the sprite that create added, and remove empties the
        // layer for the next case. An x going from 1 to 7 shows that both reached the same layer.
        run(create);
        run(modify);
        ASSERT_EQ(1u, added.size());
        EXPECT_FLOAT_EQ(7.0f, added[0].x);
        run(remove);
        EXPECT_TRUE(added.empty());
    }

    theme("", "");
    m_context.events.clear();
    // With no foreground layer either, not even the ground fill is drawn.
    run("drawLayer(-0.5) drawLayer(0)");
    EXPECT_TRUE(m_context.events.empty());
    EXPECT_NE(std::string::npos, runFailure("createThemeSprite('s', 'CLOUD', 1, 2, 3, 1, 1, 0, -0.5)")
        .find("No theme layer"));
}

TEST_F(ThemeTest, ThemeSpritesByName)
{
    theme("{ 'a', 'HILLS' }", "");
    // Names need not be unique: each call appends, so there are two sprites called 's'. 'u' asks
    // for a sprite that does not exist.
    run("createThemeSprite('s', 'CLOUD', 1, 0, 5, 1, 1, 0, 0)"
        "createThemeSprite('t', 'CLOUD', 2, 0, 0, 1, 1, 0, 0)"
        "createThemeSprite('s', 'CLOUD', 3, 0, 0, 1, 1, 0, 0)"
        "createThemeSprite('u', 'NOSUCH', 4, 0, 0, 1, 1, 0, 0)");
    // Takes x, y, scale x, scale y, angle and layer, but no speed, so the 5 given at creation
    // stays. An unknown name is ignored without an error.
    run("modifyThemeSprite('s', 10, 11, 2, 3, 0.5, 0) modifyThemeSprite('none', 0, 0, 0, 0, 0, 0)");
    const auto& s = host().theme().backgroundLayers()[0].sprites;
    ASSERT_EQ(4u, s.size());
    EXPECT_FLOAT_EQ(10.0f, s[0].x);
    EXPECT_FLOAT_EQ(11.0f, s[0].y);
    EXPECT_FLOAT_EQ(2.0f, s[0].scaleX);
    EXPECT_FLOAT_EQ(3.0f, s[0].scaleY);
    EXPECT_FLOAT_EQ(0.5f, s[0].angle);
    EXPECT_FLOAT_EQ(5.0f, s[0].speed);
    // Only the first sprite of that name was changed.
    EXPECT_FLOAT_EQ(3.0f, s[2].x);
    EXPECT_FALSE(s[3].sprite);
    // Removes the first match only; the rest close up in order as t, s, u.
    run("removeThemeSprite('s', 0)");
    ASSERT_EQ(3u, s.size());
    EXPECT_EQ("t", s[0].name);
    EXPECT_EQ("s", s[1].name);
    EXPECT_FLOAT_EQ(3.0f, s[1].x);

    // Drawn with their own scale and rotation; a sprite the resource manager
    // lacks is skipped. Window x = (x σ - tx0 p) ws.
    host().setCamera(40, -20, 2, 1);
    run("drawBackgroundNative()");
    const std::vector<float> clouds = spriteXs("CLOUD");
    ASSERT_EQ(2u, clouds.size());
    Event cloud{};
    for (const Event& e : sprites())
        if (e.what == "CLOUD")
            cloud = e;
    // The last cloud drawn is the remaining 's': (3 - 40) * 2 = -74. The recorded x lacks the
    // pivot, so its 25 is added back before the state is applied.
    EXPECT_FLOAT_EQ((3.0f - 40.0f) * 2.0f, (cloud.x + 25.0f + cloud.state.tx) * cloud.state.sx);
    EXPECT_FLOAT_EQ(25.0f, cloud.state.px);

    // A new theme drops every theme sprite, also of the same name.
    theme("{ 'a', 'HILLS' }", "");
    EXPECT_TRUE(host().theme().backgroundLayers()[0].sprites.empty());
}

TEST_F(ThemeTest, ScrollWrapsBackgroundThemeSprites)
{
    // Layer untiled x 4, width 100, scale 1; cloud 50 wide, pivot 25: right
    // limit 4 + 800, left limit 4 - 50 - 55.
    theme("{ 'a', 'HILLS' }", "{ 'f', 'GROUND' }");
    struct Case
    {
        float x, speed;
        float after1, after2;
    };
    // The limits are checked before the move. From -70 the left edge is at -95, inside -101, so
    // the sprite moves to -80; the next step finds the edge at -105 and puts it at 804 + 25 = 829.
    // From 830 the edge is at 805, past 804, so it goes to -101 + 25 = -76. The last case is
    // beyond the left limit but heading right, so it just moves on.
    const Case cases[] = {
        {-70, -10, -80, 829},  // its left edge passes -101 before the second step
        {830, 10, -76, -66},   // past the right limit moving right: back at the left
        {-500, 0, -500, -500}, // no speed, no wrap
        {-500, 10, -490, -480},
    };
    for (const Case& c : cases) {
        run("createThemeSprite('c', 'CLOUD', " + std::to_string(c.x) + ", 0, " + std::to_string(c.speed) +
            ", 1, 1, 0, 0) createThemeSprite('c', 'CLOUD', -5000, 0, 0, 1, 1, 0, 1)");
        // A step of 1, so x changes by exactly the speed.
        host().theme().scrollTheme(1.0f);
        EXPECT_FLOAT_EQ(c.after1, host().theme().backgroundLayers()[0].sprites[0].x) << c.x << " " << c.speed;
        host().theme().scrollTheme(1.0f);
        EXPECT_FLOAT_EQ(c.after2, host().theme().backgroundLayers()[0].sprites[0].x) << c.x << " " << c.speed;
        EXPECT_FLOAT_EQ(-5000.0f, host().theme().foregroundLayers()[0].sprites[0].x);
        // The checks above read sprites[0], so nothing may stay behind for the next case.
        run("removeThemeSprite('c', 0) removeThemeSprite('c', 1)");
    }
}

TEST_F(ThemeTest, DriftAndWobbleFollowTheLevelTime)
{
    theme("{ 'a', 'HILLS', 1, 1, true, 4, v = -30, scaleWobbleY = 0.5 }", "");
    host().setLevelTime(2.0f);
    run("drawBackgroundNative()");
    // Drift fmod(-60, 100) = -60: phase -60 and start -(100 - 60) = -40.
    EXPECT_FLOAT_EQ(-40.0f, spriteXs("HILLS").front());
    // 0.5 * sin(2) + 1 is about 1.45, and it stretches the height only.
    EXPECT_FLOAT_EQ((0.5f * std::sin(2.0f) + 1.0f), sprites().front().state.sy);
    EXPECT_FLOAT_EQ(1.0f, sprites().front().state.sx);
}

class ThemeLoadTest : public hosttest::HostTest
{
};

TEST_F(ThemeLoadTest, SetThemeLoadsTheBlocksFileWhenThereIsNoBlockTable)
{
    writeContent("scripts/blocks.lua",
        "themes = { t = { color = { r = 1, g = 2, b = 3 }, groundColor = { r = 0, g = 0, b = 0 },"
        " bgLayers = { { 'a', 'HILLS' } }, fgLayers = {} } }");
    start();
    // With blockTable gone, setTheme has to read the file: the theme 't' is defined nowhere else
    // in this test.
    run("blockTable = nil setTheme('t')");
    EXPECT_EQ(1u, host().theme().backgroundLayers().size());
    run("drawBackgroundNative()");
    // The file's 1, 2 and 3 with a zero alpha byte.
    EXPECT_EQ(0x00010203u, host().getBGColor());
}

} // namespace
