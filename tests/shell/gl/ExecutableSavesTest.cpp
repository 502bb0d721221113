// The game executable's saves at exit: two copies of the game on one data
// folder never interleave their writes of a save; a file-size limit (`ulimit
// -f`) fails only the saves past it, as a full disk does, and the game runs
// and ends as usual; and each save is flushed, renamed and its folder
// flushed, in that order, so that a power cut cannot bring the old one back.
// The game's fsync and rename calls are seen (and one fsync held) through a
// preloaded library (filecalls/FileCallHooks.cpp).

#include <gtest/gtest.h>

#include "util/AES.h"
#include "util/CipherKeys.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <poll.h>
#include <signal.h>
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
#include <vector>

// Last: it brings Xlib, whose macros (None, Bool, Status) break the headers
// above.
#include "GameProcess.h"

namespace fs = std::filesystem;
using shelltest::GameProcess;
using shelltest::linesWith;
using shelltest::readFile;

namespace
{

// The variables that preload the file call hooks.
std::map<std::string, std::string> fileCallHooks()
{
    std::map<std::string, std::string> env = {{"LD_PRELOAD", TUMBLE_FILECALL_HOOKS}};
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's run-time then comes after the hooks in the load order.
    const char* options = std::getenv("ASAN_OPTIONS");
    env["ASAN_OPTIONS"] =
        std::string(options && *options ? std::string(options) + ":" : "") + "verify_asan_link_order=0";
#endif
    return env;
}

void writeSave(const fs::path& path, const std::string& text)
{
    util::AES aes(util::CipherKeys::saveKey());
    std::vector<unsigned char> cipher;
    aes.encrypt(std::vector<unsigned char>(text.begin(), text.end()), cipher);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(cipher.data()),
                                                 std::streamsize(cipher.size()));
}

// Until its title screen shows, then quit as a terminal's Ctrl+C does.
bool startToTitle(GameProcess& game, const std::map<std::string, std::string>& env = {})
{
    return game.start(std::string(), env) && game.waitForOutput("Screen title", std::chrono::seconds(120));
}

// The saves of a folder and what is left at their temporary names.
void expectNoTemporaryFiles(const fs::path& folder)
{
    for (const char* name : {"settings.lua.tmp", "bi_data.lua.tmp", "highscores.lua.tmp"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / name))) << name;
}

} // namespace

// The second copy's exit save comes while the first copy's save of the same
// file is held between its write and its fsync: it waits for it, says so,
// and both saves are written whole, one after the other.
TEST(ExecutableSaves, TwoGamesOnOneDataFolderNeverInterleaveTheirSaves)
{
    GameProcess second("two-games-second");
    ASSERT_TRUE(startToTitle(second)) << second.output();
    const fs::path folder = second.dataFolder();

    // The first copy shares the second's data folder; its settings save is
    // held at its fsync until the test answers.
    int ends[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, ends));
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    std::map<std::string, std::string> env = fileCallHooks();
    env["XDG_DATA_HOME"] = folder.parent_path().string();
    env["TUMBLE_FILECALLS_PAUSE"] = "/settings.lua.tmp:" + std::to_string(ends[1]);
    GameProcess first("two-games-first");
    const bool firstStarted = startToTitle(first, env);
    close(ends[1]);
    ASSERT_TRUE(firstStarted) << first.output();
    kill(first.pid(), SIGINT);
    pollfd held = {ends[0], POLLIN, 0};
    char byte = 0;
    ASSERT_EQ(1, poll(&held, 1, 120000)) << first.output();
    ASSERT_EQ(1, recv(ends[0], &byte, 1, 0)) << first.output();

    // The second copy ends meanwhile: its settings save waits for the
    // first's (or, unguarded, goes straight through and the game ends).
    kill(second.pid(), SIGINT);
    const bool waited = second.waitForOutput("Waiting to save " + (folder / "settings.lua").string(),
                                             std::chrono::seconds(120));
    const char answer = 'a';
    ASSERT_EQ(1, send(ends[0], &answer, 1, MSG_NOSIGNAL));
    close(ends[0]);
    EXPECT_EQ(0, first.exitStatus(std::chrono::seconds(120))) << first.output();
    EXPECT_EQ(0, second.exitStatus(std::chrono::seconds(120))) << second.output();
    EXPECT_TRUE(waited) << second.output();
    // The second's save may only have given up waiting (on a machine so busy
    // that the first took the whole wait to finish), which leaves the
    // first's save in place.
    EXPECT_TRUE(linesWith(first.output(), "Failed to save").empty()) << first.output();
    EXPECT_TRUE(linesWith(first.output(), "Unable to save").empty()) << first.output();
    EXPECT_TRUE(linesWith(second.output(), "Failed to save").empty()) << second.output();
    for (const std::string& line : linesWith(second.output(), "Unable to save"))
        EXPECT_NE(std::string::npos, line.find(" busy for ")) << line;
    expectNoTemporaryFiles(folder);

    // The next start reads both saves whole.
    GameProcess third("two-games-third");
    ASSERT_TRUE(startToTitle(third, {{"XDG_DATA_HOME", folder.parent_path().string()}})) << third.output();
    kill(third.pid(), SIGINT);
    EXPECT_EQ(0, third.exitStatus(std::chrono::seconds(120))) << third.output();
    EXPECT_TRUE(linesWith(third.output(), "Save file").empty()) << third.output();
    EXPECT_EQ(1u, linesWith(third.output(), ", session 2,").size()) << third.output();
}

// Under a limit of 1 MiB on the files it writes (the sound library's shared
// memory of 64 MiB included), the game starts and ends as usual; its play
// data of 2 MiB cannot be saved, which is logged with the system's reason,
// and the earlier file stays; its settings are saved.
TEST(ExecutableSaves, AFileSizeLimitFailsOnlyTheSavesPastIt)
{
    GameProcess game("fsize-limit");
    fs::create_directories(game.dataFolder());
    const std::string playData = "sessions = 4\npadding = '" + std::string(size_t(2) << 20, 'p') + "'\n";
    writeSave(game.dataFolder() / "bi_data.lua", playData);
    const std::string earlier = readFile(game.dataFolder() / "bi_data.lua");
    game.limitFileSize(rlim_t(1) << 20);

    ASSERT_TRUE(startToTitle(game)) << game.output();
    kill(game.pid(), SIGINT);
    const int exitCode = game.exitStatus(std::chrono::seconds(120));
    const std::string log = game.output();
    EXPECT_EQ(0, exitCode) << log;
    EXPECT_EQ(1u, linesWith(log, ", session 5,").size()) << log;
    const std::vector<std::string> said = linesWith(log, "Unable to save bi_data.lua");
    ASSERT_EQ(1u, said.size()) << log;
    EXPECT_NE(std::string::npos, said[0].find(std::strerror(EFBIG))) << said[0];
    EXPECT_NE(std::string::npos, said[0].find("; any earlier file stays as it was")) << said[0];
    EXPECT_EQ(earlier, readFile(game.dataFolder() / "bi_data.lua"));
    EXPECT_TRUE(game.saved("settings.lua"));
    EXPECT_TRUE(linesWith(log, "Unable to save settings.lua").empty()) << log;
    // Sound, where the library cannot start, is off, said once.
    EXPECT_LE(linesWith(log, "Sound is off").size(), 1u) << log;
    expectNoTemporaryFiles(game.dataFolder());
}

// Each save at exit: its temporary file fsynced, renamed over the save, then
// the folder fsynced.
TEST(ExecutableSaves, EachSaveIsFlushedRenamedAndItsFolderFlushed)
{
    const fs::path calls = fs::temp_directory_path() / ("tumble-filecalls-" + std::to_string(getpid()));
    fs::remove(calls);
    std::map<std::string, std::string> env = fileCallHooks();
    env["TUMBLE_FILECALLS_LOG"] = calls.string();
    GameProcess game("durable-saves");
    ASSERT_TRUE(startToTitle(game, env)) << game.output();
    kill(game.pid(), SIGINT);
    EXPECT_EQ(0, game.exitStatus(std::chrono::seconds(120))) << game.output();
    const fs::path folder = fs::canonical(game.dataFolder());
    const std::string all = readFile(calls);
    fs::remove(calls);
    // The calls on the folder and its files, in order.
    const std::vector<std::string> made = linesWith(all, folder.string());
    const auto at = [&made](const std::string& line) {
        return size_t(std::find(made.begin(), made.end(), line) - made.begin());
    };
    for (const char* name : {"settings.lua", "bi_data.lua"}) {
        SCOPED_TRACE(name);
        const std::string target = (folder / name).string();
        const size_t flushed = at("fsync " + target + ".tmp = 0");
        const size_t renamed = at("rename " + target + ".tmp " + target + " = 0");
        ASSERT_LT(renamed, made.size()) << all;
        EXPECT_LT(flushed, renamed) << all;
        ASSERT_LT(renamed + 1, made.size()) << all;
        EXPECT_EQ("fsync " + folder.string() + " = 0", made[renamed + 1]) << all;
    }
}
