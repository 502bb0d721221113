#pragma once

// The pixel checks both OpenGL back ends run: a sheet's sprite and bitmap-font
// strings drawn from tool-built content through the context's 2D batcher and
// read back from the frame.

#include "ContentFixtures.h"
#include "GameTestSupport.h"

#include "game/BitmapFont.h"
#include "game/LabelPool.h"
#include "game/LuaResources.h"
#include "game/SystemFont.h"
#include "game/SpriteSheet.h"
#include "lua/LuaState.h"
#include "gr/Context.h"
#include "io/ByteArrayOutputStream.h"
#include "platform/TextRenderer.h"

#include <cstdlib>
#include <filesystem>

namespace gametest
{

// The tool-built content in a temporary bundle root, with the engine's
// shader folder linked in as data/.
class GLContent : public Bundle
{
public:
    GLContent()
    {
        buildContent(path());
        std::filesystem::create_directory_symlink(std::string(TUMBLE_TEST_DATA) + "/../../../data", file("data"));
    }
};

// The frame as 0xAARRGGBB, top row first.
inline std::vector<uint32_t> captureFrame(gr::Context* context)
{
    context->flush();
    io::ByteArrayOutputStream out;
    context->capture(out, io::RAW);
    const std::vector<unsigned char>& b = out.data();
    std::vector<uint32_t> frame(b.size() / 4);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = uint32_t(b[i * 4 + 3]) << 24 | uint32_t(b[i * 4]) << 16 | uint32_t(b[i * 4 + 1]) << 8 | b[i * 4 + 2];
    return frame;
}

inline bool nearRGB(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(int(a >> shift & 0xff) - int(b >> shift & 0xff)) > tolerance)
            return false;
    }
    return true;
}

// Every pixel of the frame is expected(x, y) (which returns false for black).
inline void expectFrame(gr::Context* context, const std::function<bool(int, int, uint32_t&)>& expected)
{
    const std::vector<uint32_t> frame = captureFrame(context);
    const int w = context->width();
    ASSERT_EQ(size_t(w) * size_t(context->height()), frame.size());
    int failures = 0;
    for (int y = 0; y < context->height(); ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t colour = 0xff000000u;
            expected(x, y, colour);
            const uint32_t got = frame[size_t(y) * size_t(w) + size_t(x)];
            if (!nearRGB(colour, got, 1) && failures++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << got << ", expected " << colour;
        }
    }
}

inline bool inside(int x, int y, int left, int top, int width, int height)
{
    return x >= left && x < left + width && y >= top && y < top + height;
}

inline void drawSheetSprite(gr::Context* context)
{
    lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(context, "sheet.dat");
    context->clear(0xff000000u, true, false, false);
    // WIDE is 40 x 21 with pivot (10, 20): its top-left corner lands at (40, 20).
    sheet->getSprite("WIDE")->draw(context, 50, 40, game::Anchor(game::Anchor::VPIVOT, game::Anchor::HPIVOT));
    expectFrame(context, [](int x, int y, uint32_t& colour) {
        if (!inside(x, y, 40, 20, 40, 21))
            return false;
        colour = artColour(x - 40, y - 20);
        return true;
    });
}

inline void drawCutFontString(gr::Context* context)
{
    lang::Ptr<game::BitmapFont> font = new game::BitmapFont(context, "digits.dat");
    context->clear(0xff000000u, true, false, false);
    // "0" is art (0, 0, 10, 12) with ascent 10, "1" art (10, 0, 12, 14); tracking 2.
    font->drawString(context, "01", 10, 30, game::Anchor(game::Anchor::BASELINE, game::Anchor::LEFT));
    expectFrame(context, [](int x, int y, uint32_t& colour) {
        if (inside(x, y, 10, 20, 10, 12))
            colour = artColour(x - 10, y - 20);
        else if (inside(x, y, 22, 20, 12, 14))
            colour = artColour(x - 22 + 10, y - 20);
        else
            return false;
        return true;
    });
}

inline void drawBakedFontString(gr::Context* context)
{
    lang::Ptr<game::BitmapFont> font = new game::BitmapFont(context, "font.dat");
    context->clear(0xff000000u, true, false, false);
    font->drawString(context, "HI", 4, 4, game::Anchor(game::Anchor::TOP, game::Anchor::LEFT));
    const game::Sprite* h = font->getGlyph('H');
    const game::Sprite* i = font->getGlyph('I');
    const int baseline = 4 + font->getMaxAscending();
    const int hTop = baseline - h->getPivotY();
    const int iLeft = 4 + h->getWidth() + font->getTracking();
    const int iTop = baseline - i->getPivotY();
    const std::vector<uint32_t> frame = captureFrame(context);
    const int w = context->width();
    int inked = 0;
    int strays = 0;
    for (int y = 0; y < context->height(); ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t c = frame[size_t(y) * size_t(w) + size_t(x)];
            const bool ink = inside(x, y, 4, hTop, h->getWidth(), h->getHeight()) ||
                inside(x, y, iLeft, iTop, i->getWidth(), i->getHeight());
            // White glyphs on black: grey levels only, and only inside the glyph cells.
            EXPECT_TRUE(nearRGB(c, (c & 0xff) * 0x010101u, 1)) << x << "," << y;
            if (!ink && (c & 0xffffff) != 0)
                ++strays;
            if (ink && (c & 0xff) >= 0x80)
                ++inked;
        }
    }
    EXPECT_EQ(0, strays);
    // The three stems of H and I cover at least one pixel of every row mostly.
    EXPECT_GE(inked, 3 * h->getHeight());
}

inline void runLua(lua::LuaState& state, const std::string& code)
{
    state.compile(code.data(), int(code.size()), "test", nullptr);
}

// A script loads the art sheet, draws a sprite, captures the frame as a sprite
// and draws that back, then releases the sheet: the names draw nothing after,
// nor does a sprite the host kept.
inline void drawSheetFromScript(gr::Context* context)
{
    lua::LuaState state;
    game::LuaResources res(&state, context);
    const auto wideAt40x20 = [](int x, int y, uint32_t& colour) {
        if (!inside(x, y, 40, 20, 40, 21))
            return false;
        colour = artColour(x - 40, y - 20);
        return true;
    };
    const auto black = [](int, int, uint32_t&) { return false; };

    context->clear(0xff000000u, true, false, false);
    runLua(state, "res.setPath('') res.createSpriteSheet('sheet.dat') res:drawSprite('WIDE', 50, 40)");
    expectFrame(context, wideAt40x20);
    lang::Ptr<game::Sprite> kept = res.getResources().getSprite("WIDE");

    runLua(state, "res.captureSprite('shot')");
    context->clear(0xff000000u, true, false, false);
    expectFrame(context, black);
    runLua(state, "res.drawSprite('shot', 0, 0, 'TOP', 'LEFT')");
    expectFrame(context, wideAt40x20);

    context->clear(0xff000000u, true, false, false);
    runLua(state, "res.releaseSpriteSheet('sheet.dat') res.drawSprite('WIDE', 50, 40)");
    kept->draw(context, 50, 40, game::Anchor(game::Anchor::VPIVOT, game::Anchor::HPIVOT));
    expectFrame(context, black);
    EXPECT_TRUE(kept->isReleased());
    runLua(state, "w, h = res.getSpriteBounds('WIDE')");
    EXPECT_EQ(0.f, state.globals().getNumber("w"));
}

// A frame captured into a registered sheet whose image is smaller than the
// frame: the image takes the frame's top-left part, and the rest is dropped.
inline void captureIntoASmallerSheet(gr::Context* context)
{
    lua::LuaState state;
    game::LuaResources res(&state, context);
    const int w = 64, h = 32;
    ASSERT_LT(w, context->width());
    ASSERT_LT(h, context->height());
    // Opaque blue before the capture, so that a capture that does nothing shows.
    const std::vector<uint32_t> blue(size_t(w) * size_t(h), 0xFF0000FFu);
    lang::Ptr<gr::Image> image = context->createImage(w, h, 0, gr::SurfaceFormat::A8R8G8B8, gr::Context::USAGE_STATIC);
    image->blt(0, 0, blue.data(), w * 4, 0, w, h, gr::SurfaceFormat::A8R8G8B8);
    lang::Ptr<game::SpriteSheet> small = new game::SpriteSheet(image.get());
    small->createSprite("SHOT_CUT", 0, 0, w, h, 0, 0);
    res.getResources().addSpriteSheet("small", small.get());

    context->clear(0xff000000u, true, false, false);
    runLua(state, "res.setPath('') res.createSpriteSheet('sheet.dat') res:drawSprite('WIDE', 50, 40)");
    runLua(state, "res.captureSprite('small')");
    context->clear(0xff000000u, true, false, false);
    runLua(state, "res.drawSprite('SHOT_CUT', 0, 0, 'TOP', 'LEFT')");
    // WIDE covered (40, 20) to (80, 41); the image holds x < 64, y < 32 of it.
    expectFrame(context, [](int x, int y, uint32_t& colour) {
        if (!inside(x, y, 40, 20, 24, 12))
            return false;
        colour = artColour(x - 40, y - 20);
        return true;
    });
}

// res.createSystemFont with a, r, g, b = 255, 255, 0, 0 draws opaque red.
inline void drawRedSystemFontFromScript(gr::Context* context)
{
    lua::LuaState state;
    game::LuaResources res(&state, context);
    context->clear(0xff000000u, true, false, false);
    runLua(state, "res.createSystemFont('red', 'DejaVu Sans', 24, 255, 255, 0, 0) res.useFont('red') "
                  "res.drawString('', 'H', 10, 10)");
    const std::vector<uint32_t> frame = captureFrame(context);
    int solid = 0, others = 0;
    for (uint32_t c : frame) {
        others += (c & 0xffff) != 0;
        solid += (c & 0xffffff) == 0xff0000u;
    }
    EXPECT_EQ(0, others);
    EXPECT_GT(solid, 2 * 15) << "the stems of H";
}

// A system-font label in opaque red on black, compared with the coverage
// the platform renders for the same text. exactEdges: the back end blends with
// straight alpha, so an edge pixel is the colour times its coverage.
inline void drawSystemFontLabel(gr::Context* context, bool exactEdges)
{
    const int left = 10, y = 20;
    lang::Ptr<game::SystemFont> font = new game::SystemFont(context, "DejaVu Sans", 24, int(0xffff0000u), 0);
    lang::Ptr<platform::TextFont> reference = platform::TextRenderer::system().findFont("DejaVu Sans", 24);
    ASSERT_TRUE(reference);
    const platform::TextSize box = reference->measure("Hg");
    const int w = int(box.width + 1), h = int(box.height + 1);
    const int top = y - font->getLeading();
    std::vector<unsigned char> coverage(size_t(w) * size_t(h) * 4);
    reference->render("Hg", platform::TextColour{1, 0, 0, 1}, w, h, coverage.data(), w * 4);

    std::vector<uint32_t> frames[2];
    for (std::vector<uint32_t>& frame : frames) {
        context->clear(0xff000000u, true, false, false);
        font->drawString(context, "Hg", float(left) + 0.75f, float(y) + 0.5f,
            game::Anchor(game::Anchor::TOP, game::Anchor::LEFT));
        frame = captureFrame(context);
    }
    EXPECT_EQ(1, game::LabelPool::instance().size());
    EXPECT_EQ(frames[0], frames[1]);

    const std::vector<uint32_t>& frame = frames[0];
    const int width = context->width();
    int solid = 0, failures = 0;
    for (int py = 0; py < context->height(); ++py) {
        for (int px = 0; px < width; ++px) {
            const uint32_t c = frame[size_t(py) * size_t(width) + size_t(px)];
            const int red = int(c >> 16 & 0xff);
            unsigned alpha = 0;
            if (inside(px, py, left, top, w, h))
                alpha = coverage[(size_t(py - top) * size_t(w) + size_t(px - left)) * 4 + 3];
            bool ok = (c & 0xffff) == 0;
            if (alpha == 0)
                ok = ok && red == 0;
            else if (alpha == 255)
                ok = ok && red == 255;
            else
                ok = ok && (exactEdges ? std::abs(red - int(alpha)) <= 2 : red >= int(alpha) - 2);
            solid += alpha == 255;
            if (!ok && failures++ < 5)
                ADD_FAILURE() << "pixel (" << px << ", " << py << ") is " << std::hex << c << " for coverage " << alpha;
        }
    }
    // The stems of H alone are solid over most of the cap height.
    EXPECT_GT(solid, 2 * 15);
}

} // namespace gametest
