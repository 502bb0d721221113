// clipText on 16,000 characters in DejaVu Sans 16, with spaces between words
// and as one unbroken run, wrapped to 300 pixels. The wrap measures pieces
// of a line, so the time grows with the text's length, not with its square.
// Run under a virtual X server, as the other host benchmarks.

#include "HostBenchScene.h"
#include "game/Resources.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

struct TextScene : hostbench::HostScene
{
    TextScene() : hostbench::HostScene("host_bench_text")
    {
        run("function calculatePlaytime() end");
        res->getResources().createSystemFont("FONT_BASIC", "DejaVu Sans", 16, 0xffffffffu, false);
        res->getResources().useFont("FONT_BASIC");
    }
};

TextScene& scene()
{
    static TextScene s;
    return s;
}

std::string text(const std::string& unit, size_t length)
{
    std::string out;
    while (out.size() < length)
        out += unit;
    out.resize(length);
    return out;
}

void clip(benchmark::State& state, const std::string& wrapped)
{
    TextScene& s = scene();
    s.host->setString("wrapText", wrapped);
    for (auto _ : state)
        s.run("clipText('nogroup', wrapText, 300)");
    state.SetItemsProcessed(state.iterations() * int64_t(wrapped.size()));
}

void BM_ClipTextWords(benchmark::State& state) { clip(state, text("wrap these words ", size_t(state.range(0)))); }
BENCHMARK(BM_ClipTextWords)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

void BM_ClipTextUnbroken(benchmark::State& state) { clip(state, text("x", size_t(state.range(0)))); }
BENCHMARK(BM_ClipTextUnbroken)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

} // namespace
