// The game executable where its data folder cannot be made: it says so once
// at ERROR with the folder it tried and runs without saving. A user's own
// settings.lua in the working directory stays as it was, and nothing new
// appears there or in the home folder.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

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
    const Case cases[] = {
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
    }
    fs::remove_all(root);
}
