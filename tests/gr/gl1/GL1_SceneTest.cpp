/*
 * Draws one fixed 2D scene with the GL1 and the GL2 back end and compares the two captures byte by
 * byte. The test body runs in two roles: without a child role it starts one child per back end,
 * one after the other, and compares what they leave behind; with a role it creates that back end's
 * context, draws, and writes a raw capture to the path in TUMBLE_SCENE_OUT. The parent reads the
 * files only after both children have answered "done".
 */
#include "GL1TestSupport.h"

#include "gr/Image.h"
#include "gr/gl2/GL_Context.h"
#include "io/ByteArrayOutputStream.h"
#include "io/detail.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{

// Sprites with opaque, partly transparent and transparent texels (straight alpha, as the
// image loaders give them), under a render-state alpha and rotated; rectangles, lines, a
// circle and a clip rectangle.
void drawScene(gr::Context* context)
{
    // The black diagonals win over every band. At x 1, y 0 the texel is transparent white, which
    // would show as white if alpha were ignored.
    std::vector<uint32_t> texels(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            texels[y * 16 + x] = (x + y) % 5 == 0 ? 0xFF000000u
                : y < 4                        ? 0x00FFFFFFu
                : y < 10                       ? (x < 8 ? 0x80E03020u : 0x4020C0E0u)
                                               : (x < 8 ? 0xFFE03020u : 0xC020C0E0u);
    lang::Ptr<gr::Image> image = context->createImage(16, 16, 0, gr::SurfaceFormat::A8R8G8B8, gr::Context::USAGE_STATIC);
    image->blt(0, 0, texels.data(), 16 * 4, 0, 16, 16, gr::SurfaceFormat::A8R8G8B8);

    context->clear(0xFF102030, true, false, false);
    gr::RenderState2D& state = context->getRenderState2D();
    context->fillRect2D(0xFF80FF40, 4, 4, 30, 20);
    context->fillRect2D(0x80FF0000, 20, 10, 30, 20);
    image->draw(context, 40.f, 30.f, 0, 0, 16, 16, 16.f, 16.f);
    // Holds for the next sprite and for the circle, until it goes back to 1.
    state.alpha = 0.5f;
    image->draw(context, 60.f, 30.f, 0, 0, 16, 16, 24.f, 24.f);
    context->fillCircle2D(0xFFFFFF00, 20, 45, 12);
    state.alpha = 1.f;
    // The matrix is the same turn as the angle, with cos 0.5 = 0.87758 and sin 0.5 = 0.47943.
    // Angle and matrix are separate fields, so change or reset them together.
    state.angle = 0.5f;
    state.m00 = 0.87758f;
    state.m01 = 0.47943f;
    state.m10 = -0.47943f;
    state.m11 = 0.87758f;
    image->draw(context, 70.f, 4.f, 0, 0, 16, 16, 16.f, 16.f);
    state.angle = 0.f;
    state.m00 = state.m11 = 1.f;
    state.m01 = state.m10 = 0.f;
    context->drawLine2D(0xFFFFFFFF, 2, 60, 90, 50, 2);
    state.clipRect = gr::Rect(50, 0, 96, 40);
    context->drawLine2D(0xFF00FF00, 40, 2, 94, 38, 3);
    context->fillRect2D(0xFF0000FF, 40, 34, 50, 4);
    // Flushed while the narrow clip rectangle is still set, so that nothing drawn under it can be
    // left pending when it is widened.
    context->flush();
    state.clipRect = gr::Rect(0, 0, context->width(), context->height());
}

} // namespace

TEST(GL1Scene, BothBackEndsDrawTheSamePixels)
{
    const char* role = gl1test::childRole();
    if (!role) {
        char pattern[] = "/tmp/tumble-gl1-scene-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        const std::string dir = pattern;
        ASSERT_EQ("done", gl1test::runChild("gl1", "TUMBLE_SCENE_OUT=" + dir + "/gl1.raw"));
        ASSERT_EQ("done", gl1test::runChild("gl2", "TUMBLE_SCENE_OUT=" + dir + "/gl2.raw"));
        std::ifstream a(dir + "/gl1.raw", std::ios::binary), b(dir + "/gl2.raw", std::ios::binary);
        const std::vector<char> p1((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
        const std::vector<char> p2((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
        std::remove((dir + "/gl1.raw").c_str());
        std::remove((dir + "/gl2.raw").c_str());
        // Removing a directory works only once it is empty, so the two files go first.
        std::remove(dir.c_str());
        ASSERT_EQ(p1.size(), p2.size());
        ASSERT_GT(p1.size(), 0u);
        int differing = 0;
        // The fourth byte of each pixel is skipped. The casts matter where char is signed: 0x80
        // and 0x7F would otherwise be 255 apart instead of 1. Byte 12676 is pixel 3169, reported
        // as x 1, y 33, c 0.
        for (size_t i = 0; i < p1.size(); ++i)
            if ((i % 4) != 3 && std::abs(int(static_cast<unsigned char>(p1[i])) - int(static_cast<unsigned char>(p2[i]))) > 1) {
                ++differing;
                if (differing < 40)
                    ADD_FAILURE() << "x " << (i / 4) % 96 << " y " << (i / 4) / 96 << " c " << i % 4 << ": "
                                  << int(static_cast<unsigned char>(p1[i])) << " vs " << int(static_cast<unsigned char>(p2[i]));
            }
        EXPECT_EQ(0, differing) << "channels differing by more than 1";
        return;
    }
    platform::GLWindow& w = gl1test::window();
    lang::Ptr<gr::Context> context;
    if (std::string(role) == "gl2") {
        io::detail::setBundlePath(std::string(TUMBLE_TEST_DATA) + "/../../..");
        context = gr::gl2::GL_createContext(w.width(), w.height(), gr::Context::ORIENTATION_0, [&w] { w.present(); });
        context->setShaderPath("data/shaders/gl");
    } else {
        context = gl1test::createContext().get();
    }
    drawScene(context);
    io::ByteArrayOutputStream out;
    context->capture(out, io::RAW);
    std::ofstream file(std::getenv("TUMBLE_SCENE_OUT"), std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data().data()), std::streamsize(out.data().size()));
    // Closing writes out what is still buffered, which has to happen before the parent is told to
    // go on.
    file.close();
    gl1test::reportToParent("done");
}
