#include "ShellFixture.h"
#include "io/AppDataInputStream.h"
#include "io/AppDataOutputStream.h"
#include "io/IOException.h"
#include "io/detail.h"
#include "lang/log.h"
#include "shell/AppDataFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using shell::AppDataFolder;

namespace
{

class AppData : public ::testing::Test
{
protected:
    fs::path base;

    void SetUp() override
    {
        base = fs::temp_directory_path() / ("appdata-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(base);
        fs::create_directories(base);
    }
    void TearDown() override { fs::remove_all(base); }

    static void write(const fs::path& path, const std::string& text)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    static std::string read(const fs::path& path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

} // namespace

TEST(AppDataBase, FollowsXdgThenHome)
{
    struct Case
    {
        const char* dataHome;
        const char* home;
        std::string base;
    };
    const Case cases[] = {
        {"/x/data", "/home/u", "/x/data"},
        {"relative/data", "/home/u", "/home/u/.local/share"},
        {"", "/home/u", "/home/u/.local/share"},
        {nullptr, "/home/u", "/home/u/.local/share"},
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.base, AppDataFolder::base(c.dataHome, c.home)) << (c.dataHome ? c.dataHome : "null");
}

TEST_F(AppData, OlderFolderIsCopiedOnceAndLeftAsItWas)
{
    write(base / "Maker" / "Game" / "settings.lua", "old settings");
    write(base / "Maker" / "Game" / "sub" / "bi_data.lua", "play data");
    const std::string folder = AppDataFolder::prepare(base.string(), "tumble", "Maker", "Game");
    EXPECT_EQ((base / "tumble").string(), folder);
    EXPECT_EQ("old settings", read(base / "tumble" / "settings.lua"));
    EXPECT_EQ("play data", read(base / "tumble" / "sub" / "bi_data.lua"));
    EXPECT_EQ("old settings", read(base / "Maker" / "Game" / "settings.lua"));
    EXPECT_FALSE(fs::exists(base / "tumble.copying"));

    // Once the folder exists it is kept as it is.
    write(base / "tumble" / "settings.lua", "new settings");
    write(base / "Maker" / "Game" / "settings.lua", "older still");
    EXPECT_EQ(folder, AppDataFolder::prepare(base.string(), "tumble", "Maker", "Game"));
    EXPECT_EQ("new settings", read(base / "tumble" / "settings.lua"));
}

TEST_F(AppData, WithoutAnOlderFolderAnEmptyOneIsMade)
{
    struct Case
    {
        const char* publisher;
        const char* product;
    };
    const Case cases[] = {{"Maker", "Game"}, {"", "Game"}, {"Maker", ""}, {"..", ".."}, {"a/b", "c"}};
    write(base / ".." / (base.filename().string() + "-outside") / "x", "outside");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.publisher) + "/" + c.product);
        fs::remove_all(base / "tumble");
        EXPECT_EQ((base / "tumble").string(), AppDataFolder::prepare(base.string(), "tumble", c.publisher, c.product));
        EXPECT_TRUE(fs::is_directory(base / "tumble"));
        EXPECT_TRUE(fs::is_empty(base / "tumble"));
    }
    fs::remove_all(base / ".." / (base.filename().string() + "-outside"));
}

TEST_F(AppData, UnusableNamesAndBasesGiveNoFolder)
{
    EXPECT_EQ("", AppDataFolder::prepare("", "tumble", "", ""));
    EXPECT_EQ("", AppDataFolder::prepare(base.string(), "..", "", ""));
    EXPECT_EQ("", AppDataFolder::prepare(base.string(), "a/b", "", ""));
    EXPECT_EQ("", AppDataFolder::prepare(base.string(), "", "", ""));
    // A file where the folder should go.
    write(base / "blocked", "file");
    EXPECT_EQ("", AppDataFolder::prepare((base / "blocked").string(), "tumble", "", ""));
}

TEST_F(AppData, AFolderThatCannotBeMadeSaysWhy)
{
    write(base / "file", "a file");
    write(base / "tumble-file" / "tumble", "a file where the folder goes");
    struct Case
    {
        std::string base;
        std::string failure;
    };
    const Case cases[] = {
        {"", "no folder to make it in"},
        {(base / "file").string(), std::generic_category().message(ENOTDIR)},
        {(base / "file" / "home" / ".local" / "share").string(), std::generic_category().message(ENOTDIR)},
        {(base / "tumble-file").string(), ""},
    };
    for (const Case& c : cases) {
        std::string failure;
        EXPECT_EQ("", AppDataFolder::prepare(c.base, "tumble", "", "", &failure)) << c.base;
        if (c.failure.empty()) {
            EXPECT_FALSE(failure.empty()) << c.base;
        } else {
            EXPECT_EQ(c.failure, failure) << c.base;
        }
    }
    std::string failure;
    EXPECT_EQ("", AppDataFolder::prepare(base.string(), "a/b", "", "", &failure));
    EXPECT_EQ("\"a/b\" is not a folder name", failure);
}

namespace
{

// Keeps the shell's log lines at ERROR and above.
class ErrorLog : public lang::log::Listener
{
public:
    ErrorLog() { lang::log::addListener(this); }
    ~ErrorLog() { lang::log::removeListener(this); }
    void onLogEvent(const lang::log::Event& event) override
    {
        if (event.priority <= lang::log::ERROR)
            lines.push_back(event.message);
    }
    std::vector<std::string> lines;
};

} // namespace

typedef shelltest::ShellFixture NoAppDataFolder;

// When the data folder cannot be made the game runs without saving: one
// ERROR line names the folder it tried, and the application-data root names
// no folder, so that no save is read from or written to the working
// directory (or anywhere) instead.
TEST_F(NoAppDataFolder, TheRootNamesNoFolderAndTheFailureIsSaidOnce)
{
    const std::string savedRoot = io::detail::appdataPath();
    std::filesystem::create_directories(root / "cwd");
    std::ofstream(root / "file") << "a file";
    struct Case
    {
        const char* what;
        std::string base;
        std::string logged;
    };
    const Case cases[] = {
        {"data home is a file", (root / "file").string(),
         "Unable to make the application-data folder " + (root / "file" / "tumble").string() + " (" +
             std::generic_category().message(ENOTDIR) + "); the game runs without saving\n"},
        {"home under a file", (root / "file" / ".local" / "share").string(),
         "Unable to make the application-data folder " + (root / "file" / ".local" / "share" / "tumble").string() +
             " (" + std::generic_category().message(ENOTDIR) + "); the game runs without saving\n"},
        {"no home", "",
         "No application-data folder: neither XDG_DATA_HOME nor HOME names an absolute folder; the game runs "
         "without saving\n"},
    };
    char cwd[4096];
    ASSERT_NE(nullptr, ::getcwd(cwd, sizeof cwd));
    ASSERT_EQ(0, ::chdir((root / "cwd").c_str()));
    for (const Case& c : cases) {
        io::detail::setAppdataPath(".");
        std::ofstream(root / "cwd" / "settings.lua") << "the user's own";
        ErrorLog errors;
        appDataBase = c.base;
        make();
        ASSERT_TRUE(shell->start()) << c.what;
        EXPECT_EQ(std::vector<std::string>{c.logged}, errors.lines) << c.what;
        EXPECT_EQ("", io::detail::appdataPath()) << c.what;
        EXPECT_THROW(io::AppDataInputStream in("settings.lua"), io::IOException) << c.what;
        EXPECT_THROW(io::AppDataOutputStream out("settings.lua"), io::IOException) << c.what;
        shell.reset();
        EXPECT_EQ(std::vector<std::string>{"settings.lua"}, [&] {
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(root / "cwd"))
                names.push_back(entry.path().filename().string());
            return names;
        }()) << c.what;
    }
    EXPECT_EQ(0, ::chdir(cwd));
    io::detail::setAppdataPath(savedRoot);
}
