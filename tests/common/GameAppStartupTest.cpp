/*
 * Starts the host on content, saves and scripts written for each test, and checks what the
 * start-up leaves behind: values published to the scripts, settings, linked folders, orientation,
 * log lines and errors. Files and the fields of m_os and m_context must be set before start(),
 * which reads them while it runs the game script and then its updateValues and createStartUpAssets
 * callbacks. A start-up that fails throws a LuaException out of start() and leaves no application.
 * Later changes of size, orientation or activation are made in the context first and then
 * announced through m_app.
 */
#include "HostFixture.h"

#include "io/URI.h"
#include "io/InputStream.h"
#include "io/VFS.h"

#include <functional>

using hosttest::HostTest;

namespace
{

class GameAppStartupTest : public HostTest
{
};

} // namespace

TEST_F(GameAppStartupTest, TheGameScriptRunsWithEveryNativeAndPublishedValueInPlace)
{
    writeSave("settings.lua", "volume = 0.25");
    // The added lines run at the script's top level and copy what they find into seen values, so
    // the checks below show the state at that moment and not the state after the start-up.
    writeGameScript(std::string(hosttest::GOOD_SCRIPT) + R"(
seen = scriptPath .. "|" .. commonScriptPath .. "|" .. levelPath .. "|" .. imagePath .. "|" .. fontPath ..
       "|" .. audioPath .. "|" .. localizationPath .. "|" .. deviceModel
seenEditions = (isLiteVersion == false and isHDVersion == false and isBetaVersion == false)
seenScreen = screenWidth .. "x" .. screenHeight
seenSettings = settings.volume
seenStars = starTable.level1[3]
seenNatives = (_G.type(print) == "function" and _G.type(getGameTimer) == "function")
seenKeysCleared = (keyPressed.A == nil)
)");
    start();
    GameLua& lua = host();
    // Eight values are joined into one string. If one were nil, the concatenation would be a
    // run-time error and start() itself would throw.
    EXPECT_EQ(lua.getString("seen"), "scripts|common/scripts/game|levels|images|fonts|audio|localization|osx");
    EXPECT_TRUE(lua.getBoolean("seenEditions"));
    EXPECT_EQ(lua.getString("seenScreen"), "1024x768");
    EXPECT_EQ(lua.getNumber("seenSettings"), 0.25f);
    EXPECT_EQ(lua.getNumber("seenStars"), 300.0f);
    EXPECT_TRUE(lua.getBoolean("seenNatives"));
    // The key tables are filled after the script ran.
    EXPECT_TRUE(lua.getBoolean("seenKeysCleared"));
    // isBoolean tells an entry that exists and is false from one that is absent, which is the
    // point here: each key needs an entry before it is first pressed.
    EXPECT_TRUE(lua.keyPressed().isBoolean("A"));
    EXPECT_TRUE(lua.keyHold().isBoolean("KEY_ZOOM"));
    EXPECT_TRUE(lua.keyReleased().isBoolean("NONE"));

    EXPECT_TRUE(lua.getBoolean("valuesUpdated"));
    EXPECT_TRUE(lua.gameScriptLoaded());
    EXPECT_TRUE(lua.getBoolean("assetsCreated"));
    EXPECT_EQ(lua.getTable("blockTable").getTable("wood").getNumber("strength"), 3.0f);
    EXPECT_EQ(m_context.shaderPath(), "data/shaders/gl");
    EXPECT_EQ(m_app->dataPath().path, std::string("data"));
}

TEST_F(GameAppStartupTest, ConfigureFillsTheStartUpConfiguration)
{
    framework::App::Configuration config;
    // Needs no start(): the configuration is filled from the OS object alone.
    framework::configure(config, m_os);
    // An assertion that stops the test, because the next lines index both elements.
    ASSERT_EQ(config.autoOrientations.size(), 2u);
    EXPECT_EQ(config.autoOrientations[0], gr::Context::ORIENTATION_90);
    EXPECT_EQ(config.autoOrientations[1], gr::Context::ORIENTATION_270);
    EXPECT_FALSE(config.showCursor);
    EXPECT_EQ(config.publisher, "Tarnwick");
    EXPECT_EQ(config.product, "Pelmora");
}

TEST_F(GameAppStartupTest, LinksTheLevelsFolderIntoTheFileSystem)
{
    // Written under data/levels in the bundle but opened below as /levels, so the read succeeds
    // only through the link made by the start-up.
    hosttest::writeFile(m_bundle + "/data/levels/first.lua", {'x', '=', '1'});
    start();
    lang::Ptr<io::InputStream> in = io::VFS::openRead(io::URI("/levels/first.lua"));
    // Four zeroed characters for three read ones, so the text stays terminated for the string
    // comparison.
    char text[4] = {};
    EXPECT_EQ(in->read(text, 3), 3);
    EXPECT_STREQ(text, "x=1");
}

TEST_F(GameAppStartupTest, TheRendererGetsItsShaderFolderAndTheOrientationIsKept)
{
    m_context.orientationType = gr::Context::ORIENTATION_180;
    start();
    // The global counts quarter turns: 180 degrees is 2 and 90 degrees is 1.
    EXPECT_EQ(gCurrentOrientation, 2);
    // orientationChanged() carries no value, so the context has to hold the new orientation before
    // the call.
    m_context.orientationType = gr::Context::ORIENTATION_90;
    m_app->orientationChanged();
    EXPECT_EQ(gCurrentOrientation, 1);
}

TEST_F(GameAppStartupTest, ASilentProfileSwitchesAudioOffInTheSettings)
{
    m_os.silent = true;
    start();
    // The type is checked first because an audioEnabled that is not a boolean counts as enabled
    // when audio is activated.
    EXPECT_TRUE(host().getTable("settings").isBoolean("audioEnabled"));
    EXPECT_FALSE(host().getTable("settings").getBoolean("audioEnabled"));
}

TEST_F(GameAppStartupTest, ACustomerStringIsLogged)
{
    // The %s must come out unchanged, which shows that the customer's text is logged as data and
    // not used as a format.
    writeGameScript(std::string(hosttest::GOOD_SCRIPT) + "customerString = 'shop-42 %s'");
    // Made before start(), since the line is logged during the start-up.
    hosttest::LogRecorder log;
    start();
    bool found = false;
    for (const auto& line : log.lines)
        if (line.message == "Customer string: shop-42 %s") {
            found = true;
            EXPECT_EQ(line.tag, "");
            EXPECT_EQ(line.priority, lang::log::INFO);
        }
    EXPECT_TRUE(found);
}

// A game script with an error of its own fails the start-up with that error,
// named by the script's file and line; one that cannot be read is dropped,
// and the start-up then fails at the first callback it would have defined.
// Either way the whole application is released.
TEST_F(GameAppStartupTest, ABrokenGameScriptFailsTheStartUp)
{
    struct Case
    {
        const char* what;
        std::function<void(GameAppStartupTest&)> prepare;
        // Only a part of the error text, looked up with find(), so a case need not spell out the
        // whole message.
        const char* message;
    };
    // Where a case is about the script's own error, createStartUpAssets is often defined first, so
    // that a missing callback cannot be the cause. A missing or failing updateValues does not stop
    // the start-up; the error then comes from createStartUpAssets.
    const Case cases[] = {
        {"no updateValues", [](GameAppStartupTest& t) { t.writeGameScript("function update() end"); },
         "Script function createStartUpAssets is not defined"},
        {"syntax error",
         [](GameAppStartupTest& t) {
             t.writeGameScript("function createStartUpAssets() end\nfunction update( end");
         },
         "data/common/scripts/game/gamelogic.lua:2: <name> or '...' expected near 'end'"},
        {"syntax error at the end",
         [](GameAppStartupTest& t) { t.writeGameScript(std::string(hosttest::GOOD_SCRIPT) + "\nfunction"); },
         "data/common/scripts/game/gamelogic.lua:18: '<name>' expected near '<eof>'"},
        {"run-time error",
         [](GameAppStartupTest& t) {
             t.writeGameScript("function createStartUpAssets() end\nlocal x = 1\n_G.error('top level')");
         },
         "top level\nCall stack:\n@data/common/scripts/game/gamelogic.lua(3)"},
        {"run-time error in a call",
         [](GameAppStartupTest& t) {
             t.writeGameScript("function createStartUpAssets() end\nundefinedAtTopLevel()");
         },
         "data/common/scripts/game/gamelogic.lua:2: attempt to call global 'undefinedAtTopLevel'"},
        {"updateValues fails",
         [](GameAppStartupTest& t) { t.writeGameScript("function updateValues() _G.error('values') end"); },
         "Script function createStartUpAssets is not defined"},
        {"not enciphered",
         [](GameAppStartupTest& t) {
             // Plain text where an enciphered script is expected cannot be read, so it is dropped
             // like a missing file and x is never set.
             hosttest::writeFile(t.m_bundle + "/data/common/scripts/game/gamelogic.lua",
                                 {'x', ' ', '=', ' ', '1'});
         },
         "Script function createStartUpAssets is not defined"},
        {"missing", [](GameAppStartupTest& t) {
             std::remove((t.m_bundle + "/data/common/scripts/game/gamelogic.lua").c_str());
         },
         "Script function createStartUpAssets is not defined"},
        {"createStartUpAssets fails",
         [](GameAppStartupTest& t) {
             t.writeGameScript(
                 "function updateValues() end\nfunction createStartUpAssets() _G.error('no assets') end");
         },
         "no assets"},
        {"no block table",
         [](GameAppStartupTest& t) {
             // The script is a good one here, so the failure can come only from the block table
             // removed in the next line.
             t.writeGameScript(hosttest::GOOD_SCRIPT);
             std::remove((t.m_bundle + "/data/scripts/blocks.lua").c_str());
         },
         "blockTable"},
    };
    for (const Case& c : cases) {
        // Rebuilds the fixture for each case, so files removed or replaced by one case do not
        // reach the next. The first TearDown pairs with the SetUp that GoogleTest has already run,
        // and GoogleTest's own TearDown pairs with the last SetUp.
        TearDown();
        SetUp();
        c.prepare(*this);
        try {
            start();
            ADD_FAILURE() << c.what << ": the start-up succeeded";
        } catch (const lua::LuaException& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
            // Named inside the content folder, not by where that folder is.
            EXPECT_EQ(std::string(e.what()).find(m_bundle), std::string::npos) << c.what << ": " << e.what();
        }
        // The exception left start() halfway, so both the fixture's pointer and the application's
        // global state must be cleared; the next case starts another application in the same
        // process.
        EXPECT_TRUE(m_app == nullptr) << c.what;
        EXPECT_FALSE(framework::App::initialized()) << c.what;
    }
}

// The script ran, so its callbacks exist, but without updateValues it does
// not count as loaded: activation does not reach it.
TEST_F(GameAppStartupTest, AScriptWithoutUpdateValuesIsNotToldAboutActivation)
{
    // createStartUpAssets has to exist or start() would throw. resumed starts at 0, so a call of
    // gameResumed would show as 1.
    writeGameScript("resumed = 0 function createStartUpAssets() end function gameResumed() resumed = 1 end");
    start();
    EXPECT_FALSE(host().gameScriptLoaded());
    m_app->activate(true);
    EXPECT_EQ(host().getNumber("resumed"), 0.0f);
}

TEST_F(GameAppStartupTest, ResolutionChangesReachTheScriptsWithTheContextSize)
{
    start();
    // resolutionChanged() has no arguments, so the size the script receives can only be read from
    // the context, which must be changed first.
    m_context.contextWidth = 800;
    m_context.contextHeight = 600;
    m_app->resolutionChanged();
    EXPECT_EQ(host().getString("resized"), "800x600");
}

// Errors name the chunk by its path inside the content folder, whole,
// however deep that folder lies: the game script's and the content tables'.
TEST_F(GameAppStartupTest, ScriptErrorsNameTheirFileAndLineInsideTheContentFolder)
{
    // Deep enough that a name made of the absolute path would be cut.
    m_bundle = m_root + "/a-folder-name-long-enough/to-push-the-content/far-away/bundle";
    // The new bundle is an empty path: its folders are made, the file system is pointed at it, and
    // the content is written again, all before start() reads any of it.
    hosttest::makeFolders(m_bundle);
    io::detail::setBundlePath(m_bundle);
    writeContent("scripts/blocks.lua", "wood = { strength = 3 }");
    writeContent("scripts/starLimits.lua", "level1 = { 100, 200, 300 }");
    writeContent("scripts/handlers.lua", "x = 1\nfail = function() local t = nil; return t.x end");
    writeGameScript(std::string(hosttest::GOOD_SCRIPT) + "function update() _G.error('in a frame') end\n" +
                    "function gamePaused() local t = nil; return t.x end\n");
    start();

    // Stays empty if nothing is thrown, and then the search below fails, so a missing error is
    // caught as well as a wrong one.
    std::string message;
    try {
        frame();
    } catch (const lua::LuaException& e) {
        message = e.what();
    }
    // The script's error() adds no position of its own; the call stack names it.
    EXPECT_NE(message.find("in a frame\nCall stack:\n@data/common/scripts/game/gamelogic.lua(17)"),
              std::string::npos)
        << message;

    message.clear();
    try {
        // Deactivation calls gamePaused, here the one that indexes a nil local.
        host().activate(false);
    } catch (const lua::LuaException& e) {
        message = e.what();
    }
    EXPECT_NE(message.find("data/common/scripts/game/gamelogic.lua:18: attempt to index local 't'"),
              std::string::npos)
        << message;

    // The function fails only when it is called, after loading has finished, so the chunk's name
    // has to stay with it. It is loaded by its path inside data, yet the error names it with data
    // in front.
    host().files().loadLuaFile("scripts/handlers.lua", "handlers");
    message = runFailure("handlers.fail()");
    EXPECT_NE(message.find("data/scripts/handlers.lua:2: attempt to index local 't'"), std::string::npos) << message;
}
