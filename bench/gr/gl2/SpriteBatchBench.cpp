// 10,000 sprites of one sheet per frame through the 2D batcher on the shader-based
// context. Run under a virtual X server with Mesa:
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x1024x24" gl2_bench
// items_per_second / 1000 is sprites per millisecond.

#include "gr/Image.h"
#include "gr/RenderBatcher.h"
#include "gr/gl2/GL_Context.h"
#include "io/detail.h"
#include "lang/Ptr.h"
#include "math/RandomUtil.h"
#include "platform/GLWindow.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

const int SPRITES = 10000;

struct Sprite
{
    float x, y;
    int cell;
};

// One window, context and sheet for every benchmark of the run.
struct Scene
{
    std::unique_ptr<platform::GLWindow> window;
    lang::Ptr<gr::gl2::GL_Context> context;
    lang::Ptr<gr::Image> sheet;
    std::vector<Sprite> sprites;

    Scene()
    {
        platform::GLWindow::Config config;
        config.title = "gl2_bench";
        config.width = 1024;
        config.height = 768;
        config.resizable = false;
        window.reset(new platform::GLWindow(config));
        window->makeCurrent();
        platform::GLWindow* w = window.get();
        context = static_cast<gr::gl2::GL_Context*>(
            gr::gl2::GL_createContext(1024, 768, gr::Context::ORIENTATION_0, [w] { w->present(); }));
        io::detail::setBundlePath(TUMBLE_SOURCE_DIR);
        context->setShaderPath("data/shaders/gl");

        // A 256 x 256 sheet of 16 x 16 cells.
        std::vector<uint32_t> texels(256 * 256);
        for (int i = 0; i < 256 * 256; ++i)
            texels[i] = 0xFF000000 | uint32_t(i * 2654435761u >> 8);
        sheet = context->createImage(256, 256, 0, gr::SurfaceFormat::A8R8G8B8, gr::Context::USAGE_STATIC);
        sheet->blt(0, 0, texels.data(), 256 * 4, 0, 256, 256, gr::SurfaceFormat::A8R8G8B8);

        // Mostly on screen; about one in twelve lies outside and is culled.
        math::RandomUtil::setSeed(math::RandomUtil::DEFAULT_SEED);
        for (int i = 0; i < SPRITES; ++i) {
            Sprite s;
            s.x = static_cast<float>(math::RandomUtil::getRandom(-60.0, 1060.0));
            s.y = static_cast<float>(math::RandomUtil::getRandom(-40.0, 790.0));
            s.cell = static_cast<int>(math::RandomUtil::next() & 255);
            sprites.push_back(s);
        }
    }

    void queue()
    {
        for (const Sprite& s : sprites)
            sheet->draw(context, s.x, s.y, (s.cell & 15) * 16, (s.cell >> 4) * 16, 16, 16, 16.f, 16.f);
    }
};

Scene& scene()
{
    static Scene s;
    return s;
}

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
