// 2,000 live in-game particles advanced and drawn per frame on the
// shader-based context: the particle update, the render-state writes and the
// 2D batcher's transform and culling. Run under a virtual X server with Mesa:
//   LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=0 xvfb-run -a -s "-screen 0 1280x1024x24" host_bench
// The goal is under 1 ms of CPU per frame for BM_UpdateAndDrawParticles.

#include "HostBenchScene.h"
#include "GameLua.h"
#include "particles/Particles.h"
#include "game/LuaResources.h"
#include "game/SpriteSheet.h"
#include "gr/Image.h"
#include "gr/RenderBatcher.h"
#include "gr/gl2/GL_Context.h"
#include "io/detail.h"
#include "lang/Ptr.h"
#include "platform/GLWindow.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

const int PARTICLES = 2000;
const float DT = 1.0f / 60.0f;

// Long-lived particles at rest (so that none leaves the view during the
// run; the arithmetic is the same at any speed), turning and growing, spread
// over the visible
// part of the world, four sprites to choose from.
const char* const SYSTEMS = R"(
particleTable = { particles = {
  dust = { sprites = { "P1", "P2", "P3", "P4" },
           emitter_circle = { minVel = 0, maxVel = 0 },
           minAngleVel = -1, maxAngleVel = 1, minScaleBegin = 0.5, maxScaleBegin = 1,
           minScaleEnd = 1, maxScaleEnd = 2, lifeTime = 100000, gravityX = 0, gravityY = 0 },
} }
)";

struct Scene : hostbench::HostScene
{
    Scene() : hostbench::HostScene("host_bench")
    {
        run("function calculatePlaytime() end");
        run(SYSTEMS);

        // Four 16 x 16 cells of one 64 x 16 image.
        std::vector<uint32_t> texels(64 * 16);
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
        lang::Ptr<gr::Image> image =
            context->createImage(64, 16, 0, gr::SurfaceFormat::A8R8G8B8, gr::Context::USAGE_STATIC);
        image->blt(0, 0, texels.data(), 64 * 4, 0, 64, 16, gr::SurfaceFormat::A8R8G8B8);
        lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(image.get());
        for (int i = 0; i < 4; ++i)
            sheet->createSprite("P" + std::to_string(i + 1), i * 16, 0, 16, 16, 8, 8);
        res->getResources().addSpriteSheet("particles", sheet.get());

        // The camera shows world y -768 .. 0, where the particles live.
        host->setCamera(0, -768, 1, 1);
        Particles* p = host->particles();
        for (int i = 0; i < PARTICLES / 100; ++i)
            p->createParticles(Particles::INGAME, "dust", 0, 100, 512, -400, 1000, 600, 0, true);
    }

};

Scene& scene()
{
    static Scene s;
    return s;
}

// One frame's update and draw of the in-game list; the batch is dropped
// instead of drawn.
void BM_UpdateAndDrawParticles(benchmark::State& state)
{
    Scene& s = scene();
    Particles* p = s.host->particles();
    for (auto _ : state) {
        p->update(DT, false);
        p->draw(s.context.get(), false);
        benchmark::DoNotOptimize(s.context->renderBatcher()->queuedVertices());
        s.context->renderBatcher()->reset();
    }
    if (p->particles(Particles::INGAME).size() != size_t(PARTICLES))
        state.SkipWithError("particles died during the run");
    state.SetItemsProcessed(state.iterations() * PARTICLES);
}
BENCHMARK(BM_UpdateAndDrawParticles)->Unit(benchmark::kMillisecond);

void BM_UpdateParticles(benchmark::State& state)
{
    Scene& s = scene();
    Particles* p = s.host->particles();
    for (auto _ : state)
        p->update(DT, false);
    state.SetItemsProcessed(state.iterations() * PARTICLES);
}
BENCHMARK(BM_UpdateParticles)->Unit(benchmark::kMillisecond);

// The same with the batch flushed through the effect and glFinish, so that
// Mesa's rasterisation is inside the measured time.
void BM_UpdateDrawAndFlushParticles(benchmark::State& state)
{
    Scene& s = scene();
    Particles* p = s.host->particles();
    for (auto _ : state) {
        s.context->clear(0xFF000000, true, false, false);
        p->update(DT, false);
        p->draw(s.context.get(), false);
        s.context->flush();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * PARTICLES);
    state.counters["drawCalls"] = s.context->statistics.drawCalls / double(state.iterations());
    s.context->statistics.reset();
}
BENCHMARK(BM_UpdateDrawAndFlushParticles)->Unit(benchmark::kMillisecond);

} // namespace
