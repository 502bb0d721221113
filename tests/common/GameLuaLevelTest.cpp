// Levels and the scripts' file natives: loading a level through the levels
// link, its failures, the level export, and saves that survive a restart.

#include "HostFixture.h"

#include "objects/GameObject.h"
#include "particles/Particles.h"
#include "io/ByteArrayInputStream.h"
#include "io/InputStream.h"
#include "io/TempFolder.h"
#include "lua/LuaTable.h"
#include "physics/b2Settings.h"
#include "physics/b2World.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

using hosttest::HostTest;
using hosttest::exists;

namespace
{

// The level text with its own file name, as the levels of the game are made.
std::string levelText(const std::string& file, const std::string& body)
{
    return "filename = '" + file + "'\n" + body;
}

// Fixture for tests that drive a host through script text and then look at its tables, its physics
// world, its log and the files on disk. Content written before the host starts is there for its
// start; content written later can only be seen by a fresh read.
class GameLuaLevelTest : public HostTest
{
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        writeContent("levels/first.lua", levelText("first.lua", "marker = 'first'"));
        // Unlike the first level, this one carries a nested table, so a test can see that inner
        // tables survive the load.
        writeContent("levels/second.lua", levelText("second.lua", "marker = 'second'\nobjects = { a = { x = 1 } }"));
    }

    // A started host with the tables a level load needs.
    void startWithTables()
    {
        start();
        // A level load raises an error to the script when either of these is absent, so each test
        // that expects a load to get as far as the file sets both.
        run("objects.world = {}\ndeadBlocks = {}");
    }

    void addBox(const std::string& name)
    {
        // Each call adds one body to the physics world, which the tests count before and after a
        // load.
        run("createBox('" + name + "', '', 1, 1, 1, 1, 1, 0.5, 0, true, false, 0)");
    }

    std::string loadedMarker()
    {
        // The table is absent until a level has loaded, and a failed load leaves the earlier one
        // in place. The marker therefore tells which level was last loaded with success.
        if (!host().isTable("loadedObjects"))
            return "<none>";
        return host().getTable("loadedObjects").getString("marker");
    }

    // What a native raised to the script, or "<no exception>".
    std::string nativeFailure(const std::string& code)
    {
        // Only lang::Exception is turned into text; an exception of another kind passes through
        // and fails the test. The fixed string for success keeps it apart from an error whose
        // message is empty.
        try {
            run(code);
        } catch (const lang::Exception& e) {
            return e.what();
        }
        return "<no exception>";
    }

    // A Lua-text file of the application-data folder parsed back.
    lua::LuaTable readPlain(lua::LuaState& state, const std::string& path)
    {
        // The table is built in the caller's Lua state, not the host's, so that state must outlive
        // the result. The bytes are read as they lie on disk, with no deciphering, which makes a
        // successful parse proof that the file is plain text.
        const std::vector<unsigned char> bytes = hosttest::readFile(path);
        lua::LuaTable table(&state);
        io::ByteArrayInputStream in(bytes.data(), int(bytes.size()));
        table.read(in);
        return table;
    }
};

} // namespace

TEST_F(GameLuaLevelTest, ALevelLoadsUnderTheContentKeyOrTheScriptsKey)
{
    // Two key lengths are covered, 16 and 32 characters. The characters themselves are the key
    // bytes, both here when enciphering and in the key the script passes.
    const std::string key16 = "0123456789abcdef";
    const std::string key32 = "0123456789abcdef0123456789ABCDEF";
    hosttest::writeFile(m_bundle + "/data/levels/k16.lua",
                        hosttest::encipher(levelText("k16.lua", "marker = 'k16'"),
                                           std::vector<unsigned char>(key16.begin(), key16.end())));
    hosttest::writeFile(m_bundle + "/data/levels/k32.lua",
                        hosttest::encipher(levelText("k32.lua", "marker = 'k32'"),
                                           std::vector<unsigned char>(key32.begin(), key32.end())));
    startWithTables();

    run("loadLevel('/levels/first', '')");
    EXPECT_EQ(loadedMarker(), "first");
    run("loadLevel('/levels/k16', '" + key16 + "')");
    EXPECT_EQ(loadedMarker(), "k16");
    run("loadLevel('/levels/k32', '" + key32 + "')");
    EXPECT_EQ(loadedMarker(), "k32");
    // This load follows two that were given keys of their own, so it also shows that a script's
    // key holds for a single load and does not linger.
    run("loadLevel('/levels/second', '')");
    EXPECT_EQ(loadedMarker(), "second");
    // The level's own tables reach the scripts whole.
    EXPECT_EQ(host().getTable("loadedObjects").getTable("objects").getTable("a").getNumber("x"), 1.0f);
}

TEST_F(GameLuaLevelTest, ALevelLoadResetsTheWorldAndRereadsTheBlockTable)
{
    startWithTables();
    addBox("crate");
    addBox("plank");
    // Moves Box2D's global translation limit away from the value expected after the load;
    // otherwise the check for 2 could pass without any reset.
    run("setMaxTranslation(7)");
    ASSERT_EQ(host().objects().world()->GetBodyCount(), 2);
    // Written after the host has started, so the strength of 9 can reach blockTable only if the
    // level load reads the file again.
    writeContent("scripts/blocks.lua", "stone = { strength = 9 }");
    Particles* particles = host().particles();
    ASSERT_NE(particles, nullptr);
    // Limits and lists are all moved off their starting state, so each of the checks after the
    // load depends on a real reset.
    particles->setSoftLimit(3, 0.25f);
    particles->setHardLimit(7);
    for (Particles::List list : {Particles::INGAME, Particles::MENU, Particles::LEVEL})
        particles->particles(list).push_back(ParticleData());

    // Recording starts here, after the boxes and the host's start, so the steps collected below
    // belong to this one load.
    hosttest::LogRecorder log;
    run("loadLevel('/levels/first', '')");

    // A level starts without particles, under the limits of a new host.
    for (Particles::List list : {Particles::INGAME, Particles::MENU, Particles::LEVEL})
        EXPECT_TRUE(particles->particles(list).empty()) << list;
    EXPECT_EQ(particles->softLimit(), 40);
    EXPECT_EQ(particles->softLimitFraction(), 0.5f);
    EXPECT_EQ(particles->hardLimit(), 125);

    // The bodies and the objects that own them are separate records; both have to be emptied, or
    // one side would keep pointing at something the other has dropped.
    EXPECT_EQ(host().objects().world()->GetBodyCount(), 0);
    EXPECT_TRUE(host().objects().gameObjects().empty());
    EXPECT_TRUE(host().objects().projectiles().empty());
    EXPECT_EQ(b2_maxTranslation, 2.0f);
    // Box2D keeps the square as a variable of its own, so it must be reset together with the
    // limit: 2 * 2 = 4. After setMaxTranslation(7) a reset of the limit alone would leave the pair
    // out of step.
    EXPECT_EQ(b2_maxTranslationSquared, 4.0f);
    EXPECT_EQ(host().getTable("blockTable").getTable("stone").getNumber("strength"), 9.0f);
    EXPECT_FALSE(host().collisions().contactsIgnored());

    // Other log lines are skipped, but the three kept ones must appear once each and in this
    // order. The world is emptied before the level file is read, which is why a level that fails
    // to load still leaves an empty world.
    std::vector<std::string> steps;
    for (const auto& line : log.lines)
        if (line.message == "Loading blocks...\n" || line.message == "Removing physics objects...\n" ||
            line.message == "Loading level from file...\n")
            steps.push_back(line.message);
    EXPECT_EQ(steps, (std::vector<std::string>{"Loading blocks...\n", "Removing physics objects...\n",
                                               "Loading level from file...\n"}));
}

// Every way a level can fail: logged once, the previous level kept for the
// scripts, and the world emptied all the same.
TEST_F(GameLuaLevelTest, ALevelThatCannotBeReadKeepsThePreviousLevelAndAnEmptyWorld)
{
    const std::string other = "ffffffffffffffffffffffffffffffff";
    hosttest::writeFile(m_bundle + "/data/levels/otherkey.lua",
                        hosttest::encipher(levelText("otherkey.lua", "marker = 'otherkey'"),
                                           std::vector<unsigned char>(other.begin(), other.end())));
    // Ten bytes of readable Lua text, stored without enciphering: the loader has to refuse it
    // rather than accept plain text.
    hosttest::writeFile(m_bundle + "/data/levels/plain.lua",
                        std::vector<unsigned char>{'f', 'i', 'l', 'e', 'n', 'a', 'm', 'e', '=', '1'});
    // The doubled equals sign is a Lua syntax error, so this file deciphers well and fails only at
    // the parse.
    writeContent("levels/broken.lua", levelText("broken.lua", "marker = = 'broken'"));
    writeContent("levels/unnamed.lua", "marker = 'unnamed'");
    writeContent("levels/numbered.lua", "filename = 5\nmarker = 'numbered'");
    // The text deciphers and parses, but names itself first.lua while it is stored as renamed.lua;
    // the mismatch alone must make the load fail.
    writeContent("levels/renamed.lua", levelText("first.lua", "marker = 'renamed'"));
    // Good levels under their own names, outside the levels folder: only the
    // name the scripts pass makes them unreachable.
    writeContent("secret.lua", levelText("secret.lua", "marker = 'secret'"));
    // Enciphered under the content key like real content, so a loader that did reach this file
    // would succeed and the test would notice.
    hosttest::writeFile(m_appdata + "/secret.lua",
                        hosttest::encipher(levelText("secret.lua", "marker = 'secret'"), util::CipherKeys::contentKey()));

    struct Case
    {
        const char* what;
        // Held as std::string, not as a plain pointer, because the file scheme case builds its
        // name from the bundle folder at run time.
        std::string name;
        std::string key;
    };
    const Case cases[] = {
        {"missing file", "/levels/missing", ""},
        {"enciphered under another key", "/levels/otherkey", ""},
        {"not enciphered", "/levels/plain", ""},
        {"key of the wrong length", "/levels/first", "short key"},
        {"wrong key given", "/levels/first", other},
        {"text that does not parse", "/levels/broken", ""},
        {"no filename", "/levels/unnamed", ""},
        {"filename a number", "/levels/numbered", ""},
        {"filename of another level", "/levels/renamed", ""},
        {"climbing out of the levels folder", "/levels/../secret", ""},
        {"climbing with a backslash", "/levels/..\\secret", ""},
        {"bundle scheme", "bundle:///data/secret", ""},
        {"application-data scheme", "appdata:///secret", ""},
        {"file scheme", "file://" + m_bundle + "/data/secret", ""},
        {"a path outside the link", "/data/secret", ""},
        {"a named pipe", "/levels/pipe", ""},
        {"a link to a device", "/levels/zero", ""},
        {"larger than a level may be", "/levels/huge", ""},
    };
    const std::string pipe = m_bundle + "/data/levels/pipe.lua";
    // Opening a pipe for reading normally blocks until someone opens it for writing. A loader that
    // opened this one carelessly would hang instead of failing.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The device delivers zero bytes without end, so a loader that followed the link and read to
    // the end would never finish.
    ASSERT_EQ(symlink("/dev/zero", (m_bundle + "/data/levels/zero.lua").c_str()), 0);
    hosttest::writeFile(m_bundle + "/data/levels/huge.lua", std::vector<unsigned char>());
    // Grows the empty file to one byte past the limit without writing that much data. The limit is
    // widened to off_t before the addition, so the sum is worked out in the type truncate takes.
    ASSERT_EQ(truncate((m_bundle + "/data/levels/huge.lua").c_str(), off_t(ScriptFiles::MAX_SCRIPT_SIZE) + 1), 0);
    startWithTables();
    for (const Case& c : cases) {
        // Every case starts again from a good level and one body. Without this, the marker and the
        // empty world checked below could be left over from the case before.
        run("loadLevel('/levels/first', '')");
        ASSERT_EQ(loadedMarker(), "first");
        addBox("crate");
        ASSERT_EQ(host().objects().world()->GetBodyCount(), 1);

        // Created after the good load, so the count of failures below covers the bad load alone.
        hosttest::LogRecorder log;
        // None of them waits for a writer of the pipe.
        EXPECT_TRUE(testing_io::endsWithoutAWriter(pipe, [&] { host().levels().loadLevel(c.name, c.key); }))
            << c.what;

        // A line counts only if its text, its error priority and its empty tag all match; the same
        // message logged in another way would leave the count at 0.
        const auto failures = std::count_if(log.lines.begin(), log.lines.end(), [](const auto& line) {
            return line.message == "Unable to load level.\n" && line.priority == lang::log::ERROR && line.tag.empty();
        });
        EXPECT_EQ(failures, 1) << c.what;
        EXPECT_EQ(loadedMarker(), "first") << c.what;
        EXPECT_EQ(host().objects().world()->GetBodyCount(), 0) << c.what;
        EXPECT_TRUE(host().objects().gameObjects().empty()) << c.what;
        // Contacts are ignored while a level is being changed. If a failing load left that switch
        // on, collisions in the emptied world would go unnoticed from then on.
        EXPECT_FALSE(host().collisions().contactsIgnored()) << c.what;
    }
}

// A level whose text fails or is refused is named in the failure that the
// log shows before "Unable to load level.".
TEST_F(GameLuaLevelTest, ALevelsTextThatFailsNamesTheLevel)
{
    // The logged text is matched as a part of what the log holds, so a case can give just the
    // start of a message whose end may vary.
    struct Case
    {
        const char* name;
        std::string body;
        std::string logged;
    };
    const Case cases[] = {
        {"reaching", "x = os.time()", "data/levels/reaching.lua:2: attempt to index global 'os'"},
        // Its instruction or its time limit, whichever a machine meets first.
        {"endless", "while true do end", "Refused Lua table text data/levels/endless.lua: it runs for more than"},
        {"unfinished", "x = {", "data/levels/unfinished.lua:2: unexpected symbol near '<eof>'"},
    };
    for (const Case& c : cases)
        writeContent(std::string("levels/") + c.name + ".lua", levelText(std::string(c.name) + ".lua", c.body));
    startWithTables();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hosttest::LogRecorder log;
        run(std::string("loadLevel('/levels/") + c.name + "', '')");
        EXPECT_TRUE(log.contains(c.logged));
        // The text is parsed from bytes in memory. The stream's class name in the message would
        // mean that the parser was not told which level it was reading.
        EXPECT_FALSE(log.contains("ByteArrayInputStream"));
        EXPECT_TRUE(log.contains("Unable to load level.\n"));
    }
}

// The tables the damage rule needs must exist; without them the script hears
// of it, and contacts are not left ignored.
TEST_F(GameLuaLevelTest, ALevelLoadWithoutItsTablesFailsToTheScript)
{
    // Starts the host without the helper that makes the tables, so that each of the two can be
    // missing in turn: first objects.world, then deadBlocks.
    start();
    run("deadBlocks = {}");
    EXPECT_NE(nativeFailure("loadLevel('/levels/first', '')"), "<no exception>");
    EXPECT_FALSE(host().collisions().contactsIgnored());
    // Supplies the table that was missing and takes away the other one, so the second failure can
    // only come from deadBlocks.
    run("objects.world = {}\ndeadBlocks = nil");
    EXPECT_NE(nativeFailure("loadLevel('/levels/first', '')"), "<no exception>");
    EXPECT_FALSE(host().collisions().contactsIgnored());
    // Neither attempt got as far as publishing a level, so the scripts still see no loadedObjects
    // at all.
    EXPECT_EQ(loadedMarker(), "<none>");
}

// Needs no host: the check looks at the characters of the name and not at the disk, so none of
// these levels has to exist.
TEST(GameLuaLevelName, OnlyPlainNamesUnderTheLevelsLink)
{
    // Dots are refused only when they make up a whole part of the path. "..x" and "x.." are
    // ordinary names, while ".." between slashes is not.
    for (const char* name : {"/levels/x", "/levels/world1/x", "/levels/x.y", "/levels/..x", "/levels/x.."})
        EXPECT_TRUE(Levels::isLevelName(name)) << name;
    // Covers a missing or wrong prefix, empty parts such as "a//x" or a closing slash, parts that
    // are "." or "..", backslashes, and the characters of a link: colon, question mark and hash.
    for (const char* name :
         {"", "/levels/", "levels/x", "/levelsx", "/other/x", "/levels/../x", "/levels/a/../../x", "/levels/./x",
          "/levels/a/.", "/levels//x", "/levels/x/", "/levels/..", "/levels/..\\x", "/levels/a\\x",
          "bundle:///levels/x", "vfs:///levels/x", "/levels/c:x", "/levels/x?y", "/levels/x#y"})
        EXPECT_FALSE(Levels::isLevelName(name)) << name;
}

// The export is a plain file beside the content's data folder name, under
// the working directory (App::path), not among the saves.
TEST_F(GameLuaLevelTest, SaveLevelExportsTheLevelFieldsOfTheObjectsTable)
{
    enterWorkFolder();
    startWithTables();
    // The world entries differ on purpose: one is complete and has extra fields, one is empty, one
    // has values of the wrong type, one is no table, and one has a number as its key.
    run(R"(
objects.theme = 'forest'
objects.vorpCameraData = { x = 1, y = 2 }
objects.castleCameraData = { zoom = 0.5 }
objects.physicsToWorld = 20
objects.joints = { j1 = { type = 1, a = 'crate', b = 'plank' } }
objects.counts = { 3, 4 }
objects.doNotWaitForMovingObjects = true
objects.themeSprites = { { name = 'tree' } }
objects.levelParticles = { smoke = { x = 5 } }
objects.worldGravity = 25
objects.waterLevel = 12.5
objects.notExported = 'x'
objects.world.crate = { angle = 0.5, x = 3, y = 4, name = 'crate', definition = 'box', owner = 2, startNumber = 7,
                        strength = 9, materialName = 'wood' }
objects.world.bare = { }
objects.world.stringly = { x = 'seven', owner = '3', startNumber = true }
objects.world.count = 5
objects.world[3] = { name = 'third' }
saveLevel('levels/edited')
)");
    // A second Lua state reads the export, so nothing the host still holds in memory can stand in
    // for what was really written.
    lua::LuaState state;
    const lua::LuaTable level = readPlain(state, m_plain + "/levels/edited.lua");
    EXPECT_FALSE(exists(m_appdata + "/levels"));
    // A finished export must leave no temporary file beside it.
    EXPECT_FALSE(exists(m_plain + "/levels/edited.lua.tmp"));
    EXPECT_EQ(level.getString("theme"), "forest");
    EXPECT_EQ(level.getTable("vorpCameraData").getNumber("y"), 2.0f);
    EXPECT_EQ(level.getTable("castleCameraData").getNumber("zoom"), 0.5f);
    EXPECT_EQ(level.getNumber("physicsToWorld"), 20.0f);
    EXPECT_EQ(level.getTable("joints").getTable("j1").getString("b"), "plank");
    EXPECT_EQ(level.getTable("counts").getNumber(2), 4.0f);
    EXPECT_TRUE(level.getBoolean("doNotWaitForMovingObjects"));
    EXPECT_EQ(level.getTable("themeSprites").getTable(1).getString("name"), "tree");
    EXPECT_EQ(level.getTable("levelParticles").getTable("smoke").getNumber("x"), 5.0f);
    EXPECT_EQ(level.getNumber("worldGravity"), 25.0f);
    EXPECT_EQ(level.getNumber("waterLevel"), 12.5f);
    EXPECT_TRUE(level.isNil("notExported"));
    // The export does not name itself, so it cannot be loaded as a level until a filename line is
    // put in front of it.
    EXPECT_TRUE(level.isNil("filename"));

    const lua::LuaTable world = level.getTable("world");
    // Four of the five entries are kept: crate, bare, stringly and the one under key 3. The entry
    // count = 5 is not a table and is dropped.
    EXPECT_EQ(world.size(), 4);
    const lua::LuaTable crate = world.getTable("crate");
    // Seven of the nine fields are written; strength and materialName are left out.
    EXPECT_EQ(crate.size(), 7);
    EXPECT_EQ(crate.getNumber("angle"), 0.5f);
    EXPECT_EQ(crate.getNumber("x"), 3.0f);
    EXPECT_EQ(crate.getNumber("y"), 4.0f);
    EXPECT_EQ(crate.getString("name"), "crate");
    EXPECT_EQ(crate.getString("definition"), "box");
    EXPECT_EQ(crate.getNumber("owner"), 2.0f);
    EXPECT_EQ(crate.getNumber("startNumber"), 7.0f);
    const lua::LuaTable bare = world.getTable("bare");
    // An object without fields still gets five of them, with defaults such as 0 for x and an empty
    // definition. Only owner and startNumber are optional, so 7 - 2 = 5.
    EXPECT_EQ(bare.size(), 5);
    EXPECT_EQ(bare.getNumber("x"), 0.0f);
    EXPECT_TRUE(bare.isString("name"));
    EXPECT_EQ(bare.getString("definition"), "");
    const lua::LuaTable stringly = world.getTable("stringly");
    // A value of the wrong type is treated as absent: x falls back to 0 and the optional fields
    // vanish. The owner '3' shows that a string of digits is not converted, although Lua itself
    // would often do so.
    EXPECT_EQ(stringly.getNumber("x"), 0.0f);
    EXPECT_TRUE(stringly.isNil("owner"));
    EXPECT_TRUE(stringly.isNil("startNumber"));
    EXPECT_TRUE(world.isNil("count"));
    // The number key comes back as a number; written as the string "3" it would not be found here.
    EXPECT_EQ(world.getTable(3).getString("name"), "third");
}

TEST_F(GameLuaLevelTest, SaveLevelWithoutAWorldWritesAnEmptyOneAndOnlyPresentFields)
{
    enterWorkFolder();
    startWithTables();
    // Each field is spoiled in a different way: world is missing, theme is a number instead of a
    // string, and joints is a string instead of a table.
    run("objects.world = nil\nobjects.theme = 5\nobjects.joints = 'none'\nsaveLevel('bare')");
    lua::LuaState state;
    const lua::LuaTable level = readPlain(state, m_plain + "/bare.lua");
    // Only world is always written, here as an empty table. The two fields of the wrong type are
    // skipped without failing the export.
    EXPECT_EQ(level.size(), 1);
    EXPECT_EQ(level.getTable("world").size(), 0);
}

// An export becomes a level once it is named and enciphered.
TEST_F(GameLuaLevelTest, AnExportNamedAndEncipheredLoadsAsALevel)
{
    enterWorkFolder();
    startWithTables();
    run("objects.theme = 'desert'\nobjects.world.crate = { x = 2, name = 'crate' }\nsaveLevel('made')");
    const std::vector<unsigned char> text = hosttest::readFile(m_plain + "/made.lua");
    // Puts the missing filename line before the exported text and stores it as level content; the
    // exported text itself is used unchanged.
    writeContent("levels/made.lua", levelText("made.lua", std::string(text.begin(), text.end())));
    run("loadLevel('/levels/made', '')");
    const lua::LuaTable loaded = host().getTable("loadedObjects");
    // The level's data arrives in loadedObjects, apart from the objects table it was exported
    // from, so the old values there cannot satisfy these checks.
    EXPECT_EQ(loaded.getString("theme"), "desert");
    EXPECT_EQ(loaded.getTable("world").getTable("crate").getNumber("x"), 2.0f);
}

// Scripts write only inside their folders, the application-data folder for
// enciphered saves and the data folder of App::path for plain files: names
// that climb out are refused, and absolute names stay below them.
TEST_F(GameLuaLevelTest, FileWritingNativesStayInsideTheirFolders)
{
    enterWorkFolder();
    startWithTables();
    // Gives both tables something to write, so a missing file below is due to the refused name and
    // not to a lack of data.
    run("highscores.best = 1\nobjects.theme = 'x'");
    // The third name first goes down into a folder and then climbs two levels, ending one above
    // the start. A check of the first characters alone would let it pass.
    for (const char* code : {"saveLuaFile('../escaped.lua', 'highscores', false)",
                             "saveLuaFile('../escaped.lua', 'highscores', true)",
                             "saveLuaFile('a/../../escaped.lua', 'highscores', false)", "saveLevel('../escaped')"}) {
        EXPECT_NE(nativeFailure(code), "<no exception>") << code;
        // Enciphered and plain files have different base folders, so a climb by one level would
        // land in different places; both are checked after every call.
        EXPECT_FALSE(exists(m_root + "/escaped.lua")) << code;
        EXPECT_FALSE(exists(m_root + "/work/escaped.lua")) << code;
    }
    run("saveLuaFile('" + m_root + "/absolute.lua', 'highscores', false)");
    run("saveLuaFile('" + m_root + "/enciphered.lua', 'highscores', true)");
    EXPECT_FALSE(exists(m_root + "/absolute.lua"));
    // An absolute name is simply appended to the base folder: with a root of /tmp/r the file lands
    // in m_plain/tmp/r/absolute.lua, with its folders made on the way.
    EXPECT_TRUE(exists(m_plain + m_root + "/absolute.lua"));
    EXPECT_TRUE(exists(m_appdata + m_root + "/enciphered.lua"));
}

// A link among the folders of a name, in either folder, is never written,
// made or looked through: the save fails (logged) and nothing appears where
// the link leads.
TEST_F(GameLuaLevelTest, FileWritingNativesNeverWriteThroughALink)
{
    enterWorkFolder();
    // The target folder really exists, so a write that followed the link would succeed and leave a
    // trace.
    hosttest::makeFolders(m_root + "/outside");
    ASSERT_EQ(0, symlink((m_root + "/outside").c_str(), (m_appdata + "/lnk").c_str()));
    ASSERT_EQ(0, symlink((m_root + "/outside").c_str(), (m_plain + "/lnk").c_str()));
    startWithTables();
    run("highscores.best = 1\nobjects.theme = 'x'");
    // Each folder is tried with a file directly behind the link and with one in a further folder,
    // which would first have to be made through the link.
    const char* codes[] = {"saveLuaFile('lnk/x.lua', 'highscores', true)",
                           "saveLuaFile('lnk/deeper/x.lua', 'highscores', true)",
                           "saveLuaFile('lnk/x.lua', 'highscores', false)",
                           "saveLuaFile('lnk/deeper/x.lua', 'highscores', false)"};
    for (const char* code : codes) {
        // saveLuaFile keeps a failed write from the script, whereas a refused climbing name does
        // raise an error.
        EXPECT_EQ(nativeFailure(code), "<no exception>") << code;
        // Checking for an empty folder also catches a stray subfolder or temporary file, not just
        // the named file.
        EXPECT_TRUE(std::filesystem::is_empty(m_root + "/outside")) << code;
    }
    // A level export that cannot be written is the script's error.
    for (const char* code : {"saveLevel('lnk/x')", "saveLevel('lnk/deeper/x')"}) {
        EXPECT_NE(nativeFailure(code), "<no exception>") << code;
        EXPECT_TRUE(std::filesystem::is_empty(m_root + "/outside")) << code;
    }
}

// A plain file of a save's name is the scripts' own export: it goes to the
// data folder of App::path and the enciphered save stays as it was, read
// whole at the next start.
TEST_F(GameLuaLevelTest, APlainFileOfASavesNameLeavesTheSaveAlone)
{
    enterWorkFolder();
    // The save has to be there before the host starts, because the start is when it is read.
    writeSave("highscores.lua", "best = 7");
    start();
    // The value in memory is now 9 while the save on disk says 7. The difference shows which of
    // the two each later read came from.
    run("highscores.best = 9\nsaveLuaFile('highscores.lua', 'highscores', false)");
    {
        lua::LuaState state;
        EXPECT_EQ(readPlain(state, m_plain + "/highscores.lua").getNumber("best"), 9.0f);
    }
    EXPECT_EQ(readSave("highscores.lua"), "best = 7");
    // Destroys the running host first, so that the next start has to take its tables from disk
    // again.
    m_app.reset();
    start();
    EXPECT_EQ(host().getTable("highscores").getNumber("best"), 7.0f);
    // The nuked table flags saves that could not be read at the start. A plain export written over
    // the enciphered save would have shown up here.
    EXPECT_FALSE(host().getTable("nuked").getBoolean("highscores.lua"));
    EXPECT_FALSE(exists(m_appdata + "/highscores.lua.broken"));
}

// A stream that hands out a few bytes per read and does not know its size,
// as pipes and network streams do.
class TrickleStream : public io::InputStream
{
public:
    // The claimed size is independent of the text, so a case can make it right, too small, zero or
    // negative. The step must be positive, since a read of 0 bytes means the end.
    TrickleStream(std::string text, int step, int claimed) : m_text(std::move(text)), m_step(step), m_claimed(claimed)
    {
    }
    int read(void* buffer, int count) override
    {
        // The smallest of the caller's room, the step and what is left. With 3000 characters and a
        // step of 7 that gives 428 reads of 7, one of 4, and then 0 for the end.
        const int n = std::min({count, m_step, int(m_text.size() - m_at)});
        std::memcpy(buffer, m_text.data() + m_at, size_t(n));
        m_at += size_t(n);
        return n;
    }
    // The claim stays the same as the text is used up, so a reader that trusted it to find the end
    // would stop too early or never.
    int available() const override { return m_claimed; }

private:
    std::string m_text;
    size_t m_at = 0;
    int m_step;
    int m_claimed;
};

TEST(GameLuaReadWhole, ReadsToTheEndHoweverTheStreamDelivers)
{
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += char('a' + i % 26);
    struct Case
    {
        int step;
        int claimed;
    };
    // The claims run from exact to far too small, negative and zero, and the steps from single
    // bytes to more than the whole text. The result must be the same for all of them.
    for (const Case c : {Case{7, 3000}, Case{1, 10}, Case{4096, -1}, Case{100, 0}, Case{3000, 3000}}) {
        TrickleStream in(text, c.step, c.claimed);
        const std::vector<unsigned char> got = ScriptFiles::readWhole(in);
        EXPECT_EQ(std::string(got.begin(), got.end()), text) << c.step << " " << c.claimed;
    }
    // A stream that ends at its very first read gives an empty result and not an error.
    TrickleStream empty("", 5, 0);
    EXPECT_TRUE(ScriptFiles::readWhole(empty).empty());
}

TEST_F(GameLuaLevelTest, SavesRoundTripThroughARestart)
{
    enterWorkFolder();
    start();
    run(R"(
highscores.best = 42
highscores.levels = { 3, 2, 1 }
settings.volume = 0.25
saveLuaFile('highscores.lua', 'highscores', true)
saveLuaFile('plain.lua', 'highscores', false)
notATable = 5
saveLuaFile('number.lua', 'notATable', true)
saveLuaFile('nothing.lua', 'noSuchName', false)
)");
    // A number is not a table and cannot be saved; the call leaves no file and raises nothing, so
    // the script runs on.
    EXPECT_FALSE(exists(m_appdata + "/number.lua"));
    EXPECT_FALSE(exists(m_appdata + "/nothing.lua"));
    EXPECT_FALSE(exists(m_appdata + "/highscores.lua.tmp"));
    EXPECT_FALSE(exists(m_plain + "/plain.lua.tmp"));
    EXPECT_FALSE(exists(m_bundle + "/data/plain.lua"));
    EXPECT_FALSE(exists(m_appdata + "/plain.lua"));
    // The plain copy is Lua text, not ciphertext.
    {
        lua::LuaState state;
        EXPECT_EQ(readPlain(state, m_plain + "/plain.lua").getNumber("best"), 42.0f);
    }
    m_app.reset();
    // Written once the first host is gone, so nothing that host does while closing can replace it.
    // The doubled equals sign makes the save unreadable for the next start.
    writeSave("bi_data.lua", "playtime = = 3");
    start();
    EXPECT_EQ(host().getTable("highscores").getNumber("best"), 42.0f);
    EXPECT_EQ(host().getTable("highscores").getTable("levels").getNumber(3), 1.0f);
    // The script never saves settings by name, so the value can only have come back because the
    // host stored that table itself.
    EXPECT_EQ(host().getTable("settings").getNumber("volume"), 0.25f);
    // Only the damaged save is flagged, under its file name; one unreadable file does not keep the
    // others from loading.
    EXPECT_TRUE(host().getTable("nuked").getBoolean("bi_data.lua"));
    EXPECT_FALSE(host().getTable("nuked").getBoolean("highscores.lua"));
    EXPECT_FALSE(host().getTable("nuked").getBoolean("settings.lua"));
}

// With a name the file becomes one entry (replacing it); without one its
// entries merge into the target, keeping the others.
TEST_F(GameLuaLevelTest, LoadLuaFileToObjectFillsANewObjectOrMergesIntoTheTable)
{
    writeContent("scripts/unit.lua", "hp = 5\nkind = 'knight'");
    start();
    run(R"(
holder = { unit = 'old', other = 1 }
loadLuaFileToObject('scripts/unit.lua', holder, 'unit')
merged = { hp = 1, keep = true }
loadLuaFileToObject('scripts/unit.lua', merged, '')
)");
    const lua::LuaTable holder = host().getTable("holder");
    const lua::LuaTable unit = holder.getTable("unit");
    EXPECT_EQ(unit.getNumber("hp"), 5.0f);
    EXPECT_EQ(unit.getString("kind"), "knight");
    // The comparison is done in Lua because it asks about identity: the loaded object's gamelua
    // field must be the host's own table, not a copy.
    run("unitSeesHost = (holder.unit.gamelua == this)");
    EXPECT_TRUE(host().getBoolean("unitSeesHost"));
    EXPECT_EQ(holder.getNumber("other"), 1.0f);
    const lua::LuaTable merged = host().getTable("merged");
    // On a merge the file wins for a key that both sides have, so hp goes from 1 to 5.
    EXPECT_EQ(merged.getNumber("hp"), 5.0f);
    EXPECT_TRUE(merged.getBoolean("keep"));

    hosttest::LogRecorder log;
    // A missing file is only logged, and the existing entry stays: the old unit must not be
    // dropped before the new one has been read.
    run("loadLuaFileToObject('scripts/none.lua', holder, 'unit')");
    EXPECT_TRUE(log.contains("Unable to load lua file scripts/none.lua"));
    EXPECT_EQ(host().getTable("holder").getTable("unit").getNumber("hp"), 5.0f);
    // A target that is no table is the script's mistake and is raised to it, unlike the missing
    // file above.
    EXPECT_NE(nativeFailure("loadLuaFileToObject('scripts/unit.lua', 'not a table', 'unit')"), "<no exception>");
}

// Bundle reads stay in the bundle, whatever the path climbs to.
TEST_F(GameLuaLevelTest, BundleFilesAreOnlyFoundInsideTheBundle)
{
    // Both outside files are enciphered under the content key, so nothing but their place can keep
    // them from loading.
    hosttest::writeFile(m_root + "/outside.lua", hosttest::encipher("leaked = 1", util::CipherKeys::contentKey()));
    hosttest::writeFile(m_appdata + "/inappdata.lua", hosttest::encipher("leaked = 1", util::CipherKeys::contentKey()));
    start();
    for (const std::string& path : std::vector<std::string>{"../../outside.lua", "../../../outside.lua",
                                                            m_root + "/outside.lua", "../../appdata/inappdata.lua"}) {
        hosttest::LogRecorder log;
        host().files().loadLuaFile(path, "");
        EXPECT_TRUE(log.contains("Unable to load lua file " + path)) << path;
        // Running either file would set this global, so its absence shows that the text was never
        // run, whatever the log says.
        EXPECT_TRUE(host().isNil("leaked")) << path;
        EXPECT_FALSE(host().files().checkForLuaFile(path)) << path;
    }
    EXPECT_TRUE(host().files().checkForLuaFile("scripts/blocks.lua"));
    EXPECT_FALSE(host().files().checkForLuaFile("scripts/none.lua"));
    // Both natives do nothing useful here: the check answers false even for the scripts folder,
    // which holds blocks.lua, and the creation makes no folder in either place.
    run("dirExists = checkDirectory('scripts')\ncreateDirectory('made')");
    EXPECT_FALSE(host().getBoolean("dirExists"));
    EXPECT_FALSE(exists(m_appdata + "/made"));
    EXPECT_FALSE(exists(m_bundle + "/data/made"));
}

// Plain files are never read back by the game: the level export and a plain
// saveLuaFile write tables past the limits of the saves (nested 150 deep,
// 260,000 different numbers), and refuse, logged, only what the writer's
// stack or the plain files' size cannot take.
TEST_F(GameLuaLevelTest, PlainFilesAreHeldOnlyToTheirSizeAndTheWritersStack)
{
    enterWorkFolder();
    startWithTables();
    // Builds three tables at once: a chain 150 deep with a leaf at its end for the level export, a
    // list of 260,000 different numbers, and a second deep chain for saveLuaFile.
    run("local c = {} objects.joints = c for i = 1, 150 do c.a = {} c = c.a end c.leaf = 'x'\n"
        "many = {list = {}} for i = 1, 260000 do many.list[i] = i end\n"
        "deep = {} local d = deep for i = 1, 150 do d.a = {} d = d.a end\n"
        "saveLevel('deepLevel') saveLuaFile('many.lua', 'many', false) saveLuaFile('deep.lua', 'deep', false)");
    lua::LuaState state;
    // Walks down all 150 levels to the leaf, so a writer that cut the nesting short would be
    // noticed.
    lua::LuaTable joints = readPlain(state, m_plain + "/deepLevel.lua").getTable("joints");
    for (int i = 0; i < 150; ++i)
        joints = joints.getTable("a");
    EXPECT_EQ(joints.getString("leaf"), "x");
    // The last number still fits a float exactly, being below 2^24 = 16,777,216, so an exact
    // comparison is right here.
    EXPECT_EQ(readPlain(state, m_plain + "/many.lua").getTable("list").getNumber(260000), 260000.0f);
    EXPECT_TRUE(readPlain(state, m_plain + "/deep.lua").isTable("a"));

    struct Case
    {
        const char* what;
        const char* code;
        const char* logged;
    };
    // The second table is small in memory: each round makes one table that holds the previous one
    // twice. Written out, the innermost would appear 2^40 times, about a million million, so the
    // writer has to stop at the limit of 64 * 1024 * 1024 = 67,108,864 bytes.
    const Case cases[] = {
        {"nested 3,000 deep",
         "far = {} local c = far for i = 1, 3000 do c.a = {} c = c.a end saveLuaFile('far.lua', 'far', false)",
         "Not saving far.lua: Lua stack overflow: tables nested too deep to write"},
        {"an inner table met 2^40 times",
         "big = {} local a = {} for i = 1, 40 do a = {a, a} end big.a = a saveLuaFile('big.lua', 'big', false)",
         "Not saving big.lua: its text is more than 67108864 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hosttest::LogRecorder log;
        // The refusal must not reach the script as an error: run would throw and end the test
        // before the log is checked.
        run(c.code);
        EXPECT_TRUE(log.contains(c.logged, lang::log::ERROR));
    }
    // A refused table leaves no partly written file under its name.
    EXPECT_FALSE(exists(m_plain + "/far.lua"));
    EXPECT_FALSE(exists(m_plain + "/big.lua"));
}
