// System-font labels in DejaVu Sans 16: drawing a cached label (no
// rasterising: the "rasterised" counter stays 0), rasterising a label of 32
// characters with the font's glyphs already rendered (warm) and from a new
// font (cold: FreeType renders every outline), and a new label drawn through
// the whole path (decode, key, measure, image, render, copy, store).

#include "game/LabelFixtures.h"

#include "game/LabelPool.h"
#include "game/SystemFont.h"
#include "platform/TextRenderer.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{

const char* const FONT = "DejaVu Sans";
const int SIZE = 16;
const std::string TEXT32 = "The quick brown fox jumps over 42";

// The platform's renderer, counting the labels it renders.
class CountingRenderer : public platform::TextRenderer
{
public:
    // Each font made by findFont gets the address of this counter, so the renderer must outlive
    // those fonts.
    int renders = 0;

    lang::Ptr<platform::TextFont> findFont(const std::string& name, float size) override
    {
        lang::Ptr<platform::TextFont> inner = platform::TextRenderer::system().findFont(name, size);
        // A font the system doesn't find stays null instead of being wrapped, so the caller sees
        // the same result as from the system renderer.
        return inner ? new Font(inner, &renders) : nullptr;
    }
    std::vector<std::string> fontNames() override { return platform::TextRenderer::system().fontNames(); }

private:
    // Forwards each call to the wrapped font and counts only render, so measuring a label doesn't
    // raise the counter.
    class Font : public platform::TextFont
    {
    public:
        Font(const lang::Ptr<platform::TextFont>& inner, int* renders) : m_inner(inner), m_renders(renders) {}
        float ascender() const override { return m_inner->ascender(); }
        float descender() const override { return m_inner->descender(); }
        float leading() const override { return m_inner->leading(); }
        platform::TextSize measure(const std::string& text) override { return m_inner->measure(text); }
        void render(const std::string& text, const platform::TextColour& colour, int width, int height,
            unsigned char* pixels, int pitch) override
        {
            ++*m_renders;
            m_inner->render(text, colour, width, height, pixels, pitch);
        }

    private:
        lang::Ptr<platform::TextFont> m_inner;
        // Points at the renderer's counter and isn't owned.
        int* m_renders;
    };
};

// The first draw, outside the loop, rasterises the label and fills the cache. The count is noted
// after it, so the counter reports only what the timed draws rasterise.
void BM_DrawCachedLabel(benchmark::State& state)
{
    CountingRenderer renderer;
    game::SystemFont::setTextRenderer(&renderer);
    labeltest::LabelContext context;
    {
        // The font lives in an inner block, so this reference is gone before the system renderer
        // is put back and before the local renderer and context are destroyed.
        lang::Ptr<game::SystemFont> font = new game::SystemFont(&context, FONT, SIZE, int(0xffffffffu), 0);
        const game::Anchor anchor(game::Anchor::BASELINE, game::Anchor::LEFT);
        font->drawString(&context, TEXT32, 10, 20, anchor);
        const int before = renderer.renders;
        for (auto _ : state) {
            font->drawString(&context, TEXT32, 10, 20, anchor);
            // Emptied now and then so that the fixture's log doesn't grow with the number of
            // iterations.
            if (context.log->draws.size() > 4096)
                context.log->draws.clear();
        }
        state.counters["rasterised"] = double(renderer.renders - before);
    }
    game::SystemFont::setTextRenderer(nullptr);
}
BENCHMARK(BM_DrawCachedLabel);

// Measures and renders the text once. The caller owns the pixel buffer, so repeated calls reuse
// its memory and allocation doesn't dominate the timing.
void rasterise(benchmark::State& state, platform::TextFont& font, std::vector<unsigned char>& pixels)
{
    const platform::TextSize size = font.measure(TEXT32);
    // Adding one before truncating covers any fraction: a width of 200.5 gives 201, and exactly
    // 200 also gives 201.
    const int w = int(size.width + 1), h = int(size.height + 1);
    // Four bytes a pixel, matching the pitch of w * 4 below. When the size is unchanged, resize
    // neither allocates nor clears.
    pixels.resize(size_t(w) * size_t(h) * 4);
    font.render(TEXT32, platform::TextColour{1, 1, 1, 1}, w, h, pixels.data(), w * 4);
    benchmark::DoNotOptimize(pixels.data());
    state.counters["width"] = w;
    state.counters["height"] = h;
}

void BM_RasteriseLabel32Warm(benchmark::State& state)
{
    lang::Ptr<platform::TextFont> font = platform::TextRenderer::system().findFont(FONT, SIZE);
    std::vector<unsigned char> pixels;
    // One untimed pass renders the glyphs and sizes the buffer, so the loop starts with both
    // ready.
    rasterise(state, *font, pixels);
    for (auto _ : state)
        rasterise(state, *font, pixels);
}
BENCHMARK(BM_RasteriseLabel32Warm)->Unit(benchmark::kMicrosecond);

void BM_RasteriseLabel32Cold(benchmark::State& state)
{
    std::vector<unsigned char> pixels;
    for (auto _ : state) {
        state.PauseTiming();
        // The lookup runs with the clock stopped; only measuring and rendering with the fresh font
        // are timed.
        lang::Ptr<platform::TextFont> font = platform::TextRenderer::system().findFont(FONT, SIZE);
        state.ResumeTiming();
        rasterise(state, *font, pixels);
        state.PauseTiming();
        // The reference is dropped while the clock is stopped, so the cost of releasing the font
        // stays out of the result. It also keeps the font from being held into the next iteration.
        font = nullptr;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RasteriseLabel32Cold)->Unit(benchmark::kMicrosecond);

void BM_DrawNewLabel32(benchmark::State& state)
{
    labeltest::LabelContext context;
    {
        lang::Ptr<game::SystemFont> font = new game::SystemFont(&context, FONT, SIZE, int(0xffffffffu), 0);
        const game::Anchor anchor(game::Anchor::TOP, game::Anchor::LEFT);
        // Ends with a count, so every label is new; the glyphs are warm after the first.
        std::string text = TEXT32.substr(0, 26) + "000000";
        unsigned n = 0;
        for (auto _ : state) {
            // Writes the count right-aligned over the last six characters, indices 31 down to 26:
            // a count of 1234 gives "001234". Six digits allow a million different labels before
            // the text repeats.
            for (int i = 31, v = int(++n); i >= 26; --i, v /= 10)
                text[size_t(i)] = char('0' + v % 10);
            font->drawString(&context, text, 0, 0, anchor);
            if (context.log->draws.size() > 4096)
                context.log->draws.clear();
        }
        // Read while the font is still alive, so it shows how many labels the pool holds at the
        // end of the run.
        state.counters["pooled"] = game::LabelPool::instance().size();
    }
}
BENCHMARK(BM_DrawNewLabel32)->Unit(benchmark::kMicrosecond);

} // namespace
