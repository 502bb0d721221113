#include "shell/AppDataFolder.h"

#include <gtest/gtest.h>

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
