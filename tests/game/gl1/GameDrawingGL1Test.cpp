/*
 * Runs the shared drawing checks of gametest against the fixed-function context. SetUp() makes a
 * new context for each test, sized to the window it gets, and the test bodies only hand that
 * context on.
 */
#include "game/GameGLScene.h"
#include "gr/GLTestProcess.h"

#include "gr/gl1/GL_Context.h"

namespace
{

// The fixed-function context.
class GameDrawingGL1Test : public ::testing::Test
{
protected:
    // Declared before the context, so it is destroyed after it.
    gametest::GLContent content;
    lang::Ptr<gr::Context> context;

    void SetUp() override
    {
        platform::GLWindow& w = gltest::keptWindow("game_gl1_tests");
        // The callback holds the window by reference, so the window must outlive the context.
        context = gr::gl1::GL_createContext(w.width(), w.height(), gr::Context::ORIENTATION_0, [&w] { w.present(); });
    }
};

} // namespace

TEST_F(GameDrawingGL1Test, SheetSprite) { gametest::drawSheetSprite(context.get()); }

TEST_F(GameDrawingGL1Test, CutFontString) { gametest::drawCutFontString(context.get()); }

TEST_F(GameDrawingGL1Test, BakedFontString) { gametest::drawBakedFontString(context.get()); }

TEST_F(GameDrawingGL1Test, SheetLoadedDrawnCapturedAndReleasedByAScript)
{
    gametest::drawSheetFromScript(context.get());
}

TEST_F(GameDrawingGL1Test, CaptureIntoASmallerSheetTakesWhatFits) { gametest::captureIntoASmallerSheet(context.get()); }

TEST_F(GameDrawingGL1Test, SystemFontLabel) { gametest::drawSystemFontLabel(context.get(), false); }

TEST_F(GameDrawingGL1Test, RedSystemFontFromAScript) { gametest::drawRedSystemFontFromScript(context.get()); }
