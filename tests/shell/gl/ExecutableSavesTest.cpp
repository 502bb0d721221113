// The game executable's saves at exit: two copies of the game on one data
// folder never interleave their writes of a save, and a save that one copy
// makes while the other is stopped in the middle of its own is neither lost
// nor waited for in a frame; a file-size limit (`ulimit -f`) fails only the
// saves past it, as a full disk does, and the game runs and ends as usual;
// and each save is flushed, renamed and its folder flushed, in that order,
// so that a power cut cannot bring the old one back.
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
using shelltest::writeSave;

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

// Until its title screen shows, then quit as a terminal's Ctrl+C does.
bool startToTitle(GameProcess& game, const std::map<std::string, std::string>& env = {})
{
    return game.start(std::string(), env) && game.waitForOutput("Screen title", std::chrono::seconds(120));
}

// The lines that report a long frame after the line that holds after, and
// the longest of them in milliseconds (0 when there is none).
double longestFrameAfter(const std::string& output, const std::string& after)
{
    const size_t from = output.find(after);
    double longest = 0;
    if (from == std::string::npos)
        return longest;
    const std::string marker = "Long frame: update and draw ";
    for (const std::string& line : linesWith(output.substr(from), marker))
        longest = std::max(longest, std::atof(line.c_str() + line.find(marker) + marker.size()));
    return longest;
}

// A copy of the game whose script saves a high score in its first frame and
// says so, and says so again in the next frame.
fs::path gameThatSavesAHighScore(const fs::path& root)
{
    fs::remove_all(root);
    fs::create_directories(root);
    const fs::path executable = root / "tumble";
    fs::copy_file(TUMBLE_EXECUTABLE, executable);
    fs::copy(fs::path(TUMBLE_EXECUTABLE).parent_path() / "content", root / "content", fs::copy_options::recursive);
    const fs::path script = root / "content/data/common/scripts/game/gamelogic.lua";
    const std::string cipher = readFile(script);
    util::AES aes(util::CipherKeys::contentKey());
    std::vector<unsigned char> plain;
    if (!aes.decrypt(std::vector<unsigned char>(cipher.begin(), cipher.end()), plain))
        return fs::path();
    const std::string added = R"(
local plainUpdate = update
local testFrames = 0
function update(dt, dt2)
  plainUpdate(dt, dt2)
  testFrames = testFrames + 1
  if testFrames == 1 then
    highscores.level01 = { score = 4321, stars = 3 }
    saveLuaFile("highscores.lua", "highscores", true)
    print("Test: high score saved")
  elseif testFrames == 2 then
    print("Test: the frame after the save")
  end
end
)";
    plain.insert(plain.end(), added.begin(), added.end());
    std::vector<unsigned char> out;
    aes.encrypt(plain, out);
    std::ofstream(script, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    return executable;
}

// The deciphered text of a save, "" when it does not decipher.
std::string savedText(const fs::path& path)
{
    const std::string text = readFile(path);
    const std::vector<unsigned char> cipher(text.begin(), text.end());
    std::vector<unsigned char> plain;
    if (!util::AES(util::CipherKeys::saveKey()).decrypt(cipher, plain))
        return std::string();
    return std::string(plain.begin(), plain.end());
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

// The other copy is stopped (as Ctrl+Z stops it) in the middle of its save
// at exit, holding the data folder, while this copy saves a high score in a
// frame: the frame goes on at once (no long frame), the save is said to be
// written once the folder is free, and it is: at a later frame once the
// other copy goes on, or, when that comes only while this copy ends, with
// this copy's saves at the end.
TEST(ExecutableSaves, ASaveThatAnotherGameHoldsUpIsWrittenOnceItLetsGo)
{
    const fs::path root = fs::temp_directory_path() / ("tumble-held-save-" + std::to_string(getpid()));
    const fs::path executable = gameThatSavesAHighScore(root);
    ASSERT_FALSE(executable.empty());
    struct Case
    {
        const char* what;
        // Whether the other copy goes on only once this one ends.
        bool atTheEnd;
    };
    const Case cases[] = {{"let go while it plays", false}, {"let go while it ends", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The other copy's settings save at exit is held between its write
        // and its fsync, with the folder locked, and the copy stopped there.
        int ends[2];
        ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, ends));
        fcntl(ends[0], F_SETFD, FD_CLOEXEC);
        std::map<std::string, std::string> env = fileCallHooks();
        env["TUMBLE_FILECALLS_PAUSE"] = "/settings.lua.tmp:" + std::to_string(ends[1]);
        GameProcess other("held-save-other");
        const bool otherStarted = startToTitle(other, env);
        close(ends[1]);
        ASSERT_TRUE(otherStarted) << other.output();
        const fs::path folder = other.dataFolder();
        kill(other.pid(), SIGINT);
        pollfd held = {ends[0], POLLIN, 0};
        char byte = 0;
        ASSERT_EQ(1, poll(&held, 1, 120000)) << other.output();
        ASSERT_EQ(1, recv(ends[0], &byte, 1, 0)) << other.output();
        kill(other.pid(), SIGSTOP);
        const auto letGo = [&] {
            kill(other.pid(), SIGCONT);
            const char answer = 'a';
            EXPECT_EQ(1, send(ends[0], &answer, 1, MSG_NOSIGNAL));
            close(ends[0]);
        };

        GameProcess game("held-save-game");
        game.setExecutable(executable);
        ASSERT_TRUE(game.start(std::string(), {{"XDG_DATA_HOME", folder.parent_path().string()},
                                               {"TUMBLE_FRAME_STATS", "1"}}));
        const bool saved = game.waitForOutput("Test: the frame after the save", std::chrono::seconds(120));
        EXPECT_TRUE(saved) << game.output();
        const std::string kept = "Saving highscores.lua later: another program is writing in " + folder.string() +
                                 " (another copy of the game?); it will be written once the folder is free";
        EXPECT_EQ(1u, linesWith(game.output(), kept).size()) << game.output();
        EXPECT_TRUE(linesWith(game.output(), "Waiting to save").empty()) << game.output();
        EXPECT_TRUE(linesWith(game.output(), "for writing: another program kept").empty()) << game.output();
        // A frame that waited for the folder took its whole wait of 10 s.
        EXPECT_LT(longestFrameAfter(game.output(), "Test: high score saved"), 5000.0) << game.output();
        EXPECT_TRUE(savedText(folder / "highscores.lua").find("4321") == std::string::npos);

        const std::string written = "Saved highscores.lua, which had waited for the folder";
        if (!c.atTheEnd) {
            letGo();
            EXPECT_EQ(0, other.exitStatus(std::chrono::seconds(120))) << other.output();
            EXPECT_TRUE(game.waitForOutput(written, std::chrono::seconds(120))) << game.output();
            EXPECT_NE(std::string::npos, savedText(folder / "highscores.lua").find("score = 4321"));
            kill(game.pid(), SIGINT);
        } else {
            kill(game.pid(), SIGINT);
            const bool waiting = game.waitForOutput("Waiting to save " + (folder / "settings.lua").string(),
                                                    std::chrono::seconds(120));
            letGo();
            EXPECT_TRUE(waiting) << game.output();
            EXPECT_EQ(0, other.exitStatus(std::chrono::seconds(120))) << other.output();
        }
        EXPECT_EQ(0, game.exitStatus(std::chrono::seconds(120))) << game.output();
        const std::string log = game.output();
        EXPECT_EQ(1u, linesWith(log, written).size()) << log;
        EXPECT_TRUE(linesWith(log, "Unable to save").empty()) << log;
        EXPECT_TRUE(linesWith(other.output(), "Unable to save").empty()) << other.output();
        EXPECT_NE(std::string::npos, savedText(folder / "highscores.lua").find("score = 4321"));
        expectNoTemporaryFiles(folder);
    }
    fs::remove_all(root);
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
