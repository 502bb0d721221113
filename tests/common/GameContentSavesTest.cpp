// The game's own content under the real host, on saves edited by hand: a
// value of the wrong type, not finite or out of any sane range is taken as
// missing, in what the game shows, logs and saves again.

#include "ContentHostFixture.h"

#include "io/ByteArrayInputStream.h"

#include <cmath>
#include <string>

namespace
{

class GameContentSavesTest : public contenttest::ContentHostTest
{
protected:
    lua::LuaState m_parser;

    // A number the exit saved in a save file, NaN when it saved none.
    float savedNumber(const std::string& file, const std::string& key)
    {
        const std::string text = readSave(file);
        lua::LuaTable table(&m_parser);
        io::ByteArrayInputStream in(text.data(), int(text.size()));
        table.read(in);
        return table.isNumber(key) ? table.getNumber(key) : std::nanf("");
    }

    std::string logged(const hosttest::LogRecorder& log, const std::string& start)
    {
        for (const auto& line : log.lines)
            if (line.message.compare(0, start.size(), start) == 0)
                return line.message;
        return "<not logged>";
    }

    // The text ids of the level selection's star total, as drawn.
    std::string starTotal()
    {
        m_app->keyDown(framework::App::KEY_RETURN);
        step();
        run(contenttest::DRAW_RECORDER);
        step();
        run(R"lua(
            ids, on = '', false
            for _, d in _G.ipairs(drawn) do
                if d.kind == 'text' then
                    on = on or d.id == 'label.stars'
                    if on and (d.id == 'label.stars' or d.id:match('^num%.')) then ids = ids .. d.id .. ' ' end
                end
            end
        )lua");
        return host().getString("ids");
    }
};

} // namespace

// sessions = 1e38 was logged as session -9223372036854775808, and a play time
// of 0/0 was saved as 0/0 again.
TEST_F(GameContentSavesTest, AnUnusableSessionCountOrPlayTimeCountsAsNone)
{
    const struct
    {
        const char* saved;
        const char* session; // the start's count
        float playTimeAtLeast;
    } cases[] = {
        {"sessions = 1e38", "session 1,", 0},   {"sessions = -1/0", "session 1,", 0},
        {"sessions = 0/0", "session 1,", 0},    {"sessions = -4", "session 1,", 0},
        {"sessions = 2.5", "session 1,", 0},    {"sessions = \"7\"", "session 1,", 0},
        {"sessions = 4", "session 5,", 0},      {"playTime = 0/0", "session 1,", 0},
        {"playTime = 1/0", "session 1,", 0},    {"playTime = -1/0", "session 1,", 0},
        {"playTime = -30", "session 1,", 0},    {"playTime = 1e300", "session 1,", 0},
        {"playTime = {}", "session 1,", 0},     {"playTime = 120.5", "session 1,", 120.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        writeSave("bi_data.lua", std::string(c.saved) + "\n");
        hosttest::LogRecorder log;
        startGame();
        const std::string saves = logged(log, "Saves read: ");
        EXPECT_NE(saves.find(c.session), std::string::npos) << saves;
        quitGame();
        const float playTime = savedNumber("bi_data.lua", "playTime");
        EXPECT_TRUE(std::isfinite(playTime)) << readSave("bi_data.lua");
        EXPECT_GE(playTime, c.playTimeAtLeast);
        EXPECT_LT(playTime, c.playTimeAtLeast + 3600);
    }
}

// stars = 1e30 showed as "Stars: 1num..00000002num.enum.+30 / 18".
TEST_F(GameContentSavesTest, AnUnusableScoreOrStarCountCountsAsNone)
{
    const struct
    {
        const char* saved;
        const char* best;  // the level selection's log line for level 1, or "" for none
        const char* total; // the star total as drawn
    } cases[] = {
        {"{ score = 500, stars = 1e30 }", "score 500, stars 0", "label.stars num.0 num.slash num.1 num.8 "},
        {"{ score = 500, stars = 0/0 }", "score 500, stars 0", "label.stars num.0 num.slash num.1 num.8 "},
        {"{ score = 500, stars = -1 }", "score 500, stars 0", "label.stars num.0 num.slash num.1 num.8 "},
        {"{ score = 500, stars = 2.5 }", "score 500, stars 0", "label.stars num.0 num.slash num.1 num.8 "},
        {"{ score = 500, stars = '3' }", "score 500, stars 0", "label.stars num.0 num.slash num.1 num.8 "},
        {"{ score = 500, stars = 2 }", "score 500, stars 2", "label.stars num.2 num.slash num.1 num.8 "},
        {"{ score = 1e30, stars = 2 }", "", "label.stars num.0 num.slash num.1 num.8 "},
        {"{ score = 1/0, stars = 2 }", "", "label.stars num.0 num.slash num.1 num.8 "},
        {"{ score = 0/0, stars = 2 }", "", "label.stars num.0 num.slash num.1 num.8 "},
        {"{ score = -20, stars = 2 }", "", "label.stars num.0 num.slash num.1 num.8 "},
        {"{ score = '500', stars = 2 }", "", "label.stars num.0 num.slash num.1 num.8 "},
        {"7", "", "label.stars num.0 num.slash num.1 num.8 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        writeSave("highscores.lua", std::string("level01 = ") + c.saved + "\n");
        hosttest::LogRecorder log;
        startGame();
        EXPECT_EQ(starTotal(), c.total);
        const std::string best = logged(log, "Level level01 best: ");
        if (*c.best)
            EXPECT_EQ(best, std::string("Level level01 best: ") + c.best + "\n");
        else
            EXPECT_EQ(best, "<not logged>");
        quitGame();
    }
}
