#pragma once

// A script host over a context that records what is drawn: every sprite quad
// with the whole 2D render state it was queued under, every filled rectangle
// and every string, with sprites cut from a sheet made here and a font of
// fixed character widths.

#include "GameLua.h"
#include "particles/Particles.h"
#include "game/IFont.h"
#include "game/LuaResources.h"
#include "game/SpriteSheet.h"
#include "gr/FakeContext.h"
#include "gr/Image.h"
#include "io/TempFolder.h"
#include "io/detail.h"
#include "lang/String.h"
#include "lang/log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace drawtest
{

struct Event
{
    enum Kind
    {
        SPRITE,
        RECT,
        STRING,
        CLEAR
    };
    Kind kind;
    // The sprite's sheet image name or the string drawn.
    std::string what;
    float x = 0, y = 0, width = 0, height = 0;
    unsigned colour = 0;
    gr::RenderState2D state;
};

class DrawingContext : public grtest::FakeContext
{
public:
    std::vector<Event> events;

    void fillRect2D(unsigned colour, int x, int y, int width, int height) override
    {
        Event e{Event::RECT, "", float(x), float(y), float(width), float(height), colour, getRenderState2D()};
        events.push_back(e);
    }
    // Colour clears only.
    void clear(unsigned colour, bool colourBuffer, bool, bool) override
    {
        if (colourBuffer)
            events.push_back(Event{Event::CLEAR, "", 0, 0, 0, 0, colour, getRenderState2D()});
    }
    std::vector<Event> of(Event::Kind kind) const
    {
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.kind == kind)
                out.push_back(e);
        return out;
    }
};

// The image of a one-sprite sheet: records each quad under the sprite's name.
class SheetImage : public gr::Image
{
public:
    SheetImage(DrawingContext* context, const std::string& name) : m_context(context), m_name(name) {}

    void draw(gr::Context*, float, float, int, int, int, int, float, float) override {}
    void draw(gr::Context*, float x, float y, float width, float height, const math::float2*) override
    {
        Event e{Event::SPRITE, m_name, x, y, width, height, 0, m_context->getRenderState2D()};
        m_context->events.push_back(e);
    }
    void draw(gr::Context*, const math::float3*, const math::float2*, gr::Shader*) override {}
    void draw(gr::Context*, const math::float3*, const math::float2*, const math::float4*, gr::Shader*) override {}
    void blt(int, int, const void*, int, int, int, int, const gr::SurfaceFormat&) override {}
    void clear() override {}
    int width() const override { return 4096; }
    int height() const override { return 256; }
    gr::SurfaceFormat format() const override { return gr::SurfaceFormat::A8B8G8R8; }
    void getData(void**, int*) override {}

private:
    DrawingContext* m_context;
    std::string m_name;
};

// Every character is 10 pixels wide but 'i' (4) and the zero-width space (0);
// ascent 8, descent 2, no tracking.
class FixedFont : public game::IFont
{
public:
    explicit FixedFont(DrawingContext* context) : m_context(context) {}

    static int widthOf(unsigned c) { return c == 'i' ? 4 : c == 0x200B ? 0 : 10; }

    void drawString(gr::Context*, const std::string& text, float x, float y, game::Anchor) override
    {
        Event e{Event::STRING, text, x, y, float(getStringWidth(text, 0, 1 << 30)), 10, 0,
            m_context->getRenderState2D()};
        m_context->events.push_back(e);
    }
    void drawString(gr::Context* c, const std::string& text, int, int, float x, float y, game::Anchor a) override
    {
        drawString(c, text, x, y, a);
    }
    std::string filter(const std::string& text) const override { return text; }
    bool isCharacterSupported(int) const override { return true; }
    int getStringWidth(const std::string& text, int first, int count) const override
    {
        measuredBytes += text.size();
        const std::basic_string<unsigned> c = lang::string::toUTF32string(text);
        int w = 0;
        for (int i = std::max(first, 0); i < int(c.size()) && i - first < count; ++i)
            w += widthOf(c[size_t(i)]);
        return w;
    }
    int getMaxAscending() const override { return 8; }
    int getMaxDescending() const override { return 2; }
    int getLeading() const override { return 0; }
    int getTracking() const override { return 0; }

    // Bytes of text given to getStringWidth, over all fonts.
    static inline size_t measuredBytes = 0;

private:
    DrawingContext* m_context;
};

// Sprites of the test sheet: name, width, height, pivot x, pivot y.
struct SpriteSpec
{
    const char* name;
    int width, height, pivotX, pivotY;
};

class DrawingHostTest : public ::testing::Test
{
public:
    testing_io::TempFolder m_folder;
    DrawingContext m_context;
    lang::Ptr<lua::LuaState> m_state;
    lang::Ptr<game::LuaResources> m_res;
    std::unique_ptr<GameLua> m_host;

    void SetUp() override
    {
        io::detail::setAppdataPath(m_folder.path());
        m_context.contextWidth = 800;
        m_context.contextHeight = 600;
        m_state = new lua::LuaState();
        m_res = new game::LuaResources(m_state.get(), &m_context);
        m_host.reset(new GameLua(nullptr, m_res, m_state.get(), &m_context));
        // The destructor calls it.
        run("function calculatePlaytime() end");

        DrawingContext* context = &m_context;
        resources().setSystemFontFactory(
            [context](gr::Context*, const std::string&, int, uint32_t, int) -> lang::Ptr<game::IFont> {
                return new FixedFont(context);
            });
        resources().createSystemFont("FONT_BASIC", "fixed", 10, 0xffffffffu, false);
        resources().useFont("FONT_BASIC");
    }

    void TearDown() override
    {
        m_host.reset();
        m_res = nullptr;
        m_state = nullptr;
        io::detail::setAppdataPath(".");
    }

    game::Resources& resources() { return m_res->getResources(); }
    GameLua& host() { return *m_host; }
    Particles& particles() { return *m_host->particles(); }

    // One sheet per sprite, registered under the sprite's name; each draws
    // as an event named after it.
    void addSprites(const std::vector<SpriteSpec>& specs)
    {
        for (const SpriteSpec& s : specs) {
            lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(new SheetImage(&m_context, s.name));
            sheet->createSprite(s.name, 0, 0, s.width, s.height, s.pivotX, s.pivotY);
            resources().addSpriteSheet(s.name, sheet.get());
        }
    }

    void run(const std::string& code) { m_state->compile(code.data(), int(code.size()), "test", m_host.get()); }
    std::string runFailure(const std::string& code)
    {
        try {
            run(code);
        } catch (const lang::Exception& e) {
            return e.getMessage().format();
        }
        return "<no exception>";
    }

    std::vector<Event> sprites() const { return m_context.of(Event::SPRITE); }
    std::vector<Event> rects() const { return m_context.of(Event::RECT); }
    std::vector<Event> strings() const { return m_context.of(Event::STRING); }
};

} // namespace drawtest
