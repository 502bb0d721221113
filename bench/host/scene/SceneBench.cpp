// A level scene of 300 objects drawn by drawGameNative on the shader-based
// context: 100 static objects with a world texture (the masked batch), 100
// plain static and 100 moving ones, all of one sheet, turned at random.
// Run under a virtual X server with Mesa:
//   LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=0 xvfb-run -a -s "-screen 0 1280x1024x24" host_scene_bench
// The goal is under 1 ms of CPU per frame for BM_DrawGame; drawCalls counts
// the draws of one frame (the 2D batch before the masked one, the masked
// batch, the 2D batch after it).

#include "HostBenchScene.h"
#include "GameLua.h"
#include "objects/GameObject.h"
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

const int OBJECTS = 300;

struct Scene : hostbench::HostScene
{
    Scene() : hostbench::HostScene("host_scene_bench")
    {
        run("function calculatePlaytime() end objects.world = {} objects.joints = {}");

        // Four 32 x 32 sprites of one 128 x 32 sheet, and a 1024 x 768 world
        // texture.
        std::vector<uint32_t> texels(128 * 32);
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
        lang::Ptr<gr::Image> image =
            context->createImage(128, 32, 0, gr::SurfaceFormat::A8R8G8B8, gr::Context::USAGE_STATIC);
        image->blt(0, 0, texels.data(), 128 * 4, 0, 128, 32, gr::SurfaceFormat::A8R8G8B8);
        lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(image.get());
        for (int i = 0; i < 4; ++i)
            sheet->createSprite("S" + std::to_string(i + 1), i * 32, 0, 32, 32, 16, 16);
        res->getResources().addSpriteSheet("sheet", sheet.get());
        std::vector<uint32_t> world(1024 * 768, 0xFF336699u);
        lang::Ptr<gr::Image> texture =
            context->createImage(1024, 768, 0, gr::SurfaceFormat::A8R8G8B8, gr::Context::USAGE_STATIC);
        texture->blt(0, 0, world.data(), 1024 * 4, 0, 1024, 768, gr::SurfaceFormat::A8R8G8B8);
        res->getResources().addSpriteSheet("WORLD", new game::SpriteSheet(texture.get()));

        for (int i = 0; i < OBJECTS; ++i) {
            const int kind = i % 3; // 0 masked static, 1 plain static, 2 moving
            const float x = float(i * 37 % 1000 + 12) / 20.0f;
            const float y = float(i * 53 % 740 + 14) / 20.0f;
            const std::string name = "obj" + std::to_string(i);
            run("createBox('" + name + "', 'S" + std::to_string(i % 4 + 1) + "', " + std::to_string(x) + ", " +
                std::to_string(y) + ", 1, 1, " + (kind == 2 ? "1" : "0") + ", 0.5, 0, true, false, " +
                std::to_string(i % 5) + ")");
            if (kind == 0)
                run("setTexture('" + name + "', 'WORLD')");
            host->objects().findObject(name)->angle = float(i) * 0.7f;
        }
    }

};

Scene& scene()
{
    static Scene s;
    return s;
}

// The engine's side of a frame: the passes, the masked batch's fill and draw
// call, and the 2D batch's transform, culling and flush. A one-pixel clip
// (the scissor of every draw that follows the first flush) leaves Mesa's
// software rasterisation, which this machine would otherwise spend most of
// the frame in, out of the measurement; culling is by the window, not the
// clip, so every object is still processed.
void BM_DrawGame(benchmark::State& state)
{
    Scene& s = scene();
    s.context->statistics.reset();
    const gr::Rect clip = s.context->getRenderState2D().clipRect;
    s.context->getRenderState2D().clipRect = gr::Rect(0, 0, 1, 1);
    for (auto _ : state) {
        s.host->drawGame();
        s.context->flush();
    }
    glFinish();
    s.context->getRenderState2D().clipRect = clip;
    state.SetItemsProcessed(state.iterations() * OBJECTS);
    state.counters["drawCalls"] = s.context->statistics.drawCalls / double(state.iterations());
    s.context->statistics.reset();
}
BENCHMARK(BM_DrawGame)->Unit(benchmark::kMillisecond);

// The same frame rasterised: clear, draw, flush and glFinish.
void BM_DrawGameAndFinish(benchmark::State& state)
{
    Scene& s = scene();
    s.context->statistics.reset();
    for (auto _ : state) {
        s.context->clear(0xFF000000, true, false, false);
        s.host->drawGame();
        s.context->flush();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * OBJECTS);
    state.counters["drawCalls"] = s.context->statistics.drawCalls / double(state.iterations());
    s.context->statistics.reset();
}
BENCHMARK(BM_DrawGameAndFinish)->Unit(benchmark::kMillisecond);

} // namespace
