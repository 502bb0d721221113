// The game executable's saves at exit: a file-size limit (`ulimit -f`) fails
// only the saves past it, as a full disk does, and the game runs and ends as
// usual.

#include <gtest/gtest.h>

#include "util/AES.h"
#include "util/CipherKeys.h"

#include <fcntl.h>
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
using shelltest::readFile;

namespace
{

std::vector<std::string> linesWith(const std::string& text, const std::string& part)
{
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(part) != std::string::npos)
            found.push_back(line);
    return found;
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
