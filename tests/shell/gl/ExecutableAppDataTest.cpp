// The game executable and its data folder: where the folder cannot be made
// (or its path is too long for its files) it says so once at ERROR with the
// folder it tried and runs without saving; a user's own settings.lua in the
// working directory stays as it was, and nothing new appears there or in
// the home folder. The saves at exit go past whatever stands at their
// temporary names, and the older folder is copied without following links.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "lua/SlowLuaText.h"
#include "util/AES.h"
#include "util/CipherKeys.h"

// Last: it brings Xlib, whose macros (None, Bool, Status) break the headers
// above.
#include "GameProcess.h"

namespace fs = std::filesystem;
using shelltest::GameProcess;
using shelltest::readFile;

namespace
{

// Every file and folder under a folder, with the content of each file.
std::map<std::string, std::string> listing(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::end(it);
         it.increment(error)) {
        const std::string name = it->path().lexically_relative(folder).string();
        files[name] = it->is_regular_file() ? readFile(it->path()) : "<" + std::to_string(int(it->status().type())) + ">";
    }
    return files;
}

std::vector<std::string> linesWith(const std::string& text, const std::string& part)
{
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(part) != std::string::npos)
            found.push_back(line);
    return found;
}

} // namespace

TEST(ExecutableAppData, WithoutItsDataFolderTheGameRunsWithoutSavingAndSaysSoOnce)
{
    const fs::path root = fs::temp_directory_path() / ("tumble-nodata-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const std::string notAFolder = std::generic_category().message(ENOTDIR);
    const std::string ownSettings = "-- the user's own settings, not the game's\nvolume = 3\n";

    struct Case
    {
        const char* what;
        std::map<std::string, std::string> env;
        bool unwritableHome;
        std::string logged;
    };
    const fs::path home = root / "home";
    // As root a folder without write permission is still written to; a home
    // whose .local is a file is unwritable for everyone.
    const bool canMakeReadOnly = geteuid() != 0;
    // 4,037 characters: the folder would fit the file system, but not the
    // paths of its files.
    std::string longHome = (root / "long").string();
    while (longHome.size() < 4037)
        longHome += "/" + std::string(std::min<size_t>(200, 4037 - longHome.size() - 1), 'd');
    const std::string longFolder = longHome + "/tumble";
    const Case cases[] = {
        {"XDG_DATA_HOME of 4,037 characters",
         {{"HOME", home.string()}, {"XDG_DATA_HOME", longHome}},
         false,
         "[ERROR] (Shell): Unable to make the application-data folder " + longFolder + " (its path of " +
             std::to_string(longFolder.size()) + " characters is too long for the paths of its files)"},
        {"XDG_DATA_HOME is a file",
         {{"HOME", home.string()}, {"XDG_DATA_HOME", (root / "a-file").string()}},
         false,
         "[ERROR] (Shell): Unable to make the application-data folder " + (root / "a-file" / "tumble").string() +
             " (" + notAFolder + "); the game runs without saving"},
        {"HOME and XDG_DATA_HOME unset",
         {{"HOME", ""}, {"XDG_DATA_HOME", ""}},
         false,
         "[ERROR] (Shell): No application-data folder: neither XDG_DATA_HOME nor HOME names an absolute folder; the "
         "game runs without saving"},
        {canMakeReadOnly ? "HOME read-only" : "HOME whose .local is a file",
         {{"HOME", home.string()}, {"XDG_DATA_HOME", ""}},
         true,
         "[ERROR] (Shell): Unable to make the application-data folder " +
             (home / ".local" / "share" / "tumble").string() + " ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root / "cwd");
        fs::create_directories(root / "cwd");
        std::ofstream(root / "cwd" / "settings.lua") << ownSettings;
        fs::remove_all(home);
        fs::create_directories(home);
        std::ofstream(root / "a-file") << "a file";
        if (c.unwritableHome) {
            if (canMakeReadOnly)
                chmod(home.c_str(), 0500);
            else
                std::ofstream(home / ".local") << "a file";
        }
        const auto homeBefore = listing(home);

        // Until its title screen shows, then quit as a terminal's Ctrl+C does.
        GameProcess game("nodata-run");
        ASSERT_TRUE(game.start(std::string(), c.env, root / "cwd"));
        EXPECT_TRUE(game.waitForOutput("Screen title", std::chrono::seconds(120))) << game.output();
        kill(game.pid(), SIGINT);
        const int exitCode = game.exitStatus(std::chrono::seconds(120));
        const std::string log = game.output();
        chmod(home.c_str(), 0700);
        EXPECT_EQ(0, exitCode) << log;
        const std::vector<std::string> said = linesWith(log, "application-data folder");
        ASSERT_EQ(1u, said.size()) << log;
        EXPECT_EQ(0u, said[0].find(c.logged)) << said[0];
        EXPECT_NE(std::string::npos, said[0].find("; the game runs without saving")) << said[0];
        // The game started from empty saves and said nothing of any file.
        EXPECT_EQ(1u, linesWith(log, "Saves read: sound on, volume 100%, full screen on, session 1, 0 high scores").size())
            << log;
        EXPECT_TRUE(linesWith(log, "settings.lua").empty()) << log;
        EXPECT_TRUE(linesWith(log, "Save file").empty()) << log;

        const std::map<std::string, std::string> expected = {{"settings.lua", ownSettings}};
        EXPECT_EQ(expected, listing(root / "cwd"));
        // (The sound library may keep files of its own in the home folder.)
        for (const auto& [name, content] : listing(home)) {
            if (!homeBefore.count(name)) {
                EXPECT_EQ(std::string::npos, name.find("tumble")) << name;
            }
        }
        EXPECT_EQ(homeBefore.count(".local"), listing(home).count(".local"));
        EXPECT_EQ(0u, listing(home).count(".local/share"));
        EXPECT_EQ("a file", readFile(root / "a-file"));
        EXPECT_FALSE(fs::exists(longHome));
    }
    fs::remove_all(root);
}

namespace
{

// Runs the game with its data under dataHome until its title screen shows,
// then quits it as a terminal's Ctrl+C does; the exit code (-1 when it did
// not end in time) and the log.
std::pair<int, std::string> runToTitle(const char* name, const fs::path& dataHome)
{
    GameProcess game(name);
    if (!game.start(std::string(), {{"XDG_DATA_HOME", dataHome.string()}}))
        return {-2, "not started"};
    if (!game.waitForOutput("Screen title", std::chrono::seconds(120)))
        return {-3, game.output()};
    kill(game.pid(), SIGINT);
    const int exitCode = game.exitStatus(std::chrono::seconds(120));
    return {exitCode, game.output()};
}

// Removes a test's folder however the test ends.
struct RemovedAtEnd
{
    fs::path path;
    ~RemovedAtEnd()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

bool isPlainFile(const fs::path& path)
{
    return fs::is_regular_file(fs::symlink_status(path)) && fs::hard_link_count(path) == 1;
}

} // namespace

// A link or a named pipe at a save's temporary name: the exit neither writes
// through the link nor hangs on the pipe. A folder there fails that one save,
// said at ERROR, and the next save is still written.
TEST(ExecutableAppData, ExitSavesGoPastWhatStandsAtTheirTemporaryNames)
{
    const fs::path root = fs::temp_directory_path() / ("tumble-tmpnames-" + std::to_string(getpid()));
    fs::remove_all(root);
    const RemovedAtEnd removed{root};
    const fs::path folder = root / "data" / "tumble";
    fs::create_directories(folder);
    std::ofstream(root / "outside.txt") << "not the game's";
    fs::create_symlink(root / "outside.txt", folder / "settings.lua.tmp");
    ASSERT_EQ(0, mkfifo((folder / "bi_data.lua.tmp").c_str(), 0600));

    auto [exitCode, log] = runToTitle("tmpnames-first", root / "data");
    EXPECT_EQ(0, exitCode) << log;
    EXPECT_EQ("not the game's", readFile(root / "outside.txt"));
    for (const char* name : {"settings.lua", "bi_data.lua"}) {
        EXPECT_TRUE(isPlainFile(folder / name)) << name;
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / (std::string(name) + ".tmp")))) << name;
    }
    const std::string settings = readFile(folder / "settings.lua");
    const std::string playData = readFile(folder / "bi_data.lua");
    ASSERT_FALSE(settings.empty());

    // The second start reads what the first saved; its settings cannot be
    // saved, its play data can.
    fs::create_directories(folder / "settings.lua.tmp" / "inside");
    std::tie(exitCode, log) = runToTitle("tmpnames-second", root / "data");
    EXPECT_EQ(0, exitCode) << log;
    const std::vector<std::string> read = linesWith(log, "Saves read: ");
    ASSERT_EQ(1u, read.size()) << log;
    EXPECT_NE(std::string::npos, read[0].find(", session 2,")) << read[0];
    const std::vector<std::string> said = linesWith(log, "Unable to save settings.lua");
    ASSERT_EQ(1u, said.size()) << log;
    EXPECT_EQ("[ERROR]: Unable to save settings.lua: Failed to open " + (folder / "settings.lua").string() +
                  " for writing, with errno " + std::to_string(EISDIR) + "; any earlier file stays as it was",
              said[0]);
    EXPECT_EQ(settings, readFile(folder / "settings.lua"));
    EXPECT_TRUE(isPlainFile(folder / "bi_data.lua"));
    EXPECT_NE(playData, readFile(folder / "bi_data.lua"));
    EXPECT_TRUE(fs::is_directory(folder / "settings.lua.tmp" / "inside"));
}

// The older folder (Tarnwick/Pelmora under the data home) holds links to
// system folders: its regular files and folders are copied, the links are
// left out and named in a warning.
TEST(ExecutableAppData, TheOlderFolderIsCopiedWithoutFollowingLinks)
{
    const fs::path root = fs::temp_directory_path() / ("tumble-olderdata-" + std::to_string(getpid()));
    fs::remove_all(root);
    const RemovedAtEnd removed{root};
    const fs::path older = root / "data" / "Tarnwick" / "Pelmora";
    fs::create_directories(older / "notes");
    std::ofstream(older / "notes" / "level1.txt") << "an old note";
    std::ofstream(root / "elsewhere.txt") << "not the game's";
    fs::create_directory_symlink("/etc/ssl", older / "ssl");
    fs::create_directory_symlink("/usr", older / "notes" / "usr");
    fs::create_symlink(root / "elsewhere.txt", older / "elsewhere.txt");

    const auto [exitCode, log] = runToTitle("older", root / "data");
    EXPECT_EQ(0, exitCode) << log;
    const std::map<std::string, std::string> copied = listing(root / "data" / "tumble");
    std::vector<std::string> names;
    for (const auto& [name, content] : copied)
        names.push_back(name);
    EXPECT_EQ((std::vector<std::string>{"bi_data.lua", "notes", "notes/level1.txt", "settings.lua"}), names);
    EXPECT_EQ("an old note", copied.at("notes/level1.txt"));
    const std::vector<std::string> warned = linesWith(log, "Not copied from " + older.string());
    ASSERT_EQ(1u, warned.size()) << log;
    for (const char* entry : {"ssl (a link)", "notes/usr (a link)", "elsewhere.txt (a link)"})
        EXPECT_NE(std::string::npos, warned[0].find(entry)) << warned[0];
    EXPECT_TRUE(fs::is_symlink(older / "ssl"));
}

namespace
{

// A save as the game enciphers it.
std::string enciphered(const std::string& text)
{
    std::vector<unsigned char> out;
    util::AES(util::CipherKeys::saveKey()).encrypt(std::vector<unsigned char>(text.begin(), text.end()), out);
    return std::string(out.begin(), out.end());
}

void writeBytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

// Settings edited by hand that read, but that the game cannot write back as
// they are, are kept aside at the start like a damaged save: the game starts
// from its defaults, and the exit writes settings that the next start reads.
TEST(ExecutableAppData, SettingsTheGameCannotWriteBackAreKeptAsideAndTheNextStartReadsItsOwn)
{
    struct Case
    {
        const char* what;
        std::string text;
        const char* reason;
    };
    const std::string deep = "volume = 0.3\ndeep = {} local c = deep for i = 1, ";
    const Case cases[] = {
        {"nested 500 deep", deep + "500 do c.a = {} c = c.a end", "its tables nest more than 100 deep"},
        {"300,000 keys", "volume = 0.3\nmany = {} for i = 1, 300000 do many[i + 0.5] = true end",
         "different keys and values, more than the 250000 a text may"},
        {"nested 3,000 deep", deep + "3000 do c.a = {} c = c.a end", "its tables nest more than 100 deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = fs::temp_directory_path() / ("tumble-writeback-" + std::to_string(getpid()));
        fs::remove_all(root);
        const RemovedAtEnd removed{root};
        const fs::path folder = root / "data" / "tumble";
        const std::string bytes = enciphered(c.text);
        writeBytes(folder / "settings.lua", bytes);

        auto [exitCode, log] = runToTitle("writeback-first", root / "data");
        EXPECT_EQ(0, exitCode) << log;
        const std::string place = (folder / "settings.lua").string();
        const std::vector<std::string> said = linesWith(log, "Save file " + place);
        ASSERT_EQ(1u, said.size()) << log;
        EXPECT_EQ(0u, said[0].find("[ERROR]: Save file " + place + " cannot be written back in a form that reads ("))
            << said[0];
        EXPECT_NE(std::string::npos, said[0].find(c.reason)) << said[0];
        EXPECT_NE(std::string::npos, said[0].find("); kept as " + place + ".broken, starting from an empty table"))
            << said[0];
        EXPECT_EQ(1u, linesWith(log, "Saves read: sound on, volume 100%, full screen on, session 1,").size()) << log;
        EXPECT_TRUE(linesWith(log, "Unable to save").empty()) << log;
        EXPECT_EQ(bytes, readFile(folder / "settings.lua.broken"));
        ASSERT_TRUE(isPlainFile(folder / "settings.lua"));

        std::tie(exitCode, log) = runToTitle("writeback-second", root / "data");
        EXPECT_EQ(0, exitCode) << log;
        EXPECT_TRUE(linesWith(log, "Save file").empty()) << log;
        EXPECT_TRUE(linesWith(log, "Unable to save").empty()) << log;
        EXPECT_EQ(1u, linesWith(log, "Saves read: sound on, volume 100%, full screen on, session 2,").size()) << log;
        EXPECT_FALSE(fs::exists(folder / "settings.lua.broken-2"));
    }
}

// A save of 128 bytes that would read for hours is refused after a second of
// its reading: the game starts, from an empty table, the file kept aside.
TEST(ExecutableAppData, ASaveThatWouldReadForHoursIsRefusedAndTheGameStarts)
{
    const fs::path root = fs::temp_directory_path() / ("tumble-slow-save-" + std::to_string(getpid()));
    fs::remove_all(root);
    const RemovedAtEnd removed{root};
    const fs::path folder = root / "data" / "tumble";
    const std::string bytes = enciphered(luatest::HOURS_OF_READING);
    ASSERT_EQ(128u, bytes.size());
    writeBytes(folder / "settings.lua", bytes);

    const auto [exitCode, log] = runToTitle("hours", root / "data");
    EXPECT_EQ(0, exitCode) << log;
    EXPECT_EQ(1u, linesWith(log, "[WARNING] (LuaState): Lua table text settings.lua is slow to read; it is refused "
                                 "after 1 s").size())
        << log;
    const std::string place = (folder / "settings.lua").string();
    EXPECT_EQ(1u, linesWith(log, "[ERROR]: Save file " + place + " does not parse; kept as " + place +
                                     ".broken, starting from an empty table").size())
        << log;
    EXPECT_EQ(bytes, readFile(folder / "settings.lua.broken"));
}

// SIGTERM, SIGINT or SIGHUP while a save is read ends the start-up at once,
// with exit code 0 and a line that says so, and with every save as it was: the
// one being read is not kept aside, and nothing is written.
TEST(ExecutableAppData, ASignalWhileASaveIsReadEndsTheStartUpWithEverySaveAsItWas)
{
    struct Case
    {
        int signal;
        const char* name;
    };
    const Case cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path root = fs::temp_directory_path() / ("tumble-stopped-save-" + std::to_string(getpid()));
        fs::remove_all(root);
        const RemovedAtEnd removed{root};
        const fs::path folder = root / "data" / "tumble";
        writeBytes(folder / "highscores.lua", enciphered("level1 = {score = 1200, stars = 2}"));
        writeBytes(folder / "settings.lua", enciphered(luatest::HOURS_OF_READING));
        writeBytes(folder / "bi_data.lua", enciphered("sessions = 4"));
        const std::map<std::string, std::string> before = listing(folder);

        GameProcess game("stopped");
        ASSERT_TRUE(game.start(std::string(), {{"XDG_DATA_HOME", (root / "data").string()}}));
        ASSERT_TRUE(game.waitForOutput("Lua table text settings.lua is slow to read", std::chrono::seconds(120)))
            << game.output();
        kill(game.pid(), c.signal);
        const int exitCode = game.exitStatus(std::chrono::seconds(60));
        const std::string log = game.output();
        EXPECT_EQ(0, exitCode) << log;
        EXPECT_EQ(1u, linesWith(log, std::string("[WARNING] (Shell): Stopped by ") + c.name +
                                         " while reading Lua table text settings.lua: the start-up ends, writing no "
                                         "save that it has not read").size())
            << log;
        EXPECT_TRUE(linesWith(log, "Saves read:").empty()) << log;
        EXPECT_EQ(before, listing(folder));
    }
}
