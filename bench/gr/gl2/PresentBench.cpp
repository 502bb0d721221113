// What present() costs per frame on the 1024 x 768 window of the shader-based context,
// the buffer swap included. Run under a virtual X server with Mesa:
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x1024x24" gl2_bench --benchmark_filter=Present

#include "BenchScene.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

using gl2bench::Scene;
using gl2bench::scene;

namespace
{

// A cleared frame presented; glFinish keeps Mesa's work inside the measured time.
void BM_PresentFrame(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) {
        s.context->clear(0xFF000000, true, false, false);
        s.context->present();
        glFinish();
    }
}
BENCHMARK(BM_PresentFrame)->Unit(benchmark::kMillisecond);

// The same with a capture asked for every frame: present copies the frame first.
void BM_PresentFrameForCapture(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) {
        s.context->clear(0xFF000000, true, false, false);
        s.context->requestFrameCapture();
        s.context->present();
        glFinish();
    }
}
BENCHMARK(BM_PresentFrameForCapture)->Unit(benchmark::kMillisecond);

} // namespace
