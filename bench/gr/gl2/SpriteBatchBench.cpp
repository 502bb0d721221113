// 10,000 sprites of one sheet per frame through the 2D batcher on the shader-based
// context. Run under a virtual X server with Mesa:
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x1024x24" gl2_bench
// items_per_second / 1000 is sprites per millisecond.

#include "BenchScene.h"

#include "gr/RenderBatcher.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

using gl2bench::Scene;
using gl2bench::SPRITES;
using gl2bench::scene;

namespace
{

// Transform, cull and batch: the batch is dropped instead of drawn.
void BM_QueueSprites(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) {
        s.queue();
        benchmark::DoNotOptimize(s.context->renderBatcher()->queuedVertices());
        s.context->renderBatcher()->reset();
    }
    state.SetItemsProcessed(state.iterations() * SPRITES);
}
BENCHMARK(BM_QueueSprites)->Unit(benchmark::kMillisecond);

// Rotated sprites take the full transform instead of the unrotated fast path.
void BM_QueueRotatedSprites(benchmark::State& state)
{
    Scene& s = scene();
    gr::RenderState2D saved = s.context->getRenderState2D();
    gr::RenderState2D& rs = s.context->getRenderState2D();
    rs.angle = 0.1f;
    rs.m00 = 0.995f;
    rs.m01 = 0.0998f;
    rs.m10 = -0.0998f;
    rs.m11 = 0.995f;
    for (auto _ : state) {
        s.queue();
        s.context->renderBatcher()->reset();
    }
    s.context->setRenderState2D(saved);
    state.SetItemsProcessed(state.iterations() * SPRITES);
}
BENCHMARK(BM_QueueRotatedSprites)->Unit(benchmark::kMillisecond);

// The whole frame: clear, queue, one flush through the effect, and glFinish so that
// Mesa's rasterisation is inside the measured time.
void BM_WholeFrame(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) {
        s.context->clear(0xFF000000, true, false, false);
        s.queue();
        s.context->flush();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * SPRITES);
    state.counters["drawCalls"] = s.context->statistics.drawCalls / double(state.iterations());
    s.context->statistics.reset();
}
BENCHMARK(BM_WholeFrame)->Unit(benchmark::kMillisecond);

} // namespace
