/*
 * Runs the shared drawing scenes on the shader-based context. Before each test, SetUp fetches a
 * window kept under a fixed name, builds a context of that window's size whose callback presents
 * the window, and then sets the shader path so that it is in place before a scene draws. Each test
 * body passes the raw context pointer to one scene function.
 */
#include "common/SceneGLScene.h"
#include "common/SpriteImagesGLScene.h"
#include "common/UIGLScene.h"
#include "gr/GLTestProcess.h"

#include "gr/gl2/GL_Context.h"

namespace
{

// The shader-based context, with the engine's effects (the masked one
// included) from the content's data/.
class HostDrawingGL2Test : public ::testing::Test
{
protected:
    lang::Ptr<gr::Context> context;

    void SetUp() override
    {
        // The callback below holds a reference to this window, so the window has to outlive the
        // context.
        platform::GLWindow& w = gltest::keptWindow("host_gl2_tests");
        context = gr::gl2::GL_createContext(w.width(), w.height(), gr::Context::ORIENTATION_0, [&w] { w.present(); });
        context->setShaderPath("data/shaders/gl");
    }
};

} // namespace

TEST_F(HostDrawingGL2Test, MaskedWallMovingBallAndRectangle) { scenegltest::drawScene(context.get()); }

TEST_F(HostDrawingGL2Test, OpaqueColourLayerIsAFullWindowFill) { scenegltest::drawColourLayers(context.get()); }

TEST_F(HostDrawingGL2Test, Box) { uigltest::drawBox(context.get()); }

TEST_F(HostDrawingGL2Test, WrappedText) { uigltest::drawWrappedText(context.get()); }

TEST_F(HostDrawingGL2Test, SpritesFromMemory) { spriteimagesgltest::drawSpritesFromMemory(context.get()); }
