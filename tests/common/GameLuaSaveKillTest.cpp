// Saves killed half-way: a child process saves over and over until it is
// killed at a random moment; the save left behind is always a whole one, never
// older than the last one seen.

#include "HostFixture.h"

#include "io/ByteArrayInputStream.h"
#include "lua/LuaTable.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

using hosttest::HostTest;

namespace
{

const int ENTRIES = 300;

class GameLuaSaveKillTest : public HostTest
{
protected:
    // The generation of a complete save, or -1 when the text is not a whole
    // save of ENTRIES entries.
    static int generation(const std::string& text)
    {
        lua::LuaState state;
        lua::LuaTable table(&state);
        try {
            io::ByteArrayInputStream in(text.data(), int(text.size()));
            table.read(in);
        } catch (const lua::LuaException&) {
            return -1;
        }
        if (!table.isTable("rows") || table.getTable("rows").size() != ENTRIES)
            return -1;
        const lua::LuaTable rows = table.getTable("rows");
        const int gen = int(table.getNumber("gen"));
        for (int i = 1; i <= ENTRIES; ++i)
            if (int(rows.getNumber(i)) != gen)
                return -1;
        return gen;
    }

    std::string plain(const std::string& name)
    {
        const std::vector<unsigned char> bytes = hosttest::readFile(m_appdata + "/" + name);
        return std::string(bytes.begin(), bytes.end());
    }

    // Saves generation after generation, both forms, until killed.
    [[noreturn]] void saveForever(int firstGen, int ready)
    {
        try {
            const char byte = 1;
            if (::write(ready, &byte, 1) != 1)
                ::_exit(3);
            run("gen = " + std::to_string(firstGen) + R"(
while true do
  highscores.gen = gen
  for i = 1, )" + std::to_string(ENTRIES) + R"( do highscores.rows[i] = gen end
  saveLuaFile('highscores.lua', 'highscores', true)
  saveLuaFile('plain.lua', 'highscores', false)
  gen = gen + 1
end)");
        } catch (...) {
        }
        ::_exit(2);
    }
};

} // namespace

TEST_F(GameLuaSaveKillTest, AKilledSaveNeverLosesThePreviousOne)
{
    start();
    run("highscores.gen = 0\nhighscores.rows = {}\nfor i = 1, " + std::to_string(ENTRIES) +
        " do highscores.rows[i] = 0 end\n"
        "saveLuaFile('highscores.lua', 'highscores', true)\nsaveLuaFile('plain.lua', 'highscores', false)");
    ASSERT_EQ(generation(readSave("highscores.lua")), 0);
    ASSERT_EQ(generation(plain("plain.lua")), 0);

    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> delay(0, 4000);
    int lastEnciphered = 0;
    int lastPlain = 0;
    int advanced = 0;
    for (int kill = 0; kill < 300; ++kill) {
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe[0]);
            saveForever(std::max(lastEnciphered, lastPlain) + 1, pipe[1]);
        }
        ::close(pipe[1]);
        char byte = 0;
        ASSERT_EQ(::read(pipe[0], &byte, 1), 1);
        ::close(pipe[0]);
        ::usleep(useconds_t(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped saving by itself, status " << status;

        const int enciphered = generation(readSave("highscores.lua"));
        const int plainGen = generation(plain("plain.lua"));
        ASSERT_GE(enciphered, lastEnciphered) << "kill " << kill;
        ASSERT_GE(plainGen, lastPlain) << "kill " << kill;
        if (enciphered > lastEnciphered)
            ++advanced;
        lastEnciphered = enciphered;
        lastPlain = plainGen;
    }
    // The kills landed while saves were being made, not only before them.
    EXPECT_GT(advanced, 10);
    // A fresh start reads the last whole save.
    m_app.reset();
    start();
    EXPECT_EQ(int(host().getTable("highscores").getNumber("gen")), lastEnciphered);
}
