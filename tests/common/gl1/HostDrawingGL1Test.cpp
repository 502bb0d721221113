#include "common/SceneGLScene.h"
#include "common/SpriteImagesGLScene.h"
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

TEST_F(HostDrawingGL1Test, SpritesFromMemory) { spriteimagesgltest::drawSpritesFromMemory(context.get()); }

// Without non-power-of-two textures the sheet's 48 x 40 image sits in a 64 x 64
// texture, and the band's texture coordinates must divide by that.
TEST_F(HostDrawingGL1Test, RubberbandOnAPaddedTexture)
{
    const char* const role = "TUMBLE_HOST_GL1_CHILD";
    if (!gltest::childRole(role)) {
        EXPECT_EQ("600 0 48x40", scenegltest::drawRubberband(context.get()));
        EXPECT_EQ("600 0 64x64",
            gltest::runChild(role, "padded", "MESA_EXTENSION_OVERRIDE=-GL_ARB_texture_non_power_of_two"));
        return;
    }
    gltest::reportToParent(scenegltest::drawRubberband(context.get()));
}
