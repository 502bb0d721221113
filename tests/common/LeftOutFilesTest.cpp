// Script tables and the game script that could not be read are logged and
// left out; the failure that later comes for want of one names that file and
// why it was left out, and no other failure names it.

#include "HostFixture.h"

#include "io/LoadingFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

using hosttest::HostTest;

namespace
{

class LeftOutFilesTest : public HostTest
{
protected:
    // The failure that code raised, copied; a failure "<no exception>" when
    // it raised none.
    static lang::Exception failureOf(const std::function<void()>& code)
    {
        try {
            code();
        } catch (const lang::Exception& e) {
            return e;
        }
        return lang::Exception(lang::Format("<no exception>"));
    }

    std::string file(const std::string& name) { return m_bundle + "/data/" + name; }
    // The lines a report shows for a file left out.
    std::string leftOut(const std::string& name, const std::string& why)
    {
        return "Not loaded before this: " + file(name) + "\n" + why;
    }
    std::string missing(const std::string& name)
    {
        return "Failed to open " + file(name) + " with errno 2 (" + std::strerror(ENOENT) + ")";
    }
    std::string undecipherable(const std::string& name) { return "Failed to decipher " + file(name); }
    void remove(const std::string& name) { ASSERT_EQ(std::remove(file(name).c_str()), 0) << name; }
    void plain(const std::string& name) { hosttest::writeFile(file(name), {'x', '=', '1'}); }

    static const char* const ADD_PARTICLES;
};

const char* const LeftOutFilesTest::ADD_PARTICLES = "_G.particles.addParticles('spark', 1, 0, 0, 0, 0, 0, true, false)";

const std::string NO_PARTICLE_TABLE = "Tried to get value particleTable from table, but type was NIL instead of TABLE";

} // namespace

// The start-up's own tables and script: the alert of the start-up that fails
// for want of one names it.
TEST_F(LeftOutFilesTest, AStartUpThatFailsForWantOfAFileLeftOutNamesIt)
{
    struct Case
    {
        const char* what;
        std::function<void()> damage;
        std::string message;
        // Made in the case's own bundle.
        std::function<std::string()> report;
    };
    const auto none = [] { return std::string(); };
    const Case cases[] = {
        {"missing block table", [&] { remove("scripts/blocks.lua"); },
         "Tried to get value blockTable from table, but type was NIL instead of TABLE",
         [&] { return leftOut("scripts/blocks.lua", missing("scripts/blocks.lua")); }},
        {"block table not enciphered", [&] { plain("scripts/blocks.lua"); },
         "Tried to get value blockTable from table, but type was NIL instead of TABLE",
         [&] { return leftOut("scripts/blocks.lua", undecipherable("scripts/blocks.lua")); }},
        {"missing game script", [&] { remove("common/scripts/game/gamelogic.lua"); },
         "Script function createStartUpAssets is not defined",
         [&] { return leftOut("common/scripts/game/gamelogic.lua", missing("common/scripts/game/gamelogic.lua")); }},
        // The star table was left out too, but nothing failed for want of it.
        {"missing star table and game script",
         [&] {
             remove("scripts/starLimits.lua");
             remove("common/scripts/game/gamelogic.lua");
         },
         "Script function createStartUpAssets is not defined",
         [&] { return leftOut("common/scripts/game/gamelogic.lua", missing("common/scripts/game/gamelogic.lua")); }},
        // A game script that was read but lacks the callback: its own fault,
        // and the star table left out before it has nothing to do with it.
        {"missing star table, then a game script without its callbacks",
         [&] {
             remove("scripts/starLimits.lua");
             writeGameScript("function updateValues() end");
         },
         "Script function createStartUpAssets is not defined", none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.damage();
        const lang::Exception e = failureOf([&] { start(); });
        EXPECT_EQ(e.getMessage().format(), c.message);
        EXPECT_EQ(io::LoadingFile::describe(e), c.report());
    }
}

// The particle table is read by the scripts at start-up and again by every
// level: the first particles asked for fail for want of it, naming the file
// as long as it stays left out.
TEST_F(LeftOutFilesTest, ParticlesAskedForWithoutTheirTableNameTheFileLeftOut)
{
    struct Case
    {
        const char* what;
        std::function<void()> damage;
        // Made in the case's own bundle.
        std::function<std::string()> why;
    };
    const Case cases[] = {
        {"missing", [&] { remove("scripts/particles.lua"); }, [&] { return missing("scripts/particles.lua"); }},
        {"not enciphered", [&] { plain("scripts/particles.lua"); },
         [&] { return undecipherable("scripts/particles.lua"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        writeContent("scripts/particles.lua", "particles = { spark = { sprites = { 'SPARK' }, lifeTime = 1 } }");
        c.damage();
        start();
        run("loadParticleFile()");
        const lang::Exception e = failureOf([&] { run(ADD_PARTICLES); });
        EXPECT_EQ(e.getMessage().format().substr(0, NO_PARTICLE_TABLE.size()), NO_PARTICLE_TABLE);
        EXPECT_EQ(io::LoadingFile::describe(e), leftOut("scripts/particles.lua", c.why()));

        // A failure of anything else names nothing.
        const lang::Exception other = failureOf([&] { run("_G.error('the script failed')"); });
        EXPECT_NE(other.getMessage().format().find("the script failed"), std::string::npos);
        EXPECT_EQ(io::LoadingFile::describe(other), "");

        // Read again, it answers for nothing more.
        writeContent("scripts/particles.lua", "particles = {}");
        run("loadParticleFile()");
        const lang::Exception unknown = failureOf([&] { run(ADD_PARTICLES); });
        EXPECT_EQ(unknown.getMessage().format().substr(0, 22), "Tried to get value spa");
        EXPECT_EQ(io::LoadingFile::describe(unknown), "");
    }
}
