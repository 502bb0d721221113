// The game's own level HUD under the real host, as it is drawn: the hints
// of the first levels keep clear of the shots still to come and of the
// pause button, in every language and window size.

#include "ContentHostFixture.h"

#include <string>

namespace
{

// After a frame, lists in "touching" every hint that meets a shot icon or
// the pause button (or comes within 8 pixels of one) or leaves the window.
const char* const CHECK_HINTS = R"lua(
-- Closer than 8 pixels counts as touching.
local function overlap(a, b)
    local m = 8
    return a.x < b.x + b.w + m and b.x - m < a.x + a.w and a.y < b.y + b.h + m and b.y - m < a.y + a.h
end
touching, hints = "", 0
for _, t in _G.ipairs(drawn) do
    if t.kind == "text" and (t.id == "hud.help" or t.id == "hud.help.split") then
        hints = hints + 1
        if t.x < 0 or t.x + t.w > screenWidth then
            touching = touching .. _G.string.format("%s leaves the window (%d to %d); ", t.id, t.x, t.x + t.w)
        end
        for _, d in _G.ipairs(drawn) do
            local icon = d.kind ~= "text" and (d.name:match("^SHOT_") or d.name:match("^BUTTON_PAUSE"))
            if icon and overlap(t, d) then
                touching = touching .. _G.string.format("%s (%d, %d) %dx%d meets %s (%d, %d) %dx%d; ", t.id,
                    t.x, t.y, t.w, t.h, d.name, d.x, d.y, d.w, d.h)
            end
        end
    end
end
)lua";

class GameContentHudTest : public contenttest::ContentHostTest
{
protected:
    void SetUp() override
    {
        ContentHostTest::SetUp();
        openEveryLevel();
    }
};

} // namespace

// At 819x614, level 1's hint used to touch the third shot icon; the German
// one met all three at any size.
TEST_F(GameContentHudTest, TheHintsOfTheFirstLevelsKeepClearOfTheShotIconsAndThePauseButton)
{
    const struct
    {
        int width, height;
    } windows[] = {{819, 614}, {800, 600}, {1024, 768}, {1280, 720}};
    for (const char* locale : {"en_EN", "de_DE"}) {
        for (const auto& w : windows) {
            SCOPED_TRACE(testing::Message() << locale << " " << w.width << "x" << w.height);
            writeSave("settings.lua", std::string("locale = \"") + locale + "\"\n");
            m_content.contextWidth = w.width;
            m_content.contextHeight = w.height;
            startGame();
            // Level 1 shows the launch hint at its start.
            openLevel(1);
            run(contenttest::DRAW_RECORDER);
            run(contenttest::SCALED_TEXTS);
            run("drawn = {}");
            step();
            run(CHECK_HINTS);
            EXPECT_EQ(host().getNumber("hints"), 1.0f) << "level 1 shows no hint";
            EXPECT_EQ(host().getString("touching"), "") << "level 1";
            // Level 2 shows the split hint while its blue second shot is loaded.
            m_app->keyDown(framework::App::KEY_ESCAPE);
            step();
            click(width() / 2, height() / 2 + 100);
            openLevel(2);
            for (int i = 0; i < 30; ++i)
                step();
            shoot(0.4f, 0.0f);
            run("drawn = {} hints = 0");
            for (int i = 0; i < 20 * 60 && host().getNumber("hints") == 0; ++i) {
                run("drawn = {}");
                step();
                run(CHECK_HINTS);
            }
            EXPECT_EQ(host().getNumber("hints"), 1.0f) << "level 2 shows no split hint";
            EXPECT_EQ(host().getString("touching"), "") << "level 2";
            quitGame();
        }
    }
}
