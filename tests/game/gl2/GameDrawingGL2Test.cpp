/*
 * Runs the drawing scenarios of gametest on a context made by gr::gl2::GL_createContext. SetUp
 * builds that context for the kept window before each test, and the test body lends it as a raw
 * pointer to one gametest function.
 */
#include "game/GameGLScene.h"
#include "gr/GLTestProcess.h"

#include "gr/gl2/GL_Context.h"

namespace
{

// The shader-based context, with the engine's effects from the content's data/.
class GameDrawingGL2Test : public ::testing::Test
{
protected:
    gametest::GLContent content;
    lang::Ptr<gr::Context> context;

    void SetUp() override
    {
        platform::GLWindow& w = gltest::keptWindow("game_gl2_tests");
        // The lambda captures the window by reference and runs after SetUp has returned, so the
        // window itself must outlive the context; w is a reference, so no local dies here.
        context = gr::gl2::GL_createContext(w.width(), w.height(), gr::Context::ORIENTATION_0, [&w] { w.present(); });
        context->setShaderPath("data/shaders/gl");
    }
};

} // namespace

TEST_F(GameDrawingGL2Test, SheetSprite) { gametest::drawSheetSprite(context.get()); }

TEST_F(GameDrawingGL2Test, CutFontString) { gametest::drawCutFontString(context.get()); }

TEST_F(GameDrawingGL2Test, BakedFontString) { gametest::drawBakedFontString(context.get()); }

TEST_F(GameDrawingGL2Test, SheetLoadedDrawnCapturedAndReleasedByAScript)
{
    gametest::drawSheetFromScript(context.get());
}

TEST_F(GameDrawingGL2Test, CaptureIntoASmallerSheetTakesWhatFits) { gametest::captureIntoASmallerSheet(context.get()); }

TEST_F(GameDrawingGL2Test, SystemFontLabel) { gametest::drawSystemFontLabel(context.get(), true); }

TEST_F(GameDrawingGL2Test, RedSystemFontFromAScript) { gametest::drawRedSystemFontFromScript(context.get()); }
