// Saves killed half-way: a child process saves over and over, telling each
// save it starts and finishes, until it is killed at a random moment; the save
// left behind is always a whole one, the last finished or the one cut off.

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
        const std::vector<unsigned char> bytes = hosttest::readFile(m_plain + "/" + name);
        return std::string(bytes.begin(), bytes.end());
    }

    // Saves generation after generation, both forms, until killed; tells the
    // parent SAVE_STARTED before each pair of saves and SAVE_FINISHED after it.
    [[noreturn]] void saveForever(int firstGen, int report)
    {
        try {
            run("function prepare(gen)\n"
                "  highscores.gen = gen\n"
                "  for i = 1, " + std::to_string(ENTRIES) + " do highscores.rows[i] = gen end\n"
                "end\n"
                "function saveBoth()\n"
                "  saveLuaFile('highscores.lua', 'highscores', true)\n"
                "  saveLuaFile('plain.lua', 'highscores', false)\n"
                "end");
            for (int gen = firstGen;; ++gen) {
                run("prepare(" + std::to_string(gen) + ")");
                if (::write(report, &SAVE_STARTED, 1) != 1)
                    ::_exit(3);
                run("saveBoth()");
                if (::write(report, &SAVE_FINISHED, 1) != 1)
                    ::_exit(3);
            }
        } catch (...) {
        }
        ::_exit(2);
    }

    static constexpr char SAVE_STARTED = 'S';
    static constexpr char SAVE_FINISHED = 'F';
};

} // namespace

TEST_F(GameLuaSaveKillTest, AKilledSaveNeverLosesThePreviousOne)
{
    enterWorkFolder();
    start();
    run("highscores.gen = 0\nhighscores.rows = {}\nfor i = 1, " + std::to_string(ENTRIES) +
        " do highscores.rows[i] = 0 end\n"
        "saveLuaFile('highscores.lua', 'highscores', true)\nsaveLuaFile('plain.lua', 'highscores', false)");
    ASSERT_EQ(generation(readSave("highscores.lua")), 0);
    ASSERT_EQ(generation(plain("plain.lua")), 0);

    // Each kill follows a random number of finished saves and a random short
    // delay: whatever the machine's speed, some of them land inside a save.
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> savesBefore(0, 2);
    std::uniform_int_distribution<int> delay(0, 2000);
    const int KILLS = 300;
    int lastEnciphered = 0;
    int lastPlain = 0;
    int insideSave = 0;
    for (int kill = 0; kill < KILLS; ++kill) {
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const int firstGen = std::max(lastEnciphered, lastPlain) + 1;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe[0]);
            saveForever(firstGen, pipe[1]);
        }
        ::close(pipe[1]);
        const int wanted = savesBefore(random);
        int finished = 0;
        char last = 0;
        while (finished < wanted) {
            ASSERT_EQ(::read(pipe[0], &last, 1), 1) << "kill " << kill << ": the child stopped saving";
            if (last == SAVE_FINISHED)
                ++finished;
        }
        ::usleep(useconds_t(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped saving by itself, status " << status;
        // What the child told before it died: a save started and not finished
        // was cut off inside its writes.
        char byte = 0;
        while (::read(pipe[0], &byte, 1) == 1) {
            last = byte;
            if (byte == SAVE_FINISHED)
                ++finished;
        }
        ::close(pipe[0]);
        const bool cutOff = last == SAVE_STARTED;
        if (cutOff)
            ++insideSave;

        // The last finished generation, or the one cut off once its enciphered
        // save was whole.
        const int lastFinished = finished > 0 ? firstGen + finished - 1 : lastEnciphered;
        const int enciphered = generation(readSave("highscores.lua"));
        const int plainGen = generation(plain("plain.lua"));
        ASSERT_GE(enciphered, lastFinished) << "kill " << kill;
        ASSERT_LE(enciphered, lastFinished + (cutOff ? 1 : 0)) << "kill " << kill;
        ASSERT_GE(plainGen, finished > 0 ? lastFinished : lastPlain) << "kill " << kill;
        ASSERT_LE(plainGen, lastFinished + (cutOff ? 1 : 0)) << "kill " << kill;
        lastEnciphered = enciphered;
        lastPlain = plainGen;
    }
    // The kills landed inside saves, not only between them.
    RecordProperty("killsInsideSaves", insideSave);
    EXPECT_GE(insideSave, KILLS / 10);
    // A fresh start reads the last whole save.
    m_app.reset();
    start();
    EXPECT_EQ(int(host().getTable("highscores").getNumber("gen")), lastEnciphered);
}
