/*
 * Checks how DynamicHandler turns the requirement ids a script asks for into sheets and composite
 * sets held in game::Resources. The fixture packs small real files for two profiles, and its
 * script supplies the profile of a group and the files of that group. A test registers ids with
 * dyn.addreq, which maps an id to groups, and then loads, queues or releases them through Lua. The
 * results are read back on the C++ side from the resources, their creation queue, the handler's
 * reference counts and its set of wanted ids. Ids must be registered before they are loaded; an
 * unknown id is only logged.
 */
#include "platform/DynamicHandler.h"
#include "HostFixture.h"

#include "game/ContentFixtures.h"
#include "game/GameTestSupport.h"

#include "game/CompoSpriteSet.h"
#include "game/Resources.h"
#include "game/SpriteSheet.h"
#include "lang/Exception.h"
#include "lua/LuaException.h"
#include "lua/LuaState.h"

#include <filesystem>
#include <memory>

namespace
{

// Sheets of one sprite each (named after the file) and one composite set,
// under images/low and images/high; a script that picks the profile of each
// group from its table `profiles` and keeps load lists per profile.
class DynamicHandlerTest : public ::testing::Test
{
protected:
    gametest::Bundle bundle;
    gametest::SheetContext context;
    game::Resources res{&context};
    lua::LuaState state;
    lua::LuaTable host{&state};
    // Declared last so that it is destroyed first: its destructor releases assets in res, and it
    // was built on the state and the host table, so those three must outlive it.
    std::unique_ptr<DynamicHandler> handler;

    void SetUp() override
    {
        const std::string src = bundle.file("src");
        std::filesystem::create_directories(src);
        gametest::writeTestPng(src + "/art.png", 16, 16, gametest::artColour);
        pack::Packer packer;
        for (const char* profile : {"low", "high"}) {
            const std::string folder = bundle.file(std::string("images/") + profile);
            std::filesystem::create_directories(folder);
            gametest::writeTestPng(folder + "/art.png", 16, 16, gametest::artColour);
            for (const char* name : {"menu", "menu2", "shared", "level", "extra"}) {
                const std::string description = src + "/" + profile + name + ".txt";
                // File names repeat between the profiles while sprite names carry the profile as a
                // prefix, so both can be loaded together. For "low" and "menu", src/lowmenu.txt is
                // packed to images/low/menu.dat and holds the 8 by 8 sprite low_menu.
                gametest::writeText(description, std::string("sheet art.png\nsprite ") + profile + "_" + name +
                                                     " 0 0 8 8\n");
                packer.packFile(description, folder + "/" + name + ".dat", false);
            }
            const std::string compo = src + "/" + profile + "compo.txt";
            // The composite's only part is the sprite of the same profile's shared sheet. This
            // makes door.dat depend on shared.dat, which is why the script's door group lists
            // shared.dat first.
            gametest::writeText(compo, std::string("compo 2\ncomposite ") + profile + "_DOOR\npart " + profile +
                                           "_shared 0 0\n");
            packer.packFile(compo, folder + "/door.dat", false);
        }
        res.setPath("");
        // A load list entry is a file and its type: 0 is a sprite sheet, 1 a composite set, 2 a
        // file that is counted but not created, and 3 is there to be rejected. shared.dat sits in
        // three groups to exercise the counting. `loads` notes the calls of loadLoadList, and
        // `loadlist` gains one table per profile without losing the others.
        run(R"(
            profiles = {}
            loads = {}
            function selectAssetProfile(group) return profiles[group] or "low" end
            function loadLoadList(profile)
              loads[#loads + 1] = profile
              loadlist = loadlist or {}
              loadlist[profile] = {
                menu = { { "menu.dat", 0 }, { "shared.dat", 0 }, { "menu2.dat", 0 } },
                level = { { "level.dat", 0 }, { "shared.dat", 0 } },
                door = { { "shared.dat", 0 }, { "door.dat", 1 } },
                counted = { { "notes.txt", 2 }, { "extra.dat", 0 } },
                bad = { { "extra.dat", 0 }, { "odd.dat", 3 } },
                other = { { "level.dat", 0 } },
              }
            end
        )");
        // The handler is itself a Lua table; storing it in the host as "dyn" is what lets the
        // snippets call its methods.
        handler.reset(new DynamicHandler(&state, host, res, "images"));
        host.setTable("dyn", *handler);
    }

    void run(const std::string& code) { state.compile(code.data(), int(code.size()), "test", &host); }
    // Returns the exception's text, or a fixed marker when the code ran through, so a test can
    // check both that a call fails and what it says.
    std::string failure(const std::string& code)
    {
        try {
            run(code);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "<no exception>";
    }

    // Builds the name under which both the resources and the handler's asset map know a file, so a
    // lookup with another profile is a lookup of another asset.
    static std::string path(const std::string& file, const char* profile = "low")
    {
        return std::string("images/") + profile + "/" + file;
    }
    game::SpriteSheet* sheet(const std::string& file, const char* profile = "low") const
    {
        return res.getSpriteSheet(path(file, profile));
    }
    // Tells a file the handler has not met (-1) from one it knows but nobody holds (0). An
    // expected 0 therefore also states that the entry outlives its last release.
    int count(const std::string& file, const char* profile = "low") const
    {
        const auto found = handler->assets().find(path(file, profile));
        return found == handler->assets().end() ? -1 : found->second.refCount;
    }
    bool wanted(const std::string& id) const { return handler->current().count(id) != 0; }
};

} // namespace

// The delayed release lowers the counts at once but leaves the sheets alone. The next load counts
// its own files before dropping those at 0, so shared.dat goes 1, 0, 1 and survives, while
// menu.dat and menu2.dat stay at 0 and go. Comparing the sheet's address proves that it was not
// created anew.
TEST_F(DynamicHandlerTest, DelayedReleaseKeepsTheSheetTheNextScreenShares)
{
    run("dyn.addreq({ menu = { 'menu' }, level = { 'level' } }) dyn.load('menu')");
    game::SpriteSheet* shared = sheet("shared.dat");
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(sheet("menu.dat"), nullptr);
    EXPECT_EQ(sheet("level.dat"), nullptr);

    run("dyn.delayrelease('menu')");
    EXPECT_FALSE(wanted("menu"));
    EXPECT_EQ(count("shared.dat"), 0);
    EXPECT_NE(sheet("menu.dat"), nullptr) << "a delayed release waits for the next load";

    run("dyn.load('level')");
    EXPECT_EQ(sheet("shared.dat"), shared) << "neither released nor created again";
    EXPECT_EQ(sheet("menu.dat"), nullptr);
    EXPECT_EQ(sheet("menu2.dat"), nullptr);
    EXPECT_NE(sheet("level.dat"), nullptr);
    EXPECT_EQ(count("shared.dat"), 1);
    EXPECT_EQ(count("menu.dat"), 0);
    EXPECT_EQ(count("level.dat"), 1);
    EXPECT_EQ(res.queueSize(), 0);
}

// Counts belong to files, not to ids: shared.dat is in both groups and stands at 2, so the first
// release only takes it to 1 and the second removes the sheet.
TEST_F(DynamicHandlerTest, TwoWantedRequirementsShareASheetUntilBothAreReleased)
{
    run("dyn.addreq({ menu = { 'menu' }, level = { 'level' } }) dyn.load({ 'menu', 'level' })");
    EXPECT_TRUE(wanted("menu"));
    EXPECT_TRUE(wanted("level"));
    EXPECT_EQ(count("shared.dat"), 2);

    run("dyn.release('menu')");
    EXPECT_EQ(sheet("menu.dat"), nullptr) << "release acts at once";
    EXPECT_NE(sheet("shared.dat"), nullptr);
    EXPECT_EQ(count("shared.dat"), 1);

    run("dyn.release('level')");
    EXPECT_EQ(sheet("shared.dat"), nullptr);
    EXPECT_EQ(sheet("level.dat"), nullptr);
    EXPECT_EQ(count("shared.dat"), 0);

    // Releasing what is no longer wanted changes nothing.
    run("dyn.release('level')");
    EXPECT_EQ(count("shared.dat"), 0);
    run("dyn.load('level')");
    EXPECT_EQ(count("shared.dat"), 1) << "the count starts again from 0";
    EXPECT_NE(sheet("shared.dat"), nullptr);
}

TEST_F(DynamicHandlerTest, LoadingAWantedRequirementAgainCountsItsFilesOnce)
{
    // The id is already wanted at the second and third request, so these add nothing to the
    // counts. Otherwise the single release below would leave menu.dat at 2 and its sheet loaded.
    run("dyn.addreq({ menu = { 'menu' } }) dyn.load('menu') dyn.load('menu') dyn.queueload({ 'menu' })");
    EXPECT_EQ(count("menu.dat"), 1);
    EXPECT_EQ(count("shared.dat"), 1);
    run("dyn.release('menu')");
    EXPECT_EQ(sheet("menu.dat"), nullptr);
}

TEST_F(DynamicHandlerTest, IdsComeFromTheFirstArgumentOnly)
{
    run("dyn.addreq({ menu = { 'menu' }, level = { 'level' }, [5] = { 'other' } })");
    run("dyn.queueload('menu', 'level')");
    EXPECT_TRUE(wanted("menu"));
    EXPECT_FALSE(wanted("level"));
    // Read while the entries are strings or numbers; a number is its text.
    run("dyn.addreq({ ['7'] = { 'other' }, late = { 'other' } }) dyn.queueload({ 'level', 7, true, 'late' })");
    EXPECT_TRUE(wanted("level"));
    EXPECT_TRUE(wanted("7"));
    EXPECT_FALSE(wanted("late")) << "reading stops at the first entry of another type";

    // A number is accepted inside a list but not as the bare argument, which has to be a string or
    // a table; addreq takes a table only.
    for (const char* code : {"dyn.load(5)", "dyn.load()", "dyn.load(true)", "dyn.release(nil)", "dyn.addreq('x')"})
        EXPECT_NE(failure(code), "<no exception>") << code;
}

TEST_F(DynamicHandlerTest, QueueloadLeavesCreationToLoadqueued)
{
    run("dyn.addreq({ menu = { 'menu' } }) dyn.queueload('menu')");
    EXPECT_EQ(res.queueSize(), 3);
    EXPECT_EQ(sheet("menu.dat"), nullptr);

    // Creation follows the order of the load list, so a limit of 2 makes menu.dat and shared.dat
    // and leaves menu2.dat queued.
    run("a = dyn.loadqueued(2)");
    EXPECT_EQ(host.getNumber("a"), 2.0f);
    EXPECT_NE(sheet("menu.dat"), nullptr);
    EXPECT_NE(sheet("shared.dat"), nullptr);
    EXPECT_EQ(res.queueSize(), 1);

    run("b = dyn.loadqueued(3)");
    EXPECT_EQ(host.getNumber("b"), 1.0f) << "no more than are queued";
    EXPECT_NE(sheet("menu2.dat"), nullptr);

    // The answer is the smaller of the argument and the queue size, so with an empty queue -2
    // comes back as -2 and nothing is created.
    run("c = dyn.loadqueued(-2) d = dyn.loadqueued(0)");
    EXPECT_EQ(host.getNumber("c"), -2.0f);
    EXPECT_EQ(host.getNumber("d"), 0.0f);

    // Without an argument: everything, answering the size before loading.
    res.queueCreateSpriteSheet(path("level.dat"));
    // Queued directly in the resources, past the handler: loadqueued works on the whole resource
    // queue, not just on files that the handler has counted.
    res.queueCreateSpriteSheet(path("extra.dat"));
    run("e = dyn.loadqueued()");
    EXPECT_EQ(host.getNumber("e"), 2.0f);
    EXPECT_EQ(res.queueSize(), 0);
    EXPECT_NE(sheet("extra.dat"), nullptr);
}

TEST_F(DynamicHandlerTest, CountedOnlyFilesAreNeverQueuedNorReleased)
{
    run("dyn.addreq({ notes = { 'counted' } }) dyn.queueload('notes')");
    EXPECT_EQ(count("notes.txt"), 1);
    ASSERT_EQ(res.queueSize(), 1);
    EXPECT_EQ(res.getQueue()[0].name, path("extra.dat"));
    // SetUp writes no notes.txt, so an attempt by reload to create it would throw out of run and
    // fail the test. The clear after the release also must not take the count below 0.
    run("dyn.release('notes') dyn.clear() dyn.reload()");
    EXPECT_EQ(count("notes.txt"), 0);
}

// An id becomes wanted only once its files have all been counted. The entry of type 3 stops that
// halfway: extra.dat keeps its count of 1 although the id is not wanted.
TEST_F(DynamicHandlerTest, ABadFileTypeFailsAfterCountingTheEntriesBeforeIt)
{
    run("dyn.addreq({ bad = { 'bad' } })");
    const std::string message = failure("dyn.load('bad')");
    EXPECT_NE(message.find("Unrecognized file type in load group bad in low loadlist: [ odd.dat, 3 ]"),
              std::string::npos)
        << message;
    EXPECT_EQ(count("extra.dat"), 1);
    EXPECT_FALSE(wanted("bad"));
}

TEST_F(DynamicHandlerTest, ReloadCreatesEveryKnownAssetAgainAndTheNextLoadDropsTheUnwanted)
{
    run("dyn.addreq({ menu = { 'menu' }, level = { 'level' }, door = { 'door' } })");
    // Leaves the counts at menu.dat 0, menu2.dat 0, shared.dat 1 and door.dat 1: shared.dat was
    // held twice and menu gave up one hold.
    run("dyn.load('menu') dyn.load('door') dyn.release('menu')");
    ASSERT_EQ(sheet("menu.dat"), nullptr);
    game::SpriteSheet* shared = sheet("shared.dat");
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(res.getCompoSpriteSet(path("door.dat")), nullptr);

    run("dyn.reload()");
    EXPECT_NE(sheet("menu.dat"), nullptr) << "count 0, created again all the same";
    EXPECT_NE(sheet("shared.dat"), nullptr);
    EXPECT_NE(res.getCompoSpriteSet(path("door.dat")), nullptr) << "its sheet came back first";

    // Queueing is enough to drop the assets at count 0; no sheet has to be created for it.
    // shared.dat rises to 2 here, one for door and one for level.
    run("dyn.queueload('level')");
    EXPECT_EQ(sheet("menu.dat"), nullptr);
    EXPECT_NE(sheet("shared.dat"), nullptr);
}

TEST_F(DynamicHandlerTest, ClearReleasesAtOnceAndDelayclearAtTheNextLoad)
{
    run("dyn.addreq({ menu = { 'menu' }, level = { 'level' } }) dyn.load('menu')");
    run("dyn.delayclear()");
    EXPECT_FALSE(wanted("menu"));
    EXPECT_NE(sheet("menu.dat"), nullptr);
    run("dyn.load('level')");
    EXPECT_EQ(sheet("menu.dat"), nullptr);
    EXPECT_NE(sheet("level.dat"), nullptr);

    run("dyn.clear()");
    EXPECT_EQ(sheet("level.dat"), nullptr);
    EXPECT_EQ(sheet("shared.dat"), nullptr);
    EXPECT_TRUE(handler->current().empty());
}

TEST_F(DynamicHandlerTest, AddreqKeepsGroupOrderAndAppendsOnRepeat)
{
    hosttest::LogRecorder log;
    // Reading a group list stops at the first entry that is neither string nor number, so 'door'
    // after the empty table is lost, and 3 is kept as the text "3". The key 1 is not a string and
    // gets the logged message.
    run("dyn.addreq({ both = { 'level', 'menu', 3, {}, 'door' }, none = { {} }, [1] = { 'menu' }, x = 5 })");
    ASSERT_TRUE(handler->requirements().count("both"));
    EXPECT_EQ(handler->requirements().at("both"), (std::vector<std::string>{"level", "menu", "3"}));
    EXPECT_FALSE(handler->requirements().count("none")) << "no group, no requirement";
    EXPECT_TRUE(log.contains("Invalid requirement id in dynamic asset profile, should be a string"));

    run("dyn.addreq({ both = { 'door' } })");
    EXPECT_EQ(handler->requirements().at("both").back(), "door");

    // The files of the groups are queued in the listed order; group "3" is
    // empty for the profile, which only logs.
    run("dyn.queueload('both')");
    std::vector<std::string> queued;
    for (const auto& entry : res.getQueue())
        queued.push_back(entry.name);
    // shared.dat belongs to the level, menu and door groups but is queued only once, at its first
    // place. That still puts it ahead of door.dat, which needs it.
    EXPECT_EQ(queued, (std::vector<std::string>{path("level.dat"), path("shared.dat"), path("menu.dat"),
                                                 path("menu2.dat"), path("door.dat")}));
    EXPECT_TRUE(log.contains("Load group 3 is empty for profile low\n"));
}

TEST_F(DynamicHandlerTest, EachGroupAsksForItsProfileAfresh)
{
    run("dyn.addreq({ screen = { 'menu', 'level' } }) profiles.level = 'high' dyn.load('screen')");
    EXPECT_EQ(count("menu.dat"), 1);
    EXPECT_EQ(count("level.dat", "high"), 1);
    EXPECT_EQ(count("shared.dat"), 1);
    EXPECT_EQ(count("shared.dat", "high"), 1);
    EXPECT_NE(sheet("level.dat", "high"), nullptr);
    run("n = #loads");
    EXPECT_EQ(host.getNumber("n"), 2.0f);

    // Asked again on release: a profile that changed meanwhile must not
    // drive a count below zero.
    run("profiles.menu = 'high' dyn.release('screen')");
    EXPECT_EQ(count("menu.dat", "high"), 0);
    EXPECT_EQ(count("level.dat", "high"), 0);
    EXPECT_EQ(sheet("level.dat", "high"), nullptr);
    run("profiles.menu = nil dyn.load('screen')");
    EXPECT_EQ(count("menu.dat"), 2) << "the low menu kept its count from before";
    EXPECT_EQ(count("level.dat", "high"), 1);
}

TEST_F(DynamicHandlerTest, MissingScriptPartsAndUnknownIds)
{
    hosttest::LogRecorder log;
    run("dyn.load('nobody') dyn.release('nobody')");
    EXPECT_TRUE(log.contains("Asset requirements missing for nobody\n"));
    EXPECT_TRUE(handler->current().empty());

    run("dyn.addreq({ menu = { 'menu' } })");
    for (const char* breakIt : {"selectAssetProfile = nil", "loadLoadList = nil",
                                "loadLoadList = function() loadlist = 5 end",
                                "loadLoadList = function(p) loadlist = { } end",
                                "selectAssetProfile = function() return {} end"}) {
        // Each case overwrites a global function, so both are saved and put back around it.
        // `loadlist` is not restored: the 5 left by the third case is replaced by the fourth
        // case's own function.
        run("saved1, saved2 = selectAssetProfile, loadLoadList");
        run(breakIt);
        EXPECT_NE(failure("dyn.load('menu')"), "<no exception>") << breakIt;
        EXPECT_FALSE(wanted("menu")) << breakIt;
        run("selectAssetProfile, loadLoadList = saved1, saved2");
    }
}

TEST_F(DynamicHandlerTest, ACreationFailurePassesThroughLoad)
{
    // Wraps the fixture's function to add a group whose file does not exist on disk, so counting
    // succeeds and only the creation can fail. Unlike with a bad file type, the id is wanted by
    // then.
    run(R"(dyn.addreq({ gone = { 'gone' } })
        local old = loadLoadList
        loadLoadList = function(p) old(p) loadlist[p].gone = { { "missing.dat", 0 } } end)");
    EXPECT_NE(failure("dyn.load('gone')"), "<no exception>");
    EXPECT_TRUE(wanted("gone")) << "counted before the creation failed";
}

TEST_F(DynamicHandlerTest, PrintloadedLogsTheWantedIdsInOrder)
{
    run("dyn.addreq({ zeta = { 'menu' }, alpha = { 'level' } }) dyn.queueload({ 'zeta', 'alpha' })");
    // Recording starts after the queueing so that only printloaded's own lines are counted. The
    // ids come out sorted, alpha before zeta, although they were requested the other way round.
    hosttest::LogRecorder log;
    run("dyn.printloaded()");
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[0].message, "Currently loaded:\n");
    EXPECT_EQ(log.lines[1].message, "  alpha\n");
    EXPECT_EQ(log.lines[2].message, "  zeta\n");
    EXPECT_EQ(log.lines[0].tag, "");
    EXPECT_EQ(log.lines[0].priority, lang::log::INFO);
}

TEST_F(DynamicHandlerTest, DestructionReleasesEverythingItKnows)
{
    run("dyn.addreq({ menu = { 'menu' }, door = { 'door' } }) dyn.load({ 'menu', 'door' })");
    ASSERT_NE(sheet("menu.dat"), nullptr);
    // The script's entry is taken out before the handler is destroyed, so that the host does not
    // keep a "dyn" whose object is gone.
    host.remove("dyn");
    handler.reset();
    EXPECT_EQ(sheet("menu.dat"), nullptr);
    EXPECT_EQ(sheet("shared.dat"), nullptr);
    EXPECT_EQ(res.getCompoSpriteSet(path("door.dat")), nullptr);
}
