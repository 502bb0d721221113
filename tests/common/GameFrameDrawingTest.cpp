/*
 * Checks that a frame update draws the resize grip in a window and nothing in full screen. The
 * fixture rebuilds the host over a fake platform; the test sets its full-screen flag, runs one
 * update and reads back the recorded sprites.
 */
#include "DrawingHostFixture.h"
#include "HostFixture.h"

#include "framework/App.h"

namespace
{

using drawtest::Event;

class PlainApp : public framework::App
{
public:
    explicit PlainApp(framework::OSInterface* os) : framework::App(os) {}
    void update(float, gr::Context*, int) override {}
};

// The drawing host again, now over an application whose platform can be in
// full screen or in a window.
class FrameDrawingTest : public drawtest::DrawingHostTest
{
protected:
    hosttest::FakeOS m_os;
    std::unique_ptr<PlainApp> m_app;

    void SetUp() override
    {
        DrawingHostTest::SetUp();
        // The base's host goes before the new one is built, so two never share the Lua state and
        // the context.
        m_host.reset();
        m_app.reset(new PlainApp(&m_os));
        m_host.reset(new GameLua(m_app.get(), m_res, m_state.get(), &m_context));
        run("function calculatePlaytime() end function update() end");
        addSprites({{"RESIZER", 16, 16, 16, 16}});
    }
    void TearDown() override
    {
        // The host holds a plain pointer to the application, so the application is destroyed last.
        m_host.reset();
        DrawingHostTest::TearDown();
        m_app.reset();
    }
};

TEST_F(FrameDrawingTest, ResizeGripOnlyInAWindow)
{
    for (bool fullscreen : {false, true}) {
        SCOPED_TRACE(fullscreen);
        m_os.fullscreen = fullscreen;
        m_context.events.clear();
        gr::RenderState2D& state = m_context.getRenderState2D();
        // Values a clean state would not have: the grip must not pick them up, and full screen
        // must leave the alpha at 0.5.
        state.alpha = 0.5f;
        state.angle = 1.0f;
        host().update(0.0f);
        const std::vector<Event> drawn = sprites();
        if (fullscreen) {
            EXPECT_TRUE(drawn.empty());
            EXPECT_EQ(m_context.getRenderState2D().alpha, 0.5f) << "the state is left as the frame found it";
            continue;
        }
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].what, "RESIZER");
        // Its pivot on the window's bottom-right corner, in a clean state.
        EXPECT_EQ(drawn[0].x, 800.0f - 16.0f);
        EXPECT_EQ(drawn[0].y, 600.0f - 16.0f);
        EXPECT_EQ(drawn[0].state.alpha, 1.0f);
        EXPECT_EQ(drawn[0].state.angle, 0.0f);
    }
}

} // namespace
