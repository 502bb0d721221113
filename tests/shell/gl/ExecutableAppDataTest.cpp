// The game executable and its data folder: where the folder cannot be made
// (or its path is too long for its files) it says so once at ERROR with the
// folder it tried and runs without saving; a user's own settings.lua in the
// working directory stays as it was, and nothing new appears there or in
// the home folder. The saves at exit go past whatever stands at their
// temporary names. The older folder is copied without following links,
// leaving out what cannot be read, and synced before it is published.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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
#include "XCallReports.h"

namespace fs = std::filesystem;
using shelltest::GameProcess;
using shelltest::linesWith;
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
    // The shortest whose folder leaves no room for its files: 215 characters.
    const std::string shortestTooLong = (root / std::string(215 - 7 - root.string().size() - 1, 'e')).string();
    // A name with a line end, from the environment: it stays in its line.
    const fs::path fileWithLineEnd = root / "a\nfile";
    const Case cases[] = {
        {"XDG_DATA_HOME of 208 characters",
         {{"HOME", home.string()}, {"XDG_DATA_HOME", shortestTooLong}},
         false,
         "[ERROR] (Shell): Unable to make the application-data folder " + shortestTooLong +
             "/tumble (its path of 215 characters is too long for the paths of its files)"},
        {"XDG_DATA_HOME is a file whose name has a line end",
         {{"HOME", home.string()}, {"XDG_DATA_HOME", fileWithLineEnd.string()}},
         false,
         "[ERROR] (Shell): Unable to make the application-data folder " + (root / "a\\x0afile" / "tumble").string() +
             " (" + notAFolder + "); the game runs without saving"},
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
        std::ofstream(fileWithLineEnd) << "a file";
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
        // Measured, not tried: no exception of the path's length on the way.
        EXPECT_TRUE(linesWith(log, "buffer overflow").empty()) << log;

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
// not end in time) and the log. env is set over the defaults; executable,
// when given, starts the game instead.
std::pair<int, std::string> runToTitle(const char* name, const fs::path& dataHome,
                                       std::map<std::string, std::string> env = {},
                                       const fs::path& executable = fs::path())
{
    GameProcess game(name);
    if (!executable.empty())
        game.setExecutable(executable);
    env["XDG_DATA_HOME"] = dataHome.string();
    if (!game.start(std::string(), env))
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
                  " for writing, with errno " + std::to_string(EISDIR) + " (" + std::strerror(EISDIR) +
                  "); any earlier file stays as it was",
              said[0]);
    EXPECT_EQ(settings, readFile(folder / "settings.lua"));
    EXPECT_TRUE(isPlainFile(folder / "bi_data.lua"));
    EXPECT_NE(playData, readFile(folder / "bi_data.lua"));
    EXPECT_TRUE(fs::is_directory(folder / "settings.lua.tmp" / "inside"));
}

// The older folder (Tarnwick/Pelmora under the data home) holds links to
// system folders: its regular files and folders are copied, the links are
// left out and named in a warning. An older folder that is itself a link
// (saves kept on another disk) is copied from where it points, the links
// inside it left out all the same.
TEST(ExecutableAppData, TheOlderFolderIsCopiedWithoutFollowingLinks)
{
    const fs::path root = fs::temp_directory_path() / ("tumble-olderdata-" + std::to_string(getpid()));
    fs::remove_all(root);
    const RemovedAtEnd removed{root};
    const fs::path older = root / "data" / "Tarnwick" / "Pelmora";
    for (const bool olderIsALink : {false, true}) {
        SCOPED_TRACE(olderIsALink ? "the older folder a link to another disk" : "the older folder");
        fs::remove_all(root / "data");
        const fs::path content = olderIsALink ? root / "disk" / "Pelmora" : older;
        fs::create_directories(content / "notes");
        std::ofstream(content / "notes" / "level1.txt") << "an old note";
        std::ofstream(root / "elsewhere.txt") << "not the game's";
        fs::create_directory_symlink("/etc/ssl", content / "ssl");
        fs::create_directory_symlink("/usr", content / "notes" / "usr");
        fs::create_symlink(root / "elsewhere.txt", content / "elsewhere.txt");
        if (olderIsALink) {
            fs::create_directories(older.parent_path());
            fs::create_directory_symlink(content, older);
        }

        const auto [exitCode, log] = runToTitle("older", root / "data");
        EXPECT_EQ(0, exitCode) << log;
        const std::map<std::string, std::string> copied = listing(root / "data" / "tumble");
        std::vector<std::string> names;
        for (const auto& [name, text] : copied)
            names.push_back(name);
        EXPECT_EQ((std::vector<std::string>{"bi_data.lua", "notes", "notes/level1.txt", "settings.lua"}), names);
        EXPECT_EQ("an old note", copied.count("notes/level1.txt") ? copied.at("notes/level1.txt") : "");
        const std::vector<std::string> warned = linesWith(log, "Not copied");
        ASSERT_EQ(1u, warned.size()) << log;
        EXPECT_NE(std::string::npos, warned[0].find("Not copied from " + older.string())) << warned[0];
        for (const char* entry : {"ssl (a link)", "notes/usr (a link)", "elsewhere.txt (a link)"})
            EXPECT_NE(std::string::npos, warned[0].find(entry)) << warned[0];
        EXPECT_TRUE(fs::is_symlink(content / "ssl"));
        EXPECT_EQ(olderIsALink, fs::is_symlink(older));
        EXPECT_EQ("an old note", readFile(content / "notes" / "level1.txt"));
    }
}

namespace
{

// The variables that preload the file-call hooks (filecalls/FileCallHooks.cpp)
// into the game, with more of their own: as the X call hooks are preloaded,
// another library.
std::map<std::string, std::string> fileCallHooks(const std::map<std::string, std::string>& more)
{
    std::map<std::string, std::string> env = shelltest::xcallHooks();
    env["LD_PRELOAD"] = TUMBLE_FILECALL_HOOKS;
    for (const auto& [name, value] : more)
        env[name] = value;
    return env;
}

// What starts the game so that it opens files as their permissions say: the
// game itself for a user, and for root (who reads any file) a script that
// starts it through setpriv without the capabilities to read and search
// anything. Empty when locked (a file nobody may read) can still be read
// that way.
fs::path gameThatKeepsToPermissions(const fs::path& folder, const fs::path& locked)
{
    if (geteuid() != 0) {
        const int fd = open(locked.c_str(), O_RDONLY);
        if (fd >= 0)
            close(fd);
        return fd >= 0 ? fs::path() : fs::path(TUMBLE_EXECUTABLE);
    }
    const std::string setpriv =
        "setpriv --bounding-set -dac_override,-dac_read_search --inh-caps -dac_override,-dac_read_search -- ";
    if (std::system((setpriv + "cat '" + locked.string() + "' >/dev/null 2>&1").c_str()) == 0)
        return fs::path();
    const fs::path script = folder / "tumble-as-permissions-say";
    std::ofstream(script) << "#!/bin/sh\nexec " << setpriv << "'" << TUMBLE_EXECUTABLE << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

} // namespace

// What the player may not read in the older folder (a file, a folder) and a
// file whose read fails half-way are left out, named in one warning with the
// system's reasons; the rest is copied, the game reads the older saves and
// saves as usual, and the next start keeps that folder.
TEST(ExecutableAppData, WhatTheOlderFolderHoldsThatCannotBeReadIsLeftOutAndTheGameSaves)
{
    const fs::path root = fs::temp_directory_path() / ("tumble-unreadable-older-" + std::to_string(getpid()));
    fs::remove_all(root);
    const RemovedAtEnd removed{root};
    const fs::path older = root / "data" / "Tarnwick" / "Pelmora";
    fs::create_directories(older / "notes");
    fs::create_directories(older / "private");
    std::ofstream(older / "locked.lua") << "not for the game";
    std::ofstream(older / "private" / "diary.txt") << "not for the game either";
    std::ofstream(older / "notes" / "level1.txt") << "an old note";
    std::ofstream(older / "replay.dat") << std::string(size_t(200) << 10, 'r');
    chmod((older / "locked.lua").c_str(), 0);
    chmod((older / "private").c_str(), 0);
    const fs::path game = gameThatKeepsToPermissions(root, older / "locked.lua");
    if (game.empty()) {
        chmod((older / "private").c_str(), 0700);
        GTEST_SKIP() << "a file without read permission can still be read by the game here";
    }

    // Saves of an earlier version: those of a first run elsewhere.
    auto [exitCode, log] = runToTitle("unreadable-earlier", root / "earlier");
    ASSERT_EQ(0, exitCode) << log;
    for (const char* name : {"settings.lua", "bi_data.lua"})
        fs::copy_file(root / "earlier" / "tumble" / name, older / name);

    std::tie(exitCode, log) =
        runToTitle("unreadable", root / "data", fileCallHooks({{"TUMBLE_FILECALLS_READ_FAILS", "replay.dat"}}), game);
    chmod((older / "private").c_str(), 0700);
    EXPECT_EQ(0, exitCode) << log;
    const std::string denied = " (" + std::generic_category().message(EACCES) + ")";
    EXPECT_EQ(std::vector<std::string>{"[WARNING] (Shell): Not copied from " + older.string() +
                                       ", as they could not be read: locked.lua" + denied + ", private" + denied +
                                       ", replay.dat (" + std::generic_category().message(EIO) + ")"},
              linesWith(log, "Not copied"));
    EXPECT_TRUE(linesWith(log, "without saving").empty()) << log;
    EXPECT_EQ(1u, linesWith(log, ", session 2,").size()) << log;
    const std::map<std::string, std::string> copied = listing(root / "data" / "tumble");
    std::vector<std::string> names;
    for (const auto& [name, text] : copied)
        names.push_back(name);
    EXPECT_EQ((std::vector<std::string>{"bi_data.lua", "notes", "notes/level1.txt", "settings.lua"}), names);
    EXPECT_EQ("an old note", readFile(root / "data" / "tumble" / "notes" / "level1.txt"));
    EXPECT_FALSE(fs::exists(root / "data" / "tumble.copying"));
    EXPECT_EQ(size_t(200) << 10, fs::file_size(older / "replay.dat"));

    std::tie(exitCode, log) = runToTitle("unreadable-next", root / "data");
    EXPECT_EQ(0, exitCode) << log;
    EXPECT_TRUE(linesWith(log, "Not copied").empty()) << log;
    EXPECT_EQ(1u, linesWith(log, ", session 3,").size()) << log;
}

// Before the rename that publishes the copy, each of its files and folders
// is synced to the device, and its parent after: a power cut leaves either
// no copy (made again at the next start) or a whole one. A folder the file
// system refuses to sync does not stop the copy; a run killed half-way
// leaves no folder, and the next start copies the older folder whole.
TEST(ExecutableAppData, TheCopyOfTheOlderFolderIsSyncedBeforeItIsPublished)
{
    const fs::path root = fs::temp_directory_path() / ("tumble-synced-older-" + std::to_string(getpid()));
    fs::remove_all(root);
    const RemovedAtEnd removed{root};
    const fs::path data = root / "data";
    const fs::path staging = data / "tumble.copying";
    const fs::path folder = data / "tumble";
    const std::vector<std::string> entries = {"notes", "notes/deeper", "notes/deeper/level2.txt", "notes/level1.txt",
                                              "readme.txt"};
    const auto makeOlder = [&] {
        fs::remove_all(data);
        fs::create_directories(data / "Tarnwick" / "Pelmora" / "notes" / "deeper");
        for (const std::string& entry : entries)
            if (entry.find(".txt") != std::string::npos)
                std::ofstream(data / "Tarnwick" / "Pelmora" / entry) << "the text of " << entry;
    };
    const auto expectWhole = [&] {
        const std::map<std::string, std::string> copied = listing(folder);
        for (const std::string& entry : entries) {
            ASSERT_TRUE(copied.count(entry)) << entry;
            if (entry.find(".txt") != std::string::npos) {
                EXPECT_EQ("the text of " + entry, copied.at(entry));
            }
        }
        EXPECT_FALSE(fs::exists(staging));
    };
    const fs::path calls = root / "calls.txt";

    struct Case
    {
        const char* what;
        std::map<std::string, std::string> env;
    };
    const Case cases[] = {
        {"folders synced", {}},
        {"folder syncs refused", {{"TUMBLE_FILECALLS_FOLDER_SYNC", "EINVAL"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeOlder();
        fs::remove(calls);
        std::map<std::string, std::string> env = c.env;
        env["TUMBLE_FILECALLS_LOG"] = calls.string();
        const auto [exitCode, log] = runToTitle("synced", data, fileCallHooks(env));
        EXPECT_EQ(0, exitCode) << log;
        expectWhole();

        // The calls in order, up to and after the rename that publishes.
        std::vector<std::string> before, after;
        bool renamed = false;
        const std::string rename = "rename " + staging.string() + " " + folder.string() + " = 0";
        std::istringstream in(readFile(calls));
        for (std::string line; std::getline(in, line);) {
            if (line == rename)
                renamed = true;
            else
                (renamed ? after : before).push_back(line);
        }
        ASSERT_TRUE(renamed) << readFile(calls);
        const bool foldersRefused = !c.env.empty();
        const auto synced = [&](const std::string& entry, bool isFolder) {
            const std::string path = entry.empty() ? staging.string() : (staging / entry).string();
            const std::string line = "fsync " + path + (isFolder && foldersRefused ? " = -1" : " = 0");
            return std::find(before.begin(), before.end(), line) != before.end();
        };
        for (const std::string& entry : entries)
            EXPECT_TRUE(synced(entry, entry.find(".txt") == std::string::npos)) << entry;
        EXPECT_TRUE(synced("", true));
        const std::string parentSynced = "fsync " + data.string() + (foldersRefused ? " = -1" : " = 0");
        EXPECT_NE(after.end(), std::find(after.begin(), after.end(), parentSynced)) << readFile(calls);
    }

    // Killed once its first file is synced: no folder, the half-made copy
    // apart, and the next start copies the older folder whole.
    makeOlder();
    {
        GameProcess game("synced-killed");
        ASSERT_TRUE(game.start(std::string(),
                               fileCallHooks({{"XDG_DATA_HOME", data.string()},
                                              {"TUMBLE_FILECALLS_KILL_AFTER_SYNC", "level2.txt"}})));
        EXPECT_EQ(128 + SIGKILL, game.exitStatus(std::chrono::seconds(120))) << game.output();
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
    EXPECT_TRUE(fs::exists(staging / "notes" / "deeper" / "level2.txt"));
    const auto [exitCode, log] = runToTitle("synced-after-kill", data);
    EXPECT_EQ(0, exitCode) << log;
    expectWhole();
    EXPECT_TRUE(linesWith(log, "Not copied").empty()) << log;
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

namespace
{

// A save as the game writes it, deciphered.
std::string deciphered(const std::string& bytes)
{
    std::vector<unsigned char> out;
    if (!util::AES(util::CipherKeys::saveKey()).decrypt(std::vector<unsigned char>(bytes.begin(), bytes.end()), out))
        return "<undecipherable>";
    return std::string(out.begin(), out.end());
}

} // namespace

// Settings whose names the interpreter hashes alike parse ever more slowly:
// the parse ends with the read's time, the game starts from an empty table,
// the file kept aside, and the next start reads what the exit wrote.
TEST(ExecutableAppData, SettingsThatParseSlowlyAreKeptAsideAndTheNextStartIsClean)
{
    const fs::path root = fs::temp_directory_path() / ("tumble-slow-parse-" + std::to_string(getpid()));
    fs::remove_all(root);
    const RemovedAtEnd removed{root};
    const fs::path folder = root / "data" / "tumble";
    const std::string bytes = enciphered(luatest::collidingNames(80000));
    writeBytes(folder / "settings.lua", bytes);

    auto [exitCode, log] = runToTitle("slow-parse-first", root / "data");
    EXPECT_EQ(0, exitCode) << log;
    const std::string place = (folder / "settings.lua").string();
    EXPECT_EQ(1u, linesWith(log, "[ERROR]: Save file " + place + " does not parse; kept as " + place +
                                     ".broken, starting from an empty table").size())
        << log;
    EXPECT_EQ(bytes, readFile(folder / "settings.lua.broken"));
    EXPECT_EQ(1u, linesWith(log, "Saves read: sound on, volume 100%, full screen on, session 1,").size()) << log;

    std::tie(exitCode, log) = runToTitle("slow-parse-second", root / "data");
    EXPECT_EQ(0, exitCode) << log;
    EXPECT_TRUE(linesWith(log, "Save file").empty()) << log;
    EXPECT_TRUE(linesWith(log, "slow to read").empty()) << log;
    EXPECT_EQ(1u, linesWith(log, "Saves read: sound on, volume 100%, full screen on, session 2,").size()) << log;
}

// SIGTERM while settings parse slowly ends the start-up soon, within seconds
// where their whole parse takes minutes: sent when the save before them has
// been kept aside, or when the settings are said to be slow to read (while
// they parse).
TEST(ExecutableAppData, SIGTERMWhileSettingsParseSlowlyEndsTheStartUpSoon)
{
    struct Case
    {
        const char* what;
        std::string highscores;
        const char* signalAt;
    };
    const Case cases[] = {
        {"high scores kept aside", luatest::HOURS_OF_READING, "does not parse; kept as"},
        {"the settings slow to read", "level1 = {score = 1200, stars = 2}",
         "Lua table text settings.lua is slow to read"},
    };
    const std::string settings = enciphered(luatest::collidingNames(200000));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = fs::temp_directory_path() / ("tumble-stopped-parse-" + std::to_string(getpid()));
        fs::remove_all(root);
        const RemovedAtEnd removed{root};
        const fs::path folder = root / "data" / "tumble";
        writeBytes(folder / "highscores.lua", enciphered(c.highscores));
        writeBytes(folder / "settings.lua", settings);

        GameProcess game("parse-stopped");
        ASSERT_TRUE(game.start(std::string(), {{"XDG_DATA_HOME", (root / "data").string()}}));
        ASSERT_TRUE(game.waitForOutput(c.signalAt, std::chrono::seconds(120))) << game.output();
        kill(game.pid(), SIGTERM);
        const int exitCode = game.exitStatus(std::chrono::seconds(20));
        const std::string log = game.output();
        EXPECT_EQ(0, exitCode) << log;
        EXPECT_EQ(1u, linesWith(log, "[WARNING] (Shell): Stopped by SIGTERM while reading Lua table text settings.lua: "
                                     "the start-up ends, writing no save that it has not read").size())
            << log;
        EXPECT_EQ(settings, readFile(folder / "settings.lua"));
        EXPECT_FALSE(fs::exists(folder / "settings.lua.broken"));
    }
}

// Settings that hold as many different keys and values as a save may are
// taken, and the exit writes them back with what the game set, although
// that makes them more: the writer keeps room above the reader.
TEST(ExecutableAppData, SettingsAtTheReadersLimitAreWrittenBackWithTheGamesChanges)
{
    const fs::path root = fs::temp_directory_path() / ("tumble-many-settings-" + std::to_string(getpid()));
    fs::remove_all(root);
    const RemovedAtEnd removed{root};
    const fs::path folder = root / "data" / "tumble";
    // 249,996 different keys and values; the game adds 3 names.
    std::string text;
    for (int i = 1; i <= 124998; ++i)
        text += "k" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    writeBytes(folder / "settings.lua", enciphered(text));

    for (const char* run : {"many-settings-first", "many-settings-second"}) {
        SCOPED_TRACE(run);
        const auto [exitCode, log] = runToTitle(run, root / "data");
        EXPECT_EQ(0, exitCode) << log;
        EXPECT_TRUE(linesWith(log, "Save file").empty()) << log;
        EXPECT_TRUE(linesWith(log, "Not saving").empty()) << log;
        const std::string saved = deciphered(readFile(folder / "settings.lua"));
        for (const char* line : {"\nk124998 = 124998\n", "\nfullscreen = true\n", "\naudioEnabled = true\n",
                                 "\nvolume = 1\n"})
            EXPECT_NE(std::string::npos, ("\n" + saved).find(line)) << line;
    }
}
