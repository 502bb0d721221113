#include "common/SceneGLScene.h"
#include "common/UIGLScene.h"
#include "gr/GLTestProcess.h"

#include "gr/gl1/GL_Context.h"

namespace
{

// The fixed-function context: the masked objects go through its built-in
// two-texture template.
class HostDrawingGL1Test : public ::testing::Test
{
protected:
    lang::Ptr<gr::Context> context;

    void SetUp() override
    {
        platform::GLWindow& w = gltest::keptWindow("host_gl1_tests");
        context = gr::gl1::GL_createContext(w.width(), w.height(), gr::Context::ORIENTATION_0, [&w] { w.present(); });
    }
};

} // namespace

TEST_F(HostDrawingGL1Test, MaskedWallMovingBallAndRectangle) { scenegltest::drawScene(context.get()); }

TEST_F(HostDrawingGL1Test, OpaqueColourLayerIsAFullWindowFill) { scenegltest::drawColourLayers(context.get()); }

TEST_F(HostDrawingGL1Test, Box) { uigltest::drawBox(context.get()); }

TEST_F(HostDrawingGL1Test, WrappedText) { uigltest::drawWrappedText(context.get()); }
