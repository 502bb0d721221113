// The game's own content under the real host: what its saved settings do to
// a start, and what the exit writes back. A saved language without texts
// falls back to English and every later start works; the full-screen choice
// comes back at the next start.

#include "ContentHostFixture.h"

#include "io/ByteArrayInputStream.h"
#include "lang/Exception.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace
{

class GameContentSettingsTest : public contenttest::ContentHostTest
{
protected:
    lua::LuaState m_parser;

    lua::LuaTable savedSettings()
    {
        const std::string text = readSave("settings.lua");
        EXPECT_NE(text, "<missing>");
        lua::LuaTable table(&m_parser);
        io::ByteArrayInputStream in(text.data(), int(text.size()));
        table.read(in);
        return table;
    }

    // The start must not fail; the failure's message when it does.
    std::string startReportingFailure()
    {
        try {
            startGame();
        } catch (const lang::Exception& e) {
            return e.getMessage().format();
        }
        return "";
    }

    std::vector<std::string> textsOfAFrame()
    {
        run("drawn = {}");
        step();
        run("ids = '' for _, d in _G.ipairs(drawn) do if d.kind == 'text' then ids = ids .. d.id .. ' ' end end");
        std::vector<std::string> ids;
        std::istringstream in(host().getString("ids"));
        for (std::string id; in >> id;)
            ids.push_back(id);
        return ids;
    }

    // The Settings button of the title, and the full-screen button of the
    // settings screen.
    void openSettings() { click(width() / 2, height() / 2 + 90); }
    void clickFullScreenButton() { click(width() / 2, height() / 2 + 90); }
};

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

// The text file holds en_EN and de_DE. A saved language that it does not
// hold is replaced by the one the game shows, so that the exit save cannot
// stop a later start either.
TEST_F(GameContentSettingsTest, ASavedLocaleWithoutTextsStartsInEnglishAndEveryLaterStartWorks)
{
    const struct
    {
        const char* saved;
        const char* shown;
        const char* play;
        const char* savedAtExit;
    } cases[] = {
        {"locale = \"fr_FR\"", "en_EN", "Play", "en_EN"},
        {"locale = \"de_DE\"", "de_DE", "Spielen", "de_DE"},
        {"locale = \"\"", "en_EN", "Play", "en_EN"},
        {"locale = 5", "en_EN", "Play", "en_EN"},
        {"volume = 0.5", "en_EN", "Play", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        writeSave("settings.lua", std::string(c.saved) + "\n");
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start);
            hosttest::LogRecorder log;
            ASSERT_EQ(startReportingFailure(), "");
            run(contenttest::DRAW_RECORDER);
            EXPECT_EQ(evalString("_G.res.getLocale()"), c.shown);
            EXPECT_EQ(evalString("_G.res.getString('TEXTS_BASIC', 'menu.play')"), c.play);
            EXPECT_TRUE(contains(textsOfAFrame(), "menu.play"));
            quitGame();
            lua::LuaTable saved = savedSettings();
            if (c.savedAtExit) {
                EXPECT_EQ(saved.getString("locale"), c.savedAtExit);
            } else {
                EXPECT_TRUE(saved.isNil("locale"));
            }
            if (start == 1 && std::string(c.shown) != "de_DE" && c.savedAtExit) {
                EXPECT_TRUE(log.contains("has no texts")) << "the fallback is not logged";
            }
        }
    }
}

// The platform answers at once here; the real shell goes full screen when it
// first becomes active unless the game asks otherwise.
TEST_F(GameContentSettingsTest, TheSavedFullScreenChoiceIsTakenAtStart)
{
    const struct
    {
        const char* saved;
        bool platformBefore;
        bool expected;
    } cases[] = {
        {"fullscreen = false", true, false},
        {"fullscreen = true", false, true},
        {"volume = 1", false, true}, // nothing saved: full screen, the shell's default
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        writeSave("settings.lua", std::string(c.saved) + "\n");
        m_os.fullscreen = c.platformBefore;
        startGame();
        EXPECT_EQ(m_os.fullscreen, c.expected);
        quitGame();
        EXPECT_EQ(savedSettings().getBoolean("fullscreen"), c.expected);
    }
}

// The shell goes full screen at its first activation when the configuration
// asks for it; the game then switched to the saved window a moment later, a
// flash of full screen at every start. The saved choice decides it.
TEST_F(GameContentSettingsTest, TheStartUpConfigurationAsksForFullScreenOnlyWhenTheSavedChoiceIsFullScreen)
{
    const struct
    {
        const char* saved; // nullptr: no settings file
        bool fullscreen;
    } cases[] = {
        {"fullscreen = false", false},
        {"fullscreen = true", true},
        {nullptr, true},
        {"volume = 0.5", true},
        {"fullscreen = 0", true},
        {"fullscreen = \"no\"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved ? c.saved : "no settings file");
        if (c.saved)
            writeSave("settings.lua", std::string(c.saved) + "\n");
        else
            std::remove((m_appdata + "/settings.lua").c_str());
        startGame();
        EXPECT_EQ(m_configuration.fullscreen, c.fullscreen);
        quitGame();
    }
}

TEST_F(GameContentSettingsTest, TheFullScreenChoiceIsSavedAndTheSettingsShowItAfterARestart)
{
    m_os.fullscreen = true;
    startGame();
    run(contenttest::DRAW_RECORDER);
    openSettings();
    ASSERT_TRUE(contains(textsOfAFrame(), "settings.title"));
    EXPECT_TRUE(contains(textsOfAFrame(), "settings.on"));
    clickFullScreenButton();
    EXPECT_FALSE(m_os.fullscreen);
    EXPECT_TRUE(contains(textsOfAFrame(), "settings.off"));
    quitGame();
    EXPECT_FALSE(savedSettings().getBoolean("fullscreen"));

    // The shell would start in full screen again.
    m_os.fullscreen = true;
    startGame();
    EXPECT_FALSE(m_os.fullscreen);
    run(contenttest::DRAW_RECORDER);
    openSettings();
    EXPECT_TRUE(contains(textsOfAFrame(), "settings.off"));
    EXPECT_FALSE(contains(textsOfAFrame(), "settings.on"));

    // A switch the game did not ask for (the shell's own key) is kept too.
    m_os.fullscreen = true;
    step();
    EXPECT_TRUE(contains(textsOfAFrame(), "settings.on"));
    quitGame();
    EXPECT_TRUE(savedSettings().getBoolean("fullscreen"));
}
