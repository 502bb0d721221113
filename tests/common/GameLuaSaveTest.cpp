#include "HostFixture.h"

#include "io/ByteArrayInputStream.h"
#include "io/IOException.h"
#include "io/InputStream.h"
#include "lua/LuaTable.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <thread>

using hosttest::HostTest;
using hosttest::exists;

namespace
{

class GameLuaSaveTest : public HostTest
{
protected:
    // The Lua-text save parsed back into the script host's state, as the next
    // start would read it; "" when the text does not parse.
    std::string savedField(const std::string& file, const char* key)
    {
        const std::string text = readSave(file);
        lua::LuaState state;
        lua::LuaTable table(&state);
        try {
            io::ByteArrayInputStream in(text.data(), int(text.size()));
            table.read(in);
        } catch (const lua::LuaException&) {
            return "";
        }
        return table.getString(key);
    }
};

} // namespace

TEST_F(GameLuaSaveTest, SavesSettingsAndPlayDataEncipheredAtExitButNotHighscores)
{
    writeSave("settings.lua", "volume = 0.5");
    writeSave("highscores.lua", "best = 10");
    start();
    EXPECT_EQ(host().getTable("settings").getNumber("volume"), 0.5f);
    EXPECT_EQ(host().getTable("highscores").getNumber("best"), 10.0f);
    run("settings.language = 'fr' highscores.best = 99");
    const std::vector<unsigned char> highscoresBefore = hosttest::readFile(m_appdata + "/highscores.lua");
    m_app.reset();

    const std::string settings = readSave("settings.lua");
    EXPECT_NE(settings.find("language"), std::string::npos) << settings;
    EXPECT_NE(settings.find("volume"), std::string::npos) << settings;
    // Enciphered: the plain text does not appear in the file.
    const std::vector<unsigned char> raw = hosttest::readFile(m_appdata + "/settings.lua");
    EXPECT_EQ(std::string(raw.begin(), raw.end()).find("language"), std::string::npos);
    // calculatePlaytime ran before the play data was saved.
    EXPECT_EQ(savedField("bi_data.lua", "playtime"), "1");
    EXPECT_EQ(hosttest::readFile(m_appdata + "/highscores.lua"), highscoresBefore);
    EXPECT_FALSE(exists(m_appdata + "/settings.lua.tmp"));
}

TEST_F(GameLuaSaveTest, SavesReadBackAtTheNextStart)
{
    start();
    run("settings.name = 'player one' bi_data.sessions = 7");
    m_app.reset();
    start();
    EXPECT_EQ(host().getTable("settings").getString("name"), "player one");
    EXPECT_EQ(host().getTable("bi_data").getNumber("sessions"), 7.0f);
    EXPECT_EQ(host().getTable("bi_data").getNumber("playtime"), 1.0f);
}

// Whatever happens to calculatePlaytime, the player's settings are saved.
TEST_F(GameLuaSaveTest, AFailingOrMissingCalculatePlaytimeStillSaves)
{
    const char* const variants[] = {
        "function calculatePlaytime() _G.error('no clock') end",
        "calculatePlaytime = nil",
        "function calculatePlaytime() local x = nil; return x.field end",
    };
    for (const char* variant : variants) {
        hosttest::LogRecorder log;
        start();
        run(variant);
        run("settings.kept = 'yes' bi_data.kept = 'also'");
        EXPECT_NO_THROW(m_app.reset()) << variant;
        EXPECT_EQ(savedField("settings.lua", "kept"), "yes") << variant;
        EXPECT_EQ(savedField("bi_data.lua", "kept"), "also") << variant;
        EXPECT_TRUE(log.contains("calculatePlaytime failed")) << variant;
    }
}

TEST_F(GameLuaSaveTest, ASaveThatFailsAtExitIsLoggedAndTheOtherStillWritten)
{
    start();
    run("settings.kept = 'yes' bi_data.kept = 'also'");
    // The temporary file cannot be created where a folder stands.
    ASSERT_EQ(::mkdir((m_appdata + "/settings.lua.tmp").c_str(), 0755), 0);
    hosttest::LogRecorder log;
    EXPECT_NO_THROW(m_app.reset());
    EXPECT_TRUE(log.contains("Unable to save settings.lua"));
    EXPECT_EQ(readSave("settings.lua"), "<missing>");
    EXPECT_EQ(savedField("bi_data.lua", "kept"), "also");
}

TEST_F(GameLuaSaveTest, WithoutASettingsTableOnlyThePlayDataIsSaved)
{
    start();
    run("settings = 3");
    m_app.reset();
    EXPECT_EQ(readSave("settings.lua"), "<missing>");
    EXPECT_EQ(savedField("bi_data.lua", "playtime"), "1");
}

// A save that cannot be read is moved aside before anything can replace it.
// One that does not decipher gives an empty table; one that deciphers but
// does not parse gives the entries read before the error and is nuked.
TEST_F(GameLuaSaveTest, ABrokenSaveFileIsKeptAsideAndNotOverwritten)
{
    struct Case
    {
        const char* what;
        std::vector<unsigned char> bytes;
        bool nuked;
        int entries;
        const char* startingFrom;
    };
    const std::vector<unsigned char>& key = util::CipherKeys::saveKey();
    const Case cases[] = {
        {"not enciphered", std::vector<unsigned char>{'v', 'o', 'l', 'u', 'm', 'e', '=', '1'}, false, 0,
         "an empty table"},
        {"wrong length", std::vector<unsigned char>(37, 0x5A), false, 0, "an empty table"},
        {"wrong key", hosttest::encipher("volume = 0.5", util::CipherKeys::contentKey()), false, 0,
         "an empty table"},
        // A syntax error: the text runs not at all, so nothing was read.
        {"deciphers but does not compile", hosttest::encipher("good = 1\nvolume = = 0.5", key), true, 0,
         "an empty table"},
        // An error while it runs: what was assigned before it stays.
        {"deciphers but fails half-way", hosttest::encipher("good = 1\nbad = nothing.field\nlate = 2", key),
         true, 1, "the entries read before the error"},
    };
    for (const Case& c : cases) {
        hosttest::writeFile(m_appdata + "/settings.lua", c.bytes);
        hosttest::LogRecorder log;
        start();
        EXPECT_EQ(host().getTable("settings").size(), c.entries) << c.what;
        if (c.entries) {
            EXPECT_EQ(host().getTable("settings").getNumber("good"), 1.0f) << c.what;
        }
        EXPECT_EQ(host().getTable("nuked").getBoolean("settings.lua"), c.nuked) << c.what;
        EXPECT_EQ(hosttest::readFile(m_appdata + "/settings.lua.broken"), c.bytes) << c.what;
        EXPECT_TRUE(log.contains(m_appdata + "/settings.lua.broken, starting from " + c.startingFrom)) << c.what;
        run("settings.fresh = true");
        m_app.reset();
        // The new settings are saved, and the broken file is still there.
        EXPECT_NE(readSave("settings.lua").find("fresh"), std::string::npos) << c.what;
        EXPECT_EQ(hosttest::readFile(m_appdata + "/settings.lua.broken"), c.bytes) << c.what;
        std::remove((m_appdata + "/settings.lua.broken").c_str());
    }
}

TEST_F(GameLuaSaveTest, AnEarlierKeptFileIsNotReplacedByALaterOne)
{
    const std::vector<unsigned char> first(32, 1), second(48, 2);
    hosttest::writeFile(m_appdata + "/bi_data.lua", first);
    start();
    m_app.reset();
    hosttest::writeFile(m_appdata + "/bi_data.lua", second);
    start();
    m_app.reset();
    EXPECT_EQ(hosttest::readFile(m_appdata + "/bi_data.lua.broken"), first);
    EXPECT_EQ(hosttest::readFile(m_appdata + "/bi_data.lua.broken-2"), second);
}

TEST_F(GameLuaSaveTest, ABrokenFileThatCannotBeMovedAsideIsNeverOverwritten)
{
    const std::vector<unsigned char> broken(32, 7);
    hosttest::writeFile(m_appdata + "/settings.lua", broken);
    // Every name it could be kept under is taken.
    hosttest::writeFile(m_appdata + "/settings.lua.broken", {1});
    for (int n = 2; n < 1000; ++n)
        hosttest::writeFile(m_appdata + "/settings.lua.broken-" + std::to_string(n), {1});
    hosttest::LogRecorder log;
    start();
    const std::string place = m_appdata + "/settings.lua";
    EXPECT_TRUE(log.contains("Save file " + place +
                             " does not decipher and could not be moved aside (every name it could be kept under "
                             "is taken, " + place + ".broken to " + place +
                             ".broken-999); it will not be overwritten"));
    run("settings.fresh = true bi_data.kept = 'also'");
    lua::LuaTable fresh = host().getTable("settings");
    host().files().saveLuaTable("settings.lua", fresh, true);
    EXPECT_EQ(hosttest::readFile(m_appdata + "/settings.lua"), broken);
    fresh = lua::LuaTable();
    m_app.reset();
    EXPECT_EQ(hosttest::readFile(m_appdata + "/settings.lua"), broken);
    EXPECT_EQ(savedField("bi_data.lua", "kept"), "also");
}

TEST_F(GameLuaSaveTest, AMissingSaveFileGivesAnEmptyTableAndNothingKeptAside)
{
    start();
    EXPECT_EQ(host().getTable("highscores").size(), 0);
    EXPECT_FALSE(exists(m_appdata + "/highscores.lua.broken"));
    EXPECT_EQ(host().getTable("nuked").size(), 0);
}

// Plain tables go where the enciphered ones go, the application-data folder,
// and never under the working folder's data path.
// Plain tables are the scripts' exports, at App::path (data/ under the
// working directory), not among the saves.
TEST_F(GameLuaSaveTest, SaveLuaTableWritesPlainTextAtTheAppPath)
{
    enterWorkFolder();
    start();
    run("export = { a = 1, name = 'x' }");
    lua::LuaTable table = host().getTable("export");
    host().files().saveLuaTable("plain.lua", table, false);
    EXPECT_FALSE(exists(m_appdata + "/plain.lua"));
    const std::vector<unsigned char> text = hosttest::readFile(m_plain + "/plain.lua");
    const std::string s(text.begin(), text.end());
    EXPECT_NE(s.find("name"), std::string::npos) << s;
}

// Enciphered bundle tables: into a named entry, merged into the host's
// table, or logged and left alone when they cannot be read.
TEST_F(GameLuaSaveTest, LoadLuaFileReadsEncipheredTablesAndLogsFailures)
{
    writeContent("scripts/extra.lua", "alpha = 1\nbeta = { 2, 3 }");
    hosttest::writeFile(m_bundle + "/data/scripts/plain.lua", {'a', '=', '1'});
    writeContent("scripts/broken.lua", "alpha = = 1");
    start();
    EXPECT_EQ(host().getTable("starTable").getTable("level1").getNumber(2), 200.0f);

    host().files().loadLuaFile("scripts/extra.lua", "extra");
    EXPECT_EQ(host().getTable("extra").getNumber("alpha"), 1.0f);
    host().files().loadLuaFile("scripts/extra.lua", "");
    EXPECT_EQ(host().getNumber("alpha"), 1.0f);
    EXPECT_TRUE(host().isTable("beta"));

    run("extra = 'kept'");
    for (const char* path : {"scripts/missing.lua", "scripts/plain.lua", "scripts/broken.lua"}) {
        hosttest::LogRecorder log;
        host().files().loadLuaFile(path, "extra");
        EXPECT_TRUE(log.contains(std::string("Unable to load lua file ") + path)) << path;
        EXPECT_EQ(host().getString("extra"), "kept") << path;
    }
}

namespace
{

// A save file's stream that breaks down with an I/O error after the first
// few bytes, or when asked for its size.
class FailingSaveStream : public io::InputStream
{
public:
    explicit FailingSaveStream(bool failSize) : m_failSize(failSize) {}
    int read(void* buffer, int count) override
    {
        if (m_delivered)
            throw io::IOException(lang::Format("Failed to read {0} bytes from {1}", count, toString()));
        m_delivered = true;
        const int n = count < 16 ? count : 16;
        std::memset(buffer, 0x41, size_t(n));
        return n;
    }
    int skip(int) override { return 0; }
    bool seek(int, SeekMode) override { return false; }
    int available() const override
    {
        if (m_failSize)
            throw io::IOException(lang::Format("Failed to seek {0}", toString()));
        return 64;
    }
    std::string toString() const override { return "settings.lua"; }

private:
    bool m_failSize;
    bool m_delivered = false;
};

bool loggedAtError(const hosttest::LogRecorder& log, const std::string& text)
{
    for (const auto& line : log.lines)
        if (line.priority == lang::log::ERROR && line.message.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace

// A save that is there but cannot be opened is no first start: it is
// reported, and neither the exit save nor the scripts replace it.
TEST_F(GameLuaSaveTest, ASaveThatCannotBeOpenedIsReportedAndNeverOverwritten)
{
    // A folder where the save should be: it is there, but does not open.
    hosttest::writeFile(m_appdata + "/settings.lua/inside", {1, 2, 3});
    hosttest::LogRecorder log;
    start();
    EXPECT_TRUE(loggedAtError(log, "Save file settings.lua could not be read"));
    EXPECT_EQ(host().getTable("settings").size(), 0);
    EXPECT_EQ(host().getTable("nuked").size(), 0);
    EXPECT_FALSE(exists(m_appdata + "/settings.lua.broken"));

    run("settings.runs = 1 bi_data.kept = 'also' saveLuaFile('settings.lua', 'settings', true)");
    m_app.reset();
    EXPECT_TRUE(loggedAtError(log, "Not saving settings.lua"));
    struct stat st;
    ASSERT_EQ(::stat((m_appdata + "/settings.lua").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(hosttest::readFile(m_appdata + "/settings.lua/inside"), (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_FALSE(exists(m_appdata + "/settings.lua.tmp"));
    EXPECT_EQ(savedField("bi_data.lua", "kept"), "also");
}

// A save whose reading fails half-way may be perfectly good: it stays where
// it is, byte for byte, for the next run.
TEST_F(GameLuaSaveTest, ASaveThatFailsToReadIsReportedAndNeverOverwritten)
{
    struct Case
    {
        const char* what;
        bool failSize;
    };
    const Case cases[] = {{"read fails", false}, {"size fails", true}};
    for (const Case& c : cases) {
        writeSave("settings.lua", "runs = 41 playerName = 'precious'");
        const std::vector<unsigned char> before = hosttest::readFile(m_appdata + "/settings.lua");
        start();
        hosttest::LogRecorder log;
        FailingSaveStream in(c.failSize);
        lua::LuaTable table = host().files().loadPersistentFile("settings.lua", in);
        EXPECT_EQ(table.size(), 0) << c.what;
        table = lua::LuaTable();
        EXPECT_TRUE(loggedAtError(log, "Save file settings.lua could not be read")) << c.what;
        EXPECT_FALSE(exists(m_appdata + "/settings.lua.broken")) << c.what;
        run("settings = { runs = 1 }");
        m_app.reset();
        EXPECT_EQ(hosttest::readFile(m_appdata + "/settings.lua"), before) << c.what;
        EXPECT_TRUE(loggedAtError(log, "Not saving settings.lua")) << c.what;
    }
}

// No save yet is the normal first start: nothing is logged above INFO.
TEST_F(GameLuaSaveTest, AFirstStartWithoutSavesLogsNothingAboveInfo)
{
    hosttest::LogRecorder log;
    start();
    for (const auto& line : log.lines)
        EXPECT_GE(line.priority, int(lang::log::INFO)) << line.message;
    EXPECT_EQ(host().getTable("settings").size(), 0);
    run("settings.first = 'yes'");
    m_app.reset();
    EXPECT_EQ(savedField("settings.lua", "first"), "yes");
}

namespace
{

// While a test runs, opens the named pipe for writing once the deadline has
// passed, so that a reader stuck opening it is let go (and the test fails
// instead of hanging).
class PipeRelease
{
public:
    PipeRelease(std::string path, std::chrono::seconds deadline)
        : m_path(std::move(path)), m_end(std::chrono::steady_clock::now() + deadline), m_thread([this] { run(); })
    {
    }
    ~PipeRelease()
    {
        m_done = true;
        m_thread.join();
    }

private:
    void run()
    {
        while (!m_done) {
            if (std::chrono::steady_clock::now() > m_end) {
                const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    std::string m_path;
    std::chrono::steady_clock::time_point m_end;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

} // namespace

// A save's place that holds no plain file, or one larger than any save, is
// not read at all (a pipe would block the start-up, a device or a huge file
// take all memory): it is reported and kept where it is, never overwritten.
TEST_F(GameLuaSaveTest, ASaveThatIsNoPlainFileOrTooLargeIsKeptUnread)
{
    const std::string place = m_appdata + "/settings.lua";
    const off_t tooLarge = off_t(17) << 20;
    struct Case
    {
        const char* what;
        std::function<void()> make;
        const char* reason;
        std::function<bool()> unchanged;
    };
    const auto kind = [place](mode_t mode) {
        struct stat st;
        return ::lstat(place.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == mode;
    };
    const Case cases[] = {
        {"named pipe", [&] { ASSERT_EQ(::mkfifo(place.c_str(), 0600), 0); }, "it is a named pipe",
         [&] { return kind(S_IFIFO); }},
        {"link to /dev/zero", [&] { ASSERT_EQ(::symlink("/dev/zero", place.c_str()), 0); }, "it is a device",
         [&] {
             char target[64] = {};
             return kind(S_IFLNK) && ::readlink(place.c_str(), target, sizeof target - 1) == 9 &&
                    std::string(target) == "/dev/zero";
         }},
        {"17 MiB",
         [&] {
             hosttest::writeFile(place, {1});
             ASSERT_EQ(::truncate(place.c_str(), tooLarge), 0);
         },
         "it is 17825792 bytes, more than the 16777216 a save may have",
         [&] {
             struct stat st;
             return kind(S_IFREG) && ::stat(place.c_str(), &st) == 0 && st.st_size == tooLarge;
         }},
    };
    for (const Case& c : cases) {
        std::remove(place.c_str());
        c.make();
        hosttest::LogRecorder log;
        const auto began = std::chrono::steady_clock::now();
        {
            PipeRelease release(place, std::chrono::seconds(60));
            start();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(60)) << c.what;
        EXPECT_TRUE(loggedAtError(log, std::string("Save file settings.lua could not be read (") + c.reason + ")"))
            << c.what;
        EXPECT_EQ(host().getTable("settings").size(), 0) << c.what;
        EXPECT_FALSE(exists(place + ".broken")) << c.what;

        run("settings.fresh = true bi_data.kept = 'also' saveLuaFile('settings.lua', 'settings', true)");
        m_app.reset();
        EXPECT_TRUE(loggedAtError(log, "Not saving settings.lua")) << c.what;
        EXPECT_TRUE(c.unchanged()) << c.what;
        EXPECT_FALSE(exists(place + ".tmp")) << c.what;
        EXPECT_EQ(savedField("bi_data.lua", "kept"), "also") << c.what;
    }
}

// Up to the limit a save is read as any other: 16 MiB of zeros do not
// decipher and are moved aside.
TEST_F(GameLuaSaveTest, ASaveOfExactlyTheLimitIsRead)
{
    const std::string place = m_appdata + "/settings.lua";
    hosttest::writeFile(place, {0});
    ASSERT_EQ(::truncate(place.c_str(), off_t(16) << 20), 0);
    start();
    EXPECT_FALSE(exists(place));
    struct stat st;
    ASSERT_EQ(::stat((place + ".broken").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, off_t(16) << 20);
}

// The game writes no save that it would refuse to read: the earlier one
// stays.
TEST_F(GameLuaSaveTest, ATableTooLargeForASaveIsNotWritten)
{
    writeSave("settings.lua", "volume = 0.5");
    const std::vector<unsigned char> before = hosttest::readFile(m_appdata + "/settings.lua");
    start();
    hosttest::LogRecorder log;
    run("settings.huge = _G.string.rep('x', 17 * 1024 * 1024)");
    m_app.reset();
    EXPECT_TRUE(loggedAtError(log, "Not saving settings.lua: its "));
    EXPECT_EQ(hosttest::readFile(m_appdata + "/settings.lua"), before);
    EXPECT_FALSE(exists(m_appdata + "/settings.lua.tmp"));
}

// Without an application-data folder (the shell could not make it) the game
// runs without saves: none is read, moved aside or written, neither in the
// working directory nor anywhere else, and the host says nothing more.
TEST_F(GameLuaSaveTest, WithoutADataFolderNothingIsReadOrWrittenAnywhere)
{
    hosttest::makeFolders(m_root + "/cwd");
    hosttest::writeFile(m_root + "/cwd/settings.lua", {'m', 'i', 'n', 'e'});
    writeSave("highscores.lua", "best = 10");
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(::chdir((m_root + "/cwd").c_str()), 0);
    io::detail::setAppdataPath("");
    hosttest::LogRecorder log;
    start();
    EXPECT_EQ(host().getTable("settings").size(), 0);
    EXPECT_EQ(host().getTable("highscores").size(), 0);
    EXPECT_EQ(host().getTable("nuked").size(), 0);
    run("settings.fresh = true highscores.best = 11 saveLuaFile('highscores.lua', 'highscores', true)");
    m_app.reset();
    ASSERT_EQ(::chdir(cwd), 0);
    for (const auto& line : log.lines)
        EXPECT_GT(line.priority, int(lang::log::WARNING)) << line.message;
    EXPECT_EQ(hosttest::readFile(m_root + "/cwd/settings.lua"), (std::vector<unsigned char>{'m', 'i', 'n', 'e'}));
    for (const char* name : {"settings.lua.broken", "settings.lua.tmp", "bi_data.lua", "highscores.lua"})
        EXPECT_FALSE(exists(m_root + "/cwd/" + name)) << name;
    EXPECT_EQ(readSave("highscores.lua"), "best = 10");
    EXPECT_FALSE(exists(m_appdata + "/settings.lua"));
}

// A save that the file system refuses while the game runs (its data folder
// read-only or full, a folder at the temporary name) is told at ERROR with
// the file and the reason; the earlier file stays, and the script that
// asked goes on: the scripts cannot catch a native's error.
// A write that the file system refuses part-way (a full disk; here the
// process's file-size limit) was told without its reason.
TEST_F(GameLuaSaveTest, AWriteRefusedPartWayIsToldWithItsReason)
{
    const std::string target = m_appdata + "/highscores.lua";
    writeSave("highscores.lua", "best = 10");
    const std::vector<unsigned char> before = hosttest::readFile(target);
    start();
    // Larger than the stream's buffer, so that the write itself fails.
    run("highscores.pad = _G.string.rep('x', 100000)");
    rlimit saved{};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    rlimit small = saved;
    small.rlim_cur = 1000;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    hosttest::LogRecorder log;
    EXPECT_NO_THROW(run("saveLuaFile('highscores.lua', 'highscores', true)\n"
                        "afterTheSave = true"));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(host().getBoolean("afterTheSave"));
    const std::string begin = "Unable to save highscores.lua: Failed to write ";
    const std::string end = " bytes to " + target + " (" + std::strerror(EFBIG) + "); any earlier file stays as it was";
    bool said = false;
    for (const auto& line : log.lines)
        said = said || (line.priority == lang::log::ERROR && line.message.rfind(begin, 0) == 0 &&
                        line.message.size() > begin.size() + end.size() &&
                        line.message.compare(line.message.size() - end.size(), end.size(), end) == 0);
    EXPECT_TRUE(said) << begin << "N" << end;
    EXPECT_EQ(hosttest::readFile(target), before);
    EXPECT_FALSE(exists(target + ".tmp"));
}

TEST_F(GameLuaSaveTest, ASaveThatCannotBeWrittenDuringPlayIsToldAndTheGameGoesOn)
{
    struct Case
    {
        const char* what;
        std::function<bool()> make;
        std::string logged;
        std::function<void()> undo;
        // False where the case itself takes the earlier file's place.
        bool earlierKept;
    };
    const std::string target = m_appdata + "/highscores.lua";
    const Case cases[] = {
        {"a folder at the temporary name",
         [&] { return ::mkdir((target + ".tmp").c_str(), 0755) == 0; },
         "Unable to save highscores.lua: Failed to open " + target + " for writing, with errno " +
             std::to_string(EISDIR) + " (" + std::strerror(EISDIR) + "); any earlier file stays as it was",
         [&] { ::rmdir((target + ".tmp").c_str()); }, true},
        // The rename cannot replace a folder with a file.
        {"a folder at the name itself",
         [&] {
             std::remove(target.c_str());
             return ::mkdir(target.c_str(), 0755) == 0;
         },
         "Unable to save highscores.lua: Failed to save " + target + " with errno " + std::to_string(EISDIR) +
             " (" + std::strerror(EISDIR) + "); any earlier file stays as it was",
         [&] { ::rmdir(target.c_str()); }, false},
        // Permissions do not hold for root.
        {"a read-only data folder",
         [&] { return ::geteuid() != 0 && ::chmod(m_appdata.c_str(), 0555) == 0; },
         "Unable to save highscores.lua: Failed to open " + target + " for writing, with errno " +
             std::to_string(EACCES) + " (" + std::strerror(EACCES) + "); any earlier file stays as it was",
         [&] { ::chmod(m_appdata.c_str(), 0755); }, true},
    };
    for (const Case& c : cases) {
        writeSave("highscores.lua", "best = 10");
        const std::vector<unsigned char> before = hosttest::readFile(target);
        start();
        if (!c.make()) {
            m_app.reset();
            continue;
        }
        hosttest::LogRecorder log;
        EXPECT_NO_THROW(run("highscores.best = 11\n"
                            "saveLuaFile('highscores.lua', 'highscores', true)\n"
                            "afterTheSave = true"))
            << c.what;
        EXPECT_TRUE(host().getBoolean("afterTheSave")) << c.what;
        bool said = false;
        for (const auto& line : log.lines)
            said = said || (line.priority == lang::log::ERROR && line.message == c.logged);
        EXPECT_TRUE(said) << c.what << ": " << c.logged;
        c.undo();
        if (c.earlierKept) {
            EXPECT_EQ(hosttest::readFile(target), before) << c.what;
        }
        EXPECT_FALSE(exists(target + ".tmp")) << c.what;
        m_app.reset();
    }
}
