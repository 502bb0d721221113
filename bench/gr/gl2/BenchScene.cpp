/*
 * Builds the window, context, sprite sheet and random sprite list that the GL benchmarks share,
 * and queues those sprites on request. Everything is made on the first call of scene() and then
 * reused, so state changed by one benchmark is seen by the next unless it is restored.
 */
#include "BenchScene.h"

#include "io/detail.h"
#include "math/RandomUtil.h"

namespace gl2bench
{

Scene::Scene()
{
    platform::GLWindow::Config config;
    config.title = "gl2_bench";
    config.width = 1024;
    config.height = 768;
    config.resizable = false;
    window.reset(new platform::GLWindow(config));
    window->makeCurrent();
    // The present callback captures a plain pointer, so the window has to outlive the context.
    platform::GLWindow* w = window.get();
    context = static_cast<gr::gl2::GL_Context*>(
        gr::gl2::GL_createContext(1024, 768, gr::Context::ORIENTATION_0, [w] { w->present(); }));
    io::detail::setBundlePath(TUMBLE_SOURCE_DIR);
    context->setShaderPath("data/shaders/gl");

    // A 256 x 256 sheet of 16 x 16 cells.
    std::vector<uint32_t> texels(256 * 256);
    // The product wraps at 32 bits and the shift leaves 24, so alpha stays 0xFF: texel 1 is
    // 0xFF9E3779.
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

void Scene::queue()
{
    // The low four bits of the cell pick the column and the high four the row: cell 37 is read
    // from x 80, y 32.
    for (const Sprite& s : sprites)
        sheet->draw(context, s.x, s.y, (s.cell & 15) * 16, (s.cell >> 4) * 16, 16, 16, 16.f, 16.f);
}

Scene& scene()
{
    static Scene s;
    return s;
}

} // namespace gl2bench
